// Screen-reader output on Windows against stand-ins of every reader (run
// under Wine on the build host): each reader's own calls, the order in which
// the first running one is chosen, and readers that start and stop while
// the output object lives. The client-library stand-ins sit beside this
// program; the automation stand-in is registered for the readers' ProgIDs
// for the time of a test, and a reader's window is made to "start" it.
#include "fixtures/windows/reader_standin.h"
#include "platform/speech.h"
#include "support/temp_dir.h"
#include "support/windows_fixtures.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane::platform {
namespace {

enum class Reader { system_access, nvda, jaws, window_eyes, dolphin, pc_talker };

struct ReaderInfo {
    Reader reader;
    const char* name;
    const wchar_t* log_variable;
    // Client-library readers run while this is set; automation readers
    // while their window exists.
    const wchar_t* running_variable;
    const wchar_t* window_class;
    const wchar_t* window_title;
    bool braille;
};

const ReaderInfo readers[] = {
    {Reader::system_access, "System Access", L"ORVANE_TEST_SYSTEM_ACCESS_LOG",
     L"ORVANE_TEST_SYSTEM_ACCESS_RUNNING", nullptr, nullptr, true},
    {Reader::nvda, "NVDA", L"ORVANE_TEST_NVDA_LOG", L"ORVANE_TEST_NVDA_RUNNING", nullptr, nullptr, true},
    {Reader::jaws, "JAWS", L"ORVANE_TEST_JAWS_LOG", nullptr, L"JFWUI2", L"JAWS", true},
    {Reader::window_eyes, "Window-Eyes", L"ORVANE_TEST_WINDOW_EYES_LOG", nullptr, L"GWMExternalControl",
     L"External Control", false},
    {Reader::dolphin, "Dolphin", L"ORVANE_TEST_DOLPHIN_LOG", L"ORVANE_TEST_DOLPHIN_RUNNING", nullptr, nullptr,
     false},
    {Reader::pc_talker, "PC-Talker", L"ORVANE_TEST_PC_TALKER_LOG", L"ORVANE_TEST_PC_TALKER_RUNNING", nullptr,
     nullptr, false},
};

const ReaderInfo& info(Reader reader) {
    for (const ReaderInfo& entry : readers)
        if (entry.reader == reader) return entry;
    throw std::logic_error("unknown reader");
}

std::string utf8(const std::wstring& text) { return wxString(text).utf8_str().data(); }

// `text` as it comes back from the ANSI code page (what PC-Talker is given).
std::wstring through_ansi(const std::wstring& text) {
    const int size = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, ansi.data(), size, nullptr, nullptr);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, wide.data(), size);
    wide.resize(std::wcslen(wide.c_str()));
    return wide;
}

// Registers the automation stand-in for one ProgID under the user's classes,
// and under the machine's where those are the ones COM reads (Wine), and
// takes it away again.
class Registration {
public:
    Registration(const wchar_t* prog_id, const wchar_t* class_id) : prog_id_(prog_id), class_id_(class_id) {
        const std::wstring server = test::windows_fixture(L"orvane_reader_automation_standin.dll").ToStdWstring();
        for (const auto& [root, base] : roots()) {
            set(root, base + prog_id_ + L"\\CLSID", nullptr, class_id_);
            const std::wstring key = base + L"CLSID\\" + class_id_ + L"\\InprocServer32";
            set(root, key, nullptr, server);
            set(root, key, L"ThreadingModel", L"Apartment");
        }
    }
    ~Registration() {
        for (const auto& [root, base] : roots()) {
            ::RegDeleteTreeW(root, (base + prog_id_).c_str());
            ::RegDeleteTreeW(root, (base + L"CLSID\\" + class_id_).c_str());
        }
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    static std::vector<std::pair<HKEY, std::wstring>> roots() {
        return {{HKEY_CURRENT_USER, L"Software\\Classes\\"}, {HKEY_CLASSES_ROOT, L""}};
    }
    static void set(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
        HKEY opened = nullptr;
        if (::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr) !=
            ERROR_SUCCESS)
            return;
        ::RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(opened);
    }

    std::wstring prog_id_;
    std::wstring class_id_;
};

// Files beside this program put aside (renamed) for the time of a test, or
// stood in for by a copy of another file, and put back afterwards.
class FilesBesideProgram {
public:
    FilesBesideProgram() = default;
    FilesBesideProgram(const FilesBesideProgram&) = delete;
    FilesBesideProgram& operator=(const FilesBesideProgram&) = delete;
    ~FilesBesideProgram() {
        for (auto name = aside_.rbegin(); name != aside_.rend(); ++name)
            if (!::MoveFileExW(aside(*name).c_str(), path(*name).c_str(), MOVEFILE_REPLACE_EXISTING))
                ADD_FAILURE() << "could not put back " << utf8(*name) << ": error " << ::GetLastError();
    }

