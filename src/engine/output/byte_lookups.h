// The colouring pass's lookups at the scalar level, byte by byte: where a tag or an escape
// ends, whether bytes are those of a kept cluster walk, and (never, at this level) an entity
// of plain ASCII or a block of a run. The other
// levels' lookups, which look at 16 bytes at once, are in kernels/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "output/known_walks.h"
#include "output/plain_run.h"

struct ByteLookups {
    // Whether the lookups take blocks of a run at once (LookAtUnitBlock).
    static constexpr bool kBlocks = false;

    // The stops of a run, worked out once for many runs.
    struct RunTests {
        RunStops stops;
    };
    static RunTests RunTestsOf(const RunStops& stops) { return RunTests{stops}; }

    // The first `close` in [p, end), or null. Most tags are a few bytes long: the first 16
    // bytes one by one, and the rest by memchr.
    [[gnu::always_inline]] static const unsigned char* FindCloseByte(const unsigned char* p,
                                                                     const unsigned char* end,
                                                                     unsigned char close) {
        const unsigned char* near = end - p > 16 ? p + 16 : end;
        for (; p < near; ++p) {
            if (*p == close) return p;
        }
        if (p == end) return nullptr;
        return static_cast<const unsigned char*>(std::memchr(p, close, std::size_t(end - p)));
    }

    // The first byte from 0x40 to 0x7E in [p, end), the final byte of an escape's
    // parameters, or null.
    static const unsigned char* FindFinalByte(const unsigned char* p, const unsigned char* end) {
        for (; p < end; ++p) {
            if (*p >= 0x40 && *p <= 0x7E) return p;
        }
        return nullptr;
    }

    // Where an entity of plain ASCII whose "&" is just before p ends, when the lookups can
    // tell without a look at each character: never at this level.
    static const unsigned char* AsciiEntityEnd(const unsigned char*, const unsigned char*) {
        return nullptr;
    }

    // Whether the first `count` bytes (1..32) of p, with known_walks::kReach bytes at hand,
    // are the walk's: a word of eight at a time, those past `count` masked off.
    static bool SameBytes(const known_walks::Walk& walk, const unsigned char* p, unsigned count) {
        std::uint64_t differ = 0;
        for (unsigned at = 0; at < 32; at += 8) {
            std::uint64_t text = 0;
            std::uint64_t held = 0;
            std::uint64_t keep = 0;
            std::memcpy(&text, p + at, 8);
            std::memcpy(&held, walk.bytes + at, 8);
            std::memcpy(&keep, known_walks::kKeep + 32 - count + at, 8);
            differ |= (text ^ held) & keep;
        }
        return differ == 0;
    }
};
