// Reading palette files over the current palette and writing the palette out whole.
#include "persist/palette_file.h"

#include <cstdio>
#include <cstring>

#include "app_state.h"
#include "files.h"

void ReadPaletteFile(AppState& app, const char* path) {
    if (!path) return;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return;
    unsigned char bytes[sizeof(Palette)];
    // A short file, or one that fails part-way (a directory opens but cannot be read),
    // replaces only the bytes that arrived.
    const std::size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    std::memcpy(&app.palette, bytes, got);
}

bool WritePaletteFile(const AppState& app, const char* path, char* reason,
                      std::size_t reasonCapacity) {
    if (reason && reasonCapacity > 0) reason[0] = '\0';
    return files::ReplaceFileAtomically(path, &app.palette, sizeof(Palette), reason,
                                        reasonCapacity);
}
