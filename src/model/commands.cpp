#include "model/commands.h"

#include "model/batch_escape.h"
#include "model/command_text.h"
#include "model/form_values.h"
#include "model/windows_path.h"
#include "text/command_line.h"
#include "text/unicode.h"

#include <algorithm>
#include <deque>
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
#include "model/nonprintable_table.inc"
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
    const size_t first = slash == wxString::npos ? 0 : slash + 1;
    if (dest.length() - first < 3) return false;
    const size_t dot = dest.find(L'.', first + 1);
    return dot != wxString::npos && dot + 1 < dest.length();
}

wxString nuitka_data_argument(const DataItem& item) {
    const wxString src = windows_normpath(item.source);
    wxString dest = item.destination;
    dest.Replace(L"\\", L"/");
    if (dest.empty()) dest = L".";
    if (item.kind == DataItemKind::directory) return L"--include-data-dir=" + src + L"=" + dest;

    wxString target;
    if (dest == L".") {
        target = windows_basename(src);
    } else if (last_part_has_extension(dest)) {
        target = dest;
    } else {
        size_t end = dest.length();
        while (end > 0 && dest[end - 1] == L'/') --end;
        target = dest.substr(0, end) + L"/" + windows_basename(src);
    }
    return L"--include-data-files=" + src + L"=" + target;
}

wxString package_data_value(const wxString& line) {
    const size_t equals = line.find(L'=');
    if (equals == wxString::npos) return line;
    return text::trim(line.substr(0, equals)) + L"=" + text::trim(line.substr(equals + 1));
}

// ---- Where the arguments go ----

// The arguments of the steps, written either as the plan's argument lists
// or straight into the one-line text. A kept block goes in whole: its
// arguments, or its quoted text made once and kept with it.
class StepWriter {
public:
    virtual ~StepWriter() = default;
    virtual void begin_step() = 0;
    virtual void add(const wxString& argument) = 0;
    // `kept`: the block stays in ArgumentBlocks for the next plan; otherwise
    // it was made for this plan alone and may be taken apart.
    virtual void add(ArgumentBlocks::Block& block, bool kept) = 0;
};

class PlanWriter final : public StepWriter {
public:
    BuildPlan plan;

    void begin_step() override { plan.emplace_back(); }
    void add(const wxString& argument) override { plan.back().push_back(argument); }
    void add(ArgumentBlocks::Block& block, bool kept) override {
        CommandStep& step = plan.back();
        if (kept) {
            step.insert(step.end(), block.arguments.begin(), block.arguments.end());
            return;
        }
        // wxString has no move: swapping spares a copy of every argument.
        const size_t at = step.size();
        step.resize(at + block.arguments.size());
        for (size_t i = 0; i < block.arguments.size(); ++i) step[at + i].swap(block.arguments[i]);
    }
};

// The one-line text as pieces: runs of arguments quoted here, and the kept
// blocks' own quoted text, joined once at the end into a string sized for
// them all (a preview of a large form is several hundred kilobytes).
class LineWriter final : public StepWriter {
public:
    void begin_step() override {
        if (steps_++) own_piece() += L"\r\n";
        first_ = true;
    }
    void add(const wxString& argument) override {
        wxString& piece = own_piece();
        separate(piece);
        text::append_windows_argument(piece, argument);
    }
    void add(ArgumentBlocks::Block& block, bool kept) override {
        if (block.arguments.empty()) return;
        if (!kept) {
            wxString& piece = own_piece();
            separate(piece);
            text::append_windows_command_line(piece, block.arguments);
            return;
        }
        separate(own_piece());
        if (!block.line) {
            block.line.emplace();
            text::append_windows_command_line(*block.line, block.arguments);
        }
        pieces_.push_back(&*block.line);
    }

    wxString text() const {
        size_t length = 0;
        for (const wxString* piece : pieces_) length += piece->length();
        wxString joined;
        joined.reserve(length);
        for (const wxString* piece : pieces_) joined += *piece;
        return joined;
    }

private:
    // The last piece when it is one of this writer's own, else a new one.
    wxString& own_piece() {
        if (own_.empty() || pieces_.back() != &own_.back()) {
            own_.emplace_back();
            pieces_.push_back(&own_.back());
        }
        return own_.back();
    }
    void separate(wxString& piece) {
        if (!first_) piece += L' ';
        first_ = false;
    }

