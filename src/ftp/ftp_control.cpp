#include "ftp/ftp_control.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "ftp/ftp_session.h"

namespace luma {

namespace {

constexpr auto kDestructorGrace = std::chrono::milliseconds(250);
constexpr auto kExitGrace = std::chrono::seconds(3);

// The worker threads. One whose control went away may still be finishing; at program exit each
// gets a few seconds to end (it is aborting, and its QUIT waits at most a second) so that none is
// still inside libcurl while the process tears down. A worker that has ended is joined, not just
// counted: its thread-local state (the TLS library's among it) is freed as the thread exits, which
// must be over before the libraries' own exit handlers free what it points to. Ended threads are
// joined as new ones start, so a long session does not keep their stacks.
class TWorkerThreads {
public:
    static void Start(std::function<void()> work) { Instance().Launch(std::move(work)); }

    ~TWorkerThreads() {
        std::unique_lock lock(state_->mutex);
        state_->ended.wait_for(lock, kExitGrace, [&] { return state_->running == 0; });
        for (TWorker& worker : workers_) {
            if (*worker.done)
                worker.thread.join();
            else
                worker.thread.detach();  // stuck past the grace: left to the process's end
        }
    }

private:
    struct TState {
        std::mutex mutex;
        std::condition_variable ended;
        int running = 0;
    };
    struct TWorker {
        std::thread thread;
        std::shared_ptr<bool> done;  // set under the state's mutex as the work returns
    };

    static TWorkerThreads& Instance() {
        static TWorkerThreads threads;
        return threads;
    }

    void Launch(std::function<void()> work) {
        std::lock_guard lock(state_->mutex);
        std::erase_if(workers_, [](TWorker& worker) {
            if (!*worker.done) return false;
            worker.thread.join();  // past its work: only the thread's own exit is left
            return true;
        });
        auto done = std::make_shared<bool>(false);
        ++state_->running;
        workers_.push_back({std::thread([work = std::move(work), state = state_, done] {
                                work();
                                std::lock_guard ended(state->mutex);
                                *done = true;
                                --state->running;
                                state->ended.notify_all();
                            }),
                            done});
    }

    std::shared_ptr<TState> state_ = std::make_shared<TState>();
    std::vector<TWorker> workers_;
};

bool SameSettings(const TFtpSessionSettings& a, const TFtpSessionSettings& b) {
    return a.host == b.host && a.login == b.login && a.password == b.password && a.port == b.port &&
           a.timeoutSeconds == b.timeoutSeconds && a.passive == b.passive && a.proxyType == b.proxyType &&
           a.proxyHost == b.proxyHost && a.proxyLogin == b.proxyLogin && a.proxyPassword == b.proxyPassword &&
           a.proxyPort == b.proxyPort && a.useTls == b.useTls && a.caFile == b.caFile;
}

}  // namespace

// What the control and its worker thread share. The worker holds it too, so it outlives a control
// whose destructor did not wait for the worker.
struct TFtpControl::TShared : TFtpSessionSink {
    struct TJob {
        TOperation operation;
        std::string argument;
        TTransferMode mode = tmBinary;
        TFtpSessionSettings settings;
        bool listFolders = true;
        uint64_t number = 0;
    };

    TFtpDispatcher dispatcher;
    TFtpControl* control = nullptr;  // valid while *alive, on the owner's thread
    std::shared_ptr<bool> alive;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<TJob> jobs;
    bool stopping = false;
    bool finished = false;
    std::condition_variable finishedSignal;
    uint64_t posted = 0;
    std::atomic<uint64_t> abortThrough{0};  // jobs numbered up to this one are aborted
    std::atomic<bool> stopRequested{false};
    uint64_t running = 0;  // number of the job being run, worker thread only
    bool reconnecting = false;

    // Hands fn to the owner's thread unless the control is going away.
    void Emit(std::function<void(TFtpControl&)> fn) {
        std::lock_guard lock(mutex);
        if (stopping) return;
        dispatcher([alive = alive, control = control, fn = std::move(fn)] {
            if (*alive) fn(*control);
        });
    }

    // TFtpSessionSink, on the worker thread.
    void StateChanged(int state) override {
        Emit([state](TFtpControl& c) {
            const int old = c.state_;
            c.state_ = state;
            if (c.Events.OnStateChange) c.Events.OnStateChange(old);
        });
    }
    void Reply(const std::string& command, int code, const std::string& text) override {
        Emit([command, code, text](TFtpControl& c) {
            if (c.Events.OnFTPReply) c.Events.OnFTPReply(command, code, text);
        });
    }
    void Progress(int64_t position, int64_t total) override {
        Emit([position, total](TFtpControl& c) {
            if (c.Events.OnProgress) c.Events.OnProgress(position, total);
        });
    }
    bool AbortRequested() override {
        if (stopRequested.load()) return true;
        return !reconnecting && abortThrough.load() >= running;
    }

    void Done(const TFtpResult& result) {
        Emit([result](TFtpControl& c) {
            if (c.Events.OnDone) c.Events.OnDone(result.code, result.text);
        });
    }
    void ViewChanged(std::string path, std::vector<TRemoteEntry> entries) {
        Emit([path = std::move(path), entries = std::move(entries)](TFtpControl& c) mutable {
            c.remotePath_ = std::move(path);
            c.entries_ = std::move(entries);
            if (c.Events.OnAfterViewChange) c.Events.OnAfterViewChange();
        });
    }

