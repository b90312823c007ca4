// The POSIX file services: atomic replacement, private temporary files and directories.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "files.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

int EntriesIn(const fs::path& folder) {
    int count = 0;
    for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it) ++count;
    return count;
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(ReplaceFileAtomically, CreatesANewFileWithTheBytes) {
    TempFolder folder;
    const std::string path = folder / "new.bin";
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
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadAll(target), "new");
}

TEST(ReplaceFileAtomically, AnEmptyFileIsWritten) {
    TempFolder folder;
    const std::string path = folder / "empty";
    WriteAll(path, "old");
    ASSERT_TRUE(files::ReplaceFileAtomically(path.c_str(), "", 0));
    EXPECT_EQ(ReadAll(path), "");
}

// A full disk at any point of the write: the old file stays whole and no temporary file is
// left behind; the fault applies to one save only.
TEST(ReplaceFileAtomically, AFailedWriteLeavesTheOldFileWhole) {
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
        EXPECT_EQ(EntriesIn(folder.path), 1) << after;
        EXPECT_TRUE(files::ReplaceFileAtomically(path.c_str(), bytes.data(), bytes.size()))
            << "the next save works again";
        EXPECT_EQ(ReadAll(path), bytes);
    }
}

TEST(ReplaceFileAtomically, AFailureAfterTheLastByteIsNoFailure) {
    TempFolder folder;
    const std::string path = folder / "f";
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
        EXPECT_NE(reason[0], '\0') << c.what;
    }
    EXPECT_TRUE(fs::is_directory(folder.path / "sub"));
    EXPECT_EQ(ReadAll(folder / "plain"), "x");
}

TEST(ReplaceFileAtomically, AReadOnlyFolderFailsAndKeepsTheFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempFolder folder;
    const std::string path = folder / "f";
    WriteAll(path, "old");
    chmod(folder.path.c_str(), 0500);
    char reason[128] = "";
    EXPECT_FALSE(files::ReplaceFileAtomically(path.c_str(), "new", 3, reason, sizeof reason));
    chmod(folder.path.c_str(), 0700);
    EXPECT_EQ(ReadAll(path), "old");
    EXPECT_STREQ(reason, std::strerror(EACCES));
}

// Sets TMPDIR for one test and restores it afterwards.
struct TmpDirOverride {
    std::string saved;
    bool had;
    explicit TmpDirOverride(const char* value) {
        const char* old = std::getenv("TMPDIR");
        had = old != nullptr;
        if (had) saved = old;
        if (value) setenv("TMPDIR", value, 1);
        else unsetenv("TMPDIR");
    }
    ~TmpDirOverride() {
        if (had) setenv("TMPDIR", saved.c_str(), 1);
        else unsetenv("TMPDIR");
    }
};

TEST(CreateUniqueTempFile, CreatesAPrivateEmptyFileInTmpDir) {
    TempFolder folder;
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
        name = fs::path(path).filename().string();
    }
    int samePrefix = 0;
    for (int i = 1; i < 40; ++i)
        if (names[i].substr(0, 10) == names[0].substr(0, 10)) ++samePrefix;
    EXPECT_EQ(samePrefix, 0);
}

TEST(CreateUniqueTempFile, FallsBackToTmpWhenTmpDirIsEmpty) {
    TmpDirOverride tmp("");
    char path[512];
    ASSERT_TRUE(files::CreateUniqueTempFile(".x", path, sizeof path));
    EXPECT_EQ(fs::path(path).parent_path(), fs::path("/tmp"));
    fs::remove(path);
}

TEST(CreateUniqueTempFile, APathThatDoesNotFitLeavesNoFile) {
    TempFolder folder;
    TmpDirOverride tmp(folder.path.c_str());
    char path[16] = "junk";
    EXPECT_FALSE(files::CreateUniqueTempFile(".html", path, sizeof path));
    EXPECT_STREQ(path, "");
    EXPECT_EQ(EntriesIn(folder.path), 0);
}

TEST(CreateUniqueTempFile, AMissingTmpDirFails) {
    TempFolder folder;
    TmpDirOverride tmp((folder / "gone").c_str());
    char path[512];
    EXPECT_FALSE(files::CreateUniqueTempFile(".html", path, sizeof path));
}

TEST(MakeDirectories, CreatesMissingParentsPrivately) {
    TempFolder folder;
    const std::string deep = folder / "a/b/c/";
    EXPECT_TRUE(files::MakeDirectories(deep.c_str()));
    EXPECT_TRUE(fs::is_directory(folder.path / "a/b/c"));
    EXPECT_EQ(ModeOf(folder / "a/b") & 077, mode_t(0));
    EXPECT_TRUE(files::MakeDirectories(deep.c_str())) << "an existing folder is fine";
}

TEST(MakeDirectories, FailsThroughAFile) {
    TempFolder folder;
    WriteAll(folder / "file", "x");
    EXPECT_FALSE(files::MakeDirectories((folder / "file").c_str()));
    EXPECT_FALSE(files::MakeDirectories((folder / "file/sub").c_str()));
    EXPECT_FALSE(files::MakeDirectories(""));
}

}  // namespace
