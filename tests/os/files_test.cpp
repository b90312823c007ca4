// The POSIX file services: atomic replacement, safe reads, private temporary files and
// directories.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "files.h"
#include "staged_file.h"
#include "support/child_process.h"
#include "support/hostile_nodes.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Directory iteration leaves out "." and "..", so a folder holding one saved file gives 1. A
// subfolder counts as one and is not entered. Unlike TemporaryFilesIn it looks at no names, so it
// also catches a leftover that is called something else.
int EntriesIn(const fs::path& folder) {
    int count = 0;
    for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it) ++count;
    return count;
}

// stat follows links, so for a link this is the mode of its target. The mask drops the file type
// and keeps the permission, set-id and sticky bits: 0100640 becomes 0640.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// What lstat says a path is, so that a check can see that a refused target is untouched.
struct NodeState {
    // Stays false when lstat fails, with the other fields at their zero defaults, so two absent
    // paths compare equal.
    bool exists = false;
    mode_t mode = 0;
    // The device a node stands for (st_rdev), not the one its folder lies on. It tells one device
    // node from another of the same mode.
    dev_t device = 0;
    // For a symbolic link lstat gives the length of the target's path here, so a link pointed at a
    // longer or shorter path shows up.
    off_t size = 0;
};

// lstat describes a link itself. With stat, a link to nothing would look like a missing file and a
// link to a device like the device, and a link that had been replaced could go unnoticed.
NodeState StateOf(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return {};
    return NodeState{true, info.st_mode, info.st_rdev, info.st_size};
}

// The mode includes the file type, so a FIFO turned into a regular file differs even with equal
// permissions. Times and inode numbers take no part.
bool operator==(const NodeState& a, const NodeState& b) {
    return a.exists == b.exists && a.mode == b.mode && a.device == b.device && a.size == b.size;
}

// Searching backwards from position 0 can match only at the very start, so this is a prefix test:
// "x.mirvo-1" is not counted. Only the name matters; a folder or a link with the prefix is listed
// too.
std::vector<std::string> TemporaryFilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".mirvo-", 0) == 0) names.push_back(name);
    }
    return names;
}

// The things a save must never replace, each made in a fresh folder.
struct Hostile {
    const char* what;
    // Returns false if the node could not be made. A text in skip then means that this system does
    // not allow it and the row is passed over; no text means a real failure.
    bool (*make)(const std::string& path, std::string& skip);
    const char* reason;  // what the save says
};

// Both the nodes themselves and links leading to them are tried. A link to a device must give the
// same reason as the device, so the refusal has to judge what stands at the end of the link. "Is a
// directory" and "Too many levels of symbolic links" are also the C library's texts for EISDIR and
// ELOOP on Linux.
const Hostile kHostile[] = {
    {"a character device", MakeDevice, "Not a regular file: a device"},
    {"a FIFO", MakeFifo, "Not a regular file: a FIFO"},
    {"a socket", MakeSocket, "Not a regular file: a socket"},
    {"a directory", MakeDirectory, "Is a directory"},
    {"a link to nothing", MakeDanglingLink, "A symbolic link to nothing"},
    {"a link to itself", MakeLinkLoop, "Too many levels of symbolic links"},
    {"a link to a device", MakeLinkToDevice, "Not a regular file: a device"},
};

TEST(ReplaceFileAtomically, RefusesWhatIsNotARegularFileAndLeavesItAlone) {
    for (const Hostile& hostile : kHostile) {
        // A new folder for each row, so that no node or leftover of one row can affect the next.
        TempFolder folder;
        const std::string path = folder / "target";
        std::string skip;
        if (!hostile.make(path, skip)) {
            // ASSERT returns from the whole test, so an unexplained failure to make a node stops
            // the remaining rows as well, while an explained one skips only its own.
            ASSERT_FALSE(skip.empty()) << hostile.what << ": " << std::strerror(errno);
            std::fprintf(stderr, "skipping %s: %s\n", hostile.what, skip.c_str());
            continue;
        }
        // Taken after the node is made and just before the save, so any difference found later
        // comes from the save.
        const NodeState before = StateOf(path);
        char reason[128] = "";
        EXPECT_FALSE(files::ReplaceFileAtomically(path.c_str(), "new", 3, reason, sizeof reason))
            << hostile.what;
        EXPECT_STREQ(reason, hostile.reason) << hostile.what;
        EXPECT_TRUE(StateOf(path) == before) << hostile.what << " is untouched";
        EXPECT_TRUE(TemporaryFilesIn(folder.path).empty()) << hostile.what;
        EXPECT_FALSE(fs::exists(folder / "nowhere.tfp")) << "a dangling link gets no target";
    }
}

