// The gradient writer's counting pass: the number of visible units of a text, by the same
// unit rules as the colouring pass, with a common case that goes by runs and stops.
#include <cstdint>
#include <cstring>

#include "app_state.h"
#include "output/gradient_writer.h"
#include "output/markup_scanner.h"
#include "output/plain_run.h"
#include "output/unit_scanner.h"

using namespace writer_units;

namespace {

// What ignored whitespace makes of the writer's last output.
constexpr int AfterIgnoredSpace(int last) {
    return last == AfterUnit ? AfterSpace : last == NothingYet ? OnlySpaceYet : last;
}

// The counting pass's sink: the units, and what the writer was handed last (a LastOutput),
// which a chunk that starts at a checkpoint needs.
struct CountingSink {
    static constexpr bool kWantsBytes = false;
    long long count = 0;
    int lastOutput = NothingYet;
    void Begin() {
        ++count;
        lastOutput = AfterUnit;
    }
    void Text(const unsigned char*, std::size_t) {}
    void Pass(const unsigned char*, std::size_t, bool markup) {
        lastOutput = markup ? int(AfterMarkup) : AfterIgnoredSpace(lastOutput);
    }
    void SimpleRun(const unsigned char* p, const unsigned char* end) {
        for (; p < end; p += *p < 0x80 ? 1 : 2) Begin();
    }
};

// What the counting pass's common case needs to know of the rules.
struct CountRules {
    RunStops stops;
    bool simd;
    bool grapheme;
    bool entities;             // "&" opens an entity (the HTML rules)
    unsigned char tagOpener;   // 0: no tags
    unsigned char tagClose;
};

#if defined(__x86_64__)
// The bits below bit `count`, count from 0 to 64.
inline std::uint64_t LowBits(unsigned count) {
    return count >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1;
}

// The common case by windows of 64 bytes, whose masks do not wait for the characters before
// them: runs between the window's stops go by the mask of their first bytes, and each stop
// is one step. Stops where fewer than 65 bytes are left or before a stop that the caller's
// loop takes (an entity that is not plain ASCII, a tag that does not close, a character
// that does not stand apart); open and entityEnded as CountCommonCase keeps them.
[[gnu::noinline]] const unsigned char* CountWindows(const CountRules& rulesIn,
                                                   const unsigned char* p,
                                                   const unsigned char* end, long long& unitsOut,
                                                   std::int32_t& openOut, bool& endedOut,
                                                   int& lastOut) {
    // Locals, so that no store through the references makes the compiler read the rules
    // again.
    const CountRules rules = rulesIn;
    long long units = unitsOut;
    int last = lastOut;
    std::int32_t open = openOut;
    bool entityEnded = endedOut;
    bool lastWasRun = false;
    // Which of the window's masks of stops.first and stops.second open tags and entities.
    const std::uint64_t tagOpeners = rules.tagOpener != 0 ? ~std::uint64_t(0) : 0;
    const std::uint64_t entityOpeners = rules.entities ? ~std::uint64_t(0) : 0;
    while (end - p >= 65) {
        const ByteWindow window = ClassifyWindow(p, rules.stops, rules.tagClose);
        if (window.stops == 0) {
            // A long run, which the run finder takes at the level in use.
            std::size_t found = 0;
            p += SimpleRun(p, std::size_t(end - p), rules.stops, found);
            units += static_cast<long long>(found);
            lastWasRun = true;
            entityEnded = false;
            last = AfterUnit;
            continue;
        }
        std::uint64_t consumed = 0;
        unsigned pos = 0;
        const unsigned char* next = nullptr;
        const unsigned char* stopAt = nullptr;
        for (;;) {
            const std::uint64_t ahead = window.stops & ~LowBits(pos);
            const unsigned at = ahead ? unsigned(__builtin_ctzll(ahead)) : 64;
            if (at > pos) {
                consumed |= LowBits(at) & ~LowBits(pos);
                lastWasRun = true;
                entityEnded = false;
                last = AfterUnit;
            }
            if (at == 64) break;
            const std::uint64_t bit = std::uint64_t(1) << at;
            if (window.firsts & bit & tagOpeners) {
                const std::uint64_t closes = window.closes & ~LowBits(at + 1);
                if (closes) {
                    pos = unsigned(__builtin_ctzll(closes)) + 1;
                } else {
                    const unsigned char* close = FindCloseByte(p + 64, end, rules.tagClose, true);
                    if (!close) {
                        stopAt = p + at;
                        break;
                    }
                    next = close + 1;
                }
                last = AfterMarkup;
            } else if (window.seconds & bit & entityOpeners) {
                const unsigned char* after = AsciiEntityEnd(p + at + 1, end, true);
                if (!after) {
                    stopAt = p + at;
                    break;
                }
                ++units;
                entityEnded = true;
                last = AfterUnit;
                if (after - p >= 64) {
                    next = after;
                } else {
                    pos = unsigned(after - p);
                }
            } else if (rules.stops.ignoreSpaces && IsSpaceByte(p[at])) {
                pos = at + 1;
                last = AfterIgnoredSpace(last);
            } else {
                const unsigned char c = p[at];
                const std::size_t n =
                    c >= 0xCC ? Utf8CharLength(p + at, std::size_t(end - (p + at)), false) : 1;
                const std::int32_t cp = n > 1 ? CodePointOf(p + at, n) : -1;
                if (n == 1 || (rules.grapheme && !StandsApart(cp))) {
                    stopAt = p + at;
                    break;
                }
                ++units;
                entityEnded = false;
                last = AfterUnit;
                pos = at + unsigned(n);
                lastWasRun = false;
                open = rules.grapheme ? cp : -1;
                if (pos >= 64) next = p + pos;
                if (next) break;
                continue;
            }
            // A tag, an entity or ignored whitespace: no cluster open after it.
            lastWasRun = false;
            open = -1;
            if (!(window.seconds & bit & entityOpeners)) entityEnded = false;
            if (next) break;
        }
        units += CountBits64(window.starts & consumed);
        if (stopAt) {
            p = stopAt;
            break;
        }
        p = next ? next : p + 64 + (window.pairAtEnd ? 1 : 0);
    }
    if (lastWasRun) {
        open = rules.grapheme && !IsSpaceByte(LeadOfLastInRun(p)) ? LastOfRun(p) : -1;
        entityEnded = false;
    }
    unitsOut = units;
    openOut = open;
    endedOut = entityEnded;
    lastOut = last;
    return p;
}
#endif

// The counting pass over UTF-8 text outside markup, where it spends most of its time: runs
// of simple characters, characters that stand apart, tags, entities without a tag inside,
// and ignored whitespace, with the scanner's state in locals. Every cluster this opens is of
// a code point below U+0300 or one that stands apart, with the break state at rest, so no
// character it takes can join one: each is a unit of its own. Starts where the scanner is
// outside markup with no other cluster open, and stops before the first character that
// needs the scanner's own rules, leaving the scanner as Character() would have.
// Not inlined, so that the loop of single-byte text keeps its registers.
[[gnu::noinline]] const unsigned char* CountCommonCase(const CountRules& rules,
                                                      MarkupScanner& scanner,
                                                      const unsigned char* p,
                                                      const unsigned char* end, long long& count,
                                                      int& last) {
    // The code point of the open cluster, or -1.
    std::int32_t open = scanner.clusterOpen ? scanner.lastCodePoint : -1;
    bool entityEnded = scanner.entityState == EntityEnded;
    long long units = 0;
    while (p < end) {
#if defined(__x86_64__)
        // Where the windows stop, the steps below take the character, or the last bytes.
        if (rules.simd && end - p >= 65) p = CountWindows(rules, p, end, units, open, entityEnded, last);
        if (p >= end) break;
#endif
        const unsigned char lead = *p;
        if (lead < 0x80 || SimpleLead(lead)) {
            if (lead == rules.tagOpener && lead != 0) {
                open = -1;
                entityEnded = false;
                last = AfterMarkup;
                const unsigned char* close = FindCloseByte(p + 1, end, rules.tagClose, rules.simd);
                if (!close) {
                    scanner.inTag = 1;
                    p = end;
                    break;
                }
                p = close + 1;
                continue;
            }
            if (lead == '&' && rules.entities) {
                // An entity ends at ";" or at its 16th character; the counting pass does not
                // collect its bytes. A tag inside it is left to the scanner.
                open = -1;
                entityEnded = false;
                scanner.entityBuffer[0] = '\0';
                scanner.entityBufferLength = 0;
                if (const unsigned char* after = AsciiEntityEnd(p + 1, end, rules.simd)) {
                    p = after;
                    ++units;
                    entityEnded = true;
                    last = AfterUnit;
                    continue;
                }
                int entityLength = 1;
                const unsigned char* q = p + 1;
                bool ended = false;
                while (q < end && *q != '<') {
                    const unsigned char c = *q;
                    q += CharLength(true, q, std::size_t(end - q), false);
                    if (c == ';' || ++entityLength > 15) {
                        ended = true;
                        break;
                    }
                }
                p = q;
                if (!ended) {
                    scanner.entityState = InEntity;
                    scanner.entityLength = entityLength;
                    scanner.clusterOpen = 0;
                    count += units;
                    return p;
                }
                ++units;
                entityEnded = true;
                last = AfterUnit;
                continue;
            }
            if (rules.stops.ignoreSpaces && IsSpaceByte(lead)) {
                open = -1;
                entityEnded = false;
                last = AfterIgnoredSpace(last);
                ++p;
                continue;
            }
            std::size_t found = 0;
            const std::size_t run =
                SimpleRunFirstBlocks(p, std::size_t(end - p), rules.stops, found, rules.simd);
            if (run == 0) break;
            units += static_cast<long long>(found);
            p += run;
            open = rules.grapheme && !IsSpaceByte(LeadOfLastInRun(p)) ? LastOfRun(p) : -1;
            entityEnded = false;
            last = AfterUnit;
            continue;
        }
        if (lead < 0xCC) break;
        const std::size_t n = Utf8CharLength(p, std::size_t(end - p), false);
        if (n == 1) break;
        const std::int32_t cp = CodePointOf(p, n);
        if (rules.grapheme) {
            if (!StandsApart(cp)) break;
            open = cp;
        }
        ++units;
        entityEnded = false;
        last = AfterUnit;
        p += n;
    }
    count += units;
    scanner.clusterOpen = open >= 0;
    if (open >= 0) {
        scanner.lastCodePoint = open;
        scanner.breakState = 0;
    }
    scanner.entityState = entityEnded ? EntityEnded : NoEntity;
    return p;
}

}  // namespace

