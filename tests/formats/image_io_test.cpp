// TImageIO: extension dispatch, the load and save sequences, failure handling, parameter
// carry-over and the replacing save.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "formats/image_io.h"
#include "formats/safe_output.h"
#include "support/test_support.h"

namespace luma {
namespace {

namespace fs = std::filesystem;

// Paths of the shared test data, given relative to the data folder.
fs::path Data(const std::string& rel) { return test::TestDataDir() / rel; }

void CopyAs(const fs::path& from, const fs::path& to) {
    // Overwriting lets a test copy onto a name that already exists without throwing.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// A small 24-bit image with a recognisable pattern.
void Pattern(TImageBuffer& image, int32_t w = 7, int32_t h = 5) {
    // Each pixel gets a colour from its position through a one-pixel FillRect. For x from 9 and y
    // from 7 on, the casts to uint8_t wrap, so x = 9 gives 270 mod 256 = 14.
    image.Allocate(w, h, pk24RGB);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            image.FillRect(x, y, x, y, MakeColor(static_cast<uint8_t>(x * 30), static_cast<uint8_t>(y * 40), 99));
}

bool SamePixels(const TImageBuffer& a, const TImageBuffer& b) {
    // Only sizes and RGB values are compared. Pixel kind and alpha are ignored, so a 24-bit copy
    // of a gray image still counts as the same.
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int32_t y = 0; y < a.Height(); ++y)
        for (int32_t x = 0; x < a.Width(); ++x)
            if (!(a.PixelRGB(x, y) == b.PixelRGB(x, y))) return false;
    return true;
}

TEST(ImageIODispatch, ExtensionTables) {
    struct Case {
        const char* name;
        int32_t load;
        int32_t save;
    };
    // Only the last extension counts, and case is ignored. photo.jpeg.bak and x.jpgx are unknown,
    // and an extension in a folder name does not count. wmf and emf can be read but not written.
    const Case cases[] = {
        {"PHOTO.JPG", ftJPEG, ftJPEG},        {"a.jpeg", ftJPEG, ftJPEG},
        {"a.Jpe", ftJPEG, ftJPEG},            {"photo.jpeg.bak", ftNone, ftNone},
        {"scan.TIFF", ftTIFF, ftTIFF},        {"fax.g3n", ftTIFF, ftTIFF},
        {"x.fax", ftTIFF, ftTIFF},            {"x.g3f", ftTIFF, ftTIFF},
        {"x.gif", ftGIF, ftGIF},              {"x.pcx", ftPCX, ftPCX},
        {"x.png", ftPNG, ftPNG},              {"x.bmp", ftBMP, ftBMP},
        {"x.dib", ftBMP, ftBMP},              {"x.RLE", ftBMP, ftBMP},
        {"x.wmf", ftWMF, ftNone},             {"x.emf", ftEMF, ftNone},
        {"noext", ftNone, ftNone},            {"dir.jpg/file", ftNone, ftNone},
        {"x.", ftNone, ftNone},               {"x.jpgx", ftNone, ftNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadFileTypeOf(c.name), c.load) << c.name;
        EXPECT_EQ(SaveFileTypeOf(c.name), c.save) << c.name;
    }
    EXPECT_STREQ(FileTypeDescription(ftBMP), "Windows Bitmap");
    EXPECT_STREQ(FileTypeDescription(ftJPEG), "JPEG Bitmap");
    // The test expects an empty string, not null, for a type with no description.
    EXPECT_STREQ(FileTypeDescription(6), "");
}

TEST(ImageIOLoad, UpperCaseJpegNameGoesToTheJpegReader) {
    LUMA_NEEDS_TESTDATA();
    test::TempDir tmp;
    CopyAs(Data("jpeg/hopper.jpg"), tmp / "PHOTO.JPG");
    TImageIO io;
    // The upper-case .JPG still selects the JPEG reader, and FileName keeps the full path as
    // given.
    io.LoadFromFile((tmp / "PHOTO.JPG").string());
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(io.Params().FileType, ftJPEG);
    EXPECT_EQ(io.Params().FileName, (tmp / "PHOTO.JPG").string());
    EXPECT_GT(io.Image().Width(), 0);
}

TEST(ImageIOLoad, FailuresKeepThePreviousImageAndThrowNothing) {
    LUMA_NEEDS_TESTDATA();
    test::TempDir tmp;
    CopyAs(Data("jpeg/hopper.jpg"), tmp / "photo.jpeg.bak");
    CopyAs(Data("gif/chi.gif"), tmp / "really-a-gif.png");
    TImageIO io;
    io.LoadFromFile(Data("bmp/pal8.bmp").string());
    ASSERT_FALSE(io.Aborting);
    TImageBuffer before;
    // A separate copy of the first image, so that later failed loads can be checked against it.
    before.Assign(io.Image());

    // Unknown extension: nothing read, FileType 0.
    EXPECT_NO_THROW(io.LoadFromFile((tmp / "photo.jpeg.bak").string()));
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(io.Params().FileType, ftNone);
    EXPECT_TRUE(SamePixels(io.Image(), before));

    // Content that does not match the extension: the PNG reader fails, the load still finishes.
    EXPECT_NO_THROW(io.LoadFromFile((tmp / "really-a-gif.png").string()));
    EXPECT_TRUE(io.Aborting);
    // Type and name are set from the extension before the reader runs. They name the PNG although
    // no pixels were taken.
    EXPECT_EQ(io.Params().FileType, ftPNG);
    EXPECT_EQ(io.Params().FileName, (tmp / "really-a-gif.png").string());
    EXPECT_TRUE(SamePixels(io.Image(), before));

    // A file that cannot be opened throws the stream error and leaves Aborting set.
    EXPECT_THROW(io.LoadFromFile((tmp / "missing.bmp").string()), EFileStreamError);
    EXPECT_TRUE(io.Aborting);
    EXPECT_TRUE(SamePixels(io.Image(), before));

    // The pixel budget applies to every reader.
    io.MaxPixels = 100;
    // A budget of 100 pixels is below this file's size, so the load aborts and the old image
    // stays.
    io.LoadFromFile(Data("bmp/pal8.bmp").string());
    EXPECT_TRUE(io.Aborting);
    EXPECT_TRUE(SamePixels(io.Image(), before));
}

TEST(ImageIOLoad, AlphaPlaneHandOverAndRemoval) {
    LUMA_NEEDS_TESTDATA();
    TImageIO io;
    io.LoadFromFile(Data("png/basn6a08.png").string());
    ASSERT_FALSE(io.Aborting);
    ASSERT_TRUE(io.Image().HasAlphaChannel());
    // The alpha plane comes over with the image and has the same width.
    EXPECT_EQ(io.Image().AlphaPlane()->Width(), io.Image().Width());
    io.LoadFromFile(Data("bmp/rgb24.bmp").string());
    ASSERT_FALSE(io.Aborting);
    // A file without alpha drops the plane left by the previous load.
    EXPECT_FALSE(io.Image().HasAlphaChannel());
}

TEST(ImageIOLoad, ParametersCarryOverAndPerFileInfoIsCleared) {
    LUMA_NEEDS_TESTDATA();
    TImageIO io;
    auto& p = io.Params();
    p.JpegQuality = 55;
    p.TiffCompression = 5;
    p.GifComments = {"old"};
    p.JpegMarkers.Add(0xFE, std::vector<uint8_t>{1, 2});
    p.IptcInfo.AddString(2, 120, "old caption");
    p.TiffPageName = "old page";
    // Settings made by the caller, such as JPEG quality and TIFF compression, survive loading
    // another format. Comments, markers, IPTC and page name belong to one file and are cleared.
    io.LoadFromFile(Data("bmp/pal8os2.bmp").string());
    ASSERT_FALSE(io.Aborting);
    EXPECT_EQ(p.JpegQuality, 55);
    EXPECT_EQ(p.TiffCompression, 5);
    EXPECT_TRUE(p.GifComments.empty());
    EXPECT_TRUE(p.JpegMarkers.Empty());
    EXPECT_TRUE(p.IptcInfo.Empty());
    EXPECT_TRUE(p.TiffPageName.empty());
    // The OS/2 bitmap reads as version 2, with 8 bits in one sample.
    EXPECT_EQ(p.BmpVersion, 2);
    EXPECT_EQ(p.FileType, ftBMP);
    EXPECT_EQ(p.BitsPerSample, 8);
    EXPECT_EQ(p.SamplesPerPixel, 1);
}

TEST(ImageIOLoad, ProgressEndsAtHundredAndFinishSignalsOnce) {
    LUMA_NEEDS_TESTDATA();
    TImageIO io;
    std::vector<int32_t> seen;
    int finished = 0;
    // Every progress call must name this object as its sender.
    io.OnProgress = [&](TImageIO& sender, int32_t percent) {
        EXPECT_EQ(&sender, &io);
        seen.push_back(percent);
    };
    io.OnFinishWork = [&](TImageIO&) { ++finished; };
    io.LoadFromFile(Data("bmp/pal8.bmp").string());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    EXPECT_EQ(finished, 1);
    // Percentages may repeat but never go back.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1], seen[i]);
}

TEST(ImageIOSave, UnknownOrImportOnlyExtensionsCreateNothing) {
    test::TempDir tmp;
    TImageIO io;
    Pattern(io.Image());
    // wmf and emf are load-only, xyz is unknown, and a name without an extension has no type. None
    // of them may create a file.
    for (const char* name : {"out.wmf", "out.emf", "out.xyz", "out"}) {
        EXPECT_NO_THROW(io.SaveToFile((tmp / name).string()));
        EXPECT_TRUE(io.Aborting) << name;
        EXPECT_FALSE(fs::exists(tmp / name)) << name;
    }
    // No temporary file is left behind either.
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST(ImageIOSave, OutputDepthFollowsTheParameters) {
    // After a 1-bit TIFF read the record says 1 bit, 1 sample: a BMP save is 1-bit even though
    // the pixels are 24-bit colour.
    test::TempDir tmp;
    TImageIO io;
    Pattern(io.Image());
    io.Params().BitsPerSample = 1;
    io.Params().SamplesPerPixel = 1;
    // The record's bit and sample counts, not the pixel kind, decide the BMP depth. SaveAsBMP
    // writes BMP whatever the name is.
    io.SaveAsBMP((tmp / "out.tif").string());  // SaveAs ignores the extension
    ASSERT_FALSE(io.Aborting);
    const std::string bytes = test::ReadFileBytes(tmp / "out.tif");
    ASSERT_GT(bytes.size(), 30u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // Offset 28 is the bits-per-pixel field, the same one the failure tests set to 7.
    EXPECT_EQ(static_cast<uint8_t>(bytes[28]), 1);
    EXPECT_EQ(io.Params().FileType, ftNone);  // saves leave FileType alone
}

TEST(ImageIOSave, PaletteAndGrayBuffersBecome24BitFirst) {
    test::TempDir tmp;
    TImageIO io;
    io.Image().Allocate(4, 4, pk8Gray);
    io.Image().Fill(128);
    // The gray buffer itself becomes 24-bit before writing, so gray 128 becomes (128, 128, 128).
    io.SaveToFile((tmp / "gray.bmp").string());
    ASSERT_FALSE(io.Aborting);
    EXPECT_EQ(io.Image().PixelKind(), pk24RGB);
    EXPECT_TRUE(io.Image().PixelRGB(1, 1) == (TRGB{128, 128, 128}));
}

TEST(ImageIOSave, EmptyImageWritesNothing) {
    test::TempDir tmp;
    TImageIO io;
    // A buffer that was never allocated has nothing to write. The save aborts and no file appears.
    io.SaveAsBMP((tmp / "empty.bmp").string());
    EXPECT_TRUE(io.Aborting);
    EXPECT_FALSE(fs::exists(tmp / "empty.bmp"));
}

TEST(ImageIOSave, FreshObjectWritesJpegQuality80) {
    // The first luminance quantizer entry of the standard table (16) at quality 80 is 6.
    test::TempDir tmp;
    TImageIO io;
    EXPECT_EQ(io.Params().JpegQuality, 80);
    Pattern(io.Image(), 16, 16);
    io.SaveAsJPEG((tmp / "q.jpg").string());
    ASSERT_FALSE(io.Aborting);
    const std::string bytes = test::ReadFileBytes(tmp / "q.jpg");
    // After the two marker bytes and the two-byte segment length, byte 4 holds the precision and
    // table number, and byte 5 holds the first entry.
    const size_t dqt = bytes.find("\xFF\xDB");
    ASSERT_NE(dqt, std::string::npos);
    EXPECT_EQ(static_cast<uint8_t>(bytes[dqt + 4]) & 0x0F, 0);  // table 0, 8-bit entries
    // With the usual scaling of 200 − 2 × 80 = 40 percent, (16 × 40 + 50) / 100 gives 6.
    EXPECT_EQ(static_cast<uint8_t>(bytes[dqt + 5]), 6);
}

TEST(ImageIOSave, ChangedIptcGoesIntoTheApp13Marker) {
    test::TempDir tmp;
    TImageIO io;
    Pattern(io.Image(), 16, 16);
    io.Params().IptcInfo.AddString(2, 120, "A caption");
    io.SaveAsJPEG((tmp / "iptc.jpg").string());
    ASSERT_FALSE(io.Aborting);
    // The save builds an APP13 marker (code 237) from the changed list and puts it first among the
    // markers.
    ASSERT_EQ(io.Params().JpegMarkers.IndexOf(237), 0);

    TImageIO back;
    back.LoadFromFile((tmp / "iptc.jpg").string());
    ASSERT_FALSE(back.Aborting);
    const int32_t at = back.Params().IptcInfo.IndexOf(2, 120);
    ASSERT_GE(at, 0);
    // The caption read back from the file matches. A freshly loaded list counts as unmodified.
    EXPECT_EQ(back.Params().IptcInfo.StringItem(at), "A caption");
    EXPECT_FALSE(back.Params().IptcInfo.Modified());
}

TEST(ImageIOLoad, App13WithoutIptcLeavesTheListEmpty) {
    LUMA_NEEDS_TESTDATA();
    // This file's APP13 marker holds another vendor's block, not IPTC records.
    TImageIO io;
    io.Params().IptcInfo.AddString(2, 5, "from before");
    io.LoadFromFile(Data("jpeg/app13.jpg").string());
    ASSERT_FALSE(io.Aborting);
    // The APP13 marker itself is kept, but the list holds nothing, not even the item added before
    // the load.
    EXPECT_GE(io.Params().JpegMarkers.IndexOf(237), 0);
    EXPECT_EQ(io.Params().IptcInfo.Count(), 0);
}

TEST(IptcInfoList, StreamAndApp13RoundTrip) {
    TIptcInfoList list;
    list.AddString(2, 5, "Title");
    // 40000 bytes exceed the 32767 that the ordinary 15-bit dataset length can state.
    list.Add(2, 25, std::vector<uint8_t>(40000, 'k'));  // extended-length dataset
    EXPECT_TRUE(list.Modified());
    TIptcInfoList back;
    // Adding items marked the list modified, and loading clears that mark.
    ASSERT_TRUE(back.LoadFromApp13(list.SaveToApp13()));
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.StringItem(0), "Title");
    EXPECT_EQ(back[1].Data.size(), 40000u);
    EXPECT_FALSE(back.Modified());
    // Truncated or foreign payloads are refused or cut at the last whole record.
    const auto app13 = list.SaveToApp13();
    // The first ten bytes of a valid payload are refused outright.
    EXPECT_FALSE(back.LoadFromApp13(std::vector<uint8_t>(app13.begin(), app13.begin() + 10)));
    // The one dataset here announces more bytes than follow. No whole record remains, and the list
    // ends up empty.
    back.LoadFromIptcStream(std::vector<uint8_t>{0x1C, 2, 5, 0, 9, 'a'});
    EXPECT_EQ(back.Count(), 0);
}

// --- the replacing save -----------------------------------------------------------------------

TEST(SafeOutput, FailedSaveLeavesTheOldFileAlone) {
    test::TempDir tmp;
    const fs::path dest = tmp / "keep.bmp";
    test::WriteFileBytes(dest, "precious");
    TImageIO io;
    // A 12-byte header cannot hold a width above 65535: the writer aborts.
    io.Image().Allocate(70000, 1, pk24RGB);
    io.Image().Fill(0);
    io.Params().BmpVersion = 2;
    // The writer aborts after output was started, yet the destination keeps its old bytes.
    io.SaveAsBMP(dest.string());
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(test::ReadFileBytes(dest), "precious");
    // Only one entry remains in the folder, so the temporary file was removed as well.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
}

TEST(SafeOutput, UncommittedOutputIsRemovedAndCommitKeepsPermissions) {
    test::TempDir tmp;
    const fs::path dest = tmp / "out.bin";
    test::WriteFileBytes(dest, "old");
    ::chmod(dest.c_str(), 0640);
    {
        // Output goes to a temporary file in the destination's own folder. dest changes only on
        // Commit.
        TSafeFileOutput out(dest.string());
        out.Write("new data", 8);
        EXPECT_TRUE(fs::exists(out.TempPath()));
        EXPECT_EQ(out.TempPath().parent_path(), dest.parent_path());
    }  // no commit
    // Leaving the scope without Commit removes the temporary file and keeps the old content.
    EXPECT_EQ(test::ReadFileBytes(dest), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
    {
        TSafeFileOutput out(dest.string());
        out.Write("new header", 10);
        // Because this outruns the write buffer, the later seek to 4 has to change bytes already
        // written out.
        out.Write(std::string(600000, 'x').data(), 600000);  // past the write buffer
        ASSERT_TRUE(out.Seek(4));
        out.Write("HEAD", 4);
        // A seek to the current position must also succeed after the overwrite.
        ASSERT_TRUE(out.Seek(out.Position() + 0));
        ASSERT_TRUE(out.Commit());
    }
    const std::string bytes = test::ReadFileBytes(dest);
    EXPECT_EQ(bytes.size(), 600010u);
    // HEAD replaces bytes 4 to 7 of "new header", giving "new HEADer".
    EXPECT_EQ(bytes.substr(0, 10), "new HEADer");
    struct stat st {};
    ASSERT_EQ(::stat(dest.c_str(), &st), 0);
    // Commit gives the new file the 0640 mode of the file it replaced.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SafeOutput, ASymlinkIsReplacedAndItsTargetNeverWritten) {
    test::TempDir tmp;
    const fs::path target = tmp / "elsewhere.bmp";
    const fs::path link = tmp / "link.bmp";
    test::WriteFileBytes(target, "old");
    fs::create_symlink(target, link);
    TImageIO io;
    Pattern(io.Image());
    // Saving to a symlink replaces the link with a regular file instead of writing through it.
    io.SaveToFile(link.string());
    ASSERT_FALSE(io.Aborting);
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(test::ReadFileBytes(link).substr(0, 2), "BM");
    EXPECT_EQ(test::ReadFileBytes(target), "old");
}

TEST(SafeOutput, StaleTemporaryFilesOfOursAreRemovedAndNothingElse) {
    test::TempDir tmp;
    const auto twoDaysAgo = fs::file_time_type::clock::now() - std::chrono::hours(48);
    // Only the a-file is both ours and old. The b-file is fresh, .other.part lacks the prefix, and
    // photo.jpg is no temporary file.
    for (const char* name : {".lumatrans-a.jpg.0badf00d.part", ".lumatrans-b.jpg.12345678.part", ".other.part",
                             "photo.jpg"}) {
        test::WriteFileBytes(tmp / name, "x");
        // Every name except the fresh temporary file is dated 48 hours back.
        if (std::string(name) != ".lumatrans-b.jpg.12345678.part") fs::last_write_time(tmp / name, twoDaysAgo);
    }
    // The return value counts the files removed.
    EXPECT_EQ(RemoveStaleTempFiles(tmp.path().string()), 1);
    EXPECT_FALSE(fs::exists(tmp / ".lumatrans-a.jpg.0badf00d.part"));
    EXPECT_TRUE(fs::exists(tmp / ".lumatrans-b.jpg.12345678.part")) << "a save going on now";
    EXPECT_TRUE(fs::exists(tmp / ".other.part"));
    EXPECT_TRUE(fs::exists(tmp / "photo.jpg"));
}

TEST(SafeOutput, UnwritableDestinationThrows) {
    test::TempDir tmp;
    TImageIO io;
    Pattern(io.Image());
    // A missing folder throws and leaves Aborting set. A folder given as the destination throws
    // too.
    EXPECT_THROW(io.SaveAsBMP((tmp / "no-such-folder" / "x.bmp").string()), EFileStreamError);
    EXPECT_TRUE(io.Aborting);
    EXPECT_THROW(io.SaveAsBMP(tmp.path().string()), EFileStreamError);  // a folder
}

TEST(SafeOutput, ReadWholeFileReusesTheBufferAndReadsAnySize) {
    test::TempDir tmp;
    std::vector<uint8_t> data;
    // Sizes around the read steps, a file smaller than what the buffer held before, an empty one.
    for (const size_t size : {size_t{200000}, size_t{65536}, size_t{65537}, size_t{3}, size_t{0}}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        // The bytes depend on position, so a misplaced or repeated block would show.
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
        test::WriteFileBytes(tmp / "f", bytes);
        // data is the same vector each round. After 200000 bytes it must shrink to 3 and then to 0
        // rather than keep stale bytes.
        ReadWholeFile((tmp / "f").string(), data);
        EXPECT_EQ(std::string(data.begin(), data.end()), bytes);
    }
    // A pipe is refused at once, without waiting for anyone to write into it.
    const fs::path pipe = tmp / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening a FIFO for reading would otherwise block until a writer appears.
    EXPECT_THROW(ReadWholeFile(pipe.string(), data), EFileStreamError);
    EXPECT_THROW(ReadWholeFile((tmp / "missing").string(), data), EFileStreamError);
    // A directory is refused as well.
    EXPECT_THROW(ReadWholeFile(tmp.path().string(), data), EFileStreamError);
}

TEST(ImageIOSave, ShortWriteToAStreamAborts) {
    TImageIO io;
    Pattern(io.Image(), 50, 50);
    // The output takes 100 bytes, far below the 7500 pixel bytes of a 50 × 50 24-bit image, so the
    // write comes up short.
    TMemoryOutput out(100);
    io.SaveToStream(ftBMP, out);
    EXPECT_TRUE(io.Aborting);
    EXPECT_TRUE(out.Failed());
    TMemoryOutput whole;
    io.SaveToStream(ftBMP, whole);
    EXPECT_FALSE(io.Aborting);
    TImageIO back;
    // The full bytes are read back as BMP under a made-up name, and the pixels must match.
    back.LoadFromBytes(whole.Bytes(), ftBMP, "memory");
    ASSERT_FALSE(back.Aborting);
    EXPECT_TRUE(SamePixels(back.Image(), io.Image()));
}

TEST(ImageIOHooks, NewRecordsCopyTheGlobalSlots) {
    // The global slot is saved and restored so that later tests keep the library's decoder.
    const TGifLzwDecoderHook saved = GifLzwDecoder;
    GifLzwDecoder = [](TByteCursor&, int32_t, int32_t, uint8_t*, bool) { return false; };
    TIOParamsVals params;
    // A new record copies the global slot when it is constructed.
    EXPECT_EQ(params.GifDecoder, GifLzwDecoder);
    EXPECT_EQ(params.GifDecoderToUse(), GifLzwDecoder);
    GifLzwDecoder = saved;
    TIOParamsVals empty;
    empty.GifDecoder = nullptr;
    // A record with an empty slot falls back to the global one, here the restored decoder.
    EXPECT_EQ(empty.GifDecoderToUse(), saved);
}

// Nobody installs coders here: the slots hold the library's own from the start.
TEST(ImageIOHooks, LzwTiffReadsWithoutInstallingCoders) {
    LUMA_NEEDS_TESTDATA();
    TImageIO lzw;
    lzw.LoadFromFile(Data("tiff/hopper_lzw.tif").string());
    ASSERT_FALSE(lzw.Aborting);
    // 5 is the TIFF LZW code. The compressed copy must give the same pixels as the plain file.
    EXPECT_EQ(lzw.Params().TiffCompression, 5);
    TImageIO plain;
    plain.LoadFromFile(Data("tiff/hopper.tif").string());
    ASSERT_FALSE(plain.Aborting);
    EXPECT_TRUE(SamePixels(lzw.Image(), plain.Image()));
}

}  // namespace
}  // namespace luma
