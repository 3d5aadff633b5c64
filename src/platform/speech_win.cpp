// Screen-reader output on Windows: through the running screen reader's own
// client interface where it can be loaded (NVDA's controller client, looked
// for at run time beside the program and on the system's search path), else
// through SAPI 5, the system's speech. Either one that cannot start makes
// the output absent.
#include "platform/speech.h"
#include "platform/windows_headers.h"

#include <objbase.h>
#include <sapi.h>

#include <string>

namespace orvane::platform {
namespace {

class NvdaOutput final : public ScreenReaderOutput {
public:
    // The controller client's exports (RPC error codes; 0 means success).
    using TestIfRunning = unsigned long(__stdcall*)();
    using SpeakText = unsigned long(__stdcall*)(const wchar_t*);
    using CancelSpeech = unsigned long(__stdcall*)();
    using BrailleMessage = unsigned long(__stdcall*)(const wchar_t*);

    static std::unique_ptr<NvdaOutput> open() {
        HMODULE library = ::LoadLibraryW(L"nvdaControllerClient64.dll");
        if (!library) return nullptr;
        auto output = std::unique_ptr<NvdaOutput>(new NvdaOutput(library));
        if (!output->test_ || !output->speak_ || !output->cancel_ || output->test_() != 0)
            return nullptr;  // not NVDA's client, or NVDA is not running
        return output;
    }

    ~NvdaOutput() override { ::FreeLibrary(library_); }
    NvdaOutput(const NvdaOutput&) = delete;
    NvdaOutput& operator=(const NvdaOutput&) = delete;

    void output(const wxString& text, bool interrupt) override {
        const std::wstring wide = text.ToStdWstring();
        if (interrupt) cancel_();
        speak_(wide.c_str());
        if (braille_) braille_(wide.c_str());
    }

private:
    explicit NvdaOutput(HMODULE library)
        : library_(library),
          test_(function<TestIfRunning>("nvdaController_testIfRunning")),
          speak_(function<SpeakText>("nvdaController_speakText")),
          cancel_(function<CancelSpeech>("nvdaController_cancelSpeech")),
          braille_(function<BrailleMessage>("nvdaController_brailleMessage")) {}

    template <typename Function>
    Function function(const char* name) const {
        return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library_, name)));
    }

    HMODULE library_;
    TestIfRunning test_;
    SpeakText speak_;
    CancelSpeech cancel_;
    BrailleMessage braille_;
};

// SAPI 5: speaks asynchronously so that the window never waits for a
// sentence; an interrupting text purges what is queued or being spoken.
class SapiOutput final : public ScreenReaderOutput {
public:
    static std::unique_ptr<SapiOutput> open() {
        // The window's thread already has COM (the toolkit starts OLE); the
        // call then only counts one more use, which the destructor returns.
        const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        const bool balance = SUCCEEDED(com);
        ISpVoice* voice = nullptr;
        if (FAILED(::CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, IID_ISpVoice,
                                      reinterpret_cast<void**>(&voice))) ||
            !voice) {
            if (balance) ::CoUninitialize();
            return nullptr;
        }
        return std::unique_ptr<SapiOutput>(new SapiOutput(voice, balance));
    }

    ~SapiOutput() override {
        voice_->Release();
        if (balance_com_) ::CoUninitialize();
    }
    SapiOutput(const SapiOutput&) = delete;
    SapiOutput& operator=(const SapiOutput&) = delete;

    void output(const wxString& text, bool interrupt) override {
        const std::wstring wide = text.ToStdWstring();
        DWORD flags = SPF_ASYNC | SPF_IS_NOT_XML;
        if (interrupt) flags |= SPF_PURGEBEFORESPEAK;
        voice_->Speak(wide.c_str(), flags, nullptr);
    }

private:
    SapiOutput(ISpVoice* voice, bool balance_com) : voice_(voice), balance_com_(balance_com) {}

    ISpVoice* voice_;
    bool balance_com_;
};

}  // namespace

std::unique_ptr<ScreenReaderOutput> make_screen_reader_output() {
    if (auto nvda = NvdaOutput::open()) return nvda;
    return SapiOutput::open();
}

}  // namespace orvane::platform
