// Runs one table of INI files and lookups through our profile store and through Windows' own
// GetPrivateProfileStringA on the same files, and reports every answer that differs.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "persist/profile_store.h"

namespace {

// Each case's bytes are written to a temporary INI file for Windows and loaded from memory into a
// new ProfileStore, then every lookup is put to both. The table holds no expected answers: what
// GetPrivateProfileStringA returns is the expectation. main compares lengths, bytes and
// terminators, and prints each mismatch. A new lookup must keep its size within the 1024-byte
// buffers in main.
struct Lookup {
    const char* section;
    const char* key;
    const char* defaultValue;
    std::size_t size;
    // Set where the two are known to part, with the reason; such a difference is reported
    // but does not fail the check.
    const char* knownDifference = nullptr;
};

// The file text is kept as exact bytes, because line ends, blanks and a byte order mark are
// themselves under test.
struct Case {
    const char* what;
    std::string file;
    std::vector<Lookup> lookups;
};

// The sizes matter in the cut case. "0123456789" needs 11 bytes with its terminator, so size 11
// just holds it, 10 and 5 leave room for 9 and 4 characters, and 1 leaves room for the terminator
// alone. The other sizes are large enough that no value is cut.
std::vector<Case> Cases() {
    return {
        {"plain key", "[Mirvo]\r\nKey=Value\r\n",
         {{"Mirvo", "Key", "", 180}, {"Mirvo", "Missing", "fallback", 180}, {"Other", "Key", "d", 180}}},
        {"names ignore letter case", "[mIrVo]\r\nkEy=v\r\nLastHTML=x\r\n",
         {{"Mirvo", "KEY", "", 180}, {"MIRVO", "lasthtml", "", 180}, {"mirvo", "Key", "", 180}}},
        {"first match wins", "[Mirvo]\r\nA=1\r\na=2\r\n[Other]\r\nA=5\r\n[MIRVO]\r\nB=3\r\nA=4\r\n",
         {{"Mirvo", "A", "", 180}, {"Mirvo", "B", "none", 180}, {"Other", "a", "", 180}}},
        {"white space is trimmed", "  [ Mirvo ]  \r\n  Key  =   spaced value   \r\n\tTab\t=\tx\t\r\n",
         {{"Mirvo", "Key", "", 180}, {"Mirvo", "Tab", "", 180}, {" Mirvo ", "Key", "", 180}}},
        {"quotes", "[Mirvo]\r\nQ1=\"quoted\"\r\nQ2='single'\r\nQ3=\"open\r\nQ4=\"a\" b\"\r\nQ5=\"\"\r\nQ6=\"mixed'\r\nQ7=  \" inner \"  \r\n",
         {{"Mirvo", "Q1", "", 180}, {"Mirvo", "Q2", "", 180}, {"Mirvo", "Q3", "", 180},
          {"Mirvo", "Q4", "", 180}, {"Mirvo", "Q5", "d", 180}, {"Mirvo", "Q6", "", 180},
          {"Mirvo", "Q7", "", 180}, {"Mirvo", "Absent", "\"quoted default\"", 180}}},
        {"comments", "[Mirvo]\r\n;Key=commented\r\nKey=real\r\n ;Other=x\r\nIn=line ; not a comment\r\n",
         {{"Mirvo", "Key", "", 180}, {"Mirvo", ";Key", "d", 180,
          "Wine keeps a ';' line as a key named with its ';'; the store skips it as a comment"},
          {"Mirvo", "Other", "d", 180},
          {"Mirvo", "In", "", 180}}},
        {"lines without '='", "[Mirvo]\r\nNoEquals\r\nKey=v\r\n[Broken\r\nAfter=1\r\n",
         {{"Mirvo", "NoEquals", "d", 180}, {"Mirvo", "Key", "", 180}, {"Mirvo", "After", "d", 180},
          {"Broken", "After", "d", 180}}},
        {"cut to the buffer", "[Mirvo]\r\nDigits=0123456789\r\n",
         {{"Mirvo", "Digits", "", 1}, {"Mirvo", "Digits", "", 2}, {"Mirvo", "Digits", "", 5},
          {"Mirvo", "Digits", "", 10}, {"Mirvo", "Digits", "", 11}, {"Mirvo", "Digits", "", 12},
          {"Mirvo", "Absent", "abcdef", 4}}},
        {"empty values", "[Mirvo]\r\nEmpty=\r\nBlank=   \r\nBackDrop=\r\n",
         {{"Mirvo", "Empty", "d", 180}, {"Mirvo", "Blank", "d", 180}, {"Mirvo", "BackDrop", "0 0 0", 180}}},
        {"line ends", "[Mirvo]\nA=1\rB=2\r\nC=3",
         {{"Mirvo", "A", "", 180}, {"Mirvo", "B", "", 180}, {"Mirvo", "C", "", 180}}},
        {"defaults lose trailing blanks", "[Mirvo]\r\n",
         {{"Mirvo", "K", "dflt  ", 180}, {"Mirvo", "K", "  lead", 180}, {"Mirvo", "K", "", 180}}},
        {"keys before any section", "A=1\r\n[Mirvo]\r\nA=2\r\n",
         {{"Mirvo", "A", "", 180}, {"", "A", "d", 180}}},
        {"odd names", "[Mir]vo]\r\nLast HTML=sp\r\nKey=a=b\r\na;b=semi\r\n",
         {{"Mir]vo", "Last HTML", "", 180}, {"Mir]vo", "Key", "", 180}, {"Mir]vo", "a;b", "", 180}}},
        {"byte order mark", "\xEF\xBB\xBF[Mirvo]\r\nA=1\r\n", {{"Mirvo", "A", "", 180}}},
        {"settings as the program writes them",
         "[Mirvo]\r\nLastHTML=<b>Hi</b> &amp; \"all\"\r\nPalettePath=C:\\Palettes\\\r\nPColor007=255 128 0\r\nMRF_Name00=sunset.tfp\r\n",
         {{"Mirvo", "LastHTML", "", 180}, {"Mirvo", "PalettePath", "", 180}, {"Mirvo", "PColor007", "-1 -1 -1", 180},
          {"Mirvo", "PColor008", "-1 -1 -1", 180}, {"Mirvo", "MRF_Name00", "", 1000}}},
    };
}

std::string Shown(const char* bytes, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned, so that a byte of 0x80 or more doesn't become a negative number. 0xEF then
        // prints as \xef and not as a sign-extended ffffffef, which would not fit in esc.
        const unsigned char c = bytes[i];
        if (c >= 32 && c < 127) s += static_cast<char>(c);
        else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            s += esc;
        }
    }
    return s;
}

}  // namespace

