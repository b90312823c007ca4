// The gradient writer: the counting pass, and the colouring pass that writes every visible
// unit of a text as a font element of its own colour, whole or piece by piece.
#include "output/gradient_writer.h"

#include <cstdint>
#include <cstring>

#include "app_state.h"
#include "output/markup_scanner.h"
#include "palette/palette.h"

// The Smooth rule rounds every double operation on its own; a fused multiply-add would move
// blends across an integer and change the colour. The build also passes -ffp-contract=off.
#ifdef __clang__
#pragma STDC FP_CONTRACT OFF
#endif

namespace {

// "<font" separator "color=\"#" rrggbb "\">": the opening tag of every element.
constexpr std::size_t kOpenLength = 22;
constexpr std::size_t kHexAt = 14;
constexpr char kClose[] = "</font>";
constexpr std::size_t kCloseLength = 7;

struct HexTable {
    char pair[256][2];
};
constexpr HexTable MakeHexTable() {
    HexTable table{};
    const char* digits = "0123456789abcdef";
    for (int i = 0; i < 256; ++i) {
        table.pair[i][0] = digits[i >> 4];
        table.pair[i][1] = digits[i & 15];
    }
    return table;
}
constexpr HexTable kHex = MakeHexTable();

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

inline std::size_t CharLength(bool utf8, const unsigned char* p, std::size_t available,
                              bool more) {
    if (!utf8 || p[0] < 0x80) return 1;
    return Utf8CharLength(p, available, more);
}

// The fragment's bytes, written through a char pointer into the caller's buffer.
class FragmentOutput {
public:
    FragmentOutput(const ColouringPass& pass, char* out) : out_(out), start_(out) {
        std::memcpy(open_, "<font color=\"#000000\">", kOpenLength);
        open_[5] = pass.separator;
    }

    std::size_t Written() const { return std::size_t(out_ - start_); }

    void Element(Rgb colour, const unsigned char* text, std::size_t n) {
        // The fixed tag first, then its digits over it: patching the template and copying
        // it out would read back bytes just stored, which the processor cannot forward.
        std::memcpy(out_, open_, kOpenLength);
        std::memcpy(out_ + kHexAt, kHex.pair[colour.red], 2);
        std::memcpy(out_ + kHexAt + 2, kHex.pair[colour.green], 2);
        std::memcpy(out_ + kHexAt + 4, kHex.pair[colour.blue], 2);
        out_ += kOpenLength;
        if (n == 1) {
            *out_++ = char(text[0]);
        } else {
            std::memcpy(out_, text, n);
            out_ += n;
        }
        std::memcpy(out_, kClose, kCloseLength);
        out_ += kCloseLength;
    }

    void Copy(const unsigned char* bytes, std::size_t n) {
        std::memcpy(out_, bytes, n);
        out_ += n;
    }

private:
    char* out_;
    char* const start_;
    char open_[kOpenLength];
};

// The same pass handed to a caller unit by unit, for views that show the colours.
class VisitorOutput {
public:
    VisitorOutput(const ColouringPass&, UnitVisitor& visitor) : visitor_(visitor) {}

    std::size_t Written() const { return 0; }

    void Element(Rgb colour, const unsigned char* text, std::size_t n) {
        visitor_.Unit(reinterpret_cast<const char*>(text), n, colour);
    }
    void Copy(const unsigned char* bytes, std::size_t n) {
        if (n > 0) visitor_.Uncoloured(reinterpret_cast<const char*>(bytes), n);
    }

private:
    UnitVisitor& visitor_;
};

// One colouring pass over one piece, with the scanner held in a local copy so that the
// compiler can keep it in registers while the output goes out through Output.
template <typename Output>
class PieceWriter {
public:
    template <typename Destination>
    PieceWriter(AppState& app, ColouringPass& pass, Destination& destination)
        : app_(app), pass_(pass), scanner_(app.scanner), palette_(app.displayPalette.entries),
          ignoreSpaces_(app.ignoreSpaces), smooth_(app.smooth != 0), utf8_(app.utf8Text != 0),
          output_(pass, destination) {}

    ~PieceWriter() { app_.scanner = scanner_; }

    bool Utf8() const { return utf8_; }
    std::size_t Written() const { return output_.Written(); }

    // One character: its first byte decides the class, all its bytes go out together.
    void Character(const unsigned char* c, std::size_t n) {
        const int visible = CompletesUnit(scanner_, ignoreSpaces_, c[0]);
        if (visible) {
            const Rgb colour = NextColour();
            if (scanner_.entityState != NoEntity) {
                CollectEntityChar(c, n);
                Element(colour, reinterpret_cast<const unsigned char*>(scanner_.entityBuffer),
                        std::size_t(scanner_.entityBufferLength));
            } else {
                Element(colour, c, n);
            }
            ++pass_.k;
        } else if (scanner_.entityState == InEntity) {
            CollectEntityChar(c, n);
        } else {
            Copy(c, n);
        }
    }

