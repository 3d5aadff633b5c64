// The loopback HTTP/HTTPS test server (tests/fixtures/http/server.py) from
// C++: started in a folder of its own on free ports, stopped with the
// object. See server.py for its paths and its request log.
//
//     orvane::test::HttpTestServer server;          // add {.tls = true} for HTTPS
//     server.url("/status/500")                      // http://127.0.0.1:PORT/status/500
//     server.secure_url("/status/200")               // https://127.0.0.1:PORT/...
//     services::set_http_trust_file_for_tests(server.ca_file());
//     server.requests()                              // what reached it, in order
#pragma once

#include <wx/string.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orvane::platform {
class ChildProcess;
}

namespace orvane::test {

struct RecordedRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // exact bytes

    // The value of the header `name` (any letter case); empty when absent.
    std::string header(const std::string& name) const;
};

class HttpTestServer {
public:
    struct Options {
        bool tls = false;  // also an HTTPS server, with a test CA made for it
    };
    HttpTestServer() : HttpTestServer(Options{}) {}
    explicit HttpTestServer(Options options);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    wxString url(const std::string& path) const;
    wxString secure_url(const std::string& path) const;
    // The test CA's certificate (PEM); empty without TLS.
    const std::string& ca_file() const { return ca_file_; }
    // The server's folder: its request log, files served by /file?name=.
    const std::filesystem::path& folder() const { return folder_; }
    std::vector<RecordedRequest> requests() const;
    void clear_requests() const;

private:
    std::filesystem::path folder_;
    std::unique_ptr<platform::ChildProcess> process_;
    int http_port_ = 0;
    int https_port_ = 0;
    std::string ca_file_;
};

// A loopback port on which nothing listens (connections are refused).
int unused_port();

}  // namespace orvane::test
