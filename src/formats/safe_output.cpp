/*
 * Reads whole regular files into memory, and writes files through a temporary file in the
 * destination's folder that is renamed over the destination only on Commit. ReadWholeFile and
 * CopyFileReplacing open their source through OpenRegularFile, and TFdCloser closes the descriptor
 * when a later step throws. TSafeFileOutput collects writes in buffer_, whose file offset is
 * bufferStart_, and Flush writes it there with pwrite. pos_ and size_ hold the logical position
 * and length. Discard, or the destructor of an uncommitted stream, unlinks the temporary file, and
 * RemoveStaleTempFiles deletes old ones that killed runs left behind.
 */
#include "formats/safe_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

namespace luma {

namespace {

// Once buffer_ reaches this size (256 KiB) it is flushed; the constructor reserves this much, so
// appends below it do not reallocate.
constexpr size_t kOutputBufferSize = 256 * 1024;

// ErrorText("Cannot open file", "a.tif", ENOENT) gives the text Cannot open file "a.tif". followed
// by strerror's text for ENOENT.
std::string ErrorText(const std::string& what, const std::string& fileName, int err) {
    return what + " \"" + fileName + "\". " + std::strerror(err);
}

// Closes a descriptor on every exit path of ReadWholeFile.
struct TFdCloser {
    // -1 means there is nothing to close; setting it hands the descriptor on to whoever keeps it.
    int fd;
    ~TFdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::vector<uint8_t> ReadWholeFile(const std::string& fileName) {
    std::vector<uint8_t> data;
    ReadWholeFile(fileName, data);
    return data;
}

namespace {

// Opens a file for reading, refusing anything but a regular file; `st` receives its status.
// Non-blocking: opening a FIFO would otherwise wait for a writer for ever (a FIFO, device or socket
// never ends or is no picture). On a regular file the flag changes nothing.
int OpenRegularFile(const std::string& fileName, struct stat& st) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw EFileStreamError(ErrorText("Cannot open file", fileName, errno));
    // Closes fd if fstat fails or the file is refused below.
    TFdCloser closer{fd};
    if (::fstat(fd, &st) != 0) throw EFileStreamError(ErrorText("Cannot open file", fileName, errno));
    if (S_ISDIR(st.st_mode)) throw EFileStreamError(ErrorText("Cannot open file", fileName, EISDIR));
    if (!S_ISREG(st.st_mode))
        throw EFileStreamError("Cannot open file \"" + fileName + "\". It is not a regular file");
    // Disarms the closer so the open descriptor goes to the caller, who must close it.
    closer.fd = -1;
    return fd;
}

}  // namespace

void ReadWholeFile(const std::string& fileName, std::vector<uint8_t>& data) {
    // Cleared first, so an open that throws leaves data empty rather than holding the previous
    // contents.
    data.clear();
    struct stat st {};
    const int fd = OpenRegularFile(fileName, st);
    TFdCloser closer{fd};

    // Straight into the buffer: the size the file has now plus room to see its end (it may grow
    // while it is read).
    constexpr size_t kStep = 65536;
    size_t size = 0;
    // The +1 lets a file that did not grow be read without a resize: a 1000-byte file gets 1001
    // bytes of room, the first read returns 1000 and the next one returns 0. A size of 0 starts
    // with 64 KiB.
    data.resize(st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : kStep);
    for (;;) {
        // Growth is the larger of 64 KiB and half the buffer, so a 1 MiB buffer grows by 512 KiB
        // and the number of resizes stays small for growing files.
        if (size == data.size()) data.resize(data.size() + std::max(kStep, data.size() / 2));
        const ssize_t got = ::read(fd, data.data() + size, data.size() - size);
        if (got < 0) {
            if (errno == EINTR) continue;
            // A failed read leaves no partial data behind.
            data.clear();
            throw EFileStreamError(ErrorText("Cannot read file", fileName, errno));
        }
        if (got == 0) break;
        size += static_cast<size_t>(got);
    }
    // Trims the unused room to the bytes actually read.
    data.resize(size);
}

TSafeFileOutput::TSafeFileOutput(const std::string& destination) : destination_(destination) {
    namespace fs = std::filesystem;
    // A destination that is a symbolic link is replaced by the new file: the link's target is
    // never written, so a link planted in an output folder cannot redirect the write.
    struct stat st {};
    // lstat examines a link itself, not its target; only a directory is refused here.
    const bool exists = ::lstat(destination_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        throw EFileStreamError(ErrorText("Cannot create file", destination, EISDIR));

    fs::path folder = destination_.parent_path();
    if (folder.empty()) folder = ".";
    // Shared by every instance and thread; together with random_device and the pid it spreads the
    // names, while O_EXCL is what rules out taking an existing file.
    static std::atomic<uint32_t> counter{0};
    std::random_device seed;
    const std::string stem = std::string(kTempFilePrefix) + destination_.filename().string() + ".";
    int err = 0;
    // Only EEXIST leads to another name; any other error ends the loop and is reported with its
    // errno.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        const uint32_t tag = seed() ^ (counter.fetch_add(1) * 2654435761u) ^
                             static_cast<uint32_t>(::getpid());
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", tag);
        tempPath_ = folder / (stem + suffix + ".part");
        // Mode 0666 under the umask, as a plainly created file would get.
        fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            err = errno;
            if (err != EEXIST) break;
        }
    }
    if (fd_ < 0) throw EFileStreamError(ErrorText("Cannot create file", destination, err));
    // Only a regular destination passes on its permission bits; a failed fchmod is ignored and the
    // file keeps its umask mode.
    if (exists && S_ISREG(st.st_mode)) (void)::fchmod(fd_, st.st_mode & 07777);
    buffer_.reserve(kOutputBufferSize);
}

TSafeFileOutput::~TSafeFileOutput() {
    if (!committed_) Discard();
}

// Writes buffer_ at its own file offset with pwrite, retrying on EINTR and treating a zero-byte
// write as failure. On failure, buffer_ and bufferStart_ stay unchanged.
bool TSafeFileOutput::Flush() {
    size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t put = ::pwrite(fd_, buffer_.data() + done, buffer_.size() - done,
                                     static_cast<off_t>(bufferStart_ + static_cast<int64_t>(done)));
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (put == 0) return false;
        done += static_cast<size_t>(put);
    }
    bufferStart_ += static_cast<int64_t>(buffer_.size());
    buffer_.clear();
    return true;
}

