/*
 * Runs one publish upload on the caller's thread. ApplyProfile copies a server profile onto a
 * TFtpControl. RunUpload wires the control's events to a TUploadSequencer and to the caller's
 * callbacks, then pumps a TFtpEventQueue through the connect, the optional folder change, the
 * uploads and the disconnect. TRecordingCommands sits between the sequencer and the control and
 * records which file is outstanding. The handlers share counters and the result with RunUpload's
 * waits through references to its locals, and each step's progress is measured by counting OnDone
 * events.
 */
#include "ftp/upload_run.h"

#include <charconv>
#include <optional>
#include <utility>
#include <chrono>

#include "ftp/event_queue.h"
#include "ftp/proxy_settings.h"
#include "ftp/publish_list.h"
#include "ftp/transfer_mode.h"
#include "util/paths.h"

namespace luma {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(100);
constexpr int kBadPort = 3;  // libcurl's "URL using bad/illegal format"

// The port of a profile: a decimal number 1..65535, or nothing.
std::optional<int> ProfilePort(const std::string& text) {
    int port = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // "+21", " 21" and "21 " are all refused, as is any value outside the port range.
    if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535) return std::nullopt;
    return port;
}

// Forwards the sequencer's operations to the control, noting the file being sent.
class TRecordingCommands final : public TFtpCommands {
public:
    explicit TRecordingCommands(TFtpControl& control) : control_(control) {}
    void Connect() override { control_.Connect(); }
    void Disconnect() override { control_.Disconnect(); }
    void ChangeFolder(const std::string& remotePath) override { control_.ChangeFolder(remotePath); }
    void UploadFile(const std::string& localPath, TTransferMode mode) override {
        // The OnDone handler clears this, so a non-empty value means the upload is still running.
        sending = localPath;
        // Counts started uploads, so started - 1 is the zero-based position of the current file in
        // upload order.
        ++started;
        control_.UploadFile(localPath, mode);
    }
    void AbortTransfer() override { control_.AbortTransfer(); }

    std::string sending;  // empty when no upload is outstanding
    std::size_t started = 0;

private:
    TFtpControl& control_;
};

}  // namespace

void ApplyProfile(TFtpControl& control, const TProfile& profile) {
    control.Hostname = profile.HostName;
    control.Login = profile.Username;
    control.Password = profile.Password;
    // An invalid Port becomes 0 here; RunUpload refuses such a profile before reaching this call.
    control.Port = ProfilePort(profile.Port).value_or(0);
    control.Timeout = profile.Timeout;
    control.Passive = profile.PassiveMode;
    control.UseTls = profile.UseTls;
    TProxySettings proxy = NoProxy();
    // The firewall is used only when it is named, still stored and loadable; in every other case
    // NoProxy stays.
    if (!profile.Firewall.empty() && FirewallExists(profile.Firewall)) {
        TFirewall firewall;
        if (firewall.LoadFromRegistry(profile.Firewall)) {
            proxy = ProxyFor({firewall.FirewallType, firewall.ProxyServer, firewall.SocksServer,
                              firewall.SocksUserCode, firewall.SocksPassword, firewall.SocksPort});
        }
    }
    control.ProxyType = proxy.proxyType;
    control.ProxyHostname = proxy.hostname;
    control.ProxyLogin = proxy.login;
    control.ProxyPassword = proxy.password;
    control.ProxyPort = proxy.port;
    control.Protocol = 0;
}

