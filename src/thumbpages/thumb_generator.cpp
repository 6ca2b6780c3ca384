/*
 * Builds pages of thumbnails from a list of image paths. The paths are sorted by locale collation
 * and split into pages of TableRows x TableCols cells. For each cell the image is loaded, fitted
 * into a square and saved as a thumbnail; then a smaller version or a copy of the original is
 * made, and optionally a page for that one image. Generate builds a TRun and asks it for pages in
 * order; Page calls Rows, which calls ImageCell for each cell, all advancing one shared cell
 * index. Every file written goes into CreatedFiles and every failure raises Problems. One
 * TImageComponent serves all loads and saves, so they run strictly one after another.
 */
#include "thumbpages/thumb_generator.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "batch/fitted_size.h"
#include "formats/image_component.h"
#include "formats/safe_output.h"
#include "thumbpages/thumb_markup.h"
#include "thumbpages/thumb_page_writer.h"
#include "util/paths.h"
#include "util/user_prompt.h"

namespace luma {

namespace fs = std::filesystem;

namespace {

// Succeeds only if the file opened and neither the write nor the close set the fail state; trunc
// replaces any earlier contents.
bool WriteWhole(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    return !out.fail();
}

}  // namespace

// Sorts a copy with an ICU collator for the default locale, falling back to the root locale. If
// neither can be created, it falls back to plain byte order. The sort is stable, so names the
// collator treats as equal keep their input order.
std::vector<std::string> SortedForPages(const std::vector<std::string>& paths) {
    std::vector<std::string> sorted = paths;
    // The C/POSIX locale maps to a collation in code-point order with case as a primary difference;
    // the root collation stands in for it.
    icu::Locale locale = icu::Locale::getDefault();
    // The variant check only replaces the locale when the default is POSIX; other locales pass
    // through unchanged.
    if (std::strcmp(locale.getVariant(), "POSIX") == 0) locale = icu::Locale::getRoot();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    if (U_FAILURE(status) || !collator) {
        std::stable_sort(sorted.begin(), sorted.end());
        return sorted;
    }
    // Secondary strength: letter case does not count, accents do.
    collator->setStrength(icu::Collator::SECONDARY);
    std::stable_sort(sorted.begin(), sorted.end(), [&](const std::string& a, const std::string& b) {
        UErrorCode compareStatus = U_ZERO_ERROR;
        return collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                     icu::StringPiece(b.data(), static_cast<int32_t>(b.size())),
                                     compareStatus) == UCOL_LESS;
    });
    return sorted;
}

// Ceiling division in 64 bits, so rows x cols cannot overflow: 25 images at 4 x 6 gives perPage 24
// and (25 + 23) / 24 = 2 pages. A non-positive count or grid gives 0 pages.
int32_t PageCount(int32_t count, int32_t rows, int32_t cols) {
    const int64_t perPage = static_cast<int64_t>(rows) * cols;
    if (count <= 0 || perPage <= 0) return 0;
    return static_cast<int32_t>((count + perPage - 1) / perPage);
}

// One run: the values taken at its start, the writer of its pages and the page being filled.
struct TThumbGenerator::TRun {
    TThumbGenerator& owner;
    // Refers to the clamped copy made in Generate, which lives as long as the run.
    const TThumbSettings& s;
    std::vector<std::string> sorted;
    int32_t n = 0;
    int32_t pageCount = 0;
    std::string folder;  // O
    std::unique_ptr<TThumbPageWriter> writer;
    // Index into sorted of the next source; it carries over from one page to the next.
    int32_t cell = 0;
    // Full path of the table page being filled; ImagePage links back to it, so Page sets it before
    // building the cells.
    std::string currentPage;
    std::stop_token stop;

    TRun(TThumbGenerator& generator, const TThumbSettings& settings, const std::vector<std::string>& sources,
         std::stop_token stopToken)
        : owner(generator), s(settings), sorted(SortedForPages(sources)), n(static_cast<int32_t>(sorted.size())),
          pageCount(PageCount(n, settings.TableRows, settings.TableCols)),
          folder(AddTrailingSeparator(settings.OutputFolder)),
          writer(settings.PageStyle == psModern ? MakeModernPageWriter(settings) : MakeClassicPageWriter(settings)),
          stop(std::move(stopToken)) {}

    // Honours both the generator's own flag and the caller's stop token.
    bool StopNow() const { return owner.StopRequested.load() || stop.stop_requested(); }

    void Problem(const std::string& message) {
        ++owner.Problems;
        owner.view_.ReportProblem(message);
    }

    std::string PageName(int32_t k) const { return TablePageName(s, pageCount, k); }

