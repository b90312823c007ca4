// Reading and writing the palette interchange formats.
#include "persist/palette_formats.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "files.h"
#include "palette/stops.h"

const PaletteFormatRow kPaletteFormats[] = {
    {PaletteFormat::Mirvo, "tfp"},
    {PaletteFormat::AdobeColorTable, "act"},
    {PaletteFormat::Gimp, "gpl"},
    {PaletteFormat::Jasc, "pal"},
    {PaletteFormat::HexList, "hex"},
};
const int kPaletteFormatCount = int(sizeof kPaletteFormats / sizeof kPaletteFormats[0]);

namespace {

// A text palette of more than this is not something anyone made by hand or by a paint
// program; it is refused rather than held in memory.
constexpr std::size_t kLargestTextPalette = 4u << 20;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string_view NameOf(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool IsHexDigit(char c) {
    c = LowerAscii(c);
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

int HexValue(char c) {
    c = LowerAscii(c);
    return c <= '9' ? c - '0' : c - 'a' + 10;
}

bool IsHexColourLine(std::string_view line) {
    line = Trim(line);
    if (line.size() != 6) return false;
    for (char c : line)
        if (!IsHexDigit(c)) return false;
    return true;
}

// The file's lines without their line ends (LF or CR LF), numbered from 1 by position.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

struct Parse {
    std::vector<Rgb> colours;
    PaletteLoadError& error;

    bool Fail(int line, const char* reason) {
        error.line = line;
        std::snprintf(error.reason, sizeof error.reason, "%s", reason);
        return false;
    }
};

// Reads one whole number 0..255 at the front of s, after optional blanks. On success the
// number is removed from s.
bool TakeChannel(std::string_view& s, std::uint8_t& channel) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    int value = 0;
    std::size_t digits = 0;
    while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') {
        value = value * 10 + (s[digits] - '0');
        if (value > 255) return false;
        ++digits;
    }
    // A number must end at a blank or at the end of the line: "12abc" is not 12.
    if (digits == 0 || (digits < s.size() && !IsBlank(s[digits]))) return false;
    channel = std::uint8_t(value);
    s.remove_prefix(digits);
    return true;
}

// "r g b" with each channel 0..255; whatever follows (a GIMP colour's name) is left in s.
bool TakeRgb(std::string_view& s, Rgb& colour) {
    return TakeChannel(s, colour.red) && TakeChannel(s, colour.green) &&
           TakeChannel(s, colour.blue);
}

constexpr const char* kRgbReason = "expected red, green and blue, three numbers from 0 to 255";

bool ParseGimp(const std::vector<std::string_view>& lines, Parse& parse) {
    if (lines.empty() || Trim(lines[0]) != "GIMP Palette")
        return parse.Fail(1, "the first line is not 'GIMP Palette'");
    bool headerOpen = true;  // Name: and Columns: come before the first colour
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const int number = int(i) + 1;
        std::string_view line = Trim(lines[i]);
        if (line.empty() || line.front() == '#') continue;
        if (headerOpen && line.substr(0, 5) == "Name:") continue;
        if (headerOpen && line.substr(0, 8) == "Columns:") {
            std::string_view value = Trim(line.substr(8));
            bool isNumber = !value.empty() && value.size() <= 4;
            for (char c : value) isNumber = isNumber && c >= '0' && c <= '9';
            if (!isNumber) return parse.Fail(number, "Columns: takes a whole number");
            continue;
        }
        headerOpen = false;
        Rgb colour{};
        if (!TakeRgb(line, colour)) return parse.Fail(number, kRgbReason);
        parse.colours.push_back(colour);
    }
    return true;
}

