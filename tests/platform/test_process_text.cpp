#include "platform/process_text.h"

#include <gtest/gtest.h>

namespace orvane::platform {
namespace {

TEST(TimeoutDescription, NamesTheCommandAndTheLimitInSeconds) {
    using std::chrono::milliseconds;
    EXPECT_EQ(timeout_description({"python", "-c", "import x"}, milliseconds(15000)),
              "python -c \"import x\" timed out after 15 seconds");
    EXPECT_EQ(timeout_description({"sh"}, milliseconds(1500)), "sh timed out after 1.5 seconds");
    EXPECT_EQ(timeout_description({"sh"}, milliseconds(20)), "sh timed out after 0.02 seconds");
}

}  // namespace
}  // namespace orvane::platform
