// What files_posix.cpp and files_win32.cpp share: the portable halves of the file services,
// written once in files_common.cpp, and the few calls each system answers in its own way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files.h"

namespace files::detail {

// ---- Portable, in files_common.cpp -------------------------------------------------------

void SetReason(char* reason, std::size_t capacity, const char* text);
// The reason given for a target or a source that is there but is not a regular file.
const char* NotRegularReason(FileKind kind);

// 16 hexadecimal digits from 64 random bits: too many names to guess or to pre-create.
// False when the system's generator gave nothing.
bool RandomName(char (&name)[17]);
// Whether a name in a folder is one of our temporary files: prefix, 16 hexadecimal digits,
// suffix. Nothing the user names is that, so such a file is ours to remove once stale.
bool IsTemporaryName(const char* name, const char* prefix, const char* suffix);
// The prefix of CreateUniqueTempFile's names in the temporary folder.
constexpr const char* kUniqueTempPrefix = "mirvo-";
// A temporary file older than this is left over from a save that was killed: no save takes
// that long, so removing it never races a save that is still running.
constexpr long long kStaleSeconds = 60;

// How many of `size` bytes the next write may put down before the injected fault, if one is
// armed; arming is for one save only. Returns size and false when no fault is armed.
bool TakeInjectedLimit(std::size_t size, std::size_t& limit);

// ---- Per system, in files_posix.cpp or files_win32.cpp -----------------------------------

bool RandomBytes(void* data, std::size_t size);
// The system's text for one of its error codes (errno, or GetLastError on Windows).
void SetReasonFromError(char* reason, std::size_t capacity, unsigned long error);

// A file opened for reading by OpenRegularFile: the handle and the size the system reports.
struct OpenFile {
    std::intptr_t handle = -1;
    unsigned long long size = 0;
};
// Opens path for reading without waiting on it (a FIFO or a device never blocks the open)
// and checks through the open handle that it is a regular file. kRead with file open, or
// the reason it is not: kind set for kNotRegular, error for kFailed and kMissing.
ReadResult OpenRegularFile(const char* path, OpenFile& file, FileKind& kind,
                           unsigned long& error);
// Up to size bytes from the file's current position: the count, 0 at the end, -1 on an
// error (set).
long long ReadSome(OpenFile& file, void* data, std::size_t size, unsigned long& error);
void CloseFile(OpenFile& file);

// Replaces path (named, not empty) with the data through a new temporary file beside it. userFile: the target
// is the user's own file, so a link to a regular file is followed and write protection is
// honoured; otherwise (a private file of ours) the path itself is replaced, never followed.
bool ReplaceWhole(const char* path, const void* data, std::size_t size, bool userFile,
                  char* reason, std::size_t reasonCapacity);

}  // namespace files::detail