TEST(ReplaceFileAtomically, ALinkThroughALinkReachesTheRegularFile) {
    TempFolder folder;
    WriteAll(folder / "real.tfp", "old");
    // A relative target is resolved against the folder of the link, not the working directory. The
    // outer link holds a full path instead, so one save has to follow both forms.
    fs::create_symlink("real.tfp", folder.path / "middle");
    fs::create_symlink(folder.path / "middle", folder.path / "outer");
    ASSERT_TRUE(files::ReplaceFileAtomically((folder / "outer").c_str(), "new", 3));
    EXPECT_TRUE(fs::is_symlink(folder.path / "outer"));
    EXPECT_TRUE(fs::is_symlink(folder.path / "middle"));
    EXPECT_EQ(ReadAll(folder / "real.tfp"), "new");
}

// A file the user could not open for writing is refused as the system would refuse it: a
// normal user is refused a 0444 file, and root, who may write it, replaces it.
TEST(ReplaceFileAtomically, AWriteProtectedFileIsRefusedUnlessTheSystemWouldAllowIt) {
    TempFolder folder;
    // Anyone may create and rename files in this folder, so the folder gives no ground for a
    // refusal. What remains is the file's own 0444 mode, which a plain rename over it would
    // ignore.
    chmod(folder.path.c_str(), 0777);
    const std::string path = folder / "p.tfp";
    WriteAll(path, "old");
    chmod(path.c_str(), 0444);
    // The callback answers by number: 0 for a refusal with the right reason, 1 for a save that
    // went through, 2 for a refusal with another reason. 125 is kept for a failed change of user,
    // so the callback must not return it.
    const int asUser = RunUnprivileged([&] {
        char reason[128] = "";
        const bool saved = files::ReplaceFileAtomically(path.c_str(), "new", 3, reason, sizeof reason);
        return saved ? 1 : (std::strcmp(reason, std::strerror(EACCES)) == 0 ? 0 : 2);
    });
    ASSERT_NE(asUser, 125) << "could not become an unprivileged user";
    EXPECT_EQ(asUser, 0) << "refused with \"Permission denied\"";
    EXPECT_EQ(ReadAll(path), "old");
    EXPECT_TRUE(TemporaryFilesIn(folder.path).empty());
    // The rest holds for root only; for a normal user the save would be refused here just as
    // above.
    if (geteuid() != 0) return;
    ASSERT_TRUE(files::ReplaceFileAtomically(path.c_str(), "new", 3)) << "root keeps its power";
    EXPECT_EQ(ReadAll(path), "new");
    EXPECT_EQ(ModeOf(path), mode_t(0444)) << "and the mode stays";
}