bool ParseJasc(const std::vector<std::string_view>& lines, Parse& parse) {
    if (lines.empty() || Trim(lines[0]) != "JASC-PAL")
        return parse.Fail(1, "the first line is not 'JASC-PAL'");
    if (lines.size() < 2 || Trim(lines[1]) != "0100")
        return parse.Fail(2, "the second line is not the version '0100'");
    if (lines.size() < 3) return parse.Fail(3, "the colour count is missing");
    const std::string_view countText = Trim(lines[2]);
    long count = 0;
    for (char c : countText) {
        if (c < '0' || c > '9' || count > 65536) return parse.Fail(3, "the colour count is not a number from 1 to 65536");
        count = count * 10 + (c - '0');
    }
    if (countText.empty() || count < 1 || count > 65536)
        return parse.Fail(3, "the colour count is not a number from 1 to 65536");
    for (long k = 0; k < count; ++k) {
        const std::size_t index = std::size_t(3 + k);
        const int number = int(index) + 1;
        if (index >= lines.size()) {
            char reason[96];
            std::snprintf(reason, sizeof reason, "the file ends after %ld of its %ld colours", k, count);
            return parse.Fail(number, reason);
        }
        std::string_view line = lines[index];
        Rgb colour{};
        if (!TakeRgb(line, colour) || !Trim(line).empty()) return parse.Fail(number, kRgbReason);
        parse.colours.push_back(colour);
    }
    for (std::size_t i = std::size_t(3 + count); i < lines.size(); ++i)
        if (!Trim(lines[i]).empty())
            return parse.Fail(int(i) + 1, "more colours than the count on line 3");
    return true;
}

bool ParseHexList(const std::vector<std::string_view>& lines, Parse& parse) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = Trim(lines[i]);
        if (line.empty()) continue;
        if (!IsHexColourLine(line))
            return parse.Fail(int(i) + 1, "expected six hex digits, rrggbb");
        parse.colours.push_back(Rgb{std::uint8_t(HexValue(line[0]) * 16 + HexValue(line[1])),
                                    std::uint8_t(HexValue(line[2]) * 16 + HexValue(line[3])),
                                    std::uint8_t(HexValue(line[4]) * 16 + HexValue(line[5]))});
    }
    return true;
}

void TakeColours(Palette& palette, const Rgb* colours, int count, Blend blend) {
    if (count >= 256) {
        std::memcpy(&palette, colours, sizeof(Palette));
    } else {
        SpreadStops(palette, colours, count, blend);
    }
}

// Reads at most limit + 1 bytes, so that a caller can tell a file longer than limit, and only
// from a regular file, opened once without waiting on a FIFO or a device. False, with a
// reason, when the file cannot be read.
bool ReadFront(const char* path, std::size_t limit, std::string& bytes, char* reason,
               std::size_t reasonCapacity) {
    bytes.resize(limit + 1);
    std::size_t got = 0;
    const files::ReadResult result =
        files::ReadFileStart(path, bytes.data(), bytes.size(), &got, reason, reasonCapacity);
    bytes.resize(got);
    return result == files::ReadResult::kRead;
}

// The text format a file's first line names, else the one its name gives, else none.
const PaletteFormatRow* TextFormatOf(std::string_view bytes, const char* path) {
    std::string_view first = bytes.substr(0, bytes.find('\n'));
    auto row = [](PaletteFormat format) {
        for (const PaletteFormatRow& each : kPaletteFormats)
            if (each.format == format) return &each;
        return &kPaletteFormats[0];
    };
    const PaletteFormatRow* named = FormatOfName(path);
    if (Trim(first) == "GIMP Palette") return row(PaletteFormat::Gimp);
    if (Trim(first) == "JASC-PAL") return row(PaletteFormat::Jasc);
    // A hex list has no header, and six digits and a line end are seven bytes that a binary
    // palette may well begin with: a .tfp or .act is never taken for one.
    const bool binaryName = named && (named->format == PaletteFormat::Mirvo ||
                                      named->format == PaletteFormat::AdobeColorTable);
    if (IsHexColourLine(first) && !binaryName) return row(PaletteFormat::HexList);
    if (named && (named->format == PaletteFormat::Gimp || named->format == PaletteFormat::Jasc ||
                  named->format == PaletteFormat::HexList))
        return named;
    return nullptr;
}

}  // namespace

const PaletteFormatRow* FormatOfName(const char* path) {
    const std::string_view name = NameOf(path ? path : "");
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return nullptr;
    const std::string_view extension = name.substr(dot + 1);
    for (const PaletteFormatRow& row : kPaletteFormats) {
        const std::string_view wanted = row.extension;
        if (extension.size() != wanted.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < wanted.size(); ++i) same = same && LowerAscii(extension[i]) == wanted[i];
        if (same) return &row;
    }
    return nullptr;
}

