// The command preview of a large form (1,000 packages, 1,000 included
// modules, 500 excluded modules, 1,000 data items, 100 environment lines):
//   - one refresh from plain values, made from nothing and with the kept
//     list arguments after a keystroke in another field;
//   - in the real window (needs a display: Xvfb): reading the form, one
//     refresh of the shown preview, and a keystroke in a field until the
//     window has repainted, against the same keystroke in an empty form.
// Prints figures and the goals' ratios; asserts nothing.
#include "build/commands.h"
#include "build/form_values.h"
#include "ui/builder_frame.h"
#include "ui/report_list.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace orvane;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The median of `rounds` runs of `body`, in milliseconds.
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

constexpr int kItems = 1000;

wxString data_source(int i) { return wxString::Format("C:/Projects/Big App//assets/./file_%d.dat", i); }
wxString data_destination(int i) { return i % 3 == 0 ? wxString() : wxString::Format("assets\\group_%d", i % 7); }
wxString data_kind(int i) { return i % 5 == 0 ? DataItemKind::directory : DataItemKind::file; }

BuildConfig large_form(const char* builder, std::vector<DataItem>& items, wxString& environment_text) {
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
    for (int i = 0; i < 100; ++i) environment_text += wxString::Format("VARIABLE_%d = value %d\n", i, i);
    config.package_data_patterns = {"pkg = *.json", "other=*.txt"};
    config.nuitka_plugins = {"qt-plugins", "anti-bloat"};
    config.extra_options = "--windows-company-name=\"My Company\" --lto=no";
    config.cython_enabled = true;
    config.cython_sources = {"C:\\Projects\\Big App\\fast.pyx"};
    return config;
}

void plain_values(const char* builder) {
    std::vector<DataItem> items;
    wxString environment_text;
    BuildConfig config = large_form(builder, items, environment_text);
    size_t length = 0;
    auto refresh = [&](ArgumentBlocks* blocks) {
        config.environment_variables = parse_environment(environment_text);
        const BuildPlan plan = command_steps(config, config.python_executable, items, false, std::nullopt, blocks);
        length = one_line_command(plan).length();
    };
    const double fresh = median_ms(31, [&] { refresh(nullptr); });
    ArgumentBlocks blocks;
    refresh(&blocks);
    int key = 0;
    const double kept = median_ms(31, [&] {
        config.output_name = wxString::Format("Big App %d", ++key);  // a keystroke in another field
        refresh(&blocks);
    });
    std::printf("%-12s one refresh from plain values: %.3f ms made from nothing, %.3f ms with the kept "
                "list arguments (goal <= 2 ms; preview %zu characters)\n",
                builder, fresh, kept, length);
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
    frame.environment_text->ChangeValue(environment);
    frame.source_text->ChangeValue("C:\\Projects\\Big App\\main.py");
    frame.output_dir_text->ChangeValue("C:\\Projects\\Big App\\dist");
}

// A keystroke in the output name field (a text event, as typing raises),
// until the window has handled it and repainted; the median of many.
double keystroke_ms(ui::BuilderFrame& frame) {
    frame.notebook->SetSelection(0);
    settle(&frame);
    return median_ms(41, [&] {
        frame.output_name_text->WriteText("x");
        settle(&frame);
    });
}

void window() {
    auto make = [] {
        ui::FrameServices services = ui::FrameServices::defaults();
        services.make_speaker = nullptr;
        auto* frame = new ui::BuilderFrame(services);
        frame->Show();
        settle(frame);
        return frame;
    };
    ui::BuilderFrame* empty = make();
    const double empty_key = keystroke_ms(*empty);
    empty->Destroy();

    ui::BuilderFrame* frame = make();
    fill(*frame);
    frame->update_preview();
    frame->flush_preview();
    settle(frame);
    const double reading = median_ms(21, [&] {
        const BuildConfig config = frame->config();
        (void)config;
    });
    const double key = keystroke_ms(*frame);
    // The preview's own page shown: one refresh after a change, written and
    // repainted.
    frame->notebook->SetSelection(static_cast<int>(frame->notebook->GetPageCount()) - 1);
    settle(frame);
    int round = 0;
    const double shown_refresh = median_ms(21, [&] {
        frame->output_name_text->ChangeValue(wxString::Format("Big App %d", ++round));
        frame->update_preview();
        frame->flush_preview();
        settle(frame);
    });
    std::printf("window, large form: reading the form %.2f ms; one refresh of the shown preview, written "
                "and repainted, %.2f ms\n",
                reading, shown_refresh);
    std::printf("keystroke to repaint: %.2f ms large form, %.2f ms empty form = %.2f x (goal <= 2 x)\n", key,
                empty_key, key / empty_key);
    frame->Destroy();
    settle(frame);
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("Preview of 1000 packages, 1000 modules, 500 excluded, 1000 data items, 100 environment lines\n");
    plain_values(BuilderKind::Nuitka);
    plain_values(BuilderKind::PyInstaller);

    wxApp::SetInstance(new BenchApp());
    int toolkit_argc = 1;
    if (!wxEntryStart(toolkit_argc, argv)) {
        std::printf("window: no display (run under xvfb-run)\n");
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
    return 0;
}