// Saves sweep what killed saves left: only our names, only regular files, only the user's
// own, only those older than a minute. Everything else in the folder stays.
TEST(ReplaceFileAtomically, RemovesOnlyStaleTemporaryFilesOfOurOwn) {
    struct Case {
        const char* name;
        // How far back the modification time is set. 120 lies beyond the minute a running save is
        // given, 10 within it.
        int ageSeconds;
        enum { kFile, kDirectory, kLink, kOtherOwner } kind;
        // Whether the file must be gone after one save of another file in the same folder.
        bool removed;
    };
    // Each kept row breaks one condition. The third is too young; the next three are a folder, a
    // link and another user's file. The others have a name that is nearly right: capital hex
    // digits, 15 digits instead of 16, text after ".tmp", text before the dot, and no dot at all.
    // Only the first two rows meet every condition.
    const Case cases[] = {
        {".mirvo-0123456789abcdef.tmp", 120, Case::kFile, true},
        {".mirvo-fedcba9876543210.tmp", 3600 * 24, Case::kFile, true},
        {".mirvo-00000000000000aa.tmp", 10, Case::kFile, false},
        {".mirvo-00000000000000bb.tmp", 120, Case::kDirectory, false},
        {".mirvo-00000000000000cc.tmp", 120, Case::kLink, false},
        {".mirvo-00000000000000dd.tmp", 120, Case::kOtherOwner, false},
        {".mirvo-0123456789ABCDEF.tmp", 120, Case::kFile, false},
        {".mirvo-0123456789abcde.tmp", 120, Case::kFile, false},
        {".mirvo-0123456789abcdef.tmp.keep", 120, Case::kFile, false},
        {"x.mirvo-0123456789abcdef.tmp", 120, Case::kFile, false},
        {"mirvo-0123456789abcdef.tmp", 120, Case::kFile, false},
    };
    TempFolder folder;
    // The link row points here, so the last check shows that the sweep did not reach through the
    // link to its target.
    WriteAll(folder / "linked", "keep me");
    for (const Case& c : cases) {
        const std::string path = folder / c.name;
        switch (c.kind) {
        case Case::kFile: WriteAll(path, "x"); break;
        case Case::kDirectory: fs::create_directory(path); break;
        case Case::kLink: fs::create_symlink(folder / "linked", path); break;
        case Case::kOtherOwner:
            WriteAll(path, "x");
            // Without root the file would still belong to the user running the test and prove
            // nothing about other owners. It is taken away again, and the check after the save
            // leaves the row out too.
            if (geteuid() != 0) {
                std::fprintf(stderr, "skipping the other owner's file: chown needs root\n");
                fs::remove(path);
                continue;
            }
            ASSERT_EQ(chown(path.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
            break;
        }
        // A link's age is its target's here; the link stays whatever its age.
        fs::last_write_time(path, fs::file_time_type::clock::now() -
                                      std::chrono::seconds(c.ageSeconds));
    }
    // The sweep is set off by an ordinary save, here of a file that is not in the table.
    ASSERT_TRUE(files::ReplaceFileAtomically((folder / "p.tfp").c_str(), "new", 3));
    for (const Case& c : cases) {
        if (c.kind == Case::kOtherOwner && geteuid() != 0) continue;
        // symlink_status looks at the entry itself, so the link row is judged by whether the link
        // is there and not by its target.
        EXPECT_EQ(!fs::exists(fs::symlink_status(folder / c.name)), c.removed) << c.name;
    }
    EXPECT_EQ(ReadAll(folder / "linked"), "keep me");
}

// The preview page: our own file in a shared folder. Whatever is put at its path between two
// writes is replaced, never followed, and the page stays the user's alone.
// A replacement written in pieces: until Commit the old file stays as it was beside the
// temporary file being written, and a replacement given up, or dropped, leaves nothing.
TEST(StagedFile, ReplacesThePathOnlyWhenCommitted) {
    struct Case {
        const char* what;
        // Takes the pointer by reference because one of the rows destroys the object through it.
        void (*end)(std::unique_ptr<files::StagedFile>& staged);
        bool replaced;
    };
    const Case cases[] = {
        {"committed", [](std::unique_ptr<files::StagedFile>& s) { EXPECT_TRUE(s->Commit()); }, true},
        {"abandoned", [](std::unique_ptr<files::StagedFile>& s) { s->Abandon(); }, false},
        {"dropped", [](std::unique_ptr<files::StagedFile>& s) { s.reset(); }, false},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = folder / "out.html";
        WriteAll(path, "old");
        // Set by chmod, so the umask of the test run has no say in it. After a commit the new file
        // must carry this mode over from the old one.
        chmod(path.c_str(), 0640);
        auto staged = std::make_unique<files::StagedFile>();
        ASSERT_TRUE(staged->Begin(path.c_str())) << c.what;
        // Two writes, "n" and "ew", must join up to "new" in the temporary file; the path itself
        // is read afterwards to see that neither piece has reached it.
        for (const char* piece : {"n", "ew"}) {
            ASSERT_EQ(write(staged->Descriptor(), piece, std::strlen(piece)),
                      ssize_t(std::strlen(piece)));
        }
        EXPECT_EQ(ReadAll(path), "old") << c.what;
        EXPECT_EQ(TemporaryFilesIn(folder.path).size(), 1u) << c.what;
        // After a commit or an abandon the object is still alive during the checks below, so the
        // temporary file must be gone because of the call itself and not because of the
        // destructor.
        c.end(staged);
        EXPECT_EQ(ReadAll(path), c.replaced ? "new" : "old") << c.what;
        EXPECT_EQ(ModeOf(path), mode_t(0640)) << c.what;
        EXPECT_TRUE(TemporaryFilesIn(folder.path).empty()) << c.what;
    }
    // Commit without a Begin has nothing to put in place; it must fail and say why.
    files::StagedFile unstarted;
    char reason[64] = "";
    EXPECT_FALSE(unstarted.Commit(reason, sizeof reason));
    EXPECT_STRNE(reason, "");
}

TEST(ReplacePrivateFile, ReplacesWhatWasPlantedAtThePathAndStaysPrivate) {
    struct Case {
        const char* what;
        // Runs between the two writes, when the page already exists with the content "first".
        void (*plant)(const TempFolder& folder, const std::string& page);
    };
    const Case cases[] = {
        {"the page as it was", [](const TempFolder&, const std::string&) {}},
        {"a link to another file",
         [](const TempFolder& folder, const std::string& page) {
             fs::remove(page);
             fs::create_symlink(folder / "victim.txt", page);
         }},
        {"a link to nothing",
         [](const TempFolder& folder, const std::string& page) {
             fs::remove(page);
             fs::create_symlink(folder / "new-victim.txt", page);
         }},
        {"nothing: the page was deleted",
         [](const TempFolder&, const std::string& page) { fs::remove(page); }},
        {"a world-readable file",
         [](const TempFolder&, const std::string& page) { chmod(page.c_str(), 0644); }},
    };
    // With no mask a file gets exactly the mode its creator asks for. Under a mask of 077 a
    // request for 0666 would come out as 0600 and pass the mode check below; here it stays 0666
    // and fails.
    const mode_t oldMask = umask(0);
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string page = folder / "mirvo-page.html";
        WriteAll(folder / "victim.txt", "victim");
        ASSERT_TRUE(files::ReplacePrivateFile(page.c_str(), "first", 5)) << c.what;
        c.plant(folder, page);
        ASSERT_TRUE(files::ReplacePrivateFile(page.c_str(), "second", 6)) << c.what;
        EXPECT_EQ(ReadAll(page), "second") << c.what;
        // Looks at the page without following it. A link that survived would fail here even if it
        // led to a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(page))) << c.what;
        EXPECT_EQ(ModeOf(page), mode_t(0600)) << c.what;
        EXPECT_EQ(ReadAll(folder / "victim.txt"), "victim") << c.what;
        // Writing through the link to nothing would have created this file.
        EXPECT_FALSE(fs::exists(folder / "new-victim.txt")) << c.what;
        EXPECT_TRUE(TemporaryFilesIn(folder.path).empty()) << c.what;
    }
    // The mask belongs to the whole process, so it is put back for the tests that run after this
    // one.
    umask(oldMask);
}

// Reads open once without waiting, look at what they opened, and read only regular files.
TEST(ReadRegularFile, ReadsOnlyRegularFilesAndNeverWaits) {
    struct Case {
        const char* what;
        bool (*make)(const std::string& path, std::string& skip);
        files::ReadResult result;
    };
    // A link is judged by its end: one to nothing counts as missing, just like an absent path, and
    // one to a device is not regular.
    const Case cases[] = {
        {"a regular file",
         [](const std::string& path, std::string&) {
             WriteAll(path, "abc");
             return true;
         },
         files::ReadResult::kRead},
        {"nothing", [](const std::string&, std::string&) { return true; },
         files::ReadResult::kMissing},
        {"a FIFO without a writer", MakeFifo, files::ReadResult::kNotRegular},
        {"a character device", MakeDevice, files::ReadResult::kNotRegular},
        {"a directory", MakeDirectory, files::ReadResult::kNotRegular},
        {"a socket", MakeSocket, files::ReadResult::kNotRegular},
        {"a link to nothing", MakeDanglingLink, files::ReadResult::kMissing},
        {"a link to a device", MakeLinkToDevice, files::ReadResult::kNotRegular},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = folder / "source";
        std::string skip;
        if (!c.make(path, skip)) {
            ASSERT_FALSE(skip.empty()) << c.what;
            std::fprintf(stderr, "skipping %s: %s\n", c.what, skip.c_str());
            continue;
        }
        // Filled beforehand, so that the check below sees whether a refused read clears the
        // caller's string.
        std::string bytes = "stale";
        char reason[128] = "";
        // The limit of 100 is far above the three bytes of the regular file, so size plays no part
        // in these results.
        EXPECT_EQ(files::ReadRegularFile(path.c_str(), 100, bytes, reason, sizeof reason), c.result)
            << c.what;
        EXPECT_EQ(bytes, c.result == files::ReadResult::kRead ? "abc" : "") << c.what;
        unsigned char start[2] = {0, 0};
        // Neither of the two counts expected below, so a call that left it alone would be noticed.
        std::size_t got = 99;
        // Must sort every row as ReadRegularFile does. The buffer holds 2 of the 3 bytes "abc", so
        // a success reports 2.
        EXPECT_EQ(files::ReadFileStart(path.c_str(), start, sizeof start, &got), c.result) << c.what;
        EXPECT_EQ(got, c.result == files::ReadResult::kRead ? 2u : 0u) << c.what;
    }
}

// With a writer present even a blocking open returns at once and a read would deliver "abc". Only
// a look at the file's type can lead to the refusal expected here.
TEST(ReadRegularFile, AFifoWithAWriterIsRefusedAtOnce) {
    TempFolder folder;
    const std::string path = folder / "fifo";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Both ends held open here, with bytes waiting: a reader that took it would get them.
    const int writer = open(path.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "abc", 3), 3);
    std::string bytes;
    EXPECT_EQ(files::ReadRegularFile(path.c_str(), 100, bytes), files::ReadResult::kNotRegular);
    close(writer);
}

