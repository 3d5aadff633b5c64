// Screen-reader output through speech-dispatcher (what Orca itself speaks
// through). Interrupting means cancelling the current message first.
#include "platform/speech.h"

#include <libspeechd.h>

namespace orvane::platform {
namespace {

class SpeechDispatcherOutput final : public ScreenReaderOutput {
public:
    explicit SpeechDispatcherOutput(SPDConnection* connection) : connection_(connection) {}
    ~SpeechDispatcherOutput() override { spd_close(connection_); }
    SpeechDispatcherOutput(const SpeechDispatcherOutput&) = delete;
    SpeechDispatcherOutput& operator=(const SpeechDispatcherOutput&) = delete;

    void output(const wxString& text, bool interrupt) override {
        if (interrupt) spd_cancel(connection_);
        spd_say(connection_, SPD_MESSAGE, text.utf8_str());
    }

private:
    SPDConnection* connection_;
};

}  // namespace

std::unique_ptr<ScreenReaderOutput> make_screen_reader_output() {
    char* error = nullptr;
    // No autospawn: a daemon that is not running counts as no screen reader.
    SPDConnection* connection =
        spd_open2("orvane", "main", nullptr, SPD_MODE_THREADED, nullptr, 0, &error);
    if (error) free(error);
    if (!connection) return nullptr;
    return std::make_unique<SpeechDispatcherOutput>(connection);
}

}  // namespace orvane::platform
