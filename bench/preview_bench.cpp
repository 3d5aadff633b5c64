// How long one preview refresh takes for a large form: the command plan and
// its one-line text, from plain values (what update_preview does after every
// keystroke, less reading the controls). Prints figures; asserts nothing.
#include "build/commands.h"
#include "build/form_values.h"

#include <chrono>
#include <cstdio>
#include <vector>

using namespace orvane;

namespace {

BuildConfig large_form(const char* builder, std::vector<DataItem>& items,
                       wxString& environment_text) {
    BuildConfig config;
    config.builder = builder;
    config.python_executable = "C:\\Python311\\python.exe";
    config.source_script = "C:\\Projects\\Big App\\main.py";
    config.output_directory = "C:\\Projects\\Big App\\dist";
    config.output_name = "Big App";
    config.icon_path = "C:\\Projects\\Big App\\app.ico";
    wxString hidden;
    wxString excluded;
    for (int i = 0; i < 1000; ++i) {
        config.packages.push_back(wxString::Format("package_%d", i));
        hidden += wxString::Format("module_%d.sub\n", i);
        if (i % 2 == 0) excluded += wxString::Format("unused_%d\n", i);
        items.push_back({wxString::Format("C:/Projects/Big App//assets/./file_%d.dat", i),
                         i % 3 == 0 ? wxString() : wxString::Format("assets\\group_%d", i % 7),
                         i % 5 == 0 ? DataItemKind::directory : DataItemKind::file});
    }
    config.hidden_imports = hidden;
    config.excluded_modules = excluded;
    for (int i = 0; i < 100; ++i)
        environment_text += wxString::Format("VARIABLE_%d = value %d\n", i, i);
    config.package_data_patterns = {"pkg = *.json", "other=*.txt"};
    config.nuitka_plugins = {"qt-plugins", "anti-bloat"};
    config.extra_options = "--windows-company-name=\"My Company\" --lto=no";
    config.cython_enabled = true;
    config.cython_sources = {"C:\\Projects\\Big App\\fast.pyx"};
    return config;
}

void measure(const char* builder) {
    std::vector<DataItem> items;
    wxString environment_text;
    BuildConfig config = large_form(builder, items, environment_text);

    const int rounds = 50;
    size_t length = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
        // The refresh reads the environment box too (through the record).
        config.environment_variables = parse_environment(environment_text);
        const BuildPlan plan = command_steps(config, config.python_executable, items);
        length += one_line_command(plan).length();
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const double ms = std::chrono::duration<double, std::milli>(elapsed).count() / rounds;
    std::printf("%-12s one refresh: %8.3f ms  (preview %zu characters)\n", builder, ms,
                length / rounds);
}

}  // namespace

int main() {
    std::printf("Preview refresh, 1000 packages, 1000 modules, 1000 data items, "
                "100 environment lines\n");
    measure(BuilderKind::Nuitka);
    measure(BuilderKind::PyInstaller);
    return 0;
}
