// Reading palette files over the current palette and writing the palette out whole.
#include "persist/palette_file.h"

#include <cstring>

#include "app_state.h"
#include "files.h"

files::ReadResult ReadPaletteFile(AppState& app, const char* path, char* reason,
                                  std::size_t reasonCapacity) {
    unsigned char bytes[sizeof(Palette)];
    std::size_t got = 0;
    const files::ReadResult result =
        files::ReadFileStart(path, bytes, sizeof bytes, &got, reason, reasonCapacity);
    // A short file replaces only the bytes that arrived.
    if (result == files::ReadResult::kRead) std::memcpy(&app.palette, bytes, got);
    return result;
}

bool WritePaletteFile(const AppState& app, const char* path, char* reason,
                      std::size_t reasonCapacity) {
    if (reason && reasonCapacity > 0) reason[0] = '\0';
    return files::ReplaceFileAtomically(path, &app.palette, sizeof(Palette), reason,
                                        reasonCapacity);
}
