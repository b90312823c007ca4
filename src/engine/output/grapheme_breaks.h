// utf8proc's grapheme rules between two code points, remembered in a small table that every
// thread shares, so that text full of marks, joiners and flags asks the library once a pair.
#pragma once

#include <atomic>
#include <cstdint>

namespace grapheme_breaks {

// A slot holds one answer in one word: the code point before (bits 0-20), the one after
// (21-41) and the state the rules were asked from (42-49), which make the key, then the state
// they left (50-57), whether they broke (58), and a mark that the slot is filled (59). A
// slot is read and written whole, so that a thread sees either an old answer or a new one,
// each right for its own key: nothing else goes through the table, so no order among the
// threads' accesses matters.
constexpr int kSlotBits = 12;
constexpr std::uint64_t kKeyBits = (std::uint64_t(1) << 50) - 1;
constexpr std::uint64_t kFilled = std::uint64_t(1) << 59;

extern std::atomic<std::uint64_t> slots[1 << kSlotBits];

// The slot a key goes in.
inline std::size_t SlotOf(std::uint64_t key) {
    return std::size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
}

// Asks utf8proc, and remembers the answer when its states fit a slot.
bool AskRules(std::int32_t before, std::int32_t after, std::int32_t* state);

}  // namespace grapheme_breaks

// Exactly what utf8proc_grapheme_break_stateful(before, after, state) gives, the state it
// leaves included: utf8proc stays the one source of the rules, and the table only keeps its
// answers. Pairs outside the code space and states from 256 up go to utf8proc each time.
[[gnu::always_inline]] inline bool GraphemeBreak(std::int32_t before, std::int32_t after,
                                                 std::int32_t* state) {
    using namespace grapheme_breaks;
    const auto in = static_cast<std::uint32_t>(*state);
    if ((static_cast<std::uint32_t>(before) | static_cast<std::uint32_t>(after)) < (1u << 21) &&
        in < 256) {
        const std::uint64_t key = std::uint64_t(std::uint32_t(before)) |
                                  std::uint64_t(std::uint32_t(after)) << 21 |
                                  std::uint64_t(in) << 42;
        const std::uint64_t slot = slots[SlotOf(key)].load(std::memory_order_relaxed);
        if ((slot & (kKeyBits | kFilled)) == (key | kFilled)) {
            *state = std::int32_t((slot >> 50) & 0xFF);
            return (slot >> 58) & 1;
        }
    }
    return AskRules(before, after, state);
}
