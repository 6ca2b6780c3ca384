#include "ftp/ftp_session.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <utility>

#include "ftp/ftp_wire.h"
#include "ftp/proxy_settings.h"
#include "ftp/text_line_ends.h"

namespace luma {

namespace {

constexpr int kStateDisconnected = 0;
constexpr int kStateConnecting = 1;
constexpr int kStateDataConnect = 6;
constexpr std::size_t kMaxListingBytes = 64u << 20;
constexpr int kLongestWaitMs = 10;
constexpr auto kProgressInterval = std::chrono::milliseconds(40);

struct TCurlSlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using TCurlSlist = std::unique_ptr<curl_slist, TCurlSlistDeleter>;

struct TFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

bool HoldsLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

TFtpResult Refused(std::string text) { return {CURLE_BAD_FUNCTION_ARGUMENT, std::move(text)}; }

}  // namespace

void EnsureCurlGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The libcurl handle with everything its callbacks work on.
struct TFtpSession::THandle {
    CURL* curl = nullptr;
    CURLM* multi = nullptr;  // holds the connection between transfers
    TFtpSessionSink* sink = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    int state = kStateDisconnected;
    std::string lastCommand;  // masked
    std::string lastWord;
    TFtpReplyAssembler replies;
    std::string remotePath;  // the folder of the last 257 reply to PWD
    // The reply to the last command with this word (a quoted CWD or MKD whose refusal we read
    // ourselves, so that libcurl keeps the connection).
    std::string watchWord;
    int watchCode = 0;
    std::string watchText;

    // Upload in progress.
    TFile file;
    bool textMode = false;
    TCrlfEncoder encoder;
    std::vector<char> readBuffer;
    int64_t fileSize = 0;
    int64_t position = 0;
    int64_t lastReported = -1;
    std::chrono::steady_clock::time_point lastReportTime;

    // Listing in progress.
    std::string listing;

    ~THandle() {
        if (curl) curl_easy_cleanup(curl);
        if (multi) curl_multi_cleanup(multi);
    }

    void SetState(int newState) {
        if (newState == state) return;
        state = newState;
        sink->StateChanged(newState);
    }

    void OnSent(std::string_view line) {
        const std::string word = FtpCommandWord(line);
        if (word.empty()) return;
        lastWord = word;
        lastCommand = MaskedCommand(line);
        if (std::optional<int> next = FtpStateForCommand(word)) SetState(*next);
    }

    void OnReceived(std::string_view chunk) {
        for (bool complete = replies.Add(chunk); complete; complete = replies.Add({})) {
            if (!watchWord.empty() && lastWord == watchWord) {
                watchCode = replies.Code();
                watchText = replies.Text();
            }
            if (replies.Code() == 257 && lastWord == "PWD")
                if (std::optional<std::string> folder = FolderFromPwdReply(replies.Text())) remotePath = *folder;
            sink->Reply(lastCommand, replies.Code(), replies.Text());
        }
    }

    void OnInfo(std::string_view text) {
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        if (text.starts_with("Trying ") || text.starts_with("Connecting to ")) {
            const bool dataChannel = lastWord == "EPSV" || lastWord == "PASV";
            if (!dataChannel) {
                // A new control connection: its greeting answers no command.
                lastWord.clear();
                lastCommand.clear();
            }
            SetState(dataChannel ? kStateDataConnect : kStateConnecting);
        }
    }

    // A few reports a second are all a progress bar needs; each one wakes the owner's thread.
    void ReportProgress(bool force) {
        if (position == lastReported) return;
        const auto now = std::chrono::steady_clock::now();
        if (!force && lastReported >= 0 && now - lastReportTime < kProgressInterval) return;
        lastReported = position;
        lastReportTime = now;
        sink->Progress(position, fileSize);
    }

