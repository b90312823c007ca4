// Reading CSS stop lists and colour functions, and the fix-up that places every stop.
#include "palette/stop_list.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "palette/blend.h"
#include "palette/colour_names.h"

// Numbers are read here rather than by strtod, whose decimal point follows the locale and
// whose rounding is not the same in every C library; compiled with the exact-float options.
#ifdef __clang__
#pragma STDC FP_CONTRACT OFF
#endif

namespace {

// Turns text into placed colour stops and those stops into a palette. ParseStopList cuts the text
// at commas outside parentheses, and ReadItem takes each piece as a hint or as a colour with
// positions. ParseCssColour sends anything with an opening parenthesis to ParseFunction and the
// rest to ParseColour. Once the pieces are read, missing positions are filled in and hints become
// fractions of their gap. A failure writes its message into the caller's buffer and comes back as
// false through every level. ApplyStopList finally spreads or places the stops.
bool Fail(char* problem, std::size_t capacity, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(problem, capacity, format, arguments);
    va_end(arguments);
    return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The result is a view into the same characters, so it lasts no longer than they do; text of
// nothing but blanks becomes empty.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// A CSS number and what follows it ("%", "deg", or nothing). Digits after the fifteenth
// significant one are dropped, so that the value is an exact integer over an exact power of
// ten, which division rounds alike everywhere.
struct Quantity {
    double value = 0.0;
    // A view of the rest of the text that was read, not a copy, with its case unchanged.
    std::string_view unit;
};

bool ReadQuantity(std::string_view text, Quantity& quantity) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    double mantissa = 0.0;
    int significant = 0;
    int scale = 0;  // the value is mantissa * 10^scale
    bool digits = false;
    for (; i < text.size() && IsDigit(text[i]); ++i, digits = true) {
        if (significant < 15) {
            mantissa = mantissa * 10.0 + double(text[i] - '0');
            // Leading zeros do not use up the fifteen digits, so 0.000123 keeps its precision.
            if (mantissa > 0.0) ++significant;
        } else {
            // A dropped digit before the point still makes the number ten times larger; one
            // dropped after the point needs no such correction.
            ++scale;
        }
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && IsDigit(text[i]); ++i, digits = true) {
            if (significant < 15) {
                mantissa = mantissa * 10.0 + double(text[i] - '0');
                if (mantissa > 0.0) ++significant;
                --scale;
            }
        }
    }
    // Either side of the point may be empty, as in "5." or ".5", but a lone sign or point is
    // refused.
    if (!digits) return false;
    // An e starts an exponent when a digit, or a sign and a digit, follows it. "1e3" is 1000,
    // while "2em" is 2 with the unit "em".
    if (i + 1 < text.size() && (text[i] == 'e' || text[i] == 'E') &&
        (IsDigit(text[i + 1]) || ((text[i + 1] == '+' || text[i + 1] == '-') && i + 2 < text.size() &&
                                  IsDigit(text[i + 2])))) {
        ++i;
        bool exponentNegative = false;
        if (text[i] == '+' || text[i] == '-') exponentNegative = text[i++] == '-';
        int exponent = 0;
        // Further digits are consumed but no longer added, so the exponent stays at 9999 or below
        // and cannot overflow.
        for (; i < text.size() && IsDigit(text[i]); ++i)
            if (exponent < 1000) exponent = exponent * 10 + (text[i] - '0');
        scale += exponentNegative ? -exponent : exponent;
    }
    // Powers of ten beyond 10^22 are not exact in a double. A scale below that range is taken as 0
    // and one above it is refused, except that a zero mantissa is 0 with any exponent.
    if (scale < -22 || scale > 22) {
        if (mantissa != 0.0 && scale > 0) return false;  // far beyond any colour's range
        mantissa = 0.0;
        scale = 0;
    }
    double power = 1.0;
    for (int k = 0; k < (scale < 0 ? -scale : scale); ++k) power *= 10.0;  // exact to 10^22
    quantity.value = scale < 0 ? mantissa / power : mantissa * power;
    if (negative) quantity.value = -quantity.value;
    quantity.unit = text.substr(i);
    return true;
}

// A percentage such as "30%" as a fraction; false for anything else.
bool ReadPercentage(std::string_view text, double& fraction) {
    Quantity q;
    // The unit must be exactly the percent sign, so "30", "30 %" and "30%x" all fail.
    if (!ReadQuantity(text, q) || q.unit != "%") return false;
    fraction = q.value / 100.0;
    return true;
}