TUploadRunResult RunUpload(const TProfile& profile, const std::vector<std::string>& paths,
                           const TUploadRunOptions& options, std::stop_token stop) {
    TUploadRunResult result;
    // The port is checked before any queue or control exists, so a bad port returns at once
    // without a connection attempt.
    if (!ProfilePort(profile.Port)) {
        result.connectError = kBadPort;
        result.connectErrorText = "The port \"" + profile.Port + "\" is not a number from 1 to 65535.";
        return result;
    }

    TFtpEventQueue queue;
    TFtpControl control(queue.Dispatcher());
    ApplyProfile(control, profile);
    control.ListFolders = false;  // nothing shows the remote folder
    // An empty CaFile leaves the control's own setting in place.
    if (!options.CaFile.empty()) control.CaFile = options.CaFile;

    TRecordingCommands commands(control);
    // The binary list is read from the settings folder on every run, so an edited binext.txt takes
    // effect on the next upload.
    TUploadSequencer sequencer(commands, SplitByTransferMode(paths, LoadBinaryExtensions(SettingsFolder())),
                               profile.HostDirName);
    std::size_t dones = 0;
    bool connected = false;
    int lastError = 0;
    std::string lastErrorText;

    control.Events.OnConnected = [&](int code, const std::string& text) {
        // A nonzero code leaves connected false and is copied into the result, which is returned
        // after the first OnDone.
        connected = code == 0;
        result.connectError = code;
        result.connectErrorText = text;
        // The sequencer changes to the profile's folder; only once connected.
        if (connected) sequencer.OnConnected(code, text);
    };
    control.Events.OnDisconnected = [&] { sequencer.OnDisconnected(); };
    control.Events.OnStateChange = [&](int) { sequencer.OnStateChange(control.State()); };
    control.Events.OnFTPReply = [&](const std::string& command, int code, const std::string& text) {
        sequencer.OnFtpReply(text);
        if (options.OnReply) options.OnReply(command, code, text);
    };
    control.Events.OnProgress = [&](int64_t position, int64_t total) {
        sequencer.OnProgress(position, total);
        // Progress is reported only while a file is outstanding, so the caller sees only upload
        // progress.
        if (options.OnProgress && !commands.sending.empty())
            options.OnProgress(commands.sending, commands.started - 1, position, total);
    };
    control.Events.OnDone = [&](int code, const std::string& text) {
        ++dones;
        lastError = code;
        lastErrorText = text;
        // An OnDone for the connect or a folder change finds sending empty, so it counts neither
        // as sent nor as a file result.
        if (!commands.sending.empty()) {
            const std::string path = std::exchange(commands.sending, {});
            if (code == 0) ++result.sent;
            if (options.OnFileDone) options.OnFileDone(path, code, text);
        }
        // This runs after sending was cleared, so an upload the sequencer starts from here is
        // recorded rather than wiped.
        sequencer.OnDone(code, text);
    };

    // Waits for the count of finished operations to reach target, or for a stop request.
    auto waitForDones = [&](std::size_t target) {
        while (dones < target) {
            if (stop.stop_requested()) return false;
            // The queue runs in kPollInterval slices, and the stop request is checked between
            // slices as well as inside the predicate.
            queue.RunUntil([&] { return dones >= target || stop.stop_requested(); }, kPollInterval);
        }
        return true;
    };

    sequencer.Activate();
    // The first OnDone settles the connection attempt; connected then tells how it ended.
    if (!waitForDones(1)) {
        result.interrupted = true;
        return result;
    }
    if (!connected) return result;
    if (!profile.HostDirName.empty()) {
        // With a folder to enter, the second OnDone belongs to the folder change the sequencer
        // starts once connected.
        if (!waitForDones(2)) {
            result.interrupted = true;
            return result;
        }
        if (lastError != 0) {
            // Sending into another folder than the one asked for would publish in the wrong place.
            result.connectError = lastError;
            result.connectErrorText = "Cannot change to the folder \"" + profile.HostDirName + "\": " + lastErrorText;
            return result;
        }
    }
    // Handles the events already queued before the uploads start.
    queue.RunPending();
    sequencer.UploadFilesHere();
    while (!sequencer.Completed()) {
        if (stop.stop_requested()) {
            result.interrupted = true;
            // A true return means a transfer was aborted; the sequencer gets up to five seconds to
            // stop uploading before the result is returned.
            if (sequencer.CancelUpload())
                queue.RunUntil([&] { return !sequencer.Uploading(); }, std::chrono::seconds(5));
            break;
        }
        queue.RunUntil([&] { return sequencer.Completed() || stop.stop_requested(); }, kPollInterval);
    }
    // Failures are copied whether the run completed or was stopped.
    result.failures = sequencer.Failures();
    if (sequencer.Completed()) {
        // The sequencer has asked for the disconnect; let QUIT go out before the control closes.
        const std::size_t target = dones + 1;
        // The wait is capped at two seconds, so a server that never answers QUIT does not hold the
        // result back any longer.
        queue.RunUntil([&] { return dones >= target; }, std::chrono::seconds(2));
    }
    return result;
}

}  // namespace luma