    // An entity that the text ended before it ended: its bytes go out as they stand, with no
    // colour, since the counting pass gave it no unit number.
    void FlushOpenEntity() {
        if (scanner_.entityState != InEntity) return;
        Copy(reinterpret_cast<const unsigned char*>(scanner_.entityBuffer),
             std::size_t(scanner_.entityBufferLength));
        scanner_.entityBufferLength = 0;
        scanner_.entityBuffer[0] = '\0';
    }

private:
    Rgb NextColour() {
        if (smooth_) return SmoothColour(pass_.k);
        const Rgb colour = palette_[pass_.cursor];
        if (++pass_.cursor > pass_.high) pass_.cursor = pass_.low;
        return colour;
    }

    Rgb SmoothColour(long long k) const {
        const double pos = double(k) * double(pass_.step);
        long long t = static_cast<long long>(pos);
        int idx = pass_.low + int(t > 255 ? 255 : t);
        double frac = (double(pass_.low) + pos) - double(idx);
        if (idx > pass_.high) {
            // Only a unit beyond the counted ones could get here; it keeps the last colour
            // instead of reading past the range.
            idx = pass_.high;
            frac = 0.0;
        }
        const Rgb c1 = palette_[idx];
        const Rgb c2 = idx < pass_.high ? palette_[idx + 1] : c1;
        const double keep = 1.0 - frac;
        Rgb colour;
        colour.red = std::uint8_t(int(double(c1.red) * keep + double(c2.red) * frac));
        colour.green = std::uint8_t(int(double(c1.green) * keep + double(c2.green) * frac));
        colour.blue = std::uint8_t(int(double(c1.blue) * keep + double(c2.blue) * frac));
        return colour;
    }

    void Element(Rgb colour, const unsigned char* text, std::size_t n) {
        output_.Element(colour, text, n);
    }
    void Copy(const unsigned char* bytes, std::size_t n) { output_.Copy(bytes, n); }

    // The entity buffer holds 255 bytes. Only a tag inside an entity can fill it, as tag
    // characters do not count towards the entity's length; when the next character would
    // not fit, the bytes collected so far go out uncoloured and collecting starts again, so
    // that every byte reaches the output in order and the entity still makes exactly one
    // unit where the counting pass found it.
    void CollectEntityChar(const unsigned char* c, std::size_t n) {
        constexpr int kRoom = int(sizeof scanner_.entityBuffer) - 1;
        if (scanner_.entityBufferLength + int(n) > kRoom) {
            Copy(reinterpret_cast<const unsigned char*>(scanner_.entityBuffer),
                 std::size_t(scanner_.entityBufferLength));
            scanner_.entityBufferLength = 0;
        }
        std::memcpy(scanner_.entityBuffer + scanner_.entityBufferLength, c, n);
        scanner_.entityBufferLength += int(n);
        scanner_.entityBuffer[scanner_.entityBufferLength] = '\0';
    }

    AppState& app_;
    ColouringPass& pass_;
    MarkupScanner scanner_;
    const Rgb* palette_;
    const int ignoreSpaces_;
    const bool smooth_;
    const bool utf8_;
    Output output_;
};

}  // namespace

// Bytes that, outside tags and entities, are a visible character with no effect on the
// scanner: everything but "<", "&" and, with Ignore Whitespace, the five whitespace bytes.
struct PlainTable {
    bool plain[2][256];
};
constexpr PlainTable MakePlainTable() {
    PlainTable table{};
    for (int ignore = 0; ignore < 2; ++ignore) {
        for (int c = 0; c < 256; ++c) {
            const bool space = c == 0 || c == 9 || c == 10 || c == 13 || c == 32;
            table.plain[ignore][c] = c != '<' && c != '&' && !(ignore && space);
        }
    }
    return table;
}
constexpr PlainTable kPlain = MakePlainTable();

