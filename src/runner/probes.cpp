// The interpreter probes: short child processes of the chosen interpreter.
#include "runner/probes.h"

#include "platform/console_text.h"
#include "platform/process.h"
#include "text/i18n.h"
#include "text/unicode.h"

#include <optional>
#include <system_error>
#include <variant>
#include <vector>

namespace orvane {

namespace {

const char* const kFindSpecScript =
    "import importlib.util,sys;s=importlib.util.find_spec(sys.argv[1]);"
    "print('FOUND' if s is not None else 'MISSING')";
const char* const kImportExitScript =
    "import importlib.util,sys;sys.exit(0 if importlib.util.find_spec(sys.argv[1]) else 1)";

// A probe's output as text, with CR LF and lone CR made into LF.
wxString output_text(const std::string& bytes) {
    const wxString decoded = platform::decode_console_text(bytes);
    wxString text;
    text.reserve(decoded.length());
    for (auto it = decoded.begin(); it != decoded.end(); ++it) {
        if (*it == '\r') {
            text += '\n';
            auto next = it;
            if (++next != decoded.end() && *next == '\n') it = next;
        } else {
            text += *it;
        }
    }
    return text;
}

// The finished run, or why there is none (the description of the failure).
using ProbeRun = std::variant<platform::CapturedRun, wxString>;

ProbeRun run_probe(std::vector<wxString> args, std::chrono::milliseconds limit) {
    platform::ProcessOptions options;
    options.args = std::move(args);
    // A probe past its time limit is ended with all it started.
    options.mark_descendants = true;
    try {
        return platform::run_captured(options, limit);
    } catch (const platform::ProcessStartError& e) {
        return e.message();
    } catch (const platform::ProcessTimeout& e) {
        return e.message();
    } catch (const std::system_error& e) {
        // Reading the pipes failed: the probe could not be completed.
        return message_of(e);
    }
}

}  // namespace

ModuleCheckResult module_installed(const wxString& python, const wxString& module,
                                   std::chrono::milliseconds limit) {
    const auto run = run_probe({python, "-c", kFindSpecScript, module}, limit);
    if (const auto* failure = std::get_if<wxString>(&run))
        return {false, "Check failed: " + *failure};
    const auto& finished = std::get<platform::CapturedRun>(run);
    if (finished.exit_code == 0 && output_text(finished.standard_output).Contains("FOUND"))
        return {true, "Installed"};
    return {false, "Not found"};
}

BuilderCheckResult builder_available(const wxString& python, const wxString& builder,
                                     std::chrono::milliseconds import_limit,
                                     std::chrono::milliseconds version_limit) {
    const wxString module = builder == "Nuitka" ? "nuitka" : "PyInstaller";

    const auto probe = run_probe({python, "-c", kImportExitScript, module}, import_limit);
    if (const auto* failure = std::get_if<wxString>(&probe)) return {false, *failure};
    if (std::get<platform::CapturedRun>(probe).exit_code != 0) return {false, _("not installed")};

    const auto version = run_probe({python, "-m", module, "--version"}, version_limit);
    if (const auto* failure = std::get_if<wxString>(&version)) return {false, *failure};
    const auto& finished = std::get<platform::CapturedRun>(version);
    // A failing version run still means the builder is there; its words
    // become the detail.
    const wxString output = output_text(finished.standard_output);
    const wxString shown = output.empty() ? output_text(finished.standard_error) : output;
    const auto lines = text::split_lines(text::trim(shown));
    if (lines.empty()) return {true, _("installed")};
    return {true, lines.front()};
}

wxString builder_missing_message(const wxString& builder, const wxString& detail) {
    return format_placeholder(
        format_placeholder(_("{builder} is not available in the selected interpreter: {detail}"),
                           "builder", builder),
        "detail", detail);
}

}  // namespace orvane
