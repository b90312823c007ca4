// The recent palettes list: finding entries, removing them and putting one first.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "persist/recent_list.h"

namespace {

// A list of entries "<name>.tfp" in "/<name>/".
RecentList ListOf(const std::vector<std::string>& names) {
    // Zeroing sets the count to 0 and leaves unused slots with empty strings.
    RecentList list{};
    for (const std::string& name : names) {
        // The count serves as the next free slot and grows with each name. Eight names fill the
        // list, as the tests below show, so do not pass more.
        RecentEntry& entry = list.slots[list.count++];
        std::snprintf(entry.fileName, sizeof entry.fileName, "%s.tfp", name.c_str());
        std::snprintf(entry.directory, sizeof entry.directory, "/%s/", name.c_str());
    }
    return list;
}

// Gives the file names of the slots in use, in order. Directories are left out, so tests that care
// about them compare them separately.
std::vector<std::string> NamesOf(const RecentList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.count; ++i) names.push_back(list.slots[i].fileName);
    return names;
}

// A lookup and the slot it should give, or -1 for no match.
struct FindCase {
    const char* fileName;
    const char* directory;
    int slot;
};

// Name and directory must both match in the same slot. The lookup with two empty strings gives -1
// although the zeroed slots after the third would match it, so the search has to stop at the
// count.
TEST(FindRecent, IgnoresTheCaseOfAsciiLettersOnly) {
    RecentList list = ListOf({"a", "b", "c"});
    std::strcpy(list.slots[1].fileName, "Sunset.TFP");
    std::strcpy(list.slots[1].directory, "C:\\PAL\\");
    std::strcpy(list.slots[2].fileName, "caf\xe9.tfp");  // Latin-1 e acute
    const FindCase cases[] = {
        {"a.tfp", "/a/", 0},
        {"A.TFP", "/A/", 0},
        {"sunset.tfp", "c:\\pal\\", 1},
        {"Sunset.TFP", "C:\\PAL", -1},          // the separator is part of the directory
        {"sunset.tfp", "c:\\pal\\x\\", -1},
        {"caf\xe9.tfp", "/c/", 2},
        {"CAF\xe9.tfp", "/c/", 2},
        {"caf\xc9.tfp", "/c/", -1},             // other bytes must match exactly
        {"a.tfp", "/b/", -1},                   // name of one, directory of another
        {"b.tfp", "/a/", -1},
        {"", "", -1},
    };
    for (const FindCase& c : cases)
        EXPECT_EQ(FindRecent(list, c.fileName, c.directory), c.slot) << c.fileName << " " << c.directory;
}

TEST(FindRecent, LooksOnlyAtSlotsInUseAndFindsTheFirst) {
    RecentList list = ListOf({"a", "b", "a", "d"});
    EXPECT_EQ(FindRecent(list, "a.tfp", "/a/"), 0);
    // Lowering the count leaves the text of the fourth entry in its slot, so only the count can
    // keep it from being found.
    list.count = 3;
    EXPECT_EQ(FindRecent(list, "d.tfp", "/d/"), -1);
    list.count = 0;
    EXPECT_EQ(FindRecent(list, "a.tfp", "/a/"), -1);
}

// The names expected after removing the slot; a slot that is not in use leaves the list as it was.
struct RemoveCase {
    int slot;
    std::vector<std::string> after;
};

TEST(RemoveRecentAt, ClosesTheGap) {
    const RemoveCase cases[] = {
        {0, {"b.tfp", "c.tfp", "d.tfp"}},
        {1, {"a.tfp", "c.tfp", "d.tfp"}},
        {3, {"a.tfp", "b.tfp", "c.tfp"}},
        {4, {"a.tfp", "b.tfp", "c.tfp", "d.tfp"}},   // not in use: nothing happens
        {-1, {"a.tfp", "b.tfp", "c.tfp", "d.tfp"}},
    };
    for (const RemoveCase& c : cases) {
        RecentList list = ListOf({"a", "b", "c", "d"});
        RemoveRecentAt(list, c.slot);
        EXPECT_EQ(NamesOf(list), c.after) << "slot " << c.slot;
    }
    // With all eight slots in use, the last entry has to move from slot 7 to slot 6 with both of
    // its strings, and nothing may be read from beyond the end.
    RecentList full = ListOf({"a", "b", "c", "d", "e", "f", "g", "h"});
    RemoveRecentAt(full, 0);
    EXPECT_EQ(full.count, 7);
    EXPECT_STREQ(full.slots[6].fileName, "h.tfp");
    EXPECT_STREQ(full.slots[6].directory, "/h/");
}

