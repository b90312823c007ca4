// File services on Windows: atomic replacement, safe reads, private temporary files,
// directories. Paths arrive as UTF-8 and reach Windows through its wide-character calls.
#define _CRT_RAND_S
#include <stdlib.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "files.h"
#include "files_internal.h"
#include "wide_text.h"

namespace files {
namespace {

std::wstring Wide(const std::string& utf8) { return text::Utf8ToWide(utf8); }

std::string Utf8(const wchar_t* wide, std::size_t length) {
    return text::WideToUtf8(std::wstring_view(wide, length));
}

}  // namespace

namespace detail {

bool RandomBytes(void* data, std::size_t size) {
    auto* out = static_cast<unsigned char*>(data);
    for (std::size_t i = 0; i < size; i += 4) {
        unsigned int value = 0;
        if (rand_s(&value) != 0) return false;
        for (std::size_t b = 0; b < 4 && i + b < size; ++b) out[i + b] = (value >> (8 * b)) & 0xff;
    }
    return true;
}

void SetReasonFromError(char* reason, std::size_t capacity, unsigned long error) {
    if (!reason || capacity == 0) return;
    char text[256] = "";
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, text, sizeof text, nullptr);
    // System messages end in ".\r\n", which does not belong inside a message box line.
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                          text[length - 1] == '.' || text[length - 1] == ' '))
        text[--length] = '\0';
    if (length == 0) std::snprintf(text, sizeof text, "Windows error %lu", error);
    SetReason(reason, capacity, text);
}

namespace {

// Opens what path names in a way that never waits: a pipe or a device opens at once, a
// folder opens too (for its attributes), and nothing is read.
HANDLE OpenWithoutWaiting(const char* path, DWORD access) {
    return CreateFileW(Wide(path).c_str(), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// What an open handle names; the attributes are those of a file on a disk.
FileKind KindOf(HANDLE file, DWORD& attributes) {
    attributes = 0;
    const DWORD type = GetFileType(file);
    if (type == FILE_TYPE_PIPE) return FileKind::kFifo;
    if (type == FILE_TYPE_CHAR) return FileKind::kDevice;
    if (type != FILE_TYPE_DISK) return FileKind::kOther;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return FileKind::kOther;
    attributes = info.dwFileAttributes;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::kDirectory;
    return FileKind::kRegular;
}

bool IsMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

ReadResult OpenRegularFile(const char* path, OpenFile& file, FileKind& kind,
                           unsigned long& error) {
    HANDLE handle = OpenWithoutWaiting(path, GENERIC_READ);
    if (handle == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return IsMissing(error) ? ReadResult::kMissing : ReadResult::kFailed;
    }
    DWORD attributes = 0;
    LARGE_INTEGER size{};
    kind = KindOf(handle, attributes);
    if (kind != FileKind::kRegular || !GetFileSizeEx(handle, &size)) {
        CloseHandle(handle);
        return ReadResult::kNotRegular;
    }
    file.handle = reinterpret_cast<std::intptr_t>(handle);
    file.size = static_cast<unsigned long long>(size.QuadPart);
    return ReadResult::kRead;
}

long long ReadSome(OpenFile& file, void* data, std::size_t size, unsigned long& error) {
    const DWORD chunk = DWORD(size > 0x10000000 ? 0x10000000 : size);
    DWORD done = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(file.handle), data, chunk, &done, nullptr)) {
        error = GetLastError();
        return -1;
    }
    return done;
}

void CloseFile(OpenFile& file) {
    if (file.handle != -1) CloseHandle(reinterpret_cast<HANDLE>(file.handle));
    file.handle = -1;
}

}  // namespace detail

