// The rules that split a text into visible units, shared by the gradient writer's counting
// and colouring passes: which bytes are markup, how long a character is, which characters
// can join the one before, and the scanner that hands a sink each unit's bytes. Only the
// writer's own files include it (its passes, their kernels, and the chunked renderer's cuts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "output/byte_classes.h"
#include "output/byte_lookups.h"
#include "output/cluster_starts.h"
#include "output/grapheme_breaks.h"
#include "output/known_walks.h"
#include "output/markup_scanner.h"
#include "output/output_format.h"
#include "output/output_options.h"
#include "output/plain_run.h"

namespace writer_units {

enum class UnitRule { SingleByte, CodePoint, Grapheme };

inline UnitRule UnitRuleOf(const OutputOptions& options) {
    if (!options.utf8Text) return UnitRule::SingleByte;
    return options.codePointUnits ? UnitRule::CodePoint : UnitRule::Grapheme;
}

constexpr unsigned char kEscape = 0x1B;

inline bool IsFormattingCode(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
           (c >= 'k' && c <= 'o') || (c >= 'K' && c <= 'O') || c == 'r' || c == 'R';
}

// The length of the character that starts at p, with `available` bytes at hand. In UTF-8 a
// well-formed sequence of 2 to 4 bytes (no overlong form, no surrogate, nothing past
// U+10FFFF) is one character and any other byte is one of its own. 0 when the bytes at
// hand are the start of a sequence that the next piece may complete.
[[gnu::always_inline]] inline std::size_t Utf8CharLength(const unsigned char* p,
                                                         std::size_t available, bool more) {
    const unsigned char lead = p[0];
    if (lead < 0xC2 || lead > 0xF4) return 1;
    const std::size_t needed = lead < 0xE0 ? 2 : (lead < 0xF0 ? 3 : 4);
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead == 0xE0) secondLow = 0xA0;       // shorter forms are overlong
    if (lead == 0xED) secondHigh = 0x9F;      // U+D800..U+DFFF are surrogates
    if (lead == 0xF0) secondLow = 0x90;       // overlong
    if (lead == 0xF4) secondHigh = 0x8F;      // beyond U+10FFFF
    for (std::size_t i = 1; i < needed; ++i) {
        if (i >= available) return more ? 0 : 1;
        const unsigned char b = p[i];
        const unsigned char low = i == 1 ? secondLow : 0x80;
        const unsigned char high = i == 1 ? secondHigh : 0xBF;
        if (b < low || b > high) return 1;
    }
    return needed;
}

// A lead byte of a two-byte sequence below U+0300, which the run finder takes in its runs.
constexpr bool SimpleLead(unsigned char c) { return c >= 0xC2 && c <= 0xCB; }

[[gnu::always_inline]] inline std::size_t CharLength(bool utf8, const unsigned char* p,
                                                     std::size_t available, bool more) {
    if (!utf8 || p[0] < 0x80) return 1;
    return Utf8CharLength(p, available, more);
}

// The code point of a character CharLength measured; -1 for a byte that stands alone
// without being one (an invalid byte, or any byte above 0x7F in single-byte text).
[[gnu::always_inline]] inline std::int32_t CodePointOf(const unsigned char* c, std::size_t n) {
    if (n == 1) return c[0] < 0x80 ? c[0] : -1;
    const std::int32_t second = c[1] & 0x3F;
    if (n == 2) return (c[0] & 0x1F) << 6 | second;
    const std::int32_t third = c[2] & 0x3F;
    if (n == 3) return (c[0] & 0x0F) << 12 | second << 6 | third;
    return (c[0] & 0x07) << 18 | second << 12 | third << 6 | (c[3] & 0x3F);
}

