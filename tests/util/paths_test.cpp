/*
 * Tests the path helpers: trailing separators, file name characters, extension matching against a
 * semicolon list of wildcard patterns, folder creation with a warning prompt when it fails, file
 * identity, and where the settings, user, program and data folders are found. ScopedEnv lets a
 * case set HOME, XDG_CONFIG_HOME and LUMATRANS_CONFIG_DIR and puts the old values back when it
 * ends, so cases and tests do not leak environment into each other. Files and folders live under
 * temporary directories, so results do not depend on the real home folder.
 */
#include "util/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "support/test_support.h"
#include "util/recording_prompt.h"

namespace luma {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFileBytes;

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
public:
    // The old value is saved before anything is changed; a nullopt value removes the variable
    // instead of setting it.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    // A variable that was unset before is removed again instead of being left empty.
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    // Copying is deleted so that only one object restores the variable.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Paths, AddTrailingSeparator) {
    EXPECT_EQ(AddTrailingSeparator("/a"), "/a/");
    EXPECT_EQ(AddTrailingSeparator("/a/"), "/a/");
    // An empty path stays empty instead of becoming the root folder.
    EXPECT_EQ(AddTrailingSeparator(""), "");
}

TEST(Paths, InvalidFileNameCharacters) {
    // Each of the nine listed characters is rejected between two ordinary letters; accented
    // letters, blanks, ';' and '#' are accepted.
    for (const char c : std::string("\\/:*?\"<>|")) EXPECT_TRUE(HasInvalidFileNameChars(std::string("my") + c + "photo")) << c;
    EXPECT_FALSE(HasInvalidFileNameChars("my photo"));
    EXPECT_FALSE(HasInvalidFileNameChars("été;#.jpg"));
}

TEST(Paths, ExtensionInList) {
    const std::string list = "*.jpg;*.jpeg;*.gif;*.tif;*.tiff;*.pcx;*.png;*.bmp;";
    struct Case {
        const char* name;
        bool expected;
    };
    const Case cases[] = {
        {"photo.JPEG", true}, {"photo.jpg", true},  {"/a.b/photo.TiF", true}, {"photo.jp", false},
        {"photo", false},     {"/a.jpg/photo", false}, {"photo.", false},     {"photo.iff", false},
        {"archive.jpg.zip", false},
    };
    // Case is ignored, and only the last extension of the final name counts: a dotted folder name,
    // a trailing dot, "jp" against "jpg", "iff" against "tiff" and "archive.jpg.zip" all fail.
    for (const Case& c : cases) EXPECT_EQ(ExtensionInList(c.name, list), c.expected) << c.name;
    // Case in the patterns is ignored too.
    EXPECT_TRUE(ExtensionInList("x.PNG", "*.BMP;*.PnG;"));
}

TEST(Paths, EnsureFolderCreatesMissingLevelsSilently) {
    TempDir dir;
    TRecordingPrompt prompt;
    // An existing folder is accepted without creating anything or asking.
    EXPECT_TRUE(EnsureFolder(dir.path().string(), prompt));
    const fs::path deep = dir / "new" / "deep";
    EXPECT_TRUE(EnsureFolder(deep.string(), prompt));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_TRUE(prompt.messages.empty());
}

void ExpectCreateFolderWarning(const TRecordingPrompt& prompt, const std::string& path, const std::string& reason) {
    ASSERT_EQ(prompt.messages.size(), 1u);
    const auto& m = prompt.messages[0];
    EXPECT_EQ(m.caption, "Could Not Create Output Folder");
    EXPECT_EQ(m.icon, TMsgIcon::Warning);
    EXPECT_EQ(m.buttons, TMsgButtons::OK);
    // The reason comes last, after "Reason: ", and the path is shown exactly as it was passed in.
    EXPECT_EQ(m.text, "The Folder: \n\n" + path +
                          "\n\ndoes not exist and could not be created.\n\n"
                          "Please check that the path name does not contain the following characters:\n\n"
                          "/ * ? \" < > |\n\nReason: " + reason);
}