// What one argument of a colour function may be.
enum class Argument {
    Channel,    // rgb(): 0..255, or a percentage of 255
    Hue,        // degrees, or deg, grad, rad, turn
    Percent,    // hsl()'s saturation and lightness: 0..100, or a percentage
    Lightness,  // oklab() and oklch(): 0..1, or a percentage of 1
    Chroma,     // oklab()'s a and b and oklch()'s C: a number, or a percentage of 0.4
};

// Converts one argument to the scale that FromFunction expects for its kind. Values out of range
// still pass, as in rgb(300 0 0), and are held later by FromFunction; what fails here is text that
// is not a number or has a unit the kind does not take.
bool ReadArgument(std::string_view text, Argument kind, double& value) {
    if (SameWord(text, "none")) {
        value = 0.0;
        return true;
    }
    Quantity q;
    if (!ReadQuantity(text, q)) return false;
    const bool percent = q.unit == "%";
    // A percentage passes this test for a hue as well, and is turned away by the last branch of
    // the Hue case.
    if (!percent && !q.unit.empty() && kind != Argument::Hue) return false;
    switch (kind) {
        // 50% becomes 127.5 here, and FromFunction later rounds it to 128.
        case Argument::Channel: value = percent ? q.value / 100.0 * 255.0 : q.value; return true;
        // "50" and "50%" both give 0.5.
        case Argument::Percent: value = q.value / 100.0; return true;
        case Argument::Lightness: value = percent ? q.value / 100.0 : q.value; return true;
        case Argument::Chroma: value = percent ? q.value / 100.0 * 0.4 : q.value; return true;
        case Argument::Hue:
            if (q.unit.empty() || SameWord(q.unit, "deg")) value = q.value;
            else if (SameWord(q.unit, "grad")) value = q.value * 0.9;
            else if (SameWord(q.unit, "turn")) value = q.value * 360.0;
            else if (SameWord(q.unit, "rad")) value = q.value * (180.0 / 3.14159265358979323846);
            else return false;
            // Wraps the angle into one turn: -30 becomes 330 and 400 becomes 40.
            value = value - 360.0 * std::floor(value / 360.0);
            // A tiny negative angle can round to exactly 360 in the line above, which would fall
            // outside the half-open range.
            if (value >= 360.0) value = 0.0;
            return true;
    }
    return false;
}

double Held(double v, double low, double high) { return v < low ? low : (v > high ? high : v); }

struct ColourFunction {
    const char* name;
    Argument arguments[3];
    bool legacyCommas;  // also written with commas between the arguments
};
// The spellings rgba and hsla are accepted with three values; a fourth is refused in ParseFunction
// like any other alpha value.
constexpr ColourFunction kFunctions[] = {
    {"rgb", {Argument::Channel, Argument::Channel, Argument::Channel}, true},
    {"rgba", {Argument::Channel, Argument::Channel, Argument::Channel}, true},
    {"hsl", {Argument::Hue, Argument::Percent, Argument::Percent}, true},
    {"hsla", {Argument::Hue, Argument::Percent, Argument::Percent}, true},
    {"oklab", {Argument::Lightness, Argument::Chroma, Argument::Chroma}, false},
    {"oklch", {Argument::Lightness, Argument::Chroma, Argument::Hue}, false},
};

// Expects the name from the table, in lower case, and values already scaled by ReadArgument. The
// prefix tests take in rgba and hsla, and whatever is left after oklab is oklch.
Rgb FromFunction(const char* name, const double (&v)[3]) {
    const std::string_view kind(name);
    if (kind.substr(0, 3) == "rgb") {
        // Holding before rounding keeps the conversion to a byte in range: 300 becomes 255 and -5
        // becomes 0.
        auto channel = [](double c) { return std::uint8_t(std::floor(Held(c, 0.0, 255.0) + 0.5)); };
        return Rgb{channel(v[0]), channel(v[1]), channel(v[2])};
    }
    if (kind.substr(0, 3) == "hsl") return HslToRgb(Hsx{v[0], Held(v[1], 0.0, 1.0), Held(v[2], 0.0, 1.0)});
    const double lightness = Held(v[0], 0.0, 1.0);
    if (kind == "oklab") return OklabToRgbMapped(Oklab{lightness, v[1], v[2]});
    return OklchToRgb(Oklch{lightness, v[1] < 0.0 ? 0.0 : v[1], v[2]});
}

