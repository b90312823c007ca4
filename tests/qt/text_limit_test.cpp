// The edit box's byte limit: which part of an edit is cut, and that no character is split.
#include <gtest/gtest.h>

#include <QString>

#include "text_limit.h"

namespace {

using mirvo_qt::FitInsertion;
using mirvo_qt::Utf8PrefixLength;

struct FitCase {
    const char* label;
    const char* before;
    const char* after;
    std::size_t limit;
    const char* expected;
    int cursor;  // -1: not looked at
};

class FitInsertionTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitInsertionTest, CutsOnlyTheInsertedPartAtACharacterBoundary) {
    const FitCase& c = GetParam();
    int cursor = -1;
    const QString fitted =
        FitInsertion(QString::fromUtf8(c.before), QString::fromUtf8(c.after), c.limit, &cursor);
    EXPECT_EQ(fitted.toUtf8().toStdString(), c.expected);
    if (c.cursor >= 0) {
        EXPECT_EQ(cursor, c.cursor);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitInsertionTest,
    ::testing::Values(
        FitCase{"FitsAsIs", "ab", "abc", 3, "abc", -1},
        FitCase{"AppendCut", "ab", "abcdef", 4, "abcd", 4},
        FitCase{"MiddleInsertKeepsTail", "abXY", "ab1234XY", 6, "ab12XY", 4},
        // "é" is two bytes: one byte of room takes none of it.
        FitCase{"TwoByteCharacterNotSplit", "abc", "abc\xc3\xa9", 4, "abc", 3},
        // U+1F600 is four bytes and two UTF-16 units: it goes in whole or not at all.
        FitCase{"SurrogatePairNotSplit", "a", "a\xf0\x9f\x98\x80z", 4, "a", 1},
        FitCase{"SurrogatePairFits", "a", "a\xf0\x9f\x98\x80z", 5, "a\xf0\x9f\x98\x80", 3},
        FitCase{"ReplacedSelection", "aXXXb", "a123456b", 6, "a1234b", 5},
        FitCase{"TooLongBeforeKeepsTheStart", "", "\xc3\xa9\xc3\xa9\xc3\xa9", 5, "\xc3\xa9\xc3\xa9", 2},
        // Inserting a character equal to its neighbour: the tail is still kept.
        FitCase{"RepeatedLetters", "aaaa", "aaaaaa", 5, "aaaaa", -1}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.label); });

TEST(Utf8PrefixLengthTest, BacksOffToTheStartOfACutCharacter) {
    const char text[] = "a\xc3\xa9\xe2\x82\xac";  // a, é (2 bytes), € (3 bytes)
    const std::size_t size = sizeof text - 1;
    const std::size_t expected[] = {0, 1, 1, 3, 3, 3, 6};
    for (std::size_t limit = 0; limit <= size; ++limit) {
        EXPECT_EQ(Utf8PrefixLength(text, size, limit), expected[limit]) << limit;
    }
    EXPECT_EQ(Utf8PrefixLength(text, size, 100), size);
}

}  // namespace
