// File services on Windows: atomic replacement, private temporary files, directories.
#define _CRT_RAND_S
#include <stdlib.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "files.h"

namespace files {
namespace {

long long g_failAfterBytes = -1;

void SetReason(char* reason, std::size_t capacity, const char* text) {
    if (reason && capacity > 0) std::snprintf(reason, capacity, "%s", text);
}

void SetReasonFromError(char* reason, std::size_t capacity, DWORD error) {
    if (!reason || capacity == 0) return;
    char text[256] = "";
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, text, sizeof text, nullptr);
    // System messages end in ".\r\n", which does not belong inside a message box line.
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                          text[length - 1] == '.' || text[length - 1] == ' '))
        text[--length] = '\0';
    if (length == 0) std::snprintf(text, sizeof text, "Windows error %lu", (unsigned long)error);
    SetReason(reason, capacity, text);
}

// 16 hexadecimal digits from 64 random bits of the system's generator.
bool RandomName(char (&name)[17]) {
    static const char kHex[] = "0123456789abcdef";
    for (int half = 0; half < 2; ++half) {
        unsigned int value = 0;
        if (rand_s(&value) != 0) return false;
        for (int i = 0; i < 8; ++i) name[half * 8 + i] = kHex[(value >> (4 * i)) & 15];
    }
    name[16] = '\0';
    return true;
}

// Creates a file that did not exist before and returns its handle, or INVALID_HANDLE_VALUE
// with the last error set.
HANDLE CreateExclusive(const std::string& prefix, const char* suffix, std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[17];
        if (!RandomName(name)) {
            SetLastError(ERROR_GEN_FAILURE);
            return INVALID_HANDLE_VALUE;
        }
        path = prefix + name + suffix;
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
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
    bool injected = false;
    if (g_failAfterBytes >= 0) {
        if (static_cast<unsigned long long>(g_failAfterBytes) < size) {
            limit = std::size_t(g_failAfterBytes);
            injected = true;
        }
        g_failAfterBytes = -1;
    }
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

}  // namespace

bool ReplaceFileAtomically(const char* path, const void* data, std::size_t size, char* reason,
                           std::size_t reasonCapacity) {
    if (!path || !*path) {
        SetReason(reason, reasonCapacity, "No file name");
        return false;
    }
    const std::string target = path;
    std::size_t separator = target.find_last_of("\\/:");
    std::string prefix =
        (separator == std::string::npos ? std::string() : target.substr(0, separator + 1)) +
        "~mirvo-";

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
    if (ok && !MoveFileExA(tempPath.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
        ok = false;
    }
    if (!ok) {
        DeleteFileA(tempPath.c_str());
        SetReasonFromError(reason, reasonCapacity, error);
        return false;
    }
    return true;
}

bool CreateUniqueTempFile(const char* suffix, char* path, std::size_t capacity) {
    if (!path || capacity == 0) return false;
    path[0] = '\0';
    char folder[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder) return false;
    std::string prefix = folder;
    if (prefix.back() != '\\' && prefix.back() != '/') prefix += '\\';
    prefix += "mirvo-";
    std::string created;
    HANDLE file = CreateExclusive(prefix, suffix ? suffix : "", created);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    if (created.size() + 1 > capacity) {
        DeleteFileA(created.c_str());
        return false;
    }
    std::memcpy(path, created.c_str(), created.size() + 1);
    return true;
}

bool MakeDirectories(const char* path) {
    if (!path || !*path) return false;
    std::string current = path;
    while (current.size() > 1 && (current.back() == '\\' || current.back() == '/'))
        current.pop_back();
    auto isDirectory = [](const std::string& p) {
        DWORD attributes = GetFileAttributesA(p.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    };
    if (isDirectory(current)) return true;
    for (std::size_t i = 1; i <= current.size(); ++i) {
        if (i != current.size() && current[i] != '\\' && current[i] != '/') continue;
        std::string part = current.substr(0, i);
        // Drive roots ("C:") and share roots cannot be created; they exist or the last
        // check fails.
        if (part.size() == 2 && part[1] == ':') continue;
        if (!CreateDirectoryA(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS &&
            GetLastError() != ERROR_ACCESS_DENIED)
            return false;
    }
    return isDirectory(current);
}

void InjectWriteFailureForTesting(long long bytes) { g_failAfterBytes = bytes; }

}  // namespace files
