// Tests of the run finders: every byte value as the one that ends a run, at every offset
// across the 16-, 32- and 64-byte blocks, with and without Ignore Whitespace, at every level
// this processor has; for runs of simple characters also the two-byte pairs that straddle a
// block, cut pairs and leads without their continuation, and the count of characters.
#include "output/plain_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const ScanLevel kLevels[] = {ScanLevel::Scalar, ScanLevel::Sse2, ScanLevel::Avx2};

// The rule written out, byte by byte.
bool EndsRun(unsigned char c, bool ignoreSpaces) {
    const bool space = c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ';
    return c >= 0x80 || c == '<' || c == '&' || (ignoreSpaces && space);
}

TEST(PlainRun, EveryByteValueAtEveryOffsetEndsTheRunOrNot) {
    for (ScanLevel level : kLevels) {
        if (!ScanLevelAvailable(level)) continue;
        for (bool ignoreSpaces : {false, true}) {
            for (int value = 0; value < 256; ++value) {
                for (std::size_t at = 0; at < 70; ++at) {
                    std::vector<unsigned char> bytes(80, 'a');
                    bytes[at] = static_cast<unsigned char>(value);
                    const std::size_t expected = EndsRun(bytes[at], ignoreSpaces) ? at : 80;
                    ASSERT_EQ(PlainAsciiRunAt(level, bytes.data(), bytes.size(), ignoreSpaces),
                              expected)
                        << "level " << int(level) << ", byte " << value << " at " << at
                        << (ignoreSpaces ? ", ignoring whitespace" : "");
                }
            }
        }
    }
}

// A run that reaches the end of the bytes stops there, however many blocks it fills, and
// never looks past it: the bytes beyond would end it.
TEST(PlainRun, ARunStopsAtTheEndOfTheBytes) {
    for (ScanLevel level : kLevels) {
        if (!ScanLevelAvailable(level)) continue;
        for (std::size_t length = 0; length < 100; ++length) {
            std::vector<unsigned char> bytes(length + 40, '<');
            std::memset(bytes.data(), 'x', length);
            EXPECT_EQ(PlainAsciiRunAt(level, bytes.data(), length, false), length)
                << "level " << int(level) << ", length " << length;
        }
    }
}

// The first stop wins when a block holds several.
TEST(PlainRun, TheFirstOfSeveralStopsEndsTheRun) {
    const std::string text = "plain text <b> & \xc3\xa9 more";
    for (ScanLevel level : kLevels) {
        if (!ScanLevelAvailable(level)) continue;
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        EXPECT_EQ(PlainAsciiRunAt(level, p, text.size(), false), 11u);
        EXPECT_EQ(PlainAsciiRunAt(level, p, text.size(), true), 5u);
    }
}

// The simple-character rule written out, a character at a time: the run's length in bytes
// and its characters.
std::size_t ModelSimpleRun(const std::vector<unsigned char>& bytes, std::size_t length,
                           const RunStops& stops, std::size_t& units) {
    std::size_t n = 0;
    units = 0;
    while (n < length) {
        const unsigned char c = bytes[n];
        const bool space = c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ';
        if (c < 0x80 && c != stops.first && c != stops.second && !(stops.ignoreSpaces && space)) {
            n += 1;
        } else if (c >= 0xC2 && c <= 0xCB && n + 1 < length && (bytes[n + 1] & 0xC0) == 0x80) {
            n += 2;
        } else {
            break;
        }
        ++units;
    }
    return n;
}

// Every way a run is looked at: each level, and the inline first blocks before it.
struct SimpleFinder {
    const char* name;
    std::size_t (*run)(ScanLevel, const unsigned char*, std::size_t, const RunStops&,
                       std::size_t&);
};
const SimpleFinder kSimpleFinders[] = {
    {"level", SimpleRunAt},
    {"inline blocks",
     [](ScanLevel level, const unsigned char* p, std::size_t length, const RunStops& stops,
        std::size_t& units) {
         return KernelsAt(level).shortSimpleRun(p, length, stops, units);
     }},
};

