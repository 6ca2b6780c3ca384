// A batch run on the worker thread with the processing page forwarded to the user-interface
// thread: what the page shows arrives there, in the order the run sent it, and the run ends by
// itself, by Cancel or by Stop.
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <mutex>
#include <semaphore>

#include "app/batch_worker.h"
#include "app/qt_batch_view.h"
#include "batch/img_settings.h"
#include "formats/image_component.h"

namespace luma {

namespace {

// Passes every call on to another view; the views below note or hold some of them first.
class TPassView : public TBatchView {
public:
    explicit TPassView(TBatchView& next) : next_(next) {}
    void SetStepName(const std::string& text) override { next_.SetStepName(text); }
    void SetProgressText(const std::string& text) override { next_.SetProgressText(text); }
    void AppendLog(const std::string& line) override { next_.AppendLog(line); }
    void ClearLog() override { next_.ClearLog(); }
    void SetOverall(int32_t position, int32_t maximum) override { next_.SetOverall(position, maximum); }
    void SetFileProgress(int32_t percent) override { next_.SetFileProgress(percent); }
    void SetCancelEnabled(bool enabled) override { next_.SetCancelEnabled(enabled); }
    void RunEnded(bool cancelled) override { next_.RunEnded(cancelled); }

private:
    TBatchView& next_;
};

// Passes every call on to the real view and notes it first, on the thread that makes it.
class TTeeView : public TPassView {
public:
    using TPassView::TPassView;

    std::vector<std::string> Log() const { return Copy(log_); }
    std::vector<int> Overall() const { return Copy(overall_); }
    std::vector<int> File() const { return Copy(file_); }
    std::string LastStep() const {
        std::lock_guard lock(mutex_);
        return step_;
    }

    void SetStepName(const std::string& text) override {
        Note([&] { step_ = text; });
        TPassView::SetStepName(text);
    }
    void AppendLog(const std::string& line) override {
        Note([&] { log_.push_back(line); });
        TPassView::AppendLog(line);
    }
    void ClearLog() override {
        Note([&] { log_.clear(); });
        TPassView::ClearLog();
    }
    void SetOverall(int32_t position, int32_t maximum) override {
        Note([&] { overall_.push_back(position); });
        TPassView::SetOverall(position, maximum);
    }
    void SetFileProgress(int32_t percent) override {
        Note([&] { file_.push_back(percent); });
        TPassView::SetFileProgress(percent);
    }

private:
    template <class F>
    void Note(F&& f) {
        std::lock_guard lock(mutex_);
        f();
    }
    template <class T>
    T Copy(const T& value) const {
        std::lock_guard lock(mutex_);
        return value;
    }

    mutable std::mutex mutex_;
    std::vector<std::string> log_;
    std::vector<int> overall_, file_;
    std::string step_;
};

// Holds the run at one step title until the test opens it.
class TGateView : public TPassView {
public:
    TGateView(TBatchView& next, std::string step) : TPassView(next), step_(std::move(step)) {}
    std::binary_semaphore open{0};