    std::size_t Read(char* buffer, std::size_t size) {
        if (!file) return 0;
        std::size_t produced;
        if (textMode) {
            // Every byte may grow into two: read at most half of what fits.
            readBuffer.resize(size / 2);
            const std::size_t got = std::fread(readBuffer.data(), 1, readBuffer.size(), file.get());
            produced = encoder.Encode(readBuffer.data(), got, buffer);
            position += static_cast<int64_t>(got);
        } else {
            produced = std::fread(buffer, 1, size, file.get());
            position += static_cast<int64_t>(produced);
        }
        if (produced == 0 && std::ferror(file.get())) return CURL_READFUNC_ABORT;
        ReportProgress(produced == 0 || position == fileSize);
        return produced;
    }

    static int Debug(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
        auto* self = static_cast<THandle*>(user);
        const std::string_view text(data, size);
        switch (type) {
            case CURLINFO_HEADER_OUT: self->OnSent(text); break;
            case CURLINFO_HEADER_IN: self->OnReceived(text); break;
            case CURLINFO_TEXT: self->OnInfo(text); break;
            default: break;
        }
        return 0;
    }

    static int XferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<THandle*>(user)->sink->AbortRequested() ? 1 : 0;
    }

    static std::size_t ReadCallback(char* buffer, std::size_t size, std::size_t count, void* user) {
        return static_cast<THandle*>(user)->Read(buffer, size * count);
    }

    static std::size_t WriteListing(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<THandle*>(user);
        const std::size_t bytes = size * count;
        if (self->listing.size() + bytes > kMaxListingBytes) return 0;  // ends the transfer with an error
        self->listing.append(data, bytes);
        return bytes;
    }
};

TFtpSession::TFtpSession(TFtpSessionSettings settings, TFtpSessionSink& sink)
    : settings_(std::move(settings)), sink_(sink), handle_(std::make_unique<THandle>()) {
    EnsureCurlGlobalInit();
    handle_->sink = &sink_;
    handle_->curl = curl_easy_init();
    handle_->multi = curl_multi_init();
    ApplyConnectionOptions();
}

// QUIT waits for the server's reply: never long here, even when the server has stopped answering.
TFtpSession::~TFtpSession() { Close(1); }

void TFtpSession::Close(long replyTimeoutSeconds) {
    if (!alive_) return;
    CURL* curl = handle_->curl;
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, replyTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    Perform(UrlFor("", true));
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 0L);
    ApplyConnectionOptions();
    alive_ = false;
    handle_->lastWord.clear();
    handle_->lastCommand.clear();
    handle_->SetState(kStateDisconnected);
}

void TFtpSession::ApplyConnectionOptions() {
    CURL* curl = handle_->curl;
    if (!curl) return;
    const long timeout = settings_.timeoutSeconds > 0 ? std::min(settings_.timeoutSeconds, 65535) : 60;
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, handle_->errorBuffer);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &THandle::Debug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, handle_.get());
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &THandle::XferInfo);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, handle_.get());
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &THandle::ReadCallback);
    curl_easy_setopt(curl, CURLOPT_READDATA, handle_.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &THandle::WriteListing);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, handle_.get());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_USERNAME, settings_.login.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, settings_.password.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    // A data phase that stalls: below one byte a second for the whole time-out.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeout);
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));

    const int proxyKind = settings_.proxyType;
    const bool proxied = proxyKind != pkNone;
    // In active mode the server would open the data connection straight to us, around the proxy.
    if (settings_.passive || proxied) curl_easy_setopt(curl, CURLOPT_FTPPORT, nullptr);
    else curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
    if (proxied) {
        long type = CURLPROXY_HTTP;
        if (proxyKind == pkSocks) type = CURLPROXY_SOCKS4;
        else if (proxyKind == pkSocks4A) type = CURLPROXY_SOCKS4A;
        else if (proxyKind == pkSocks5) type = CURLPROXY_SOCKS5;
        curl_easy_setopt(curl, CURLOPT_PROXY, settings_.proxyHost.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(settings_.proxyPort));
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE, type);
        if (type == CURLPROXY_HTTP) curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, 1L);
        if (!settings_.proxyLogin.empty()) {
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, settings_.proxyLogin.c_str());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, settings_.proxyPassword.c_str());
        }
    }
    if (settings_.useTls) {
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(curl, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!settings_.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, settings_.caFile.c_str());
    }
}

