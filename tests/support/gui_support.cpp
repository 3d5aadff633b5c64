#include "support/gui_support.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <thread>

#ifdef ORVANE_HAVE_GTK
#include <glib.h>
#endif

namespace orvane::test {

int ScriptedDialogs::message_box(wxWindow*, const wxString& text, const wxString& caption,
                                 long style) {
    DialogCall call{"message", text, caption, {}, {}, style};
    calls.push_back(call);
    if (on_message) on_message(call);
    if (!message_answers.empty()) {
        const int answer = message_answers.front();
        message_answers.pop_front();
        return answer;
    }
    return (style & wxYES_NO) ? wxNO : wxOK;
}

std::optional<std::vector<wxString>> ScriptedDialogs::choose_files(
    wxWindow*, const wxString& title, const wxString& default_dir, const wxString& default_file,
    const wxString& wildcard, long style) {
    calls.push_back({"files", title, default_dir, default_file, wildcard, style});
    if (file_answers.empty()) return std::nullopt;
    auto answer = file_answers.front();
    file_answers.pop_front();
    return answer;
}

std::optional<wxString> ScriptedDialogs::choose_folder(wxWindow*, const wxString& title,
                                                       const wxString& default_path, long style) {
    calls.push_back({"folder", title, default_path, {}, {}, style});
    if (folder_answers.empty()) return std::nullopt;
    auto answer = folder_answers.front();
    folder_answers.pop_front();
    return answer;
}

std::optional<wxString> ScriptedDialogs::text_entry(wxWindow*, const wxString& message,
                                                    const wxString& caption,
                                                    const wxString& default_value, long style) {
    calls.push_back({"text", message, caption, default_value, {}, style});
    if (text_answers.empty()) return std::nullopt;
    auto answer = text_answers.front();
    text_answers.pop_front();
    return answer;
}

namespace {

class ScriptedProgress final : public ui::ProgressView {
public:
    explicit ScriptedProgress(std::shared_ptr<ProgressRecord> record) : record_(std::move(record)) {}
    ~ScriptedProgress() override { record_->destroyed = true; }
    void update(int value, const wxString& message) override {
        record_->updates.emplace_back(value, message);
    }
    void focus() override { ++record_->focused; }
    void on_cancel(std::function<void()> handler) override {
        record_->cancel_handler = std::move(handler);
    }

private:
    std::shared_ptr<ProgressRecord> record_;
};

}  // namespace

std::unique_ptr<ui::ProgressView> ScriptedDialogs::progress(wxWindow*, const wxString& title,
                                                            const wxString& message, int maximum,
                                                            long style, const wxString& name) {
    calls.push_back({"progress", title, message, name, {}, style});
    auto record = std::make_shared<ProgressRecord>();
    record->title = title;
    record->message = message;
    record->name = name;
    record->maximum = maximum;
    record->style = style;
    progress_dialogs.push_back(record);
    return std::make_unique<ScriptedProgress>(record);
}

int ScriptedDialogs::show_modal(wxDialog& dialog) {
    calls.push_back({"modal", dialog.GetTitle(), {}, {}, {}, 0});
    if (modal_answers.empty()) return wxID_CANCEL;
    auto answer = std::move(modal_answers.front());
    modal_answers.pop_front();
    return answer(dialog);
}

std::vector<DialogCall> ScriptedDialogs::messages() const {
    std::vector<DialogCall> result;
    for (const auto& call : calls)
        if (call.kind == "message") result.push_back(call);
    return result;
}

void RecordingSpeech::output(const wxString& text, bool interrupt) {
    if (interrupt && refuse_interrupt_) throw platform::InterruptNotSupported();
    log_->push_back({text, interrupt});
}

void RecordingSpeech::output(const wxString& text) { log_->push_back({text, false}); }

FrameHarness::FrameHarness(Options options, std::shared_ptr<ui::Clipboard> clipboard,
                           const MakeFrame& make_frame) {
    ui::FrameServices services;
    if (options.with_speech) {
        auto log = speech;
        const bool refuse = options.refuse_interrupt;
        services.make_speaker = [log, refuse] {
            return std::make_unique<RecordingSpeech>(log, refuse);
        };
    }
    services.sounds = &sounds;
    services.bell = [this] { ++bells; };
    services.dialogs = dialogs;
    services.clipboard = std::move(clipboard);
    frame = make_frame ? make_frame(services) : new ui::BuilderFrame(services);
    if (options.show) {
        frame->Show();
        frame->Raise();
    }
    pump();
}

FrameHarness::~FrameHarness() {
    if (frame) {
        frame->Destroy();
        pump();
    }
}

std::vector<wxString> FrameHarness::spoken() const {
    std::vector<wxString> texts;
    for (const auto& record : *speech) texts.push_back(record.text);
    return texts;
}

TestAppHost& test_app_host() {
    static TestAppHost host;
    return host;
}

namespace {

std::mutex warnings_mutex;
std::vector<std::string>& recorded_warnings() {
    static std::vector<std::string> warnings;
    return warnings;
}

#ifdef ORVANE_HAVE_GTK
GLogWriterOutput record_and_write(GLogLevelFlags level, const GLogField* fields, gsize count,
                                  gpointer data) {
    if (level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL)) {
        std::string domain;
        std::string message;
        for (gsize i = 0; i < count; ++i) {
            const std::string key = fields[i].key;
            const char* value = static_cast<const char*>(fields[i].value);
            if (!value) continue;
            const std::string text = fields[i].length < 0
                                         ? std::string(value)
                                         : std::string(value, static_cast<size_t>(fields[i].length));
            if (key == "GLIB_DOMAIN") domain = text;
            if (key == "MESSAGE") message = text;
        }
        std::lock_guard<std::mutex> lock(warnings_mutex);
        recorded_warnings().push_back(domain + ": " + message);
    }
    return g_log_writer_default(level, fields, count, data);
}
#endif

}  // namespace

void record_toolkit_warnings() {
#ifdef ORVANE_HAVE_GTK
    g_log_set_writer_func(record_and_write, nullptr, nullptr);
#endif
}

ToolkitWarnings::ToolkitWarnings() {
    std::lock_guard<std::mutex> lock(warnings_mutex);
    mark_ = recorded_warnings().size();
}

std::vector<std::string> ToolkitWarnings::since() const {
    std::lock_guard<std::mutex> lock(warnings_mutex);
    const auto& all = recorded_warnings();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, all.size())), all.end()};
}

void pump(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxTheApp->ProcessPendingEvents();
        if (wxTheApp->HasPendingEvents()) continue;
        wxMilliSleep(2);
    }
}

bool pump_until(const std::function<bool()>& done, int timeout_ms) {
    wxStopWatch watch;
    while (!done()) {
        if (watch.Time() > timeout_ms) return done();
        pump(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace orvane::test