// The caller passes the index of an opening parenthesis in text, so text is not empty and back()
// may be read. The colour is written after every check has passed, so a failure leaves it alone.
bool ParseFunction(std::string_view text, std::size_t open, Rgb& colour, char* problem,
                   std::size_t capacity) {
    const std::string_view name = text.substr(0, open);
    const ColourFunction* function = nullptr;
    for (const ColourFunction& f : kFunctions)
        if (SameWord(name, f.name)) function = &f;
    const int shown = int(text.size());
    if (!function)
        return Fail(problem, capacity, "'%.*s' is not a colour function (rgb, hsl, oklch, oklab)",
                    shown, text.data());
    if (text.back() != ')')
        return Fail(problem, capacity, "'%.*s' does not end with ')'", shown, text.data());
    // Drops the name and both parentheses: "rgb(1 2 3)" has 10 characters with open at 3, which
    // leaves 5. The closing parenthesis checked above comes after open, so the length cannot go
    // below 0.
    const std::string_view inside = text.substr(open + 1, text.size() - open - 2);
    // The arguments, split at blanks, commas and the slash before an alpha value.
    std::string_view parts[8];
    int count = 0;
    int commas = 0;
    bool alpha = false;
    std::size_t start = 0;
    // Goes one step past the end, where an imagined blank closes the last value like the others.
    for (std::size_t i = 0; i <= inside.size(); ++i) {
        const char c = i < inside.size() ? inside[i] : ' ';
        if (!IsBlank(c) && c != ',' && c != '/') continue;
        // Separators that follow one another, such as a comma and a blank, produce no empty value.
        if (i > start) {
            if (count == 8) return Fail(problem, capacity, "'%.*s' has too many values", shown, text.data());
            parts[count++] = inside.substr(start, i - start);
        }
        commas += c == ',';
        alpha = alpha || c == '/';
        start = i + 1;
    }
    // Tested before the count, so that both "rgb(1 2 3 / 50%)" and "rgba(1, 2, 3, 0.5)" get the
    // message about alpha rather than one about the number of values.
    if (alpha || count == 4)
        return Fail(problem, capacity,
                    "'%.*s' has an alpha value, but palette colours are opaque; leave it out",
                    shown, text.data());
    if (count != 3)
        return Fail(problem, capacity, "'%.*s' takes three values, not %d", shown, text.data(), count);
    // No commas suits every function; exactly two suit the rgb and hsl families. "rgb(1, 2 3)" has
    // one and is refused.
    if (commas != 0 && !(function->legacyCommas && commas == 2))
        return Fail(problem, capacity, "'%.*s': separate the values with blanks%s", shown, text.data(),
                    function->legacyCommas ? " or with two commas" : "");
    double values[3];
    for (int k = 0; k < 3; ++k) {
        if (!ReadArgument(parts[k], function->arguments[k], values[k]))
            return Fail(problem, capacity, "'%.*s': '%.*s' is not a value it takes", shown, text.data(),
                        int(parts[k].size()), parts[k].data());
    }
    colour = FromFunction(function->name, values);
    return true;
}

}  // namespace

// Surrounding blanks are ignored here, since ParseColour accepts none. The colour is changed on
// success alone.
bool ParseCssColour(std::string_view text, Rgb& colour, char* problem, std::size_t capacity) {
    text = Trimmed(text);
    const int shown = int(text.size());
    const std::size_t open = text.find('(');
    if (open != std::string_view::npos) return ParseFunction(text, open, colour, problem, capacity);
    if (ParseColour(text, colour)) return true;
    // The text has failed by now; the rest just picks the more helpful message. digits is the
    // length without a leading #.
    const std::size_t digits = text.size() - (!text.empty() && text[0] == '#' ? 1 : 0);
    bool hex = digits > 0;
    for (std::size_t i = text.size() - digits; i < text.size(); ++i) {
        const char c = Lower(text[i]);
        hex = hex && (IsDigit(c) || (c >= 'a' && c <= 'f'));
    }
    // Eight hex digits, with or without #, or four after # are read as a colour with alpha. Four
    // bare ones such as "cafe" get the general message.
    if (SameWord(text, "transparent") || (hex && (digits == 8 || (digits == 4 && text[0] == '#'))))
        return Fail(problem, capacity, "'%.*s' has an alpha value, but palette colours are opaque; leave it out",
                    shown, text.data());
    return Fail(problem, capacity,
                "'%.*s' is not a colour (#rrggbb, rrggbb, #rgb, a CSS name, or rgb(), hsl(), "
                "oklch() or oklab())",
                shown, text.data());
}

