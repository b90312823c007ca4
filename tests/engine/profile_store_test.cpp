// The INI profile store: the read rules, in-place writes, loading and the atomic save, and
// files that are binary, huge, or full of sections or long lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "persist/profile_store.h"
#include "files.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Exercises a ProfileStore from bytes in memory and from files on disk. StoreOf loads a string,
// Get looks up one key and checks the returned length on the way, and Bytes gives back the whole
// text, so edits are compared byte for byte. Written text is often parsed again by a second store,
// which proves that the bytes themselves carry the change and not just the first store's state.
// The file tests work in a TempFolder and go through Load and Save.
std::string Get(const ProfileStore& store, const char* section, const char* key,
                const char* fallback = "def", std::size_t size = 256) {
    // The '#' fill makes sure that a terminator found in the buffer was put there by GetString and
    // is not a leftover zero of the vector.
    std::vector<char> buffer(size + 1, '#');
    std::size_t placed = store.GetString(section, key, fallback, buffer.data(), size);
    // The returned count leaves out the terminator: "abc" read with size 3 places "ab" and returns
    // 2.
    EXPECT_EQ(placed, std::string(buffer.data()).size()) << key;
    return std::string(buffer.data(), placed);
}

// Parses from memory, so the read and write rules are tested without touching the disk.
ProfileStore StoreOf(const std::string& bytes) {
    ProfileStore store;
    store.LoadBytes(bytes);
    return store;
}

// One file with many of the shapes a hand-edited file takes.
const std::string kMessy =
    "top=before any section\r\n"
    "[ Other ]\r\n"
    "A=1\r\n"
    "[mirvo]\r\n"
    "B=2\r\n"
    "  c  =  \"quoted\"  \r\n"
    "D\r\n"
    "D=4\r\n"
    ";E=5\r\n"
    "F = \t x y \t\r\n"
    "G=\v val\f \x1a\r\n"
    "H=\"abc\"\r\n"
    "I='ab\"\r\n"
    "J=\"\r\n"
    "K=\"\"\r\n"
    "L=\r\n"
    "M=a\rb\r\n"
    "N=x=y\n"
    "O=cut\0here\n"
    "P='single'\n"
    "[Mirvo]\r\n"
    "B=3\r\n"
    "Q=only in the second section\r\n"
    "[x]y]z\n"
    "R=1\n"s;

// One lookup in kMessy. The size counts the terminator, and the fallback may be null, which reads
// as an empty string.
struct ReadCase {
    const char* section;
    const char* key;
    const char* fallback;
    std::size_t size;
    const char* expected;
};