    void put_aside(const std::wstring& name) {
        ASSERT_TRUE(::MoveFileExW(path(name).c_str(), aside(name).c_str(), MOVEFILE_REPLACE_EXISTING))
            << utf8(name) << ": error " << ::GetLastError();
        aside_.push_back(name);
    }
    void stand_in(const std::wstring& name, const std::wstring& other) {
        put_aside(name);
        ASSERT_TRUE(::CopyFileW(path(other).c_str(), path(name).c_str(), TRUE))
            << utf8(other) << ": error " << ::GetLastError();
    }

private:
    static std::wstring path(const std::wstring& name) { return test::windows_fixture(name.c_str()).ToStdWstring(); }
    static std::wstring aside(const std::wstring& name) { return path(name) + L".aside"; }

    std::vector<std::wstring> aside_;
};

class ScreenReadersWin : public ::testing::Test {
protected:
    void SetUp() override {
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        jaws_.emplace(L"FreedomSci.JawsApi", standin::jaws_class_id);
        window_eyes_.emplace(L"GWSpeak.Speak", standin::window_eyes_class_id);
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = ::DefWindowProcW;
        window_class.hInstance = ::GetModuleHandleW(nullptr);
        for (const ReaderInfo& entry : readers) {
            ::SetEnvironmentVariableW(entry.log_variable, log_path(entry.reader).c_str());
            if (entry.running_variable) ::SetEnvironmentVariableW(entry.running_variable, nullptr);
            if (entry.window_class) {
                window_class.lpszClassName = entry.window_class;
                ::RegisterClassW(&window_class);
            }
        }
    }

    void TearDown() override {
        for (const ReaderInfo& entry : readers) {
            stop(entry.reader);
            ::SetEnvironmentVariableW(entry.log_variable, nullptr);
            if (entry.window_class) ::UnregisterClassW(entry.window_class, ::GetModuleHandleW(nullptr));
        }
        jaws_.reset();
        window_eyes_.reset();
        ::CoUninitialize();
    }

    std::wstring log_path(Reader reader) const {
        return (folder_.path / (std::string(info(reader).name) + ".log")).wstring();
    }

    void start(Reader reader) {
        const ReaderInfo& entry = info(reader);
        if (entry.running_variable) ::SetEnvironmentVariableW(entry.running_variable, L"1");
        if (entry.window_class && !windows_.count(reader))
            windows_[reader] = ::CreateWindowExW(0, entry.window_class, entry.window_title, WS_OVERLAPPED, 0, 0,
                                                 10, 10, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    }

    void stop(Reader reader) {
        const ReaderInfo& entry = info(reader);
        if (entry.running_variable) ::SetEnvironmentVariableW(entry.running_variable, nullptr);
        if (windows_.count(reader)) {
            ::DestroyWindow(windows_[reader]);
            windows_.erase(reader);
        }
    }

    // What the reader was asked since the last call, one entry per call.
    std::vector<std::string> calls(Reader reader) {
        std::vector<std::string> lines;
        {
            std::ifstream log(std::filesystem::path(log_path(reader)), std::ios::binary);
            for (std::string line; std::getline(log, line);) lines.push_back(line);
        }
        ::DeleteFileW(log_path(reader).c_str());
        return lines;
    }

    // Every reader's calls, for a readable failure; readers asked nothing left out.
    std::map<std::string, std::vector<std::string>> all_calls() {
        std::map<std::string, std::vector<std::string>> found;
        for (const ReaderInfo& entry : readers)
            if (auto lines = calls(entry.reader); !lines.empty()) found[entry.name] = lines;
        return found;
    }

    test::TempDir folder_;
    std::optional<Registration> jaws_;
    std::optional<Registration> window_eyes_;
    std::map<Reader, HWND> windows_;
};

// A text with a double quote (which a JAWS braille call must not end at) and
// a letter outside ASCII.
const std::wstring announcement = L"Build \"demo\" finished: caf\u00e9";

TEST_F(ScreenReadersWin, EachReaderSpeaksWithItsOwnCallsAndBraillesWhereItCan) {
    for (const ReaderInfo& entry : readers) {
        for (bool interrupt : {true, false}) {
            SCOPED_TRACE(std::string(entry.name) + (interrupt ? ", interrupting" : ", queued"));
            start(entry.reader);
            auto output = make_screen_reader_output();
            ASSERT_TRUE(output);
            output->output(wxString(announcement), interrupt);

            const std::wstring spoken = entry.reader == Reader::pc_talker ? through_ansi(announcement) : announcement;
            std::wstring shown = announcement;
            if (entry.reader == Reader::jaws) std::replace(shown.begin(), shown.end(), L'"', L'\'');
            std::vector<std::string> expected;
            if (interrupt) expected.push_back("stop");
            expected.push_back("say " + utf8(spoken));
            if (entry.braille) expected.push_back("braille " + utf8(shown));
            EXPECT_EQ(all_calls(), (std::map<std::string, std::vector<std::string>>{{entry.name, expected}}));
            output.reset();
            stop(entry.reader);
        }
    }
}

TEST_F(ScreenReadersWin, TheFirstRunningReaderInTheirOrderTakesTheAnnouncement) {
    using R = Reader;
    struct Case {
        std::vector<Reader> running;
        const char* taker;  // nullptr: none of them (the system's voice)
    };
    const Case cases[] = {
        {{R::system_access, R::nvda, R::jaws, R::window_eyes, R::dolphin, R::pc_talker}, "System Access"},
        {{R::pc_talker, R::dolphin, R::window_eyes, R::jaws, R::nvda}, "NVDA"},
        {{R::jaws, R::window_eyes, R::dolphin, R::pc_talker}, "JAWS"},
        {{R::window_eyes, R::dolphin, R::pc_talker}, "Window-Eyes"},
        {{R::dolphin, R::pc_talker}, "Dolphin"},
        {{R::pc_talker}, "PC-Talker"},
        {{R::system_access, R::pc_talker}, "System Access"},
        {{}, nullptr},
    };
    for (const Case& c : cases) {
        std::string running;
        for (Reader reader : c.running) running += std::string(info(reader).name) + "; ";
        SCOPED_TRACE("running: " + running);
        for (Reader reader : c.running) start(reader);
        auto output = make_screen_reader_output();
        ASSERT_TRUE(output);
        output->output(L"Ready.", true);
        const auto found = all_calls();
        if (c.taker) {
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found.begin()->first, c.taker);
        } else {
            EXPECT_TRUE(found.empty());
        }
        output.reset();
        for (Reader reader : c.running) stop(reader);
    }
}

