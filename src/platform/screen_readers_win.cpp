// One small layer per screen reader. Client libraries are loaded at run time
// from the program's folder or the system folder only (where the readers and
// the programs that use them put them); COM objects are made by ProgID once
// the reader's own window shows that it runs.
#include "platform/screen_readers_win.h"

#include "platform/library_search_win.h"
#include "base/windows_headers.h"

#include <oaidl.h>
#include <objbase.h>
#include <oleauto.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace orvane::platform {
namespace {

// 64-bit builds load the readers' 64-bit client libraries. NVDA's has two
// names: current releases name it nvdaControllerClient.dll (for every
// architecture, each build in a folder of its own), older ones give the
// bitness in the name. The current name comes first: where both lie beside
// the program, it is the newer library; where it is another architecture's
// build, it does not load and the older name is tried next.
#ifdef _WIN64
constexpr const wchar_t* system_access_library = L"SAAPI64.dll";
constexpr const wchar_t* nvda_library = L"nvdaControllerClient.dll";
constexpr const wchar_t* nvda_older_library = L"nvdaControllerClient64.dll";
constexpr const wchar_t* dolphin_library = L"dolapi64.dll";
constexpr const wchar_t* pc_talker_library = L"PCTKUSR64.dll";
#else
constexpr const wchar_t* system_access_library = L"SAAPI32.dll";
constexpr const wchar_t* nvda_library = L"nvdaControllerClient.dll";
constexpr const wchar_t* nvda_older_library = L"nvdaControllerClient32.dll";
constexpr const wchar_t* dolphin_library = L"dolapi32.dll";
constexpr const wchar_t* pc_talker_library = L"PCTKUSR.dll";
#endif

template <typename Function>
Function export_of(HMODULE library, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}

// A reader reached through a client library, under any of its file names
// (tried in their order). The library is looked for at each announcement
// until it is found (a reader installed while the program runs), then kept.
class LibraryReader : public ScreenReader {
public:
    explicit LibraryReader(std::initializer_list<const wchar_t*> file_names) : file_names_(file_names) {}
    ~LibraryReader() override {
        if (library_) ::FreeLibrary(library_);
    }
    LibraryReader(const LibraryReader&) = delete;
    LibraryReader& operator=(const LibraryReader&) = delete;

    bool running() final {
        if (!library_) library_ = load();
        return library_ && reader_running();
    }

protected:
    // Takes the library's functions; false when one that is needed is missing.
    virtual bool bind(HMODULE library) = 0;
    virtual bool reader_running() = 0;

private:
    HMODULE load() {
        for (const wchar_t* file_name : file_names_) {
            // Absent, or built for another architecture: the next name.
            HMODULE library = load_optional_library(file_name);
            if (!library) continue;
            if (bind(library)) return library;
            ::FreeLibrary(library);  // not the reader's library after all
        }
        return nullptr;
    }

    std::vector<const wchar_t*> file_names_;
    HMODULE library_ = nullptr;
};

// System Access: SA_IsRunning, SA_SayW, SA_BrlShowTextW, SA_StopAudio.
class SystemAccess final : public LibraryReader {
public:
    SystemAccess() : LibraryReader({system_access_library}) {}

    void output(const std::wstring& text, bool interrupt) override {
        if (interrupt && stop_) stop_();
        say_(text.c_str());
        if (braille_) braille_(text.c_str());
    }

private:
    using IsRunning = BOOL(WINAPI*)();
    using Text = BOOL(WINAPI*)(const wchar_t*);
    using Stop = BOOL(WINAPI*)();

    bool bind(HMODULE library) override {
        is_running_ = export_of<IsRunning>(library, "SA_IsRunning");
        say_ = export_of<Text>(library, "SA_SayW");
        braille_ = export_of<Text>(library, "SA_BrlShowTextW");
        stop_ = export_of<Stop>(library, "SA_StopAudio");
        return is_running_ && say_;
    }
    bool reader_running() override { return is_running_() != FALSE; }

    IsRunning is_running_ = nullptr;
    Text say_ = nullptr;
    Text braille_ = nullptr;
    Stop stop_ = nullptr;
};

// NVDA's controller client; its functions return RPC error codes, 0 for
// success (so testIfRunning answers 0 while NVDA runs).
class Nvda final : public LibraryReader {
public:
    Nvda() : LibraryReader({nvda_library, nvda_older_library}) {}

