// What one timer tick makes of a busy queue: all text in order, and the
// progress of the last hint (the only one that could still be seen).
#include "runner/build_worker.h"
#include "support/gui_support.h"
#include "ui/widgets/output_append.h"

#include <gtest/gtest.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <string>
#include <vector>

using namespace orvane;

namespace {

struct DrainFrame : ui::BuilderFrame {
    using ui::BuilderFrame::BuilderFrame;
    using ui::BuilderFrame::build_shared_;
    using ui::BuilderFrame::show_output_slice;
};

ui::BuilderFrame* drain_frame(ui::FrameServices services) { return new DrainFrame(std::move(services)); }

void push(BuildShared& shared, const wxString& text, std::optional<wxString> progress,
          std::optional<long long> code = std::nullopt) {
    shared.output_queue.push(OutputQueueItem(wxString(text), code, std::move(progress)));
}

void tick(ui::BuilderFrame& frame) {
    wxTimer timer;
    wxTimerEvent event(timer);
    frame.on_timer(event);
}

}  // namespace

TEST(TimerDrain, ManyLinesOneTick) {
    test::FrameHarness h(drain_frame);
    auto& f = *static_cast<DrainFrame*>(h.frame);
    f.build_shared_ = std::make_shared<BuildShared>();
    wxString expected;
    for (int i = 0; i < 500; ++i) {
        const wxString line = wxString::Format("line %d\n", i);
        expected += line;
        push(*f.build_shared_, line,
             i % 7 == 0 ? std::optional<wxString>(wxString::Format("percent:%d:line %d", i / 7, i))
                        : std::nullopt);
    }
    push(*f.build_shared_, "tail\n", std::nullopt);
    tick(f);
    EXPECT_EQ(f.output_ctrl->GetValue(), expected + "tail\n");
    // The last hint of the tick (line 497) decides label and gauge.
    EXPECT_EQ(f.progress_label->GetLabel(), "Progress: 71 percent. line 497");
    EXPECT_EQ(f.progress_gauge->GetValue(), 71);
}

TEST(TimerDrain, HintBeforeTheFinalItemStillCounts) {
    test::FrameHarness h(drain_frame);
    auto& f = *static_cast<DrainFrame*>(h.frame);
    f.build_shared_ = std::make_shared<BuildShared>();
    push(*f.build_shared_, "compiling 40%\n", wxString("percent:40:compiling 40%"));
    push(*f.build_shared_, "", wxString("done"), 2);
    tick(f);
    // A failed run keeps the gauge where the last hint put it.
    EXPECT_EQ(f.progress_gauge->GetValue(), 40);
    EXPECT_EQ(f.progress_label->GetLabel(), "Progress: failed with exit code 2");
    EXPECT_TRUE(f.output_ctrl->GetValue().StartsWith("compiling 40%\n"));
}

// A backlog larger than one slice is shown over several turns, in order,
// with the last hint; the run ends after all of its text. A turn with no
// time to spare shows one slice; the posted calls show the rest.
TEST(TimerDrain, LargeBacklogInBoundedSlices) {
    test::FrameHarness h(drain_frame);
    auto& f = *static_cast<DrainFrame*>(h.frame);
    f.build_shared_ = std::make_shared<BuildShared>();
    std::string chunk;
    for (int i = 0; i < 1000; ++i) chunk += "line " + std::to_string(i) + "\n";
    std::string expected;
    for (int i = 0; i < 20; ++i) {
        f.build_shared_->output_queue.push(
            OutputQueueItem(chunk, std::nullopt, wxString::Format("percent:%d:part %d", i, i), 1000));
        expected += chunk;
    }
    push(*f.build_shared_, "", wxString("done"), 0);
    f.show_output_slice(std::chrono::milliseconds(0));
    const wxString first = f.output_ctrl->GetValue();
    EXPECT_LT(first.length(), expected.size()) << "a turn without time shows one slice only";
    EXPECT_TRUE(expected.compare(0, first.length(), first.utf8_string()) == 0);
    EXPECT_TRUE(test::pump_until([&] { return f.output_ctrl->GetValue().EndsWith("successfully ===\n"); }));
    EXPECT_TRUE(f.output_ctrl->GetValue().StartsWith(wxString::FromUTF8(expected)));
    EXPECT_EQ(f.progress_label->GetLabel(), "Progress: completed successfully");
}

TEST(TimerDrain, PercentLabelIsCapped) {
    test::FrameHarness h;
    const wxString message(L'a', 5000);
    h.frame->apply_progress("percent:50:" + message);
    EXPECT_EQ(h.frame->progress_label->GetLabel(), "Progress: 50 percent. " + message.Left(1000));
}

// Output goes into the control partly as raw bytes and partly through the
// control's own append: whatever the pieces, the control holds exactly
// their text, the caret is at its end, and program text does not count as
// an edit. Pieces end in the middle of nothing: each is whole UTF-8, as the
// worker gives it.
TEST(TimerDrain, AppendedPiecesShowExactly) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        bool frozen;
    };
    const std::string many = [] {
        std::string text;
        for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + " caf\xC3\xA9\n";
        return text;
    }();
    const Case cases[] = {
        {"plain lines", {"one\n", "two\nthree\n"}, false},
        {"a last character of two, three and four bytes",
         {"caf\xC3\xA9", "\n\xE2\x9C\x93", "\n\xF0\x9F\x98\x80"}, false},
        {"single characters and a lone CR", {"a", "\r", "\n", "\xC3\xA9", "b\rc\n"}, false},
        {"empty pieces between", {"", "x\n", "", "y\n"}, false},
        {"a large piece", {many, many}, false},
        {"a frozen control", {"one\n", "caf\xC3\xA9\n"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FrameHarness h;
        wxTextCtrl& control = *h.frame->output_ctrl;
        control.Clear();
        control.DiscardEdits();
        if (c.frozen) control.Freeze();
        std::string expected;
        for (const std::string& piece : c.pieces) {
            ui::append_output(control, piece);
            expected += piece;
        }
        if (c.frozen) control.Thaw();
        EXPECT_EQ(control.GetValue(), wxString::FromUTF8(expected));
        EXPECT_EQ(control.GetInsertionPoint(), control.GetLastPosition());
        EXPECT_FALSE(control.IsModified());
    }
}