    std::deque<wxString> own_;  // a deque keeps the pieces where they are
    std::vector<const wxString*> pieces_;
    size_t steps_ = 0;
    bool first_ = true;
};

// ---- The builders' arguments ----

// Writes the block `which`, made again by `make` only when the list it
// comes from (`key` or `items`) or the builder changed. Without kept
// blocks it is made for this plan alone.
template <class Key, class Make>
void add_block(StepWriter& out, ArgumentBlocks* blocks, ArgumentBlocks::Block ArgumentBlocks::*which,
               Key ArgumentBlocks::Block::*key_field, const wxString& builder, const Key& key,
               Make make) {
    if (!blocks) {
        ArgumentBlocks::Block block;
        make(block.arguments);
        out.add(block, false);
        return;
    }
    ArgumentBlocks::Block& block = blocks->*which;
    if (!block.made || block.builder != builder || block.*key_field != key) {
        block = ArgumentBlocks::Block();
        make(block.arguments);
        block.builder = builder;
        block.*key_field = key;
        block.made = true;
        ++blocks->made;
    }
    out.add(block, true);
}

using Block = ArgumentBlocks::Block;

void add_nuitka_arguments(StepWriter& out, const BuildConfig& config,
                          const std::vector<DataItem>& data_items, ArgumentBlocks* blocks) {
    out.add(L"nuitka");
    out.add(config.bundle_mode == BundleMode::onefile ? L"--mode=onefile" : L"--mode=standalone");
    if (config.no_console) out.add(L"--windows-console-mode=disable");
    if (config.clean_build) out.add(L"--remove-output");
    if (config.assume_yes) out.add(L"--assume-yes-for-downloads");
    if (config.show_progress) out.add(L"--show-progress");
    if (!config.output_directory.empty()) out.add(L"--output-dir=" + config.output_directory);
    if (!config.output_name.empty()) out.add(L"--output-filename=" + config.output_name);
    if (!config.icon_path.empty()) out.add(L"--windows-icon-from-ico=" + config.icon_path);
    const wxString& builder = config.builder;
    add_block(out, blocks, &ArgumentBlocks::hidden_imports, &Block::text_key, builder,
              config.hidden_imports, [&](CommandStep& step) {
                  for (const wxString& name : split_module_names(config.hidden_imports))
                      step.push_back(L"--include-module=" + name);
              });
    add_block(out, blocks, &ArgumentBlocks::excluded_modules, &Block::text_key, builder,
              config.excluded_modules, [&](CommandStep& step) {
                  for (const wxString& name : split_module_names(config.excluded_modules))
                      step.push_back(L"--nofollow-import-to=" + name);
              });
    for (const wxString& plugin : config.nuitka_plugins) out.add(L"--enable-plugin=" + plugin);
    for (const wxString& line : config.package_data_patterns)
        out.add(L"--include-package-data=" + package_data_value(line));
    for (const wxString& line : config.data_file_patterns) out.add(L"--include-data-files=" + line);
    add_block(out, blocks, &ArgumentBlocks::packages, &Block::list_key, builder, config.packages,
              [&](CommandStep& step) {
                  for (const wxString& package : config.packages)
                      step.push_back(L"--include-package=" + package);
              });
    add_block(out, blocks, &ArgumentBlocks::data_items, &Block::items_key, builder, data_items,
              [&](CommandStep& step) {
                  step.reserve(data_items.size());
                  for (const DataItem& item : data_items) step.push_back(nuitka_data_argument(item));
              });
}