namespace {

// One item of the list as written: a colour with up to two positions (< 0: none), or a hint.
struct WrittenItem {
    bool hint = false;
    Rgb colour{};
    // A hint keeps its place in the first element.
    double positions[2] = {-1.0, -1.0};
    int positionCount = 0;
};

// Expects a trimmed item and a fresh record, because positions are appended from positionCount on.
// "red 10% 30%" gives the colour red with the positions 0.1 and 0.3.
bool ReadItem(std::string_view item, WrittenItem& written, char* problem, std::size_t capacity) {
    const int shown = int(item.size());
    if (item.empty()) return Fail(problem, capacity, "an empty item: a colour is missing between two commas");
    double fraction = 0.0;
    if (ReadPercentage(item, fraction)) {
        written.hint = true;
        written.positions[0] = fraction;
        written.positionCount = 1;
    } else {
        // The colour runs to its closing parenthesis, or else to the first blank.
        std::size_t end = item.find('(');
        if (end != std::string_view::npos) {
            end = item.find(')', end);
            // Without a closing parenthesis the whole item is passed on, so that ParseFunction can
            // report what is missing.
            end = end == std::string_view::npos ? item.size() : end + 1;
        } else {
            end = 0;
            while (end < item.size() && !IsBlank(item[end])) ++end;
        }
        if (!ParseCssColour(item.substr(0, end), written.colour, problem, capacity)) return false;
        std::string_view rest = Trimmed(item.substr(end));
        while (!rest.empty()) {
            std::size_t cut = 0;
            while (cut < rest.size() && !IsBlank(rest[cut])) ++cut;
            const std::string_view word = rest.substr(0, cut);
            // Checked before the store below, which would otherwise run past the two-element
            // array.
            if (written.positionCount == 2)
                return Fail(problem, capacity, "'%.*s': a colour takes at most two positions", shown, item.data());
            if (!ReadPercentage(word, fraction))
                return Fail(problem, capacity, "'%.*s': '%.*s' is not a position (a percentage such as 30%%)",
                            shown, item.data(), int(word.size()), word.data());
            written.positions[written.positionCount++] = fraction;
            rest = Trimmed(rest.substr(cut));
        }
    }
    // Covers hints as well. Negative values have to be stopped here because ParseStopList takes a
    // position below 0 to mean that none was written.
    for (int k = 0; k < written.positionCount; ++k) {
        if (written.positions[k] < 0.0 || written.positions[k] > 1.0)
            return Fail(problem, capacity, "'%.*s': a position is from 0%% to 100%%", shown, item.data());
    }
    return true;
}

}  // namespace