TEST_F(ScreenReadersWin, EachAnnouncementGoesToTheReaderRunningThen) {
    auto output = make_screen_reader_output();
    ASSERT_TRUE(output);
    using Calls = std::map<std::string, std::vector<std::string>>;

    output->output(L"one", false);
    EXPECT_EQ(all_calls(), Calls{});

    start(Reader::jaws);
    output->output(L"two", false);
    EXPECT_EQ(all_calls(), (Calls{{"JAWS", {"say two", "braille two"}}}));

    start(Reader::nvda);
    output->output(L"three", false);
    EXPECT_EQ(all_calls(), (Calls{{"NVDA", {"say three", "braille three"}}}));

    stop(Reader::nvda);
    output->output(L"four", false);
    EXPECT_EQ(all_calls(), (Calls{{"JAWS", {"say four", "braille four"}}}));

    stop(Reader::jaws);
    start(Reader::pc_talker);
    output->output(L"five", false);
    EXPECT_EQ(all_calls(), (Calls{{"PC-Talker", {"say five"}}}));

    stop(Reader::pc_talker);
    output->output(L"six", false);
    EXPECT_EQ(all_calls(), Calls{});
}

// A window of the reader's class without its automation object (another
// program's window, or a reader installed without it) is not a running reader.
TEST_F(ScreenReadersWin, AReaderWindowWithoutItsAutomationObjectIsPassedOver) {
    jaws_.reset();
    start(Reader::jaws);
    start(Reader::dolphin);
    auto output = make_screen_reader_output();
    ASSERT_TRUE(output);
    output->output(L"Ready.", true);
    EXPECT_EQ(all_calls(), (std::map<std::string, std::vector<std::string>>{{"Dolphin", {"stop", "say Ready."}}}));
}

// NVDA's library under either name its releases give it, the current one
// first; a library of that name that is not NVDA's passes to the older name.
TEST_F(ScreenReadersWin, NvdaIsFoundUnderEitherNameOfItsLibrary) {
    const std::wstring current = L"nvdaControllerClient.dll";
    const std::wstring older = L"nvdaControllerClient64.dll";
    struct Case {
        const char* beside;
        std::vector<std::wstring> put_aside;
        std::wstring not_nvda;  // another reader's library under this name
        std::wstring loaded;    // empty: NVDA is not found
    };
    const Case cases[] = {
        {"both names", {}, L"", current},
        {"the current name only", {older}, L"", current},
        {"the older name only", {current}, L"", older},
        {"another library under the current name", {}, current, older},
        {"neither name", {current, older}, L"", L""},
    };
    using Calls = std::map<std::string, std::vector<std::string>>;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beside);
        FilesBesideProgram files;
        for (const std::wstring& name : c.put_aside) files.put_aside(name);
        if (!c.not_nvda.empty()) files.stand_in(c.not_nvda, L"dolapi64.dll");
        start(Reader::nvda);
        auto output = make_screen_reader_output();
        ASSERT_TRUE(output);
        output->output(L"Ready.", true);
        const Calls heard = {{"NVDA", {"stop", "say Ready.", "braille Ready."}}};
        EXPECT_EQ(all_calls(), c.loaded.empty() ? Calls{} : heard);
        for (const std::wstring& name : {current, older})
            EXPECT_EQ(::GetModuleHandleW(name.c_str()) != nullptr, name == c.loaded) << utf8(name);
        output.reset();
        stop(Reader::nvda);
    }
}

}  // namespace
}  // namespace orvane::platform
