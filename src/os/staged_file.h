// A replacement of a file written in pieces (POSIX): for output too large to hold whole,
// under the same rules as ReplaceFileAtomically.
#pragma once

#include <cstddef>
#include <string>

namespace files {

// Begin checks the path as ReplaceFileAtomically does (only a regular file is replaced, a
// link to one is followed, write protection is honoured) and creates the new, exclusively
// created temporary file beside it, whose descriptor the caller then writes. Commit flushes
// it to the disk and renames it over the path, which keeps the old file's permissions (and
// its owner and group where the saving program may give them).
// Until Commit succeeds the path is untouched: Abandon, a failed Commit and the destructor
// remove the temporary file. A process killed in between leaves a temporary file that a
// later save in the folder removes once it is stale.
class StagedFile {
public:
    StagedFile() = default;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile() { Abandon(); }

    // False, with reason (when given) set and nothing created, when the path may not be
    // replaced or no temporary file could be made.
    bool Begin(const char* path, char* reason = nullptr, std::size_t reasonCapacity = 0) {
        return Begin(path, true, reason, reasonCapacity);
    }
    int Descriptor() const { return fd_; }
    bool Commit(char* reason = nullptr, std::size_t reasonCapacity = 0);
    void Abandon();

    // userFile false: a private file of ours, whose path is replaced whatever it names and
    // never followed, and which stays readable by the user only.
    bool Begin(const char* path, bool userFile, char* reason, std::size_t reasonCapacity);

private:
    int fd_ = -1;
    bool userFile_ = true;
    bool hadFile_ = false;
    unsigned oldMode_ = 0;
    unsigned oldOwner_ = 0;  // the replaced file's, kept when the saver may give it
    unsigned oldGroup_ = 0;
    std::string target_;
    std::string directory_;
    std::string tempPath_;
};

}  // namespace files