// The result false says that the list did not change. The stored spelling stays even though the
// new one differs, whereas an entry found further down takes the new spelling when it moves up.
TEST(PutRecentFirst, AnEntryAlreadyFirstChangesNothingNotEvenItsCase) {
    RecentList list = ListOf({"a", "b"});
    EXPECT_FALSE(PutRecentFirst(list, "A.TFP", "/A/"));
    EXPECT_STREQ(list.slots[0].fileName, "a.tfp");
    EXPECT_STREQ(list.slots[0].directory, "/a/");
    EXPECT_EQ(list.count, 2);
}

// The names in before have no extension because ListOf adds it; those in after are complete file
// names.
struct PutCase {
    const char* what;
    std::vector<std::string> before;
    const char* name;
    const char* directory;
    std::vector<std::string> after;
};

// Only the entries ahead of the one found move down. For the fourth of six, a, b and c shift by
// one slot while e and f stay where they are. A new entry shifts all of them, and in a full list
// the last one falls out.
TEST(PutRecentFirst, MovesOrAddsTheEntryToTheFront) {
    const PutCase cases[] = {
        {"into an empty list", {}, "n.tfp", "/n/", {"n.tfp"}},
        {"a new entry", {"a", "b"}, "n.tfp", "/n/", {"n.tfp", "a.tfp", "b.tfp"}},
        {"the fourth of six", {"a", "b", "c", "d", "e", "f"}, "d.tfp", "/d/",
         {"d.tfp", "a.tfp", "b.tfp", "c.tfp", "e.tfp", "f.tfp"}},
        {"the last of eight", {"a", "b", "c", "d", "e", "f", "g", "h"}, "h.tfp", "/h/",
         {"h.tfp", "a.tfp", "b.tfp", "c.tfp", "d.tfp", "e.tfp", "f.tfp", "g.tfp"}},
        {"a ninth drops the oldest", {"a", "b", "c", "d", "e", "f", "g", "h"}, "n.tfp", "/n/",
         {"n.tfp", "a.tfp", "b.tfp", "c.tfp", "d.tfp", "e.tfp", "f.tfp", "g.tfp"}},
        {"a later entry in other letter case takes the new case", {"a", "b", "c"}, "C.TFP",
         "/C/", {"C.TFP", "a.tfp", "b.tfp"}},
        {"the same name in another folder is another entry", {"a", "b"}, "b.tfp", "/other/",
         {"b.tfp", "a.tfp", "b.tfp"}},
    };
    for (const PutCase& c : cases) {
        RecentList list = ListOf(c.before);
        EXPECT_TRUE(PutRecentFirst(list, c.name, c.directory)) << c.what;
        EXPECT_EQ(NamesOf(list), c.after) << c.what;
        EXPECT_STREQ(list.slots[0].directory, c.directory) << c.what;
        // Every entry keeps its own directory.
        for (int i = 1; i < list.count; ++i) {
            // ListOf gives "b.tfp" the directory "/b/", so the name without its four-byte
            // extension tells which directory belongs to it. A name moved without its directory
            // would be noticed here.
            std::string name = list.slots[i].fileName;
            if (std::string(list.slots[i].directory) == "/other/") continue;
            EXPECT_EQ(std::string(list.slots[i].directory), "/" + name.substr(0, name.size() - 4) + "/")
                << c.what;
        }
    }
}

// Both strings are longer than their limit by different amounts, and each is cut on its own.
// Reading them back as C strings also needs a terminator after byte 511.
TEST(PutRecentFirst, LongStringsAreCutTo511Bytes) {
    RecentList list{};
    const std::string name(600, 'n');
    const std::string directory(1000, 'd');
    ASSERT_TRUE(PutRecentFirst(list, name.c_str(), directory.c_str()));
    EXPECT_EQ(std::string(list.slots[0].fileName), name.substr(0, 511));
    EXPECT_EQ(std::string(list.slots[0].directory), directory.substr(0, 511));
}

TEST(PutRecentFirst, StringsFromTheListItselfSurviveTheMove) {
    RecentList list = ListOf({"a", "b", "c", "d"});
    // Both arguments point into slot 2, which the move overwrites with entry b. PutRecentFirst
    // therefore has to take its own copy before it shifts anything; otherwise slot 0 would end up
    // with "b.tfp" and "/b/".
    ASSERT_TRUE(PutRecentFirst(list, list.slots[2].fileName, list.slots[2].directory));
    EXPECT_EQ(NamesOf(list), (std::vector<std::string>{"c.tfp", "a.tfp", "b.tfp", "d.tfp"}));
    EXPECT_STREQ(list.slots[0].directory, "/c/");
}

}  // namespace
