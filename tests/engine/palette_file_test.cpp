// Palette files: short, exact and long files read over the palette, and atomic writes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "support/engine_records.h"
#include "persist/palette_file.h"
#include "files.h"
#include "support/app_fixtures.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Bytes unlike both the asymmetric palette and each other's neighbours.
std::string FileBytes(std::size_t size) {
    std::string bytes(size, '\0');
    // Neighbouring bytes differ by 7 modulo 256, so a shift by one byte shows. The sequence starts
    // 200, 207 and wraps to 0 at index 8.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = char((i * 7 + 200) & 0xff);
    return bytes;
}

TEST(ReadPaletteFile, ReplacesAsManyBytesAsTheFileHolds) {
    // A palette is 256 entries of 3 bytes, 768 in all. The sizes sit on both sides of that: 767
    // leaves only the last blue channel old, and from 769 on the surplus is ignored.
    const std::size_t sizes[] = {0, 1, 2, 100, 767, 768, 769, 1000, 1000000};
    for (std::size_t size : sizes) {
        TempFolder folder;
        const std::string path = folder / "p.tfp";
        const std::string bytes = FileBytes(size);
        WriteAll(path, bytes);
        auto app = MakeApp();
        ReadPaletteFile(app->edit.palette, path.c_str());
        const std::size_t taken = size < 768 ? size : 768;
        const Palette before = AsymmetricPalette();
        // The expected palette is built as raw bytes, the old palette first and the file's bytes
        // over its start, because a short file may end in the middle of an entry. This relies on
        // Palette being 768 contiguous bytes.
        unsigned char expected[768];
        std::memcpy(expected, &before, 768);
        std::memcpy(expected, bytes.data(), taken);
        EXPECT_EQ(std::memcmp(&app->edit.palette, expected, 768), 0) << size << " bytes";
    }
}

TEST(ReadPaletteFile, AHundredBytesReachTheRedChannelOfEntry33) {
    TempFolder folder;
    const std::string path = folder / "p.tfp";
    // 100 is 33 * 3 + 1: bytes 0 to 98 fill entries 0 to 32, and byte 99 is the red of entry 33.
    // Its green and blue keep their old values.
    WriteAll(path, FileBytes(100));
    auto app = MakeApp();
    ReadPaletteFile(app->edit.palette, path.c_str());
    const Palette before = AsymmetricPalette();
    // Byte 98 is (686 + 200) & 0xff = 118, and byte 99, checked next, is 125.
    EXPECT_EQ(app->edit.palette[32].blue, std::uint8_t((98 * 7 + 200) & 0xff));
    EXPECT_EQ(app->edit.palette[33].red, std::uint8_t((99 * 7 + 200) & 0xff));
    EXPECT_EQ(app->edit.palette[33].green, before[33].green);
    EXPECT_EQ(app->edit.palette[33].blue, before[33].blue);
    EXPECT_EQ(app->edit.palette[34], before[34]);
}

TEST(ReadPaletteFile, WhatCannotBeReadChangesNothing) {
    TempFolder folder;
    fs::create_directory(folder.path / "dir.tfp");
    // A missing file, a directory, an empty path and a missing parent folder. The unchanged
    // palette is the only result checked, as no return value is looked at.
    const std::string cases[] = {folder / "missing.tfp", folder / "dir.tfp", "",
                                 folder / "missing/p.tfp"};
    for (const std::string& path : cases) {
        auto app = MakeApp();
        ReadPaletteFile(app->edit.palette, path.c_str());
        EXPECT_TRUE(SamePalette(app->edit.palette, AsymmetricPalette())) << path;
    }
    auto app = MakeApp();
    // The null path is tried apart from the table, since a std::string cannot be made from a null
    // pointer.
    ReadPaletteFile(app->edit.palette, nullptr);
    EXPECT_TRUE(SamePalette(app->edit.palette, AsymmetricPalette()));
}