// With "def" as the fallback, a missing key and an empty value can be told apart: Z gives "def", L
// gives "". The fallback goes through the same steps as a value, so it is cut to the size, trimmed
// and stripped of its quotes too.
TEST(ProfileRead, FollowsTheProfileFunctionRules) {
    const ReadCase cases[] = {
        {"Mirvo", "B", "def", 256, "2"},         // first matching section, case ignored
        {"MIRVO", "b", "def", 256, "2"},
        {" Mirvo ", " B ", "def", 256, "2"},      // names given with blanks
        {"Other", "A", "def", 256, "1"},          // "[ Other ]" names Other
        {"Mirvo", "Q", "def", 256, "def"},        // later sections of the same name unread
        {"Mirvo", "c", "def", 256, "quoted"},     // trimmed, then one pair of quotes off
        {"Mirvo", "D", "def", 256, "4"},          // "D" without '=' is no key
        {"Mirvo", ";E", "def", 256, "def"},       // comment lines are no keys
        {"Mirvo", "E", "def", 256, "def"},
        {"Mirvo", "F", "def", 256, "x y"},        // tabs and blanks around, kept inside
        {"Mirvo", "G", "def", 256, "val"},        // \v \f Ctrl-Z are blanks too
        {"Mirvo", "H", "def", 256, "abc"},
        {"Mirvo", "H", "def", 4, "abc"},
        {"Mirvo", "H", "def", 3, "ab"},           // cut to size - 1
        {"Mirvo", "H", "def", 1, ""},
        {"Mirvo", "I", "def", 256, "'ab\""},      // quotes that do not match stay
        {"Mirvo", "J", "def", 256, "\""},         // a lone quote stays
        {"Mirvo", "K", "def", 256, ""},           // "" is an empty value
        {"Mirvo", "L", "def", 256, ""},           // present and empty: not the default
        {"Mirvo", "M", "def", 256, "a"},          // a lone CR ends the line
        {"Mirvo", "N", "def", 256, "x=y"},        // LF-only lines; '=' in the value
        {"Mirvo", "O", "def", 256, "cut"},        // a zero byte ends the value
        {"Mirvo", "P", "def", 256, "single"},
        {"Mirvo", "Z", "def", 256, "def"},        // missing key
        {"Mirvo", "Z", "def", 3, "de"},
        {"Mirvo", "Z", "dq   ", 256, "dq"},       // the default loses trailing blanks
        {"Mirvo", "Z", "\"dq\"", 256, "dq"},      // and its quotes
        {"Mirvo", "Z", nullptr, 256, ""},
        {"Nowhere", "B", "def", 256, "def"},      // missing section
        {"x]y", "R", "def", 256, "1"},            // the name runs to the last ']'
        {"x", "R", "def", 256, "def"},
        {"", "top", "def", 256, "before any section"},
        {"Mirvo", "top", "def", 256, "def"},
    };
    const ProfileStore store = StoreOf(kMessy);
    for (const ReadCase& c : cases) {
        EXPECT_EQ(Get(store, c.section, c.key, c.fallback, c.size), c.expected)
            << "[" << c.section << "] " << c.key << " size " << c.size;
    }
}

// With a size of zero there is no room even for a terminator, so the buffer must keep its content
// and the count is 0. A null buffer gives 0 as well, even when the size claims room for ten bytes.
TEST(ProfileRead, ASizeOfZeroTouchesNothing) {
    const ProfileStore store = StoreOf(kMessy);
    char buffer[4] = "xyz";
    EXPECT_EQ(store.GetString("Mirvo", "B", "def", buffer, 0), 0u);
    EXPECT_STREQ(buffer, "xyz");
    EXPECT_EQ(store.GetString("Mirvo", "B", "def", nullptr, 10), 0u);
}

// If the three mark bytes counted as part of the first line, it would not start with '[' and
// Smooth would fall into the nameless section, so the lookup would give "def".
TEST(ProfileRead, AByteOrderMarkDoesNotHideTheFirstSection) {
    const ProfileStore store = StoreOf("\xEF\xBB\xBF[Mirvo]\r\nSmooth=0\r\n");
    EXPECT_EQ(Get(store, "Mirvo", "Smooth"), "0");
}

// A null name is not treated like a missing one: Get passes "def" here, yet the result is empty.
TEST(ProfileRead, ANullSectionOrKeyGivesNothing) {
    const ProfileStore store = StoreOf(kMessy);
    EXPECT_EQ(Get(store, nullptr, "B"), "");
    EXPECT_EQ(Get(store, "Mirvo", nullptr), "");
}

// The bytes are compared once straight after loading and once after lookups, one of them in the
// nameless section before the first header. kMessy mixes CR LF, LF and lone CR and holds a zero
// byte, so tidying up on the way would show.
TEST(ProfileWrite, WithoutWritesTheBytesComeBackUnchanged) {
    EXPECT_EQ(StoreOf(kMessy).Bytes(), kMessy);
    ProfileStore store = StoreOf(kMessy);
    Get(store, "Mirvo", "B");
    Get(store, "Other", "A");
    Get(store, "", "top");
    EXPECT_EQ(store.Bytes(), kMessy) << "reading parses, but changes nothing";
}

// The arguments of one WriteString call, kept as pointers because the refused cases need nulls.
struct Write {
    const char* section;
    const char* key;
    const char* value;
};

// The writes run in order on one store, so a later one meets the lines added by an earlier one;
// only the final bytes are compared.
struct WriteCase {
    const char* what;
    std::string before;
    std::vector<Write> writes;
    std::string after;
};

