// Reading palette files over the current palette and writing the palette out whole.
#include "persist/palette_file.h"

#include <cstring>

#include "palette/palette.h"
#include "files.h"

files::ReadResult ReadPaletteFile(Palette& palette, const char* path, char* reason,
                                  std::size_t reasonCapacity) {
    unsigned char bytes[sizeof(Palette)];
    std::size_t got = 0;
    const files::ReadResult result =
        files::ReadFileStart(path, bytes, sizeof bytes, &got, reason, reasonCapacity);
    // A short file replaces only the bytes that arrived.
    if (result == files::ReadResult::kRead) std::memcpy(&palette, bytes, got);
    return result;
}

bool WritePaletteFile(const Palette& palette, const char* path, char* reason,
                      std::size_t reasonCapacity) {
    if (reason && reasonCapacity > 0) reason[0] = '\0';
    return files::ReplaceFileAtomically(path, &palette, sizeof(Palette), reason, reasonCapacity);
}
