// The table of output formats, the element template parser and renderer, and the nearest
// colour of xterm's 256.
#include "output/output_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

const FormatRow kFormats[] = {
    {"font", OutputFormat::Font, MarkupRules::Html, false,
     "<font color=\"#{hex}\">", "</font>", "", true},
    {"span", OutputFormat::Span, MarkupRules::Html, false,
     "<span style=\"color:#{hex}\">", "</span>", "", true},
    {"bbcode", OutputFormat::BBCode, MarkupRules::BracketTags, false,
     "[color=#{hex}]", "[/color]", "", false},
    {"minimessage", OutputFormat::MiniMessage, MarkupRules::AngleTags, true,
     "<#{hex}>", "", "", false},
    {"ampersand", OutputFormat::Ampersand, MarkupRules::AmpersandCodes,
     true, "&#{hex}", "", "", false},
    {"ansi", OutputFormat::Ansi, MarkupRules::AnsiEscapes, true,
     "\x1b[38;2;{r};{g};{b}m", "", "\x1b[39m", false},
    {"ansi256", OutputFormat::Ansi256, MarkupRules::AnsiEscapes, true,
     "\x1b[38;5;{n}m", "", "\x1b[39m", false},
};
const int kFormatCount = int(sizeof kFormats / sizeof kFormats[0]);

const FormatRow* FindFormat(const char* name) {
    for (const FormatRow& row : kFormats)
        if (std::strcmp(row.name, name) == 0) return &row;
    return nullptr;
}

const FormatRow& FormatRowOf(OutputFormat format) {
    for (const FormatRow& row : kFormats)
        if (row.format == format) return row;
    return kFormats[0];
}

namespace {

struct FieldName {
    const char* name;
    TemplateField field;
    int width;  // 0: decimal, up to three digits
};
// {n} is the table's own field for ansi256; a user's template cannot name it.
constexpr FieldName kFieldNames[] = {
    {"hex", TemplateField::HexLower, 6}, {"HEX", TemplateField::HexUpper, 6},
    {"r", TemplateField::Red, 0},        {"g", TemplateField::Green, 0},
    {"b", TemplateField::Blue, 0},       {"n", TemplateField::XtermIndex, 0},
};

bool Failure(char* error, std::size_t size, const char* format, const char* detail) {
    if (size > 0) std::snprintf(error, size, format, detail);
    return false;
}

// The literal is zero behind its length: writers copy short literals whole.
void Clear(ElementTemplate& part) {
    std::memset(part.literal, 0, sizeof part.literal);
    part.length = 0;
    part.slotCount = 0;
    part.fixedWidth = true;
    part.maxLength = 0;
}

// Decimal without leading zeros; out has room for three digits.
inline std::size_t WriteDecimal(int value, char* out) {
    if (value >= 100) {
        out[0] = char('0' + value / 100);
        out[1] = char('0' + value / 10 % 10);
        out[2] = char('0' + value % 10);
        return 3;
    }
    if (value >= 10) {
        out[0] = char('0' + value / 10);
        out[1] = char('0' + value % 10);
        return 2;
    }
    out[0] = char('0' + value);
    return 1;
}

inline void WriteHex(const char (*pairs)[2], Rgb colour, char* out) {
    std::memcpy(out, pairs[colour.red], 2);
    std::memcpy(out + 2, pairs[colour.green], 2);
    std::memcpy(out + 4, pairs[colour.blue], 2);
}

}  // namespace

