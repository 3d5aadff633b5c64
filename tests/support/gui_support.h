// Test doubles and helpers for GUI tests: a scripted dialog service, a
// recording speech back-end and sound player, event pumping, and a frame
// factory wired to them.
#pragma once

#include "ui/builder_frame.h"

#include <wx/dialog.h>
#include <wx/string.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {

// Everything the scripted dialogs were asked, in order.
struct DialogCall {
    std::string kind;  // "message", "files", "folder", "text", "progress", "modal"
    wxString text;     // message text or chooser title
    wxString caption;  // caption (message, text) or default folder (choosers)
    wxString default_value;  // default file name / value
    wxString wildcard;
    long style = 0;
};

// A scripted progress dialog: what it was told, in order. It lives on after
// the dialog is destroyed so that tests can read it.
struct ProgressRecord {
    wxString title, message, name;
    int maximum = 0;
    long style = 0;
    std::vector<std::pair<int, wxString>> updates;
    int focused = 0;
    bool destroyed = false;
    // What the dialog runs when the user cancels it (empty: nothing asked).
    std::function<void()> cancel_handler;
    // The user pressing Cancel: runs the handler once.
    void press_cancel() {
        if (auto handler = std::move(cancel_handler)) {
            cancel_handler = nullptr;
            handler();
        }
    }
};

// Answers from a script; a dialog with no scripted answer is cancelled (or
// answered wxOK / wxNO for message boxes).
class ScriptedDialogs : public ui::DialogService {
public:
    std::vector<DialogCall> calls;
    std::deque<int> message_answers;
    std::deque<std::optional<std::vector<wxString>>> file_answers;
    std::deque<std::optional<wxString>> folder_answers;
    std::deque<std::optional<wxString>> text_answers;
    // Each answers one of the program's own dialogs: it may fill the dialog's
    // fields and returns the ShowModal result. None left: wxID_CANCEL.
    std::deque<std::function<int(wxDialog&)>> modal_answers;
    // Run while a message box is "open" (e.g. to observe state during it).
    std::function<void(const DialogCall&)> on_message;

    int message_box(wxWindow* parent, const wxString& text, const wxString& caption,
                    long style) override;
    std::optional<std::vector<wxString>> choose_files(wxWindow* parent, const wxString& title,
                                                      const wxString& default_dir,
                                                      const wxString& default_file,
                                                      const wxString& wildcard,
                                                      long style) override;
    std::optional<wxString> choose_folder(wxWindow* parent, const wxString& title,
                                          const wxString& default_path, long style) override;
    std::optional<wxString> text_entry(wxWindow* parent, const wxString& message,
                                       const wxString& caption, const wxString& default_value,
                                       long style) override;
    int show_modal(wxDialog& dialog) override;

    std::unique_ptr<ui::ProgressView> progress(wxWindow* parent, const wxString& title,
                                               const wxString& message, int maximum, long style,
                                               const wxString& name) override;
    // Every progress dialog made, in order.
    std::vector<std::shared_ptr<ProgressRecord>> progress_dialogs;

    std::vector<DialogCall> messages() const;
};

struct SpeechRecord {
    wxString text;
    bool interrupt;
};

class RecordingSpeech : public platform::ScreenReaderOutput {
public:
    explicit RecordingSpeech(std::shared_ptr<std::vector<SpeechRecord>> log,
                             bool refuse_interrupt = false)
        : log_(std::move(log)), refuse_interrupt_(refuse_interrupt) {}
    void output(const wxString& text, bool interrupt) override;
    void output(const wxString& text) override;

private:
    std::shared_ptr<std::vector<SpeechRecord>> log_;
    bool refuse_interrupt_;
};

class RecordingSounds : public platform::SoundPlayer {
public:
    std::vector<platform::SystemSound> played;
    bool available = false;  // like Linux: no system beep, so the bell rings
    bool play(platform::SystemSound sound) override {
        played.push_back(sound);
        return available;
    }
};

// A frame with recording services. The frame is destroyed with its harness.
struct FrameHarness {
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<std::vector<SpeechRecord>> speech =
        std::make_shared<std::vector<SpeechRecord>>();
    RecordingSounds sounds;
    int bells = 0;
    ui::BuilderFrame* frame = nullptr;

    struct Options {
        bool with_speech = true;
        bool refuse_interrupt = false;
        bool show = true;
    };
    // Makes the frame (a test's own subclass, to reach protected state).
    using MakeFrame = std::function<ui::BuilderFrame*(ui::FrameServices)>;
    FrameHarness() : FrameHarness(Options{}) {}
    // `clipboard` null: the system clipboard.
    explicit FrameHarness(Options options, std::shared_ptr<ui::Clipboard> clipboard = nullptr,
                          const MakeFrame& make_frame = nullptr);
    explicit FrameHarness(const MakeFrame& make_frame) : FrameHarness(Options{}, nullptr, make_frame) {}
    ~FrameHarness();
    FrameHarness(const FrameHarness&) = delete;
    FrameHarness& operator=(const FrameHarness&) = delete;

    std::vector<wxString> spoken() const;
    // "ok"/"hand" sounds asked for, in order.
    std::vector<platform::SystemSound> sounds_played() const { return sounds.played; }
};

// What the test application answers as the services' host: `window` as the
// parent window (none by default), and counts of the calls it received.
struct TestAppHost {
    wxWindow* window = nullptr;
    int restore_focus_calls = 0;
    int close_calls = 0;
};
TestAppHost& test_app_host();

// The toolkit's warnings and critical messages (GTK's, printed on stderr),
// recorded from the start of the test program. A mark taken before an
// action reads what the action made the toolkit say.
class ToolkitWarnings {
public:
    ToolkitWarnings();
    std::vector<std::string> since() const;

private:
    size_t mark_;
};
// Called once by the test program's main before the toolkit starts.
void record_toolkit_warnings();

// Handles pending toolkit events and posted calls, a few rounds.
void pump(int rounds = 5);
// Pumps until `done` holds or `timeout_ms` passes; returns `done()`.
bool pump_until(const std::function<bool()>& done, int timeout_ms = 10000);

}  // namespace orvane::test
