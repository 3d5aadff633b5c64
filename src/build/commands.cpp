#include "build/commands.h"

#include "build/batch_escape.h"
#include "build/command_text.h"
#include "build/form_values.h"
#include "build/windows_path.h"
#include "text/unicode.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace orvane {
namespace {

// ---- The Cython setup script ----

struct CodeRange {
    char32_t first;
    char32_t last;
};

constexpr CodeRange kNonPrintable[] = {
#include "build/nonprintable_table.inc"
};

// Printable as a Python string literal sees it, for code points above U+007F.
bool printable_above_ascii(char32_t c) {
    const auto it = std::upper_bound(std::begin(kNonPrintable), std::end(kNonPrintable), c,
                                     [](char32_t v, const CodeRange& r) { return v < r.first; });
    if (it == std::begin(kNonPrintable)) return true;
    const CodeRange& range = *std::prev(it);
    return !(c >= range.first && c <= range.last);
}

wxString python_string_literal(const wxString& value) {
    const std::u32string points = text::code_points(value);
    const bool has_single = points.find(U'\'') != std::u32string::npos;
    const bool has_double = points.find(U'"') != std::u32string::npos;
    const char32_t quote = (has_single && !has_double) ? U'"' : U'\'';

    wxString out;
    out += static_cast<wchar_t>(quote);
    for (const char32_t c : points) {
        if (c == quote || c == U'\\') {
            out += '\\';
            out += static_cast<wchar_t>(c);
        } else if (c == U'\t') {
            out += "\\t";
        } else if (c == U'\n') {
            out += "\\n";
        } else if (c == U'\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            out += wxString::Format("\\x%02x", static_cast<unsigned>(c));
        } else if (c < 0x7F || printable_above_ascii(c)) {
            text::append_code_point(out, c);
        } else if (c <= 0xFF) {
            out += wxString::Format("\\x%02x", static_cast<unsigned>(c));
        } else if (c <= 0xFFFF) {
            out += wxString::Format("\\u%04x", static_cast<unsigned>(c));
        } else {
            out += wxString::Format("\\U%08x", static_cast<unsigned>(c));
        }
    }
    out += static_cast<wchar_t>(quote);
    return out;
}

// ---- Nuitka data items ----

// Whether the last "/"-separated part holds a "." that is neither its first
// nor its last character (a trailing "/" leaves an empty last part: a folder).
bool last_part_has_extension(const wxString& dest) {
    const size_t slash = dest.rfind(L'/');
    const wxString part = slash == wxString::npos ? dest : dest.substr(slash + 1);
    if (part.length() < 3) return false;
    return part.substr(1, part.length() - 2).find(L'.') != wxString::npos;
}

wxString nuitka_data_argument(const DataItem& item) {
    const wxString src = windows_normpath(item.source);
    wxString dest = item.destination;
    dest.Replace(L"\\", L"/");
    if (dest.empty()) dest = L".";
    if (item.kind == DataItemKind::directory) return L"--include-data-dir=" + src + L"=" + dest;

    wxString target;
    if (dest == ".") {
        target = windows_basename(src);
    } else if (last_part_has_extension(dest)) {
        target = dest;
    } else {
        size_t end = dest.length();
        while (end > 0 && dest[end - 1] == '/') --end;
        target = dest.substr(0, end) + "/" + windows_basename(src);
    }
    return L"--include-data-files=" + src + L"=" + target;
}

wxString package_data_value(const wxString& line) {
    const size_t equals = line.find('=');
    if (equals == wxString::npos) return line;
    return text::trim(line.substr(0, equals)) + "=" + text::trim(line.substr(equals + 1));
}

// Appends the block of `block`, made again by `make` only when `key` or
// `items` (the list it comes from) or the builder changed.
template <class Make>
void add_block(CommandStep& step, ArgumentBlocks* blocks, ArgumentBlocks::Block ArgumentBlocks::*which,
               const wxString& builder, const std::vector<wxString>& key,
               const std::vector<DataItem>& items, Make make) {
    if (!blocks) {
        make(step);
        return;
    }
    ArgumentBlocks::Block& block = blocks->*which;
    if (!block.made || block.builder != builder || block.key != key || block.items != items) {
        block.arguments.clear();
        make(block.arguments);
        block.builder = builder;
        block.key = key;
        block.items = items;
        block.made = true;
        ++blocks->made;
    }
    step.insert(step.end(), block.arguments.begin(), block.arguments.end());
}

const std::vector<DataItem> kNoItems;
const std::vector<wxString> kNoKey;

void add_nuitka_arguments(CommandStep& step, const BuildConfig& config,
                          const std::vector<DataItem>& data_items, ArgumentBlocks* blocks) {
    step.emplace_back("nuitka");
    step.emplace_back(config.bundle_mode == BundleMode::onefile ? "--mode=onefile"
                                                                : "--mode=standalone");
    if (config.no_console) step.emplace_back("--windows-console-mode=disable");
    if (config.clean_build) step.emplace_back("--remove-output");
    if (config.assume_yes) step.emplace_back("--assume-yes-for-downloads");
    if (config.show_progress) step.emplace_back("--show-progress");
    if (!config.output_directory.empty())
        step.push_back("--output-dir=" + config.output_directory);
    if (!config.output_name.empty()) step.push_back("--output-filename=" + config.output_name);
    if (!config.icon_path.empty()) step.push_back("--windows-icon-from-ico=" + config.icon_path);
    const wxString& builder = config.builder;
    add_block(step, blocks, &ArgumentBlocks::hidden_imports, builder, {config.hidden_imports}, kNoItems,
              [&](CommandStep& out) {
                  for (const wxString& name : split_module_names(config.hidden_imports))
                      out.push_back(L"--include-module=" + name);
              });
    add_block(step, blocks, &ArgumentBlocks::excluded_modules, builder, {config.excluded_modules},
              kNoItems, [&](CommandStep& out) {
                  for (const wxString& name : split_module_names(config.excluded_modules))
                      out.push_back(L"--nofollow-import-to=" + name);
              });
    for (const wxString& plugin : config.nuitka_plugins)
        step.push_back("--enable-plugin=" + plugin);
    for (const wxString& line : config.package_data_patterns)
        step.push_back("--include-package-data=" + package_data_value(line));
    for (const wxString& line : config.data_file_patterns)
        step.push_back("--include-data-files=" + line);
    add_block(step, blocks, &ArgumentBlocks::packages, builder, config.packages, kNoItems,
              [&](CommandStep& out) {
                  for (const wxString& package : config.packages)
                      out.push_back(L"--include-package=" + package);
              });
    add_block(step, blocks, &ArgumentBlocks::data_items, builder, kNoKey, data_items,
              [&](CommandStep& out) {
                  for (const DataItem& item : data_items) out.push_back(nuitka_data_argument(item));
              });
}

void add_pyinstaller_arguments(CommandStep& step, const BuildConfig& config,
                               const std::vector<DataItem>& data_items, ArgumentBlocks* blocks) {
    step.emplace_back("PyInstaller");
    step.emplace_back("--noconfirm");
    if (config.clean_build) step.emplace_back("--clean");
    if (!config.output_directory.empty()) {
        step.emplace_back("--distpath");
        step.push_back(config.output_directory);
    }
    for (const wxString& path : config.search_paths) {
        step.emplace_back("--paths");
        step.push_back(path);
    }
    // A spec file carries these settings itself.
    if (is_spec_file(config.source_script)) return;

    step.emplace_back(config.bundle_mode == BundleMode::onefile ? "--onefile" : "--onedir");
    if (config.no_console) step.emplace_back("--noconsole");
    if (!config.output_name.empty()) {
        step.emplace_back("--name");
        step.push_back(config.output_name);
    }
    if (!config.icon_path.empty()) {
        step.emplace_back("--icon");
        step.push_back(config.icon_path);
    }
    const wxString& builder = config.builder;
    add_block(step, blocks, &ArgumentBlocks::hidden_imports, builder, {config.hidden_imports}, kNoItems,
              [&](CommandStep& out) {
                  for (const wxString& name : split_module_names(config.hidden_imports)) {
                      out.emplace_back(L"--hidden-import");
                      out.push_back(name);
                  }
              });
    add_block(step, blocks, &ArgumentBlocks::excluded_modules, builder, {config.excluded_modules},
              kNoItems, [&](CommandStep& out) {
                  for (const wxString& name : split_module_names(config.excluded_modules)) {
                      out.emplace_back(L"--exclude-module");
                      out.push_back(name);
                  }
              });
    add_block(step, blocks, &ArgumentBlocks::packages, builder, config.packages, kNoItems,
              [&](CommandStep& out) {
                  for (const wxString& package : config.packages) {
                      out.emplace_back(L"--collect-all");
                      out.push_back(package);
                  }
              });
    add_block(step, blocks, &ArgumentBlocks::data_items, builder, kNoKey, data_items,
              [&](CommandStep& out) {
                  for (const DataItem& item : data_items) {
                      out.emplace_back(L"--add-data");
                      out.push_back(item.source + L";" +
                                    (item.destination.empty() ? wxString(L".") : item.destination));
                  }
              });
}

}  // namespace

