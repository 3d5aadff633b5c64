// The home and Downloads folders by the program's own rule.
#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include <wx/filefn.h>

#include <map>

namespace orvane::platform {
namespace {

EnvLookup env(std::map<wxString, wxString> values) {
    return [values](const wxString& name) -> std::optional<wxString> {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

TEST(UserFolders, HomeThenUserProfileThenDriveAndPath) {
    const wxString sep(wxFILE_SEP_PATH);
    EXPECT_EQ(downloads_folder(env({{"HOME", "/home/ann"}, {"USERPROFILE", "C:\\Users\\Ann"}})),
              "/home/ann" + sep + "Downloads");
    EXPECT_EQ(downloads_folder(env({{"USERPROFILE", "C:\\Users\\Ann"}, {"HOMEPATH", "\\x"}})),
              "C:\\Users\\Ann" + sep + "Downloads");
    EXPECT_EQ(home_folder(env({{"HOMEDRIVE", "D:"}, {"HOMEPATH", "\\Users\\Bo"}})),
              wxString("D:\\Users\\Bo"));
    EXPECT_EQ(home_folder(env({{"HOMEDRIVE", "D:"}})), std::nullopt);
    EXPECT_EQ(downloads_folder(env({})), std::nullopt);
    // A home that ends in a separator gets no second one.
    EXPECT_EQ(downloads_folder(env({{"HOME", "/home/ann/"}})), wxString("/home/ann/Downloads"));
}

}  // namespace
}  // namespace orvane::platform