PaletteLoadResult LoadPalette(Palette& palette, const char* path, Blend blend,
                              PaletteLoadError& error) {
    error = PaletteLoadError{};
    std::string bytes;
    if (!path || !ReadFront(path, kLargestTextPalette, bytes, error.reason, sizeof error.reason))
        return PaletteLoadResult::Unreadable;

    std::string_view text = bytes;
    // Editors on Windows put a byte order mark in front of a text file.
    const bool marked = text.substr(0, 3) == "\xEF\xBB\xBF";
    if (const PaletteFormatRow* format = TextFormatOf(marked ? text.substr(3) : text, path)) {
        if (marked) text.remove_prefix(3);
        Parse parse{{}, error};
        if (bytes.size() > kLargestTextPalette) {
            parse.Fail(0, "the file is larger than 4 MiB");
            return PaletteLoadResult::Malformed;
        }
        const std::vector<std::string_view> lines = Lines(text);
        const bool parsed = format->format == PaletteFormat::Gimp   ? ParseGimp(lines, parse)
                            : format->format == PaletteFormat::Jasc ? ParseJasc(lines, parse)
                                                                    : ParseHexList(lines, parse);
        if (!parsed) return PaletteLoadResult::Malformed;
        if (parse.colours.empty()) {
            parse.Fail(0, "the file holds no colours");
            return PaletteLoadResult::Malformed;
        }
        const int count = parse.colours.size() > 256 ? 256 : int(parse.colours.size());
        TakeColours(palette, parse.colours.data(), count, blend);
        return PaletteLoadResult::Read;
    }

    const PaletteFormatRow* named = FormatOfName(path);
    if (named && named->format == PaletteFormat::AdobeColorTable && bytes.size() == 772) {
        // The tail: a big-endian colour count, then the transparent index, which a palette
        // of opaque colours has no use for.
        const auto* tail = reinterpret_cast<const unsigned char*>(bytes.data() + 768);
        const int count = tail[0] * 256 + tail[1];
        if (count >= 1 && count < 256) {
            Rgb colours[256];
            std::memcpy(colours, bytes.data(), sizeof colours);
            TakeColours(palette, colours, count, blend);
            return PaletteLoadResult::Read;
        }
    }
    // Mirvo's rule for every other file: the bytes that arrived, up to 768, in place.
    std::memcpy(&palette, bytes.data(), bytes.size() < sizeof(Palette) ? bytes.size() : sizeof(Palette));
    return PaletteLoadResult::Read;
}

std::string PaletteBytes(const Palette& palette, PaletteFormat format, const char* name) {
    std::string out;
    char line[64];
    switch (format) {
        case PaletteFormat::Mirvo:
            out.assign(reinterpret_cast<const char*>(&palette), sizeof(Palette));
            break;
        case PaletteFormat::AdobeColorTable:
            out.assign(reinterpret_cast<const char*>(&palette), sizeof(Palette));
            // 256 colours, and 0xFFFF: no transparent entry.
            out.append("\x01\x00\xFF\xFF", 4);
            break;
        case PaletteFormat::Gimp: {
            out = "GIMP Palette\nName: ";
            // A name that spans lines would end the header early.
            for (const char* c = name ? name : ""; *c; ++c)
                out.push_back((unsigned char)*c < 0x20 || *c == 0x7f ? ' ' : *c);
            out += "\nColumns: 16\n#\n";
            for (int i = 0; i < 256; ++i) {
                std::snprintf(line, sizeof line, "%3d %3d %3d\tIndex %d\n", palette[i].red,
                              palette[i].green, palette[i].blue, i);
                out += line;
            }
            break;
        }
        case PaletteFormat::Jasc:
            out = "JASC-PAL\r\n0100\r\n256\r\n";
            for (const Rgb& c : palette.entries) {
                std::snprintf(line, sizeof line, "%d %d %d\r\n", c.red, c.green, c.blue);
                out += line;
            }
            break;
        case PaletteFormat::HexList:
            for (const Rgb& c : palette.entries) {
                std::snprintf(line, sizeof line, "%02x%02x%02x\n", c.red, c.green, c.blue);
                out += line;
            }
            break;
    }
    return out;
}

bool WritePaletteAs(const Palette& palette, PaletteFormat format, const char* path, char* reason,
                    std::size_t reasonCapacity) {
    if (reason && reasonCapacity > 0) reason[0] = '\0';
    std::string_view name = NameOf(path ? path : "");
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    const std::string bytes = PaletteBytes(palette, format, std::string(name).c_str());
    return files::ReplaceFileAtomically(path, bytes.data(), bytes.size(), reason, reasonCapacity);
}
