/*
 * Checks how the batch settings are loaded from and saved to their ini file: built-in defaults for
 * an empty file, how flags, numbers and texts read back, the order and layout of a save, the read
 * limits shared through "General", a round trip of every field, how many times each save writes
 * the file, and the reset that keeps the custom preset. The fixture clears XDG_CONFIG_HOME and
 * points the home folder at a fresh temporary folder, so every test starts with no settings file.
 * TFileWriteCounter watches the file's folder with inotify and counts the writes each save makes.
 */
#include "batch/settings_file.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <type_traits>
#include <variant>

#include "batch/img_settings_table.h"
#include "batch_test_support.h"
#include "support/test_support.h"
#include "util/ini_file.h"
#include "util/paths.h"
#include "util/recording_prompt.h"

namespace luma {
namespace {

// Counts how often one file is written: replaced by a rename onto its name, or closed after being
// written in place. The kernel queues the events before the writing call returns.
class TFileWriteCounter {
public:
    // Watches the folder rather than the file. Both a rename onto the name (IN_MOVED_TO) and a
    // close after writing in place (IN_CLOSE_WRITE) then arrive as events that carry the file's
    // name.
    explicit TFileWriteCounter(const std::filesystem::path& file)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(file.filename().string()) {
        // If either inotify step fails, fd_ ends at -1, and Watching() lets a test stop before
        // Take() reads from a bad descriptor.
        if (fd_ >= 0 && inotify_add_watch(fd_, file.parent_path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~TFileWriteCounter() {
        if (fd_ >= 0) close(fd_);
    }
    // Copying is deleted because two copies would close the same descriptor twice.
    TFileWriteCounter(const TFileWriteCounter&) = delete;
    TFileWriteCounter& operator=(const TFileWriteCounter&) = delete;

    bool Watching() const { return fd_ >= 0; }

    // Writes since the last call.
    int Take() {
        int count = 0;
        // The buffer is aligned for inotify_event so that the cast below reads each record header
        // at a proper address.
        alignas(inotify_event) char buffer[8192];
        ssize_t n = 0;
        // The descriptor is non-blocking, so once the queue is empty read returns -1 and the loop
        // ends. A single call therefore drains every event queued since the last Take().
        while ((n = read(fd_, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Events without a name, or for other names in the folder such as a temporary file
                // written before a rename, are not counted.
                if (event->len > 0 && name_ == event->name) ++count;
                // Each record is a fixed header followed by len bytes of padded name, so this
                // steps to the next record.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    // Holds -1 when no watch could be set up.
    int fd_;
    std::string name_;
};

class SettingsFileTest : public ::testing::Test {
protected:
    // With XDG_CONFIG_HOME unset, folder lookups fall back to the fake home below instead of the
    // environment the tests run in.
    void SetUp() override { unsetenv("XDG_CONFIG_HOME"); }

    // Declared before home_ so it is built first, because home_ is initialised from its path.
    test::TempDir dir_;
    // The picture folder comes from the XDG user folders of this fake home.
    test::THomeOverride home_{dir_.path()};
};

TEST_F(SettingsFileTest, EmptyFileGivesTheBuiltInDefaults) {
    TBatchSettings settings(dir_.path().string());
    settings.LoadSettings();
    // No file exists, so every preset holds its built-in values. Index 3 is the CD preset.
    const TImgSettings& cd = settings.Presets[3];
    EXPECT_EQ(cd.SectionName, "CD");
    EXPECT_EQ(cd.ImgFormat, ofJPEG);
    EXPECT_EQ(cd.ImgResize, scCustom);
    EXPECT_EQ(cd.ImgWidth, 640);
    EXPECT_EQ(cd.ImgHeight, 480);
    EXPECT_EQ(cd.ImgQuality, 100);
    EXPECT_EQ(cd.ImgColors, cc24Bit);
    EXPECT_TRUE(cd.OutRename);
    EXPECT_EQ(cd.OutFileName, "filename");
    EXPECT_EQ(cd.OutSuffix, 1);
    EXPECT_EQ(cd.OutOverwrite, owSkip);
    // The default output folder is empty, and loading fills it with the last used folder.
    EXPECT_EQ(cd.OutFolderName, settings.LastUsedFolder);
    EXPECT_EQ(settings.Presets[2].ImgWidth, 350);
    EXPECT_EQ(settings.Presets[2].ImgHeight, 263);
}

TEST_F(SettingsFileTest, FlagsAndTextsReadBackByTheirRules) {
    TBatchSettings settings(dir_.path().string());
    // The lines end in CRLF. A flag reads true only for "1", so "2" and "7" give false. An empty
    // file name falls back to "filename", while an empty watermark text stays empty. A non-numeric
    // quality gives the default of 80.
    test::WriteFileBytes(settings.IniPath,
                         "[Website]\r\nTextFontBold=2\r\nImgAspect=0\r\nImgOnlySmaller=7\r\n"
                         "OutFileName=\r\nWatermarkText=\r\nImgQuality=abc\r\nOutRename=1\r\n");
    // LoadAllPresets reads only the presets, without the General section.
    settings.LoadAllPresets();
    const TImgSettings& web = settings.Presets[0];
    EXPECT_FALSE(web.TextFontBold);
    EXPECT_FALSE(web.ImgAspect);
    EXPECT_FALSE(web.ImgOnlySmaller);
    EXPECT_FALSE(web.TextFontItalics) << "missing flag gives its default";
    EXPECT_TRUE(settings.Presets[1].ImgOnlySmaller) << "missing flag gives its default";
    EXPECT_EQ(web.OutFileName, "filename");
    EXPECT_EQ(web.WatermarkText, "");
    EXPECT_EQ(web.ImgQuality, 80);
    EXPECT_TRUE(web.AutoOrient) << "a file from before the key turns photos upright";
    EXPECT_EQ(web.ImgMaxKB, 0) << "a file from before the size budget has none";
}

TEST_F(SettingsFileTest, SaveWritesGeneralThenFivePresetsOfEveryTableKeyInOrder) {
    TBatchSettings settings(dir_.path().string());
    settings.LoadSettings();
    settings.SaveSettings();
    TIniFile ini;
    ASSERT_TRUE(ini.Load(settings.IniPath));
    // General comes first, followed by the five presets in their fixed order.
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"General", "Website", "Auction", "Email", "CD", "Custom"}));
    const std::vector<std::string> keys = ini.Keys("CD");
    // Each preset section holds exactly one key per entry of kSettingsFields, written in table
    // order.
    ASSERT_EQ(keys.size(), kSettingsFields.size());
    EXPECT_EQ(keys.front(), "ImgFormat");
    EXPECT_EQ(keys[7], "ImgOnlySmaller");
    EXPECT_EQ(keys[27], "TextFontColor");
    EXPECT_EQ(keys.back(), kSettingsFields.back().Key);
    EXPECT_EQ(ini.Read("CD", "ImgOnlySmaller"), "1");
    // The presets that publish photos leave their location out; the others keep everything.
    for (const char* section : {"Website", "Auction", "Email"}) EXPECT_EQ(ini.Read(section, "Metadata"), "1") << section;
    for (const char* section : {"CD", "Custom"}) EXPECT_EQ(ini.Read(section, "Metadata"), "0") << section;
    // The last used folder is saved under General as LastDir.
    EXPECT_EQ(ini.Read("General", "LastDir"), settings.LastUsedFolder);
}

TEST_F(SettingsFileTest, SaveKeepsOtherLinesAndAddsTheMissingKeysInTableOrder) {
    const std::string path = (dir_.path() / kSettingsFileName).string();
    test::WriteFileBytes(path,
                         "; settings\n[Other]\nA=1\n\n[Email]\nimgquality=5\nExtra=kept\n\n[Tail]\nB=2\n");
    TImgSettings email = DefaultSettings(kPresets[2], "");
    SavePreset(path, email, "/last/used");
    // The lower-case key keeps its spelling and its place but gets the new value 80. The unknown
    // key stays where it was. Every missing key is appended after the section's last key, in table
    // order and before the blank line. All other lines stay byte for byte.
    EXPECT_EQ(test::ReadFileBytes(path),
              "; settings\n[Other]\nA=1\n\n[Email]\nimgquality=80\nExtra=kept\n"
              "ImgFormat=1\nImgResize=4\nImgWidth=350\nImgHeight=263\nImgColors=1\nImgCustomColors=16000\n"
              "ImgOnlySmaller=1\nImgAspect=1\nOutFileName=filename\nOutSuffix=1\nOutCase=0\nOutRename=1\n"
              "OutFolderSame=0\nOutFolderName=\nOutOverwrite=0\nUseTextWatermark=0\nUseImageWatermark=0\n"
              "WatermarkText=\nWatermarkImage=\nTextPosition=4\nImagePosition=6\nTextFontName=Tahoma\n"
              "TextFontSize=10\nTextFontBold=0\nTextFontItalics=0\nTextFontUnderline=0\nTextFontColor=0\nAutoOrient=1\nMetadata=1\nImgMaxKB=0\n"
              "\n[Tail]\nB=2\n");
    // SavePreset takes the record by reference. It writes the empty folder as empty but fills the
    // record in memory.
    EXPECT_EQ(email.OutFolderName, "/last/used") << "an empty folder is filled in memory only";
}

TEST_F(SettingsFileTest, ReadLimitsComeFromGeneralForEveryPresetAndAreNeverWritten) {
    const std::string path = (dir_.path() / kSettingsFileName).string();
    // The limits live only in General. The malformed MiB value must fall back to its default.
    test::WriteFileBytes(path, "[General]\nReadMaxMegapixels=300\nReadMaxMemoryMiB=bad\n");
    TBatchSettings settings(dir_.path().string());
    settings.LoadSettings();
    for (const TImgSettings& s : settings.Presets) {
        EXPECT_EQ(s.ReadMaxMegapixels, 300) << s.SectionName;
        EXPECT_EQ(s.ReadMaxMemoryMiB, 3072) << s.SectionName << ": a malformed value gives the default";
    }
    // A change made through a preset is not saved. General keeps the value that was loaded, and no
    // preset section gains the key.
    settings.Presets[0].ReadMaxMegapixels = 7;
    settings.SaveSettings();
    TIniFile ini;
    ASSERT_TRUE(ini.Load(path));
    EXPECT_EQ(ini.Read("General", "ReadMaxMegapixels"), "300");
    EXPECT_FALSE(ini.Read("Website", "ReadMaxMegapixels").has_value());
    // The built-in default differs from 300, which shows that 300 came from the file.
    EXPECT_EQ(TImgSettings().ReadMaxMegapixels, 1000);
}

TEST_F(SettingsFileTest, EveryFieldOfEveryPresetRoundTrips) {
    TBatchSettings saved(dir_.path().string());
    saved.LoadSettings();
    // n counts across all presets and fields, so every int and every text gets a distinct value. A
    // key read into the wrong member or the wrong preset then shows up as a mismatch. Negative
    // numbers also check that the sign survives.
    int32_t n = 0;
    for (TImgSettings& s : saved.Presets) {
        for (const TSettingsField& field : kSettingsFields) {
            ++n;
            std::visit(
                [&](auto member) {
                    auto& value = s.*member;
                    using T = std::remove_reference_t<decltype(value)>;
                    // Flags are inverted because only two values exist. Every default therefore
                    // changes.
                    if constexpr (std::is_same_v<T, bool>) value = !value;
                    else if constexpr (std::is_same_v<T, int32_t>) value = -n;
                    else value = "text " + std::to_string(n);
                },
                field.Member);
        }
    }
    saved.SaveAllPresets();

    TBatchSettings loaded(dir_.path().string());
    loaded.LoadSettings();
    for (size_t p = 0; p < saved.Presets.size(); ++p) {
        for (const TSettingsField& field : kSettingsFields) {
            SCOPED_TRACE(saved.Presets[p].SectionName + " " + std::string(field.Key));
            std::visit([&](auto member) { EXPECT_EQ(loaded.Presets[p].*member, saved.Presets[p].*member); },
                       field.Member);
        }
    }
}

TEST_F(SettingsFileTest, EverySaveWritesTheFileOnce) {
    TBatchSettings settings(dir_.path().string());
    test::WriteFileBytes(settings.IniPath, "[General]\nLastDir=/somewhere\n");
    settings.LoadSettings();
    TFileWriteCounter writes(settings.IniPath);
    ASSERT_TRUE(writes.Watching());
    // A one-key write first shows that the counter sees exactly one event per write.
    ASSERT_TRUE(IniWriteInteger(settings.IniPath, "Other", "Key", 1));
    ASSERT_EQ(writes.Take(), 1) << "the counter sees a one-key write";

    SavePreset(settings.IniPath, settings.Presets[0], settings.LastUsedFolder);
    EXPECT_EQ(writes.Take(), 1) << "SavePreset";
    settings.SaveAllPresets();
    EXPECT_EQ(writes.Take(), 1) << "SaveAllPresets";
    settings.LastUsedFolder = "/elsewhere";
    settings.Presets[4].ImgQuality = 50;
    settings.SaveSettings();
    EXPECT_EQ(writes.Take(), 1) << "SaveSettings";
    settings.SaveSettings();
    // A save with nothing changed leaves the file untouched, so no event arrives.
    EXPECT_EQ(writes.Take(), 0) << "nothing changed";

    TRecordingPrompt prompt;
    prompt.messageAnswers.push_back(TMsgResult::Yes);
    // A Yes answer resets and writes once. The custom preset keeps the 50 saved just before.
    ASSERT_TRUE(settings.RestoreDefaults(prompt));
    EXPECT_EQ(writes.Take(), 1) << "RestoreDefaults";
    EXPECT_EQ(settings.Presets[4].ImgQuality, 50);
}

TEST_F(SettingsFileTest, RestoreDefaultsKeepsTheCustomPresetAsStored) {
    TBatchSettings settings(dir_.path().string());
    settings.LoadSettings();
    settings.Presets[0].ImgQuality = 33;
    settings.Presets[4].ImgQuality = 44;
    settings.SaveAllPresets();
    // This value is only in memory. The reset must bring back the stored 44, not this one.
    settings.Presets[4].ImgQuality = 55;  // edited since, not saved

    TRecordingPrompt prompt;
    prompt.messageAnswers.push_back(TMsgResult::No);
    // A No answer returns false and leaves every preset as it was.
    EXPECT_FALSE(settings.RestoreDefaults(prompt));
    EXPECT_EQ(settings.Presets[0].ImgQuality, 33);

    prompt.messageAnswers.push_back(TMsgResult::Yes);
    EXPECT_TRUE(settings.RestoreDefaults(prompt));
    EXPECT_EQ(settings.Presets[0].ImgQuality, 80);
    EXPECT_EQ(settings.Presets[4].ImgQuality, 44);
    // Each call asks once, so the two answers leave two recorded messages.
    ASSERT_EQ(prompt.messages.size(), 2u);
    EXPECT_EQ(prompt.messages[0].caption, "Confirm Reset");
    EXPECT_EQ(prompt.messages[0].text, "Do you wish to reset all the defaults except \"Custom Settings\"?");
}

TEST_F(SettingsFileTest, MissingLastDirFallsBackToTheProgramFolder) {
    TBatchSettings settings(dir_.path().string());
    test::WriteFileBytes(settings.IniPath, "[General]\nLastDir=/no/such/folder\n");
    settings.LoadSettings();
    // Loading keeps LastDir exactly as read, even when that folder does not exist.
    EXPECT_EQ(settings.LastUsedFolder, "/no/such/folder");
    settings.InitStartFolder();
    // InitStartFolder replaces a missing folder with the program's folder, for both the start
    // folder and the last used folder.
    EXPECT_EQ(settings.StartFolder, ProgramFolder());
    EXPECT_EQ(settings.LastUsedFolder, ProgramFolder());
}

}  // namespace
}  // namespace luma