bool CompileTemplate(const char* source, ElementTemplate& before, ElementTemplate& after,
                     bool& hasText, char* error, std::size_t errorSize, bool allowXtermIndex) {
    Clear(before);
    Clear(after);
    hasText = false;
    ElementTemplate* part = &before;
    // One literal byte, with room kept for the fields' placeholders.
    const auto literal = [&](char c) {
        if (part->length >= kTemplateCapacity - 1)
            return Failure(error, errorSize, "the template is longer than %s bytes", "511");
        part->literal[part->length++] = c;
        ++part->maxLength;
        return true;
    };
    for (const char* p = source; *p;) {
        if ((p[0] == '{' && p[1] == '{') || (p[0] == '}' && p[1] == '}')) {
            if (!literal(p[0])) return false;
            p += 2;
            continue;
        }
        if (p[0] == '}') return Failure(error, errorSize, "a lone '}'%s: write '}}' for a brace", "");
        if (p[0] != '{') {
            if (!literal(*p++)) return false;
            continue;
        }
        const char* close = std::strchr(p, '}');
        const char* nextOpen = std::strchr(p + 1, '{');
        if (!close || (nextOpen && nextOpen < close)) {
            char shown[40];
            // The field as far as it goes: to the next "{", or the end.
            const char* stop = nextOpen && (!close || nextOpen < close) ? nextOpen : p + std::strlen(p);
            std::snprintf(shown, sizeof shown, "%.*s", int(stop - p < 30 ? stop - p : 30), p);
            return Failure(error, errorSize, "the field '%s' is not closed with '}'", shown);
        }
        // The name as far as the buffer holds it, which no field name comes near.
        char name[40];
        const std::size_t nameLength = std::min<std::size_t>(std::size_t(close - p - 1), sizeof name - 1);
        std::memcpy(name, p + 1, nameLength);
        name[nameLength] = '\0';
        if (std::strcmp(name, "text") == 0) {
            if (hasText) return Failure(error, errorSize, "'{%s}' may appear only once", "text");
            hasText = true;
            part = &after;
            p = close + 1;
            continue;
        }
        const FieldName* found = nullptr;
        for (const FieldName& field : kFieldNames)
            if ((allowXtermIndex || field.field != TemplateField::XtermIndex) &&
                std::strcmp(field.name, name) == 0)
                found = &field;
        if (!found) {
            char shown[48];
            std::snprintf(shown, sizeof shown, "{%.40s}", name);
            return Failure(error, errorSize,
                           "unknown field '%s' (the fields are {text} {hex} {HEX} {r} {g} {b})",
                           shown);
        }
        if (part->slotCount >= kTemplateFieldCapacity || part->length + 6 >= kTemplateCapacity)
            return Failure(error, errorSize, "the template holds more than %s fields", "64");
        part->slots[part->slotCount++] = {part->length, found->field};
        if (found->width > 0) {
            std::memset(part->literal + part->length, '0', std::size_t(found->width));
            part->length += found->width;
            part->maxLength += found->width;
        } else {
            part->fixedWidth = false;
            part->maxLength += 3;
        }
        p = close + 1;
    }
    // A decimal field makes the literal a list of parts between the fields, which holds no
    // placeholders; take them back out of the fixed-width ones.
    for (ElementTemplate* each : {&before, &after}) {
        if (each->fixedWidth) continue;
        int removed = 0;
        char compact[kTemplateCapacity];
        int length = 0;
        int slot = 0;
        for (int at = 0; at < each->length;) {
            if (slot < each->slotCount && each->slots[slot].offset == at) {
                const bool hex = each->slots[slot].field == TemplateField::HexLower ||
                                 each->slots[slot].field == TemplateField::HexUpper;
                each->slots[slot].offset -= removed;
                ++slot;
                if (hex) {
                    at += 6;
                    removed += 6;
                }
                continue;
            }
            compact[length++] = each->literal[at++];
        }
        for (; slot < each->slotCount; ++slot) each->slots[slot].offset -= removed;
        std::memcpy(each->literal, compact, std::size_t(length));
        std::memset(each->literal + length, 0, sizeof each->literal - std::size_t(length));
        each->length = length;
    }
    return true;
}

