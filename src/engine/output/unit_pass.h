// The colouring pass's loop over a piece of text: the unit rules of unit_scanner.h taken a
// character at a time, with the common cases outside markup (runs of units, tags, entities,
// codes, escapes) taken whole. Written once over a level's lookups (ByteLookups, or a
// level's in kernels/) and a sink, for the gradient writer and its kernels.
#pragma once

#include <cstddef>
#include <cstring>

#include "output/colouring_pass.h"
#include "output/unit_scanner.h"

namespace writer_units {

// Feeds a piece to the scanner a character at a time; pieces may cut a UTF-8 sequence,
// whose start is held in the pass until the next piece completes (or breaks) it. Runs of
// simple characters and characters that stand apart, the clusters where they end, tags,
// plain entities, ampersand codes and escapes go past Character() when the scanner is
// outside markup, with the scanner left as Character() leaves it. Inlined into its callers,
// so that the sink and the scanner that they hold in locals stay in registers.

// Passes the bytes of an escape from p, where the scanner is inside it, up to its final
// byte (which ends it) or the end of the piece, the bytes before from `from` on with them:
// no byte of a multi-byte character is a final byte, and none of its bytes is a unit.
template <class Lookups, class Sink>
[[gnu::always_inline]] inline void PassEscape(UnitScanner<Sink>& scanner, Sink& sink,
                                              const unsigned char* from,
                                              const unsigned char*& p, const unsigned char* end) {
    const unsigned char* found = Lookups::FindFinalByte(from, end);
    const unsigned char* stop = found ? found + 1 : end;
    sink.Pass(p, std::size_t(stop - p), true, std::size_t(end - p));
    if (found) scanner.EndEscape();
    p = stop;
}

// Takes tags, plain entities and runs of units from p on while the scanner is outside
// markup; true when it has reached the end of the piece, false at a character for the
// per-character path.
template <class Lookups, class Sink>
[[gnu::always_inline]] inline bool ScanOutsideMarkup(UnitScanner<Sink>& scanner, Sink& sink,
                                                     const PlainTable& table,
                                                     const typename Lookups::RunTests& runs,
                                                     unsigned char tagOpener, bool entities,
                                                     bool codes, bool escapes, bool grapheme,
                                                     const unsigned char*& p,
                                                     const unsigned char* end) {
    // The tag's opener at p, and with it the rest of the tag, as ScanPiece passes it: the
    // tag is not inside an entity, so its close is the rules' own.
    const unsigned char tagClose = MarkupRowOf(scanner.Rules()).tagClose;
    const auto passTag = [&]() __attribute__((always_inline)) {
        scanner.OpenTag();
        const unsigned char* found = Lookups::FindCloseByte(p + 1, end, tagClose);
        const unsigned char* stop = found ? found + 1 : end;
        sink.PassMarkup(p, std::size_t(stop - p), std::size_t(end - p));
        if (found) scanner.EndTag();
        p = stop;
    };
    // An entity of plain ASCII at p, whole in the piece, is one unit at once.
    const auto takeEntity = [&]() __attribute__((always_inline)) {
        const unsigned char* after = Lookups::AsciiEntityEnd(p + 1, end);
        if (!after) return false;
        scanner.WholeEntity();
        sink.Begin();
        sink.Text(p, std::size_t(after - p), std::size_t(end - p));
        p = after;
        return true;
    };
    // An ampersand code at p, whole in the piece, passes at once.
    const auto passCode = [&]() __attribute__((always_inline)) {
        if (!(codes && end - p >= 2 && IsFormattingCode(p[1]))) return false;
        scanner.FormattingCode();
        sink.PassMarkup(p, 2, std::size_t(end - p));
        p += 2;
        return true;
    };
    while (p < end) {
        const unsigned char lead = *p;
        if (lead == tagOpener && lead != 0) {
            passTag();
            continue;
        }
        if (lead == '&' && ((entities && takeEntity()) || passCode())) continue;
        if (lead == kEscape && escapes && end - p >= 2 && p[1] == '[') {
            // An escape, with as much of it as the piece holds, as ScanPiece passes it.
            scanner.OpenEscape();
            PassEscape<Lookups>(scanner, sink, p + 2, p, end);
            continue;
        }
        if (runs.stops.ignoreSpaces && IsSpaceByte(lead)) {
            // Whitespace that Ignore Whitespace leaves uncoloured, a byte a call as the
            // per-character path hands it on.
            scanner.IgnoredSpace();
            sink.Pass(p, 1, false);
            ++p;
            continue;
        }
        // A run of characters that are each a unit of its own, from one that starts a unit
        // without the grapheme rules.
        bool startsUnit = false;
        if (lead < 0x80 || SimpleLead(lead)) {
            startsUnit = scanner.BreaksBefore(0);
        } else if (lead >= 0xCC) {
            const std::size_t n = Utf8CharLength(p, std::size_t(end - p), true);
            startsUnit = n > 1 && scanner.TakesApart(CodePointOf(p, n));
        }
        if (!startsUnit) {
            // Characters that the grapheme rules join, or that start a unit only they can
            // tell, up to one that the runs take again.
            bool runNext = false;
            const unsigned char* after = scanner.template Clusters<Lookups>(p, end, runNext);
            if (after == p) return false;
            p = after;
            if (!runNext) continue;
        }
        // Takes a tag, an entity or a code at p, right after units, and tells whether a run
        // starts after it, where the loop below would start one: none leaves a cluster open,
        // so a plain byte after it starts a unit. False at once at other markup, which the
        // loop above takes.
        const auto markupThenRun = [&]() __attribute__((always_inline)) {
            if (*p == tagOpener && tagOpener != 0) {
                passTag();
            } else if (!(*p == '&' && ((entities && takeEntity()) || passCode()))) {
                return false;
            }
            return p != end && table.plain[*p];
        };
        // Runs, and the characters where they end that are no unit of their own, in turn.
        for (;;) {
            bool ascii = true;
            const std::size_t run =
                UnitRunLength<Lookups>(p, std::size_t(end - p), runs, grapheme, ascii);
            if (run == 0) return false;
            sink.UnitRun(p, p + run);
            p += run;
            if (p[-1] < 0x80) {
                scanner.AfterUnits(p[-1], p[-1]);
            } else {
                const unsigned char* last = LastCharacterOf(p);
                scanner.AfterUnits(*last, CodePointOf(last, std::size_t(p - last)));
            }
            if (p == end) return true;
            if (*p < 0x80) {
                // A tag, an entity or a code between two runs, the mixed text's common case.
                if (markupThenRun()) continue;
                break;
            }
            // A run that ends at a byte from 0x80 up ends at a character it does not take.
            bool runNext = false;
            const unsigned char* after = scanner.template Clusters<Lookups>(p, end, runNext);
            if (after == p) return false;
            p = after;
            if (runNext) continue;
            // Clusters that stop short of a run stop at markup (an ASCII byte), at a
            // character the piece cuts or at its end.
            if (p == end || *p >= 0x80 || !markupThenRun()) break;
        }
    }
    return true;
}

template <class Lookups, class Sink>
[[gnu::always_inline]] inline void ScanPiece(UnitScanner<Sink>& scanner, Sink& sink,
                                             const PlainTable& table, ColouringPass& pass,
                                             bool utf8, const RunStops& stops,
                                             const unsigned char* p, std::size_t length) {
    const unsigned char* end = p + length;
    const unsigned char tagOpener = TagOpenerOf(scanner.Rules());
    const MarkupRow& row = MarkupRowOf(scanner.Rules());
    const bool entities = row.entities;
    const bool codes = row.codes;
    const bool escapes = row.escapes;
    const bool grapheme = scanner.Grapheme();
    const typename Lookups::RunTests runs = Lookups::RunTestsOf(stops);
    if (pass.pendingLength > 0) {
        // Eight bytes cover any character that begins in the held-back part.
        unsigned char joined[8];
        const std::size_t held = std::size_t(pass.pendingLength);
        std::memcpy(joined, pass.pending, held);
        const std::size_t taken = length < sizeof joined - held ? length : sizeof joined - held;
        std::memcpy(joined + held, p, taken);
        const std::size_t available = held + taken;
        std::size_t at = 0;
        while (at < held) {
            const std::size_t n = CharLength(utf8, joined + at, available - at, true);
            if (n == 0) {
                // Still incomplete, so the whole piece was too short to tell.
                std::memcpy(pass.pending, joined + at, available - at);
                pass.pendingLength = int(available - at);
                return;
            }
            scanner.Character(joined + at, n);
            at += n;
        }
        p += at - held;
        pass.pendingLength = 0;
    }
    while (p < end) {
        if (const unsigned char close = scanner.PlainTagClose()) {
            // The rest of a tag outside any entity passes whole: no byte of a multi-byte
            // character is its close, and none of its bytes is a unit.
            const unsigned char* found = Lookups::FindCloseByte(p, end, close);
            const unsigned char* stop = found ? found + 1 : end;
            sink.Pass(p, std::size_t(stop - p), true, std::size_t(end - p));
            if (found) scanner.EndTag();
            p = stop;
            continue;
        }
        if (escapes && scanner.InEscape()) {
            // The rest of an escape passes whole.
            PassEscape<Lookups>(scanner, sink, p, p, end);
            continue;
        }
        if (utf8 && scanner.OutsideMarkup()) {
            // Tags, entities and runs one after another: each leaves the scanner outside
            // markup (a tag cut by the end of the piece leaves nothing after it).
            if (ScanOutsideMarkup<Lookups>(scanner, sink, table, runs, tagOpener, entities, codes,
                                           escapes, grapheme, p, end)) {
                continue;
            }
        } else if (!utf8 && table.plain[*p] && scanner.Quiet()) {
            // A run of plain characters, one byte and one unit each: the scanner's rules
            // have nothing to say about them.
            const unsigned char* run = p;
            do ++p;
            while (p < end && table.plain[*p]);
            sink.PlainRun(run, p);
            scanner.AfterPlainRun(p[-1]);
            continue;
        }
        const std::size_t n = CharLength(utf8, p, std::size_t(end - p), true);
        if (n == 0) {
            pass.pendingLength = int(end - p);
            std::memcpy(pass.pending, p, std::size_t(pass.pendingLength));
            return;
        }
        scanner.Character(p, n);
        p += n;
    }
}

template <class Sink>
void FinishScan(UnitScanner<Sink>& scanner, ColouringPass& pass, bool utf8) {
    // The text ended inside a sequence: its bytes are characters of their own.
    std::size_t at = 0;
    const std::size_t held = std::size_t(pass.pendingLength);
    while (at < held) {
        const std::size_t n = CharLength(utf8, pass.pending + at, held - at, false);
        scanner.Character(pass.pending + at, n);
        at += n;
    }
    pass.pendingLength = 0;
    scanner.End();
}

}  // namespace writer_units
