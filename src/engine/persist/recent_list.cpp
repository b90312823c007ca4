// The recent palettes list: finding, removing and putting an entry first.
#include "persist/recent_list.h"

#include <cstdio>

namespace {

// Keeps up to eight entries with the latest put first, matching an entry by both of its strings
// and shifting the others to close or open a gap. PutRecentFirst relies on the other two
// operations: it finds the entry, removes its old place, then shifts the rest and fills slot 0.
bool SameIgnoringAsciiCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = (*a >= 'A' && *a <= 'Z') ? char(*a - 'A' + 'a') : *a;
        char y = (*b >= 'A' && *b <= 'Z') ? char(*b - 'A' + 'a') : *b;
        if (x != y) return false;
        if (x == '\0') return true;
    }
}

// A count outside 0 to 8 is clamped, so loops bounded by it stay inside slots.
int SlotsInUse(const RecentList& list) {
    return list.count < 0 ? 0 : (list.count > 8 ? 8 : list.count);
}

}  // namespace

int FindRecent(const RecentList& list, const char* fileName, const char* directory) {
    if (!fileName || !directory) return -1;
    const int count = SlotsInUse(list);
    for (int slot = 0; slot < count; ++slot) {
        if (SameIgnoringAsciiCase(list.slots[slot].fileName, fileName) &&
            SameIgnoringAsciiCase(list.slots[slot].directory, directory))
            return slot;
    }
    return -1;
}

void RemoveRecentAt(RecentList& list, int slot) {
    const int count = SlotsInUse(list);
    if (slot < 0 || slot >= count) return;
    for (int i = slot; i + 1 < count; ++i) list.slots[i] = list.slots[i + 1];
    // The shift leaves the last used slot holding a stale entry, so it is emptied.
    list.slots[count - 1] = RecentEntry{};
    list.count = count - 1;
}

bool PutRecentFirst(RecentList& list, const char* fileName, const char* directory) {
    if (!fileName || !directory) return false;
    const int found = FindRecent(list, fileName, directory);
    if (found == 0) return false;
    // Copied before any slot moves, so that strings from the list itself stay intact.
    RecentEntry entry{};
    std::snprintf(entry.fileName, sizeof entry.fileName, "%s", fileName);
    std::snprintf(entry.directory, sizeof entry.directory, "%s", directory);
    if (found > 0) RemoveRecentAt(list, found);
    const int count = SlotsInUse(list);
    // Runs downwards so that each slot is copied before it is overwritten. With eight in use slot
    // 7 drops out; after a removal it is already free.
    for (int i = 7; i > 0; --i) list.slots[i] = list.slots[i - 1];
    list.slots[0] = entry;
    list.count = count < 8 ? count + 1 : 8;
    return true;
}