int main() {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // A full path is needed, because GetPrivateProfileStringA looks for a bare file name in the
    // Windows directory. Every case overwrites this same file.
    const std::string path = std::string(folder) + "mirvo-profile-check.ini";
    int differences = 0, lookups = 0;
    for (const Case& c : Cases()) {
        // Binary mode matters: in text mode each "\n" would gain a "\r", and Windows would read
        // other bytes than the store is given.
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(c.file.data(), 1, c.file.size(), f);
            std::fclose(f);
        }
        // A new store for each case, so no section or key from an earlier file can answer a
        // lookup.
        ProfileStore store;
        store.LoadBytes(c.file);
        for (const Lookup& l : c.lookups) {
            ++lookups;
            char ours[1024], theirs[1024];
            // Both buffers are filled with a visible character, so a terminator that was never
            // written shows up as 'x' instead of passing as a leftover zero.
            std::memset(ours, 'x', sizeof ours);
            std::memset(theirs, 'x', sizeof theirs);
            const std::size_t n = store.GetString(l.section, l.key, l.defaultValue, ours, l.size);
            const DWORD m = GetPrivateProfileStringA(l.section, l.key, l.defaultValue, theirs,
                                                     static_cast<DWORD>(l.size), path.c_str());
            // The lengths are compared first, so memcmp only runs when n covers both answers. The
            // terminator is checked separately because the returned length leaves it out. With a
            // size of 0 there is no room for one, so that test is skipped. Bytes after the
            // terminator are not compared.
            const bool same = n == m && std::memcmp(ours, theirs, n) == 0 &&
                              (l.size == 0 || (ours[n] == '\0' && theirs[m] == '\0'));
            if (!same) {
                // A known difference is still printed, with its reason, but stays out of the count
                // that decides the exit code.
                if (!l.knownDifference) ++differences;
                // Both answers go through Shown with their own lengths, so control characters and
                // high bytes can be read in the output.
                std::printf("%s %s: [%s] %s (default \"%s\", size %u): ours %u \"%s\", Windows %lu \"%s\"\n",
                            l.knownDifference ? "KNOWN" : "DIFFERENT", c.what, l.section, l.key, l.defaultValue, unsigned(l.size), unsigned(n),
                            Shown(ours, n).c_str(), m, Shown(theirs, m).c_str());
                if (l.knownDifference) std::printf("  (%s)\n", l.knownDifference);
            }
        }
    }
    DeleteFileA(path.c_str());
    std::printf("%d lookups, %d different\n", lookups, differences);
    // The exit code only says whether there was an unexpected difference; the count is in the line
    // printed above.
    return differences == 0 ? 0 : 1;
}