size_t TSafeFileOutput::WriteRaw(const void* data, size_t n) {
    if (fd_ < 0) return 0;
    // Keeps buffer_ holding contiguous bytes that end at pos_; if they do not, the buffer is
    // written out and a new one starts at pos_.
    if (pos_ != bufferStart_ + static_cast<int64_t>(buffer_.size())) {
        if (!Flush()) return 0;
        bufferStart_ = pos_;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    buffer_.insert(buffer_.end(), bytes, bytes + n);
    pos_ += static_cast<int64_t>(n);
    // A write after a seek back only raises size_ when it runs past the old end.
    if (pos_ > size_) size_ = pos_;
    // The n bytes are already buffered, but a failed flush still reports 0.
    if (buffer_.size() >= kOutputBufferSize && !Flush()) return 0;
    return n;
}

bool TSafeFileOutput::SeekRaw(int64_t pos) {
    // Only positions within what was written are allowed, the end (size_) included. The flush
    // comes first because buffer_ is tied to its start offset.
    if (fd_ < 0 || pos < 0 || pos > size_) return false;
    if (!Flush()) return false;
    pos_ = pos;
    bufferStart_ = pos;
    return true;
}

bool TSafeFileOutput::Commit() {
    if (committed_ || fd_ < 0) return false;
    if (Failed()) {
        Discard();
        return false;
    }
    const bool flushed = Flush();
    // errno is saved before close, which may overwrite it; the error reported is the flush's if
    // that failed, else the close's.
    const int flushErr = errno;
    const int closed = ::close(fd_);
    const int closeErr = errno;
    fd_ = -1;
    if (!flushed || closed != 0) {
        Discard();
        throw EFileStreamError(
            ErrorText("Cannot write file", destination_.string(), flushed ? closeErr : flushErr));
    }
    // The temporary file is in the destination's folder, so rename stays on one file system and
    // swaps the destination in one step.
    if (::rename(tempPath_.c_str(), destination_.c_str()) != 0) {
        const int err = errno;
        Discard();
        throw EFileStreamError(ErrorText("Cannot replace file", destination_.string(), err));
    }
    committed_ = true;
    return true;
}

// Clears fd_ and tempPath_, so a second call does nothing.
void TSafeFileOutput::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

void CopyFileReplacing(const std::string& source, const std::string& destination) {
    struct stat st {};
    const int fd = OpenRegularFile(source, st);
    TFdCloser closer{fd};
    // If anything below throws, out's destructor removes the temporary file.
    TSafeFileOutput out(destination);
    std::vector<uint8_t> chunk(1 << 20);
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            throw EFileStreamError(ErrorText("Cannot read file", source, errno));
        }
        if (got == 0) break;
        if (!out.Write(chunk.data(), static_cast<size_t>(got)))
            throw EFileStreamError(ErrorText("Cannot write file", destination, errno ? errno : EIO));
    }
    // Commit throws on its own failures; false here means the stream had already failed.
    if (!out.Commit()) throw EFileStreamError(ErrorText("Cannot write file", destination, EIO));
}

void WriteFileReplacing(const std::string& destination, std::span<const uint8_t> bytes) {
    TSafeFileOutput out(destination);
    // Cleared so that a stale errno is not blamed when the write fails without setting one; EIO
    // stands in then.
    errno = 0;
    if (!out.Write(bytes) || !out.Commit())
        throw EFileStreamError(ErrorText("Cannot write file", destination, errno ? errno : EIO));
}

int RemoveStaleTempFiles(const std::string& folder, std::chrono::seconds maxAge) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    int removed = 0;
    // An error opening or advancing the iterator ends the scan quietly; the count so far is
    // returned.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(kTempFilePrefix) || !name.ends_with(".part")) continue;
        std::error_code statError;
        // Symbolic links are skipped even when they point to a regular file.
        if (!it->is_regular_file(statError) || it->is_symlink(statError)) continue;
        const auto written = fs::last_write_time(it->path(), statError);
        // Files written within maxAge are kept, so a save still writing its temporary file is left
        // alone; a file whose time cannot be read is kept too.
        if (statError || now - written < maxAge) continue;
        if (fs::remove(it->path(), statError)) ++removed;
    }
    return removed;
}

}  // namespace luma
