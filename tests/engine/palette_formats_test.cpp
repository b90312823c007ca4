// The palette interchange formats: reading each by its content, the malformed files, the
// rules for short and long palettes, writing, and the round trips.
#include "persist/palette_formats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "palette/stops.h"
#include "support/app_fixtures.h"
#include "support/temp_folder.h"

namespace {

// Checks how palette files are read, written and recognised by name. Load puts the given bytes in
// a temporary folder and runs LoadPalette over the palette from Before(), so that a case can tell
// entries that were read from entries left alone. Text files of few colours are compared with what
// FromStops makes, and raw files byte for byte through Bytes, which relies on a palette being 768
// plain bytes, three for each of 256 entries. The writing tests compare PaletteBytes with exact
// layouts and pass the output of WritePaletteAs back through LoadPalette.
std::string Bytes(const Palette& p) { return std::string(reinterpret_cast<const char*>(&p), sizeof p); }

// A palette that no file of the cases below describes, to see what a read left alone.
Palette Before() { return AsymmetricPalette(); }

struct Loaded {
    PaletteLoadResult result;
    Palette palette;
    PaletteLoadError error;
};

Loaded Load(const TempFolder& folder, const char* name, const std::string& bytes,
            Blend blend = Blend::Rgb) {
    const std::string path = folder / name;
    WriteAll(path, bytes);
    // The palette has to be filled before the call, because LoadPalette works on it in place: a
    // raw file shorter than 768 bytes replaces the front and leaves the rest as it finds it.
    Loaded loaded{PaletteLoadResult::Unreadable, Before(), {}};
    loaded.result = LoadPalette(loaded.palette, path.c_str(), blend, loaded.error);
    return loaded;
}

// The palette that stops c0..cn-1 make.
Palette FromStops(std::vector<Rgb> stops, Blend blend = Blend::Rgb) {
    Palette p = Before();
    // Expected palettes come from the program's own SpreadStops, so the tests that use them check
    // the parsing and the choice of blend rather than the blend's arithmetic.
    SpreadStops(p, stops.data(), int(stops.size()), blend);
    return p;
}

// In hex these are c80a1e, 05788c and fabe3c, the digits that the hex lists below spell out. The
// three channels of each colour differ, so swapped channels show.
constexpr Rgb kRed{200, 10, 30}, kTeal{5, 120, 140}, kGold{250, 190, 60};

TEST(LoadPalette, ReadsEachTextFormatOfAFewColoursAsStops) {
    struct Case {
        const char* what;
        const char* name;
        std::string text;
    };
    // Every text here describes the same three colours, so one expected palette serves them all.
    // The byte order mark stands in a string literal of its own because a \x escape takes in all
    // hex digits after it, and would swallow the "c80a1e" that follows.
    const Case cases[] = {
        {"GIMP with header lines, comments and names", "a.gpl",
         "GIMP Palette\nName: Three\nColumns: 3\n# made by hand\n200  10  30\tRed one\n"
         "  5 120 140 Teal\n\n250 190 60\n"},
        {"GIMP without a final line end", "a.gpl", "GIMP Palette\n200 10 30\n5 120 140\n250 190 60"},
        {"GIMP with CR LF", "a.gpl", "GIMP Palette\r\nName: x\r\n200 10 30\r\n5 120 140\r\n250 190 60\r\n"},
        {"GIMP under another name", "colours.txt", "GIMP Palette\n200 10 30\n5 120 140\n250 190 60\n"},
        {"JASC with CR LF", "a.pal", "JASC-PAL\r\n0100\r\n3\r\n200 10 30\r\n5 120 140\r\n250 190 60\r\n"},
        {"JASC with LF and trailing blank lines", "a.pal", "JASC-PAL\n0100\n3\n200 10 30\n5 120 140\n250 190 60\n\n\n"},
        {"JASC named .tfp", "a.tfp", "JASC-PAL\r\n0100\r\n3\r\n200 10 30\r\n5 120 140\r\n250 190 60\r\n"},
        {"hex list", "a.hex", "c80a1e\n05788c\nfabe3c\n"},
        {"hex list in capitals with CR LF and a blank line", "a.hex", "C80A1E\r\n05788C\r\n\r\nFABE3C\r\n"},
        {"hex list with a byte order mark", "a.hex", "\xEF\xBB\xBF" "c80a1e\n05788c\nfabe3c\n"},
        {"hex list under no known name", "swatches", "c80a1e\n05788c\nfabe3c\n"},
    };
    const Palette expected = FromStops({kRed, kTeal, kGold});
    for (const Case& c : cases) {
        TempFolder folder;
        const Loaded loaded = Load(folder, c.name, c.text);
        EXPECT_EQ(loaded.result, PaletteLoadResult::Read) << c.what << ": " << loaded.error.reason;
        EXPECT_TRUE(SamePalette(loaded.palette, expected)) << c.what;
        // With three stops the middle one lands on entry 128. This check does not go through
        // SpreadStops, so it would notice if both sides of the comparison above went wrong
        // together.
        EXPECT_EQ(loaded.palette[128], kTeal) << c.what;
    }
}

TEST(LoadPalette, ShortPalettesJoinTheirStopsInOklabWhenPerceptual) {
    TempFolder folder;
    const Loaded loaded = Load(folder, "a.hex", "0000ff\nffff00\n", Blend::Oklab);
    EXPECT_TRUE(SamePalette(loaded.palette, FromStops({{0, 0, 255}, {255, 255, 0}}, Blend::Oklab)));
    // The two blends have to give different palettes for blue to yellow. Without this check the
    // one above would also pass if the blend argument were ignored.
    EXPECT_FALSE(SamePalette(loaded.palette, FromStops({{0, 0, 255}, {255, 255, 0}}, Blend::Rgb)));
}

TEST(LoadPalette, OneColourFillsEveryEntry) {
    TempFolder folder;
    const Loaded loaded = Load(folder, "a.gpl", "GIMP Palette\n1 2 3\n");
    // A single stop has no neighbour to blend with, so its colour has to reach all 256 entries,
    // including the last.
    for (const Rgb& entry : loaded.palette.entries) EXPECT_EQ(entry, (Rgb{1, 2, 3}));
}

std::string HexLines(int count) {
    std::string text;
    char line[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "%02x%02x%02x\n", i & 0xff, (i * 3 + 17) & 0xff, (255 - 5 * i) & 0xff);
        text += line;
    }
    return text;
}