std::string TFtpSession::UrlFor(const std::string& remotePath, bool folder) const {
    std::string host = settings_.host;
    if (host.find(':') != std::string::npos && !host.starts_with("[")) host = "[" + host + "]";
    std::string url = "ftp://" + host + ":" + std::to_string(settings_.port) + "/";
    // A leading "/" is written as %2F: the path is then taken from the server's top, not from the
    // login folder.
    std::size_t begin = 0;
    if (remotePath.starts_with("/")) {
        url += "%2F";
        begin = 1;
    }
    while (begin < remotePath.size()) {
        std::size_t end = remotePath.find('/', begin);
        if (end == std::string::npos) end = remotePath.size();
        const std::string segment = remotePath.substr(begin, end - begin);
        if (!segment.empty()) {
            char* escaped = curl_easy_escape(handle_->curl, segment.data(), static_cast<int>(segment.size()));
            if (escaped) {
                url += escaped;
                curl_free(escaped);
            }
            if (end < remotePath.size() || folder) url += '/';
        }
        begin = end + 1;
    }
    if (folder && !url.ends_with("/")) url += '/';
    return url;
}

namespace {

// Errors after which the control connection cannot be trusted any more, although libcurl may
// still hold its socket.
bool LosesConnection(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_CONNECT:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_LOGIN_DENIED:
        case CURLE_ABORTED_BY_CALLBACK:
            return true;
        default:
            return false;
    }
}

}  // namespace

TFtpResult TFtpSession::Perform(const std::string& url, bool readsFolder) {
    CURL* curl = handle_->curl;
    CURLM* multi = handle_->multi;
    if (!curl || !multi) return {CURLE_OUT_OF_MEMORY, "The connection could not be set up."};
    handle_->errorBuffer[0] = '\0';
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, alive_ ? 0L : 1L);
    curl_multi_add_handle(multi, curl);
    CURLcode code = CURLE_FAILED_INIT;
    for (bool done = false; !done;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) break;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == curl) {
                code = message->data.result;
                done = true;
            }
        }
        if (done || running == 0) break;
        // Between a passive reply and its data connection libcurl may have neither a socket nor a
        // timer to wait for, and would sleep a whole second: wake up often instead.
        curl_multi_poll(multi, nullptr, 0, kLongestWaitMs, nullptr);
    }
    // Whether the connection is still there can only be asked while the handle is in the multi.
    curl_socket_t socket = CURL_SOCKET_BAD;
    alive_ = !LosesConnection(code) && curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
             socket != CURL_SOCKET_BAD;
    curl_multi_remove_handle(multi, curl);
    // A fresh login reads the server's start folder; only logging in and changing folders move
    // RemotePath, so a connection made again under another operation keeps the folder in use.
    if (readsFolder) remotePath_ = handle_->remotePath;
    EndOperation();
    if (code == CURLE_OK) return {};
    std::string text = handle_->errorBuffer[0] ? handle_->errorBuffer : curl_easy_strerror(code);
    return {static_cast<int>(code), std::move(text)};
}

