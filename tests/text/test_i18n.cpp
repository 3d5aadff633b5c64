#include "text/i18n.h"

#include <gtest/gtest.h>

#include <clocale>

namespace orvane {
namespace {

// Source texts are UTF-8 whatever the process locale; in the "C" locale the
// toolkit's narrow-string conversion would lose a non-ASCII text entirely.
TEST(TranslationFunctions, SourceTextsAreReadAsUtf8InAnyLocale) {
    std::setlocale(LC_ALL, "C");
    const wxString singular = wxString::FromUTF8("{n} caf\xc3\xa9");
    const wxString plural = wxString::FromUTF8("{n} caf\xc3\xa9s");
    EXPECT_EQ(_("{n} caf\xc3\xa9"), singular);
    EXPECT_EQ(ngettext("{n} caf\xc3\xa9", "{n} caf\xc3\xa9s", 1), singular);
    EXPECT_EQ(ngettext("{n} caf\xc3\xa9", "{n} caf\xc3\xa9s", 2), plural);
}

}  // namespace
}  // namespace orvane