namespace {

using detail::SetReason;
using detail::SetReasonFromError;

constexpr const char* kTemporaryPrefix = "~mirvo-";

// Creates a file that did not exist before and returns its handle, or INVALID_HANDLE_VALUE
// with the last error set.
HANDLE CreateExclusive(const std::string& prefix, const char* suffix, std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[17];
        if (!detail::RandomName(name)) {
            SetLastError(ERROR_GEN_FAILURE);
            return INVALID_HANDLE_VALUE;
        }
        path = prefix + name + suffix;
        HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return file;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE file, const unsigned char* data, std::size_t size, DWORD& error) {
    std::size_t limit = size;
    const bool injected = detail::TakeInjectedLimit(size, limit);
    std::size_t written = 0;
    while (written < limit) {
        DWORD chunk = DWORD(limit - written > 0x10000000 ? 0x10000000 : limit - written);
        DWORD done = 0;
        if (!WriteFile(file, data + written, chunk, &done, nullptr) || done == 0) {
            error = GetLastError();
            return false;
        }
        written += done;
    }
    if (injected) {
        error = ERROR_DISK_FULL;
        return false;
    }
    return true;
}

// Removes files of ours that were left in a folder: our names only (prefix, the random
// digits, suffix), plain files only (no folders, no links), and only those not written for
// longer than olderThanSeconds.
void RemoveStaleFiles(const std::string& folder, const char* prefix, const char* suffix,
                      long long olderThanSeconds) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Wide(folder + prefix + "*" + suffix).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    FILETIME nowTime;
    GetSystemTimeAsFileTime(&nowTime);
    auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    const unsigned long long stale =
        static_cast<unsigned long long>(olderThanSeconds) * 10000000ULL;  // 100 ns units
    do {
        const std::string name = Utf8(found.cFileName, std::wcslen(found.cFileName));
        if (!detail::IsTemporaryName(name.c_str(), prefix, suffix)) continue;
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        if (ticks(nowTime) - ticks(found.ftLastWriteTime) <= stale) continue;
        DeleteFileW(Wide(folder + name).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// What killed saves left: none that a running save can still be writing.
void RemoveStaleTemporaryFiles(const std::string& prefix) {
    RemoveStaleFiles(prefix.substr(0, prefix.size() - std::strlen(kTemporaryPrefix)),
                     kTemporaryPrefix, ".tmp", detail::kStaleSeconds);
}

// The user's temporary folder, ending with its separator; empty when there is none.
std::string TemporaryFolder() {
    wchar_t folder[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length >= MAX_PATH + 1) return std::string();
    std::string path = text::WideToUtf8(std::wstring_view(folder, length));
    if (path.back() != '\\' && path.back() != '/') path += '\\';
    return path;
}

// The checks that keep a save from replacing what is not ours to replace. False with the
// reason when the save must not go ahead.
bool MayReplace(const char* path, bool userFile, char* reason, std::size_t capacity) {
    HANDLE existing = detail::OpenWithoutWaiting(path, FILE_READ_ATTRIBUTES);
    if (existing == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (!detail::IsMissing(error)) {
            SetReasonFromError(reason, capacity, error);
            return false;
        }
        // A link whose target is missing opens as missing too, but its own name is there.
        const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
        if (userFile && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            SetReason(reason, capacity, "A symbolic link to nothing");
            return false;
        }
        return true;
    }
    DWORD attributes = 0;
    const FileKind kind = detail::KindOf(existing, attributes);
    CloseHandle(existing);
    if (kind == FileKind::kDirectory || (userFile && kind != FileKind::kRegular)) {
        SetReason(reason, capacity, detail::NotRegularReason(kind));
        return false;
    }
    // Windows itself refuses to replace a read-only file, and Wine would not: refuse it here.
    if (userFile && (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetReasonFromError(reason, capacity, ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

}  // namespace

namespace detail {

bool ReplaceWhole(const char* path, const void* data, std::size_t size, bool userFile,
                  char* reason, std::size_t reasonCapacity) {
    if (!MayReplace(path, userFile, reason, reasonCapacity)) return false;
    const std::string target = path;
    std::size_t separator = target.find_last_of("\\/:");
    std::string prefix =
        (separator == std::string::npos ? std::string() : target.substr(0, separator + 1)) +
        kTemporaryPrefix;
    RemoveStaleTemporaryFiles(prefix);

    std::string tempPath;
    HANDLE file = CreateExclusive(prefix, ".tmp", tempPath);
    if (file == INVALID_HANDLE_VALUE) {
        SetReasonFromError(reason, reasonCapacity, GetLastError());
        return false;
    }
    DWORD error = 0;
    bool ok = WriteAll(file, static_cast<const unsigned char*>(data), size, error);
    if (ok && !FlushFileBuffers(file)) {
        error = GetLastError();
        ok = false;
    }
    CloseHandle(file);
    if (ok && !MoveFileExW(Wide(tempPath).c_str(), Wide(target).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
        ok = false;
    }
    if (!ok) {
        DeleteFileW(Wide(tempPath).c_str());
        SetReasonFromError(reason, reasonCapacity, error);
        return false;
    }
    return true;
}

}  // namespace detail

bool CreateUniqueTempFile(const char* suffix, char* path, std::size_t capacity) {
    if (!path || capacity == 0) return false;
    path[0] = '\0';
    std::string prefix = TemporaryFolder();
    if (prefix.empty()) return false;
    prefix += detail::kUniqueTempPrefix;
    std::string created;
    HANDLE file = CreateExclusive(prefix, suffix ? suffix : "", created);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    if (created.size() + 1 > capacity) {
        DeleteFileW(Wide(created).c_str());
        return false;
    }
    std::memcpy(path, created.c_str(), created.size() + 1);
    return true;
}

void RemoveStaleUniqueTempFiles(const char* suffix, long long olderThanSeconds) {
    const std::string folder = TemporaryFolder();
    if (!folder.empty())
        RemoveStaleFiles(folder, detail::kUniqueTempPrefix, suffix ? suffix : "", olderThanSeconds);
}

UpdateLock::UpdateLock(const char* path, int timeoutMilliseconds) {
    if (!path || !*path) return;
    // Shared for reading and writing, so that the lock below, not the open, is what waits.
    HANDLE file = CreateFileW(Wide(std::string(path) + ".lock").c_str(),
                              GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD attributes = 0;
    if (detail::KindOf(file, attributes) != FileKind::kRegular) {
        CloseHandle(file);
        return;
    }
    for (int waited = 0;; waited += 10) {
        OVERLAPPED start{};
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)) {
            handle_ = reinterpret_cast<std::intptr_t>(file);
            return;
        }
        if (waited >= timeoutMilliseconds) break;
        Sleep(10);
    }
    CloseHandle(file);
}

UpdateLock::~UpdateLock() {
    // Closing the handle releases the lock.
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle_)));
}

bool MakeDirectories(const char* path) {
    if (!path || !*path) return false;
    std::string current = path;
    while (current.size() > 1 && (current.back() == '\\' || current.back() == '/'))
        current.pop_back();
    auto isDirectory = [](const std::string& p) {
        DWORD attributes = GetFileAttributesW(Wide(p).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    };
    if (isDirectory(current)) return true;
    for (std::size_t i = 1; i <= current.size(); ++i) {
        if (i != current.size() && current[i] != '\\' && current[i] != '/') continue;
        std::string part = current.substr(0, i);
        // Drive roots ("C:") and share roots cannot be created; they exist or the last
        // check fails.
        if (part.size() == 2 && part[1] == ':') continue;
        if (!CreateDirectoryW(Wide(part).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS &&
            GetLastError() != ERROR_ACCESS_DENIED)
            return false;
    }
    return isDirectory(current);
}

bool RemoveFile(const char* path) { return path && DeleteFileW(Wide(path).c_str()) != 0; }

}  // namespace files
