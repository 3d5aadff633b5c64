// Speech through speech-dispatcher: with no daemon listening there is no
// screen-reader output, and the program goes on silent. Under the leak
// checker (the sanitizer run of these tests) nothing may be lost on the way.
#include "platform/speech.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

using namespace orvane;

namespace {

// Sets an environment variable (or removes it) for one scope.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~EnvironmentValue() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

TEST(Speech, NoDaemonMeansNoOutput) {
    test::TempDir folder;
    const std::string base = folder.path.string();
    {
        std::ofstream(base + "/plain-file") << "not a socket\n";
    }
    const struct {
        const char* what;
        std::optional<std::string> address;  // SPEECHD_ADDRESS
    } cases[] = {
        {"the usual place, in a runtime folder without a daemon", std::nullopt},
        {"a socket path where nothing is", "unix_socket:" + base + "/missing.sock"},
        {"a path to a file that is not a socket", "unix_socket:" + base + "/plain-file"},
    };
    const EnvironmentValue runtime("XDG_RUNTIME_DIR", base);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const EnvironmentValue address("SPEECHD_ADDRESS", c.address);
        EXPECT_EQ(platform::make_screen_reader_output(), nullptr);
    }
}
