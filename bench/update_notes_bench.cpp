// The update offer with change notes as large as a version file may be
// (64 KiB less the version), shown in the real dialog until it has been laid
// out and painted: as one long line, as short lines, and as a few words.
// Needs a display (Xvfb). Each figure is the median of several runs with
// their minimum and maximum; the load average is printed alongside, since
// the machine may be shared. Asserts nothing.
#include "services/update_dialog.h"
#include "services/update_rules.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

void pump() {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    for (int i = 0; i < 20 && loop; ++i) {
        while (loop->Pending()) loop->Dispatch();
        loop->ProcessIdle();
    }
}

double show_once(wxFrame* frame, const wxString& notes) {
    const auto start = Clock::now();
    auto* dialog = new orvane::services::UpdateDialog(frame, "1.0", "2.0", notes, nullptr);
    dialog->Show();
    dialog->Update();
    pump();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    dialog->Destroy();
    pump();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
    frame->Show();
    pump();

    const size_t size = orvane::services::VERSION_FILE_MAX_BYTES - 4;
    std::string lines;
    while (lines.size() < size) lines += "Fixed a fault in the build output.\n";
    lines.resize(size);
    std::string words;
    while (words.size() < size) words += "lorem ipsum ";
    words.resize(size);
    const char* only = argc > 1 ? argv[1] : nullptr;
    const struct {
        const char* name;
        wxString notes;
    } cases[] = {
        {"a few words", "Faster builds."},
        {"64 KiB in short lines", wxString::FromUTF8(lines)},
        {"4 KiB of words on one line", wxString::FromUTF8(words.substr(0, 4096))},
        {"16 KiB of words on one line", wxString::FromUTF8(words.substr(0, 16384))},
        {"64 KiB of words on one line", wxString::FromUTF8(words)},
        {"64 KiB on one line", wxString(size, 'x')},
    };
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    std::printf("load average %.2f\n", load);
    std::fflush(stdout);
    for (const auto& c : cases) {
        if (only && std::string(c.name).find(only) == std::string::npos) continue;
        std::vector<double> runs;
        for (int run = 0; run < 5; ++run) {
            runs.push_back(show_once(frame, c.notes));
            std::fprintf(stderr, "  %s: %.1f ms\n", c.name, runs.back());
        }
        std::sort(runs.begin(), runs.end());
        std::printf("%-30s median %8.1f ms  (min %.1f, max %.1f)\n", c.name, runs[runs.size() / 2],
                    runs.front(), runs.back());
        std::fflush(stdout);
    }
    frame->Destroy();
    pump();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
