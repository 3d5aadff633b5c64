// Small checks shared by the test programs of several layers: files read
// back whole, the Cython setup script's name, and whether a process runs.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace orvane::test {

// The whole content of the file at `path` (empty when it cannot be read).
inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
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