TEST(ReadPaletteFile, AFileWithoutReadPermissionChangesNothing) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permission bits";
    TempFolder folder;
    const std::string path = folder / "p.tfp";
    WriteAll(path, FileBytes(768));
    // The permissions go only after the file is written with a full 768 bytes, so a read that did
    // succeed would change the palette and fail the test.
    fs::permissions(path, fs::perms::none);
    auto app = MakeApp();
    ReadPaletteFile(app->edit.palette, path.c_str());
    EXPECT_TRUE(SamePalette(app->edit.palette, AsymmetricPalette()));
}

TEST(WritePaletteFile, Writes768BytesInEntryOrderRedGreenBlue) {
    TempFolder folder;
    const std::string path = folder / "p.tfp";
    WriteAll(path, std::string(2000, 'o'));
    auto app = MakeApp();
    // The old text shows that a successful write empties the reason as well as returning true.
    char reason[64] = "stale";
    ASSERT_TRUE(WritePaletteFile(app->edit.palette, path.c_str(), reason, sizeof reason));
    EXPECT_STREQ(reason, "");
    const std::string bytes = ReadAll(path);
    // The size must be right before the checks below index into the bytes, so this one stops the
    // test on failure.
    ASSERT_EQ(bytes.size(), 768u) << "a longer old file is not left over at the end";
    EXPECT_EQ(std::uint8_t(bytes[3 * 5 + 0]), app->edit.palette[5].red);
    EXPECT_EQ(std::uint8_t(bytes[3 * 5 + 1]), app->edit.palette[5].green);
    EXPECT_EQ(std::uint8_t(bytes[3 * 5 + 2]), app->edit.palette[5].blue);
    auto other = MakeApp();
    // The second palette is replaced before the read; otherwise both would start out alike and the
    // comparison would pass even if nothing were read.
    other->edit.palette = MarkerPalette();
    ReadPaletteFile(other->edit.palette, path.c_str());
    EXPECT_TRUE(SamePalette(other->edit.palette, app->edit.palette));
}

TEST(WritePaletteFile, AFailedWriteKeepsTheOldPaletteWholeAndSaysWhy) {
    TempFolder folder;
    const std::string path = folder / "p.tfp";
    const std::string old = FileBytes(768);
    WriteAll(path, old);
    auto app = MakeApp();
    // The values all lie below the 768 bytes of a palette, from nothing up to one byte short. The
    // failure is set up again for each write, and the old file must be intact after each one.
    for (long long after : {0LL, 1LL, 384LL, 767LL}) {
        files::InjectWriteFailureForTesting(after);
        char reason[128] = "";
        EXPECT_FALSE(WritePaletteFile(app->edit.palette, path.c_str(), reason, sizeof reason))
            << after;
        EXPECT_STREQ(reason, std::strerror(ENOSPC)) << after;
        EXPECT_EQ(ReadAll(path), old) << after;
    }
    // The folder held only p.tfp, so a count above 1 after the four failures would mean that a
    // temporary file stayed behind.
    int entries = 0;
    for (auto it = fs::directory_iterator(folder.path); it != fs::directory_iterator(); ++it)
        ++entries;
    EXPECT_EQ(entries, 1) << "no temporary file is left";
}

TEST(WritePaletteFile, AnUnwritablePlaceFailsWithAReason) {
    TempFolder folder;
    fs::create_directory(folder.path / "dir.tfp");
    // Either the parent folder does not exist or the target name is taken by a directory.
    const std::string cases[] = {folder / "missing/p.tfp", folder / "dir.tfp"};
    for (const std::string& path : cases) {
        auto app = MakeApp();
        // It starts empty, so a non-empty string afterwards can only have come from the failed
        // write.
        char reason[128] = "";
        EXPECT_FALSE(WritePaletteFile(app->edit.palette, path.c_str(), reason, sizeof reason))
            << path;
        EXPECT_NE(reason[0], '\0') << path;
    }
    auto app = MakeApp();
    EXPECT_FALSE(WritePaletteFile(app->edit.palette, (folder / "missing/p.tfp").c_str()))
        << "no reason buffer is needed";
}

}  // namespace