void ExpectSimpleRunsAgree(const std::vector<unsigned char>& bytes, std::size_t length,
                           const RunStops& stops, const std::string& what) {
    std::size_t expectedUnits = 0;
    const std::size_t expected = ModelSimpleRun(bytes, length, stops, expectedUnits);
    for (ScanLevel level : kLevels) {
        if (!ScanLevelAvailable(level)) continue;
        for (const SimpleFinder& finder : kSimpleFinders) {
            std::size_t units = 12345;
            ASSERT_EQ(finder.run(level, bytes.data(), length, stops, units), expected)
                << what << ", level " << int(level) << ", " << finder.name;
            ASSERT_EQ(units, expectedUnits) << what << ", level " << int(level) << ", " << finder.name;
        }
    }
}

const RunStops kHtmlStops = {'<', '&', false};
const RunStops kHtmlStopsIgnoringSpaces = {'<', '&', true};
const RunStops kBracketStops = {'[', '[', false};
const RunStops kNoStops = {0xFF, 0xFF, false};

TEST(SimpleRun, EveryByteValueAtEveryOffsetAmongPairsEndsTheRunOrNot) {
    for (const RunStops& stops : {kHtmlStops, kHtmlStopsIgnoringSpaces, kBracketStops, kNoStops}) {
        for (int value = 0; value < 256; ++value) {
            for (std::size_t at = 0; at < 140; at += 1) {
                // "é" pairs and letters, so that blocks hold pairs on both sides of the byte.
                std::vector<unsigned char> bytes;
                while (bytes.size() < 160) {
                    bytes.insert(bytes.end(), {'a', 0xC3, 0xA9, 'b'});
                }
                bytes[at] = static_cast<unsigned char>(value);
                ExpectSimpleRunsAgree(bytes, bytes.size(), stops,
                                      "byte " + std::to_string(value) + " at " + std::to_string(at) +
                                          ", stops " + std::to_string(stops.first));
            }
        }
    }
}

// A pair may straddle any block boundary; cut by the end of the bytes, or with its lead
// followed by something other than a continuation, its lead ends the run.
TEST(SimpleRun, PairsAcrossBlocksCutPairsAndLoneLeads) {
    const struct {
        const char* name;
        std::vector<unsigned char> tail;
    } kCases[] = {
        {"a whole pair", {0xCB, 0xBF, 'z'}},
        {"a lead at the end", {0xC2}},
        {"a lead before a letter", {0xC2, 'A', 'z'}},
        {"a lead before a lead", {0xC5, 0xC5, 0x80}},
        {"a lead before U+0300's lead", {0xCB, 0xCC, 0x80}},
        {"U+0300 itself", {0xCC, 0x80}},
        {"a continuation alone", {0x80, 'z'}},
        {"a three-byte lead", {0xE6, 0x97, 0xA5}},
        {"an overlong lead", {0xC1, 0xBF}},
    };
    for (const auto& test : kCases) {
        for (std::size_t at = 0; at < 100; ++at) {
            for (std::size_t cut : {std::size_t(0), std::size_t(1)}) {
                std::vector<unsigned char> bytes(at, 'x');
                bytes.insert(bytes.end(), test.tail.begin(), test.tail.end());
                const std::size_t length = bytes.size() - (cut && test.tail.size() > 1 ? 1 : 0);
                // Continuations past the end: a finder that looked there would take a lead
                // at the end as a pair.
                bytes.resize(length + 40, 0x80);
                ExpectSimpleRunsAgree(bytes, length, kHtmlStops,
                                      std::string(test.name) + " after " + std::to_string(at) +
                                          " letters" + (cut ? ", cut" : ""));
            }
        }
    }
}

// Run with MIRVO_SCAN=sse2 (as the tests are once), the finder in use is the baseline's.
TEST(PlainRun, TheEnvironmentCanHoldTheLevelDown) {
    const char* forced = std::getenv("MIRVO_SCAN");
    if (forced && std::string(forced) == "sse2") {
        EXPECT_LE(int(ActiveScanLevel()), int(ScanLevel::Sse2));
    } else if (forced && std::string(forced) == "scalar") {
        EXPECT_EQ(ActiveScanLevel(), ScanLevel::Scalar);
    } else {
        EXPECT_TRUE(ScanLevelAvailable(ActiveScanLevel()));
    }
}

}  // namespace