// What each set of markup rules makes of the bytes: the one description that the counting
// and the colouring pass, and every level's kernels, take their markup from. A format with
// markup of these kinds is a row here.
struct MarkupRow {
    unsigned char tagOpener;  // opens a tag whose bytes pass through, up to tagClose; 0: none
    unsigned char tagClose;
    bool entities;            // "&" opens an entity, one unit once it ends
    bool codes;               // "&" and a formatting code after it pass through
    bool escapes;             // ESC and "[" open an escape, up to its final byte
    // The bytes that open markup, twice the same when there is one; 0xFF (never a character
    // of UTF-8 text, never markup) when there is none.
    unsigned char openers[2];
};
constexpr int kRulesCount = int(MarkupRules::None) + 1;
constexpr MarkupRow kMarkupRows[kRulesCount] = {
    /* Html */ {'<', '>', true, false, false, {'<', '&'}},
    /* BracketTags */ {'[', ']', false, false, false, {'[', '['}},
    /* AngleTags */ {'<', '>', false, false, false, {'<', '<'}},
    /* AmpersandCodes */ {0, 0, false, true, false, {'&', '&'}},
    /* AnsiEscapes */ {0, 0, false, false, true, {kEscape, kEscape}},
    /* None */ {0, 0, false, false, false, {0xFF, 0xFF}},
};
constexpr const MarkupRow& MarkupRowOf(MarkupRules rules) { return kMarkupRows[int(rules)]; }

// The bytes that open markup under each set of rules, a table of them: a character starting
// with one can never join the unit before it. Every opener is ASCII.
struct MarkupStarts {
    bool opens[kRulesCount][256];
};
constexpr MarkupStarts MakeMarkupStarts() {
    MarkupStarts starts{};
    for (int rules = 0; rules < kRulesCount; ++rules) {
        for (unsigned char c : kMarkupRows[rules].openers) {
            if (c < 0x80) starts.opens[rules][c] = true;
        }
    }
    return starts;
}
inline constexpr MarkupStarts kMarkupStarts = MakeMarkupStarts();

constexpr bool OpensMarkup(MarkupRules rules, unsigned char c) {
    return kMarkupStarts.opens[int(rules)][c];
}

// Bytes that, outside markup, are a visible character of one byte that no code point before
// it can join and that never changes the scanner: ASCII but the rules' markup openers and,
// with Ignore Whitespace, the whitespace bytes. In single-byte text every byte is a
// character, so every other byte is plain too.
struct PlainTable {
    bool plain[256];
};
struct PlainTables {
    PlainTable table[kRulesCount][2][2];  // rules, Ignore Whitespace, single-byte text
};
constexpr PlainTables MakePlainTables() {
    PlainTables tables{};
    for (int rules = 0; rules < kRulesCount; ++rules)
        for (int ignore = 0; ignore < 2; ++ignore)
            for (int single = 0; single < 2; ++single)
                for (int c = 0; c < 256; ++c) {
                    const auto b = static_cast<unsigned char>(c);
                    tables.table[rules][ignore][single].plain[c] =
                        (single || c < 0x80) && !OpensMarkup(MarkupRules(rules), b) &&
                        !(ignore && IsSpaceByte(b));
                }
    return tables;
}
constexpr PlainTables kPlainTables = MakePlainTables();

// The same bytes as the run finder's stops.
constexpr RunStops RunStopsOf(MarkupRules rules, bool ignoreSpaces) {
    const MarkupRow& row = MarkupRowOf(rules);
    return RunStops{row.openers[0], row.openers[1], ignoreSpaces};
}

// The byte that opens a tag whose bytes only pass through; 0 for rules without tags.
constexpr unsigned char TagOpenerOf(MarkupRules rules) { return MarkupRowOf(rules).tagOpener; }

inline const PlainTable& PlainTableOf(MarkupRules rules, bool ignoreSpaces, bool singleByte) {
    return kPlainTables.table[int(rules)][ignoreSpaces ? 1 : 0][singleByte ? 1 : 0];
}

