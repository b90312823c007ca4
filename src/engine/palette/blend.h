// The colour spaces two colours are joined in, and the conversions and hue paths behind
// them. Every result is the same bit for bit on every build: the angles, logarithms and
// powers are computed here from the basic operations, as the OKLab code computes its roots.
#pragma once

#include <string_view>

#include "palette/oklab.h"
#include "palette/palette.h"

struct BlendRow {
    const char* name;  // the word mirvo-cli --blend and the settings file's Blend= take
    Blend blend;
};
extern const BlendRow kBlends[];
extern const int kBlendCount;
// Exact, case-sensitive name; nullptr when there is none.
const BlendRow* FindBlend(std::string_view name);
const char* BlendName(Blend blend);

// Which way round the hue circle a hue blend goes from its first hue to its second.
enum class HuePath { Shorter, Longer, Increasing, Decreasing };

// The difference second - first that a blend along `path` covers, for hues in [0, 360):
// shorter within [-180, 180], longer 0 or of magnitude [180, 360), increasing [0, 360),
// decreasing (-360, 0].
double HueDifference(double first, double second, HuePath path);

// Lightness 0..1, chroma >= 0 and hue in degrees [0, 360), OKLab's polar form.
struct Oklch {
    double lightness;
    double chroma;
    double hue;
};
// Hue, saturation and lightness or value: hue in degrees [0, 360), the others 0..1.
struct Hsx {
    double hue;
    double saturation;
    double third;  // lightness for HSL, value for HSV
};

// Below this chroma a colour is a grey, whose hue says nothing (sRGB's greys come out of
// the OKLab matrices with a chroma of about 1e-8, the nearest colour that is not one
// with about 2e-3).
constexpr double kAchromaticChroma = 1e-4;

Oklch OklabToOklch(Oklab colour);
Oklab OklchToOklab(Oklch colour);
Hsx RgbToHsl(Rgb colour);
Rgb HslToRgb(Hsx colour);
Hsx RgbToHsv(Rgb colour);
Rgb HsvToRgb(Hsx colour);

// An OKLCH colour in sRGB: inside the gamut as it is, outside it with its chroma reduced by
// binary search until clipping the channels moves it less than 0.02 in OKLab (the mapping
// CSS colours use), so that hue and lightness are kept rather than the channels clipped.
Rgb OklchToRgb(Oklch colour);
// The same mapping for an OKLab colour.
Rgb OklabToRgbMapped(Oklab colour);

// The two ends of a blend, converted once for the many colours between them.
struct BlendEnds {
    Blend blend;
    Rgb from, to;
    Oklab labFrom, labTo;  // OKLab
    Oklch lchFrom, lchTo;  // the OKLCH blends, with an achromatic end's hue already taken
    Hsx hsxFrom, hsxTo;    // HSL or HSV, likewise
};
BlendEnds PrepareBlend(Rgb from, Rgb to, Blend blend);
// The colour at t (0..1) of the way from one end to the other. An achromatic end takes the
// other end's hue, so that a blend to white or grey keeps one hue all the way.
Rgb BlendAt(const BlendEnds& ends, double t);
Rgb BlendColours(Rgb from, Rgb to, double t, Blend blend);

// x^y for x >= 0, from this file's own logarithm and exponential.
double Power(double x, double y);
double NaturalLog(double x);  // x > 0
