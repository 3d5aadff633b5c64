// Screen-reader output on Windows: each announcement goes to the first
// screen reader that runs at that moment, in the order of
// make_screen_readers(), and otherwise to SAPI 5, the system's own speech.
// With none of them there, an announcement is simply not spoken.
#include "platform/screen_readers_win.h"
#include "platform/speech.h"
#include "base/windows_headers.h"

#include <objbase.h>
#include <sapi.h>

#include <string>

namespace orvane::platform {
namespace {

// SAPI 5: speaks asynchronously so that the window never waits for a
// sentence; an interrupting text purges what is queued or being spoken.
class SapiVoice {
public:
    static std::unique_ptr<SapiVoice> open() {
        ISpVoice* voice = nullptr;
        if (FAILED(::CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, IID_ISpVoice,
                                      reinterpret_cast<void**>(&voice))) ||
            !voice)
            return nullptr;
        return std::unique_ptr<SapiVoice>(new SapiVoice(voice));
    }

    ~SapiVoice() { voice_->Release(); }
    SapiVoice(const SapiVoice&) = delete;
    SapiVoice& operator=(const SapiVoice&) = delete;

    void speak(const std::wstring& text, bool interrupt) {
        DWORD flags = SPF_ASYNC | SPF_IS_NOT_XML;
        if (interrupt) flags |= SPF_PURGEBEFORESPEAK;
        voice_->Speak(text.c_str(), flags, nullptr);
    }

    void silence() { voice_->Speak(nullptr, SPF_ASYNC | SPF_PURGEBEFORESPEAK, nullptr); }

private:
    explicit SapiVoice(ISpVoice* voice) : voice_(voice) {}

    ISpVoice* voice_;
};

class ScreenReaderDispatch final : public ScreenReaderOutput {
public:
    ScreenReaderDispatch() {
        // The window's thread already has COM (the toolkit starts OLE); the
        // call then only counts one more use, which the destructor returns.
        balance_com_ = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        readers_ = make_screen_readers();
    }

    ~ScreenReaderDispatch() override {
        readers_.clear();  // their COM objects go before COM itself
        sapi_.reset();
        if (balance_com_) ::CoUninitialize();
    }
    ScreenReaderDispatch(const ScreenReaderDispatch&) = delete;
    ScreenReaderDispatch& operator=(const ScreenReaderDispatch&) = delete;

    void output(const wxString& text, bool interrupt) override {
        const std::wstring wide = text.ToStdWstring();
        for (const auto& reader : readers_) {
            if (!reader->running()) continue;
            // The system's voice, still reading an earlier text from before
            // the reader started, would talk over it.
            if (interrupt && sapi_) sapi_->silence();
            reader->output(wide, interrupt);
            return;
        }
        if (!sapi_) sapi_ = SapiVoice::open();
        if (sapi_) sapi_->speak(wide, interrupt);
    }

private:
    bool balance_com_ = false;
    std::vector<std::unique_ptr<ScreenReader>> readers_;
    std::unique_ptr<SapiVoice> sapi_;
};

}  // namespace

std::unique_ptr<ScreenReaderOutput> make_screen_reader_output() {
    return std::make_unique<ScreenReaderDispatch>();
}

}  // namespace orvane::platform
