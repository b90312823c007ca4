// The table of code points that the grapheme rules always keep apart, read from utf8proc's
// properties a page at a time.
#include "output/cluster_starts.h"

#include <utf8proc.h>

#include <mutex>

namespace cluster_starts {

std::atomic<bool> pageReady[kPages];
std::uint64_t bits[kCodePoints / 64];

namespace {

std::mutex gFilling;

bool Apart(std::int32_t cp) {
    const utf8proc_property_t* property = utf8proc_get_property(cp);
    const int kind = property->boundclass;
    if (kind != UTF8PROC_BOUNDCLASS_OTHER && kind != UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC) {
        return false;
    }
#if UTF8PROC_VERSION_MAJOR > 2 || (UTF8PROC_VERSION_MAJOR == 2 && UTF8PROC_VERSION_MINOR >= 9)
    // Versions with the conjunct rules join a consonant to a linker before it.
    if (property->indic_conjunct_break != UTF8PROC_INDIC_CONJUNCT_BREAK_NONE) return false;
#endif
    return true;
}

}  // namespace

void FillPage(std::int32_t cp) {
    const int page = cp >> kPageBits;
    const std::lock_guard<std::mutex> lock(gFilling);
    if (pageReady[page].load(std::memory_order_relaxed)) return;
    const std::int32_t first = std::int32_t(page) << kPageBits;
    for (std::int32_t word = first / 64; word < (first + (1 << kPageBits)) / 64; ++word) {
        std::uint64_t value = 0;
        for (int bit = 0; bit < 64; ++bit) {
            if (Apart(word * 64 + bit)) value |= std::uint64_t(1) << bit;
        }
        bits[word] = value;
    }
    pageReady[page].store(true, std::memory_order_release);
}

namespace {

// Whether every code point of [first, first + count) stands apart, count a multiple of 64.
bool AllApart(std::int32_t first, std::int32_t count) {
    for (std::int32_t cp = first; cp < first + count; cp += 64) {
        StandsApart(cp);  // fills its page
        if (bits[cp >> 6] != ~std::uint64_t(0)) return false;
    }
    return true;
}

// The longest run of leads in [low, high] that `apart` holds for, as a range.
template <class Apart>
void LongestRun(int low, int high, Apart apart, unsigned char& first, unsigned char& span) {
    first = 0x80;
    span = 0;
    int bestLength = 0;
    for (int start = low; start <= high;) {
        int stop = start;
        while (stop <= high && apart(stop)) ++stop;
        if (stop - start > bestLength) {
            bestLength = stop - start;
            first = static_cast<unsigned char>(start);
            span = static_cast<unsigned char>(stop - start - 1);
        }
        start = stop + 1;
    }
}

ApartLeads ReadApartLeads() {
    ApartLeads leads{};
    // A two-byte lead holds 64 code points; below 0xCC they are U+0000..U+02FF, which the
    // writer takes as simple characters already.
    LongestRun(0xCC, 0xDF, [](int lead) { return AllApart((lead & 0x1F) << 6, 64); },
               leads.twoFirst, leads.twoSpan);
    // A three-byte lead holds a page. After 0xE0 and 0xED not every continuation is well
    // formed (overlong forms, surrogates), so they are left out.
    LongestRun(0xE1, 0xEC, [](int lead) { return lead != 0xED && AllApart((lead & 0x0F) << 12, 1 << 12); },
               leads.threeFirst, leads.threeSpan);
    return leads;
}

}  // namespace

}  // namespace cluster_starts

const ApartLeads& ApartLeadRanges() {
    static const ApartLeads leads = cluster_starts::ReadApartLeads();
    return leads;
}
