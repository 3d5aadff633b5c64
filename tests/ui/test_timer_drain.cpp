// What one timer tick makes of a busy queue: all text in order, and the
// progress of the last hint (the only one that could still be seen).
#include "runner/build_worker.h"
#include "support/gui_support.h"

#include <gtest/gtest.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

using namespace orvane;

namespace {

struct DrainFrame : ui::BuilderFrame {
    using ui::BuilderFrame::build_shared_;
};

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
    test::FrameHarness h;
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
    test::FrameHarness h;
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
