// File services on POSIX systems: atomic replacement, whole or in pieces, safe reads, private
// temporary files, directories.
#include "files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "files_internal.h"
#include "staged_file.h"

namespace files {
namespace detail {
namespace {

FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::kRegular;
    if (S_ISDIR(mode)) return FileKind::kDirectory;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::kDevice;
    if (S_ISFIFO(mode)) return FileKind::kFifo;
    if (S_ISSOCK(mode)) return FileKind::kSocket;
    return FileKind::kOther;
}

}  // namespace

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

void SetReasonFromError(char* reason, std::size_t capacity, unsigned long error) {
    SetReason(reason, capacity, std::strerror(int(error)));
}

ReadResult OpenRegularFile(const char* path, OpenFile& file, FileKind& kind,
                           unsigned long& error) {
    // O_NONBLOCK: the open of a FIFO without a writer, or of a device, returns at once.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = unsigned(errno);
        if (errno == ENOENT) return ReadResult::kMissing;
        // A FIFO whose other end the open would have to wait for, or a device without one.
        if (errno == ENXIO) {
            kind = FileKind::kOther;
            return ReadResult::kNotRegular;
        }
        return ReadResult::kFailed;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        error = unsigned(errno);
        close(fd);
        return ReadResult::kFailed;
    }
    kind = KindOf(info.st_mode);
    if (kind != FileKind::kRegular) {
        close(fd);
        return ReadResult::kNotRegular;
    }
    file.handle = fd;
    file.size = info.st_size > 0 ? static_cast<unsigned long long>(info.st_size) : 0;
    return ReadResult::kRead;
}

long long ReadSome(OpenFile& file, void* data, std::size_t size, unsigned long& error) {
    for (;;) {
        const ssize_t n = read(int(file.handle), data, size);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        error = unsigned(errno);
        return -1;
    }
}

void CloseFile(OpenFile& file) {
    if (file.handle >= 0) close(int(file.handle));
    file.handle = -1;
}

}  // namespace detail