    void output(const std::wstring& text, bool interrupt) override {
        if (interrupt) cancel_();
        speak_(text.c_str());
        if (braille_) braille_(text.c_str());
    }

private:
    using NoArgument = unsigned long(WINAPI*)();
    using Text = unsigned long(WINAPI*)(const wchar_t*);

    bool bind(HMODULE library) override {
        test_ = export_of<NoArgument>(library, "nvdaController_testIfRunning");
        speak_ = export_of<Text>(library, "nvdaController_speakText");
        cancel_ = export_of<NoArgument>(library, "nvdaController_cancelSpeech");
        braille_ = export_of<Text>(library, "nvdaController_brailleMessage");
        return test_ && speak_ && cancel_;
    }
    bool reader_running() override { return test_() == 0; }

    NoArgument test_ = nullptr;
    Text speak_ = nullptr;
    NoArgument cancel_ = nullptr;
    Text braille_ = nullptr;
};

// Dolphin (SuperNova, Hal): DolAccess_GetSystem names the product that runs
// (0: none); DolAccess_Command with action 1 speaks a text given with its
// length in bytes, its end included; DolAccess_Action 141 silences speech.
class Dolphin final : public LibraryReader {
public:
    Dolphin() : LibraryReader({dolphin_library}) {}

    void output(const std::wstring& text, bool interrupt) override {
        if (interrupt) action_(silence_action);
        const int bytes = static_cast<int>((text.size() + 1) * sizeof(wchar_t));
        command_(text.c_str(), bytes, speak_action);
    }

private:
    static constexpr int speak_action = 1;
    static constexpr int silence_action = 141;
    using GetSystem = int(WINAPI*)();
    using Command = DWORD(WINAPI*)(const wchar_t*, int, int);
    using Action = DWORD(WINAPI*)(int);

    bool bind(HMODULE library) override {
        get_system_ = export_of<GetSystem>(library, "DolAccess_GetSystem");
        command_ = export_of<Command>(library, "DolAccess_Command");
        action_ = export_of<Action>(library, "DolAccess_Action");
        return get_system_ && command_ && action_;
    }
    bool reader_running() override { return get_system_() != 0; }

    GetSystem get_system_ = nullptr;
    Command command_ = nullptr;
    Action action_ = nullptr;
};

// PC-Talker: PCTKStatus, PCTKPRead (text in the ANSI code page, the system's
// Japanese one where PC-Talker runs), PCTKVReset to silence speech.
class PcTalker final : public LibraryReader {
public:
    PcTalker() : LibraryReader({pc_talker_library}) {}

    void output(const std::wstring& text, bool interrupt) override {
        if (interrupt) reset_();
        std::string ansi = to_ansi(text);
        read_(ansi.data(), 0, TRUE);
    }

private:
    using Status = BOOL(WINAPI*)();
    using Read = BOOL(WINAPI*)(char*, int, BOOL);
    using Reset = void(WINAPI*)();

    static std::string to_ansi(const std::wstring& text) {
        const int size = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
        if (size <= 0) return {};
        std::string ansi(static_cast<size_t>(size), '\0');
        ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, ansi.data(), size, nullptr, nullptr);
        ansi.pop_back();  // the count included the terminating NUL
        return ansi;
    }

    bool bind(HMODULE library) override {
        status_ = export_of<Status>(library, "PCTKStatus");
        read_ = export_of<Read>(library, "PCTKPRead");
        reset_ = export_of<Reset>(library, "PCTKVReset");
        return status_ && read_ && reset_;
    }
    bool reader_running() override { return status_() != FALSE; }

    Status status_ = nullptr;
    Read read_ = nullptr;
    Reset reset_ = nullptr;
};

// One argument of an automation call, owning what it holds.
class Argument {
public:
    explicit Argument(const std::wstring& text) {
        ::VariantInit(&value_);
        value_.vt = VT_BSTR;
        value_.bstrVal = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    }
    explicit Argument(bool flag) {
        ::VariantInit(&value_);
        value_.vt = VT_BOOL;
        value_.boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
    }
    ~Argument() { ::VariantClear(&value_); }
    Argument(const Argument&) = delete;
    Argument& operator=(const Argument&) = delete;
    const VARIANT& value() const { return value_; }

private:
    VARIANT value_;
};

