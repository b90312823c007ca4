// The edit box's rules: line breaks as blanks, and the limit in characters cutting only the
// inserted part of an edit.
#include <gtest/gtest.h>

#include <string>

#include "edit_text.h"
#include "text_encoding.h"

namespace {

// Checks three functions on UTF-16 text: one cuts an edit down to a limit, one turns line breaks
// into blanks, and one carries a position over from the original text to the text with blanks. The
// cases for the limit are written as UTF-8 and converted by this helper. Limits count characters,
// whereas cursors and positions count UTF-16 units, so the two differ as soon as an emoji occurs.
std::u16string U16(const char* utf8) { return text::Utf8ToUtf16(utf8); }

// The texts before and after an edit, the limit in characters, and the expected text and cursor.
struct FitCase {
    const char* label;
    const char* before;
    const char* after;
    std::size_t limit;
    const char* expected;
    std::size_t cursor;
};

class FitEditedTextTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitEditedTextTest, CutsOnlyTheInsertedPartAtAClusterBoundary) {
    const FitCase& c = GetParam();
    std::size_t cursor = 999;
    const std::u16string fitted = FitEditedText(U16(c.before), U16(c.after), c.limit, &cursor);
    EXPECT_EQ(text::Utf16ToUtf8(fitted), c.expected);
    EXPECT_EQ(cursor, c.cursor);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitEditedTextTest,
    ::testing::Values(
        FitCase{"FitsAsIs", "ab", "abc", 3, "abc", 3},
        FitCase{"AppendCut", "ab", "abcdef", 4, "abcd", 4},
        FitCase{"MiddleInsertKeepsTail", "abXY", "ab1234XY", 6, "ab12XY", 4},
        // é and an emoji are one character each, whatever their bytes and UTF-16 units.
        FitCase{"TwoByteLetterCountsOnce", "abc", "abc\xc3\xa9\xc3\xa9", 4, "abc\xc3\xa9", 4},
        FitCase{"EmojiFitsWhole", "a", "a\xf0\x9f\x98\x80z", 2, "a\xf0\x9f\x98\x80", 3},
        FitCase{"EmojiNotSplit", "ab", "ab\xf0\x9f\x98\x80", 2, "ab", 2},
        // An insertion that starts with the same surrogate as the text it follows.
        FitCase{"SharedHighSurrogate", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80\xf0\x9f\x98\x81", 1,
                "\xf0\x9f\x98\x80", 2},
        FitCase{"ReplacedSelection", "aXXXb", "a123456b", 6, "a1234b", 5},
        FitCase{"LongInsertIntoEmpty", "", "\xc3\xa9\xc3\xa9\xc3\xa9", 2, "\xc3\xa9\xc3\xa9", 2},
        FitCase{"TooLongBeforeKeepsTheStart", "abcd", "abcdX", 3, "abc", 3},
        FitCase{"RepeatedLetters", "aaaa", "aaaaaa", 5, "aaaaa", 5},
        // A cut never parts a grapheme cluster: a thumb keeps its skin tone, a letter its
        // mark, a flag its second half; what does not fit whole stays out.
        FitCase{"SkinToneStaysWithItsEmoji", "a", "a\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", 2, "a", 1},
        FitCase{"MarkStaysWithItsLetter", "", "xe\xcc\x81", 2, "x", 1},
        FitCase{"FlagStaysWhole", "",
                "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7\xf0\x9f\x87\xab\xf0\x9f\x87\xb7", 3,
                "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7", 4},
        FitCase{"WholeClustersBeforeTheCutStay", "", "ab\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", 4,
                "ab\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", 6}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.label); });

// Each emoji is one character in two units, so 2039 of the 2100 stay, and text and cursor both
// come to 4078 units.
TEST(FitEditedText, TheLimitOfTheEditBoxTakes2039Emoji) {
    std::string emoji;
    for (int i = 0; i < 2100; ++i) emoji += "\xf0\x9f\x91\x8d";
    std::size_t cursor = 0;
    const std::u16string fitted = FitEditedText(u"", U16(emoji.c_str()), 2039, &cursor);
    EXPECT_EQ(fitted.size(), 2u * 2039);
    EXPECT_EQ(CodePointCount(fitted), 2039u);
    EXPECT_EQ(cursor, fitted.size());
}

TEST(FlattenLineBreaks, EachBreakBecomesOneBlank) {
    struct Case {
        std::u16string text;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"one\ntwo\r\nthree", u"one two three"},
        {u"a\rb", u"a b"},
        {u"\r\n\r\n", u"  "},
        {u"\n\r", u"  "},  // LF then CR is two breaks
        {u"\r", u" "},
        {u"no break", u"no break"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text::Utf16ToUtf8(FlattenLineBreaks(c.text)), text::Utf16ToUtf8(c.expected));
}

// The text becomes "a b c ", 6 units long. Position 2, inside the first CR LF pair, and position
// 3, behind it, both map to 2, just after the blank.
TEST(FlattenedPosition, FollowsTheFoldedPairsBeforeIt) {
    const std::u16string text = u"a\r\nb\nc\r\n";
    const std::size_t expected[] = {0, 1, 2, 2, 3, 4, 5, 6, 6};
    // Includes the position behind the last unit, where a cursor can stand.
    for (std::size_t position = 0; position <= text.size(); ++position)
        EXPECT_EQ(FlattenedPosition(text, position), expected[position]) << position;
    // A position past the end gives the end of the flattened text.
    EXPECT_EQ(FlattenedPosition(text, 100), 6u);
}

}  // namespace