// Lines already in the file keep their own line ends, while added lines end in CR LF even in an LF
// file. A replacement touches the value alone: writing "key" over "Key = old  " gives "Key = new
// ", with the file's spelling of the key and the blanks around the value left in place.
TEST(ProfileWrite, EditsInPlaceAndAddsLinesWhereTheyBelong) {
    const WriteCase cases[] = {
        {"a value is replaced in place, the rest byte for byte",
         "; note\n[Mirvo]\nKey = old  \n\n  other=1\n",
         {{"Mirvo", "key", "new"}},
         "; note\n[Mirvo]\nKey = new  \n\n  other=1\n"},
        {"the same value rewritten changes nothing",
         "[Mirvo]\nA=1\n", {{"Mirvo", "A", "1"}}, "[Mirvo]\nA=1\n"},
        {"an empty value is filled in",
         "[Mirvo]\r\nA=\r\n", {{"mirvo", "A", "x"}}, "[Mirvo]\r\nA=x\r\n"},
        {"a value becomes empty", "[Mirvo]\r\nA=1\r\n", {{"Mirvo", "A", ""}},
         "[Mirvo]\r\nA=\r\n"},
        {"a new key follows the last key, before comments and the next section",
         "[Mirvo]\r\nx=1\r\n; end\r\n\r\n[B]\r\ny=2\r\n",
         {{"Mirvo", "z", "3"}, {"Mirvo", "w", "4"}},
         "[Mirvo]\r\nx=1\r\nz=3\r\nw=4\r\n; end\r\n\r\n[B]\r\ny=2\r\n"},
        {"a section without keys gets its first key under the header",
         "[Mirvo]\n; comment\n[B]\n", {{"Mirvo", "k", "v"}}, "[Mirvo]\nk=v\r\n; comment\n[B]\n"},
        {"a new section goes at the end",
         "[A]\r\na=1\r\n", {{"Mirvo", "k", "v"}, {"Mirvo", "l", "w"}},
         "[A]\r\na=1\r\n[Mirvo]\r\nk=v\r\nl=w\r\n"},
        {"an empty file", "", {{"Mirvo", "k", "v"}}, "[Mirvo]\r\nk=v\r\n"},
        {"a file without a last line end gets one before a new section",
         "[A]\na=1", {{"Mirvo", "k", "v"}}, "[A]\na=1\r\n[Mirvo]\r\nk=v\r\n"},
        {"a last key without a line end gets one before a new key",
         "[Mirvo]\na=1", {{"Mirvo", "k", "v"}}, "[Mirvo]\na=1\r\nk=v\r\n"},
        {"a header without a line end gets one before its first key",
         "[Mirvo]", {{"Mirvo", "k", "v"}}, "[Mirvo]\r\nk=v\r\n"},
        {"only the first of two sections of the same name is written",
         "[Mirvo]\na=1\n[mirvo]\na=2\n", {{"Mirvo", "a", "3"}, {"Mirvo", "b", "4"}},
         "[Mirvo]\na=3\nb=4\r\n[mirvo]\na=2\n"},
        {"only the first of two keys of the same name is written",
         "[Mirvo]\na=1\nA=2\n", {{"Mirvo", "a", "3"}}, "[Mirvo]\na=3\nA=2\n"},
        {"a value is one line: it is cut at its first line break",
         "", {{"Mirvo", "k", "one\r\n[Evil]\r\nx=1"}}, "[Mirvo]\r\nk=one\r\n"},
        {"leading blanks of a value are dropped", "", {{"Mirvo", "k", " \t v "}},
         "[Mirvo]\r\nk=v \r\n"},
        {"a lone CR line end is kept", "[Mirvo]\ra=1\r", {{"Mirvo", "a", "2"}},
         "[Mirvo]\ra=2\r"},
        {"a byte order mark stays", "\xEF\xBB\xBF[Mirvo]\r\na=1\r\n", {{"Mirvo", "a", "2"}},
         "\xEF\xBB\xBF[Mirvo]\r\na=2\r\n"},
    };
    for (const WriteCase& c : cases) {
        ProfileStore store = StoreOf(c.before);
        for (const Write& w : c.writes) EXPECT_TRUE(store.WriteString(w.section, w.key, w.value));
        EXPECT_EQ(store.Bytes(), c.after) << c.what;
        // What was written reads back, also after a fresh parse of the result.
        const ProfileStore reread = StoreOf(store.Bytes());
        for (const Write& w : c.writes) {
            // The fresh parse is compared with the store's own answer, not with the text passed
            // in, because the two may differ: "one" followed by a line break and more reads back
            // as "one", and blanks around a value are lost.
            const std::string value = Get(store, w.section, w.key, "def", 4096);
            EXPECT_EQ(Get(reread, w.section, w.key, "def", 4096), value) << c.what;
        }
    }
}