TEST(LoadPalette, ExactlyAndMoreThan256ColoursFillTheEntriesInOrder) {
    // At 256 colours and above the list is no longer spread as stops: colour k goes to entry k.
    // The counts cover the exact fit, one colour too many and several times the size.
    for (int count : {256, 257, 300, 1000}) {
        TempFolder folder;
        // The asymmetric palette's colours, then more that wrap around.
        const Loaded loaded = Load(folder, "a.hex", HexLines(count));
        EXPECT_EQ(loaded.result, PaletteLoadResult::Read);
        EXPECT_TRUE(SamePalette(loaded.palette, AsymmetricPalette())) << count;
    }
    // The same entries, a different start colour, so that the read shows.
    TempFolder folder;
    std::string text = HexLines(256);
    // Only the six digits of the first line are replaced. Its line end stays, so the list still
    // has 256 colours.
    text.replace(0, 6, "abcdef");
    const Loaded loaded = Load(folder, "a.hex", text);
    EXPECT_EQ(loaded.palette[0], (Rgb{0xab, 0xcd, 0xef}));
}

TEST(LoadPalette, MalformedTextFilesChangeNothingAndSayWhere) {
    struct Case {
        const char* what;
        const char* name;
        std::string text;
        // Lines count from 1, with blank and comment lines included. 0 stands for a fault of the
        // file as a whole, such as having no colours.
        int line;
        const char* reason;  // a part of it
    };
    const Case cases[] = {
        {"GIMP name with another first line", "a.gpl", "GIMP palette\n1 2 3\n", 1, "GIMP Palette"},
        {"GIMP, an empty file", "a.gpl", "", 1, "GIMP Palette"},
        {"GIMP, a channel over 255", "a.gpl", "GIMP Palette\n1 2 3\n4 256 6\n", 3, "0 to 255"},
        {"GIMP, two channels", "a.gpl", "GIMP Palette\nName: x\n\n1 2\n", 4, "three numbers"},
        {"GIMP, a negative channel", "a.gpl", "GIMP Palette\n-1 2 3\n", 2, "three numbers"},
        {"GIMP, a word for a number", "a.gpl", "GIMP Palette\n1 two 3\n", 2, "three numbers"},
        {"GIMP, digits run into letters", "a.gpl", "GIMP Palette\n1 2 3x\n", 2, "three numbers"},
        {"GIMP, Columns without a number", "a.gpl", "GIMP Palette\nColumns: many\n1 2 3\n", 2, "Columns"},
        {"GIMP, Name after the colours", "a.gpl", "GIMP Palette\n1 2 3\nName: late\n", 3, "three numbers"},
        {"GIMP, no colours", "a.gpl", "GIMP Palette\nName: empty\n# nothing\n", 0, "no colours"},
        {"JASC name, other first line", "a.pal", "JASC\r\n0100\r\n1\r\n1 2 3\r\n", 1, "JASC-PAL"},
        {"JASC, wrong version", "a.pal", "JASC-PAL\r\n0200\r\n1\r\n1 2 3\r\n", 2, "0100"},
        {"JASC, no count", "a.pal", "JASC-PAL\r\n0100\r\n", 3, "count"},
        {"JASC, count not a number", "a.pal", "JASC-PAL\r\n0100\r\nsixteen\r\n", 3, "count"},
        {"JASC, count zero", "a.pal", "JASC-PAL\r\n0100\r\n0\r\n", 3, "count"},
        {"JASC, truncated", "a.pal", "JASC-PAL\r\n0100\r\n3\r\n1 2 3\r\n4 5 6\r\n", 6, "ends after 2 of its 3"},
        {"JASC, a fourth value", "a.pal", "JASC-PAL\r\n0100\r\n1\r\n1 2 3 4\r\n", 4, "three numbers"},
        {"JASC, more than the count", "a.pal", "JASC-PAL\r\n0100\r\n1\r\n1 2 3\r\n4 5 6\r\n", 5, "more colours"},
        {"JASC under another name", "p.tfp", "JASC-PAL\r\n0100\r\n2\r\n1 2 3\r\n", 5, "ends after 1"},
        {"hex name, a short line", "a.hex", "c80a1e\n05788\n", 2, "six hex digits"},
        {"hex name, a '#'", "a.hex", "c80a1e\n#05788c\n", 2, "six hex digits"},
        {"hex name, a long line", "a.hex", "c80a1e\n05788c0\n", 2, "six hex digits"},
        {"hex name, not hex at all", "a.HEX", "hello\n", 1, "six hex digits"},
        {"hex name, an empty file", "a.hex", "", 0, "no colours"},
        {"hex name, only blank lines", "a.hex", "\n\r\n  \n", 0, "no colours"},
        {"hex by content, a bad line later", "x.txt", "c80a1e\nzz0000\n", 2, "six hex digits"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const Loaded loaded = Load(folder, c.name, c.text);
        EXPECT_EQ(loaded.result, PaletteLoadResult::Malformed) << c.what;
        // Good colours before the bad line must not get through either. In "1 2 3" followed by "4
        // 256 6" the first colour is valid, yet the palette has to stay as it was, so nothing may
        // be stored until the whole text has passed.
        EXPECT_TRUE(SamePalette(loaded.palette, Before())) << c.what;
        EXPECT_EQ(loaded.error.line, c.line) << c.what;
        // Only a part of the reason is looked for, so the wording around it can change without
        // touching the table.
        EXPECT_NE(std::strstr(loaded.error.reason, c.reason), nullptr)
            << c.what << ": '" << loaded.error.reason << "'";
    }
}

TEST(LoadPalette, ATextPaletteOfMoreThanFourMebibytesIsRefused) {
    TempFolder folder;
    std::string text = "GIMP Palette\n";
    while (text.size() <= (4u << 20)) text += "# padding padding padding padding padding padding\n";
    const Loaded loaded = Load(folder, "big.gpl", text + "1 2 3\n");
    EXPECT_EQ(loaded.result, PaletteLoadResult::Malformed);
    EXPECT_EQ(loaded.error.line, 0);
    EXPECT_TRUE(SamePalette(loaded.palette, Before()));
}

// Bytes unlike the palette before and unlike each other's neighbours.
std::string Binary(std::size_t size) {
    std::string bytes(size, '\0');
    // The bytes start 200, 207, 214 and step by 7 modulo 256, so the text formats do not recognise
    // the beginning, and a copy shifted by one byte differs everywhere.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = char((i * 7 + 200) & 0xff);
    return bytes;
}

TEST(LoadPalette, OtherFilesAreReadAsTheyAlwaysWereOverThePalette) {
    struct Case {
        const char* name;
        std::size_t size;
    };
    // The sizes lie on both sides of 768. An empty file counts as read and changes nothing. 100
    // bytes fill 33 entries and the red of the next one, since 100 = 33 * 3 + 1. Whatever follows
    // byte 768 is ignored.
    const Case cases[] = {
        {"a.tfp", 0},    {"a.tfp", 100},  {"a.tfp", 767}, {"a.tfp", 768}, {"a.tfp", 772},
        {"a.tfp", 5000}, {"a.act", 100},  {"a.act", 767}, {"a.act", 769}, {"a.act", 1000},
        {"a.bin", 768},  {"noname", 300}, {"a.act", 768},
        // A 772-byte file that is not named .act has no tail.
        {"a.tfp", 772},
    };
    // A binary palette that happens to begin like a hex list is still a binary palette.
    for (const char* name : {"hex-like.tfp", "hex-like.ACT"}) {
        TempFolder folder;
        // Seven bytes of text and 761 others make exactly 768. The first line alone would pass for
        // a hex list, but a .tfp or .act name outranks that guess, in capitals too. A GIMP or JASC
        // first line is different: the JASC case named a.tfp above is read as text.
        std::string bytes = "abcdef\n" + Binary(761);
        const Loaded loaded = Load(folder, name, bytes);
        EXPECT_EQ(loaded.result, PaletteLoadResult::Read) << name;
        EXPECT_EQ(Bytes(loaded.palette), bytes) << name;
    }
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string bytes = Binary(c.size);
        const Loaded loaded = Load(folder, c.name, bytes);
        EXPECT_EQ(loaded.result, PaletteLoadResult::Read) << c.name << " " << c.size;
        std::string expected = Bytes(Before());
        // Both lengths come to the smaller of the file size and 768, so the expected string keeps
        // its length. The type is given to std::min because 768 is an int and the two arguments
        // would not agree.
        expected.replace(0, std::min<std::size_t>(c.size, 768), bytes.substr(0, 768));
        EXPECT_EQ(Bytes(loaded.palette), expected) << c.name << " " << c.size;
    }
}