namespace {

using detail::SetReason;
using detail::SetReasonFromError;

// Hidden and short, so that even a file name near the length limit leaves room for it.
constexpr const char* kTemporaryPrefix = ".mirvo-";

// Creates a file that did not exist before. Returns its descriptor, or -1 with errno set.
int CreateExclusive(const std::string& prefix, const char* suffix, mode_t mode, std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[17];
        if (!detail::RandomName(name)) {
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
    const bool injected = detail::TakeInjectedLimit(size, limit);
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

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Removes files of ours that were left in a folder: our names only (prefix, the random
// digits, suffix), regular files only, the user's own only, and only those not written for
// longer than olderThanSeconds.
void RemoveStaleFiles(const std::string& directory, const char* prefix, const char* suffix,
                      long long olderThanSeconds) {
    DIR* folder = opendir(directory.c_str());
    if (!folder) return;
    const int folderFd = dirfd(folder);
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(folder)) {
        if (!detail::IsTemporaryName(entry->d_name, prefix, suffix)) continue;
        struct stat info {};
        if (fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) continue;
        if (now - info.st_mtime <= olderThanSeconds) continue;
        unlinkat(folderFd, entry->d_name, 0);
    }
    closedir(folder);
}

// What killed saves left: none that a running save can still be writing.
void RemoveStaleTemporaryFiles(const std::string& directory) {
    RemoveStaleFiles(directory, kTemporaryPrefix, ".tmp", detail::kStaleSeconds);
}

const char* TemporaryFolder() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

// The file a save writes, after the checks that keep it from replacing what is not ours to
// replace. Returns false with the reason when the save must not go ahead.
bool ResolveTarget(const char* path, bool followLinks, std::string& target, bool& exists,
                   struct stat& old, char* reason, std::size_t capacity) {
    target = path;
    exists = false;
    struct stat info {};
    if (lstat(path, &info) != 0) {
        if (errno == ENOENT) return true;
        SetReasonFromError(reason, capacity, unsigned(errno));
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        // Our own file in a shared folder: whatever was planted at its name is replaced,
        // never followed.
        if (!followLinks) return true;
        char resolved[PATH_MAX];
        if (!realpath(path, resolved)) {
            if (errno == ENOENT) SetReason(reason, capacity, "A symbolic link to nothing");
            else SetReasonFromError(reason, capacity, unsigned(errno));
            return false;
        }
        target = resolved;
        if (stat(resolved, &info) != 0) {
            SetReasonFromError(reason, capacity, unsigned(errno));
            return false;
        }
    }
    const FileKind kind = detail::KindOf(info.st_mode);
    if (kind != FileKind::kRegular) {
        if (!followLinks && kind != FileKind::kDirectory) return true;
        SetReason(reason, capacity, detail::NotRegularReason(kind));
        return false;
    }
    exists = true;
    old = info;
    // The system decides, as it would for an open for writing: root may write a 0444 file.
    if (followLinks && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        SetReasonFromError(reason, capacity, unsigned(errno));
        return false;
    }
    return true;
}

}  // namespace

bool StagedFile::Begin(const char* path, bool userFile, char* reason, std::size_t reasonCapacity) {
    Abandon();
    struct stat old {};
    if (!ResolveTarget(path, userFile, target_, hadFile_, old, reason, reasonCapacity))
        return false;
    userFile_ = userFile;
    oldMode_ = old.st_mode & 07777;
    oldOwner_ = old.st_uid;
    oldGroup_ = old.st_gid;
    directory_ = DirectoryOf(target_);
    RemoveStaleTemporaryFiles(directory_);
    std::size_t slash = target_.rfind('/');
    std::string prefix =
        (slash == std::string::npos ? std::string() : target_.substr(0, slash + 1)) +
        kTemporaryPrefix;
    fd_ = CreateExclusive(prefix, ".tmp", 0600, tempPath_);
    if (fd_ < 0) {
        SetReasonFromError(reason, reasonCapacity, unsigned(errno));
        return false;
    }
    return true;
}

bool StagedFile::Commit(char* reason, std::size_t reasonCapacity) {
    if (fd_ < 0) {
        SetReason(reason, reasonCapacity, "Nothing to save");
        return false;
    }
    if (userFile_) {
        // A replaced file keeps its permissions; a new one gets the usual 0666 less the
        // umask. A private file stays 0600 as created.
        mode_t mode = mode_t(oldMode_);
        // And its owner and group, which the new file would otherwise take from whoever
        // saves: root saving a user's file would leave it root's, and the user's next save
        // would fail. Only a program with the power to gives a file away; for others the
        // call fails and changes nothing. Before the mode, since a change of owner clears
        // the set-id bits.
        if (hadFile_ && (oldOwner_ != geteuid() || oldGroup_ != getegid()) &&
            fchown(fd_, uid_t(oldOwner_), gid_t(oldGroup_)) != 0) {
            // Not fatal: the file is then the saver's, as any new file would be.
        }
        if (!hadFile_) {
            mode_t mask = umask(0);
            umask(mask);
            mode = 0666 & ~mask;
        }
        if (fchmod(fd_, mode) != 0) {
            // Not fatal: the file is still the user's own, only more private than before.
        }
    }
    int error = 0;
    bool ok = true;
    if (fsync(fd_) != 0) {
        error = errno;
        ok = false;
    }
    if (close(fd_) != 0 && ok) {
        error = errno;
        ok = false;
    }
    fd_ = -1;
    if (ok && rename(tempPath_.c_str(), target_.c_str()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        unlink(tempPath_.c_str());
        tempPath_.clear();
        SetReasonFromError(reason, reasonCapacity, unsigned(error));
        return false;
    }
    tempPath_.clear();
    // The rename itself reaches the disk only with its directory.
    int dirFd = open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

void StagedFile::Abandon() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) unlink(tempPath_.c_str());
    tempPath_.clear();
}

namespace detail {

bool ReplaceWhole(const char* path, const void* data, std::size_t size, bool userFile,
                  char* reason, std::size_t reasonCapacity) {
    StagedFile staged;
    if (!staged.Begin(path, userFile, reason, reasonCapacity)) return false;
    int error = 0;
    if (!WriteAll(staged.Descriptor(), static_cast<const unsigned char*>(data), size, error)) {
        SetReasonFromError(reason, reasonCapacity, unsigned(error));
        return false;
    }
    return staged.Commit(reason, reasonCapacity);
}

}  // namespace detail

bool CreateUniqueTempFile(const char* suffix, char* path, std::size_t capacity) {
    if (!path || capacity == 0) return false;
    path[0] = '\0';
    std::string prefix = TemporaryFolder();
    if (prefix.back() != '/') prefix += '/';
    prefix += detail::kUniqueTempPrefix;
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

void RemoveStaleUniqueTempFiles(const char* suffix, long long olderThanSeconds) {
    RemoveStaleFiles(TemporaryFolder(), detail::kUniqueTempPrefix, suffix ? suffix : "",
                     olderThanSeconds);
}

UpdateLock::UpdateLock(const char* path, int timeoutMilliseconds) {
    if (!path || !*path) return;
    const std::string lockPath = std::string(path) + ".lock";
    // Never through a link planted at the name, and never anything but a regular file.
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                        0600);
    if (fd < 0) return;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return;
    }
    // In steps rather than one blocking call, so that a program stopped while it holds the
    // lock delays a save but never hangs it.
    for (int waited = 0;; waited += 10) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            handle_ = fd;
            return;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= timeoutMilliseconds) break;
        usleep(10 * 1000);
    }
    close(fd);
}

UpdateLock::~UpdateLock() {
    // Closing the descriptor releases the lock.
    if (handle_ != -1) close(int(handle_));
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

bool RemoveFile(const char* path) { return path && std::remove(path) == 0; }

}  // namespace files
