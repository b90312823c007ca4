// Fuzzes the stop-list reader with arbitrary text: it must never read out of bounds, and a
// list it accepts must hold 2 to 16 colours, placed in order within the palette.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "palette/blend.h"
#include "palette/stop_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    StopList list;
    char problem[200];
    if (!ParseStopList(text, list, problem, sizeof problem)) return 0;
    if (list.colourCount < kFewestListColours || list.colourCount > kMostListColours) std::abort();
    double previous = 0.0;
    for (int k = 0; k < list.count; ++k) {
        const PlacedStop& stop = list.stops[k];
        if (!(stop.position >= previous && stop.position <= 1.0)) std::abort();
        if (stop.hint > 1.0) std::abort();
        previous = stop.position;
    }
    Palette palette{};
    ApplyStopList(palette, list, kBlends[size % kBlendCount].blend);
    return 0;
}