TEST(Paths, EnsureFolderWarnsWhenCreationFails) {
    TempDir dir;
    WriteFileBytes(dir / "file", "x");
    // Both a path below a plain file and the plain file itself fail with the system's ENOTDIR
    // text; an empty name has its own reason.
    const std::pair<std::string, std::string> cases[] = {
        {(dir / "file" / "sub").string(), "Not a directory"},
        {(dir / "file").string(), "Not a directory"},
        {std::string(), "the folder name is empty"},
    };
    for (const auto& [path, reason] : cases) {
        TRecordingPrompt prompt;
        EXPECT_FALSE(EnsureFolder(path, prompt)) << path;
        ExpectCreateFolderWarning(prompt, path, reason);
    }
}

TEST(Paths, EnsureFolderWarnsUnderNonWritableParent) {
    // The superuser can create folders despite the mode bits, so the test would not fail there.
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
    TempDir dir;
    const fs::path parent = dir / "locked";
    fs::create_directory(parent);
    // Mode 0555 lets the locked folder be searched but not written, so creating "new" fails with
    // EACCES, and the warning still names the full requested path, not the level that failed.
    ASSERT_EQ(chmod(parent.c_str(), 0555), 0);
    TRecordingPrompt prompt;
    const std::string path = (parent / "new" / "deep").string();
    EXPECT_FALSE(EnsureFolder(path, prompt));
    ExpectCreateFolderWarning(prompt, path, "Permission denied");
}

