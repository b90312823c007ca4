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

}  // namespace cluster_starts