long long CountUnitsFrom(const AppState& app, MarkupScanner& state, const char* text,
                         std::size_t length) {
    MarkupScanner& scanner = state;
    const OutputStyle style = OutputStyleOf(app);
    const UnitRule unitRule = UnitRuleOf(app);
    const bool utf8 = unitRule != UnitRule::SingleByte;
    const bool ignoreSpaces = app.ignoreSpaces != 0;
    const PlainTable& table = PlainTableOf(style.markup, ignoreSpaces, !utf8);
    const bool htmlRules = style.markup == MarkupRules::Html;
    const CountRules rules{RunStopsOf(style.markup, ignoreSpaces),
                           ActiveScanLevel() != ScanLevel::Scalar,
                           unitRule == UnitRule::Grapheme,
                           htmlRules,
                           TagOpenerOf(style.markup),
                           static_cast<unsigned char>(style.markup == MarkupRules::BracketTags ? ']' : '>')};
    CountingSink sink;
    sink.lastOutput = scanner.lastOutput;
    UnitScanner<CountingSink> units(scanner, style.markup, app.ignoreSpaces, unitRule, sink);
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + length;
    while (p < end) {
        if (scanner.inTag) {
            // Nothing inside a tag counts, no byte of a multi-byte character closes it, and
            // an entity that the tag sits in goes on after it.
            const unsigned char* found = FindCloseByte(p, end, rules.tagClose, rules.simd);
            if (!found) break;
            p = found + 1;
            scanner.inTag = 0;
            continue;
        }
        if (utf8 && units.OutsideMarkup() &&
            (!scanner.clusterOpen ||
             (scanner.breakState == 0 &&
              (scanner.lastCodePoint < 0x300 || StandsApart(scanner.lastCodePoint))))) {
            const unsigned char* from = p;
            p = CountCommonCase(rules, scanner, p, end, sink.count, sink.lastOutput);
            if (p != from) continue;
            if (p == end) break;
        } else if (!utf8 && table.plain[*p] && units.Quiet()) {
            // A run of plain characters, each one unit; plain ASCII goes by the block.
            const unsigned char* run = p;
            if (htmlRules) p += PlainAsciiRun(p, std::size_t(end - p), ignoreSpaces);
            while (p < end && table.plain[*p]) ++p;
            sink.count += p - run;
            sink.lastOutput = AfterUnit;
            units.AfterPlainRun(p[-1]);
            continue;
        }
        const std::size_t n = CharLength(utf8, p, std::size_t(end - p), false);
        units.Character(p, n);
        p += n;
    }
    scanner.lastOutput = sink.lastOutput;
    return sink.count;
}

long long CountUnitsAtEnd(const AppState& app, MarkupScanner& scanner) {
    const OutputStyle style = OutputStyleOf(app);
    CountingSink sink;
    sink.lastOutput = scanner.lastOutput;
    UnitScanner<CountingSink> units(scanner, style.markup, app.ignoreSpaces, UnitRuleOf(app), sink);
    units.End();
    scanner.lastOutput = sink.lastOutput;
    return sink.count;
}

long long CountVisibleUnits(AppState& app, const char* text, std::size_t length) {
    ResetScanner(app);
    const long long count = CountUnitsFrom(app, app.scanner, text, length);
    return count + CountUnitsAtEnd(app, app.scanner);
}
