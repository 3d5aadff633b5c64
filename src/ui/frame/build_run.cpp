// Running a build: starting it (on_run), taking its output from the worker's
// queue into the window (on_timer, apply_progress), ending it (finish_build),
// stopping it (on_stop, and for the close guard) and clearing the output.
#include "ui/frame/builder_frame.h"

#include "base/convert.h"
#include "model/command_text.h"
#include "platform/environment.h"
#include "base/threads.h"
#include "runner/build_setup.h"
#include "runner/build_worker.h"
#include "runner/form_plan.h"
#include "runner/output_slice.h"
#include "runner/progress.h"
#include "text/i18n.h"
#include "text/unicode.h"
#include "ui/frame/form_readers.h"
#include "ui/widgets/output_append.h"
#include "ui/frame/preview_refresh.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace orvane::ui {

namespace {

void remove_file(const std::optional<wxString>& path) {
    if (!path) return;
    std::error_code ignored;
    std::filesystem::remove(fs_path(*path), ignored);
}

// Asks whether to build on when packages of the form cannot be imported by
// its interpreter; true to go on.
bool missing_packages_accepted(BuilderFrame& frame, const FormSnapshot& form) {
    std::vector<wxString> missing;
    for (const wxString& entry : form.packages) {
        if (!orvane::module_installed(form.interpreter, entry, frame.services().module_probe_limit)
                 .found)
            missing.push_back(entry);
    }
    if (missing.empty()) return true;
    const wxString question = "These packages could not be found:\n" + text::join(missing, "\n") +
                              "\n\nContinue anyway?";
    if (frame.dialogs().message_box(&frame, question, _("Missing Packages"),
                                    wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) == wxYES)
        return true;
    frame.set_status(_("Build cancelled because packages are missing."));
    return false;
}

// The command lines a run starts with, as the output shows them.
wxString started_echo(const BuildPlan& steps) {
    wxString echo = "\n=== Build started ===\n";
    for (size_t i = 0; i < steps.size(); ++i) {
        if (i) echo += "\n";
        echo += quote_args(steps[i]);
    }
    return echo + "\n\n";
}

wxString decimal(long long value) { return wxString(std::to_string(value)); }

}  // namespace

std::optional<wxString> BuilderFrame::progress_from_line(const wxString& line) {
    return orvane::progress_from_line(line);
}

std::shared_ptr<platform::ChildProcess> BuilderFrame::build_process() const {
    return build_shared_ ? build_shared_->build_process() : nullptr;
}

void BuilderFrame::on_run(wxCommandEvent&) {
    if (build_in_progress_) {
        error(_("A build is already running."));
        return;
    }
    const FormSnapshot form = read_form(*this);
    // A step that Windows would refuse or cut short is refused before the
    // validation makes the output folder and before anything starts.
    if (const std::optional<wxString> message = check_form(form)) {
        error(*message);
        return;
    }
    if (const std::optional<wxString> problem = run_problem(form)) {
        error(*problem);
        return;
    }
    if (const std::optional<wxString> message = make_form_output_folder(form)) {
        error(*message);
        return;
    }
    const BuilderCheckResult builder = orvane::builder_available(form.interpreter, form.builder);
    if (!builder.found) {
        error(builder_missing_message(form.builder, builder.detail));
        return;
    }
    if (!missing_packages_accepted(*this, form)) return;

    // Everything that can fail is done before the output and the controls
    // change, so that a failure leaves the window as it was.
    std::optional<wxString> temp_setup;
    if (has_cython_step(form.cython_enabled, form.cython_sources)) {
        try {
            temp_setup = write_temp_setup_script(setup_script_folder(form),
                                                 form_cython_setup_text(form));
        } catch (const TempSetupError& failure) {
            error(format_placeholder(_("Could not write the temporary Cython setup script: {error}"),
                                     "error", failure.message()));
            return;
        }
    }

    RunPlan plan;
    try {
        plan = plan_run(form, temp_setup, platform::program_environment(),
                        preview_refresh_ ? &preview_refresh_->blocks() : nullptr);
    } catch (...) {
        remove_file(temp_setup);
        throw;
    }

    output_ctrl->AppendText(started_echo(plan.steps));

    run_button->Disable();
    stop_button->Enable();
    progress_gauge->SetValue(0);
    progress_label->SetLabelText("Progress: starting");
    set_status(_("Build started."));

    // The output page and its end, with focus moved there in one step; the
    // posted call brings it back should anything take it on the way.
    output_ctrl->SetInsertionPointEnd();
    show_page_target(static_cast<int>(notebook->GetPageCount()) - 1);
    post([](BuilderFrame& frame) { frame.focus_window(frame.output_ctrl); });

    auto shared = std::make_shared<BuildShared>();
    build_shared_ = shared;
    build_in_progress_ = true;
    try {
        // Detached: the program never waits for a build at exit, and the
        // worker keeps the shared state alive for as long as it runs.
        start_thread([shared, plan = std::move(plan), temp_setup]() mutable {
            process_worker(shared, std::move(plan.steps), std::move(plan.working_folder),
                           temp_setup, std::move(plan.environment));
        }).detach();
    } catch (const std::system_error& failure) {
        remove_file(temp_setup);
        output_ctrl->AppendText("Could not run build: " + message_of(failure) + "\n");
        finish_build(1);
    }
}