// Each name would turn into something else on reading: "a=b" would split into key "a" and value
// "b=v", ";k" would be a comment, "[k" a header, and a line break would end the line early. The
// empty section can be read, as the keys before the first header, but not written. A null value is
// refused too and does not delete the key.
TEST(ProfileWrite, RefusesNamesThatCouldNotBeReadBack) {
    const Write refused[] = {
        {"", "k", "v"},     {"  ", "k", "v"},  {"a\nb", "k", "v"}, {"Mirvo", "", "v"},
        {"Mirvo", " ", "v"}, {"Mirvo", "a=b", "v"}, {"Mirvo", ";k", "v"}, {"Mirvo", "[k", "v"},
        {"Mirvo", "a\rb", "v"}, {nullptr, "k", "v"}, {"Mirvo", nullptr, "v"},
        {"Mirvo", "k", nullptr},
    };
    for (const Write& w : refused) {
        ProfileStore store = StoreOf("[Mirvo]\r\nk=1\r\n");
        EXPECT_FALSE(store.WriteString(w.section, w.key, w.value))
            << (w.section ? w.section : "(null)") << " / " << (w.key ? w.key : "(null)");
        // A refusal must leave the text alone, also where the key exists, as k does in the last
        // case.
        EXPECT_EQ(store.Bytes(), "[Mirvo]\r\nk=1\r\n");
    }
}

// Lookups after a write need no save or reload, and ignore case for names just written as well.
// Quotes around a written value come off in reading, so such a value does not come back as it was
// passed in.
TEST(ProfileWrite, ReadsSeeEarlierWrites) {
    ProfileStore store = StoreOf("[Mirvo]\r\nA=1\r\n");
    store.WriteString("Mirvo", "A", "changed");
    store.WriteString("New", "B", "\"quoted\"");
    EXPECT_EQ(Get(store, "mirvo", "a"), "changed");
    EXPECT_EQ(Get(store, "NEW", "b"), "quoted");
}

TEST(ProfileFile, LoadTellsAMissingFileFromAnUnreadableOne) {
    TempFolder folder;
    ProfileStore store;
    EXPECT_EQ(store.Load((folder / "missing.ini").c_str()), ProfileStore::LoadResult::kMissing);
    // A folder exists but cannot be read as a file, which gives the unreadable result without
    // relying on permission bits, so this also holds for root.
    EXPECT_EQ(store.Load(folder.path.c_str()), ProfileStore::LoadResult::kUnreadable);
    EXPECT_EQ(store.Bytes(), "");
    WriteAll(folder / "a.ini", "[Mirvo]\nA=1\n");
    EXPECT_EQ(store.Load((folder / "a.ini").c_str()), ProfileStore::LoadResult::kLoaded);
    EXPECT_EQ(Get(store, "Mirvo", "A"), "1");
    // The store still holds A=1 from the load before, which is what makes the next lookup a real
    // test of forgetting.
    EXPECT_EQ(store.Load((folder / "missing.ini").c_str()), ProfileStore::LoadResult::kMissing);
    EXPECT_EQ(Get(store, "Mirvo", "A"), "def") << "a new load forgets the old file";
}

TEST(ProfileFile, AFileWithoutReadPermissionIsUnreadable) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permission bits";
    TempFolder folder;
    WriteAll(folder / "a.ini", "[Mirvo]\nA=1\n");
    // The file has to exist before its bits are taken away; otherwise Load would report kMissing.
    fs::permissions(folder / "a.ini", fs::perms::none);
    ProfileStore store;
    EXPECT_EQ(store.Load((folder / "a.ini").c_str()), ProfileStore::LoadResult::kUnreadable);
}