// Runs one quoted command whose refusal is reported as an error without losing the connection.
TFtpResult TFtpSession::Command(const std::string& command, const std::string& word, bool thenPwd) {
    if (HoldsLineBreak(command)) return Refused("A folder name cannot hold a line break.");
    // "*" lets libcurl go on after a refusal; the reply tells what happened.
    TCurlSlist commands(curl_slist_append(nullptr, ("*" + command).c_str()));
    if (thenPwd) curl_slist_append(commands.get(), "PWD");
    handle_->watchWord = word;
    handle_->watchCode = 0;
    handle_->watchText.clear();
    curl_easy_setopt(handle_->curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(handle_->curl, CURLOPT_QUOTE, commands.get());
    const std::string folder = remotePath_;
    TFtpResult result = Perform(UrlFor("", true), thenPwd);
    handle_->watchWord.clear();
    if (result.Ok() && handle_->watchCode >= 400) {
        // Refused: the PWD after it names the server's working folder, which need not be ours.
        remotePath_ = folder;
        return {CURLE_QUOTE_ERROR, handle_->watchText};
    }
    return result;
}

void TFtpSession::EndOperation() {
    CURL* curl = handle_->curl;
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl, CURLOPT_QUOTE, nullptr);
    curl_easy_setopt(curl, CURLOPT_PREQUOTE, nullptr);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
    handle_->file.reset();
    handle_->SetState(alive_ ? kFtpStateIdle : kStateDisconnected);
}

TFtpResult TFtpSession::Connect() {
    curl_easy_setopt(handle_->curl, CURLOPT_NOBODY, 1L);
    return Perform(UrlFor("", true), true);
}

TFtpResult TFtpSession::Reconnect() {
    curl_easy_setopt(handle_->curl, CURLOPT_NOBODY, 1L);
    return Perform(UrlFor("", true), false);
}

TFtpResult TFtpSession::ChangeFolder(const std::string& path) { return Command("CWD " + path, "CWD", true); }

TFtpResult TFtpSession::MakeFolder(const std::string& path) { return Command("MKD " + path, "MKD", false); }

TFtpResult TFtpSession::List(std::vector<TRemoteEntry>& entries) {
    handle_->listing.clear();
    TFtpResult result = Perform(UrlFor(remotePath_, true));
    if (result.Ok()) entries = ParseRemoteListing(handle_->listing);
    handle_->listing.clear();
    handle_->listing.shrink_to_fit();
    return result;
}

TFtpResult TFtpSession::Upload(const std::string& localPath, TTransferMode mode) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path local(localPath);
    const auto size = fs::file_size(local, error);
    if (error || !fs::is_regular_file(local, error)) return {CURLE_READ_ERROR, "Cannot read " + localPath};
    const std::string name = local.filename().string();
    if (HoldsLineBreak(name)) return Refused("A file name cannot hold a line break.");
    handle_->file.reset(std::fopen(localPath.c_str(), "rb"));
    if (!handle_->file) return {CURLE_READ_ERROR, "Cannot read " + localPath};
    handle_->textMode = mode == tmText;
    handle_->encoder = {};
    handle_->fileSize = static_cast<int64_t>(size);
    handle_->position = 0;
    handle_->lastReported = -1;

    CURL* curl = handle_->curl;
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // Each upload names its own type right before STOR. libcurl's ASCII mode would add a CR before
    // every LF, doubling an existing CRLF, and it remembers the type it last sent, so it is left
    // in binary mode and never told about our TYPE A. Text has its line ends made CRLF by the
    // read callback, so its length on the wire is not known beforehand.
    TCurlSlist type(curl_slist_append(nullptr, handle_->textMode ? "TYPE A" : "TYPE I"));
    curl_easy_setopt(curl, CURLOPT_PREQUOTE, type.get());
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE,
                     static_cast<curl_off_t>(handle_->textMode ? -1 : handle_->fileSize));
    const std::string folder = remotePath_.empty() || remotePath_.ends_with("/") ? remotePath_ : remotePath_ + "/";
    TFtpResult result = Perform(UrlFor(folder + name, false));
    handle_->readBuffer = {};
    return result;
}

void TFtpSession::Disconnect() {
    Close(settings_.timeoutSeconds > 0 ? std::min(settings_.timeoutSeconds, 65535) : 60);
    handle_->SetState(kStateDisconnected);
}

}  // namespace luma