wxString cython_setup_text(const std::vector<wxString>& sources) {
    std::vector<wxString> literals;
    literals.reserve(sources.size());
    for (const wxString& source : sources) literals.push_back(python_string_literal(source));
    return "from setuptools import setup\n"
           "from Cython.Build import cythonize\n"
           "setup(ext_modules=cythonize([" +
           text::join(literals, ", ") +
           "], compiler_directives={'language_level': 3}))\n";
}

BuildPlan command_steps(const BuildConfig& config, const wxString& python,
                        const std::vector<DataItem>& data_items, bool batch,
                        const std::optional<wxString>& setup_path, ArgumentBlocks* blocks) {
    BuildPlan plan;
    if (config.cython_enabled && !config.cython_sources.empty()) {
        const bool have_path = setup_path && !setup_path->empty();
        plan.push_back({python, have_path ? *setup_path : wxString(CYTHON_SETUP_PLACEHOLDER),
                        "build_ext", "--inplace"});
    }

    CommandStep step{python, "-m"};
    if (config.builder == BuilderKind::Nuitka)
        add_nuitka_arguments(step, config, data_items, blocks);
    else
        add_pyinstaller_arguments(step, config, data_items, blocks);

    if (!config.extra_options.empty()) {
        // The options are split the way the builder's own C runtime will read
        // them, so a quoted value such as --name="My App" arrives as one
        // argument without its quotes and quote_args quotes it back exactly.
        // An unclosed quote is not an error here: the text goes as one argument.
        // Line breaks separate options too; one cannot travel inside an
        // argument of a batch-file line, so they never reach one.
        wxString options = config.extra_options;
        options.Replace("\r", " ");
        options.Replace("\n", " ");
        if (auto tokens = split_msvcrt_command_line(options))
            step.insert(step.end(), tokens->begin(), tokens->end());
        else
            step.push_back(options);
    }
    if (!config.source_script.empty()) step.push_back(config.source_script);
    plan.push_back(std::move(step));

    if (batch) {
        for (CommandStep& each : plan)
            bat_escape_all(each);
    }
    return plan;
}

wxString one_line_command(const BuildPlan& plan) {
    std::vector<wxString> lines;
    lines.reserve(plan.size());
    for (const CommandStep& step : plan) lines.push_back(quote_args(step));
    return text::join(lines, "\r\n");
}

wxString caret_command(const BuildPlan& plan) {
    std::vector<wxString> lines;
    for (const CommandStep& step : plan) {
        if (step.size() <= 1) {
            lines.push_back(quote_args(step));
            continue;
        }
        // Each argument quoted alone reads exactly as in the one-line form.
        wxString text = quote_args({step.front()});
        for (size_t i = 1; i < step.size(); ++i) text << " ^\r\n    " << quote_args({step[i]});
        lines.push_back(text);
    }
    return text::join(lines, "\r\n");
}

}  // namespace orvane
