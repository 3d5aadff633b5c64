// The command preview of a large form (1,000 packages, 1,000 included
// modules, 500 excluded modules, 1,000 data items, 100 environment lines):
//   - one refresh from plain values after a keystroke in another field (the
//     kept list blocks), after a change of one list, and made from nothing;
//   - in the real window (needs a display: Xvfb): reading the form, one
//     refresh up to the preview's text, one refresh of the shown preview
//     written and repainted, and a keystroke in a field until the window has
//     repainted, against the same keystroke in an empty form.
// Each figure is the median of several runs (each run itself the median of
// many rounds), printed with the runs' minimum and maximum and, for a goal,
// its ratio to the goal. The machine may be shared: the load average is
// printed alongside. Asserts nothing.
#include "model/commands.h"
#include "model/form_values.h"
#include "support/form_driver.h"
#include "ui/frame/builder_frame.h"
#include "ui/frame/form_readers.h"
#include "ui/widgets/report_list.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace orvane;
using Clock = std::chrono::steady_clock;

namespace {

// Runs of every figure; ORVANE_BENCH_RUNS changes it.
int runs() {
    const char* text = std::getenv("ORVANE_BENCH_RUNS");
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : 5;
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The median of `rounds` timings of `body`, in milliseconds.
double median_ms(int rounds, const std::function<void()>& body) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        body();
        times.push_back(ms_since(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// One figure over several runs.
struct Figure {
    std::vector<double> values;

    void add(double value) { values.push_back(value); }
    double median() const {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    double min() const { return *std::min_element(values.begin(), values.end()); }
    double max() const { return *std::max_element(values.begin(), values.end()); }
};

void print(const char* what, const Figure& figure, const char* unit) {
    std::printf("  %-58s median %8.3f %s (min %.3f, max %.3f, %zu runs)\n", what, figure.median(), unit,
                figure.min(), figure.max(), figure.values.size());
}

// A figure against a goal that it must stay at or under.
void print_goal(const char* what, const Figure& figure, const char* unit, double goal) {
    print(what, figure, unit);
    std::printf("  %-58s goal <= %g %s: %.2f x the goal, %s\n", "", goal, unit, figure.median() / goal,
                figure.median() <= goal ? "met" : "MISSED");
}

std::string load_average() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one.empty() ? "unknown" : one + " " + five + " " + fifteen;
}

constexpr int kItems = 1000;

wxString data_source(int i) { return wxString::Format("C:/Projects/Big App//assets/./file_%d.dat", i); }
wxString data_destination(int i) { return i % 3 == 0 ? wxString() : wxString::Format("assets\\group_%d", i % 7); }
wxString data_kind(int i) { return i % 5 == 0 ? DataItemKind::directory : DataItemKind::file; }

BuildConfig large_form(const wxString& builder, std::vector<DataItem>& items) {
    BuildConfig config;
    config.builder = builder;
    config.python_executable = "C:\\Python311\\python.exe";
    config.source_script = "C:\\Projects\\Big App\\main.py";
    config.output_directory = "C:\\Projects\\Big App\\dist";
    config.output_name = "Big App";
    config.icon_path = "C:\\Projects\\Big App\\app.ico";
    wxString hidden;
    wxString excluded;
    for (int i = 0; i < kItems; ++i) {
        config.packages.push_back(wxString::Format("package_%d", i));
        hidden += wxString::Format("module_%d.sub\n", i);
        if (i % 2 == 0) excluded += wxString::Format("unused_%d\n", i);
        items.push_back({data_source(i), data_destination(i), data_kind(i)});
    }
    config.hidden_imports = hidden;
    config.excluded_modules = excluded;
    config.package_data_patterns = {"pkg = *.json", "other=*.txt"};
    config.nuitka_plugins = {"qt-plugins", "anti-bloat"};
    config.extra_options = "--windows-company-name=\"My Company\" --lto=no";
    config.cython_enabled = true;
    config.cython_sources = {"C:\\Projects\\Big App\\fast.pyx"};
    return config;
}

// The preview's text from plain values, as the window's refresh makes it
// once it has read the form.
void plain_values(const wxString& builder, bool goal) {
    Figure kept, list_changed, fresh;
    size_t length = 0;
    for (int run = 0; run < runs(); ++run) {
        std::vector<DataItem> items;
        BuildConfig config = large_form(builder, items);
        ArgumentBlocks blocks;
        length = one_line_preview(config, config.python_executable, items, blocks).length();
        int key = 0;
        kept.add(median_ms(41, [&] {
            config.output_name = wxString::Format("Big App %d", ++key);  // a keystroke in another field
            length = one_line_preview(config, config.python_executable, items, blocks).length();
        }));
        list_changed.add(median_ms(41, [&] {
            config.packages.back() = wxString::Format("package_%d", ++key);  // one list edited
            length = one_line_preview(config, config.python_executable, items, blocks).length();
        }));
        fresh.add(median_ms(21, [&] {
            ArgumentBlocks none;
            length = one_line_preview(config, config.python_executable, items, none).length();
        }));
    }
    std::printf("%s, one refresh from plain values (preview %zu characters):\n",
                builder.utf8_string().c_str(), length);
    if (goal)
        print_goal("after a keystroke in another field (kept lists)", kept, "ms", 2.0);
    else
        print("after a keystroke in another field (kept lists)", kept, "ms");
    print("after a change in one list (1,000 packages)", list_changed, "ms");
    print("made from nothing", fresh, "ms");
}

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// Handles everything pending, then waits for the window to repaint.
void settle(wxWindow* window) {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    for (int round = 0; round < 3; ++round) {
        while (loop->Pending()) loop->Dispatch();
        wxTheApp->ProcessPendingEvents();
    }
    window->Update();
}

void fill(ui::BuilderFrame& frame) {
    std::vector<DataItem> items;
    for (int i = 0; i < kItems; ++i) {
        frame.package_list->append_row(std::vector<wxString>(frame.package_list->column_count(),
                                                             wxString::Format("package_%d", i)));
        frame.include_module_list->append_row(
            std::vector<wxString>(frame.include_module_list->column_count(), wxString::Format("module_%d.sub", i)));
        if (i % 2 == 0)
            frame.exclude_module_list->append_row(std::vector<wxString>(
                frame.exclude_module_list->column_count(), wxString::Format("unused_%d", i)));
        items.push_back({data_source(i), data_destination(i), data_kind(i)});
    }
    frame.data_items.replace_all(std::move(items));
    wxString environment;
    for (int i = 0; i < 100; ++i) environment += wxString::Format("VARIABLE_%d = value %d\n", i, i);
    test::FormDriver(frame).control(test::Field::environment)->ChangeValue(environment);
    test::FormDriver(frame).control(test::Field::source)->ChangeValue("C:\\Projects\\Big App\\main.py");
    test::FormDriver(frame).control(test::Field::output_dir)->ChangeValue("C:\\Projects\\Big App\\dist");
}

// A keystroke in the output name field (a text event, as typing raises),
// until the window has handled it and repainted; the median of many.
double keystroke_ms(ui::BuilderFrame& frame) {
    frame.notebook->SetSelection(0);
    settle(&frame);
    return median_ms(41, [&] {
        test::FormDriver(frame).control(test::Field::output_name)->WriteText("x");
        settle(&frame);
    });
}

ui::BuilderFrame* make_frame() {
    ui::FrameServices services = ui::FrameServices::defaults();
    services.make_speaker = nullptr;
    auto* frame = new ui::BuilderFrame(services);
    frame->Show();
    settle(frame);
    return frame;
}

void close_frame(ui::BuilderFrame* frame) {
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
}

void window() {
    Figure empty_key, large_key, ratio, reading, to_text, shown;
    for (int run = 0; run < runs(); ++run) {
        ui::BuilderFrame* empty = make_frame();
        empty_key.add(keystroke_ms(*empty));
        close_frame(empty);

        ui::BuilderFrame* frame = make_frame();
        fill(*frame);
        frame->update_preview();
        frame->flush_preview();
        settle(frame);
        reading.add(median_ms(21, [&] { (void)frame->config(); }));
        // What the refresh does before it writes the control.
        ArgumentBlocks blocks;
        int round = 0;
        to_text.add(median_ms(21, [&] {
            test::FormDriver(*frame).control(test::Field::output_name)->ChangeValue(wxString::Format("Big App %d", ++round));
            (void)one_line_preview(ui::read_config(*frame, ui::FormReading::commands), frame->python_path(),
                                   frame->data_items.items(), blocks);
        }));
        large_key.add(keystroke_ms(*frame));
        ratio.add(large_key.values.back() / empty_key.values.back());
        // The preview's own page shown: one refresh after a change, written
        // and repainted.
        frame->notebook->SetSelection(static_cast<int>(frame->notebook->GetPageCount()) - 1);
        settle(frame);
        shown.add(median_ms(21, [&] {
            test::FormDriver(*frame).control(test::Field::output_name)->ChangeValue(wxString::Format("Big App %d", ++round));
            frame->update_preview();
            frame->flush_preview();
            settle(frame);
        }));
        close_frame(frame);
    }
    std::printf("Window, large form:\n");
    print("reading the whole form (config)", reading, "ms");
    print("one refresh up to the preview's text (form read, text made)", to_text, "ms");
    print("one refresh of the shown preview, written and repainted", shown, "ms");
    print("keystroke to repaint, empty form", empty_key, "ms");
    print("keystroke to repaint, large form", large_key, "ms");
    print_goal("keystroke to repaint, large form / empty form (per run)", ratio, "x", 2.0);
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("Preview of 1000 packages, 1000 modules, 500 excluded, 1000 data items, 100 environment lines\n");
    std::printf("Load average at start: %s\n", load_average().c_str());
    plain_values(BuilderKind::Nuitka, true);
    plain_values(BuilderKind::PyInstaller, false);

    wxApp::SetInstance(new BenchApp());
    int toolkit_argc = 1;
    if (!wxEntryStart(toolkit_argc, argv)) {
        std::printf("Window: no display (run under xvfb-run)\n");
        return 0;
    }
    (void)argc;
    wxTheApp->CallOnInit();
    {
        wxEventLoop loop;
        wxEventLoopActivator active(&loop);
        window();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    std::printf("Load average at end: %s\n", load_average().c_str());
    return 0;
}
