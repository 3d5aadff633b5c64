#include "runner/build_setup.h"

#include "base/convert.h"
#include "base/new_file.h"
#include "text/unicode.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

namespace orvane {

wxString random_setup_script_name() {
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789_";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 2);
    wxString name = "tmp";
    for (int i = 0; i < 8; ++i) name += alphabet[pick(generator)];
    return name + "_cython_setup.py";
}

wxString write_temp_setup_script(const wxString& folder, const wxString& text,
                                 const std::function<wxString()>& make_name) {
    std::error_code code;
    std::filesystem::path base = std::filesystem::absolute(fs_path(folder), code);
    if (code) throw TempSetupError(error_code_text(code));

    wxString content = text;
    content.Replace("\n", "\r\n");
    const wxScopedCharBuffer bytes = content.utf8_str();

    // Names are drawn until a free one is found; a folder that refuses new
    // files refuses every name, so the tries are bounded.
    constexpr int tries = 100;
    for (int attempt = 0; attempt < tries; ++attempt) {
        const std::filesystem::path path = base / fs_path(make_name());
        const wxString path_text = from_fs_path(path);
        std::FILE* file = nullptr;
        try {
            file = create_new_file(path_text);
        } catch (const std::system_error& failure) {
            if (failure.code() == std::errc::file_exists) continue;
            throw TempSetupError(system_error_text(failure.code(), path_text));
        }
        const bool written = std::fwrite(bytes.data(), 1, bytes.length(), file) == bytes.length() &&
                             std::fflush(file) == 0;
        const int write_error = written ? 0 : errno;
        const bool closed = std::fclose(file) == 0;
        const int close_error = closed ? 0 : errno;
        if (written && closed) return path_text;

        // A half-written script must not stay behind.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        const int error = write_error ? write_error : close_error ? close_error : EIO;
        throw TempSetupError(errno_text(error) + ": '" + path_text + "'");
    }
    throw TempSetupError(
        system_error_text(std::make_error_code(std::errc::file_exists), from_fs_path(base)));
}

EnvironmentBlock make_build_environment(EnvironmentBlock env, const OrderedTextMap& user,
                                        bool nuitka, const std::vector<wxString>& search_paths,
                                        wxChar separator, bool names_ignore_case) {
    auto find = [&](const wxString& name) {
        for (auto it = env.begin(); it != env.end(); ++it) {
            if (names_ignore_case ? it->first.CmpNoCase(name) == 0 : it->first == name) return it;
        }
        return env.end();
    };
    auto set = [&](const wxString& name, const wxString& value) {
        auto it = find(name);
        if (it == env.end()) {
            env.emplace_back(name, value);
        } else {
            it->second = value;
        }
    };

    for (const auto& [name, value] : user) set(name, value);

    if (nuitka && !search_paths.empty()) {
        const auto it = find("PYTHONPATH");
        const wxString existing = it == env.end() ? wxString() : it->second;
        wxString value = text::join(search_paths, wxString(separator));
        if (!existing.empty()) value += wxString(separator) + existing;
        set("PYTHONPATH", value);
    }
    return env;
}

}  // namespace orvane