    // Aborting is reset first because the shared component keeps it from the previous call. Any
    // exception, an abort or a zero size counts as a failed load.
    bool Load(const std::string& source, int32_t& width, int32_t& height) {
        TImageComponent& image = *owner.image_;
        image.IO().Aborting = false;
        try {
            image.LoadImageFile(source);
        } catch (...) {
            return false;
        }
        width = image.Bitmap().Width();
        height = image.Bitmap().Height();
        return !image.IO().Aborting && width > 0 && height > 0;
    }

    // The reason of the last failed load or save in brackets, when there is one.
    std::string FailureSuffix() const {
        const std::string reason = owner.image_->IO().Failure.Text();
        return reason.empty() ? std::string() : " (" + reason + ")";
    }

    // Scales the loaded image into a box x box square; gives the size it has then.
    void Fit(int32_t box, int32_t& width, int32_t& height) {
        TImageComponent& image = *owner.image_;
        // When FittedSize gives a zero side, nothing is resampled and the current size is reported
        // unchanged.
        const TDimensions fitted = FittedSize(image.Bitmap().Width(), image.Bitmap().Height(), box, box);
        if (fitted.Width > 0 && fitted.Height > 0) image.Resample(fitted.Width, fitted.Height, rfBell);
        width = image.Bitmap().Width();
        height = image.Bitmap().Height();
    }

    bool Save(const std::string& path) {
        TImageComponent& image = *owner.image_;
        image.IO().Aborting = false;
        try {
            // Format 0 saves GIF; any other value saves JPEG with quality 80, set on the shared
            // parameters.
            if (s.Format == 0) {
                image.SaveAsGIF(path);
            } else {
                image.Params().JpegQuality = 80;
                image.SaveAsJPEG(path);
            }
        } catch (...) {
            return false;
        }
        return !image.IO().Aborting;
    }

    // Writes the page that shows the entry's target; false on failure.
    bool ImagePage(const TThumbEntry& entry) {
        const std::string path = folder + entry.Link;
        if (!WriteWhole(path, writer->ImagePage(entry, NameOf(currentPage)))) return false;
        owner.CreatedFiles.push_back(path);
        return true;
    }

    // The files of one source and what its cell shows; nullopt when the source had to be left out.
    std::optional<TThumbEntry> ImageCell(const std::string& source) {
        TThumbEntry entry;
        entry.SourceName = NameOf(source);
        // For "photo.png" this gives "tn_photo" plus the thumbnail extension; the ASCII-only
        // lowering applies to this name alone.
        entry.ThumbName = "tn_" + WithoutExt(NameOf(source)) + s.ThumbExtension();
        if (s.Lowercase) entry.ThumbName = AsciiLower(entry.ThumbName);
        const std::string thumb = folder + entry.ThumbName;
        owner.view_.SetStatus("Processing: " + source);

        int32_t w0 = 0, h0 = 0;
        const bool loaded = Load(source, w0, h0);
        // Checked before the load result, so a load cut short by stopping is not reported as a bad
        // file.
        if (stop.stop_requested()) return std::nullopt;  // dropped unfinished, not a problem of the file
        if (!loaded) {
            Problem("Skipped " + source + ": the image could not be loaded" + FailureSuffix());
            return std::nullopt;
        }
        Fit(s.Width, entry.ThumbWidth, entry.ThumbHeight);
        if (stop.stop_requested()) return std::nullopt;
        if (!Save(thumb)) {
            if (stop.stop_requested()) return std::nullopt;
            Problem("Skipped " + source + ": the thumbnail " + thumb + " could not be written");
            return std::nullopt;
        }
        owner.CreatedFiles.push_back(thumb);

        std::string target;
        // Captions and link sizes start at the original size; a smaller version may replace them
        // below.
        entry.CaptionWidth = w0;
        entry.CaptionHeight = h0;
        entry.TargetWidth = w0;
        entry.TargetHeight = h0;
        std::error_code ec;
        if (s.SmallerOrg) {
            // Built from thumb, which already contains the folder, e.g. folder + "tn_photo_sm" +
            // the thumbnail extension. The source is loaded again because the component now holds
            // the thumbnail.
            target = WithoutExt(thumb) + "_sm" + ExtOf(entry.ThumbName);
            if (Load(source, w0, h0)) {
                Fit(s.OrgWidth, entry.TargetWidth, entry.TargetHeight);
                if (Save(target)) {
                    owner.CreatedFiles.push_back(target);
                    entry.SmallerWritten = true;
                } else {
                    Problem("The smaller version " + target + " could not be written");
                }
                if (s.Thumbnail) {
                    entry.CaptionWidth = entry.TargetWidth;
                    entry.CaptionHeight = entry.TargetHeight;
                }
            } else {
                Problem("The smaller version of " + source + " could not be made: the image could not be loaded");
            }
        } else {
            target = folder + NameOf(source);
            // An existing file of that name is not overwritten, and it is still counted among the
            // created files.
            if (!fs::exists(target, ec)) fs::copy_file(source, target, fs::copy_options::none, ec);
            if (fs::exists(target, ec)) {
                owner.CreatedFiles.push_back(target);
            } else {
                Problem("The copy " + target + " could not be written");
            }
        }
        entry.TargetName = NameOf(target);

        if (s.Thumbnail) {
            // A per-image page that cannot be written is left out silently; the link still names it.
            entry.Link = WithoutExt(entry.TargetName) + s.PageExtension();
            ImagePage(entry);
        }
        // With per-image pages the listed size is that of the linked target; otherwise it is the
        // original's. On error FileSize keeps its default.
        const std::uintmax_t size = fs::file_size(s.Thumbnail ? target : source, ec);
        if (!ec) entry.FileSize = size;
        return entry;
    }