TEST(Paths, SameFileIsTheFileSystemsAnswer) {
    TempDir dir;
    WriteFileBytes(dir / "photo.jpg", "a");
    WriteFileBytes(dir / "Photo.jpg", "b");
    fs::create_directory(dir / "sub");
    fs::create_symlink(dir / "photo.jpg", dir / "link.jpg");
    fs::create_hard_link(dir / "photo.jpg", dir / "hard.jpg");
    const std::string d = dir.path().string();
    struct Case {
        std::string a;
        std::string b;
        bool expected;
    };
    // When both files exist, the file system decides, so "..", a symlink and a hard link all
    // match. When either is missing, the spellings are compared after dropping "." parts, so case
    // still counts.
    const Case cases[] = {
        {d + "/photo.jpg", d + "/sub/../photo.jpg", true},
        {d + "/photo.jpg", d + "/link.jpg", true},
        {d + "/photo.jpg", d + "/hard.jpg", true},
        {d + "/photo.jpg", d + "/Photo.jpg", false},  // names differing in case are different files
        {d + "/photo.jpg", d + "/PHOTO.JPG", false},  // one missing: paths compared as they are spelled
        {d + "/new.jpg", d + "/./new.jpg", true},
        {d + "/new.jpg", d + "/New.jpg", false},
        {d + "/sub/", d + "/sub", true},
    };
    for (const Case& c : cases) EXPECT_EQ(SameFile(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(Paths, SettingsFolderFollowsOverrideThenXdg) {
    TempDir dir;
    const std::string home = dir.path().string();
    ScopedEnv homeEnv("HOME", home);
    struct Case {
        std::optional<std::string> override;
        std::optional<std::string> xdgConfig;
        std::string expected;
    };
    // The override wins when it is non-empty and gets a trailing separator. Otherwise an absolute
    // XDG_CONFIG_HOME gets "lumatrans/" added. Otherwise HOME/.config/lumatrans/ is used, and an
    // empty override counts as unset.
    const Case cases[] = {
        {"/opt/conf", "/x", "/opt/conf/"},
        {"/opt/conf/", std::nullopt, "/opt/conf/"},
        {std::nullopt, "/x/cfg", "/x/cfg/lumatrans/"},
        {"", "relative/cfg", home + "/.config/lumatrans/"},  // a relative XDG value is ignored
        {std::nullopt, std::nullopt, home + "/.config/lumatrans/"},
    };
    for (const Case& c : cases) {
        // Both objects end with each pass of the loop, so every case starts from HOME alone.
        ScopedEnv overrideEnv("LUMATRANS_CONFIG_DIR", c.override);
        ScopedEnv xdgEnv("XDG_CONFIG_HOME", c.xdgConfig);
        EXPECT_EQ(SettingsFolder(), c.expected);
    }
}

TEST(Paths, UserFoldersFromXdgListWithFallbacks) {
    TempDir dir;
    const std::string home = dir.path().string();
    ScopedEnv homeEnv("HOME", home);
    // With XDG_CONFIG_HOME unset, the user-dirs file is read from HOME/.config.
    ScopedEnv xdgEnv("XDG_CONFIG_HOME", std::nullopt);
    fs::create_directories(dir / ".config");

    // Nothing configured, no folders: both fall back to the home folder.
    EXPECT_EQ(PicturesFolder(), home);
    EXPECT_EQ(DocumentsFolder(), home);

    fs::create_directory(dir / "Documents");
    // Pictures tries ~/Pictures and then ~/Documents before the home folder; Documents has no
    // second choice.
    EXPECT_EQ(PicturesFolder(), home + "/Documents");  // pictures fall back to documents
    fs::create_directory(dir / "Pictures");
    EXPECT_EQ(PicturesFolder(), home + "/Pictures");

    fs::create_directory(dir / "Fotos");
    fs::create_directory(dir / "my docs");
    WriteFileBytes(dir / ".config" / "user-dirs.dirs",
                   "# written by xdg-user-dirs-update\n"
                   "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                   "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n"
                   "XDG_DOCUMENTS_DIR=\"" + home + "/my docs/\"\n");
    // "$HOME" in the file is expanded, and the trailing separator of the documents entry is
    // dropped.
    EXPECT_EQ(PicturesFolder(), home + "/Fotos");
    EXPECT_EQ(PicturesFolder(true), home + "/Fotos");
    EXPECT_EQ(DocumentsFolder(), home + "/my docs");

    // A folder set to the home folder is disabled; a configured folder that is missing is skipped.
    WriteFileBytes(dir / ".config" / "user-dirs.dirs",
                   "XDG_PICTURES_DIR=\"$HOME/\"\nXDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n");
    // "$HOME/" names the home folder itself, so the entry is ignored like the missing "Gone".
    EXPECT_EQ(PicturesFolder(), home + "/Pictures");
    EXPECT_EQ(DocumentsFolder(), home + "/Documents");
}

TEST(Paths, ProgramAndDataFolders) {
    const std::string program = ProgramFolder();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.back(), '/');
    // The program folder is expected to hold the running test binary, util_tests.
    EXPECT_TRUE(fs::exists(program + "util_tests"));
    const std::string data = DataFolder();
    EXPECT_EQ(data.back(), '/');
    EXPECT_TRUE(fs::is_directory(data)) << data;
}

// An installed program (PREFIX/bin) finds PREFIX/share/lumatrans whether or not the source tree is
// there; a program in a build folder falls back to the source tree's data.
TEST(Paths, DataFolderInstalledAndFromBuild) {
    TempDir dir;
    const std::string prefix = dir.path().string();
    const std::string source = prefix + "/src/data";
    fs::create_directories(prefix + "/bin");
    fs::create_directories(prefix + "/build/src/cli");
    fs::create_directories(source);

    const std::string installed = prefix + "/share/lumatrans/";
    // The installed candidate is share/lumatrans under the program folder's parent; until it
    // exists, the source data is used with a separator added.
    EXPECT_EQ(DataFolderFor(prefix + "/bin/", source), source + "/");
    fs::create_directories(installed);
    // Once the installed data exists, it is preferred over the source tree.
    EXPECT_EQ(DataFolderFor(prefix + "/bin/", source), installed);
    EXPECT_EQ(DataFolderFor(prefix + "/bin/", prefix + "/gone"), installed);
    // For prefix/build/src/cli/, the parent is prefix/build/src, so the installed candidate
    // prefix/build/src/share/lumatrans is missing and the source data wins.
    EXPECT_EQ(DataFolderFor(prefix + "/build/src/cli/", source), source + "/");
    // Neither there: the installed place, so a message names where the data belongs.
    EXPECT_EQ(DataFolderFor(prefix + "/build/src/cli/", prefix + "/gone"),
              prefix + "/build/src/share/lumatrans/");
}

}  // namespace
}  // namespace luma
