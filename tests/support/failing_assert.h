// A failed wxASSERT fails the running test, where it happened, instead of
// opening a modal box that nobody closes (Windows) or scrolling past on
// stderr. Installed by the test programs' mains: wxSetAssertHandler(...).
#pragma once

#include <gtest/gtest.h>
#include <wx/string.h>

namespace orvane::test {

inline void failing_assert_handler(const wxString& file, int line, const wxString& func,
                                   const wxString& cond, const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str(), line)
        << "wxASSERT failed in " << func.utf8_str() << ": " << cond.utf8_str() << " "
        << msg.utf8_str();
}

}  // namespace orvane::test