// The rules that split a text into units and tell which bytes pass through uncoloured, over
// a character at a time. The sink hears Begin() when a unit starts, Text() for its bytes
// (a grapheme cluster's code points may come in several calls), and Pass() for bytes outside
// every unit, with whether they are markup (a tag, an escape) or ignored whitespace.
template <class Sink>
class UnitScanner {
public:
    UnitScanner(MarkupScanner& scanner, MarkupRules rules, int ignoreSpaces, UnitRule unitRule,
                Sink& sink)
        : s_(scanner), rules_(rules), ignoreSpaces_(ignoreSpaces), unitRule_(unitRule),
          sink_(sink), knownWalks_(ActiveKernels().keepsWalks),
          walkRules_(known_walks::RulesKey(int(rules), ignoreSpaces != 0, int(unitRule))) {}

    // One character: a byte, a code point or a byte of a broken sequence, whole. Inlined
    // into each pass's loop, where it runs for every byte that is not plain.
    [[gnu::always_inline]] inline void Character(const unsigned char* c, std::size_t n) {
        const unsigned char lead = c[0];
        if (s_.introducer) {
            const unsigned char held[2] = {s_.introducer, lead};
            s_.introducer = 0;
            if (MarkupRowOf(rules_).codes && IsFormattingCode(lead)) {
                s_.clusterOpen = 0;
                sink_.Pass(held, 2, true);
                return;
            }
            if (MarkupRowOf(rules_).escapes && lead == '[') {
                s_.clusterOpen = 0;
                s_.inEscape = 1;
                sink_.Pass(held, 2, true);
                return;
            }
            // Introducing nothing, it is a character like any other.
            PlainCharacter(held, 1, held[0]);
        }
        const std::int32_t cp = unitRule_ == UnitRule::SingleByte ? -1 : CodePointOf(c, n);
        if (s_.clusterOpen) {
            if (Joins(lead, cp)) {
                s_.lastCodePoint = cp;
                sink_.Text(c, n);
                return;
            }
            s_.clusterOpen = 0;
        }
        switch (rules_) {
            case MarkupRules::Html: HtmlCharacter(c, n, cp); return;
            case MarkupRules::BracketTags:
            case MarkupRules::AngleTags:
                TagCharacter(c, n, cp, MarkupRowOf(rules_).tagOpener, MarkupRowOf(rules_).tagClose);
                return;
            case MarkupRules::AmpersandCodes:
                if (lead == '&') {
                    s_.introducer = lead;
                    return;
                }
                PlainCharacter(c, n, cp);
                return;
            case MarkupRules::AnsiEscapes:
                if (s_.inEscape) {
                    if (lead >= 0x40 && lead <= 0x7E) s_.inEscape = 0;
                    sink_.Pass(c, n, true);
                    return;
                }
                if (lead == kEscape) {
                    s_.introducer = lead;
                    return;
                }
                PlainCharacter(c, n, cp);
                return;
            case MarkupRules::None: PlainCharacter(c, n, cp); return;
        }
    }

    // The text has ended: a held "&" or ESC is a character, and an entity still open goes
    // out as it stands, with no colour, since the counting pass gave it no unit.
    void End() {
        if (s_.introducer) {
            const unsigned char held = s_.introducer;
            s_.introducer = 0;
            PlainCharacter(&held, 1, held);
        }
        s_.clusterOpen = 0;
        if (s_.entityState == InEntity) {
            sink_.Pass(reinterpret_cast<const unsigned char*>(s_.entityBuffer),
                       std::size_t(s_.entityBufferLength), true);
            s_.entityBufferLength = 0;
            s_.entityBuffer[0] = '\0';
        }
    }

    // Whether the next plain byte may skip Character(): outside all markup, and with no
    // cluster open that a non-ASCII code point started (which an ASCII one could join).
    bool Quiet() const {
        return !s_.inTag && !s_.inEscape && !s_.introducer && s_.entityState != InEntity &&
               !(s_.clusterOpen && s_.lastCodePoint >= 0x80);
    }

