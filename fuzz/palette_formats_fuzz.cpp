// The palette format reader on any bytes under any of the known names: a file it refuses
// leaves the palette exactly as it was, and whatever it reads is written back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files.h"
#include "palette/blend.h"
#include "persist/palette_formats.h"

namespace {

// The first byte of an input picks the name, and with it the rules that apply.
constexpr const char* kSuffixes[] = {".tfp", ".act", ".gpl", ".pal", ".hex", ".bin"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One file per name, and one per format to write back to under its own name.
    static char paths[6][1024];
    static char outputs[5][1024];
    if (!outputs[0][0]) {
        for (int i = 0; i < 6; ++i)
            if (!files::CreateUniqueTempFile(kSuffixes[i], paths[i], sizeof paths[i])) std::abort();
        for (int i = 0; i < 5; ++i)
            if (!files::CreateUniqueTempFile(kSuffixes[i], outputs[i], sizeof outputs[i])) std::abort();
    }
    if (size == 0) return 0;
    const char* path = paths[data[0] % 6];
    const Blend blend = kBlends[(data[0] >> 3) % kBlendCount].blend;
    std::FILE* file = std::fopen(path, "wb");
    if (!file) std::abort();
    if (size > 1 && std::fwrite(data + 1, 1, size - 1, file) != size - 1) std::abort();
    std::fclose(file);

    Palette palette{};
    for (int i = 0; i < 256; ++i) palette[i] = Rgb{std::uint8_t(i), std::uint8_t(i * 7), std::uint8_t(255 - i)};
    const Palette before = palette;
    PaletteLoadError error;
    const PaletteLoadResult result = LoadPalette(palette, path, blend, error);
    if (result == PaletteLoadResult::Unreadable) std::abort();
    if (result == PaletteLoadResult::Malformed) {
        if (std::memcmp(&palette, &before, sizeof palette) != 0) std::abort();
        if (error.reason[0] == '\0' || error.line < 0) std::abort();
        return 0;
    }
    // Every format holds 256 colours exactly.
    const int kind = data[size - 1] % 5;  // kSuffixes and PaletteFormat share their order
    const PaletteFormat format = PaletteFormat(kind);
    const char* output = outputs[kind];
    const std::string bytes = PaletteBytes(palette, format, "fuzz");
    file = std::fopen(output, "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
    std::fclose(file);
    Palette back{};
    if (LoadPalette(back, output, Blend::Rgb, error) != PaletteLoadResult::Read) std::abort();
    if (std::memcmp(&palette, &back, sizeof palette) != 0) std::abort();
    return 0;
}
