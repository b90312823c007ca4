// UTF-8 checks and cuts, the UTF-16 conversions and the code page of older settings files.
#include <gtest/gtest.h>

#include <string>

#include "text_encoding.h"

namespace {

// One row gives raw bytes with the verdict and the count expected for them. Malformed rows carry a
// count too, so the counter has to get past bad bytes instead of stopping at them.
struct ValidityCase {
    // Ends up in the test's name, so it must be unique among the rows and keep to letters, digits
    // and underscores.
    const char* label;
    std::string bytes;
    bool valid;
    // A byte outside a well-formed sequence counts as one: "a\xf0\x9f\x98" is the letter plus
    // three stray bytes, 4 in total.
    std::size_t codePoints;
};

class Utf8ValidityTest : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(Utf8ValidityTest, ChecksEverySequenceAndCountsCodePoints) {
    const ValidityCase& c = GetParam();
    EXPECT_EQ(text::IsValidUtf8(c.bytes), c.valid);
    EXPECT_EQ(text::CodePointCount(c.bytes), c.codePoints);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ValidityTest,
    ::testing::Values(
        ValidityCase{"Empty", "", true, 0},
        ValidityCase{"Ascii", "a<b>", true, 4},
        ValidityCase{"EveryLength", "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", true, 4},
        ValidityCase{"HighestCodePoint", "\xf4\x8f\xbf\xbf", true, 1},
        // What code page 1252 makes of "café": a lone lead byte at the end.
        ValidityCase{"Latin1Letter", "caf\xe9", false, 4},
        ValidityCase{"Latin1InTheMiddle", "\xe9t\xe9", false, 3},
        ValidityCase{"LoneContinuation", "a\x80z", false, 3},
        ValidityCase{"OverlongSlash", "\xc0\xaf", false, 2},
        ValidityCase{"OverlongThreeBytes", "\xe0\x80\xaf", false, 3},
        ValidityCase{"Surrogate", "\xed\xa0\x80", false, 3},
        ValidityCase{"BeyondU10FFFF", "\xf4\x90\x80\x80", false, 4},
        ValidityCase{"CutShort", "a\xf0\x9f\x98", false, 4}),
    [](const ::testing::TestParamInfo<ValidityCase>& info) { return std::string(info.param.label); });

TEST(Utf8PrefixLength, StopsAtTheCodePointOrByteLimitWithoutSplittingACharacter) {
    const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z";  // 1 + 2 + 3 + 4 + 1 bytes
    struct Case {
        std::size_t codePoints, bytes, expected;
    };
    // Whichever limit is hit first decides, and the cut falls back to a character boundary. {100,
    // 9, 6}: 1 + 2 + 3 = 6 bytes fit, and the next character would make 10.
    const Case cases[] = {
        {0, 100, 0}, {1, 100, 1},  {2, 100, 3},  {4, 100, 10}, {100, 100, 11},
        {100, 0, 0}, {100, 2, 1},  {100, 3, 3},  {100, 5, 3},  {100, 9, 6},
        {100, 10, 10}, {3, 9, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text::Utf8PrefixLength(text, c.codePoints, c.bytes), c.expected)
            << c.codePoints << " code points, " << c.bytes << " bytes";
}

TEST(Utf16Conversion, RoundTripsEveryLengthAndReplacesWhatIsMalformed) {
    // The last two characters lie above U+FFFF, so each becomes a surrogate pair: U+1F44D less
    // 0x10000 is 0xF44D, whose upper bits 0x3D give 0xD83D and lower ten bits 0x4D give 0xDC4D.
    const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd";
    const std::u16string wide = text::Utf8ToUtf16(text);
    EXPECT_EQ(wide, (std::u16string{u'a', 0xE9, 0x20AC, 0xD83D, 0xDC4D, 0xD83C, 0xDFFD}));
    EXPECT_EQ(text::Utf16ToUtf8(wide), text);

    // 0xE9 announces a three-byte sequence, but only that byte is replaced; the y after it must
    // survive.
    EXPECT_EQ(text::Utf8ToUtf16("x\xe9y"), (std::u16string{u'x', 0xFFFD, u'y'}));
    EXPECT_EQ(text::Utf16ToUtf8(std::u16string{u'x', 0xD83D, u'y'}), "x\xef\xbf\xbdy");
    // A low surrogate before a high one forms no pair, so each becomes its own U+FFFD.
    EXPECT_EQ(text::Utf16ToUtf8(std::u16string{0xDC4D, 0xD83D}), "\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(CodePageToUtf8, ReadsCodePage1252) {
    struct Case {
        std::string bytes;
        std::string expected;
    };
    // From 0xA0 up a byte equals its code point (0xFF is U+00FF); 0x80 and 0x9F need the table and
    // become U+20AC and U+0178.
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xe9", "caf\xc3\xa9"},
        {"\x80 \x9f \xa0 \xff", "\xe2\x82\xac \xc5\xb8 \xc2\xa0 \xc3\xbf"},
        // A byte that 1252 leaves undefined keeps its value, as a C1 control.
        {"\x81\x8d", "\xc2\x81\xc2\x8d"},
    };
    for (const Case& c : cases) EXPECT_EQ(text::CodePageToUtf8(c.bytes), c.expected) << c.bytes;
}

}  // namespace