TEST(ReadRegularFile, TheLimitIsTheLargestFileRead) {
    struct Case {
        std::size_t size;
        std::size_t limit;
        files::ReadResult result;
    };
    // The limit itself is allowed: with 10, a file of 10 bytes is read and one of 11 is too large.
    // An empty file passes even a limit of 0. The last two rows try the same edge on a large file.
    const Case cases[] = {
        {0, 0, files::ReadResult::kRead},
        {0, 10, files::ReadResult::kRead},
        {10, 10, files::ReadResult::kRead},
        {11, 10, files::ReadResult::kTooLarge},
        {200000, 200000, files::ReadResult::kRead},
        {200001, 200000, files::ReadResult::kTooLarge},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = folder / "f";
        std::string content(c.size, '\0');
        // Letters repeat every 23 bytes, which does not divide the usual block sizes. Byte 4096 is
        // 'c' (4096 % 23 is 2) and not 'a', so a block that was lost or read twice would show in
        // the comparison.
        for (std::size_t i = 0; i < c.size; ++i) content[i] = char('a' + i % 23);
        WriteAll(path, content);
        std::string bytes;
        EXPECT_EQ(files::ReadRegularFile(path.c_str(), c.limit, bytes), c.result) << c.size;
        // A file over the limit hands back nothing, not its first bytes.
        EXPECT_EQ(bytes, c.result == files::ReadResult::kRead ? content : "") << c.size;
    }
}

