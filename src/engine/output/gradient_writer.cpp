// The gradient writer: the counting pass, and the colouring pass that writes every visible
// unit of a text with its colour in the chosen format, whole or piece by piece. Both passes
// run the same unit rules (UnitScanner), so that they always agree on the units.
#include "output/gradient_writer.h"

#include <utf8proc.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "app_state.h"
#include "output/cluster_starts.h"
#include "output/markup_scanner.h"
#include "output/plain_run.h"
#include "output/unit_colours.h"
#include "palette/palette.h"

namespace {

enum class UnitRule { SingleByte, CodePoint, Grapheme };

UnitRule UnitRuleOf(const AppState& app) {
    if (!app.utf8Text) return UnitRule::SingleByte;
    return app.codePointUnits ? UnitRule::CodePoint : UnitRule::Grapheme;
}

// The five whitespace bytes: each always a unit of its own, so that CR LF stays two units
// and Ignore Whitespace keeps its meaning.
constexpr bool IsSpaceByte(unsigned char c) {
    return c == 0 || c == 9 || c == 10 || c == 13 || c == 32;
}

constexpr unsigned char kEscape = 0x1B;

// Literals up to this length go out as one copy of this size; the buffers leave room.
constexpr std::size_t kShortLiteral = 32;

constexpr const HexPairs& kHex = kHexPairs;

inline bool IsFormattingCode(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
           (c >= 'k' && c <= 'o') || (c >= 'K' && c <= 'O') || c == 'r' || c == 'R';
}

// The length of the character that starts at p, with `available` bytes at hand. In UTF-8 a
// well-formed sequence of 2 to 4 bytes (no overlong form, no surrogate, nothing past
// U+10FFFF) is one character and any other byte is one of its own. 0 when the bytes at
// hand are the start of a sequence that the next piece may complete.
inline std::size_t Utf8CharLength(const unsigned char* p, std::size_t available, bool more) {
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

inline std::size_t CharLength(bool utf8, const unsigned char* p, std::size_t available,
                              bool more) {
    if (!utf8 || p[0] < 0x80) return 1;
    return Utf8CharLength(p, available, more);
}

// The code point of a character CharLength measured; -1 for a byte that stands alone
// without being one (an invalid byte, or any byte above 0x7F in single-byte text).
inline std::int32_t CodePointOf(const unsigned char* c, std::size_t n) {
    if (n == 1) return c[0] < 0x80 ? c[0] : -1;
    const std::int32_t second = c[1] & 0x3F;
    if (n == 2) return (c[0] & 0x1F) << 6 | second;
    const std::int32_t third = c[2] & 0x3F;
    if (n == 3) return (c[0] & 0x0F) << 12 | second << 6 | third;
    return (c[0] & 0x07) << 18 | second << 12 | third << 6 | (c[3] & 0x3F);
}

// The byte that opens markup under the rules: a character starting with it can never join
// the unit before it.
constexpr bool OpensMarkup(MarkupRules rules, unsigned char c) {
    switch (rules) {
        case MarkupRules::Html: return c == '<' || c == '&';
        case MarkupRules::BracketTags: return c == '[';
        case MarkupRules::AngleTags: return c == '<';
        case MarkupRules::AmpersandCodes: return c == '&';
        case MarkupRules::AnsiEscapes: return c == kEscape;
        case MarkupRules::None: return false;
    }
    return false;
}

// Bytes that, outside markup, are a visible character of one byte that no code point before
// it can join and that never changes the scanner: ASCII but the rules' markup openers and,
// with Ignore Whitespace, the whitespace bytes. In single-byte text every byte is a
// character, so every other byte is plain too.
struct PlainTable {
    bool plain[256];
};
constexpr int kRulesCount = int(MarkupRules::None) + 1;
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
RunStops RunStopsOf(MarkupRules rules, bool ignoreSpaces) {
    switch (rules) {
        case MarkupRules::Html: return RunStops{'<', '&', ignoreSpaces};
        case MarkupRules::BracketTags: return RunStops{'[', '[', ignoreSpaces};
        case MarkupRules::AngleTags: return RunStops{'<', '<', ignoreSpaces};
        case MarkupRules::AmpersandCodes: return RunStops{'&', '&', ignoreSpaces};
        case MarkupRules::AnsiEscapes: return RunStops{kEscape, kEscape, ignoreSpaces};
        case MarkupRules::None: break;
    }
    return RunStops{0xFF, 0xFF, ignoreSpaces};
}

// The byte that opens a tag whose bytes only pass through; 0 for rules without tags.
constexpr unsigned char TagOpenerOf(MarkupRules rules) {
    return rules == MarkupRules::Html || rules == MarkupRules::AngleTags ? '<'
           : rules == MarkupRules::BracketTags                          ? '['
                                                                        : 0;
}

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
          sink_(sink) {}

    // One character: a byte, a code point or a byte of a broken sequence, whole. Inlined
    // into each pass's loop, where it runs for every byte that is not plain.
    [[gnu::always_inline]] inline void Character(const unsigned char* c, std::size_t n) {
        const unsigned char lead = c[0];
        if (s_.introducer) {
            const unsigned char held[2] = {s_.introducer, lead};
            s_.introducer = 0;
            if (rules_ == MarkupRules::AmpersandCodes && IsFormattingCode(lead)) {
                s_.clusterOpen = 0;
                sink_.Pass(held, 2, true);
                return;
            }
            if (rules_ == MarkupRules::AnsiEscapes && lead == '[') {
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
            case MarkupRules::BracketTags: TagCharacter(c, n, cp, '[', ']'); return;
            case MarkupRules::AngleTags: TagCharacter(c, n, cp, '<', '>'); return;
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
        return rules_ == MarkupRules::BracketTags ? ']' : '>';
    }
    void EndTag() { s_.inTag = 0; }
    MarkupRules Rules() const { return rules_; }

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

private:
    // Whether the character continues the open cluster: a whitespace byte, markup, a broken
    // byte never do.
    bool Joins(unsigned char lead, std::int32_t cp) {
        if (cp < 0 || IsSpaceByte(lead) || OpensMarkup(rules_, lead)) return false;
        // Below U+0300 (where the combining marks start) there is no mark, joiner, prefix,
        // Hangul or regional indicator, so two such code points always break: Latin text
        // never asks the grapheme rules.
        if (cp < 0x300 && s_.lastCodePoint < 0x300) return false;
        return !utf8proc_grapheme_break_stateful(s_.lastCodePoint, cp, &s_.breakState);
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
};

// The colours of a pass's units from where the pass stands, and the pass's counters
// written back from them.
inline UnitColours ColoursOf(const ColouringPass& pass, const Rgb* palette, bool smooth) {
    return UnitColours(palette, smooth, pass.low, pass.high, pass.step, pass.k, pass.cursor);
}
inline void StoreColours(const UnitColours& colours, ColouringPass& pass) {
    pass.k = colours.Position();
    pass.cursor = colours.Cursor();
}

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

// One half of an element as the writer puts it out, with what it needs kept close: a part
// of up to kShortLiteral bytes goes out as one copy of that size (the bytes behind it are
// zeros, which the next write covers or which the zero-filled tail of the buffer already
// holds, and FragmentCapacity leaves room for them). Most neighbouring units share their
// colour, so the fields are worked out once for many elements: one hex field as a word of
// eight bytes patched over the copy, other fields as the whole part kept for its colour.
class RenderedPart {
public:
    explicit RenderedPart(const ElementTemplate& part) : part_(&part), kind_(KindOf(part)) {
        std::memcpy(literal_, part.literal, kShortLiteral);
        length_ = part.length;
        if (kind_ == Kind::OneHex) {
            hexAt_ = part.slots[0].offset;
            hexPairs_ = part.slots[0].field == TemplateField::HexLower ? kHex.lower : kHex.upper;
        }
    }

    bool IsLiteral() const { return kind_ == Kind::Literal; }
    bool IsOneHex() const { return kind_ == Kind::OneHex; }
    int Length() const { return length_; }
    int HexAt() const { return hexAt_; }
    const char* Literal() const { return literal_; }
    // The eight bytes that a one-hex part has at HexAt() for colour.
    std::uint64_t HexWord(std::uint32_t colour) const {
        char word[8];
        std::memcpy(word, hexPairs_[colour & 0xFF], 2);
        std::memcpy(word + 2, hexPairs_[(colour >> 8) & 0xFF], 2);
        std::memcpy(word + 4, hexPairs_[colour >> 16], 2);
        std::memcpy(word + 6, literal_ + hexAt_ + 6, 2);
        std::uint64_t value;
        std::memcpy(&value, word, sizeof value);
        return value;
    }

    [[gnu::always_inline]] char* Write(std::uint32_t colour, char* out) {
        switch (kind_) {
            case Kind::Literal:
                std::memcpy(out, literal_, kShortLiteral);
                return out + length_;
            case Kind::OneHex:
                std::memcpy(out, literal_, kShortLiteral);
                if (colour != colour_) KeepHex(colour);
                std::memcpy(out + hexAt_, &hexWord_, sizeof hexWord_);
                return out + length_;
            case Kind::Kept:
                if (colour != colour_) Keep(colour);
                std::memcpy(out, literal_, kShortLiteral);
                return out + length_;
            case Kind::Long: break;
        }
        return out + RenderLong(colour, out);
    }

private:
    enum class Kind : std::uint8_t { Literal, OneHex, Kept, Long };

    static Kind KindOf(const ElementTemplate& part) {
        if (part.maxLength > int(kShortLiteral)) return Kind::Long;
        if (part.slotCount == 0) return Kind::Literal;
        const TemplateField field = part.slots[0].field;
        const bool hex = field == TemplateField::HexLower || field == TemplateField::HexUpper;
        // The word also rewrites the two bytes after the digits, which the literal holds.
        if (part.slotCount == 1 && hex && part.fixedWidth &&
            part.slots[0].offset + 8 <= int(kShortLiteral))
            return Kind::OneHex;
        return Kind::Kept;
    }

    void KeepHex(std::uint32_t colour) {
        colour_ = colour;
        hexWord_ = HexWord(colour);
    }

    [[gnu::noinline]] void Keep(std::uint32_t colour) {
        colour_ = colour;
        std::memset(literal_, 0, sizeof literal_);
        length_ = int(RenderTemplate(*part_, Unpack(colour), literal_));
    }

    std::size_t RenderLong(std::uint32_t colour, char* out) const {
        const ElementTemplate& part = *part_;
        if (!part.fixedWidth) return RenderTemplate(part, Unpack(colour), out);
        std::memcpy(out, part.literal, std::size_t(part.length));
        for (int i = 0; i < part.slotCount; ++i) {
            const char(*pairs)[2] =
                part.slots[i].field == TemplateField::HexLower ? kHex.lower : kHex.upper;
            char* at = out + part.slots[i].offset;
            std::memcpy(at, pairs[colour & 0xFF], 2);
            std::memcpy(at + 2, pairs[(colour >> 8) & 0xFF], 2);
            std::memcpy(at + 4, pairs[colour >> 16], 2);
        }
        return std::size_t(part.length);
    }

    // Packed colours use 24 bits, so this one never matches a unit's.
    static constexpr std::uint32_t kNoColour = 0xFFFFFFFFu;

    const ElementTemplate* part_;
    Kind kind_;
    int length_ = 0;
    int hexAt_ = 0;
    const char (*hexPairs_)[2] = nullptr;
    std::uint32_t colour_ = kNoColour;
    std::uint64_t hexWord_ = 0;
    char literal_[kShortLiteral];  // for a kept part, rendered for colour_
};

// The one writer of every format: element formats open an element at a unit and close it
// when the next unit does not share it (another unit, or with merging another colour), at
// markup and at the end; state formats write a code when a unit needs another colour than
// the one set, and again after markup. The pass's run state is copied in and written back
// by Store(), for the same reason as the colours' counters.
class FragmentSink {
public:
    static constexpr bool kWantsBytes = true;
    FragmentSink(ColouringPass& pass, const Rgb* palette, bool smooth, char* out)
        : pass_(pass), open_(pass.style.open), close_(pass.style.close),
          colours_(ColoursOf(pass, palette, smooth)), stateCodes_(pass.style.stateCodes),
          merge_(pass.style.merge), escapeHtml_(pass.style.escapeHtml),
          writeText_(pass.style.writeText), runOpen_(pass.runOpen != 0),
          codeValid_(pass.codeValid != 0), anyCode_(pass.anyCode != 0),
          runColour_(Pack(pass.runColour)), codeColour_(Pack(pass.codeColour)), out_(out),
          start_(out) {}

    std::size_t Written() const { return std::size_t(out_ - start_); }

    void Store() {
        StoreColours(colours_, pass_);
        pass_.runOpen = runOpen_;
        pass_.codeValid = codeValid_;
        pass_.anyCode = anyCode_;
        pass_.runColour = Unpack(runColour_);
        pass_.codeColour = Unpack(codeColour_);
    }

    [[gnu::always_inline]] void Begin() {
        const std::uint32_t colour = colours_.Next();
        if (stateCodes_) {
            if (!merge_ || !codeValid_ || colour != codeColour_) {
                out_ = open_.Write(colour, out_);
                codeValid_ = true;
                codeColour_ = colour;
                anyCode_ = true;
            }
            return;
        }
        if (runOpen_) {
            if (merge_ && colour == runColour_) return;
            out_ = close_.Write(runColour_, out_);
        }
        out_ = open_.Write(colour, out_);
        runOpen_ = true;
        runColour_ = colour;
    }

    // A run of plain one-byte units, with the run state in locals while the bytes go out.
    void PlainRun(const unsigned char* p, const unsigned char* end) { Run<false>(p, end); }

    // A run of simple characters (the run finder's), units of one or two bytes each.
    void SimpleRun(const unsigned char* p, const unsigned char* end) { Run<true>(p, end); }

    void Text(const unsigned char* bytes, std::size_t n) {
        if (!writeText_) return;
        if (escapeHtml_) {
            Escaped(bytes, n);
        } else if (n == 1) {
            *out_++ = char(bytes[0]);
        } else {
            std::memcpy(out_, bytes, n);
            out_ += n;
        }
    }

    void Pass(const unsigned char* bytes, std::size_t n, bool markup) {
        if (runOpen_) {
            out_ = close_.Write(runColour_, out_);
            runOpen_ = false;
        }
        if (markup) codeValid_ = false;
        if (escapeHtml_) {
            Escaped(bytes, n);
        } else {
            std::memcpy(out_, bytes, n);
            out_ += n;
        }
    }

    void End() {
        if (runOpen_) {
            out_ = close_.Write(runColour_, out_);
            runOpen_ = false;
        }
        const OutputStyle& style = pass_.style;
        if (anyCode_ && style.endLength > 0) {
            std::memcpy(out_, style.end, std::size_t(style.endLength));
            out_ += style.endLength;
        }
        anyCode_ = false;
        codeValid_ = false;
    }

private:
    template <bool kPairs>
    void Run(const unsigned char* p, const unsigned char* end) {
        if (escapeHtml_ || !writeText_) {
            while (p < end) {
                const std::size_t n = kPairs && *p >= 0x80 ? 2 : 1;
                Begin();
                Text(p, n);
                p += n;
            }
            return;
        }
        if (stateCodes_) {
            CodedRun<kPairs>(p, end);
        } else if (merge_) {
            MergedRun<kPairs>(p, end);
        } else {
            ElementRun<kPairs>(p, end);
        }
    }

    // Copies the unit at p to out and steps past it: one byte, or with kPairs a character of
    // two bytes where p starts one (the simple runs' characters below U+0300).
    template <bool kPairs>
    [[gnu::always_inline]] static void CopyUnit(const unsigned char*& p, char*& out) {
        if (kPairs && *p >= 0x80) {
            std::memcpy(out, p, 2);
            out += 2;
            p += 2;
            return;
        }
        *out++ = char(*p++);
    }

    // Every unit in an element of its own.
    template <bool kPairs>
    void ElementRun(const unsigned char* p, const unsigned char* end) {
        if (open_.IsOneHex() && close_.IsLiteral()) {
            HexElementRun<kPairs>(p, end);
            return;
        }
        char* out = out_;
        if (runOpen_) out = close_.Write(runColour_, out);
        std::uint32_t colour;
        for (;;) {
            colour = colours_.Next();
            out = open_.Write(colour, out);
            CopyUnit<kPairs>(p, out);
            if (p == end) break;
            out = close_.Write(colour, out);
        }
        out_ = out;
        runOpen_ = true;
        runColour_ = colour;
    }

    // The font, span and bbcode case: an opening part with one hex field and a closing part
    // of literal bytes, held in locals that the compiler keeps in registers while the bytes
    // go out through a char pointer that could point anywhere, and the colours taken a batch
    // at a time.
    template <bool kPairs>
    void HexElementRun(const unsigned char* p, const unsigned char* end) {
        using Bytes = char __attribute__((vector_size(kShortLiteral)));
        Bytes open;
        Bytes close;
        std::memcpy(&open, open_.Literal(), sizeof open);
        std::memcpy(&close, close_.Literal(), sizeof close);
        const int openLength = open_.Length();
        const int closeLength = close_.Length();
        const int hexAt = open_.HexAt();
        // The closing part and the opening part together, where they fit in one copy.
        const bool joined = closeLength + openLength <= int(kShortLiteral) &&
                            closeLength + hexAt + int(sizeof(std::uint64_t)) <= int(kShortLiteral);
        char joinedBytes[kShortLiteral] = {};
        if (joined) {
            std::memcpy(joinedBytes, close_.Literal(), std::size_t(closeLength));
            std::memcpy(joinedBytes + closeLength, open_.Literal(), std::size_t(openLength));
        }
        Bytes between;
        std::memcpy(&between, joinedBytes, sizeof between);
        char* out = out_;
        bool runOpen = runOpen_;
        std::uint32_t colour = runColour_;
        std::uint32_t hexColour = ~colour;
        std::uint64_t hexWord = 0;
        const auto hexOf = [&](std::uint32_t unitColour) {
            if (unitColour != hexColour) {
                hexColour = unitColour;
                hexWord = open_.HexWord(unitColour);
            }
            return hexWord;
        };
        while (p < end) {
            const int available = colours_.Available();
            const std::uint32_t* colours = colours_.Ready();
            int i = 0;
            if (!runOpen) {
                const std::uint64_t hex = hexOf(colours[0]);
                std::memcpy(out, &open, sizeof open);
                std::memcpy(out + hexAt, &hex, sizeof hex);
                out += openLength;
                CopyUnit<kPairs>(p, out);
                runOpen = true;
                i = 1;
            }
            if (joined) {
                // A unit's closing part and the next one's opening part go out as one copy.
                for (; i < available && p < end; ++i) {
                    const std::uint64_t hex = hexOf(colours[i]);
                    std::memcpy(out, &between, sizeof between);
                    std::memcpy(out + closeLength + hexAt, &hex, sizeof hex);
                    out += closeLength + openLength;
                    CopyUnit<kPairs>(p, out);
                }
            } else {
                for (; i < available && p < end; ++i) {
                    const std::uint64_t hex = hexOf(colours[i]);
                    std::memcpy(out, &close, sizeof close);
                    out += closeLength;
                    std::memcpy(out, &open, sizeof open);
                    std::memcpy(out + hexAt, &hex, sizeof hex);
                    out += openLength;
                    CopyUnit<kPairs>(p, out);
                }
            }
            colour = colours[i - 1];
            colours_.Consume(i);
        }
        out_ = out;
        runOpen_ = runOpen;
        runColour_ = colour;
    }

    // Neighbours of one colour in one element.
    template <bool kPairs>
    void MergedRun(const unsigned char* p, const unsigned char* end) {
        char* out = out_;
        bool open = runOpen_;
        std::uint32_t runColour = runColour_;
        while (p < end) {
            const std::uint32_t colour = colours_.Next();
            if (!open || colour != runColour) {
                if (open) out = close_.Write(runColour, out);
                out = open_.Write(colour, out);
                open = true;
                runColour = colour;
            }
            CopyUnit<kPairs>(p, out);
        }
        out_ = out;
        runOpen_ = open;
        runColour_ = runColour;
    }

    // A code wherever the colour set no longer holds, or before every unit without merging.
    template <bool kPairs>
    void CodedRun(const unsigned char* p, const unsigned char* end) {
        if (open_.IsOneHex()) {
            HexCodedRun<kPairs>(p, end);
            return;
        }
        char* out = out_;
        bool valid = codeValid_;
        std::uint32_t codeColour = codeColour_;
        bool any = anyCode_;
        const bool merge = merge_;
        while (p < end) {
            const std::uint32_t colour = colours_.Next();
            if (!merge || !valid || colour != codeColour) {
                out = open_.Write(colour, out);
                valid = true;
                codeColour = colour;
                any = true;
            }
            CopyUnit<kPairs>(p, out);
        }
        out_ = out;
        anyCode_ = any;
        codeValid_ = valid;
        codeColour_ = codeColour;
    }

    // The minimessage and ampersand case: a code with one hex field, held in locals as in
    // HexElementRun.
    template <bool kPairs>
    void HexCodedRun(const unsigned char* p, const unsigned char* end) {
        using Bytes = char __attribute__((vector_size(kShortLiteral)));
        Bytes code;
        std::memcpy(&code, open_.Literal(), sizeof code);
        const int codeLength = open_.Length();
        const int hexAt = open_.HexAt();
        const bool merge = merge_;
        char* out = out_;
        bool valid = codeValid_;
        std::uint32_t codeColour = codeColour_;
        bool any = anyCode_;
        std::uint32_t hexColour = ~codeColour;
        std::uint64_t hexWord = 0;
        while (p < end) {
            const int available = colours_.Available();
            const std::uint32_t* colours = colours_.Ready();
            int i = 0;
            for (; i < available && p < end; ++i) {
                const std::uint32_t colour = colours[i];
                if (!merge || !valid || colour != codeColour) {
                    if (colour != hexColour) {
                        hexColour = colour;
                        hexWord = open_.HexWord(colour);
                    }
                    std::memcpy(out, &code, sizeof code);
                    std::memcpy(out + hexAt, &hexWord, sizeof hexWord);
                    out += codeLength;
                    valid = true;
                    codeColour = colour;
                    any = true;
                }
                CopyUnit<kPairs>(p, out);
            }
            colours_.Consume(i);
        }
        out_ = out;
        anyCode_ = any;
        codeValid_ = valid;
        codeColour_ = codeColour;
    }

    void Escaped(const unsigned char* bytes, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const char* entity = bytes[i] == '&'   ? "&amp;"
                                 : bytes[i] == '<' ? "&lt;"
                                 : bytes[i] == '>' ? "&gt;"
                                                   : nullptr;
            if (!entity) {
                *out_++ = char(bytes[i]);
                continue;
            }
            const std::size_t length = std::strlen(entity);
            std::memcpy(out_, entity, length);
            out_ += length;
        }
    }

    ColouringPass& pass_;
    RenderedPart open_;
    RenderedPart close_;
    UnitColours colours_;
    const bool stateCodes_;
    const bool merge_;
    const bool escapeHtml_;
    const bool writeText_;
    bool runOpen_;
    bool codeValid_;
    bool anyCode_;
    std::uint32_t runColour_;
    std::uint32_t codeColour_;
    char* out_;
    char* const start_;
};

void SetEnd(OutputStyle& style, const char* end) {
    style.endLength = int(std::strlen(end));
    std::memcpy(style.end, end, std::size_t(style.endLength) + 1);
}

// The code point of the last character of a run of simple characters ending at end, and
// its first byte.
inline std::int32_t LastOfRun(const unsigned char* end) {
    return end[-1] < 0x80 ? end[-1] : CodePointOf(end - 2, 2);
}
inline unsigned char LeadOfLastInRun(const unsigned char* end) {
    return end[-1] < 0x80 ? end[-1] : end[-2];
}

// Feeds a piece to the scanner a character at a time; pieces may cut a UTF-8 sequence,
// whose start is held in the pass until the next piece completes (or breaks) it. Runs of
// simple characters and characters that stand apart go past Character() when the scanner
// is outside markup, with the scanner left as Character() leaves it.

template <class Sink>
void ScanPiece(UnitScanner<Sink>& scanner, Sink& sink, const PlainTable& table, ColouringPass& pass,
               bool utf8, const RunStops& stops, const unsigned char* p, std::size_t length) {
    const unsigned char* end = p + length;
    const bool simd = ActiveScanLevel() != ScanLevel::Scalar;
    const unsigned char tagOpener = TagOpenerOf(scanner.Rules());
    const bool entities = scanner.Rules() == MarkupRules::Html;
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
            const unsigned char* found = FindCloseByte(p, end, close, simd);
            const unsigned char* stop = found ? found + 1 : end;
            sink.Pass(p, std::size_t(stop - p), true);
            if (found) scanner.EndTag();
            p = stop;
            continue;
        }
        if (utf8 && scanner.OutsideMarkup()) {
            const unsigned char lead = *p;
            if (lead == tagOpener && lead != 0) {
                // The tag's opener; its rest passes whole above.
                scanner.OpenTag();
                sink.Pass(p, 1, true);
                ++p;
                continue;
            }
            if (lead == '&' && entities) {
                // An entity of plain ASCII, whole in the piece, is one unit at once.
                if (const unsigned char* after = AsciiEntityEnd(p + 1, end, simd)) {
                    scanner.WholeEntity();
                    sink.Begin();
                    sink.Text(p, std::size_t(after - p));
                    p = after;
                    continue;
                }
            }
            if ((lead < 0x80 || SimpleLead(lead)) && scanner.BreaksBefore(0)) {
                // A run of simple characters, each a unit of one or two bytes.
                std::size_t units = 0;
                const std::size_t run = SimpleRunFirstBlocks(p, std::size_t(end - p), stops, units, simd);
                if (run > 0) {
                    if (units == run) {
                        sink.PlainRun(p, p + run);
                    } else {
                        sink.SimpleRun(p, p + run);
                    }
                    p += run;
                    scanner.AfterUnits(LeadOfLastInRun(p), LastOfRun(p));
                    continue;
                }
            } else if (lead >= 0xCC) {
                const std::size_t n = Utf8CharLength(p, std::size_t(end - p), true);
                if (n > 1) {
                    const std::int32_t cp = CodePointOf(p, n);
                    if (scanner.TakesApart(cp)) {
                        sink.Begin();
                        sink.Text(p, n);
                        scanner.AfterUnits(lead, cp);
                        p += n;
                        continue;
                    }
                }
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

}  // namespace

OutputStyle OutputStyleOf(const AppState& app, bool previewPage) {
    OutputStyle style{};
    const auto format = static_cast<OutputFormat>(app.outputFormat);
    style.merge = app.mergeRuns != 0;
    style.writeText = true;
    char error[160];
    bool hasText = true;
    if (format == OutputFormat::Template) {
        style.markup = MarkupRules::None;
        if (!CompileTemplate(app.outputTemplate, style.open, style.close, hasText, error,
                             sizeof error))
            CompileTemplate("{text}", style.open, style.close, hasText, error, sizeof error);
        style.writeText = hasText;
        SetEnd(style, "");
    } else {
        const FormatRow& row = FormatRowOf(format);
        style.markup = row.markup;
        style.stateCodes = row.stateCodes;
        ElementTemplate ignored;
        CompileTemplate(row.open, style.open, ignored, hasText, error, sizeof error, true);
        CompileTemplate(row.close, style.close, ignored, hasText, error, sizeof error, true);
        SetEnd(style, row.end);
        // Human Readable breaks the line at the blank inside the opening tag.
        if (IsHtmlFormat(format) && app.humanReadable) {
            char* blank = static_cast<char*>(std::memchr(style.open.literal, ' ', 8));
            if (blank) *blank = '\n';
        }
    }
    if (previewPage && !IsHtmlFormat(format)) {
        // The same units and colours as span elements, every byte shown as HTML text.
        ElementTemplate ignored;
        const FormatRow& span = FormatRowOf(OutputFormat::Span);
        CompileTemplate(span.open, style.open, ignored, hasText, error, sizeof error);
        CompileTemplate(span.close, style.close, ignored, hasText, error, sizeof error);
        style.stateCodes = false;
        style.escapeHtml = true;
        style.writeText = true;
        SetEnd(style, "");
    }
    return style;
}

std::size_t MaxOutputPerByte(const OutputStyle& style) {
    const std::size_t text = style.escapeHtml ? 5 : 1;
    return std::size_t(style.open.maxLength) + std::size_t(style.close.maxLength) + text;
}

std::size_t FragmentCapacity(const OutputStyle& style, std::size_t length) {
    // A held "&" or ESC adds one unit's worth to the byte after it; the end adds a code.
    return MaxOutputPerByte(style) * (length + 1) + std::size_t(style.endLength) + kShortLiteral + 1;
}

std::size_t MaxPieceOutput(const ColouringPass& pass, std::size_t length) {
    // Held back from earlier pieces: up to three bytes of a sequence, an "&" or ESC, and an
    // entity's 255 bytes, which go out at once when it ends or overflows.
    return MaxOutputPerByte(pass.style) * (length + 4) + 2 * 256 + kShortLiteral;
}

std::size_t MaxFinishOutput(const ColouringPass& pass) {
    return MaxOutputPerByte(pass.style) * 4 + 256 + std::size_t(pass.style.endLength) +
           kShortLiteral;
}

namespace {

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

void BeginColouringPass(AppState& app, ColouringPass& pass, long long count, bool previewPage) {
    const PositionRange range = SelectedRange(app);
    pass.low = range.low;
    pass.high = range.high;
    pass.count = count;
    const int span = range.high - range.low + 1;
    pass.step = count <= 1 ? 0.0f : float(double(span - 1) / double(count - 1));
    pass.k = 0;
    pass.cursor = range.low;
    pass.pendingLength = 0;
    pass.style = OutputStyleOf(app, previewPage);
    pass.runOpen = 0;
    pass.codeValid = 0;
    pass.anyCode = 0;
    ResetScanner(app);
}

void BeginColouringPassAt(AppState& app, ColouringPass& pass, long long count, long long first,
                          const MarkupScanner& state, bool previewPage) {
    BeginColouringPass(app, pass, count, previewPage);
    app.scanner = state;
    const int span = pass.high - pass.low + 1;
    if (first == 0) return;
    // What the one pass holds at the cut: the element of the unit before it still open, or
    // its colour code still set, in that unit's colour; and a code written, so that the end
    // resets the colour.
    pass.k = first - 1;
    pass.cursor = pass.low + int((first - 1) % span);
    const Rgb last = Unpack(ColoursOf(pass, app.displayPalette.entries, app.smooth != 0).Next());
    pass.k = first;
    pass.cursor = pass.low + int(first % span);
    pass.runColour = last;
    pass.codeColour = last;
    const bool afterUnit = state.lastOutput == AfterUnit;
    const bool codeHolds = afterUnit || state.lastOutput == AfterSpace;
    pass.runOpen = !pass.style.stateCodes && afterUnit;
    pass.codeValid = pass.style.stateCodes && codeHolds;
    pass.anyCode = pass.style.stateCodes;
}

namespace {

// The scanner is held in a local copy, so that the compiler can keep it in registers while
// the output is written through a char pointer.
template <class Body>
std::size_t WithFragmentSink(AppState& app, ColouringPass& pass, char* out, Body body) {
    MarkupScanner scanner = app.scanner;
    FragmentSink sink(pass, app.displayPalette.entries, app.smooth != 0, out);
    UnitScanner<FragmentSink> units(scanner, pass.style.markup, app.ignoreSpaces, UnitRuleOf(app),
                                    sink);
    body(units, sink);
    sink.Store();
    app.scanner = scanner;
    return sink.Written();
}

}  // namespace

std::size_t ColourPiece(AppState& app, ColouringPass& pass, const char* piece,
                        std::size_t length, char* out) {
    const bool utf8 = UnitRuleOf(app) != UnitRule::SingleByte;
    const PlainTable& table = PlainTableOf(pass.style.markup, app.ignoreSpaces != 0, !utf8);
    return WithFragmentSink(app, pass, out, [&](UnitScanner<FragmentSink>& units, FragmentSink& sink) {
        ScanPiece(units, sink, table, pass, utf8, RunStopsOf(pass.style.markup, app.ignoreSpaces != 0),
                  reinterpret_cast<const unsigned char*>(piece), length);
    });
}

std::size_t FinishColouringPass(AppState& app, ColouringPass& pass, char* out) {
    const bool utf8 = UnitRuleOf(app) != UnitRule::SingleByte;
    return WithFragmentSink(app, pass, out, [&](UnitScanner<FragmentSink>& units, FragmentSink& sink) {
        FinishScan(units, pass, utf8);
        sink.End();
    });
}

std::size_t WriteGradientHtml(AppState& app, const char* text, std::size_t length,
                              long long count, char* buffer, bool previewPage) {
    ColouringPass pass{};
    BeginColouringPass(app, pass, count, previewPage);
    // From a fresh pass over a whole text nothing is held back from earlier pieces, so the
    // buffer of FragmentCapacity(app, length) bytes is never passed.
    std::size_t written = ColourPiece(app, pass, text, length, buffer);
    written += FinishColouringPass(app, pass, buffer + written);
    buffer[written] = '\0';
    return written;
}

namespace {

// Gathers each unit whole (a cluster's code points may arrive in several parts) and hands
// it on with its colour.
class VisitingSink {
public:
    static constexpr bool kWantsBytes = true;
    VisitingSink(ColouringPass& pass, const Rgb* palette, bool smooth, UnitVisitor& visitor)
        : colours_(ColoursOf(pass, palette, smooth)), pass_(pass), visitor_(visitor) {}

    void Begin() {
        Flush();
        colour_ = Unpack(colours_.Next());
        open_ = true;
    }
    void Text(const unsigned char* bytes, std::size_t n) {
        unit_.append(reinterpret_cast<const char*>(bytes), n);
    }
    void Pass(const unsigned char* bytes, std::size_t n, bool) {
        Flush();
        visitor_.Uncoloured(reinterpret_cast<const char*>(bytes), n);
    }
    void Store() { StoreColours(colours_, pass_); }
    void PlainRun(const unsigned char* p, const unsigned char* end) {
        for (; p < end; ++p) {
            Begin();
            Text(p, 1);
        }
    }
    void SimpleRun(const unsigned char* p, const unsigned char* end) {
        while (p < end) {
            const std::size_t n = *p < 0x80 ? 1 : 2;
            Begin();
            Text(p, n);
            p += n;
        }
    }
    void Flush() {
        if (open_) visitor_.Unit(unit_.data(), unit_.size(), colour_);
        open_ = false;
        unit_.clear();
    }

private:
    UnitColours colours_;
    ColouringPass& pass_;
    UnitVisitor& visitor_;
    std::string unit_;
    Rgb colour_{};
    bool open_ = false;
};

}  // namespace

long long VisitColouredUnits(AppState& app, const char* text, std::size_t length,
                             UnitVisitor& visitor) {
    const long long count = CountVisibleUnits(app, text, length);
    if (count == 0) {
        if (length > 0) visitor.Uncoloured(text, length);
        return 0;
    }
    ColouringPass pass{};
    BeginColouringPass(app, pass, count);
    VisitingSink sink(pass, app.displayPalette.entries, app.smooth != 0, visitor);
    UnitScanner<VisitingSink> units(app.scanner, pass.style.markup, app.ignoreSpaces,
                                    UnitRuleOf(app), sink);
    const bool utf8 = UnitRuleOf(app) != UnitRule::SingleByte;
    const PlainTable& table = PlainTableOf(pass.style.markup, app.ignoreSpaces != 0, !utf8);
    ScanPiece(units, sink, table, pass, utf8, RunStopsOf(pass.style.markup, app.ignoreSpaces != 0),
              reinterpret_cast<const unsigned char*>(text), length);
    FinishScan(units, pass, utf8);
    sink.Flush();
    sink.Store();
    return count;
}
