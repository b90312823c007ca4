// Tests of the table of code points that stand apart: between any two code points that are
// each in it or below U+0300, utf8proc's grapheme rules break, with the break state at rest,
// which is what the writer relies on when it takes such characters without asking them.
#include "output/cluster_starts.h"

#include <utf8proc.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

bool RulesBreak(std::int32_t before, std::int32_t after) {
    std::int32_t state = 0;
    return utf8proc_grapheme_break_stateful(before, after, &state);
}

// Neighbours of every kind that the table and the code points below U+0300 hold: a letter,
// whitespace and controls, the pictographs (C) and (R), a soft hyphen, the last code point
// before the combining marks, Greek, CJK, an emoji and an unassigned code point.
const std::int32_t kNeighbours[] = {'a', ' ', '\r', '\n', 0x01, 0x7F, 0xA9, 0xAE, 0xAD, 0xE9,
                                    0x2FF, 0x3B1, 0x4E00, 0xAC00 - 1, 0x1F600, 0x10FFFF};

TEST(ClusterStarts, EveryCodePointInTheTableBreaksFromItsNeighboursBothWays) {
    std::vector<std::int32_t> neighbours;
    for (std::int32_t n : kNeighbours) {
        if (n < 0x300 || StandsApart(n)) neighbours.push_back(n);
    }
    ASSERT_GE(neighbours.size(), 12u);
    long long inTable = 0;
    for (std::int32_t cp = 0x300; cp < 0x110000; ++cp) {
        if (!StandsApart(cp)) continue;
        ++inTable;
        for (std::int32_t n : neighbours) {
            ASSERT_TRUE(RulesBreak(n, cp)) << std::hex << "U+" << n << " before U+" << cp;
            ASSERT_TRUE(RulesBreak(cp, n)) << std::hex << "U+" << cp << " before U+" << n;
        }
    }
    // Most of the code space stands apart; a table left empty would make the test above pass.
    EXPECT_GT(inTable, 0x80000);
}

// Each code point below U+0300 against every 97th code point of the table, both ways.
TEST(ClusterStarts, CodePointsBelowCombiningMarksBreakFromTheTable) {
    std::vector<std::int32_t> sample;
    for (std::int32_t cp = 0x300; cp < 0x110000; cp += 97) {
        if (StandsApart(cp)) sample.push_back(cp);
    }
    for (std::int32_t low = 0; low < 0x300; ++low) {
        for (std::int32_t cp : sample) {
            ASSERT_TRUE(RulesBreak(low, cp)) << std::hex << "U+" << low << " before U+" << cp;
            ASSERT_TRUE(RulesBreak(cp, low)) << std::hex << "U+" << cp << " before U+" << low;
        }
    }
}

// The code points that join or hold a cluster together are left to the rules.
TEST(ClusterStarts, JoiningCodePointsAreNotInTheTable) {
    const struct {
        const char* name;
        std::int32_t cp;
    } kJoining[] = {
        {"a combining acute", 0x301},    {"the zero width joiner", 0x200D},
        {"a variation selector", 0xFE0F}, {"a skin tone", 0x1F3FD},
        {"a regional indicator", 0x1F1E9}, {"a Hangul leading consonant", 0x1100},
        {"a Hangul syllable", 0xAC00},    {"a prepended mark", 0x600},
        {"a spacing mark", 0x903},        {"a Thai vowel sign", 0xE33},
    };
    for (const auto& test : kJoining) EXPECT_FALSE(StandsApart(test.cp)) << test.name;
}

}  // namespace