    // The byte that closes the tag the scanner is in, when the tag's bytes only pass through
    // (not collected into an entity); 0 outside such a tag.
    unsigned char PlainTagClose() const {
        if (!s_.inTag || s_.entityState == InEntity) return 0;
        return MarkupRowOf(rules_).tagClose;
    }
    void EndTag() { s_.inTag = 0; }
    MarkupRules Rules() const { return rules_; }
    bool Grapheme() const { return unitRule_ == UnitRule::Grapheme; }

    // After a run of plain bytes that went past Character(): the last of them may be joined.
    void AfterPlainRun(unsigned char last) { AfterUnits(last, last); }

    // After characters that went past Character(), each a unit of its own, outside markup:
    // the scanner as Character() leaves it after the last of them, whose first byte is lead.
    void AfterUnits(unsigned char lead, std::int32_t cp) {
        s_.entityState = s_.entityState == EntityEnded ? NoEntity : s_.entityState;
        s_.clusterOpen = 0;
        OpenCluster(lead, cp);
    }

    // What Character() does with a tag's opener outside markup, the sink's call aside.
    void OpenTag() {
        s_.clusterOpen = 0;
        if (s_.entityState == EntityEnded) s_.entityState = NoEntity;
        s_.inTag = 1;
    }

    // And with a whole entity outside markup, its unit aside: it has ended, and no cluster
    // is open after it.
    void WholeEntity() {
        s_.clusterOpen = 0;
        s_.entityState = EntityEnded;
        s_.entityBufferLength = 0;
        s_.entityBuffer[0] = '\0';
    }

    // And with a whitespace byte outside markup under Ignore Whitespace, its Pass() aside:
    // an entity that has ended is over, and no cluster is open after it.
    void IgnoredSpace() {
        s_.clusterOpen = 0;
        if (s_.entityState == EntityEnded) s_.entityState = NoEntity;
    }

    // Outside tags, entities and escapes, with nothing held.
    bool OutsideMarkup() const {
        return !s_.inTag && !s_.inEscape && !s_.introducer && s_.entityState != InEntity;
    }

    // Whether the next character, of code point cp, needs no grapheme rule to start a unit
    // of its own: cp is below U+0300 or stands apart, and so is the code point of the
    // cluster open before it, with the break state at rest. The grapheme rules then always
    // break (the break before a code point below U+0300 after another such one aside, which
    // Joins() takes as a break without asking them).
    bool BreaksBefore(std::int32_t cp) const {
        if (!s_.clusterOpen) return true;
        const std::int32_t last = s_.lastCodePoint;
        if (cp < 0x300 && last < 0x300) return true;
        return s_.breakState == 0 && (last < 0x300 || StandsApart(last));
    }

    // Whether a whole multi-byte character of code point cp, outside markup, is a unit of its
    // own that no rule of the scanner needs to see: any code point under the code point
    // rule, and under the grapheme rule one that stands apart where BreaksBefore() holds.
    bool TakesApart(std::int32_t cp) const {
        return unitRule_ != UnitRule::Grapheme || (StandsApart(cp) && BreaksBefore(cp));
    }

    // The characters from p on that the run finder leaves to the grapheme rules, outside
    // markup in UTF-8 text: each joins the cluster open before it or starts a unit, exactly
    // as Character() decides, with whitespace and broken bytes taken as it takes them. A unit
    // goes to the sink as one Begin() and one Text() of its bytes at hand, however many code
    // points it has. Stops before a character that opens markup, one that the bytes at hand
    // cut, and (the first aside) one that starts a unit the run finder takes, where BreaksBefore()
    // or TakesApart() holds, with runNext set; returns where it stopped, with the scanner as
    // Character() leaves it there. A walk that this thread took before from the same state
    // over the same bytes goes to the sink and the scanner again as the walk left them: text
    // that repeats its clusters asks the grapheme rules once, its bytes compared by Lookups.
    // Inlined, so that a replay's calls reach the caller's sink in place; the walk itself is
    // not.
    template <class Lookups = ByteLookups>
    [[gnu::always_inline]] inline const unsigned char* Clusters(const unsigned char* p,
                                                                const unsigned char* end,
                                                                bool& runNext) {
        if (knownWalks_ && std::size_t(end - p) >= known_walks::kReach) {
            const std::uint64_t state = StateBefore();
            known_walks::Walk& known = known_walks::SlotOf(p, state);
            const bool looks = known_walks::Looks();
            if (looks && known.state == state && Lookups::SameBytes(known, p, known.read)) {
                known_walks::Found();
                return Replay(known, p, end, runNext);
            }
            if (!looks) return WalkClusters(p, end, runNext, nullptr);
            known_walks::Missed();
            return WalkClusters(p, end, runNext, &known);
        }
        return WalkClusters(p, end, runNext, nullptr);
    }

