#include "batch/batch_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <variant>

#include "batch/batch_plan.h"
#include "batch/file_progress.h"
#include "batch/image_pipeline.h"
#include "batch/output_naming.h"
#include "batch/streaming_resize.h"
#include "formats/image_component.h"
#include "formats/jpeg_lib.h"
#include "formats/metadata_policy.h"
#include "formats/safe_output.h"
#include "formats/size_budget.h"
#include "util/paths.h"
#include "util/user_prompt.h"

namespace luma {

namespace fs = std::filesystem;

bool NeedsProcessing(const TImgSettings& s) {
    return s.ImgFormat != ofSameAsOriginal || s.ImgResize != scNoResize || s.ImgColors != ccNoChange ||
           s.UseTextWatermark || s.UseImageWatermark || s.Metadata != mpKeep;
}

bool NeedsProcessing(const TImgSettings& s, const std::string& destination) {
    return NeedsProcessing(s) || UsesSizeBudget(s, destination);
}

namespace {

// Where one file's messages go: straight to the page in the sequential run, into a record that
// is replayed in list order when files are converted at once.
class TFileSink {
public:
    virtual ~TFileSink() = default;
    // Status label and log line.
    virtual void Report(const std::string& text) = 0;
    virtual void Log(const std::string& line) = 0;
    virtual void FileProgress(int32_t percent) = 0;
};

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The reason a file failed, for the log.
std::string FailureReason(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "unknown error";
}

// Thrown inside one file's work when the stop token ended it: the file is abandoned unlogged.
struct TFileStopped {};

// A failed read or write of the working image, with the reason its I/O object recorded.
[[noreturn]] void ThrowIOFailure(const char* what, const TImageComponent& image) {
    const TIOFailureInfo& failure = image.IO().Failure;
    if (failure.Reason == TIOFailure::Stopped) throw TFileStopped{};
    const std::string reason = failure.Text();
    throw std::runtime_error(reason.empty() ? std::string(what) : std::string(what) + ": " + reason);
}

// Routes the component's row progress into one stage of the file gauge for as long as it lives.
class TProgressHookup {
public:
    TProgressHookup(TImageComponent& image, TFileProgress& progress, const std::stop_token& stop)
        : image_(image) {
        image.SetStopToken(stop);
        image.IO().OnProgress = [&progress](TImageIO&, int32_t percent) { progress.Stage(percent); };
        image.Proc().OnProgress = [&progress](int32_t percent) { progress.Stage(percent); };
    }
    ~TProgressHookup() {
        image_.IO().OnProgress = nullptr;
        image_.Proc().OnProgress = nullptr;
        image_.SetStopToken({});
    }
    TProgressHookup(const TProgressHookup&) = delete;
    TProgressHookup& operator=(const TProgressHookup&) = delete;

private:
    TImageComponent& image_;
};

}  // namespace

struct TBatchRun::TFileJob {
    TPlannedFile File;
    int Waits = -1;  // an earlier file that must be finished before this one starts

