// Entry of the test programs whose code asks the toolkit about the running
// application (the crash report names the toolkit and its port): a console
// application stands in for the program's own, and a failed wxASSERT fails
// the test.
#include "support/failing_assert.h"

#include <gtest/gtest.h>
#include <wx/init.h>

#include <cstdio>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    int toolkit_argc = 1;  // the test options are GoogleTest's
    wxInitializer toolkit(toolkit_argc, argv);
    if (!toolkit.IsOk()) {
        std::fprintf(stderr, "cannot start the toolkit\n");
        return 1;
    }
    wxSetAssertHandler(orvane::test::failing_assert_handler);
    return RUN_ALL_TESTS();
}
