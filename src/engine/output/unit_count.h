// The gradient writer's counting pass: the number of visible units of a text, by the same
// unit rules as the colouring pass, whole or a stretch at a time; and what its kernels (one
// per processor level, in kernels/) are handed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "output/markup_scanner.h"
#include "output/output_format.h"
#include "output/plain_run.h"

struct OutputOptions;

// The markup rules of the options' format, OutputStyleOf(options, any).markup without
// compiling the format's parts: all that the counting pass needs of them.
MarkupRules MarkupRulesOf(const OutputOptions& options);

// Counting pass: the number of visible units of the text under the options' format and unit
// rule. Resets the scanner first.
long long CountVisibleUnits(const OutputOptions& options, MarkupScanner& scanner, const char* text,
                            std::size_t length);
// The counting pass over one stretch of a text, from the state the scanner has where the
// stretch starts, which it leaves at the state where the stretch ends. The stretch starts at
// a character boundary and ends at one, or at the end of the text: counting the stretches
// of a text one after the other, then CountUnitsAtEnd, gives what CountVisibleUnits gives.
long long CountUnitsFrom(const OutputOptions& options, MarkupScanner& scanner, const char* text,
                         std::size_t length);
// The units that the end of the text completes (a held "&" or ESC).
long long CountUnitsAtEnd(const OutputOptions& options, MarkupScanner& scanner);

// What the counting pass's common case needs to know of the rules.
struct CountRules {
    RunStops stops;
    bool grapheme;
    bool entities;             // "&" opens an entity (the HTML rules)
    unsigned char tagOpener;   // 0: no tags
    unsigned char tagClose;
    bool markupStops;          // stops.first and stops.second open markup the scanner takes
    bool codes;                // "&" and a formatting code after it are markup, which the
                               // windows take: "&" before anything else is a character
    // Three ranges of leads (first..first + span) whose characters are units of their own
    // once their continuations are there, under the unit rule in use.
    unsigned char quietFirst[3];
    unsigned char quietSpan[3];
};

// The bytes a window of the counting kernels reads: its 64, and the three after them, as the
// code point of a character that ends at its last byte is read four bytes at a time.
constexpr std::ptrdiff_t kWindowReach = 67;

// What a window's bytes hold, read from its start as the scanner would read them from there
// outside markup. The reading holds below `limit`: there the bytes need the scanner's own
// rules (a tag inside a tag, a close outside one, an entity that is long or holds a tag or
// UTF-8, a broken sequence, another markup opener), or a character, tag or entity goes on
// past the window and the next window starts with it.
struct WindowReading {
    std::uint64_t units;     // the first bytes of characters outside tags and entities
    std::uint64_t entities;  // the "&" that starts each entity
    std::uint64_t tags;      // the opener of each tag
    std::uint64_t spaces;    // ignored whitespace
    std::uint64_t looked;    // leads of multi-byte characters outside the quiet ranges
    unsigned limit;
    bool scannerAtLimit;     // whether what starts at limit is the scanner's, not the next window's
};

// The reading of the last window, which the counting pass goes on from when it comes back
// to the windows within it after the scanner took a character that joins or does not stand
// apart: the scanner leaves no tag or entity open there, so the reading still holds.
struct WindowMemo {
    const unsigned char* base = nullptr;
    WindowReading reading{};
};

// What ignored whitespace makes of the writer's last output.
constexpr int AfterIgnoredSpace(int last) {
    return last == AfterUnit ? AfterSpace : last == NothingYet ? OnlySpaceYet : last;
}