// The size the system reports is only where the read starts: a /proc file says 0 and is read
// whole, and the limit still holds for it.
TEST(ReadRegularFile, AProcFileWhoseSizeIsZeroIsReadWhole) {
    std::string bytes;
    ASSERT_EQ(files::ReadRegularFile("/proc/self/status", 1 << 20, bytes), files::ReadResult::kRead);
    EXPECT_NE(bytes.find("Name:"), std::string::npos);
    // The reported size of 0 is below the limit of 8, so the refusal can come only from counting
    // the bytes that are really read.
    EXPECT_EQ(files::ReadRegularFile("/proc/self/status", 8, bytes), files::ReadResult::kTooLarge);
}

TEST(ReadFileStart, TakesTheFirstBytesOfALongerFile) {
    TempFolder folder;
    const std::string path = folder / "long.tfp";
    // 1004 bytes against a buffer of 768. A longer file is no error here, whereas ReadRegularFile
    // refuses one that exceeds its limit.
    WriteAll(path, std::string(1000, 'p') + "tail");
    char start[768];
    std::size_t got = 0;
    ASSERT_EQ(files::ReadFileStart(path.c_str(), start, sizeof start, &got), files::ReadResult::kRead);
    EXPECT_EQ(got, sizeof start);
    // The length is passed because the function fills the buffer to its last byte and leaves no
    // room for a terminator.
    EXPECT_EQ(std::string(start, got), std::string(768, 'p'));
}

