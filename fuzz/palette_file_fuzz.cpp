// The palette reader on files of any length: it takes exactly the first 768 bytes there are
// and leaves the rest of the palette as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app_state.h"
#include "persist/palette_file.h"
#include "files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static char path[1024] = "";
    if (!path[0] && !files::CreateUniqueTempFile(".tfp", path, sizeof path)) std::abort();
    std::FILE* file = std::fopen(path, "wb");
    if (!file) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);

    auto app = std::make_unique<AppState>();
    unsigned char before[768];
    for (int i = 0; i < 768; ++i) before[i] = std::uint8_t(i * 5 + 3);
    std::memcpy(&app->palette, before, sizeof before);
    ReadPaletteFile(*app, path);

    const std::size_t taken = size < 768 ? size : 768;
    const auto* after = reinterpret_cast<const unsigned char*>(&app->palette);
    if (std::memcmp(after, data, taken) != 0) std::abort();
    if (std::memcmp(after + taken, before + taken, 768 - taken) != 0) std::abort();
    return 0;
}
