// The Windows file services under Wine: what a save refuses and replaces, what a read takes,
// and the sweep of stale temporary files, each case in a fresh folder. Prints every failed
// check; the exit code is the number of failures.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "files.h"

namespace {

// Four case functions run in turn from main, and each one makes its own Folder, prepares files in
// it, calls the files:: functions and hands the outcomes to Check. Check adds to this counter on a
// failure and lets the run go on, so one run reports every broken case. The Folder destructor
// clears the disk when a case ends, which keeps one case's leftovers from changing the next one's
// result.
int g_failures = 0;

void Check(bool ok, const std::string& what) {
    if (ok) return;
    ++g_failures;
    std::printf("FAILED: %s\n", what.c_str());
}

// Gives an empty string both for an empty file and for one that can't be opened, so a caller that
// expects text sees a missing file as wrong content. The binary mode keeps line ends from being
// translated.
std::string ReadAll(const std::string& path) {
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
        std::fclose(f);
    }
    return bytes;
}

void WriteAll(const std::string& path, const std::string& bytes) {
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// A fresh folder under the temporary folder, removed with its files at the end of a case.
struct Folder {
    std::string path;
    Folder() {
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        // The tick count is only a starting guess. CreateDirectoryA fails on a name that exists,
        // and the loop then tries the next number, so two folders made within the same tick still
        // get different names.
        for (unsigned n = GetTickCount();; ++n) {
            path = std::string(base) + "mirvo-files-" + std::to_string(n);
            if (CreateDirectoryA(path.c_str(), nullptr)) break;
        }
        // The trailing backslash is part of path, because operator/, the searches and the
        // destructor all join names to it by plain concatenation.
        path += "\\";
    }
    ~Folder() {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((path + "*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = path + found.cFileName;
                // The search also lists the folder itself and its parent. The continue jumps to
                // the loop condition, so FindNextFileA still moves on to the next entry.
                if (std::strcmp(found.cFileName, ".") == 0 || std::strcmp(found.cFileName, "..") == 0)
                    continue;
                // Windows refuses to delete a read-only file, and the "locked.tfp" case leaves one
                // behind. The folder test below uses the attributes found by the search, so
                // clearing them here doesn't affect it. A subfolder must be empty, since its
                // contents are not visited.
                SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryA(name.c_str());
                else DeleteFileA(name.c_str());
            } while (FindNextFileA(search, &found));
            // The search must be closed before the folder is removed, because an open search
            // handle can keep the directory in use.
            FindClose(search);
        }
        RemoveDirectoryA(path.c_str());
    }
    std::string operator/(const char* name) const { return path + name; }
    int TemporaryFiles() const {
        int count = 0;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((path + "~mirvo-*.tmp").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return 0;
        // FindFirstFileA has already delivered the first match, so it is counted before the next
        // is asked for. A folder whose name fits the pattern counts as well.
        do ++count;
        while (FindNextFileA(search, &found));
        FindClose(search);
        return count;
    }
};

// Moves only the last write time into the past; creation and access times stay as they are.
void SetAge(const std::string& path, int seconds) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    // A FILETIME counts steps of 100 nanoseconds, 10,000,000 to the second, so an age of 120 takes
    // off 1,200,000,000. The subtraction is done on the joined 64-bit value so that a borrow
    // passes from the low half to the high half.
    t.QuadPart -= static_cast<unsigned long long>(seconds) * 10000000ULL;
    FILETIME then{t.LowPart, t.HighPart};
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileA open a directory, which the folder row
    // of the stale file cases needs.
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    SetFileTime(file, nullptr, nullptr, &then);
    CloseHandle(file);
}

void SavesReplaceOnlyRegularFiles() {
    struct Case {
        const char* what;
        const char* name;          // in a fresh folder; nullptr: the path below as it is
        const char* path;
        void (*make)(const std::string& path);
        bool replaced;
    };
    // Each make function sets the scene at the target path before the save. The lambdas capture
    // nothing, which is what lets them convert to the plain function pointer in Case.
    const Case cases[] = {
        {"a new file", "new.tfp", nullptr, [](const std::string&) {}, true},
        {"a regular file", "old.tfp", nullptr, [](const std::string& p) { WriteAll(p, "old"); }, true},
        {"a read-only file", "locked.tfp", nullptr,
         [](const std::string& p) {
             WriteAll(p, "old");
             SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_READONLY);
         },
         false},
        {"a folder", "folder", nullptr,
         [](const std::string& p) { CreateDirectoryA(p.c_str(), nullptr); }, false},
        {"the NUL device", nullptr, "NUL", [](const std::string&) {}, false},
    };
    for (const Case& c : cases) {
        Folder folder;
        // A named row lives in this pass's new folder. The device row has no file in it, so the
        // content and leftover checks below skip it.
        const std::string path = c.name ? folder / c.name : std::string(c.path);
        c.make(path);
        // Taken after make and before the save, so a refused target can be compared with its
        // earlier state. This would show a cleared read-only attribute or a folder turned into a
        // file.
        const DWORD attributes = GetFileAttributesA(path.c_str());
        // Starts empty so that the check further down can tell whether a refusal wrote a reason.
        char reason[256] = "";
        const bool saved = files::ReplaceFileAtomically(path.c_str(), "new", 3, reason, sizeof reason);
        Check(saved == c.replaced, std::string(c.what) + ": " + (saved ? "replaced" : reason));
        if (c.name && c.replaced) Check(ReadAll(path) == "new", std::string(c.what) + ": content");
        if (!c.replaced) {
            Check(reason[0] != '\0', std::string(c.what) + ": a reason");
            Check(GetFileAttributesA(path.c_str()) == attributes, std::string(c.what) + ": untouched");
        }
        if (c.name) Check(folder.TemporaryFiles() == 0, std::string(c.what) + ": no temporary file");
    }
}