TEST(ReplaceFileAtomically, CreatesANewFileWithTheBytes) {
    TempFolder folder;
    const std::string path = folder / "new.bin";
    // The length is given because a string built from the pointer alone would end at the zero
    // byte, after "a". The bytes must be saved by count, with the zero and the line ending
    // unchanged.
    const std::string bytes("a\0b\r\nc", 6);
    char reason[64] = "untouched";
    ASSERT_TRUE(files::ReplaceFileAtomically(path.c_str(), bytes.data(), bytes.size(), reason,
                                             sizeof reason));
    EXPECT_EQ(ReadAll(path), bytes);
    EXPECT_EQ(EntriesIn(folder.path), 1) << "no temporary file is left beside it";
}

TEST(ReplaceFileAtomically, ReplacesAnOlderFileAndKeepsItsPermissions) {
    TempFolder folder;
    const std::string path = folder / "settings.ini";
    WriteAll(path, "a much longer old content that must not survive at the end");
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(files::ReplaceFileAtomically(path.c_str(), "new", 3));
    EXPECT_EQ(ReadAll(path), "new");
    EXPECT_EQ(ModeOf(path), mode_t(0640));
}

TEST(ReplaceFileAtomically, ReplacesTheTargetOfASymbolicLink) {
    TempFolder folder;
    const std::string target = folder / "real.ini";
    const std::string link = folder / "link.ini";
    WriteAll(target, "old");
    fs::create_symlink(target, link);
    ASSERT_TRUE(files::ReplaceFileAtomically(link.c_str(), "new", 3));
    // A rename onto the link's own path would turn it into a regular file and leave the target
    // with "old".
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadAll(target), "new");
}

TEST(ReplaceFileAtomically, AnEmptyFileIsWritten) {
    TempFolder folder;
    const std::string path = folder / "empty";
    WriteAll(path, "old");
    // A length of 0 is a valid save: the old content has to go, and the call must not take it as
    // nothing to do.
    ASSERT_TRUE(files::ReplaceFileAtomically(path.c_str(), "", 0));
    EXPECT_EQ(ReadAll(path), "");
}

// A full disk at any point of the write: the old file stays whole and no temporary file is
// left behind; the fault applies to one save only.
TEST(ReplaceFileAtomically, AFailedWriteLeavesTheOldFileWhole) {
    // How many of the 1000 bytes get through before the fault: none, one, half, and all but the
    // last.
    const long long failures[] = {0, 1, 500, 999};
    for (long long after : failures) {
        TempFolder folder;
        const std::string path = folder / "palette.tfp";
        WriteAll(path, "old palette");
        const std::string bytes(1000, 'x');
        char reason[128] = "";
        files::InjectWriteFailureForTesting(after);
        EXPECT_FALSE(files::ReplaceFileAtomically(path.c_str(), bytes.data(), bytes.size(),
                                                  reason, sizeof reason))
            << after;
        EXPECT_EQ(ReadAll(path), "old palette") << after;
        EXPECT_STREQ(reason, std::strerror(ENOSPC)) << after;
        // One entry means the palette alone. Counting all entries catches a leftover whatever its
        // name.
        EXPECT_EQ(EntriesIn(folder.path), 1) << after;
        EXPECT_TRUE(files::ReplaceFileAtomically(path.c_str(), bytes.data(), bytes.size()))
            << "the next save works again";
        EXPECT_EQ(ReadAll(path), bytes);
    }
}