// Works in three stages: read and check the items, unfold them into stops, then fix up the
// positions. The list is emptied first and filled after the last check, so a failure leaves it
// empty.
bool ParseStopList(std::string_view text, StopList& list, char* problem, std::size_t capacity) {
    list = StopList{};
    WrittenItem items[2 * kMostListColours + 1];
    int itemCount = 0;
    int colours = 0;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // An imagined comma after the text closes the last item. Empty text therefore yields one
        // empty item and its message.
        const char c = i < text.size() ? text[i] : ',';
        if (c == '(') ++depth;
        // A stray closing parenthesis must not take the depth below 0, or an opening one after it
        // would no longer protect its commas.
        if (c == ')' && depth > 0) --depth;
        // Commas inside parentheses belong to a colour function. The end of the text closes the
        // item even when a parenthesis is still open, so "red, rgb(1,2" has its second item
        // reported rather than lost.
        if (c != ',' || (depth > 0 && i < text.size())) continue;
        if (itemCount == int(sizeof items / sizeof items[0]))
            return Fail(problem, capacity, "a stop list takes %d to %d colours", kFewestListColours,
                        kMostListColours);
        WrittenItem& item = items[itemCount];
        if (!ReadItem(Trimmed(text.substr(start, i - start)), item, problem, capacity)) return false;
        // Refuses a hint at the start or right after another hint; one at the end shows up after
        // the loop.
        if (item.hint && (itemCount == 0 || items[itemCount - 1].hint))
            return Fail(problem, capacity, "a hint (a bare percentage) stands between two colours");
        colours += item.hint ? 0 : 1;
        ++itemCount;
        start = i + 1;
    }
    // The loop reads at least one item before it ends, so this index is valid.
    if (items[itemCount - 1].hint)
        return Fail(problem, capacity, "a hint (a bare percentage) stands between two colours");
    if (colours < kFewestListColours || colours > kMostListColours)
        return Fail(problem, capacity, "a stop list takes %d to %d colours, not %d", kFewestListColours,
                    kMostListColours, colours);

    // The stops, each hint kept with the stop before it; < 0 marks a missing position.
    double hints[2 * kMostListColours];
    int count = 0;
    for (int k = 0; k < itemCount; ++k) {
        const WrittenItem& item = items[k];
        if (item.hint) {
            // A hint cannot come first, so there is a stop before it. After a colour with two
            // positions it belongs to the second of its stops.
            hints[count - 1] = item.positions[0];
            list.placed = true;
            continue;
        }
        // A colour with two positions becomes two stops of the same colour, which is why the stop
        // arrays allow for twice the number of colours.
        const int stops = item.positionCount == 2 ? 2 : 1;
        for (int s = 0; s < stops; ++s) {
            list.stops[count] = PlacedStop{item.colour, item.positions[s], -1.0};
            hints[count] = -1.0;
            ++count;
        }
        list.placed = list.placed || item.positionCount > 0;
    }
    list.count = count;
    list.colourCount = colours;

    // CSS's fix-up: the ends default to 0% and 100%; nothing, hint or stop, comes before the
    // furthest place written earlier; a run without places is spread evenly between the
    // places around it.
    PlacedStop* stops = list.stops;
    if (stops[0].position < 0.0) stops[0].position = 0.0;
    if (stops[count - 1].position < 0.0) stops[count - 1].position = 1.0;
    // For "red 50%, blue 20%, green" blue is raised to 0.5 and green stands at 1.
    double furthest = 0.0;
    for (int k = 0; k < count; ++k) {
        if (stops[k].position >= 0.0) {
            if (stops[k].position < furthest) stops[k].position = furthest;
            furthest = stops[k].position;
        }
        // Checked after the stop of the same index because the hint was written after it, and the
        // stops that follow may not fall before the hint.
        if (hints[k] >= 0.0) {
            if (hints[k] < furthest) hints[k] = furthest;
            furthest = hints[k];
        }
    }
    for (int k = 1; k < count; ++k) {
        // The first stop has a position and earlier runs are already filled, so the stop before k
        // is placed whenever a gap starts here.
        if (stops[k].position >= 0.0) continue;
        // The search ends inside the array because the last stop was given a position above.
        int next = k;
        while (stops[next].position < 0.0) ++next;
        const double from = stops[k - 1].position;
        // Two unplaced stops between 0 and 0.9 divide the gap in three: step is 0.3 and they land
        // at 0.3 and 0.6.
        const double step = (stops[next].position - from) / double(next - k + 1);
        for (int j = k; j < next; ++j) stops[j].position = from + step * double(j - k + 1);
        k = next;
    }
    // A hint stays between its two stops, so that a stop placed after it by the even spread
    // cannot leave it behind.
    for (int k = 0; k + 1 < count; ++k) {
        if (hints[k] < 0.0) continue;
        const double low = stops[k].position;
        const double high = stops[k + 1].position;
        // The hint is stored as a fraction of the gap: with stops at 0.2 and 0.6, a hint at 0.3
        // becomes 0.25. Two stops at the same place would divide by 0 and get the middle instead.
        stops[k].hint = high > low ? (Held(hints[k], low, high) - low) / (high - low) : 0.5;
    }
    return true;
}

// A list with neither positions nor hints is spread by SpreadStops, the way the presets are, and
// the positions the parser filled in are not used. Any written position or hint selects PlaceStops
// instead.
void ApplyStopList(Palette& palette, const StopList& list, Blend blend) {
    if (!list.placed) {
        Rgb colours[2 * kMostListColours];
        for (int k = 0; k < list.count; ++k) colours[k] = list.stops[k].colour;
        SpreadStops(palette, colours, list.count, blend);
        return;
    }
    PlaceStops(palette, list.stops, list.count, blend);
}
