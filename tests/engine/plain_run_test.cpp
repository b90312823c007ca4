// Tests of the plain ASCII run finder: every byte value as the one that ends a run, at every
// offset across the 16- and 32-byte blocks, with and without Ignore Whitespace, at every
// level this processor has.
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