void BuilderFrame::on_timer(wxTimerEvent&) { show_output_slice(); }

void BuilderFrame::show_output_slice(std::chrono::milliseconds turn) {
    if (!build_shared_) return;
    // Bounded slices for a bounded time: appending a busy builder's whole
    // backlog at once would freeze the window. What is left follows from the
    // next tick or an idle call, so input and repaints get their turn in
    // between.
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto now = start;
    Clock::duration longest{};
    bool more = false;
    do {
        const auto begin = now;
        OutputSlice slice = take_output_slice(build_shared_->output_queue);
        append_output(*output_ctrl, slice.text);
        if (slice.progress) apply_progress(*slice.progress);
        if (slice.code) finish_build(*slice.code);
        more = slice.more && !slice.code;
        now = Clock::now();
        longest = std::max(longest, now - begin);
        // No slice is begun that would likely end past the turn: the turn's
        // end is then its time, not its time and one more slice.
    } while (more && now - start + longest < turn);
    if (more && !slice_pending_) {
        slice_pending_ = true;
        post([](BuilderFrame& frame) {
            frame.slice_pending_ = false;
            frame.show_output_slice();
        });
    }
}

void BuilderFrame::apply_progress(const wxString& progress) {
    if (progress == "done" || progress == "error") return;

    if (progress.StartsWith("step:")) {
        const wxString rest = progress.Mid(5);
        const wxString current = rest.BeforeFirst(':');
        const wxString total = rest.AfterFirst(':');
        progress_label->SetLabelText("Progress: build step " + current + " of " + total);
        progress_gauge->Pulse();
    } else if (progress.StartsWith("percent:")) {
        const wxString rest = progress.Mid(8);
        const wxString number = rest.BeforeFirst(':');
        const wxString message = rest.AfterFirst(':');
        long value = 0;
        if (!number.ToLong(&value)) return;
        progress_gauge->SetValue(static_cast<int>(std::clamp(value, 0L, 100L)));
        // Capped like the pulse text, far above what a builder writes, so
        // that a huge line cannot become a label of megabytes.
        progress_label->SetLabelText("Progress: " + decimal(value) + " percent. " +
                                     first_code_points(message, 1000));
    } else if (progress.StartsWith("pulse:")) {
        const wxString message = progress.AfterFirst(':');
        progress_gauge->Pulse();
        progress_label->SetLabelText("Progress: " + first_code_points(message, 160));
    }
}

void BuilderFrame::finish_build(long long code) {
    // Exit codes are shown as the system reports them: unsigned 32-bit.
    const wxString shown = decimal(static_cast<std::uint32_t>(code));
    build_in_progress_ = false;
    run_button->Enable();
    stop_button->Disable();
    if (code == 0) {
        progress_gauge->SetValue(100);
        progress_label->SetLabelText("Progress: completed successfully");
        output_ctrl->AppendText("\n=== Build completed successfully ===\n");
        sound_success();
        set_status(_("Build completed successfully."));
    } else {
        progress_label->SetLabelText("Progress: failed with exit code " + shown);
        output_ctrl->AppendText("\n=== Build failed with exit code " + shown + " ===\n");
        sound_error();
        set_status("Build failed with exit code " + shown + ".");
    }
    output_ctrl->SetInsertionPointEnd();
    show_page_target(static_cast<int>(notebook->GetPageCount()) - 1);
    _focus_after_build = true;
    post([](BuilderFrame& frame) { frame.focus_window(frame.output_ctrl); });
}

void BuilderFrame::on_stop(wxCommandEvent&) {
    // Also between two steps, when no child exists for a moment, a stop
    // holds back the remaining steps: the run then ends as a stopped one.
    if (!build_in_progress_ || !build_shared_) {
        set_status(_("No build is running."));
        return;
    }
    std::optional<wxString> failure;
    try {
        build_shared_->request_stop();
    } catch (const platform::ProcessStartError& stop_failure) {
        failure = stop_failure.message();
    }
    set_status(_("Stopping build."));
    if (failure) error(format_placeholder(_("Could not stop build: {error}"), "error", *failure));
}

void BuilderFrame::on_clear(wxCommandEvent&) {
    output_ctrl->Clear();
    set_status(_("Build output cleared."));
    post([](BuilderFrame& frame) { frame.focus_window(frame.output_ctrl); });
}

}  // namespace orvane::ui