    TThumbRows Rows() {
        TThumbRows rows;
        // Columns are limited to n, so a short list makes a narrower table.
        const int32_t columns = n < s.TableCols ? n : s.TableCols;
        for (int32_t row = 0; row < s.TableRows; ++row) {
            // A row starts only while sources remain. The last row is padded with nullopt cells:
            // with n = 5 and 4 columns, row 2 holds one image and three empty cells.
            if (StopNow() || cell >= n) break;
            auto& cells = rows.emplace_back();
            for (int32_t column = 0; column < columns; ++column) {
                if (StopNow()) break;
                cells.push_back(cell < n ? ImageCell(sorted[static_cast<size_t>(cell)]) : std::nullopt);
                // Advances even for skipped or empty cells, so progress counts cells, not images
                // written.
                ++cell;
                owner.view_.SetProgress(cell);
            }
        }
        return rows;
    }

    void Page(int32_t k) {
        currentPage = folder + PageName(k);
        const TThumbRows rows = Rows();
        if (WriteWhole(currentPage, writer->TablePage(k, pageCount, rows))) {
            owner.CreatedFiles.push_back(currentPage);
        } else {
            Problem("The page " + currentPage + " could not be written");
        }
    }
};

TThumbGenerator::TThumbGenerator(TThumbView& view, TUserPrompt& prompt)
    : view_(view), prompt_(prompt), image_(std::make_unique<TImageComponent>()) {}

TThumbGenerator::~TThumbGenerator() = default;

TThumbResult TThumbGenerator::Generate(const TThumbSettings& settings, const std::vector<std::string>& sources,
                                       std::stop_token stop) {
    // exchange both tests and sets the flag, so a second concurrent call returns an empty result
    // at once.
    if (running_.exchange(true)) return {};
    CreatedFiles.clear();
    FirstPage.clear();
    Problems = 0;
    StopRequested = false;
    stopped_ = false;

    // Works on a clamped copy; the caller's settings are not changed.
    TThumbSettings s = settings;
    s.Clamp();
    RemoveStaleTempFiles(s.OutputFolder);  // left by a run killed during a save
    TRun run(*this, s, sources, stop);
    image_->SetStopToken(stop);
    view_.SetStopEnabled(true);
    view_.SetStatus(kStatusProcessing);
    view_.SetProgressRange(0, run.n > 1 ? run.n - 1 : 1);
    view_.SetProgress(0);

    int32_t written = 0;
    // written counts pages attempted, including ones whose file could not be written.
    for (int32_t k = 1; k <= run.pageCount; ++k) {
        if (run.StopNow()) break;
        run.Page(k);
        ++written;
    }
    // Clears the token so later loads through the component are not stopped by this run's token.
    image_->SetStopToken({});
    stopped_ = run.StopNow();
    view_.SetStatus(stopped_ ? kStatusAborted : kStatusCompleted);
    // A run that wrote no page (an empty list) has nothing to open.
    if (s.Launch && !stopped_ && written > 0) FirstPage = run.folder + run.PageName(1);
    view_.RunEnded(stopped_, FirstPage);
    view_.SetStopEnabled(false);
    running_ = false;
    return TThumbResult{stopped_, FirstPage, CreatedFiles, Problems};
}

// Returns false only when a run is already going. The first page opens only when Generate set
// FirstPage.
bool TThumbGenerator::Run(const TThumbSettings& settings, const std::vector<std::string>& sources) {
    if (running_) return false;
    const TThumbResult result = Generate(settings, sources);
    if (!result.FirstPage.empty()) ShellOpen(result.FirstPage, prompt_, Launcher);
    return true;
}

}  // namespace luma
