// The Live Preview's layout and painting over the gradient writer's colouring pass, the
// plain text of the rich copy, and the handlers of the preview window.
#include "live_preview.h"

#include <cstring>

#include "output/gradient_writer.h"
#include "palette/palette.h"
#include "resource_ids.h"

namespace {

// ---- Characters ---------------------------------------------------------------------------

// The Windows Western code page's characters 0x80..0x9F (0: none there). Browsers read the
// numeric entities of these bytes as these characters too.
constexpr char32_t kWesternHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The names of U+00A0..U+00FF, in order.
constexpr const char* kLatin1Names[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",
    "uml",    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",
    "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",  "para",   "middot",
    "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest",
    "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",
    "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",
    "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",
    "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

struct NamedCharacter {
    const char* name;
    char32_t character;
};
// The markup characters and the typographic ones of the Western code page.
constexpr NamedCharacter kOtherNames[] = {
    {"amp", '&'},         {"lt", '<'},          {"gt", '>'},          {"quot", '"'},
    {"apos", '\''},       {"euro", 0x20AC},     {"sbquo", 0x201A},    {"fnof", 0x0192},
    {"bdquo", 0x201E},    {"hellip", 0x2026},   {"dagger", 0x2020},   {"Dagger", 0x2021},
    {"circ", 0x02C6},     {"permil", 0x2030},   {"Scaron", 0x0160},   {"lsaquo", 0x2039},
    {"OElig", 0x0152},    {"lsquo", 0x2018},    {"rsquo", 0x2019},    {"ldquo", 0x201C},
    {"rdquo", 0x201D},    {"bull", 0x2022},     {"ndash", 0x2013},    {"mdash", 0x2014},
    {"tilde", 0x02DC},    {"trade", 0x2122},    {"scaron", 0x0161},   {"rsaquo", 0x203A},
    {"oelig", 0x0153},    {"Yuml", 0x0178},
};

// The text is not zero-terminated, so the lengths are compared first and memcmp reads only bytes
// that both sides have. Case counts: "dagger" and "Dagger" are different characters.
bool SameName(const char* name, const char* text, std::size_t length) {
    return std::strlen(name) == length && std::memcmp(name, text, length) == 0;
}

// The position in the Latin-1 table is the character's distance from U+00A0: "copy" is entry 9 and
// gives 0xA9. An unknown name gives 0, which DecodeEntity takes as no character.
char32_t NamedEntity(const char* name, std::size_t length) {
    for (int i = 0; i < 96; ++i)
        if (SameName(kLatin1Names[i], name, length)) return char32_t(0xA0 + i);
    for (const NamedCharacter& named : kOtherNames)
        if (SameName(named.name, name, length)) return named.character;
    return 0;
}

// The starting value 99 is too large for either base, so a character that is no digit gives -1. So
// does a hex letter in a decimal number: 'a' is 10, which is not below 10.
int DigitValue(char c, int base) {
    int value = 99;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value < base ? value : -1;
}

// Takes what follows "&#", without the ";". Both "128" and "x80" give 0x80, which the Western
// table turns into U+20AC. No digits, a wrong digit or a number out of range gives 0, and so does
// the number 0 itself.
char32_t NumericEntity(const char* digits, std::size_t length) {
    int base = 10;
    if (length > 0 && (digits[0] == 'x' || digits[0] == 'X')) {
        base = 16;
        ++digits;
        --length;
    }
    if (length == 0) return 0;
    char32_t value = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const int digit = DigitValue(digits[i], base);
        if (digit < 0) return 0;
        value = value * char32_t(base) + char32_t(digit);
        // Checked after every digit so that a long number cannot wrap around: the largest value
        // let through, 0x10FFFF, times 16 plus 15 still fits 32 bits.
        if (value > 0x10FFFF) return 0;
    }
    // Surrogates are halves of UTF-16 pairs, not characters, and have no valid UTF-8 form.
    if (value >= 0xD800 && value <= 0xDFFF) return 0;
    // A code with no entry in the table, such as 0x81, is returned as it is; EncodeUtf8 can write
    // it, while EncodeWestern finds no byte for it.
    if (value >= 0x80 && value <= 0x9F && kWesternHigh[value - 0x80] != 0)
        return kWesternHigh[value - 0x80];
    return value;
}

// Needs room for 4 bytes in out and a c that NumericEntity or the name tables let through, as it
// checks no range itself. U+20AC takes the three-byte branch and becomes E2 82 AC.
std::size_t EncodeUtf8(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

// The byte of the Western code page for c; 0 when it has none.
std::size_t EncodeWestern(char32_t c, char* out) {
    // In these two ranges the Western code page and Unicode have the same numbers. 0 is left out
    // because a result of no bytes means no character.
    if ((c >= 0x01 && c < 0x80) || (c >= 0xA0 && c <= 0xFF)) {
        out[0] = char(c);
        return 1;
    }
    for (int i = 0; i < 32; ++i) {
        // The position in the table gives the byte: U+2122 is entry 25 and becomes 0x99. The test
        // for 0 keeps c from matching the table's empty entries.
        if (kWesternHigh[i] == c && c != 0) {
            out[0] = char(0x80 + i);
            return 1;
        }
    }
    return 0;
}

// The no-break space is not among these, so it becomes a Text token and holds the words on its two
// sides together on one line.
bool IsWhitespace(unsigned char c) { return c == 9 || c == 10 || c == 13 || c == 32; }

// ---- Units into tokens ------------------------------------------------------------------

enum class TokenKind { Text, Space, LineBreak };

// The offset and length point into the collector's text buffer, not into app.text, since entities
// are shorter once decoded. The width stays 0 until LayOutPreview measures the token; the plain
// text never needs it.
struct Token {
    TokenKind kind;
    int offset;
    int length;
    Rgb colour;
    unsigned style;
    int width;
};

// Text that carries no colour takes the page's default text colour.
constexpr Rgb kUncolouredText{0, 0, 0};

// Turns the colouring pass into tokens: words' units, spaces, line breaks, with the style
// that the tags around them give. For the preview every whitespace character is one space;
// for the plain text it stays as written and a line break is a line feed.
class TokenCollector final : public UnitVisitor {
public:
    // The text and token arrays belong to the caller and must outlive the collector. The text gets
    // no closing zero here; WritePlainText adds its own.
    TokenCollector(bool utf8, bool plain, char* text, std::size_t capacity, Token* tokens,
                   int tokenCapacity)
        : utf8_(utf8), plain_(plain), text_(text), capacity_(capacity), tokens_(tokens),
          tokenCapacity_(tokenCapacity) {}

    // One call is one visible unit: a character, an entity or a whitespace character. A decoded
    // entity goes straight to Add, so the "<" of "&lt;" is shown and can never open a tag. An
    // entity that cannot be decoded falls through to the last line and is shown as written.
    void Unit(const char* bytes, std::size_t length, Rgb colour) override {
        if (length == 1 && IsWhitespace(static_cast<unsigned char>(bytes[0]))) {
            Space(bytes[0], colour);
            return;
        }
        if (length > 2 && bytes[0] == '&' && bytes[length - 1] == ';') {
            char decoded[4];
            const std::size_t n = DecodeEntity(bytes, length, utf8_, decoded);
            if (n > 0) {
                Add(TokenKind::Text, decoded, n, colour);
                return;
            }
        }
        Add(TokenKind::Text, bytes, length, colour);
    }

    // Uncoloured bytes are tags or characters without a unit. The scanner starts a tag at
    // every "<" outside an entity and ends it at the next ">", so a "<" here always opens one.
    void Uncoloured(const char* bytes, std::size_t length) override {
        for (std::size_t i = 0; i < length; ++i) {
            const char c = bytes[i];
            // The tag state is kept in members, so a tag that arrives split over several calls is
            // still read as one.
            if (inTag_ || c == '<') {
                TagByte(c);
            } else if (IsWhitespace(static_cast<unsigned char>(c))) {
                Space(c, kUncolouredText);
            } else if (c != '\0') {
                Add(TokenKind::Text, &c, 1, kUncolouredText);
            }
        }
    }

    std::size_t textLength() const { return length_; }
    int tokenCount() const { return count_; }

private:
    unsigned Style() const {
        return (bold_ > 0 ? platform::kTextBold : 0u) | (italic_ > 0 ? platform::kTextItalic : 0u) |
               (underline_ > 0 ? platform::kTextUnderline : 0u);
    }

    // A token that does not fit is left out whole, so no character is cut in half. Later tokens
    // are still tried: with 2 bytes left, a 3-byte character is dropped but a following letter
    // goes in. The style is taken now, so a tag affects only the tokens added after it.
    void Add(TokenKind kind, const char* bytes, std::size_t length, Rgb colour) {
        if (count_ >= tokenCapacity_ || length_ + length > capacity_) return;
        std::memcpy(text_ + length_, bytes, length);
        tokens_[count_++] = Token{kind, int(length_), int(length), colour, Style(), 0};
        length_ += length;
    }

    void Space(char written, Rgb colour) {
        const char shown = plain_ ? written : ' ';
        Add(TokenKind::Space, &shown, 1, colour);
    }

    // A tag's name is read from its first bytes; the rest of the tag (attributes) is
    // skipped, and so is every tag the preview has no meaning for.
    void TagByte(char c) {
        if (!inTag_) {
            inTag_ = true;
            tagLength_ = 0;
            return;
        }
        if (c != '>') {
            // Bytes past the buffer are counted but not stored, and Tag clamps the count. Sixteen
            // bytes are enough for a "/" and any name that Tag knows.
            if (tagLength_ < int(sizeof tag_)) tag_[tagLength_] = c;
            ++tagLength_;
            return;
        }
        inTag_ = false;
        Tag();
    }

    // Reads an optional "/" and then letters and digits, in lower case, up to the first other
    // byte. "<B class=x>" gives "b" and "<br/>" gives "br"; a comment's "!--" gives an empty name,
    // which matches nothing.
    void Tag() {
        const int stored = tagLength_ < int(sizeof tag_) ? tagLength_ : int(sizeof tag_);
        int at = 0;
        const bool closing = stored > 0 && tag_[0] == '/';
        if (closing) ++at;
        char name[8];
        int nameLength = 0;
        for (; at < stored; ++at) {
            char c = tag_[at];
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9');
            if (!letter) break;
            if (nameLength == int(sizeof name)) return;  // longer than any name we know
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            name[nameLength++] = c;
        }
        const auto is = [&](const char* known) { return SameName(known, name, std::size_t(nameLength)); };
        // Tested without regard to closing, so "</br>" breaks the line too.
        if (is("br")) {
            const char lineFeed = '\n';
            // The preview's break holds no bytes, because LayOutPreview acts on the token's kind
            // and draws nothing for it; the plain text needs the line feed itself.
            Add(TokenKind::LineBreak, &lineFeed, plain_ ? 1 : 0, kUncolouredText);
            return;
        }
        int* depth = nullptr;
        if (is("b") || is("strong")) depth = &bold_;
        else if (is("i") || is("em")) depth = &italic_;
        else if (is("u")) depth = &underline_;
        if (!depth) return;
        if (!closing) ++*depth;
        else if (*depth > 0) --*depth;
    }

    const bool utf8_;
    const bool plain_;
    char* text_;
    std::size_t capacity_;
    std::size_t length_ = 0;
    Token* tokens_;
    int tokenCapacity_;
    int count_ = 0;
    bool inTag_ = false;
    // The bytes after "<", without a closing zero; only the first tagLength_ of them, at most 16,
    // belong to the current tag.
    char tag_[16]{};
    int tagLength_ = 0;
    // Depths rather than flags, so that in "<b>x<strong>y</strong>z</b>" the z is still bold. "b"
    // and "strong" share one depth, as do "i" and "em".
    int bold_ = 0;
    int italic_ = 0;
    int underline_ = 0;
};

// Collects the tokens of app.text; false when the text has no visible unit, and then there
// are none (all it has are tags and, under Ignore Whitespace, whitespace).
bool CollectTokens(AppState& app, TokenCollector& collector) {
    // The colours are the display palette's, as for Copy to Clipboard and Preview.
    ComputeDisplayPalette(app.edit.palette, app.display);
    return VisitColouredUnits(app.output, app.selection, app.display, app.scanner, app.text,
                              std::strlen(app.text), collector) > 0;
}

// ---- Lines ------------------------------------------------------------------------------

Token g_tokens[kTextCapacity];

// Places tokens on lines and merges neighbours of one colour and style into runs.
class LineBuilder {
public:
    // A window narrower than its margins still gets a room of 1: a width of 10 gives left 8 and
    // right 2, and right is then moved to 9.
    LineBuilder(PreviewLayout& layout, int width) : layout_(layout) {
        left_ = kLivePreviewMargin;
        right_ = width - kLivePreviewMargin;
        if (right_ <= left_) right_ = left_ + 1;
        x_ = left_;
        y_ = kLivePreviewMargin;
    }

    int room() const { return right_ - left_; }
    bool LineEmpty() const { return lineEmpty_; }
    bool Fits(int width) const { return x_ + width <= right_; }

    // A run grows only if the token touches it on screen and also follows it in the text, since a
    // run is drawn from one stretch of bytes. In "a", two spaces, "b", the second space is never
    // placed: the first run covers bytes 0 and 1, and "b" at offset 3 starts a new one.
    void Place(const Token& token) {
        PreviewLayout& layout = layout_;
        PreviewRun* last = layout.runCount > 0 ? &layout.runs[layout.runCount - 1] : nullptr;
        if (last && !lineEmpty_ && last->y == y_ && last->x + last->width == x_ &&
            last->offset + last->length == token.offset && last->style == token.style &&
            PackRgb(last->colour) == PackRgb(token.colour)) {
            last->width += token.width;
            last->length += token.length;
        } else if (layout.runCount < kTextCapacity) {
            layout.runs[layout.runCount++] =
                PreviewRun{x_, y_, token.width, token.offset, token.length, token.colour, token.style};
        }
        if (lineEmpty_) ++layout.lineCount;
        lineEmpty_ = false;
        x_ += token.width;
    }

    // A line break always makes a line, so that two breaks leave an empty line between.
    void Break(bool counts) {
        // Place has already counted a line that holds something, so only an empty one is counted
        // here. "a<br><br>b" gives three lines, with b two line heights below a. Wrapping passes
        // false.
        if (counts && lineEmpty_) ++layout_.lineCount;
        x_ = left_;
        y_ += layout_.lineHeight;
        lineEmpty_ = true;
    }

private:
    PreviewLayout& layout_;
    int left_;
    int right_;
    int x_;
    int y_;
    bool lineEmpty_ = true;
};

// Single bytes are measured once per style and layout, which spares a canvas call for every
// repeated letter. A cached -1 means not measured yet. Longer units, such as UTF-8 characters, are
// measured each time.
int MeasureToken(const char* text, const Token& token, int (&cache)[platform::kTextStyleCount][256]) {
    if (token.length == 0) return 0;
    const char* bytes = text + token.offset;
    if (token.length == 1) {
        int& width = cache[token.style & 7][static_cast<unsigned char>(bytes[0])];
        if (width < 0) width = platform::CanvasMeasureText(bytes, 1, token.style).width;
        return width;
    }
    return platform::CanvasMeasureText(bytes, std::size_t(token.length), token.style).width;
}

}  // namespace

// In Western text "&#945;" gives 0 bytes, as the code page has no such character, while in UTF-8
// it gives two. "&#;" and "&#x;" have no digits and give 0 in both.
std::size_t DecodeEntity(const char* entity, std::size_t length, bool utf8, char* out) {
    if (length < 3 || entity[0] != '&' || entity[length - 1] != ';') return 0;
    const char* name = entity + 1;
    const std::size_t nameLength = length - 2;
    const char32_t c = name[0] == '#' ? NumericEntity(name + 1, nameLength - 1)
                                      : NamedEntity(name, nameLength);
    if (c == 0) return 0;
    return utf8 ? EncodeUtf8(c, out) : EncodeWestern(c, out);
}

// Works in passes: collect the tokens, measure them all, then place them word by word. The tokens
// lie in g_tokens, which WritePlainText also overwrites; the finished layout does not depend on
// them, because its runs point into its own text.
void LayOutPreview(AppState& app, int width, PreviewLayout& layout) {
    layout.textLength = 0;
    layout.runCount = 0;
    layout.lineCount = 0;
    layout.lineHeight = platform::CanvasMeasureText("Ag", 2, 0).height;
    // Keeps every line break moving down even if the canvas reports no height.
    if (layout.lineHeight <= 0) layout.lineHeight = 1;

    TokenCollector collector(app.output.utf8Text != 0, false, layout.text, sizeof layout.text,
                             g_tokens, kTextCapacity);
    // The counts were set to 0 above, so a text with nothing visible leaves an empty layout, and
    // painting it draws only the background.
    if (!CollectTokens(app, collector)) return;
    layout.textLength = int(collector.textLength());
    const int count = collector.tokenCount();

    int cache[platform::kTextStyleCount][256];
    // Filling every byte with 0xFF makes each int -1, the mark for not measured that MeasureToken
    // looks for.
    std::memset(cache, 0xFF, sizeof cache);
    for (int i = 0; i < count; ++i) g_tokens[i].width = MeasureToken(layout.text, g_tokens[i], cache);

    LineBuilder lines(layout, width);
    int pendingSpace = -1;  // the space before the next word, placed only if the word follows
    int i = 0;
    while (i < count) {
        const Token& token = g_tokens[i];
        if (token.kind == TokenKind::LineBreak) {
            lines.Break(true);
            pendingSpace = -1;
            ++i;
            continue;
        }
        if (token.kind == TokenKind::Space) {
            // Whitespace collapses to one space, and none starts a line.
            if (!lines.LineEmpty() && pendingSpace < 0) pendingSpace = i;
            ++i;
            continue;
        }
        // A word is all the Text tokens up to the next space or break, even when colour or style
        // changes inside it; its full width must be known before its first unit is placed.
        int end = i;
        int wordWidth = 0;
        while (end < count && g_tokens[end].kind == TokenKind::Text) wordWidth += g_tokens[end++].width;
        const int spaceWidth = pendingSpace >= 0 ? g_tokens[pendingSpace].width : 0;
        // When the word wraps, the space before it is dropped, so the new line starts at the
        // margin. A space at the end of the text or before a break is never placed either.
        if (!lines.LineEmpty() && !lines.Fits(spaceWidth + wordWidth)) {
            lines.Break(false);
            pendingSpace = -1;
        }
        if (pendingSpace >= 0) lines.Place(g_tokens[pendingSpace]);
        pendingSpace = -1;
        for (int k = i; k < end; ++k) {
            // Only a word wider than a whole line is broken, between two of its units.
            if (wordWidth > lines.room() && !lines.LineEmpty() && !lines.Fits(g_tokens[k].width))
                lines.Break(false);
            lines.Place(g_tokens[k]);
        }
        i = end;
    }
}

void PaintPreviewLayout(const PreviewLayout& layout, Rgb back, int width, int height) {
    platform::CanvasFillRect(0, 0, width, height, back);
    for (int i = 0; i < layout.runCount; ++i) {
        const PreviewRun& run = layout.runs[i];
        // Runs are stored in the order they were placed and y never decreases, so all the runs
        // after this one are below the edge too.
        if (run.y >= height) break;
        platform::CanvasDrawStyledText(run.x, run.y, layout.text + run.offset,
                                       std::size_t(run.length), run.colour, run.style);
    }
}

void PaintLivePreview(AppState& app, int width, int height) {
    // Static because its arrays are sized for the whole text and would be large on the stack. It
    // is laid out anew at every paint, so a changed text, palette or width needs no other update.
    static PreviewLayout layout;
    LayOutPreview(app, width, layout);
    PaintPreviewLayout(layout, app.output.backColor, width, height);
}

// Uses the same collector as the preview, but neither measures nor wraps, so it needs no paint
// cycle.
std::size_t WritePlainText(AppState& app, char* buffer, std::size_t capacity) {
    if (capacity == 0) return 0;
    // One byte is held back for the closing zero; a capacity of 0 has no room even for that and
    // was turned away above.
    TokenCollector collector(app.output.utf8Text != 0, true, buffer, capacity - 1, g_tokens,
                             kTextCapacity);
    const std::size_t length = CollectTokens(app, collector) ? collector.textLength() : 0;
    buffer[length] = '\0';
    return length;
}

namespace {

bool OpenWindow(const AppState& app) {
    const platform::WindowPlacement placement{app.livePreviewX, app.livePreviewY,
                                              app.livePreviewWidth, app.livePreviewHeight};
    return platform::OpenLivePreviewWindow(placement);
}

// The menu's check mark follows app.livePreview, so each function that may change the flag calls
// this afterwards.
void ShowOpenState(const AppState& app) {
    platform::SetMenuItemChecked(IDM_LIVE_PREVIEW, app.livePreview != 0);
}

}  // namespace

void ToggleLivePreview(AppState& app) {
    if (app.livePreview != 0) {
        platform::CloseLivePreviewWindow();
        app.livePreview = 0;
    } else {
        // The flag is set only if the window really opened; after a failure the menu item stays
        // unchecked and the next use tries again.
        app.livePreview = OpenWindow(app) ? 1 : 0;
    }
    ShowOpenState(app);
}

// On entry the flag says what is wanted, not what is open. If the window cannot be opened it is
// cleared, so that the next toggle opens the window instead of closing one that is not there.
void RestoreLivePreview(AppState& app) {
    if (app.livePreview != 0 && !OpenWindow(app)) app.livePreview = 0;
    ShowOpenState(app);
}

// Only records the change; the window is already closing, so it is not closed again from here.
void OnLivePreviewClosed(AppState& app) {
    app.livePreview = 0;
    ShowOpenState(app);
}

void OnLivePreviewPlaced(AppState& app, const platform::WindowPlacement& placement) {
    // An empty size would make the next OpenWindow ask for a window that cannot be seen, so the
    // last usable placement is kept.
    if (placement.width <= 0 || placement.height <= 0) return;
    app.livePreviewX = placement.x;
    app.livePreviewY = placement.y;
    app.livePreviewWidth = placement.width;
    app.livePreviewHeight = placement.height;
}
