// The portable halves of the file services: reasons, temporary names, the injected write
// fault and the bounded reads, shared by the POSIX and the Windows implementation.
#include <cstdio>
#include <cstring>

#include "files_internal.h"

namespace files {
namespace detail {
namespace {

// Negative means no fault is armed. InjectWriteFailureForTesting sets it and TakeInjectedLimit
// uses it up.
long long g_failAfterBytes = -1;

// Lower case only, matching the digits RandomName writes, so a name with upper-case digits does
// not count as one of ours.
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Opens path for reading as OpenRegularFile does, with the reason of any failure.
ReadResult OpenForReading(const char* path, OpenFile& file, char* reason,
                          std::size_t reasonCapacity) {
    // Cleared first, so that a success leaves an empty reason and not the text of an earlier
    // failure.
    SetReason(reason, reasonCapacity, "");
    if (!path || !*path) {
        SetReason(reason, reasonCapacity, "No file name");
        return ReadResult::kFailed;
    }
    unsigned long error = 0;
    FileKind kind = FileKind::kOther;
    const ReadResult result = OpenRegularFile(path, file, kind, error);
    // A path that is not a regular file is described by its kind; the other failures are described
    // by the system's error code.
    if (result == ReadResult::kNotRegular) SetReason(reason, reasonCapacity, NotRegularReason(kind));
    else if (result != ReadResult::kRead) SetReasonFromError(reason, reasonCapacity, error);
    return result;
}

// Fills data[got..capacity) from the file until it ends or the buffer is full.
bool ReadInto(OpenFile& file, unsigned char* data, std::size_t capacity, std::size_t& got,
              char* reason, std::size_t reasonCapacity) {
    // One read may bring fewer bytes than asked for, hence the loop. It starts at the caller's
    // got, so a second call with a larger buffer continues where the first stopped.
    while (got < capacity) {
        unsigned long error = 0;
        const long long n = ReadSome(file, data + got, capacity - got, error);
        if (n < 0) {
            SetReasonFromError(reason, reasonCapacity, error);
            return false;
        }
        // The end of the file is a success; the caller recognises it by got staying below
        // capacity.
        if (n == 0) break;
        got += std::size_t(n);
    }
    return true;
}

}  // namespace

// Does nothing without a buffer; a text that is too long is cut and still zero-terminated.
void SetReason(char* reason, std::size_t capacity, const char* text) {
    if (reason && capacity > 0) std::snprintf(reason, capacity, "%s", text);
}

const char* NotRegularReason(FileKind kind) {
    switch (kind) {
    case FileKind::kDirectory: return "Is a directory";
    case FileKind::kDevice: return "Not a regular file: a device";
    case FileKind::kFifo: return "Not a regular file: a FIFO";
    case FileKind::kSocket: return "Not a regular file: a socket";
    case FileKind::kRegular:
    case FileKind::kOther: break;
    }
    return "Not a regular file";
}

// Turns 8 random bytes into 16 hex digits, high half first: 0xA7 becomes "a7". IsTemporaryName
// checks for this exact form, so the two must change together. Without random bytes, name stays
// untouched.
bool RandomName(char (&name)[17]) {
    unsigned char bytes[8];
    if (!RandomBytes(bytes, sizeof bytes)) return false;
    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        name[2 * i] = kHex[bytes[i] >> 4];
        name[2 * i + 1] = kHex[bytes[i] & 15];
    }
    name[16] = '\0';
    return true;
}

bool IsTemporaryName(const char* name, const char* prefix, const char* suffix) {
    const std::size_t prefixLength = std::strlen(prefix);
    if (std::strncmp(name, prefix, prefixLength) != 0) return false;
    const char* digits = name + prefixLength;
    // A name that is too short fails here at its terminating zero, which is no hex digit, so
    // nothing past its end is read.
    for (int i = 0; i < 16; ++i)
        if (!IsHexDigit(digits[i])) return false;
    return std::strcmp(digits + 16, suffix) == 0;
}

// Returns true when the write is to fail after limit bytes. With 100 armed, a size of 4096 gives
// limit 100 and true; a size of 100 gives the full size and false.
bool TakeInjectedLimit(std::size_t size, std::size_t& limit) {
    limit = size;
    if (g_failAfterBytes < 0) return false;
    const unsigned long long after = static_cast<unsigned long long>(g_failAfterBytes);
    // Disarmed before the comparison, so data too short to reach the fault uses it up as well.
    g_failAfterBytes = -1;
    if (after >= size) return false;
    limit = std::size_t(after);
    return true;
}

}  // namespace detail

