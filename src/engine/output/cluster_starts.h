// The table of code points that the grapheme rules always keep apart from each other and
// from the code points below U+0300, which the writer asks instead of the rules.
#pragma once

#include <atomic>
#include <cstdint>

namespace cluster_starts {

constexpr std::int32_t kCodePoints = 0x110000;
constexpr int kPageBits = 12;  // pages of 4096 code points, filled when first asked
constexpr int kPages = kCodePoints >> kPageBits;

extern std::atomic<bool> pageReady[kPages];
extern std::uint64_t bits[kCodePoints / 64];

// Fills the page of cp; safe to call from several threads at once.
void FillPage(std::int32_t cp);

}  // namespace cluster_starts

// Lead bytes of UTF-8 sequences whose every code point stands apart and whose every
// continuation makes a well-formed character, in two ranges, one of two-byte leads from 0xCC
// up and one of three-byte leads: a lead in them tells its character's place in the table
// without its code point. A range is first..first + span; one with first 0x80 (never a
// lead) is empty. Read from the table once, on the first call.
struct ApartLeads {
    unsigned char twoFirst;
    unsigned char twoSpan;
    unsigned char threeFirst;
    unsigned char threeSpan;
};
const ApartLeads& ApartLeadRanges();

// Whether cp (a code point, 0..U+10FFFF) has the grapheme break property Other or
// Extended_Pictographic, with no part in the conjunct rules. Between two code points that
// are each such a one or below U+0300, with the break state at rest, the grapheme rules
// always break: no rule joins them. The properties are utf8proc's own, read once per page.
[[gnu::always_inline]] inline bool StandsApart(std::int32_t cp) {
    const int page = cp >> cluster_starts::kPageBits;
    if (!cluster_starts::pageReady[page].load(std::memory_order_acquire)) {
        cluster_starts::FillPage(cp);
    }
    return (cluster_starts::bits[cp >> 6] >> (cp & 63)) & 1;
}