// Appends the four bytes that follow the 768 of colours: the number of colours and the transparent
// index, each as 16 bits with the high byte first. A count of 300 becomes 01 2c, and the file is
// 772 bytes long.
std::string ActWithTail(const Palette& colours, int count, int transparent) {
    std::string bytes = Bytes(colours);
    bytes += char(count >> 8);
    bytes += char(count & 0xff);
    bytes += char(transparent >> 8);
    bytes += char(transparent & 0xff);
    return bytes;
}

TEST(LoadPalette, AnAdobeColorTableTailWithFewerColoursGivesStops) {
    Palette colours{};
    colours[0] = kRed;
    colours[1] = kTeal;
    colours[2] = kGold;
    struct Case {
        int count;
        int transparent;
        bool stops;  // false: the 256 entries as they are
    };
    // The count decides whether the colours become stops: 3 does, while 0, 256 and 300 leave the
    // 256 entries as they stand. The transparent index has no influence, as the two cases with a
    // count of 3 show.
    const Case cases[] = {
        {3, 0xFFFF, true}, {3, 1, true}, {256, 0xFFFF, false}, {0, 0xFFFF, false}, {300, 0xFFFF, false},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const Loaded loaded = Load(folder, "a.ACT", ActWithTail(colours, c.count, c.transparent));
        EXPECT_EQ(loaded.result, PaletteLoadResult::Read);
        EXPECT_TRUE(SamePalette(loaded.palette, c.stops ? FromStops({kRed, kTeal, kGold}) : colours))
            << c.count;
    }
}

