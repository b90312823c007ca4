// Tests of the remembered grapheme break answers against utf8proc itself: the same answer and
// the same state left, for code points of every break class from every state the rules
// leave, when the table is cold, when it is warm, when more pairs than it has slots fight
// over them, and when several threads ask at once.
#include "output/grapheme_breaks.h"

#include <utf8proc.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The first code points of each break class utf8proc knows, and a few more of the classes
// text is full of: marks, joiners, flags, Hangul, prepended marks, pictographs.
std::vector<std::int32_t> CodePointsOfEveryClass() {
    std::vector<std::int32_t> points = {'a',    ' ',     '\r',    '\n',    0x301,   0x200D,
                                        0xFE0F, 0x1F3FD, 0x1F1E9, 0x1F1EA, 0x1100,  0x1161,
                                        0x11A8, 0xAC00,  0xAC01,  0x600,   0x903,   0xE33,
                                        0xA9,   0x1F600, 0x1F468, 0x915,   0x94D,   0x10FFFF};
    std::set<int> seen;
    for (std::int32_t cp = 0; cp < 0x110000; ++cp) {
        const int kind = utf8proc_get_property(cp)->boundclass;
        if (seen.insert(kind).second) points.push_back(cp);
    }
    return points;
}

// Every state the rules leave between the code points above, the state at rest first.
std::vector<std::int32_t> StatesTheRulesLeave(const std::vector<std::int32_t>& points) {
    std::set<std::int32_t> states = {0};
    for (bool grew = true; grew;) {
        grew = false;
        const std::set<std::int32_t> from = states;
        for (std::int32_t state : from) {
            for (std::int32_t a : points) {
                for (std::int32_t b : points) {
                    std::int32_t s = state;
                    utf8proc_grapheme_break_stateful(a, b, &s);
                    grew |= states.insert(s).second;
                }
            }
        }
    }
    return {states.begin(), states.end()};
}

// Each pair from each state, asked twice (the second answer from the table) against utf8proc.
void ExpectEveryAnswerAsTheRulesGive(const std::vector<std::int32_t>& points,
                                     const std::vector<std::int32_t>& states) {
    for (std::int32_t state : states) {
        for (std::int32_t a : points) {
            for (std::int32_t b : points) {
                std::int32_t expectedState = state;
                const bool expected = utf8proc_grapheme_break_stateful(a, b, &expectedState);
                for (int round = 0; round < 2; ++round) {
                    std::int32_t got = state;
                    ASSERT_EQ(GraphemeBreak(a, b, &got), expected)
                        << std::hex << "U+" << a << " U+" << b << " from state " << state;
                    ASSERT_EQ(got, expectedState)
                        << std::hex << "U+" << a << " U+" << b << " from state " << state;
                }
            }
        }
    }
}

TEST(GraphemeBreaks, EveryClassFromEveryStateAsUtf8procGivesIt) {
    const std::vector<std::int32_t> points = CodePointsOfEveryClass();
    const std::vector<std::int32_t> states = StatesTheRulesLeave(points);
    // The flags and ZWJ sequences leave the rules in states other than the one at rest.
    ASSERT_GT(states.size(), 1u);
    ExpectEveryAnswerAsTheRulesGive(points, states);
}

// Many more pairs than the table has slots, so that pairs take each other's slots over and
// every answer may come from a slot that another pair just held.
TEST(GraphemeBreaks, PairsThatShareSlotsKeepTheirOwnAnswers) {
    std::vector<std::int32_t> points = CodePointsOfEveryClass();
    for (std::int32_t cp = 0x300; cp < 0x370; ++cp) points.push_back(cp);
    for (std::int32_t cp = 0x1F1E6; cp < 0x1F200; ++cp) points.push_back(cp);
    ASSERT_GT(points.size() * points.size(), std::size_t(4) << grapheme_breaks::kSlotBits);
    ExpectEveryAnswerAsTheRulesGive(points, {0});
}

// Pairs outside the code space and states a slot cannot hold go to utf8proc every time.
TEST(GraphemeBreaks, WhatASlotCannotHoldIsAskedEachTime) {
    const struct {
        std::int32_t before;
        std::int32_t after;
        std::int32_t state;
    } kCases[] = {{0x200000, 'a', 0}, {'a', 0x7FFFFFFF, 0}, {-1, 0x301, 0}, {0x1F1E9, 0x1F1EA, 0}};
    for (const auto& test : kCases) {
        for (int round = 0; round < 2; ++round) {
            std::int32_t expectedState = test.state;
            const bool expected =
                utf8proc_grapheme_break_stateful(test.before, test.after, &expectedState);
            std::int32_t got = test.state;
            EXPECT_EQ(GraphemeBreak(test.before, test.after, &got), expected) << test.before;
            EXPECT_EQ(got, expectedState) << test.before;
        }
    }
}

// Threads that ask for the same pairs and for pairs that share slots, at once: every answer
// is utf8proc's. (The slots are atomic words, so this holds under every sanitizer.)
TEST(GraphemeBreaks, ThreadsAskingAtOnceGetTheRulesAnswers) {
    std::vector<std::int32_t> points = CodePointsOfEveryClass();
    for (std::int32_t cp = 0x300; cp < 0x340; ++cp) points.push_back(cp);
    std::vector<std::int32_t> expectedStates;
    std::vector<char> expected;
    for (std::int32_t a : points) {
        for (std::int32_t b : points) {
            std::int32_t state = 0;
            expected.push_back(utf8proc_grapheme_break_stateful(a, b, &state) ? 1 : 0);
            expectedStates.push_back(state);
        }
    }
    constexpr int kThreads = 6;
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                std::size_t i = 0;
                for (std::int32_t a : points) {
                    for (std::int32_t b : points) {
                        // Each thread walks the pairs from another place.
                        const std::int32_t before = (round + t) % 2 ? a : b;
                        const std::int32_t after = (round + t) % 2 ? b : a;
                        std::int32_t state = 0;
                        const bool broke = GraphemeBreak(before, after, &state);
                        if ((round + t) % 2 &&
                            (broke != (expected[i] != 0) || state != expectedStates[i])) {
                            ++wrong[std::size_t(t)];
                        }
                        ++i;
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[std::size_t(t)], 0) << "thread " << t;
}

}  // namespace