    // What Character() does with ESC and "[" outside markup, the sink's call aside; whether
    // the scanner is inside the escape they open, up to its final byte; and that byte.
    void OpenEscape() {
        s_.clusterOpen = 0;
        s_.inEscape = 1;
    }
    bool InEscape() const { return s_.inEscape != 0; }
    void EndEscape() { s_.inEscape = 0; }

    // What Character() does with an ampersand code outside markup, "&" and its code letter
    // together, the sink's call aside.
    void FormattingCode() { s_.clusterOpen = 0; }

private:
    // Clusters() by the rules, a character at a time; and into `known` (when not null) what
    // a later walk from the same state over the same bytes needs to go the same way. Hot and
    // with all it calls inlined, however rarely a profile over repeated clusters runs it.
    [[gnu::noinline, gnu::hot, gnu::flatten]] const unsigned char* WalkClusters(
        const unsigned char* p, const unsigned char* end, bool& runNext,
        [[maybe_unused]] known_walks::Walk* known) {
        const unsigned char* const first = p;
        const unsigned char* text = p;  // the open unit's bytes not yet handed on
        runNext = false;
        // The state before, where units begin and where whitespace passes go straight into
        // the slot, which holds no walk until this one is done: the loop keeps its registers.
        [[maybe_unused]] std::uint64_t state = 0;
        if (known != nullptr) {
            state = StateBefore();
            known->state = 0;
            known->read = 0;
            known->units = 0;
            known->spaces = 0;
            known->flags = s_.clusterOpen ? known_walks::kStateSet : 0;
        }
        while (p < end) {
            const unsigned char lead = *p;
            std::size_t n = 1;
            std::int32_t cp = lead;
            if (lead >= 0x80) {
                n = Utf8CharLength(p, std::size_t(end - p), true);
                if (n == 0) break;
                cp = CodePointOf(p, n);
            } else if (OpensMarkup(rules_, lead)) {
                break;
            }
            const bool ignored = ignoreSpaces_ && IsSpaceByte(lead);
            if (!ignored && p != first && cp >= 0 && StartsRun(cp)) {
                runNext = true;
                break;
            }
            if (s_.clusterOpen) {
                if (Joins(lead, cp)) {
                    s_.lastCodePoint = cp;
                    p += n;
                    continue;
                }
                s_.clusterOpen = 0;
            }
            // A unit of its own, or whitespace that Ignore Whitespace leaves out: an entity
            // that ended before it is over.
            if (s_.entityState == EntityEnded) s_.entityState = NoEntity;
            if (p > text) sink_.Text(text, std::size_t(p - text), std::size_t(end - text));
            const std::size_t at = std::size_t(p - first);
            if (known != nullptr && at < 32) {
                (ignored ? known->spaces : known->units) |= std::uint32_t(1) << at;
                known->flags |= known_walks::kUnitSeen;
            }
            if (ignored) {
                sink_.Pass(p, 1, false);
                text = ++p;
                continue;
            }
            sink_.Begin();
            text = p;
            OpenCluster(lead, cp);
            if (known != nullptr && s_.clusterOpen) known->flags |= known_walks::kStateSet;
            p += n;
        }
        if (p > text) sink_.Text(text, std::size_t(p - text), std::size_t(end - text));
        // A walk that stopped before markup or a character the runs take read that character
        // whole too; one at a character the bytes at hand cut, or at their end, is not kept.
        if (known != nullptr && p < end && p != first && (runNext || *p < 0x80)) {
            const unsigned char lead = *p;
            const std::size_t read = std::size_t(p - first) + 1 + (lead >= 0xC0) +
                                     (lead >= 0xE0) + (lead >= 0xF0);
            if (read <= known_walks::kReach) {
                known_walks::Walk& walk = *known;
                std::memcpy(walk.bytes, first, sizeof walk.bytes);
                walk.lastCodePoint = s_.lastCodePoint;
                walk.breakState = s_.breakState;
                walk.state = state;
                walk.read = static_cast<unsigned char>(read);
                walk.length = static_cast<unsigned char>(p - first);
                walk.flags = static_cast<unsigned char>(
                    walk.flags | (s_.clusterOpen ? known_walks::kOpenAfter : 0) |
                    (runNext ? known_walks::kRunNext : 0));
            }
        }
        return p;
    }

