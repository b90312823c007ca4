// The cluster walks that the colouring pass took last on this thread, which text that repeats
// the same marks, skin tones, flags and joined emoji hands on again without asking the
// grapheme rules a second time. Only unit_scanner.h includes it.
#pragma once

#include <cstdint>
#include <cstring>


namespace known_walks {

// A walk goes the same way wherever the scanner's state before it (the cluster open, its
// code point and the break state), the scanner's rules and the bytes it read, up to the end
// of the character it stopped before, are the same: the grapheme rules are utf8proc's and
// answer the same for the same code points. A walk that read more than 32 bytes, or stopped
// at a character that the bytes at hand cut or at the end of them, is not kept.
struct alignas(64) Walk {
    unsigned char bytes[32];     // from the walk's first byte on; those past `read` unused
    std::uint32_t units;         // bit i: a unit begins at byte i
    std::uint32_t spaces;        // bit i: byte i is whitespace that passed uncoloured
    std::uint64_t state;         // the state before and the rules, as StateKey() packs them
    std::int32_t lastCodePoint;  // the scanner's fields as the walk left them
    std::int32_t breakState;
    unsigned char read;    // 1..32; 0 for an empty slot
    unsigned char length;  // the bytes the walk took, 1..31
    unsigned char flags;   // the k* bits below
};
constexpr unsigned char kOpenAfter = 1;  // a cluster is open where the walk stopped
constexpr unsigned char kStateSet = 2;   // lastCodePoint and breakState are the walk's
constexpr unsigned char kUnitSeen = 4;   // a byte of it was no part of the cluster open before
constexpr unsigned char kRunNext = 8;    // it stopped before a character that starts a run

// The bytes a walk may read, and what the caller must have at hand to look one up.
constexpr std::size_t kReach = 32;

inline unsigned char RulesKey(int markupRules, bool ignoreSpaces, int unitRule) {
    return static_cast<unsigned char>(((markupRules << 1) | (ignoreSpaces ? 1 : 0)) << 2 |
                                      unitRule);
}

// The state before a walk in one word, so that a slot's is one comparison: the break state,
// the code point of the cluster open before (-1 for none) plus one, which is below 2^24,
// and the rules. The rules of UTF-8 text are never 0, so neither is a walk's word: a slot
// whose word is 0 holds none.
inline std::uint64_t StateKey(std::int32_t before, std::int32_t beforeState, unsigned char rules) {
    return std::uint64_t(std::uint32_t(beforeState)) << 32 |
           std::uint64_t(std::uint32_t(before + 1)) << 8 | rules;
}

// A direct-mapped table per thread: no thread waits for another or sees a slot half written,
// and a slot that another walk takes over is simply forgotten.
constexpr int kSlotBits = 7;
inline thread_local Walk walks[1 << kSlotBits];

// The slot of a walk from p (with kReach bytes at hand) from the state StateKey() packed.
inline Walk& SlotOf(const unsigned char* p, std::uint64_t state) {
    std::uint32_t first = 0;
    std::memcpy(&first, p, sizeof first);
    const std::uint64_t key = std::uint64_t(first) << 24 ^ state;
    return walks[(key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)];
}

// Ones for the first `count` bytes (1..32) read at kKeep + 32 - count.
alignas(32) inline constexpr unsigned char kKeep[64] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// How often walks have found no kept walk to stand in for them lately: one up for each that
// found none (up to kMostMissed), kHitWorth down for each that found one. Text whose
// clusters seldom repeat would only pay for looking and keeping: past kGiveUp, only every
// kProbe-th walk looks and is kept, until enough of those find theirs again.
inline thread_local unsigned missed = 0;
inline thread_local unsigned skipped = 0;
constexpr unsigned kHitWorth = 8;
constexpr unsigned kGiveUp = 64;
constexpr unsigned kMostMissed = kGiveUp + 4 * kHitWorth;
constexpr unsigned kProbe = 16;

// Whether the next walk looks for a kept one, and is kept itself.
inline bool Looks() { return missed < kGiveUp || ++skipped % kProbe == 0; }
inline void Found() {
    // Text whose walks are found stays at 0, with nothing to write back.
    if (missed != 0) missed = missed > kHitWorth ? missed - kHitWorth : 0;
}
inline void Missed() { missed = missed < kMostMissed ? missed + 1 : kMostMissed; }

}  // namespace known_walks
