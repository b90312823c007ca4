// The table of output formats, the element template parser and renderer, and the nearest
// colour of xterm's 256.
#include "output/output_format.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

const FormatRow kFormats[] = {
    {"font", OutputFormat::Font, MarkupRules::Html, false,
     "<font color=\"#{hex}\">", "</font>", ""},
    {"span", OutputFormat::Span, MarkupRules::Html, false,
     "<span style=\"color:#{hex}\">", "</span>", ""},
    {"bbcode", OutputFormat::BBCode, MarkupRules::BracketTags, false,
     "[color=#{hex}]", "[/color]", ""},
    {"minimessage", OutputFormat::MiniMessage, MarkupRules::AngleTags, true,
     "<#{hex}>", "", ""},
    {"ampersand", OutputFormat::Ampersand, MarkupRules::AmpersandCodes,
     true, "&#{hex}", "", ""},
    {"ansi", OutputFormat::Ansi, MarkupRules::AnsiEscapes, true,
     "\x1b[38;2;{r};{g};{b}m", "", "\x1b[39m"},
    {"ansi256", OutputFormat::Ansi256, MarkupRules::AnsiEscapes, true,
     "\x1b[38;5;{n}m", "", "\x1b[39m"},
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

int NearestXtermColour(Rgb colour) {
    // The squared distance adds up over the channels, so the nearest cube colour takes the
    // nearest level of each channel; the nearest grey is the ramp step nearest the mean.
    // Ties go to the lower level, the lower step and the cube (indexes 16..231) before the
    // greys (232..255): always the lower index.
    static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    const int channels[3] = {colour.red, colour.green, colour.blue};
    int cube = 0;
    int cubeDistance = 0;
    for (int value : channels) {
        int best = 0;
        for (int level = 1; level < 6; ++level)
            if (std::abs(kLevels[level] - value) < std::abs(kLevels[best] - value)) best = level;
        cube = cube * 6 + best;
        cubeDistance += (kLevels[best] - value) * (kLevels[best] - value);
    }
    // 10 * the mean's distance from step i is |sum - 3 * (8 + 10 i)| / 3; compare in thirds.
    const int sum = channels[0] + channels[1] + channels[2];
    int step = (sum - 24) / 30;
    if (step < 0) step = 0;
    if (step > 23) step = 23;
    if (step < 23 && std::abs(sum - 3 * (18 + 10 * step)) < std::abs(sum - 3 * (8 + 10 * step))) ++step;
    const int grey = 8 + 10 * step;
    int greyDistance = 0;
    for (int value : channels) greyDistance += (grey - value) * (grey - value);
    return greyDistance < cubeDistance ? 232 + step : 16 + cube;
}