long long CountVisibleUnits(AppState& app, const char* text, std::size_t length) {
    ResetScanner(app);
    MarkupScanner& scanner = app.scanner;
    const int ignoreSpaces = app.ignoreSpaces;
    const bool* plain = kPlain.plain[ignoreSpaces ? 1 : 0];
    const bool utf8 = app.utf8Text != 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + length;
    long long count = 0;
    while (p < end) {
        if (scanner.inTag) {
            // Nothing inside a tag counts, and no byte of a multi-byte character is a ">".
            const void* close = std::memchr(p, '>', std::size_t(end - p));
            if (!close) break;
            p = static_cast<const unsigned char*>(close) + 1;
            scanner.inTag = 0;
            continue;
        }
        if (scanner.entityState != InEntity) {
            // A run of plain characters, each one unit; an ended entity is over at the first.
            scanner.entityState = NoEntity;
            const unsigned char* run = p;
            if (!utf8) {
                while (p < end && plain[*p]) ++p;
                count += p - run;
            } else {
                while (p < end && plain[*p]) {
                    p += *p < 0x80 ? 1 : Utf8CharLength(p, std::size_t(end - p), false);
                    ++count;
                }
            }
            if (p == end) break;
        }
        count += CompletesUnit(scanner, ignoreSpaces, *p);
        p += CharLength(utf8, p, std::size_t(end - p), false);
    }
    return count;
}

void BeginColouringPass(AppState& app, ColouringPass& pass, long long count) {
    const PositionRange range = SelectedRange(app);
    pass.low = range.low;
    pass.high = range.high;
    pass.count = count;
    const int span = range.high - range.low + 1;
    pass.step = count <= 1 ? 0.0f : float(double(span - 1) / double(count - 1));
    pass.separator = app.humanReadable ? '\n' : ' ';
    pass.k = 0;
    pass.cursor = range.low;
    pass.pendingLength = 0;
    ResetScanner(app);
}

namespace {

template <typename Output, typename Destination>
std::size_t ColourPieceInto(AppState& app, ColouringPass& pass, const char* piece,
                            std::size_t length, Destination& destination) {
    PieceWriter<Output> writer(app, pass, destination);
    const auto* p = reinterpret_cast<const unsigned char*>(piece);
    const auto* end = p + length;
    const bool utf8 = writer.Utf8();

    if (pass.pendingLength > 0) {
        // The held-back start of a sequence, completed (or found broken) by this piece's
        // first bytes. Eight bytes cover any character that begins in the held-back part.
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
                return writer.Written();
            }
            writer.Character(joined + at, n);
            at += n;
        }
        p += at - held;
        pass.pendingLength = 0;
    }

    while (p < end) {
        const std::size_t n = CharLength(utf8, p, std::size_t(end - p), true);
        if (n == 0) {
            pass.pendingLength = int(end - p);
            std::memcpy(pass.pending, p, std::size_t(pass.pendingLength));
            break;
        }
        writer.Character(p, n);
        p += n;
    }
    return writer.Written();
}

template <typename Output, typename Destination>
std::size_t FinishColouringPassInto(AppState& app, ColouringPass& pass, Destination& destination) {
    PieceWriter<Output> writer(app, pass, destination);
    // The text ended inside a sequence: its bytes are characters of their own.
    std::size_t at = 0;
    const std::size_t held = std::size_t(pass.pendingLength);
    while (at < held) {
        const std::size_t n = CharLength(writer.Utf8(), pass.pending + at, held - at, false);
        writer.Character(pass.pending + at, n);
        at += n;
    }
    pass.pendingLength = 0;
    writer.FlushOpenEntity();
    return writer.Written();
}

}  // namespace

std::size_t ColourPiece(AppState& app, ColouringPass& pass, const char* piece,
                        std::size_t length, char* out) {
    return ColourPieceInto<FragmentOutput>(app, pass, piece, length, out);
}

std::size_t FinishColouringPass(AppState& app, ColouringPass& pass, char* out) {
    return FinishColouringPassInto<FragmentOutput>(app, pass, out);
}

std::size_t WriteGradientHtml(AppState& app, const char* text, std::size_t length,
                              long long count, char* buffer) {
    ColouringPass pass{};
    BeginColouringPass(app, pass, count);
    // From a fresh pass over a whole text nothing is held back from earlier pieces, and each
    // byte of the text becomes at most 30 bytes of output, so the buffer of
    // FragmentCapacity(length) bytes is never passed.
    std::size_t written = ColourPiece(app, pass, text, length, buffer);
    written += FinishColouringPass(app, pass, buffer + written);
    buffer[written] = '\0';
    return written;
}

long long VisitColouredUnits(AppState& app, const char* text, std::size_t length,
                             UnitVisitor& visitor) {
    const long long count = CountVisibleUnits(app, text, length);
    // With no unit at all the pass still runs: its bytes all reach Uncoloured.
    ColouringPass pass{};
    BeginColouringPass(app, pass, count);
    ColourPieceInto<VisitorOutput>(app, pass, text, length, visitor);
    FinishColouringPassInto<VisitorOutput>(app, pass, visitor);
    return count;
}