TEST(ReplaceFileAtomically, AFailureAfterTheLastByteIsNoFailure) {
    TempFolder folder;
    const std::string path = folder / "f";
    // The fault comes after 3 bytes and the save writes exactly 3, so it is never reached. This is
    // the other side of the edge above, where 999 of 1000 bytes fails.
    files::InjectWriteFailureForTesting(3);
    EXPECT_TRUE(files::ReplaceFileAtomically(path.c_str(), "abc", 3));
    EXPECT_EQ(ReadAll(path), "abc");
}

TEST(ReplaceFileAtomically, FailsWithAReasonWhereNoFileCanBe) {
    TempFolder folder;
    fs::create_directory(folder.path / "sub");
    WriteAll(folder / "plain", "x");
    struct Case {
        std::string path;
        const char* what;
    };
    const Case cases[] = {
        {folder / "missing/f.ini", "a folder that does not exist"},
        {folder / "sub", "a directory"},
        {folder / "plain/f.ini", "a file used as a folder"},
        {"", "no name"},
    };
    for (const Case& c : cases) {
        char reason[128] = "";
        EXPECT_FALSE(files::ReplaceFileAtomically(c.path.c_str(), "x", 1, reason, sizeof reason))
            << c.what;
        // Some reason must be given; the wording is left open because it differs from row to row.
        EXPECT_NE(reason[0], '\0') << c.what;
    }
    EXPECT_TRUE(fs::is_directory(folder.path / "sub"));
    EXPECT_EQ(ReadAll(folder / "plain"), "x");
}

// Root writes into any folder, so the save runs as an unprivileged user that owns it.
TEST(ReplaceFileAtomically, AReadOnlyFolderFailsAndKeepsTheFile) {
    TempFolder folder;
    const std::string path = folder / "f";
    WriteAll(path, "old");
    // The owner bits of the mode set next apply to this user only if the folder is theirs. As
    // anyone else they would have no access at all and could not even reach the file.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(folder.path.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    }
    // The owner may list and enter the folder but not create anything in it, which a temporary
    // file beside the target would need.
    chmod(folder.path.c_str(), 0500);
    const int result = RunUnprivileged([&] {
        char reason[128] = "";
        if (files::ReplaceFileAtomically(path.c_str(), "new", 3, reason, sizeof reason)) return 1;
        return std::strcmp(reason, std::strerror(EACCES)) == 0 ? 0 : 2;
    });
    // Deleting a file needs write permission on its folder, so the mode is opened again. It comes
    // before the checks because a failing ASSERT would leave the test at once.
    chmod(folder.path.c_str(), 0700);
    ASSERT_NE(result, 125) << "could not become an unprivileged user";
    EXPECT_EQ(result, 0) << "refused with \"Permission denied\"";
    EXPECT_EQ(ReadAll(path), "old");
}

// Sets TMPDIR for one test and restores it afterwards.
struct TmpDirOverride {
    // A copy, because the pointer from getenv may no longer be valid once the variable is changed.
    std::string saved;
    // Tells a variable that was not set from one set to an empty value, so that the destructor can
    // bring back either state.
    bool had;
    // A null value removes the variable for the length of the test.
    explicit TmpDirOverride(const char* value) {
        const char* old = std::getenv("TMPDIR");
        had = old != nullptr;
        if (had) saved = old;
        if (value) setenv("TMPDIR", value, 1);
        else unsetenv("TMPDIR");
    }
    // Runs also when an ASSERT leaves the test early, so a changed TMPDIR does not reach the next
    // test.
    ~TmpDirOverride() {
        if (had) setenv("TMPDIR", saved.c_str(), 1);
        else unsetenv("TMPDIR");
    }
};