    // The scanner's state before a walk from here, the cluster open and the rules, as a
    // kept walk holds it.
    std::uint64_t StateBefore() const {
        return s_.clusterOpen ? known_walks::StateKey(s_.lastCodePoint, s_.breakState, walkRules_)
                              : known_walks::StateKey(-1, 0, walkRules_);
    }

    // What WalkClusters() did from p over the same bytes from the same state: the same calls
    // of the sink, and the scanner left as it left it.
    [[gnu::always_inline]] inline const unsigned char* Replay(const known_walks::Walk& walk,
                                                              const unsigned char* p,
                                                              const unsigned char* end,
                                                              bool& runNext) {
        // Read whole before the scanner's fields are written, which could alias the slot as
        // far as the compiler knows.
        const unsigned flags = walk.flags;
        const std::int32_t lastCodePoint = walk.lastCodePoint;
        const std::int32_t breakState = walk.breakState;
        const std::uint32_t spaces = walk.spaces;
        std::uint32_t events = walk.units | spaces;
        const std::size_t length = walk.length;
        s_.clusterOpen = flags & known_walks::kOpenAfter ? 1 : 0;
        if (flags & known_walks::kStateSet) {
            s_.lastCodePoint = lastCodePoint;
            s_.breakState = breakState;
        }
        if ((flags & known_walks::kUnitSeen) && s_.entityState == EntityEnded) {
            s_.entityState = NoEntity;
        }
        runNext = (flags & known_walks::kRunNext) != 0;
        std::size_t text = 0;  // the open unit's bytes not yet handed on, from p + text
        while (events != 0) {
            const std::size_t at = std::size_t(__builtin_ctz(events));
            events &= events - 1;
            if (at > text) sink_.Text(p + text, at - text, std::size_t(end - p) - text);
            if ((spaces >> at) & 1) {
                sink_.Pass(p + at, 1, false);
                text = at + 1;
            } else {
                sink_.Begin();
                text = at;
            }
        }
        if (length > text) sink_.Text(p + text, length - text, std::size_t(end - p) - text);
        return p + length;
    }

    // BreaksBefore() below U+0300 and TakesApart() from there up, with the cheaper question
    // of the break state asked first.
    bool StartsRun(std::int32_t cp) const {
        if (cp < 0x300) return BreaksBefore(cp);
        return unitRule_ != UnitRule::Grapheme || (BreaksBefore(cp) && StandsApart(cp));
    }

    // Whether the character continues the open cluster: a whitespace byte, markup, a broken
    // byte never do.
    bool Joins(unsigned char lead, std::int32_t cp) {
        if (cp < 0 || IsSpaceByte(lead) || OpensMarkup(rules_, lead)) return false;
        // Below U+0300 (where the combining marks start) there is no mark, joiner, prefix,
        // Hangul or regional indicator, so two such code points always break: Latin text
        // never asks the grapheme rules.
        if (cp < 0x300 && s_.lastCodePoint < 0x300) return false;
        return !GraphemeBreak(s_.lastCodePoint, cp, &s_.breakState);
    }