TEST(ProfileFile, SaveWritesTheEditedBytes) {
    TempFolder folder;
    const std::string path = folder / "a.ini";
    WriteAll(path, "[A]\nx=1\n");
    ProfileStore store;
    store.Load(path.c_str());
    store.WriteString("A", "x", "2");
    // Asserted, not expected: after a failed save the comparison below would only look at the old
    // file.
    ASSERT_TRUE(store.Save(path.c_str()));
    EXPECT_EQ(ReadAll(path), "[A]\nx=2\n");
}

TEST(ProfileFile, ASaveThatFailsMidwayLeavesTheOldFileWhole) {
    TempFolder folder;
    const std::string path = folder / "a.ini";
    const std::string old = "[A]\r\nx=1\r\ny=2\r\n";
    WriteAll(path, old);
    ProfileStore store;
    store.Load(path.c_str());
    // The long value pushes the new text well past the 5000 given to the injected failure, so the
    // save breaks off partway and not before its first byte or after its last.
    store.WriteString("A", "x", std::string(10000, 'v').c_str());
    files::InjectWriteFailureForTesting(5000);
    char reason[128] = "";
    EXPECT_FALSE(store.Save(path.c_str(), reason, sizeof reason));
    // The reason starts out empty, so a first byte other than zero shows that Save filled it in.
    // The wording itself is left open.
    EXPECT_NE(reason[0], '\0');
    // Had Save written straight over the old file, the first part of the new text would be found
    // here.
    EXPECT_EQ(ReadAll(path), old);
}

// Files no one writes by hand: the store must neither crash nor lose its way in them.

TEST(ProfileBadInput, BinaryBytesParseAndStillTakeWrites) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    std::string bytes(1 << 20, '\0');
    // The cast keeps one byte of each random number. Over 1048576 bytes each byte value can be
    // expected about 4096 times, so brackets, '=', line breaks and zeros turn up in all sorts of
    // orders.
    for (char& c : bytes) c = char(random());
    ProfileStore store = StoreOf(bytes);
    EXPECT_EQ(store.Bytes(), bytes);
    // The result is not looked at; the lookup only has to get through the bytes before the write
    // changes them.
    Get(store, "Mirvo", "Smooth");
    ASSERT_TRUE(store.WriteString("Mirvo", "Smooth", "0"));
    EXPECT_EQ(Get(store, "Mirvo", "Smooth"), "0");
    // A second parse shows that the written section and key can be found among the random bytes,
    // without help from what the first store remembers.
    const ProfileStore reread = StoreOf(store.Bytes());
    EXPECT_EQ(Get(reread, "Mirvo", "Smooth"), "0");
}