TEST(CreateUniqueTempFile, CreatesAPrivateEmptyFileInTmpDir) {
    TempFolder folder;
    // Declared after the folder and so destroyed before it: TMPDIR stops naming the folder before
    // the folder object goes.
    TmpDirOverride tmp(folder.path.c_str());
    char first[512];
    char second[512];
    ASSERT_TRUE(files::CreateUniqueTempFile(".html", first, sizeof first));
    ASSERT_TRUE(files::CreateUniqueTempFile(".html", second, sizeof second));
    EXPECT_STRNE(first, second);
    for (const char* path : {first, second}) {
        const fs::path created(path);
        EXPECT_EQ(created.parent_path(), folder.path);
        EXPECT_EQ(created.extension(), ".html");
        EXPECT_EQ(fs::file_size(created), 0u);
        EXPECT_EQ(ModeOf(path), mode_t(0600));
    }
}

TEST(CreateUniqueTempFile, NamesAreNotPredictable) {
    TempFolder folder;
    TmpDirOverride tmp(folder.path.c_str());
    // Forty names share no common random part beyond chance.
    std::string names[40];
    for (std::string& name : names) {
        char path[512];
        ASSERT_TRUE(files::CreateUniqueTempFile("", path, sizeof path));
        // Only the file name is kept, since all the paths share the same folder.
        name = fs::path(path).filename().string();
    }
    int samePrefix = 0;
    // Compares the first ten characters of the 39 later names with those of the first. The varying
    // part must therefore begin within them; a fixed prefix of ten characters would make every
    // comparison match.
    for (int i = 1; i < 40; ++i)
        if (names[i].substr(0, 10) == names[0].substr(0, 10)) ++samePrefix;
    EXPECT_EQ(samePrefix, 0);
}

TEST(CreateUniqueTempFile, FallsBackToTmpWhenTmpDirIsEmpty) {
    TmpDirOverride tmp("");
    char path[512];
    ASSERT_TRUE(files::CreateUniqueTempFile(".x", path, sizeof path));
    EXPECT_EQ(fs::path(path).parent_path(), fs::path("/tmp"));
    // This file lies in the shared /tmp and not in a folder of the test, so it is removed by name.
    fs::remove(path);
}

TEST(CreateUniqueTempFile, APathThatDoesNotFitLeavesNoFile) {
    TempFolder folder;
    TmpDirOverride tmp(folder.path.c_str());
    // Filled beforehand to show that a failed call does not leave the caller with old text that
    // looks like a path.
    char path[16] = "junk";
    EXPECT_FALSE(files::CreateUniqueTempFile(".html", path, sizeof path));
    EXPECT_STREQ(path, "");
    // If the file is made before the lack of room is noticed, it has to be removed again, as the
    // caller never learns its name.
    EXPECT_EQ(EntriesIn(folder.path), 0);
}

TEST(CreateUniqueTempFile, AMissingTmpDirFails) {
    TempFolder folder;
    // The folder is never created, and the call must fail instead of turning to /tmp. setenv
    // copies the value, so the temporary string may go at the end of this line.
    TmpDirOverride tmp((folder / "gone").c_str());
    char path[512];
    EXPECT_FALSE(files::CreateUniqueTempFile(".html", path, sizeof path));
}

TEST(MakeDirectories, CreatesMissingParentsPrivately) {
    TempFolder folder;
    // The slash at the end must not count as one more folder name.
    const std::string deep = folder / "a/b/c/";
    EXPECT_TRUE(files::MakeDirectories(deep.c_str()));
    EXPECT_TRUE(fs::is_directory(folder.path / "a/b/c"));
    // Looks at a parent made on the way. Only the group and other bits are kept, so 0755 would
    // give 055 and fail, while 0700 gives 0.
    EXPECT_EQ(ModeOf(folder / "a/b") & 077, mode_t(0));
    EXPECT_TRUE(files::MakeDirectories(deep.c_str())) << "an existing folder is fine";
}

TEST(MakeDirectories, FailsThroughAFile) {
    TempFolder folder;
    WriteAll(folder / "file", "x");
    // A path that exists is a success only if it is a folder. The next line has the file in the
    // middle of the path instead of at its end.
    EXPECT_FALSE(files::MakeDirectories((folder / "file").c_str()));
    EXPECT_FALSE(files::MakeDirectories((folder / "file/sub").c_str()));
    EXPECT_FALSE(files::MakeDirectories(""));
}

}  // namespace