    void RefreshView(TFtpSession& session, TFtpResult& result, bool list = true) {
        if (!list) {
            ViewChanged(session.RemotePath(), {});
            return;
        }
        std::vector<TRemoteEntry> entries;
        TFtpResult listed = session.List(entries);
        if (listed.Ok()) ViewChanged(session.RemotePath(), std::move(entries));
        if (result.Ok()) result = std::move(listed);
    }

    void Run(std::unique_ptr<TFtpSession>& session, TJob& job) {
        running = job.number;
        if (AbortRequested()) {
            Done({kFtpAborted, "Aborted before it started."});
            return;
        }
        if (job.operation == TOperation::Connect) {
            if (!session || !SameSettings(job.settings, settings)) {
                session.reset();
                settings = job.settings;
                session = std::make_unique<TFtpSession>(settings, *this);
            }
            TFtpResult result = session->Connect();
            if (result.Ok()) RefreshView(*session, result, job.listFolders);
            Emit([result](TFtpControl& c) {
                if (c.Events.OnConnected) c.Events.OnConnected(result.code, result.text);
            });
            Done(result);
            return;
        }
        if (!session) {
            Done({7, "Not connected."});
            return;
        }
        const bool wasConnected = session->Connected();
        TFtpResult result;
        switch (job.operation) {
            case TOperation::Disconnect:
                session->Disconnect();
                if (wasConnected)
                    Emit([](TFtpControl& c) {
                        if (c.Events.OnDisconnected) c.Events.OnDisconnected();
                    });
                break;
            case TOperation::ChangeFolder:
                result = session->ChangeFolder(job.argument);
                if (result.Ok()) RefreshView(*session, result, job.listFolders);
                break;
            case TOperation::MakeFolder: result = session->MakeFolder(job.argument); break;
            case TOperation::Upload: result = session->Upload(job.argument, job.mode); break;
            case TOperation::Refresh: RefreshView(*session, result); break;
            case TOperation::Connect: break;
        }
        if (job.operation != TOperation::Disconnect && wasConnected && !session->Connected()) {
            // An abort closes the connection; make it again so the control is idle, not
            // disconnected, when OnDone arrives. Other losses are left to the next operation.
            if (result.code == kFtpAborted && !stopRequested.load()) {
                reconnecting = true;
                session->Reconnect();  // in the same folder: the next upload goes where this one went
                reconnecting = false;
            }
            if (!session->Connected())
                Emit([](TFtpControl& c) {
                    if (c.Events.OnDisconnected) c.Events.OnDisconnected();
                });
        }
        Done(result);
    }

    void Work() {
        std::unique_ptr<TFtpSession> session;
        for (;;) {
            TJob job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !jobs.empty(); });
                if (stopping) break;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            Run(session, job);
        }
        session.reset();  // QUIT, briefly
        {
            std::lock_guard lock(mutex);
            finished = true;
            finishedSignal.notify_all();
        }
    }

    TFtpSessionSettings settings;
};

TFtpControl::TFtpControl(TFtpDispatcher dispatcher)
    : shared_(std::make_shared<TShared>()), alive_(std::make_shared<bool>(true)) {
    EnsureCurlGlobalInit();
    shared_->dispatcher = std::move(dispatcher);
    shared_->control = this;
    shared_->alive = alive_;
    TWorkerThreads::Start([shared = shared_] { shared->Work(); });
}

TFtpControl::~TFtpControl() {
    *alive_ = false;
    std::unique_lock lock(shared_->mutex);
    shared_->stopping = true;
    shared_->stopRequested = true;
    shared_->jobs.clear();
    shared_->wake.notify_all();
    // Usually the worker ends at once; on a frozen server it ends later, on its own.
    shared_->finishedSignal.wait_for(lock, kDestructorGrace, [&] { return shared_->finished; });
}

void TFtpControl::Post(TOperation operation, std::string argument, TTransferMode mode) {
    TShared::TJob job;
    job.operation = operation;
    job.argument = std::move(argument);
    job.mode = mode;
    job.listFolders = ListFolders;
    if (operation == TOperation::Connect) {
        job.settings.host = Hostname;
        job.settings.login = Login;
        job.settings.password = Password;
        job.settings.port = Port;
        job.settings.timeoutSeconds = Timeout;
        job.settings.passive = Passive;
        job.settings.proxyType = ProxyType;
        job.settings.proxyHost = ProxyHostname;
        job.settings.proxyLogin = ProxyLogin;
        job.settings.proxyPassword = ProxyPassword;
        job.settings.proxyPort = ProxyPort;
        job.settings.useTls = UseTls;
        job.settings.caFile = CaFile;
    }
    std::lock_guard lock(shared_->mutex);
    job.number = ++shared_->posted;
    shared_->jobs.push_back(std::move(job));
    shared_->wake.notify_one();
}

void TFtpControl::Connect() { Post(TOperation::Connect); }
void TFtpControl::Disconnect() { Post(TOperation::Disconnect); }
void TFtpControl::ChangeFolder(const std::string& remotePath) { Post(TOperation::ChangeFolder, remotePath); }
void TFtpControl::MakeFolder(const std::string& remotePath) { Post(TOperation::MakeFolder, remotePath); }
void TFtpControl::UploadFile(const std::string& localPath, TTransferMode mode) {
    Post(TOperation::Upload, localPath, mode);
}
void TFtpControl::RefreshView() { Post(TOperation::Refresh); }

void TFtpControl::AbortTransfer() {
    std::lock_guard lock(shared_->mutex);
    shared_->abortThrough = shared_->posted;
}

}  // namespace luma