// A reader reached through an automation object made by its ProgID; it runs
// while its own window exists. The object is made when the reader is first
// seen running and made anew after a call fails (the reader was restarted).
// COM is initialised on the calling thread by the output object.
class AutomationReader : public ScreenReader {
public:
    AutomationReader(const wchar_t* prog_id, const wchar_t* window_class, const wchar_t* window_title)
        : prog_id_(prog_id), window_class_(window_class), window_title_(window_title) {}
    ~AutomationReader() override { disconnect(); }
    AutomationReader(const AutomationReader&) = delete;
    AutomationReader& operator=(const AutomationReader&) = delete;

    bool running() final {
        if (!::FindWindowW(window_class_, window_title_)) return false;
        return connect();
    }

protected:
    // Calls the method `name` with `arguments` in the order of its parameters.
    void call(const wchar_t* name, std::initializer_list<const Argument*> arguments) {
        if (!object_) return;
        DISPID id = 0;
        auto* names = const_cast<LPOLESTR>(name);
        HRESULT result = object_->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id);
        if (SUCCEEDED(result)) {
            // Automation takes the arguments last one first.
            std::vector<VARIANT> values;
            for (const Argument* argument : arguments) values.push_back(argument->value());
            std::reverse(values.begin(), values.end());
            DISPPARAMS parameters{values.data(), nullptr, static_cast<UINT>(values.size()), 0};
            VARIANT answer;
            ::VariantInit(&answer);
            result = object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters,
                                     &answer, nullptr, nullptr);
            ::VariantClear(&answer);
        }
        if (FAILED(result)) disconnect();
    }

private:
    bool connect() {
        if (object_) return true;
        CLSID id;
        if (FAILED(::CLSIDFromProgID(prog_id_, &id))) return false;
        IDispatch* object = nullptr;
        if (FAILED(::CoCreateInstance(id, nullptr, CLSCTX_ALL, IID_IDispatch,
                                      reinterpret_cast<void**>(&object))) ||
            !object)
            return false;
        object_ = object;
        return true;
    }
    void disconnect() {
        if (object_) object_->Release();
        object_ = nullptr;
    }

    const wchar_t* prog_id_;
    const wchar_t* window_class_;
    const wchar_t* window_title_;
    IDispatch* object_ = nullptr;
};

// JAWS: FreedomSci.JawsApi, whose SayString flushes speech in progress when
// asked to; braille through the JAWS function BrailleString, whose string
// literal cannot hold a double quote.
class Jaws final : public AutomationReader {
public:
    Jaws() : AutomationReader(L"FreedomSci.JawsApi", L"JFWUI2", nullptr) {}

    void output(const std::wstring& text, bool interrupt) override {
        const Argument spoken(text);
        const Argument flush(interrupt);
        call(L"SayString", {&spoken, &flush});
        std::wstring shown = text;
        std::replace(shown.begin(), shown.end(), L'"', L'\'');
        const Argument function(L"BrailleString(\"" + shown + L"\")");
        call(L"RunFunction", {&function});
    }
};

// Window-Eyes: GWSpeak.Speak, speech only.
class WindowEyes final : public AutomationReader {
public:
    WindowEyes() : AutomationReader(L"GWSpeak.Speak", L"GWMExternalControl", L"External Control") {}

    void output(const std::wstring& text, bool interrupt) override {
        if (interrupt) call(L"Silence", {});
        const Argument spoken(text);
        call(L"SpeakString", {&spoken});
    }
};

}  // namespace

std::vector<std::unique_ptr<ScreenReader>> make_screen_readers() {
    std::vector<std::unique_ptr<ScreenReader>> readers;
    readers.push_back(std::make_unique<SystemAccess>());
    readers.push_back(std::make_unique<Nvda>());
    readers.push_back(std::make_unique<Jaws>());
    readers.push_back(std::make_unique<WindowEyes>());
    readers.push_back(std::make_unique<Dolphin>());
    readers.push_back(std::make_unique<PcTalker>());
    return readers;
}

}  // namespace orvane::platform
