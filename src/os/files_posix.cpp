// File services on POSIX systems: atomic replacement, private temporary files, directories.
#include "files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace files {
namespace {

long long g_failAfterBytes = -1;

void SetReason(char* reason, std::size_t capacity, const char* text) {
    if (reason && capacity > 0) std::snprintf(reason, capacity, "%s", text);
}

void SetReasonErrno(char* reason, std::size_t capacity, int error) {
    SetReason(reason, capacity, std::strerror(error));
}

bool RandomBytes(void* data, std::size_t size) {
    auto* out = static_cast<unsigned char*>(data);
    std::size_t filled = 0;
    while (filled < size) {
        ssize_t got = getrandom(out + filled, size - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        filled += std::size_t(got);
    }
    if (filled == size) return true;
    // Kernels without getrandom still have the device.
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    while (filled < size) {
        ssize_t got = read(fd, out + filled, size - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        filled += std::size_t(got);
    }
    close(fd);
    return filled == size;
}

// 16 hexadecimal digits from 64 random bits: too many names to guess or to pre-create.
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

// Creates a file that did not exist before. Returns its descriptor, or -1 with errno set.
int CreateExclusive(const std::string& prefix, const char* suffix, mode_t mode, std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[17];
        if (!RandomName(name)) {
            errno = EIO;
            return -1;
        }
        path = prefix + name + suffix;
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size, int& error) {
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
        ssize_t n = write(fd, data + written, limit - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        written += std::size_t(n);
    }
    if (injected) {
        error = ENOSPC;
        return false;
    }
    return true;
}

// The file a path finally names, so that replacing a symbolic link to a settings file kept
// elsewhere updates that file instead of turning the link into a copy.
std::string ResolveTarget(const char* path) {
    struct stat link;
    if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path, resolved)) return resolved;
    }
    return path;
}

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

bool ReplaceFileAtomically(const char* path, const void* data, std::size_t size, char* reason,
                           std::size_t reasonCapacity) {
    if (!path || !*path) {
        SetReason(reason, reasonCapacity, "No file name");
        return false;
    }
    const std::string target = ResolveTarget(path);
    const std::string directory = DirectoryOf(target);
    // Hidden and short, so that even a file name near the length limit leaves room for it.
    std::size_t slash = target.rfind('/');
    std::string prefix =
        (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + ".mirvo-";

    // A replaced file keeps its permissions; a new one gets the usual 0666 less the umask.
    struct stat old;
    const bool hadFile = stat(target.c_str(), &old) == 0;
    if (hadFile && S_ISDIR(old.st_mode)) {
        SetReasonErrno(reason, reasonCapacity, EISDIR);
        return false;
    }

    std::string tempPath;
    int fd = CreateExclusive(prefix, ".tmp", 0600, tempPath);
    if (fd < 0) {
        SetReasonErrno(reason, reasonCapacity, errno);
        return false;
    }
    int error = 0;
    bool ok = WriteAll(fd, static_cast<const unsigned char*>(data), size, error);
    if (ok) {
        mode_t mode = 0;
        if (hadFile) {
            mode = old.st_mode & 07777;
        } else {
            mode_t mask = umask(0);
            umask(mask);
            mode = 0666 & ~mask;
        }
        if (fchmod(fd, mode) != 0) {
            // Not fatal: the file is still the user's own, only more private than before.
        }
        if (fsync(fd) != 0) {
            error = errno;
            ok = false;
        }
    }
    if (close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (ok && rename(tempPath.c_str(), target.c_str()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        unlink(tempPath.c_str());
        SetReasonErrno(reason, reasonCapacity, error);
        return false;
    }
    // The rename itself reaches the disk only with its directory.
    int dirFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

bool CreateUniqueTempFile(const char* suffix, char* path, std::size_t capacity) {
    if (!path || capacity == 0) return false;
    path[0] = '\0';
    const char* dir = std::getenv("TMPDIR");
    if (!dir || !*dir) dir = "/tmp";
    std::string prefix = dir;
    if (prefix.back() != '/') prefix += '/';
    prefix += "mirvo-";
    std::string created;
    int fd = CreateExclusive(prefix, suffix ? suffix : "", 0600, created);
    if (fd < 0) return false;
    close(fd);
    if (created.size() + 1 > capacity) {
        unlink(created.c_str());
        return false;
    }
    std::memcpy(path, created.c_str(), created.size() + 1);
    return true;
}

bool MakeDirectories(const char* path) {
    if (!path || !*path) return false;
    std::string current = path;
    while (current.size() > 1 && current.back() == '/') current.pop_back();
    struct stat info;
    if (stat(current.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    for (std::size_t i = 1; i <= current.size(); ++i) {
        if (i != current.size() && current[i] != '/') continue;
        std::string part = current.substr(0, i);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return stat(current.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void InjectWriteFailureForTesting(long long bytes) { g_failAfterBytes = bytes; }

}  // namespace files
