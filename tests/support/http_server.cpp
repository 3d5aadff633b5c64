#include "support/http_server.h"

#include "platform/process.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

#ifndef ORVANE_FIXTURES_DIR
#error "ORVANE_FIXTURES_DIR must name tests/fixtures"
#endif

namespace orvane::test {

namespace {

std::filesystem::path fresh_folder() {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto folder = base / ("orvane-http-" + std::to_string(random()));
        if (std::filesystem::create_directory(folder)) return folder;
    }
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::string RecordedRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (lower(key) == lower(name)) return value;
    return {};
}

HttpTestServer::HttpTestServer(Options options) : folder_(fresh_folder()) {
    platform::ProcessOptions start;
    start.args = {"/usr/bin/python3", wxString::FromUTF8(ORVANE_FIXTURES_DIR "/http/server.py"),
                  "--dir", wxString::FromUTF8(folder_.string())};
    if (options.tls) start.args.push_back("--tls");
    process_ = platform::ChildProcess::start(start);

    // The first line tells the ports; certificates may take a moment.
    std::string line;
    char c = 0;
    while (process_->read(&c, 1) == 1 && c != '\n') line += c;
    const auto ready = nlohmann::json::parse(line, nullptr, false);
    if (!ready.is_object() || !ready["http"].is_number())
        throw std::runtime_error("test HTTP server did not start: " + line);
    http_port_ = ready["http"].get<int>();
    if (ready["https"].is_number()) https_port_ = ready["https"].get<int>();
    if (ready["ca"].is_string()) ca_file_ = ready["ca"].get<std::string>();
}

HttpTestServer::~HttpTestServer() {
    if (process_) {
        process_->end_tree();
        process_->wait();
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

wxString HttpTestServer::url(const std::string& path) const {
    return wxString::FromUTF8("http://127.0.0.1:" + std::to_string(http_port_) + path);
}

wxString HttpTestServer::secure_url(const std::string& path) const {
    return wxString::FromUTF8("https://127.0.0.1:" + std::to_string(https_port_) + path);
}

std::vector<RecordedRequest> HttpTestServer::requests() const {
    std::vector<RecordedRequest> requests;
    std::ifstream log(folder_ / "requests.jsonl");
    std::string line;
    while (std::getline(log, line)) {
        const auto entry = nlohmann::json::parse(line);
        RecordedRequest request;
        request.method = entry["method"].get<std::string>();
        request.path = entry["path"].get<std::string>();
        for (const auto& [key, value] : entry["headers"].items())
            request.headers.emplace_back(key, value.get<std::string>());
        const std::string hex = entry["body_hex"].get<std::string>();
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            request.body += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        requests.push_back(std::move(request));
    }
    return requests;
}

void HttpTestServer::clear_requests() const {
    std::error_code ignored;
    std::filesystem::remove(folder_ / "requests.jsonl", ignored);
}

int unused_port() {
    // A port the system hands out and that is closed again at once: nothing
    // listens there until the system hands it out anew.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

}  // namespace orvane::test