std::size_t RenderTemplate(const ElementTemplate& part, Rgb colour, char* out) {
    if (part.fixedWidth) {
        // The whole literal first, then the digits over it: patching a copy and copying it
        // out would read back bytes just stored, which the processor cannot forward.
        std::memcpy(out, part.literal, std::size_t(part.length));
        for (int i = 0; i < part.slotCount; ++i) {
            const auto& slot = part.slots[i];
            WriteHex(slot.field == TemplateField::HexLower ? kHexPairs.lower : kHexPairs.upper,
                     colour, out + slot.offset);
        }
        return std::size_t(part.length);
    }
    char* at = out;
    int from = 0;
    for (int i = 0; i < part.slotCount; ++i) {
        const auto& slot = part.slots[i];
        std::memcpy(at, part.literal + from, std::size_t(slot.offset - from));
        at += slot.offset - from;
        from = slot.offset;
        switch (slot.field) {
            case TemplateField::HexLower: WriteHex(kHexPairs.lower, colour, at); at += 6; break;
            case TemplateField::HexUpper: WriteHex(kHexPairs.upper, colour, at); at += 6; break;
            case TemplateField::Red: at += WriteDecimal(colour.red, at); break;
            case TemplateField::Green: at += WriteDecimal(colour.green, at); break;
            case TemplateField::Blue: at += WriteDecimal(colour.blue, at); break;
            case TemplateField::XtermIndex: at += WriteDecimal(NearestXtermColour(colour), at); break;
        }
    }
    std::memcpy(at, part.literal + from, std::size_t(part.length - from));
    at += part.length - from;
    return std::size_t(at - out);
}

namespace {

// The nearest of xterm's colours without trying them. The squared distance adds up over
// the channels, so the nearest cube colour takes each channel's nearest level (the lower on
// a tie); the nearest grey is the ramp step nearest the channels' mean (the lower on a tie).
// Each candidate's distance holds the channels' squares, which drop out of the comparison:
// what is left is l * l - 2 * l * v for each channel at its level l, and 3 * g * g - 2 * g *
// sum for the grey g, exact integers that one table per channel and one per sum give, with
// the cube index's share or the grey's step in the low byte.
struct XtermTables {
    std::int32_t channel[3][256];
    std::int32_t grey[766];
};
constexpr XtermTables MakeXtermTables() {
    XtermTables tables{};
    constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    constexpr int kShares[3] = {36, 6, 1};
    for (int v = 0; v < 256; ++v) {
        int best = 0;
        for (int level = 1; level < 6; ++level) {
            const int distance = kLevels[level] > v ? kLevels[level] - v : v - kLevels[level];
            const int bestDistance = kLevels[best] > v ? kLevels[best] - v : v - kLevels[best];
            if (distance < bestDistance) best = level;
        }
        const int l = kLevels[best];
        for (int c = 0; c < 3; ++c) tables.channel[c][v] = (l * l - 2 * l * v) * 256 + best * kShares[c];
    }
    for (int sum = 0; sum < 766; ++sum) {
        // 10 * the mean's distance from step i is |sum - 3 * (8 + 10 i)| / 3; compare in thirds.
        int step = (sum - 24) / 30;
        if (step < 0) step = 0;
        if (step > 23) step = 23;
        const int next = sum - 3 * (18 + 10 * step);
        const int here = sum - 3 * (8 + 10 * step);
        if (step < 23 && (next < 0 ? -next : next) < (here < 0 ? -here : here)) ++step;
        const int g = 8 + 10 * step;
        tables.grey[sum] = (3 * g * g - 2 * g * sum) * 256 + step;
    }
    return tables;
}
constexpr XtermTables kXtermTables = MakeXtermTables();

}  // namespace

// The cube, 16..231, comes before the greys on a tie between them.
int NearestXtermColour(Rgb colour) {
    const std::int32_t cube = kXtermTables.channel[0][colour.red] +
                              kXtermTables.channel[1][colour.green] +
                              kXtermTables.channel[2][colour.blue];
    const std::int32_t grey = kXtermTables.grey[colour.red + colour.green + colour.blue];
    // The low bytes add up to at most 215, so the shift leaves each sum of terms.
    return (grey >> 8) < (cube >> 8) ? 232 + (grey & 0xFF) : 16 + (cube & 0xFF);
}