// The limit is a size, not a count of lines: a file of exactly kLargestFile bytes is read
// and saved whole, and one byte more is not read at all.
TEST(ProfileBadInput, AFileAtTheLimitLoadsAndSavesAndOneMoreIsTooLarge) {
    TempFolder folder;
    const std::string path = folder / "big.ini";
    // Smooth stands near the start and End at the very end, so the two lookups show that the file
    // was read over its whole length.
    std::string body = "[Mirvo]\r\nSmooth=0\r\n[Junk]\r\n";
    // Exactly 100 bytes: 4 for the key and '=', 94 for the value and 2 for the line end.
    const std::string line = "Key=" + std::string(94, 'j') + "\r\n";
    // The 3 in the size sums below keeps room for the ';' and the CR LF of the padding line. Since
    // the loop stops when another 100 bytes no longer fit, that line needs between 0 and 99 filler
    // characters.
    const std::string tail = "[Last]\r\nEnd=yes\r\n";
    while (body.size() + line.size() + tail.size() + 3 <= ProfileStore::kLargestFile) body += line;
    // A comment line pads the file to the limit exactly.
    body += ";" + std::string(ProfileStore::kLargestFile - body.size() - tail.size() - 3, 'c');
    body += "\r\n" + tail;
    ASSERT_EQ(body.size(), ProfileStore::kLargestFile);
    WriteAll(path, body);
    ProfileStore store;
    ASSERT_EQ(store.Load(path.c_str()), ProfileStore::LoadResult::kLoaded);
    EXPECT_EQ(Get(store, "Mirvo", "Smooth"), "0");
    EXPECT_EQ(Get(store, "Last", "End"), "yes");
    // The new value is as long as the old one, so the saved file stays exactly at the limit and
    // can be loaded again.
    store.WriteString("Mirvo", "Smooth", "1");
    ASSERT_TRUE(store.Save(path.c_str()));
    EXPECT_EQ(fs::file_size(path), body.size());
    ProfileStore reread;
    ASSERT_EQ(reread.Load(path.c_str()), ProfileStore::LoadResult::kLoaded);
    EXPECT_EQ(Get(reread, "Mirvo", "Smooth"), "1");
    EXPECT_EQ(Get(reread, "Last", "End"), "yes");

    // A single line feed takes the file one byte over the limit.
    WriteAll(path, body + "\n");
    char reason[64] = "";
    // This store still holds the file loaded above, so the lookup after it shows that a refused
    // load also drops the earlier content.
    EXPECT_EQ(reread.Load(path.c_str(), reason, sizeof reason), ProfileStore::LoadResult::kTooLarge);
    EXPECT_EQ(Get(reread, "Mirvo", "Smooth"), "def") << "nothing of a file too large is kept";
    EXPECT_STREQ(reason, "File too large");
}

TEST(ProfileBadInput, TenThousandSections) {
    std::string bytes;
    // Every section has the same key with its own number as the value, so a lookup that lands in
    // the wrong section gives a wrong number and not just a missing key.
    for (int i = 0; i < 10000; ++i) bytes += "[S" + std::to_string(i) + "]\r\nk=" + std::to_string(i) + "\r\n";
    bytes += "[Mirvo]\r\nk=last\r\n";
    ProfileStore store = StoreOf(bytes);
    EXPECT_EQ(Get(store, "Mirvo", "k"), "last");
    EXPECT_EQ(Get(store, "S0", "k"), "0");
    EXPECT_EQ(Get(store, "s9999", "k"), "9999");
    // "changed" is three bytes longer than "5000", so all that follows moves. The write to the
    // last section and the lookups in S5001 and Mirvo fail if positions found earlier are used
    // without that shift.
    store.WriteString("S5000", "k", "changed");
    store.WriteString("Mirvo", "k", "new");
    const ProfileStore reread = StoreOf(store.Bytes());
    EXPECT_EQ(Get(reread, "S5000", "k"), "changed");
    EXPECT_EQ(Get(reread, "S4999", "k"), "4999");
    EXPECT_EQ(Get(reread, "S5001", "k"), "5001");
    EXPECT_EQ(Get(reread, "Mirvo", "k"), "new");
}

TEST(ProfileBadInput, MegabyteLines) {
    // The same megabyte is used for a line without '=', for a value and for a comment, so each
    // kind of line is met at this length.
    const std::string huge(1 << 20, 'h');
    const std::string bytes = "[Mirvo]\r\n" + huge + "\r\nLong=" + huge + "\r\n;" + huge +
                              "\r\nAfter=1\r\n";
    ProfileStore store = StoreOf(bytes);
    EXPECT_EQ(Get(store, "Mirvo", "After"), "1");
    // A size of 180 leaves room for 179 bytes and the terminator.
    EXPECT_EQ(Get(store, "Mirvo", "Long", "def", 180), huge.substr(0, 179));
    // One byte more than the value is the smallest buffer that takes it whole.
    std::vector<char> whole(huge.size() + 1);
    EXPECT_EQ(store.GetString("Mirvo", "Long", "", whole.data(), whole.size()), huge.size());
    store.WriteString("Mirvo", "Long", "short");
    // The file shrinks by about a megabyte here, and the long lines before and after the value
    // must come through unchanged.
    EXPECT_EQ(store.Bytes(), "[Mirvo]\r\n" + huge + "\r\nLong=short\r\n;" + huge + "\r\nAfter=1\r\n");
}

}  // namespace