    void OpenCluster(unsigned char lead, std::int32_t cp) {
        if (unitRule_ != UnitRule::Grapheme || cp < 0 || IsSpaceByte(lead)) return;
        s_.clusterOpen = 1;
        s_.lastCodePoint = cp;
        s_.breakState = 0;
    }

    void PlainCharacter(const unsigned char* c, std::size_t n, std::int32_t cp) {
        if (ignoreSpaces_ && IsSpaceByte(c[0])) {
            sink_.Pass(c, n, false);
            return;
        }
        sink_.Begin();
        sink_.Text(c, n);
        OpenCluster(c[0], cp);
    }

    void TagCharacter(const unsigned char* c, std::size_t n, std::int32_t cp, unsigned char open,
                      unsigned char close) {
        if (s_.inTag) {
            if (c[0] == close) s_.inTag = 0;
            sink_.Pass(c, n, true);
            return;
        }
        if (c[0] == open) {
            s_.inTag = 1;
            sink_.Pass(c, n, true);
            return;
        }
        PlainCharacter(c, n, cp);
    }

    // Tags and entities as the font format has always read them: the classifier decides,
    // and an entity's bytes (a tag inside it included) make one unit when it ends.
    [[gnu::always_inline]] inline void HtmlCharacter(const unsigned char* c, std::size_t n,
                                                     std::int32_t cp) {
        const bool tagByte = s_.inTag || c[0] == '<';
        if (CompletesUnit(s_, ignoreSpaces_, c[0])) {
            if (s_.entityState != NoEntity) {
                CollectEntityChar(c, n);
                sink_.Begin();
                sink_.Text(reinterpret_cast<const unsigned char*>(s_.entityBuffer),
                           std::size_t(s_.entityBufferLength));
            } else {
                sink_.Begin();
                sink_.Text(c, n);
                OpenCluster(c[0], cp);
            }
        } else if (s_.entityState == InEntity) {
            CollectEntityChar(c, n);
        } else {
            sink_.Pass(c, n, tagByte);
        }
    }

    // The entity buffer holds 255 bytes. Only a tag inside an entity can fill it, as tag
    // characters do not count towards the entity's length; when the next character would
    // not fit, the bytes collected so far go out uncoloured and collecting starts again, so
    // that every byte reaches the output in order and the entity still makes exactly one
    // unit where the counting pass found it.
    void CollectEntityChar(const unsigned char* c, std::size_t n) {
        // The counting pass needs only where the entity ends.
        if constexpr (!Sink::kWantsBytes) return;
        constexpr int kRoom = int(sizeof s_.entityBuffer) - 1;
        if (s_.entityBufferLength + int(n) > kRoom) {
            sink_.Pass(reinterpret_cast<const unsigned char*>(s_.entityBuffer),
                       std::size_t(s_.entityBufferLength), true);
            s_.entityBufferLength = 0;
        }
        std::memcpy(s_.entityBuffer + s_.entityBufferLength, c, n);
        s_.entityBufferLength += int(n);
        s_.entityBuffer[s_.entityBufferLength] = '\0';
    }

    MarkupScanner& s_;
    const MarkupRules rules_;
    const int ignoreSpaces_;
    const UnitRule unitRule_;
    Sink& sink_;
    // Whether Clusters() may hand on walks this thread took before: not at the scalar level,
    // which keeps the walk alone for the tests to check the replays against.
    const bool knownWalks_;
    const unsigned char walkRules_;
};

// A block of 16 bytes as a level's lookups (LookAtUnitBlock) see the characters of a run in
// it, a bit a byte: ends marks the bytes that end a run, high the bytes from 0x80 up, and carry
// the continuations that the block's last characters carry into the next.
struct UnitBlock {
    unsigned ends;
    unsigned high;
    unsigned carry;
};