void AFailedWriteLeavesNoTemporaryFile() {
    Folder folder;
    const std::string path = folder / "p.tfp";
    WriteAll(path, "old");
    // Armed right before the save it should break. The old content was written with WriteAll,
    // which uses stdio and not the files functions.
    files::InjectWriteFailureForTesting(1);
    Check(!files::ReplaceFileAtomically(path.c_str(), "new", 3), "an injected full disk fails");
    Check(ReadAll(path) == "old", "the old file stays whole");
    Check(folder.TemporaryFiles() == 0, "no temporary file after the failure");
}

void StaleTemporaryFilesGo() {
    struct Case {
        const char* name;
        int ageSeconds;
        bool folder;
        bool removed;
    };
    // Only the first row meets every condition: a regular file, old enough, with sixteen hex
    // digits in its name. Each other row breaks one of them: 5 seconds is too fresh, the next is a
    // folder, and the last has the wrong name shape. The rows place the age limit between 5 and
    // 120 seconds and no closer.
    const Case cases[] = {
        {"~mirvo-0123456789abcdef.tmp", 120, false, true},
        {"~mirvo-00000000000000aa.tmp", 5, false, false},
        {"~mirvo-00000000000000bb.tmp", 120, true, false},
        {"~mirvo-short.tmp", 120, false, false},
    };
    Folder folder;
    for (const Case& c : cases) {
        const std::string path = folder / c.name;
        if (c.folder) CreateDirectoryA(path.c_str(), nullptr);
        else WriteAll(path, "torn");
        // The age is set last, since writing the file would bring its time back to the present.
        SetAge(path, c.ageSeconds);
    }
    // Nothing calls the sweep directly: saving another file in the same folder has to trigger it.
    Check(files::ReplaceFileAtomically((folder / "p.tfp").c_str(), "new", 3), "the save");
    for (const Case& c : cases) {
        const bool gone = GetFileAttributesA((folder / c.name).c_str()) == INVALID_FILE_ATTRIBUTES;
        // The message names the wrong outcome, so a row that should have been removed prints "
        // stays".
        Check(gone == c.removed, std::string(c.name) + (c.removed ? " stays" : " was removed"));
    }
}

void ReadsTakeOnlyRegularFiles() {
    Folder folder;
    WriteAll(folder / "regular", "abc");
    CreateDirectoryA((folder / "folder").c_str(), nullptr);
    struct Case {
        std::string path;
        files::ReadResult result;
    };
    const Case cases[] = {
        {folder / "regular", files::ReadResult::kRead},
        {folder / "missing", files::ReadResult::kMissing},
        {folder / "folder", files::ReadResult::kNotRegular},
        {"NUL", files::ReadResult::kNotRegular},
    };
    for (const Case& c : cases) {
        std::string bytes;
        const files::ReadResult result = files::ReadRegularFile(c.path.c_str(), 100, bytes);
        Check(result == c.result, "reading " + c.path + ": result " + std::to_string(int(result)));
    }
    std::string bytes;
    // The file holds 3 bytes and the limit is 2, so the read must report the size instead of
    // returning a cut text.
    Check(files::ReadRegularFile((folder / "regular").c_str(), 2, bytes) == files::ReadResult::kTooLarge,
          "a file over the limit");
    char start[2];
    std::size_t got = 0;
    // The same 3-byte file with a 2-byte buffer is a success here: "ab" arrives, got is 2, and the
    // longer file is no error.
    Check(files::ReadFileStart((folder / "regular").c_str(), start, sizeof start, &got) ==
                  files::ReadResult::kRead && got == 2 && start[0] == 'a' && start[1] == 'b',
          "the start of a longer file");
}

}  // namespace

int main() {
    SavesReplaceOnlyRegularFiles();
    AFailedWriteLeavesNoTemporaryFile();
    StaleTemporaryFilesGo();
    ReadsTakeOnlyRegularFiles();
    std::printf("%d failure(s)\n", g_failures);
    return g_failures;
}
