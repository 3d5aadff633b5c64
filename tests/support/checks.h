// Small checks shared by the test programs of several layers: files read
// back whole, the Cython setup script's name, and whether a process runs.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

namespace orvane::test {

// The whole content of the file at `path` (empty when it cannot be read).
inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A new, empty folder in the system's temporary folder, named `prefix` and
// a random number (mkdtemp is POSIX only).
inline std::filesystem::path make_temp_dir(const std::string& prefix) {
    std::mt19937_64 random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto path = std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
        if (std::filesystem::create_directory(path)) return path;
    }
    throw std::runtime_error("could not make a temporary folder");
}

// "tmp" + eight of [a-z0-9_] + "_cython_setup.py".
inline bool is_setup_script_name(const std::string& name) {
    const std::string head = "tmp", tail = "_cython_setup.py";
    if (name.size() != head.size() + 8 + tail.size()) return false;
    if (name.compare(0, head.size(), head) != 0) return false;
    if (name.compare(head.size() + 8, tail.size(), tail) != 0) return false;
    for (size_t i = head.size(); i < head.size() + 8; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

// Whether a process still runs (a zombie has ended). Reads /proc.
inline bool process_runs(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content;
    if (!std::getline(stat, content)) return false;
    const size_t paren = content.rfind(')');
    return paren != std::string::npos && paren + 2 < content.size() && content[paren + 2] != 'Z' &&
           content[paren + 2] != 'X';
}

}  // namespace orvane::test
