/*
 * Tests for choosing text or binary transfer by file extension and for the list of files to
 * publish. IsBinaryFile compares the extension of the last path component with a list, ignoring
 * case. ParseBinaryExtensions and LoadBinaryExtensions build that list from a user file that
 * replaces the default list. SplitByTransferMode divides paths into text and binary lists, each
 * keeping the given order. TPublishList holds each file only once and returns the index of the
 * entry for every path added.
 */
#include "ftp/transfer_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ftp/publish_list.h"
#include "support/test_support.h"

namespace luma {
namespace {

using test::TempDir;
using test::WriteFileBytes;

TEST(TransferMode, DefaultListDecidesByExtensionWithoutCase) {
    const auto& list = DefaultBinaryExtensions();
    struct Case {
        const char* path;
        bool binary;
    };
    // A ".jpg" in a folder name does not count, only the last extension is used ("photo.jpg.txt"
    // is text), and "jpgx" is not matched as a prefix.
    const Case cases[] = {
        {"/site/a.jpg", true},     {"/site/A.JPEG", true},   {"/site/b.gif", true},
        {"/site/c.bmp", true},     {"/site/d.Png", true},    {"/site/e.tif", true},
        {"/site/f.TIFF", true},    {"/site/g.pcx", true},    {"/site/h.zip", true},
        {"/site/i.webp", true},    {"/site/j.AVIF", true},   {"/site/k.heic", true},
        {"/site/l.jxl", true},     {"/site/m.emf", true},
        {"/site/index.html", false}, {"/site/style.css", false}, {"/site/README", false},
        {"/site.jpg/notes", false},  {"/site/photo.jpg.txt", false}, {"/site/x.jpgx", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsBinaryFile(c.path, list), c.binary) << c.path;
}

TEST(TransferMode, EmptyEntryMakesFilesWithoutExtensionBinary) {
    // An empty entry matches files without an extension, and ".DAT" matches "b.dat" because case
    // is ignored.
    const std::vector<std::string> list = {".DAT", ""};
    EXPECT_TRUE(IsBinaryFile("/a/README", list));
    EXPECT_TRUE(IsBinaryFile("/a/b.dat", list));
    EXPECT_FALSE(IsBinaryFile("/a/b.txt", list));
}

TEST(TransferMode, ParsesLinesOfEitherEnd) {
    // Both CRLF and LF end a line, and an empty line in the middle is kept as an "" entry. A
    // single final newline adds no entry, and empty text gives an empty list.
    EXPECT_EQ(ParseBinaryExtensions(".png\r\n.Dat\n\n.raw"), (std::vector<std::string>{".png", ".Dat", "", ".raw"}));
    EXPECT_EQ(ParseBinaryExtensions(".png\n"), (std::vector<std::string>{".png"}));
    EXPECT_TRUE(ParseBinaryExtensions("").empty());
}

TEST(TransferMode, UserFileReplacesDefaultList) {
    TempDir dir;
    EXPECT_EQ(LoadBinaryExtensions(dir.path().string()), DefaultBinaryExtensions());  // no file

    WriteFileBytes(dir / kBinaryExtensionsFile, "");
    // A file with no lines also falls back to the default list.
    EXPECT_EQ(LoadBinaryExtensions(dir.path().string()), DefaultBinaryExtensions());  // no lines

    WriteFileBytes(dir / kBinaryExtensionsFile, ".png\r\n");
    const auto list = LoadBinaryExtensions(dir.path().string());
    // A file with lines replaces the defaults entirely, so at 493 "a.jpg" goes as text.
    EXPECT_EQ(list, std::vector<std::string>{".png"});

    const TUploadLists lists =
        SplitByTransferMode({"/s/index.html", "/s/a.jpg", "/s/b.png", "/s/style.css"}, list);
    EXPECT_EQ(lists.text, (std::vector<std::string>{"/s/index.html", "/s/a.jpg", "/s/style.css"}));
    EXPECT_EQ(lists.binary, std::vector<std::string>{"/s/b.png"});
}

TEST(TransferMode, SplitKeepsOrderTextFirst) {
    const TUploadLists lists = SplitByTransferMode(
        {"/s/index.html", "/s/a.jpg", "/s/b.png", "/s/style.css", "/s/c.GIF"}, DefaultBinaryExtensions());
    EXPECT_EQ(lists.text, (std::vector<std::string>{"/s/index.html", "/s/style.css"}));
    EXPECT_EQ(lists.binary, (std::vector<std::string>{"/s/a.jpg", "/s/b.png", "/s/c.GIF"}));
    // Count is the total of both lists.
    EXPECT_EQ(lists.Count(), 5u);
}

TEST(PublishList, SameFileIsListedOnce) {
    TempDir dir;
    WriteFileBytes(dir / "a.jpg", "x");
    WriteFileBytes(dir / "A.jpg", "y");
    const std::string a = (dir / "a.jpg").string();

    TPublishList list;
    EXPECT_EQ(list.Add(a), 0u);
    EXPECT_EQ(list.Add((dir / "A.jpg").string()), 1u);  // another file on a case-sensitive system
    // The same file written through "." maps to the existing entry 0.
    EXPECT_EQ(list.Add((dir.path() / "." / "a.jpg").string()), 0u);  // same file, other spelling
    EXPECT_EQ(list.Add("/nowhere/x.html"), 2u);
    // Paths to files that do not exist are still compared after collapsing "./".
    EXPECT_EQ(list.Add("/nowhere/./x.html"), 2u);
    EXPECT_EQ(list.Count(), 3u);
    // The spelling that was added first is the one kept.
    EXPECT_EQ(list.Paths()[0], a);
}

TEST(PublishList, RemoveSelectsEntryBefore) {
    TPublishList list;
    for (const char* p : {"/s/a", "/s/b", "/s/c"}) list.Add(p);
    // Removing returns the entry to select next, which is the one before the removed entry, or 0
    // when the first is removed.
    EXPECT_EQ(list.Remove(2), std::optional<std::size_t>(1));
    EXPECT_EQ(list.Remove(0), std::optional<std::size_t>(0));
    EXPECT_EQ(list.Paths(), std::vector<std::string>{"/s/b"});
    // An index out of range gives nullopt and removes nothing.
    EXPECT_EQ(list.Remove(5), std::nullopt);
    EXPECT_EQ(list.Count(), 1u);
    // Removing the last entry gives nullopt because nothing is left to select.
    EXPECT_EQ(list.Remove(0), std::nullopt);
    EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
}  // namespace luma
