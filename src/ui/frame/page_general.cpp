// The General page: builder, interpreter and paths, output mode with the
// common switches, and the advanced free-form fields.
#include "ui/frame/builder_frame.h"

#include "layout/text_sizes.h"
#include "model/startup_constants.h"
#include "text/i18n.h"
#include "ui/widgets/a11y.h"
#include "ui/widgets/controls.h"
#include "ui/widgets/wrapping_text.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace orvane::ui {
namespace {

// A row label's accessible name: its text without the trailing colons, so a
// screen reader does not read the punctuation. Anything else stays as is.
wxString without_trailing_colons(const wxString& label) {
    size_t end = label.length();
    while (end > 0 && label[end - 1] == ':') --end;
    return label.substr(0, end);
}

}  // namespace

void BuilderFrame::_general_page(wxPanel* page) {
    auto* main = new wxBoxSizer(wxVERTICAL);
    const int gap = page->FromDIP(8);
    const int wide_gap = page->FromDIP(20);

    // Builder.
    auto* builder_box = new wxStaticBoxSizer(wxVERTICAL, page, _("Builder"));
    nuitka_radio = new wxRadioButton(page, wxID_ANY, _("Nuitka"), wxDefaultPosition,
                                     wxDefaultSize, wxRB_GROUP);
    set_accessible(nuitka_radio, _("Builder Nuitka"));
    nuitka_radio->SetValue(true);
    pyinstaller_radio = new wxRadioButton(page, wxID_ANY, _("PyInstaller"));
    set_accessible(pyinstaller_radio, _("Builder PyInstaller"));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(nuitka_radio, 0, wxRIGHT, wide_gap);
    row->Add(pyinstaller_radio, 0);
    builder_box->Add(row, 0, wxALL, gap);
    main->Add(builder_box, 0, wxEXPAND | wxALL, gap);

    // Interpreter and paths.
    auto* paths_box = new wxStaticBoxSizer(wxVERTICAL, page, _("Interpreter and paths"));
    auto* grid = new wxFlexGridSizer(3, gap, gap);
    grid->AddGrowableCol(1, 1);
    // The toolkit scales sizer borders to a new DPI, but not a grid's gaps.
    page->Bind(wxEVT_DPI_CHANGED, [page, grid](wxDPIChangedEvent& event) {
        event.Skip();
        grid->SetVGap(page->FromDIP(8));
        grid->SetHGap(page->FromDIP(8));
    });

    python_text = make_text(page, _("Python executable path"), wxString(), 0,
                            startup_constants().DEFAULT_PYTHON_EXECUTABLE);
    python_browse = make_button(page, _("Browse..."), _("Browse for Python executable"));
    // This help text stays English in every language.
    venv_text = make_text(page, _("Virtual environment directory"),
                          "Choosing a virtual environment automatically uses its Python "
                          "interpreter.");
    venv_browse = make_button(page, _("Choose Venv..."), _("Choose virtual environment"));
    source_text = make_text(page, _("Source Python script path"));
    source_browse = make_button(page, _("Browse..."), _("Browse for source script"));
    output_dir_text = make_text(page, _("Build output directory"));
    output_browse = make_button(page, _("Browse..."), _("Browse for output directory"));
    working_dir_text =
        make_text(page, _("Build working directory"),
                  _("Used for spec files and relative paths. Defaults to the source directory."));
    working_dir_browse = make_button(page, _("Browse..."), _("Browse for build working directory"));
    output_name_text =
        make_text(page, _("Output file name"),
                  _("Optional executable or application name. Do not include a directory."));
    // The output-name row has no button; the empty text keeps three cells.
    output_name_spacer = new wxStaticText(page, wxID_ANY, wxString());
    icon_text = make_text(page, _("Application icon path"),
                          _("Optional icon. ICO is recommended on Windows."));
    icon_browse = make_button(page, _("Browse..."), _("Browse for application icon"));

    const struct {
        wxString label;
        wxWindow* field;
        wxWindow* third;
    } rows[] = {
        {_("Python executable:"), python_text, python_browse},
        {_("Virtual environment:"), venv_text, venv_browse},
        {_("Source script:"), source_text, source_browse},
        {_("Output directory:"), output_dir_text, output_browse},
        {_("Working directory:"), working_dir_text, working_dir_browse},
        {_("Output file name:"), output_name_text, output_name_spacer},
        {_("Application icon:"), icon_text, icon_browse},
    };
    for (const auto& grid_row : rows) {
        auto* label = new wxStaticText(page, wxID_ANY, grid_row.label);
        set_accessible(label, without_trailing_colons(grid_row.label));
        grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(grid_row.field, 1, wxEXPAND);
        grid->Add(grid_row.third, 0);
    }
    paths_box->Add(grid, 1, wxEXPAND | wxALL, gap);
    main->Add(paths_box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);

    // Build options.
    auto* options = new wxStaticBoxSizer(wxVERTICAL, page, _("Build options"));
    onefile_radio = new wxRadioButton(page, wxID_ANY, _("One file"), wxDefaultPosition,
                                      wxDefaultSize, wxRB_GROUP);
    set_accessible(onefile_radio, _("Output mode one file"));
    onefile_radio->SetValue(true);
    onedir_radio = new wxRadioButton(page, wxID_ANY, _("One directory"));
    set_accessible(onedir_radio, _("Output mode one directory"));
    auto* mode_row = new wxBoxSizer(wxHORIZONTAL);
    mode_row->Add(onefile_radio, 0, wxRIGHT, wide_gap);
    mode_row->Add(onedir_radio, 0);
    options->Add(mode_row, 0, wxALL, gap);

    auto make_check = [page](const wxString& label, const wxString& construction_name,
                             const wxString& name) {
        auto* box = construction_name.empty()
                        ? new wxCheckBox(page, wxID_ANY, label)
                        : new wxCheckBox(page, wxID_ANY, label, wxDefaultPosition,
                                         wxDefaultSize, 0, wxDefaultValidator, construction_name);
        set_accessible(box, name);
        box->SetValue(true);
        return box;
    };
    const wxString clean_label = _("Clean before building");
    const wxString assume_label = _("Automatically accept required downloads");
    const wxString progress_label_text = _("Show detailed build progress");
    no_console = make_check(_("No console window"), wxString(), _("No console window"));
    clean_build = make_check(clean_label, clean_label, _("Clean before building"));
    assume_yes = make_check(assume_label, assume_label, _("Automatically accept Nuitka downloads"));
    show_progress =
        make_check(progress_label_text, progress_label_text, _("Show detailed build progress"));
    for (wxCheckBox* box : {no_console, clean_build, assume_yes, show_progress})
        options->Add(box, 0, wxLEFT | wxRIGHT | wxBOTTOM, gap);
    main->Add(options, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);

    // Advanced.
    auto* advanced = new wxStaticBoxSizer(wxVERTICAL, page, _("Advanced"));
    auto* explanation = new WrappingText(
        page,
        _("Packages, included and excluded modules, data files and Cython sources are set on "
          "the Packages, Modules, Data Files and Cython pages. The options below are passed to "
          "the builder exactly as typed, and the variables apply to the build process only."),
        page->FromDIP(1000));
    set_accessible(explanation, _("Advanced options explanation"));
    auto* extra_caption = new wxStaticText(page, wxID_ANY, _("Extra command-line options:"));
    extra_text = make_text(
        page, _("Extra command line options"),
        _("Only use this for builder options that are not available elsewhere in the application."));
    auto* environment_caption = new wxStaticText(
        page, wxID_ANY, _("Build environment variables (KEY=VALUE, one per line):"));
    environment_text = make_text(
        page, _("Build environment variables"),
        _("Variables apply only to the build process and are not saved into the executable."),
        wxTE_MULTILINE);
    keep_text_box_size(environment_text, 0, 6);
    advanced->Add(explanation, 0, wxEXPAND | wxALL, gap);
    advanced->Add(extra_caption, 0, wxLEFT | wxRIGHT | wxTOP, gap);
    advanced->Add(extra_text, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    advanced->Add(environment_caption, 0, wxLEFT | wxRIGHT | wxTOP, gap);
    advanced->Add(environment_text, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    main->Add(advanced, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);

    page->SetSizer(main);
}

}  // namespace orvane::ui