TEST(LoadPalette, AFileThatCannotBeOpenedChangesNothing) {
    TempFolder folder;
    Palette palette = Before();
    PaletteLoadError error;
    EXPECT_EQ(LoadPalette(palette, (folder / "missing.gpl").c_str(), Blend::Rgb, error),
              PaletteLoadResult::Unreadable);
    EXPECT_TRUE(SamePalette(palette, Before()));
}

TEST(FormatOfName, KnowsTheExtensionsInAnyCase) {
    struct Case {
        const char* path;
        const char* extension;  // nullptr: none
    };
    // Only what follows the last dot of the last path component counts. So "gpl" without a dot, a
    // dot in a directory name and "g.gpl.bak" give no format, while ".hex" is all extension and
    // does.
    const Case cases[] = {
        {"a.tfp", "tfp"}, {"A.TFP", "tfp"}, {"dir/b.Act", "act"}, {"c.gpl", "gpl"},
        {"C:\\pals\\d.PAL", "pal"}, {"e.hex", "hex"}, {"f.txt", nullptr}, {"gpl", nullptr},
        {"dir.gpl/file", nullptr}, {"g.gpl.bak", nullptr}, {"", nullptr}, {".hex", "hex"},
    };
    for (const Case& c : cases) {
        const PaletteFormatRow* row = FormatOfName(c.path);
        if (!c.extension) {
            EXPECT_EQ(row, nullptr) << c.path;
        } else {
            // ASSERT rather than EXPECT, because the next line reads through the pointer.
            ASSERT_NE(row, nullptr) << c.path;
            EXPECT_STREQ(row->extension, c.extension) << c.path;
        }
    }
}