namespace {

bool ReplaceNamed(const char* path, const void* data, std::size_t size, bool userFile,
                  char* reason, std::size_t reasonCapacity) {
    detail::SetReason(reason, reasonCapacity, "");
    if (!path || !*path) {
        detail::SetReason(reason, reasonCapacity, "No file name");
        return false;
    }
    return detail::ReplaceWhole(path, data, size, userFile, reason, reasonCapacity);
}

}  // namespace

bool ReplaceFileAtomically(const char* path, const void* data, std::size_t size, char* reason,
                           std::size_t reasonCapacity) {
    return ReplaceNamed(path, data, size, true, reason, reasonCapacity);
}

bool ReplacePrivateFile(const char* path, const void* data, std::size_t size, char* reason,
                        std::size_t reasonCapacity) {
    return ReplaceNamed(path, data, size, false, reason, reasonCapacity);
}

ReadResult ReadRegularFile(const char* path, std::size_t limit, std::string& bytes, char* reason,
                           std::size_t reasonCapacity) {
    bytes.clear();
    detail::OpenFile file;
    const ReadResult opened = detail::OpenForReading(path, file, reason, reasonCapacity);
    if (opened != ReadResult::kRead) return opened;
    // Checked before the buffer is made, so a huge file costs no memory.
    if (file.size > limit) {
        detail::CloseFile(file);
        detail::SetReason(reason, reasonCapacity, "File too large");
        return ReadResult::kTooLarge;
    }
    // The size the system reports sizes the buffer; one byte more shows a file that grew
    // while it was read, which is then read on in steps up to the limit and one byte more.
    std::string buffer(std::size_t(file.size) + 1, '\0');
    std::size_t got = 0;
    ReadResult result = ReadResult::kRead;
    for (;;) {
        if (!detail::ReadInto(file, reinterpret_cast<unsigned char*>(buffer.data()),
                              buffer.size(), got, reason, reasonCapacity)) {
            result = ReadResult::kFailed;
            break;
        }
        // Space left over means the end was reached: a 10-byte file leaves one of its 11 bytes
        // free.
        if (got < buffer.size()) break;
        if (got > limit) {
            detail::SetReason(reason, reasonCapacity, "File too large");
            result = ReadResult::kTooLarge;
            break;
        }
        // Here got is at most limit, so room is at least 1 and the buffer never exceeds limit + 1.
        // With limit 100000 and a growing file first reported as 10 bytes, the buffer goes from 11
        // to 65547 to 100001.
        const std::size_t room = limit - got + 1;
        const std::size_t step = got < 65536 ? 65536 : got;
        buffer.resize(got + (step < room ? step : room));
    }
    detail::CloseFile(file);
    if (result == ReadResult::kRead) {
        // Drops the unused tail, which would otherwise reach the caller as zero bytes.
        buffer.resize(got);
        bytes.swap(buffer);
    }
    return result;
}

ReadResult ReadFileStart(const char* path, void* buffer, std::size_t capacity, std::size_t* got,
                         char* reason, std::size_t reasonCapacity) {
    // Set before anything can fail; after a failed read it stays 0, even if some bytes already
    // reached the buffer.
    if (got) *got = 0;
    detail::OpenFile file;
    const ReadResult opened = detail::OpenForReading(path, file, reason, reasonCapacity);
    if (opened != ReadResult::kRead) return opened;
    std::size_t placed = 0;
    const bool ok = detail::ReadInto(file, static_cast<unsigned char*>(buffer), capacity, placed,
                                     reason, reasonCapacity);
    detail::CloseFile(file);
    if (!ok) return ReadResult::kFailed;
    if (got) *got = placed;
    return ReadResult::kRead;
}

void InjectWriteFailureForTesting(long long bytes) { detail::g_failAfterBytes = bytes; }

}  // namespace files
