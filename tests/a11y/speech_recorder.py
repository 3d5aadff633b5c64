"""A recording speech back-end for the running program.

Listens on a Unix socket and speaks the part of speech-dispatcher's SSIP
protocol that the program's client library uses, so that the program, started
with SPEECHD_ADDRESS=unix_socket:<socket>, "speaks" into this recorder
instead of a synthesiser. Every SPEAK and CANCEL is appended to the log as one
JSON line with the monotonic time it arrived:

    {"t": 12.5, "kind": "speak", "text": "Build started."}
    {"t": 12.5, "kind": "cancel"}

Usage: speech_recorder.py <socket path> <log path>
Runs until killed. Writes the socket path only once it listens, so a caller
can wait for the file to appear.
"""

import json
import os
import socket
import sys
import threading
import time


def reply(conn, code, text):
    conn.sendall(f"{code} {text}\r\n".encode())


def serve(conn, log, lock):
    buffer = b""
    receiving = None  # lines of a message being received after SPEAK
    message_id = 0

    def record(entry):
        entry["t"] = time.monotonic()
        with lock:
            log.write(json.dumps(entry) + "\n")
            log.flush()

    try:
        while True:
            chunk = conn.recv(65536)
            if not chunk:
                return
            buffer += chunk
            while b"\r\n" in buffer:
                line, buffer = buffer.split(b"\r\n", 1)
                text = line.decode("utf-8", "replace")
                if receiving is not None:
                    if text == ".":
                        message_id += 1
                        record({"kind": "speak", "text": "\n".join(receiving)})
                        receiving = None
                        conn.sendall(f"225-{message_id}\r\n225 OK MESSAGE QUEUED\r\n".encode())
                    else:
                        # A line starting with "." is sent with the dot doubled.
                        receiving.append(text[1:] if text.startswith("..") else text)
                    continue
                command = text.split(" ", 1)[0].upper()
                if command == "SPEAK":
                    receiving = []
                    reply(conn, 230, "OK RECEIVING DATA")
                elif command == "CANCEL":
                    record({"kind": "cancel"})
                    reply(conn, 210, "OK CANCELED")
                elif command == "QUIT":
                    reply(conn, 231, "HAPPY HACKING")
                    return
                elif command == "SET":
                    reply(conn, 208, "OK SET")
                else:
                    reply(conn, 200, "OK")
    except OSError:
        return
    finally:
        conn.close()


def main():
    socket_path, log_path = sys.argv[1], sys.argv[2]
    listening_path = socket_path + ".tmp"
    try:
        os.unlink(listening_path)
    except FileNotFoundError:
        pass
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(listening_path)
    server.listen(8)
    # The socket appears under its real name only once it accepts clients.
    os.rename(listening_path, socket_path)
    lock = threading.Lock()
    with open(log_path, "a", encoding="utf-8") as log:
        while True:
            conn, _ = server.accept()
            threading.Thread(target=serve, args=(conn, log, lock), daemon=True).start()


if __name__ == "__main__":
    main()
