// The shared table of utf8proc's grapheme break answers, and asking utf8proc on a miss.
#include "output/grapheme_breaks.h"

#include <utf8proc.h>

namespace grapheme_breaks {

std::atomic<std::uint64_t> slots[1 << kSlotBits];

bool AskRules(std::int32_t before, std::int32_t after, std::int32_t* state) {
    const auto in = static_cast<std::uint32_t>(*state);
    const bool broke = utf8proc_grapheme_break_stateful(before, after, state) != 0;
    const auto out = static_cast<std::uint32_t>(*state);
    if ((static_cast<std::uint32_t>(before) | static_cast<std::uint32_t>(after)) < (1u << 21) &&
        in < 256 && out < 256) {
        const std::uint64_t key = std::uint64_t(std::uint32_t(before)) |
                                  std::uint64_t(std::uint32_t(after)) << 21 |
                                  std::uint64_t(in) << 42;
        // A slot that another key holds is simply taken over: the table forgets, never errs.
        slots[SlotOf(key)].store(key | std::uint64_t(out) << 50 |
                                     std::uint64_t(broke ? 1 : 0) << 58 | kFilled,
                                 std::memory_order_relaxed);
    }
    return broke;
}

}  // namespace grapheme_breaks