    TFileOutcome Outcome = TFileOutcome::NotReached;
    bool Abandoned = false;  // stopped by the token: no output path, no outcome
    // Recorded messages of a parallel run: text for Report/Log, a number for FileProgress.
    struct TEvent {
        enum Kind { Report, Log, Progress } kind;
        std::string text;
        int32_t percent = 0;
    };
    std::vector<TEvent> Events;
    std::promise<void> Done;
    std::shared_future<void> Finished = Done.get_future().share();
};

namespace {

// How files are read: see TBatchRun::Draft and TBatchRun::Streaming.
struct TFileModes {
    bool draft = false;
    bool streaming = true;
};

// Kilobytes for the log, with one decimal.
std::string KiloBytes(size_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1024.0);
    return text;
}

// The file encoded in memory at the highest quality that fits the budget, then written. When even
// quality 1 is too large nothing is written: a file over the budget left in place would be taken
// as done by the next run ("Exists, skipping").
void SaveWithinBudget(TImageComponent& work, const TImgSettings& s, const std::string& destination,
                      TFileSink& sink) {
    ApplyMetadataPolicy(work.Params(), s.Metadata);
    const size_t budget = static_cast<size_t>(s.ImgMaxKB) * 1024;
    const int32_t fileType = SaveFileTypeOf(destination);
    const TBudgetEncode encoded = EncodeWithinBudget(
        [&work, fileType](int32_t quality) {
            std::vector<uint8_t> bytes = EncodeAtQuality(work, fileType, quality);
            if (work.IO().Aborting) ThrowIOFailure("the file could not be written", work);
            return bytes;
        },
        budget, s.ImgQuality);
    if (!encoded.Fits) {
        throw std::runtime_error("even quality 1 gives " + KiloBytes(encoded.SmallestSize) + ", over the budget of " +
                                 std::to_string(s.ImgMaxKB) + " KB; choose a smaller size");
    }
    WriteFileReplacing(destination, encoded.Bytes);
    sink.Log("  Quality " + std::to_string(encoded.Quality) + " fits the budget of " + std::to_string(s.ImgMaxKB) +
             " KB (" + KiloBytes(encoded.Bytes.size()) + ")");
}

// The conversion of one file through the pipeline (the settings ask for pixel work).
TFileOutcome ConvertFile(const TImgSettings& s, const TPlannedFile& file, const TFileModes& modes,
                         TImageComponent& work, TImageComponent& watermark, TFileSink& sink,
                         const std::stop_token& stop) {
    const std::string& destination = file.Destination;
    if (Exists(destination)) {
        const bool skip = s.OutOverwrite == owSkip ||
                          (s.OutOverwrite == owOverwriteUnlessOriginal && SameFile(destination, file.Source));
        if (skip) {
            sink.Report(file.Name + " Exists, skipping.");
            return TFileOutcome::Skipped;
        }
    }
    TDimensions box;
    const bool resize = SizeBox(s, box);
    TFileProgress progress([&sink](int32_t percent) { sink.FileProgress(percent); }, resize,
                           s.ImgColors != ccNoChange, s.UseTextWatermark || s.UseImageWatermark);
    const TProgressHookup hookup(work, progress, stop);
    const auto checkStop = [&stop] {
        if (stop.stop_requested()) throw TFileStopped{};
    };

    sink.Report("Loading Image: " + file.SourceFolder + file.Name);
    progress.Begin(TFileStage::Load);
    if (modes.draft) RequestDraftScale(work, s);
    work.IO().MaxPixels = int64_t{std::max(s.ReadMaxMegapixels, 1)} * 1'000'000;
    work.IO().MaxMemory = int64_t{std::max(s.ReadMaxMemoryMiB, 1)} << 20;
    // The size box is the first step that needs pixels, so a JPEG can be resized as it decodes.
    std::optional<TStreamingResize> streaming;
    if (resize && modes.streaming) streaming.emplace(s, work);
    work.LoadImageFile(file.Source);
    const bool resized = streaming && streaming->Done();
    streaming.reset();
    if (work.IO().Aborting) ThrowIOFailure("the image could not be read", work);
    TurnUprightAfterLoad(work, s);
    const int32_t dataWarnings = work.IO().Params().JpegWarningCount;
    if (dataWarnings > 0) {
        sink.Log("  Warning: the source's data is damaged (" + jpeglib::JpegMessageText(work.IO().Params().JpegWarningCode) +
                 "); what could not be decoded stays grey");
    }

    if (resize) {
        sink.Report("  Resizing Image...");
        progress.Begin(TFileStage::Resample);
        if (!resized) ResizeToSizeBox(work, s);
        checkStop();
    }
    if (ConvertProfileForOutput(work, s)) {
        sink.Log("  Colour profile converted to sRGB (the output format cannot carry it)");
    } else if (const std::optional<std::string> carried = CarriedProfile(work, s)) {
        sink.Log("  Colour profile kept" + (carried->empty() ? std::string() : " (" + *carried + ")"));
    }
    if (s.ImgColors != ccNoChange) {
        sink.Report("  Changing Color Depth...");
        progress.Begin(TFileStage::Reduce);
        ApplyColorDepth(work, s);
        checkStop();
    }
    progress.Begin(TFileStage::Watermark);
    watermark.SetStopToken(stop);
    ApplyWatermarks(work, watermark, s, [&](const std::string& line) { sink.Log(line); });
    watermark.SetStopToken({});
    checkStop();

    sink.Report("Saving File: " + destination);
    progress.Begin(TFileStage::Save);
    if (UsesSizeBudget(s, destination)) {
        SaveWithinBudget(work, s, destination, sink);
    } else {
        SaveInPresetFormat(work, s, destination);
        if (work.IO().Aborting) ThrowIOFailure("the file could not be written", work);
    }
    progress.Finish();
    return dataWarnings > 0 ? TFileOutcome::DamagedSource : TFileOutcome::Converted;
}

// Copy or rename without touching the pixels.
TFileOutcome CopyOrRename(const TImgSettings& s, const TPlannedFile& file, TFileSink& sink) {
    const std::string& source = file.Source;
    const std::string& destination = file.Destination;
    const bool exists = Exists(destination);
    const bool sameFolder = SameFile(file.DestinationFolder, file.SourceFolder);
    const std::string prefix = (sameFolder ? "Renaming " : "Copying ") + file.Name + " to " + destination;
    std::error_code ec;
    if (!sameFolder) {
        if (exists && s.OutOverwrite != owOverwrite) return TFileOutcome::Skipped;
        // The old destination goes only when a complete copy takes its place.
        try {
            CopyFileReplacing(source, destination);
        } catch (const EFileStreamError& e) {
            sink.Log(prefix + " Failed: " + e.what());
            return TFileOutcome::Failed;
        }
        sink.Log(prefix);
        return TFileOutcome::Copied;
    }
    if (SameFile(destination, source)) {
        // Only the letter case of the name changes (or nothing at all).
        fs::rename(source, destination);
        sink.Log(prefix);
        return TFileOutcome::Renamed;
    }
    if (exists && s.OutOverwrite != owOverwrite) return TFileOutcome::Skipped;
    // Renaming over the old destination replaces it in one step (a link there is replaced, its
    // target untouched); removing it first would lose it when the rename then fails.
    fs::rename(source, destination, ec);
    sink.Log(ec ? prefix + " Failed" : prefix);
    return ec ? TFileOutcome::Failed : TFileOutcome::Renamed;
}

class TPageSink final : public TFileSink {
public:
    explicit TPageSink(TBatchView& view) : view_(view) {}
    void Report(const std::string& text) override {
        view_.SetProgressText(text);
        view_.AppendLog(text);
    }
    void Log(const std::string& line) override { view_.AppendLog(line); }
    void FileProgress(int32_t percent) override { view_.SetFileProgress(percent); }

private:
    TBatchView& view_;
};

template <typename Events>
class TRecordingSink final : public TFileSink {
public:
    explicit TRecordingSink(Events& events) : events_(events) {}
    void Report(const std::string& text) override { events_.push_back({Events::value_type::Report, text, 0}); }
    void Log(const std::string& line) override { events_.push_back({Events::value_type::Log, line, 0}); }
    void FileProgress(int32_t percent) override {
        events_.push_back({Events::value_type::Progress, {}, percent});
    }

private:
    Events& events_;
};

// The one file's work with its failure rule: a failing file is abandoned, logged as failed (so a
// failure never looks like success in the log) and the run goes on. A file ended by the stop
// token is abandoned without a log line (`abandoned` set).
TFileOutcome RunOneFile(const TImgSettings& s, const TPlannedFile& file, const TFileModes& modes,
                        TImageComponent& work, TImageComponent& watermark, TFileSink& sink,
                        const std::stop_token& stop, bool& abandoned) {
    if (!file.CollidesWith.empty()) {
        sink.Log(CollisionText(file));
        return TFileOutcome::Failed;
    }
    try {
        if (NeedsProcessing(s, file.Destination)) return ConvertFile(s, file, modes, work, watermark, sink, stop);
        return CopyOrRename(s, file, sink);
    } catch (const TFileStopped&) {
        abandoned = true;
        return TFileOutcome::NotReached;
    } catch (...) {
        sink.Log("  Failed: " + FailureReason(std::current_exception()));
        return TFileOutcome::Failed;
    }
}

std::string NormalisedPath(const std::string& path) {
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? path : canonical.string();
}

// Temporary files that a killed run left in the destination folders.
void RemoveStaleTempFilesOf(const std::vector<TPlannedFile>& plan) {
    std::vector<std::string> folders;
    for (const TPlannedFile& file : plan) {
        if (std::none_of(folders.begin(), folders.end(),
                         [&](const std::string& f) { return SameFile(f, file.DestinationFolder); })) {
            folders.push_back(file.DestinationFolder);
            RemoveStaleTempFiles(file.DestinationFolder);
        }
    }
}

// Creates the destination folder without asking anyone; false when it cannot be made.
bool MakeFolderQuietly(const std::string& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

}  // namespace

TBatchRun::TBatchRun(TBatchView& view)
    : view_(view),
      imgWork_(std::make_unique<TImageComponent>()),
      imgWatermark_(std::make_unique<TImageComponent>()) {}

TBatchRun::TBatchRun(TBatchView& view, TUserPrompt& prompt) : TBatchRun(view) { prompt_ = &prompt; }

TBatchRun::~TBatchRun() = default;

bool TBatchRun::RunBatch(const TImgSettings& settings, const std::vector<std::string>& sources) {
    if (!settings.OutFolderSame && prompt_ != nullptr && !EnsureFolder(settings.OutFolderName, *prompt_)) {
        OutputFiles.clear();
        Outcomes.assign(sources.size(), TFileOutcome::NotReached);
        return false;
    }
    const TBatchResult result = Run(settings, sources);
    if (!result.Started) return false;
    if (!result.Cancelled && prompt_ != nullptr) {
        prompt_->MessageBox(kCompletedCaption, kCompletedText, TMsgIcon::Information, TMsgButtons::OK);
    }
    return true;
}

TBatchResult TBatchRun::Run(const TImgSettings& settings, const std::vector<std::string>& sources,
                            std::stop_token stop) {
    TBatchResult result;
    OutputFiles.clear();
    Outcomes.assign(sources.size(), TFileOutcome::NotReached);
    CancelRequested = false;
    if (!settings.OutFolderSame && !MakeFolderQuietly(settings.OutFolderName)) {
        result.Outcomes = Outcomes;
        return result;
    }
    result.Started = true;

    const TDate today = FixedDate ? *FixedDate : Today();
    const std::vector<TPlannedFile> plan = PlanFiles(settings, sources, today, FirstIndex);
    RemoveStaleTempFilesOf(plan);
    std::vector<TFileJob> jobs(plan.size());
    for (size_t i = 0; i < plan.size(); ++i) jobs[i].File = plan[i];

    view_.SetOverall(0, static_cast<int32_t>(jobs.size()));
    view_.SetFileProgress(0);
    view_.ClearLog();
    view_.SetProgressText("");
    view_.SetCancelEnabled(true);

    if (Jobs > 1 && jobs.size() > 1) {
        RunParallel(settings, jobs, stop);
    } else {
        RunSequential(settings, jobs, stop);
    }

    view_.SetCancelEnabled(false);
    result.Stopped = stop.stop_requested();
    result.Cancelled = CancelRequested || result.Stopped;
    std::string status;
    if (result.Cancelled) {
        status = "Processing Canceled!";
        view_.SetProgressText(status);
        view_.SetStepName("Processing Files - Did not Finish");
        view_.RunEnded(true);
    } else {
        status = "Finished!";
        view_.SetProgressText(status);
        view_.SetStepName("Processing Files - Finished");
        view_.SetOverall(static_cast<int32_t>(jobs.size()), static_cast<int32_t>(jobs.size()));
        view_.RunEnded(false);
    }
    view_.AppendLog(status);
    result.OutputFiles = OutputFiles;
    result.Outcomes = Outcomes;
    return result;
}

void TBatchRun::RunSequential(const TImgSettings& s, std::vector<TFileJob>& jobs, const std::stop_token& stop) {
    TPageSink sink(view_);
    for (size_t i = 0; i < jobs.size() && !EndNow(stop); ++i) {
        TFileJob& job = jobs[i];
        view_.SetStepName("Processing Files - " + std::to_string(i + 1) + " of " + std::to_string(jobs.size()));
        Outcomes[i] = RunOneFile(s, job.File, TFileModes{Draft, Streaming}, *imgWork_, *imgWatermark_, sink, stop, job.Abandoned);
        if (job.Abandoned) break;
        OutputFiles.push_back(job.File.Destination);
        view_.SetFileProgress(100);
        view_.SetOverall(static_cast<int32_t>(i + 1), static_cast<int32_t>(jobs.size()));
    }
}

void TBatchRun::Emit(TFileJob& job, size_t index, size_t count) {
    view_.SetStepName("Processing Files - " + std::to_string(index + 1) + " of " + std::to_string(count));
    for (const auto& event : job.Events) {
        switch (event.kind) {
            case TFileJob::TEvent::Report:
                view_.SetProgressText(event.text);
                view_.AppendLog(event.text);
                break;
            case TFileJob::TEvent::Log: view_.AppendLog(event.text); break;
            case TFileJob::TEvent::Progress: view_.SetFileProgress(event.percent); break;
        }
    }
    Outcomes[index] = job.Outcome;
    OutputFiles.push_back(job.File.Destination);
    view_.SetFileProgress(100);
    view_.SetOverall(static_cast<int32_t>(index + 1), static_cast<int32_t>(count));
}

void TBatchRun::RunParallel(const TImgSettings& s, std::vector<TFileJob>& jobs, const std::stop_token& stop) {
    // A file waits for the latest earlier file whose output or source it would touch, so that
    // files sharing a destination, or writing over another file's source, keep list order.
    std::vector<std::string> sources(jobs.size()), destinations(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        sources[i] = NormalisedPath(jobs[i].File.Source);
        destinations[i] = NormalisedPath(jobs[i].File.Destination);
        for (size_t j = i; j-- > 0;) {
            if (destinations[j] == destinations[i] || destinations[j] == sources[i] ||
                sources[j] == destinations[i]) {
                jobs[i].Waits = static_cast<int>(j);
                break;
            }
        }
    }

    std::atomic<size_t> next{0};
    auto worker = [&] {
        TImageComponent work;
        TImageComponent watermark;
        while (!EndNow(stop)) {
            const size_t i = next.fetch_add(1);
            if (i >= jobs.size()) return;
            TFileJob& job = jobs[i];
            if (job.Waits >= 0) jobs[static_cast<size_t>(job.Waits)].Finished.wait();
            TRecordingSink<std::vector<TFileJob::TEvent>> sink(job.Events);
            job.Outcome = RunOneFile(s, job.File, TFileModes{Draft, Streaming}, work, watermark, sink, stop, job.Abandoned);
            job.Done.set_value();
        }
    };
    auto ready = [&](size_t i) {
        return jobs[i].Finished.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };

    const size_t threads = std::min(static_cast<size_t>(Jobs), jobs.size());
    std::vector<std::jthread> pool;
    pool.reserve(threads);
    for (size_t t = 0; t < threads; ++t) pool.emplace_back(worker);

    // Files are taken in list order and every file taken is finished, so the finished files are
    // always a prefix of the list: show them in order as they complete.
    size_t shown = 0;
    const auto showReady = [&] {
        for (; shown < jobs.size() && ready(shown) && !jobs[shown].Abandoned; ++shown) {
            Emit(jobs[shown], shown, jobs.size());
        }
    };
    while (shown < jobs.size() && !EndNow(stop)) {
        showReady();
        if (shown < jobs.size()) jobs[shown].Finished.wait_for(std::chrono::milliseconds(20));
    }
    pool.clear();  // joins: the files in progress are finished (or abandoned on a stop)
    showReady();
}

}  // namespace luma