TEST(PaletteBytes, WritesEachFormatsLayout) {
    const Palette p = AsymmetricPalette();
    EXPECT_EQ(PaletteBytes(p, PaletteFormat::Mirvo, "x"), Bytes(p));
    // The tail is 01 00 for 256 colours, then ff ff. The length 4 has to be given, as the zero
    // byte would otherwise end the string after 01.
    EXPECT_EQ(PaletteBytes(p, PaletteFormat::AdobeColorTable, "x"), Bytes(p) + std::string("\x01\x00\xff\xff", 4));

    const std::string gimp = PaletteBytes(p, PaletteFormat::Gimp, "My Colours");
    // The 55 characters are 44 of header and 11 for entry 0, whose channels are padded to three
    // places. JASC below writes the same numbers without padding and ends its lines with CR LF.
    EXPECT_EQ(gimp.substr(0, 55), "GIMP Palette\nName: My Colours\nColumns: 16\n#\n  0  17 255");
    EXPECT_NE(gimp.find("\n  1  20 250\tIndex 1\n"), std::string::npos);
    EXPECT_EQ(gimp.find('\r'), std::string::npos);
    EXPECT_EQ(gimp.substr(gimp.size() - 22), "255  14   4\tIndex 255\n");

    const std::string jasc = PaletteBytes(p, PaletteFormat::Jasc, "x");
    EXPECT_EQ(jasc.substr(0, 35), "JASC-PAL\r\n0100\r\n256\r\n0 17 255\r\n1 20");
    EXPECT_EQ(jasc.substr(jasc.size() - 12), "\r\n255 14 4\r\n");

    const std::string hex = PaletteBytes(p, PaletteFormat::HexList, "x");
    EXPECT_EQ(hex.substr(0, 14), "0011ff\n0114fa\n");
    // Each of the 256 lines has six digits and a bare LF, and the last line has its LF too.
    EXPECT_EQ(hex.size(), 256u * 7);
}

TEST(PaletteBytes, AGimpNameStaysOnItsLine) {
    const std::string gimp = PaletteBytes(AsymmetricPalette(), PaletteFormat::Gimp, "two\nlines\r\x7f");
    // Each control character turns into one space, 0x7f included, which is why two spaces follow
    // "lines". A line feed kept in the name would push the rest of it onto a line of its own,
    // where a reader looks for a header or a colour.
    EXPECT_EQ(gimp.substr(0, 31), "GIMP Palette\nName: two lines  \n");
}

TEST(WritePaletteAs, EveryFormatReadsBackTheSame256Colours) {
    for (int k = 0; k < kPaletteFormatCount; ++k) {
        TempFolder folder;
        const PaletteFormatRow& row = kPaletteFormats[k];
        const std::string path = folder / (std::string("round.") + row.extension).c_str();
        ASSERT_TRUE(WritePaletteAs(AsymmetricPalette(), row.format, path.c_str())) << row.extension;
        // Reading starts from a palette other than the one written, so entries that a read skipped
        // would show. The blend passed below must make no difference, since each file holds the
        // full 256 colours.
        Palette back = MarkerPalette();
        PaletteLoadError error;
        EXPECT_EQ(LoadPalette(back, path.c_str(), Blend::Oklab, error), PaletteLoadResult::Read) << row.extension;
        EXPECT_TRUE(SamePalette(back, AsymmetricPalette())) << row.extension;
    }
}

TEST(WritePaletteAs, NamesAGimpPaletteAfterItsFile) {
    TempFolder folder;
    const std::string path = folder / "Warm Tones.v2.gpl";
    ASSERT_TRUE(WritePaletteAs(AsymmetricPalette(), PaletteFormat::Gimp, path.c_str()));
    // The name drops the folder and only the last extension, so the ".v2" stays.
    EXPECT_EQ(ReadAll(path).substr(0, 33), "GIMP Palette\nName: Warm Tones.v2\n");
}

TEST(WritePaletteAs, AFailedWriteSaysWhy) {
    TempFolder folder;
    // The buffer starts with a known text, so that the two checks below can tell a reason that was
    // written from a buffer left alone or merely emptied. The write fails because its folder does
    // not exist.
    char reason[128] = "unset";
    EXPECT_FALSE(WritePaletteAs(AsymmetricPalette(), PaletteFormat::HexList,
                                (folder / "missing/dir/a.hex").c_str(), reason, sizeof reason));
    EXPECT_STRNE(reason, "");
    EXPECT_STRNE(reason, "unset");
}

}  // namespace
