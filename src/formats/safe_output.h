#pragma once
// File access for the I/O object: reading a whole file into memory, and writing a file so that a
// failed write never destroys the file it was meant to replace.
//
// TSafeFileOutput writes into a new temporary file in the destination's folder. Commit() flushes
// it and renames it over the destination (an existing destination's permission bits are kept;
// a new file gets the usual mode under the process umask). Without Commit() - a writer that
// aborted or threw - the destructor removes the temporary file and the destination stays as it
// was. A destination that is a symbolic link is replaced by the new file; its target is never
// written. The temporary file is hidden and named with kTempFilePrefix, so that stale ones left by
// a killed run can be told from anything else.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/byte_io.h"

namespace luma {

// A file could not be opened, created, written or replaced (the message names the file and the
// system's reason).
class EFileStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The start of every temporary file name: ".lumatrans-" + the destination's name + ".XXXXXXXX.part".
inline constexpr const char* kTempFilePrefix = ".lumatrans-";

// Reads the whole file; throws EFileStreamError when it cannot be opened or read.
std::vector<uint8_t> ReadWholeFile(const std::string& fileName);
// The same into `data`, whose memory is reused (what it held is replaced).
void ReadWholeFile(const std::string& fileName, std::vector<uint8_t>& data);

class TSafeFileOutput final : public TOutputStream {
public:
    // Creates the temporary file beside `destination`; throws EFileStreamError on failure.
    explicit TSafeFileOutput(const std::string& destination);
    ~TSafeFileOutput() override;
    TSafeFileOutput(const TSafeFileOutput&) = delete;
    TSafeFileOutput& operator=(const TSafeFileOutput&) = delete;

    // Flushes, closes and renames over the destination; throws EFileStreamError on failure
    // (the temporary file is then removed). Returns false without replacing anything when the
    // stream failed earlier.
    bool Commit();
    // Removes the temporary file now (also done by the destructor when not committed).
    void Discard();

    int64_t Position() const override { return pos_; }
    const std::filesystem::path& TempPath() const { return tempPath_; }

protected:
    size_t WriteRaw(const void* data, size_t n) override;
    bool SeekRaw(int64_t pos) override;

private:
    bool Flush();

    std::filesystem::path destination_;
    std::filesystem::path tempPath_;
    int fd_ = -1;
    std::vector<uint8_t> buffer_;  // bytes not yet written to the file
    int64_t bufferStart_ = 0;      // file offset of buffer_[0]
    int64_t pos_ = 0;              // logical write position
    int64_t size_ = 0;             // logical file size
    bool committed_ = false;
};

// Copies source to destination through a temporary file renamed into place: the old destination
// is replaced only by a complete copy, and a failed copy leaves neither a partial file nor a
// missing old one. Throws EFileStreamError.
void CopyFileReplacing(const std::string& source, const std::string& destination);

// Writes `bytes` as the whole of `destination` the same way (an output encoded in memory first).
// Throws EFileStreamError.
void WriteFileReplacing(const std::string& destination, std::span<const uint8_t> bytes);

// Removes our temporary files (kTempFilePrefix ... ".part") older than maxAge from folder, left
// there by a run that was killed during a save; returns how many went.
int RemoveStaleTempFiles(const std::string& folder, std::chrono::seconds maxAge = std::chrono::hours(24));

}  // namespace luma
