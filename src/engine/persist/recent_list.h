// The recent palettes list: the entries themselves and the list operations that need no menu.
#pragma once

struct RecentEntry {
    char fileName[512];
    char directory[512];  // ends with its separator; the full path is directory + fileName
};

struct RecentList {
    RecentEntry slots[8];
    int count;
};

// First slot in use whose name and directory equal these, ignoring the case of A-Z; -1 if none.
int FindRecent(const RecentList& list, const char* fileName, const char* directory);
// Removes a slot in use and closes the gap.
void RemoveRecentAt(RecentList& list, int slot);
// Puts the entry first: moves it when present, else adds it, dropping the oldest of eight.
// Strings longer than 511 bytes are cut. Strings taken from the list itself are safe too.
// Returns false, changing nothing, when the entry is already in slot 0.
bool PutRecentFirst(RecentList& list, const char* fileName, const char* directory);