// A run of characters that are each a unit of its own, with no rule of the scanner between
// them: the simple characters, and the well-formed multi-byte characters from U+0300 up that
// stand apart (with apartOnly, the grapheme rule) or all of them (the code point rule). Two
// such characters in a row always break, so a run may start wherever its first character
// starts a unit. It ends where a run of simple characters ends (at a stop, a broken byte or
// a sequence that the bytes at hand cut) unless the character there is one of the others.
// Returns its length, with ascii cleared when a byte of it is from 0x80 up; no byte past
// p[0..length) is read. Lookups (ByteLookups, or a level's in kernels/) may take it a block
// at a time, with tests from its RunTestsOf().
template <class Lookups>
[[gnu::always_inline]] inline std::size_t UnitRunLength(const unsigned char* p, std::size_t length,
                                                        const typename Lookups::RunTests& tests,
                                                        bool apartOnly, bool& ascii) {
    const RunStops& stops = tests.stops;
    std::size_t at = 0;
    if constexpr (Lookups::kBlocks) {
        // A block of 16 and the two bytes after it: the simple characters and those of the
        // ranges of leads that stand apart by their masks, up to the first byte that ends a
        // run of them.
        unsigned carry = 0;
        unsigned high = 0;
        const unsigned char lowestLead = apartOnly ? 0xCD : 0xCC;
        while (length - at >= 18) {
            const UnitBlock block = Lookups::LookAtUnitBlock(p + at, tests, carry);
            carry = block.carry;
            // The characters at the block's ends that the run takes all the same, one by one:
            // the masks of the bytes after such a character hold as they are, since none of
            // its bytes is a lead that they take, so the block goes on from behind it.
            unsigned ends = block.ends;
            unsigned step = 16;
            while (ends != 0) {
                const unsigned before = unsigned(__builtin_ctz(ends));
                const unsigned char* c = p + at + before;
                // Below 0xCC a byte the masks left is no character of a run; the lead 0xCC
                // holds U+0300..U+033F, combining marks all, which only the code point rule
                // takes.
                const std::size_t n =
                    *c < lowestLead ? 0 : Utf8CharLength(c, length - at - before, true);
                if (n < 2 || (apartOnly && !StandsApart(CodePointOf(c, n)))) {
                    high |= block.high & ((1u << before) - 1);
                    ascii = high == 0;
                    return at + before;
                }
                step = before + unsigned(n);
                if (step >= 16) {
                    // Its last bytes are in the next block, which starts behind it.
                    carry = 0;
                    break;
                }
                ends &= ~0u << step;
                step = 16;
            }
            high |= block.high;
            at += step;
        }
        ascii = high == 0;
        // The continuations of a character that the last block cut were taken with its lead.
        at += carry == 3 ? 2 : carry;
    }
    while (at < length) {
        const unsigned char* c = p + at;
        if (*c < 0x80) {
            if (*c == stops.first || *c == stops.second) break;
            if (stops.ignoreSpaces && IsSpaceByte(*c)) break;
            ++at;
            continue;
        }
        if (*c < 0xC2) break;
        const std::size_t n = Utf8CharLength(c, length - at, true);
        if (n < 2 || (*c >= 0xCC && apartOnly && !StandsApart(CodePointOf(c, n)))) break;
        at += n;
        ascii = false;
    }
    return at;
}

// The first byte of the last character of a run that ends at end.
inline const unsigned char* LastCharacterOf(const unsigned char* end) {
    const unsigned char* c = end - 1;
    while ((*c & 0xC0) == 0x80) --c;
    return c;
}

// The code point of the last character of a run of simple characters ending at end, and
// its first byte.
inline std::int32_t LastOfRun(const unsigned char* end) {
    return end[-1] < 0x80 ? end[-1] : CodePointOf(end - 2, 2);
}
inline unsigned char LeadOfLastInRun(const unsigned char* end) {
    return end[-1] < 0x80 ? end[-1] : end[-2];
}

}  // namespace writer_units
