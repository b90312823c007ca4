// The few file services the portable core needs that the C++ standard library lacks.
// posix/files.cpp and win32/files.cpp define them; the build picks one.
#pragma once

#include <cstddef>

namespace files {

// Writes data to a new, exclusively created temporary file beside path, flushes it to the
// disk and renames it over path, so that a crash or a full disk leaves either the old file
// or the new one whole. On failure the temporary file is removed, path is untouched, and
// reason (when given) receives a short description such as "No space left on device".
bool ReplaceFileAtomically(const char* path, const void* data, std::size_t size,
                           char* reason = nullptr, std::size_t reasonCapacity = 0);

// Creates a new, empty file with an unpredictable name that ends in suffix, in the user's
// temporary folder, exclusively (never opening a file that already exists) and readable by
// the user only. Writes its full path into path. Returns false when none could be created
// or the path does not fit.
bool CreateUniqueTempFile(const char* suffix, char* path, std::size_t capacity);

// Creates a directory and its missing parents, new ones readable by the user only. True
// when it exists afterwards.
bool MakeDirectories(const char* path);

// Test hook: the next ReplaceFileAtomically fails after writing `bytes` bytes of its
// temporary file, as a full disk would. A negative value turns the fault off.
void InjectWriteFailureForTesting(long long bytes);

}  // namespace files
