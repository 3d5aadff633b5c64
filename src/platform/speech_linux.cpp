// Screen-reader output through speech-dispatcher (what Orca itself speaks
// through). Interrupting means cancelling the current message first.
#include "platform/speech.h"

#include <libspeechd.h>
#include <sys/stat.h>

#include <cstdlib>

namespace orvane::platform {
namespace {

class SpeechDispatcherOutput final : public ScreenReaderOutput {
public:
    explicit SpeechDispatcherOutput(SPDConnection* connection) : connection_(connection) {}
    ~SpeechDispatcherOutput() override { spd_close(connection_); }
    SpeechDispatcherOutput(const SpeechDispatcherOutput&) = delete;
    SpeechDispatcherOutput& operator=(const SpeechDispatcherOutput&) = delete;

    void output(const wxString& text, bool interrupt) override {
        if (interrupt) spd_cancel(connection_);
        spd_say(connection_, SPD_MESSAGE, text.utf8_str());
    }

private:
    SPDConnection* connection_;
};

}  // namespace

std::unique_ptr<ScreenReaderOutput> make_screen_reader_output() {
    char* error = nullptr;
    SPDConnectionAddress* address = spd_get_default_address(&error);
    if (error) free(error);
    error = nullptr;
    if (!address) return nullptr;
    // A daemon that is not running counts as no screen reader (no autospawn).
    // Where the daemon would listen on a socket that does not exist, it is
    // not running, and the library's own way of saying so is not taken: it
    // loses a string of its own each time.
    struct stat socket_file {};
    const bool no_daemon = address->method == SPD_METHOD_UNIX_SOCKET &&
                           (!address->unix_socket_name ||
                            stat(address->unix_socket_name, &socket_file) != 0 ||
                            !S_ISSOCK(socket_file.st_mode));
    SPDConnection* connection =
        no_daemon ? nullptr
                  : spd_open2("orvane", "main", nullptr, SPD_MODE_THREADED, address, 0, &error);
    if (error) free(error);
    SPDConnectionAddress__free(address);
    if (!connection) return nullptr;
    return std::make_unique<SpeechDispatcherOutput>(connection);
}

}  // namespace orvane::platform
