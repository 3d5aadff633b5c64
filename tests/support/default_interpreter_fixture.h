// A fixed default interpreter for the test's lifetime, so that records made
// with their defaults compare equal whatever the host's own default is.
#pragma once

#include "model/startup_constants.h"

#include <gtest/gtest.h>

namespace orvane::test {

class DefaultInterpreterTest : public ::testing::Test {
protected:
    static constexpr const char* default_python = "C:\\Orvane\\python38.exe";

    void SetUp() override {
        saved_ = startup_constants();
        StartupConstants constants = saved_;
        constants.DEFAULT_PYTHON_EXECUTABLE = default_python;
        set_startup_constants(constants);
    }
    void TearDown() override { set_startup_constants(saved_); }

private:
    StartupConstants saved_;
};

}  // namespace orvane::test