void add_pyinstaller_arguments(StepWriter& out, const BuildConfig& config,
                               const std::vector<DataItem>& data_items, ArgumentBlocks* blocks) {
    out.add(L"PyInstaller");
    out.add(L"--noconfirm");
    if (config.clean_build) out.add(L"--clean");
    if (!config.output_directory.empty()) {
        out.add(L"--distpath");
        out.add(config.output_directory);
    }
    for (const wxString& path : config.search_paths) {
        out.add(L"--paths");
        out.add(path);
    }
    // A spec file carries these settings itself.
    if (is_spec_file(config.source_script)) return;

    out.add(config.bundle_mode == BundleMode::onefile ? L"--onefile" : L"--onedir");
    if (config.no_console) out.add(L"--noconsole");
    if (!config.output_name.empty()) {
        out.add(L"--name");
        out.add(config.output_name);
    }
    if (!config.icon_path.empty()) {
        out.add(L"--icon");
        out.add(config.icon_path);
    }
    const wxString& builder = config.builder;
    add_block(out, blocks, &ArgumentBlocks::hidden_imports, &Block::text_key, builder,
              config.hidden_imports, [&](CommandStep& step) {
                  for (const wxString& name : split_module_names(config.hidden_imports)) {
                      step.emplace_back(L"--hidden-import");
                      step.push_back(name);
                  }
              });
    add_block(out, blocks, &ArgumentBlocks::excluded_modules, &Block::text_key, builder,
              config.excluded_modules, [&](CommandStep& step) {
                  for (const wxString& name : split_module_names(config.excluded_modules)) {
                      step.emplace_back(L"--exclude-module");
                      step.push_back(name);
                  }
              });
    add_block(out, blocks, &ArgumentBlocks::packages, &Block::list_key, builder, config.packages,
              [&](CommandStep& step) {
                  for (const wxString& package : config.packages) {
                      step.emplace_back(L"--collect-all");
                      step.push_back(package);
                  }
              });
    add_block(out, blocks, &ArgumentBlocks::data_items, &Block::items_key, builder, data_items,
              [&](CommandStep& step) {
                  for (const DataItem& item : data_items) {
                      step.emplace_back(L"--add-data");
                      step.push_back(item.source + L";" +
                                     (item.destination.empty() ? wxString(L".") : item.destination));
                  }
              });
}

void write_steps(StepWriter& out, const BuildConfig& config, const wxString& python,
                 const std::vector<DataItem>& data_items, const std::optional<wxString>& setup_path,
                 ArgumentBlocks* blocks) {
    if (has_cython_step(config.cython_enabled, config.cython_sources)) {
        const bool have_path = setup_path && !setup_path->empty();
        out.begin_step();
        out.add(python);
        out.add(have_path ? *setup_path : wxString(CYTHON_SETUP_PLACEHOLDER));
        out.add(L"build_ext");
        out.add(L"--inplace");
    }

    out.begin_step();
    out.add(python);
    out.add(L"-m");
    if (config.builder == BuilderKind::Nuitka)
        add_nuitka_arguments(out, config, data_items, blocks);
    else
        add_pyinstaller_arguments(out, config, data_items, blocks);

    if (!config.extra_options.empty()) {
        // The options are split the way the builder's own C runtime will read
        // them, so a quoted value such as --name="My App" arrives as one
        // argument without its quotes and quote_args quotes it back exactly.
        // An unclosed quote is not an error here: the text goes as one argument.
        // Line breaks separate options too; one cannot travel inside an
        // argument of a batch-file line, so they never reach one.
        wxString options = config.extra_options;
        options.Replace(L"\r", L" ");
        options.Replace(L"\n", L" ");
        if (auto tokens = split_msvcrt_command_line(options)) {
            for (const wxString& token : *tokens) out.add(token);
        } else {
            out.add(options);
        }
    }
    if (!config.source_script.empty()) out.add(config.source_script);
}

}  // namespace

bool has_cython_step(bool cython_enabled, const std::vector<wxString>& sources) {
    return cython_enabled && !sources.empty();
}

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
    PlanWriter out;
    write_steps(out, config, python, data_items, setup_path, blocks);
    if (batch) {
        for (CommandStep& each : out.plan)
            bat_escape_all(each);
    }
    return std::move(out.plan);
}

wxString one_line_preview(const BuildConfig& config, const wxString& python,
                          const std::vector<DataItem>& data_items, ArgumentBlocks& blocks) {
    LineWriter out;
    write_steps(out, config, python, data_items, std::nullopt, &blocks);
    return out.text();
}

wxString one_line_command(const BuildPlan& plan) {
    wxString text;
    for (size_t i = 0; i < plan.size(); ++i) {
        if (i) text += L"\r\n";
        text::append_windows_command_line(text, plan[i]);
    }
    return text;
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