    void SetStepName(const std::string& text) override {
        TPassView::SetStepName(text);
        if (text == step_) open.acquire();
    }

private:
    std::string step_;
};

// A progress bar's values as valueChanged reports them: repeats of the same value show once.
std::vector<int> WithoutRepeats(const std::vector<int>& values) {
    std::vector<int> kept;
    for (int v : values) {
        if (kept.empty() || kept.back() != v) kept.push_back(v);
    }
    return kept;
}

}  // namespace

class BatchWorkerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        QVERIFY(dir_.isValid());
        page_ = std::make_unique<TPage>();
    }
    void cleanup() { page_.reset(); }

    void runArrivesOnTheUiThreadInTheEnginesOrder() {
        std::vector<int> overallSeen, fileSeen;
        bool offThread = false;
        const QThread* uiThread = QThread::currentThread();
        auto onUi = [&](std::vector<int>& into) {
            return [&, uiThread](int value) {
                if (QThread::currentThread() != uiThread) offThread = true;
                into.push_back(value);
            };
        };
        connect(&page_->overall, &QProgressBar::valueChanged, this, onUi(overallSeen));
        connect(&page_->file, &QProgressBar::valueChanged, this, onUi(fileSeen));
        std::vector<std::string> order;
        TQtBatchView view(page_->Widgets(), [&](bool cancelled) {
            if (QThread::currentThread() != uiThread) offThread = true;
            order.push_back(cancelled ? "RunEnded(cancelled)" : "RunEnded");
        });
        TTeeView tee(view);
        TBatchWorker worker(tee);
        std::optional<TBatchResult> result;
        QVERIFY(worker.Start(Settings(), Sources(3), [&](const TBatchResult& r) {
            if (QThread::currentThread() != uiThread) offThread = true;
            QVERIFY(!worker.Running());
            order.push_back("finished");
            result = r;
        }));
        QVERIFY(worker.Running());
        QVERIFY(!worker.Start(Settings(), Sources(1), {}));
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 30000);

        QVERIFY(!offThread);
        QCOMPARE(order, (std::vector<std::string>{"RunEnded", "finished"}));
        QVERIFY(result->Started && !result->Cancelled && !result->Stopped);
        QCOMPARE(result->OutputFiles.size(), size_t{3});
        // The log holds exactly the lines sent since the last ClearLog, in order.
        const std::vector<std::string> sent = tee.Log();
        QVERIFY(sent.size() > 3);
        QCOMPARE(page_->log.toPlainText(), QString::fromStdString(Join(sent)));
        QCOMPARE(overallSeen, WithoutRepeats(tee.Overall()));
        QCOMPARE(fileSeen, WithoutRepeats(tee.File()));
        QCOMPARE(page_->stepName.text(), QString::fromStdString(tee.LastStep()));
        QCOMPARE(page_->stepName.text(), QStringLiteral("Processing Files - Finished"));
        QCOMPARE(page_->overall.value(), 3);
        QCOMPARE(page_->overall.maximum(), 3);
        QVERIFY(!page_->cancel.isEnabled());
    }

    // Cancel finishes the file in hand and starts no other; Stop abandons it.
    void cancelAndStopEndTheRunEarly() {
        for (bool stop : {false, true}) {
            const int count = 40;
            const auto sources = Sources(count, stop ? "s" : "c");
            TQtBatchView view(page_->Widgets());
            // The run waits at the start of file 3 until the window has pressed the button.
            TGateView gate(view, "Processing Files - 3 of " + std::to_string(count));
            TBatchWorker worker(gate);
            std::optional<TBatchResult> result;
            bool ended = false;
            QMetaObject::Connection watch = connect(&page_->overall, &QProgressBar::valueChanged, this, [&](int value) {
                if (value == 2 && !ended) {
                    ended = true;
                    if (stop) {
                        worker.Stop();
                    } else {
                        worker.Cancel();
                    }
                    gate.open.release();
                }
            });
            QVERIFY(worker.Start(Settings(stop ? "s" : "c"), sources,
                                 [&](const TBatchResult& r) { result = r; }));
            QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 60000);
            disconnect(watch);
            QVERIFY(ended);
            QVERIFY(result->Cancelled);
            QCOMPARE(result->Stopped, stop);
            // Cancel lets file 3 finish; Stop abandons it.
            QCOMPARE(result->OutputFiles.size(), static_cast<size_t>(stop ? 2 : 3));
            QVERIFY(result->Outcomes[2] == (stop ? TFileOutcome::NotReached : TFileOutcome::Converted));
            QVERIFY(result->Outcomes[3] == TFileOutcome::NotReached);
        }
    }

    // Closing the window in the middle of a run: the worker goes with it, and nothing it
    // queued arrives later.
    void destroyingTheWorkerStopsTheRun() {
        bool finished = false;
        {
            TQtBatchView view(page_->Widgets());
            TGateView gate(view, "Processing Files - 3 of 40");
            TBatchWorker worker(gate);
            QVERIFY(worker.Start(Settings("d"), Sources(40, "d"), [&](const TBatchResult&) { finished = true; }));
            QTRY_COMPARE(page_->overall.value(), 2);
            // The window goes away with the run still going.
            gate.open.release();
        }
        QTest::qWait(50);
        QVERIFY(!finished);
        QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("d/filename_40.bmp"))));
    }

private:
    struct TPage {
        QLabel stepName, progress;
        QPlainTextEdit log;
        QProgressBar overall, file;
        QPushButton cancel;
        TBatchWidgets Widgets() { return {&stepName, &progress, &log, &overall, &file, &cancel}; }
    };

    static std::string Join(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
        return text;
    }

    TImgSettings Settings(const std::string& out = "out") const {
        TImgSettings settings = DefaultSettings(kPresets[0], (dir_.path() + QLatin1Char('/')).toStdString() + out);
        settings.ImgFormat = ofBMP;
        settings.ImgResize = scCustom;
        settings.ImgWidth = 60;
        settings.ImgHeight = 60;
        return settings;
    }

    std::vector<std::string> Sources(int count, const std::string& stem = "p") const {
        std::vector<std::string> sources;
        for (int i = 0; i < count; ++i) {
            const std::string path = dir_.filePath(QString::fromStdString(stem + std::to_string(i) + ".bmp")).toStdString();
            TImageComponent image;
            image.ImageBuffer().Allocate(120, 90, pk24RGB);
            image.ImageBuffer().Fill(0x3060C0);
            image.SaveImageFile(path);
            sources.push_back(path);
        }
        return sources;
    }

    QTemporaryDir dir_;
    std::unique_ptr<TPage> page_;
};

}  // namespace luma

QTEST_MAIN(luma::BatchWorkerTest)
#include "batch_worker_test.moc"
