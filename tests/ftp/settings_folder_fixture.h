/*
 * SetUp points LUMATRANS_CONFIG_DIR at a "settings" folder inside the test's own TempDir, and
 * TearDown restores the variable's earlier value or removes it. Store, StoreText and WriteStore
 * all refer to internet.ini in that folder.
 */
#pragma once
// Points the settings folder at a fresh, not yet existing folder for the length of one test.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/test_support.h"

namespace luma::test {

class SettingsFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The earlier value is kept so that TearDown can put it back.
        if (const char* old = getenv("LUMATRANS_CONFIG_DIR")) old_ = old;
        setenv("LUMATRANS_CONFIG_DIR", (dir_ / "settings").c_str(), 1);
    }
    void TearDown() override {
        // If the variable was not set before, it is removed again.
        if (old_) setenv("LUMATRANS_CONFIG_DIR", old_->c_str(), 1);
        else unsetenv("LUMATRANS_CONFIG_DIR");
    }
    std::filesystem::path Store() const { return dir_ / "settings" / "internet.ini"; }
    std::string StoreText() const { return ReadFileBytes(Store()); }
    void WriteStore(const std::string& text) const {
        // The folder is created here because SetUp only names it.
        std::filesystem::create_directories(Store().parent_path());
        WriteFileBytes(Store(), text);
    }

private:
    TempDir dir_;
    std::optional<std::string> old_;
};

}  // namespace luma::test
