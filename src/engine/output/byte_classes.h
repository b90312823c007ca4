// The classes of bytes that every kernel level and the byte loops test alike, each spelled
// once: the whitespace that Ignore Whitespace passes uncoloured, and the bit counts of a byte.
#pragma once

#include <cstdint>

// The five whitespace bytes: NUL, tab, line feed, carriage return and blank. Each is always a
// unit of its own, so that CR LF stays two units, and with Ignore Whitespace none is coloured.
inline constexpr unsigned char kSpaceBytes[] = {0, 9, 10, 13, 32};

// The same as one bit a byte value: all five are below 64, so a test is a shift and a mask.
constexpr std::uint64_t MakeSpaceMask() {
    std::uint64_t mask = 0;
    for (unsigned char c : kSpaceBytes) mask |= std::uint64_t(1) << c;
    return mask;
}
inline constexpr std::uint64_t kSpaceMask = MakeSpaceMask();
static_assert(sizeof kSpaceBytes == 5 && kSpaceBytes[4] < 64);

constexpr bool IsSpaceByte(unsigned char c) { return c < 64 && ((kSpaceMask >> c) & 1) != 0; }

struct BitCounts {
    unsigned char count[256];
};
constexpr BitCounts MakeBitCounts() {
    BitCounts counts{};
    for (int i = 0; i < 256; ++i) {
        for (int bit = 0; bit < 8; ++bit) counts.count[i] += (i >> bit) & 1;
    }
    return counts;
}
inline constexpr BitCounts kBitCounts = MakeBitCounts();

// The bits set in a 64-bit word, without the popcnt instruction that the baseline lacks.
constexpr unsigned CountBits64(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return unsigned((x * 0x0101010101010101ull) >> 56);
}
