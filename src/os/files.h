// The few file services the portable core needs that the C++ standard library lacks.
// files_posix.cpp and files_win32.cpp define them; the build picks one. What the two share
// is written once, in files_common.cpp.
#pragma once

#include <cstddef>
#include <string>

namespace files {

// What a path names, where it matters that it is not a regular file.
enum class FileKind { kRegular, kDirectory, kDevice, kFifo, kSocket, kOther };

// Writes data to a new, exclusively created temporary file beside path, flushes it to the
// disk and renames it over path, so that a crash or a full disk leaves either the old file
// or the new one whole. On failure the temporary file is removed, path is untouched, and
// reason (when given) receives a short description such as "No space left on device".
// Only a regular file is replaced: a path that names a directory, a device, a FIFO or a
// socket is refused and never touched, and so is a symbolic link that leads nowhere or in
// a loop. A link to a regular file is followed, so that the file it leads to is replaced and
// the link stays. A file that the user could not open for writing (mode 0444, the read-only
// attribute) is refused as the system would refuse it; root keeps its power over modes.
// A replaced file keeps its mode, and on POSIX its owner and group too when the saving
// program may give them (root saving a user's file leaves it the user's).
// Each save also removes the temporary files that killed saves left in the folder.
bool ReplaceFileAtomically(const char* path, const void* data, std::size_t size,
                           char* reason = nullptr, std::size_t reasonCapacity = 0);

// Like ReplaceFileAtomically, for a file of our own in a shared folder (the preview page):
// the path itself is replaced whatever it names, a symbolic link planted there is never
// followed, and the new file is readable by the user only.
bool ReplacePrivateFile(const char* path, const void* data, std::size_t size,
                        char* reason = nullptr, std::size_t reasonCapacity = 0);

// Reads only regular files, and never waits on one that is not: the path is opened once
// without blocking, checked through the open handle and read from that same handle.
enum class ReadResult {
    kRead,
    kMissing,     // no such file
    kNotRegular,  // a directory, a device, a FIFO or a socket: refused at once
    kTooLarge,    // more bytes than the caller takes
    kFailed,      // there, but it could not be opened or read
};
// The whole file into bytes, when it holds at most limit bytes; kTooLarge, reading nothing,
// when it holds more. reason (when given) receives a short description of any other result.
ReadResult ReadRegularFile(const char* path, std::size_t limit, std::string& bytes,
                           char* reason = nullptr, std::size_t reasonCapacity = 0);
// The first bytes of the file, up to capacity; a longer file is no error. *got receives the
// number of bytes placed (0 when the result is not kRead).
ReadResult ReadFileStart(const char* path, void* buffer, std::size_t capacity, std::size_t* got,
                         char* reason = nullptr, std::size_t reasonCapacity = 0);

// Creates a new, empty file with an unpredictable name that ends in suffix, in the user's
// temporary folder, exclusively (never opening a file that already exists) and readable by
// the user only. Writes its full path into path. Returns false when none could be created
// or the path does not fit.
bool CreateUniqueTempFile(const char* suffix, char* path, std::size_t capacity);

// Removes what CreateUniqueTempFile made with this suffix in the user's temporary folder and
// a killed session left there: only the exact names it makes, only regular files, only the
// user's own, and only those not written for olderThanSeconds.
void RemoveStaleUniqueTempFiles(const char* suffix, long long olderThanSeconds);

// An advisory lock among our programs on the read, change and write of one file, such as
// the settings file that two programs may save as they close: held on a lock file beside it
// (path + ".lock") from construction to destruction. The file itself is replaced by the save,
// so it cannot carry the lock. The wait is bounded: after timeoutMilliseconds, or when no
// lock file can be made, the lock is not held and the caller goes on alone.
class UpdateLock {
public:
    UpdateLock(const char* path, int timeoutMilliseconds);
    ~UpdateLock();
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;
    bool held() const { return handle_ != -1; }

private:
    long long handle_ = -1;
};

// Creates a directory and its missing parents, new ones readable by the user only. True
// when it exists afterwards.
bool MakeDirectories(const char* path);

// Paths are UTF-8 on every system; Windows takes them through its wide-character calls.
// Removes a file, as std::remove does; true when it was removed.
bool RemoveFile(const char* path);

// Test hook: the next ReplaceFileAtomically fails after writing `bytes` bytes of its
// temporary file, as a full disk would. A negative value turns the fault off.
void InjectWriteFailureForTesting(long long bytes);

}  // namespace files
