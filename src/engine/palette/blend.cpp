// Blends in RGB, OKLab, OKLCH, HSL and HSV, the hue paths, the gamut mapping, and the
// elementary functions they need, built from operations that every IEEE build rounds alike.
#include "palette/blend.h"

#include <cmath>

// Compiled with the exact-float options of the OKLab code, for the same reason: a fused
// multiply-add, or the x87's wider registers, would round some results differently.
#ifdef __clang__
#pragma STDC FP_CONTRACT OFF
#endif

// Turns two sRGB colours and a blend kind into the colour at a fraction t between them.
// PrepareBlend converts both ends into the space of the blend and settles the hue of an achromatic
// end; BlendAt must then be given that result, since it reads just the fields filled for the kind
// stored in it, mixes them and converts back to bytes. The OKLCH kinds share one set of ends and
// differ only in the HuePath chosen while mixing, and they return through the chroma search in
// OklchToRgb. Hues are held in degrees throughout, and nothing here keeps state between calls.
const BlendRow kBlends[] = {
    {"rgb", Blend::Rgb},
    {"oklab", Blend::Oklab},
    {"oklch", Blend::Oklch},
    {"oklch-longer", Blend::OklchLonger},
    {"oklch-increasing", Blend::OklchIncreasing},
    {"oklch-decreasing", Blend::OklchDecreasing},
    {"hsl", Blend::Hsl},
    {"hsv", Blend::Hsv},
};
const int kBlendCount = int(sizeof kBlends / sizeof kBlends[0]);

const BlendRow* FindBlend(std::string_view name) {
    for (const BlendRow& row : kBlends)
        if (name == row.name) return &row;
    return nullptr;
}

const char* BlendName(Blend blend) {
    for (const BlendRow& row : kBlends)
        if (row.blend == blend) return row.name;
    // A value with no row gets the first row's name, so callers never receive a null pointer.
    return kBlends[0].name;
}

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLn2 = 0.69314718055994530942;
constexpr double kDegrees = 180.0 / kPi;

// Series with a fixed number of terms over a reduced argument: each is far past the last
// bit of a double, so the count is safe rather than tuned.
double SinSeries(double r) {  // |r| <= pi/4
    const double r2 = r * r;
    double sum = 1.0;
    // Nested from the innermost term outwards, so the divisors build the factorials: the last pass
    // divides by 2 * 3, giving 1 - r^2/6 + ...
    for (int k = 12; k >= 1; --k) sum = 1.0 - sum * r2 / double((2 * k) * (2 * k + 1));
    return r * sum;
}

double CosSeries(double r) {  // |r| <= pi/4
    const double r2 = r * r;
    double sum = 1.0;
    for (int k = 12; k >= 1; --k) sum = 1.0 - sum * r2 / double((2 * k - 1) * (2 * k));
    return sum;
}

// Sine and cosine of an angle in degrees: the quarter turn is found in degrees, where the
// reduction is exact, and only the remainder of at most 45 degrees goes into radians.
void SinCosDegrees(double degrees, double& sine, double& cosine) {
    // floor rather than truncation, so negative angles also land in the first turn: -90 becomes
    // 270.
    double turns = degrees - 360.0 * std::floor(degrees / 360.0);
    // Adding 45 picks the nearest quarter turn, which leaves a remainder of either sign. 100
    // degrees gives quarter 1 and remainder 10; 350 gives quarter 4 and remainder -10, and the
    // mask below folds 4 back to 0.
    const double quarter = std::floor((turns + 45.0) / 90.0);
    const double r = (turns - 90.0 * quarter) / kDegrees;
    const double s = SinSeries(r);
    const double c = CosSeries(r);
    switch (int(quarter) & 3) {
        case 0: sine = s; cosine = c; break;
        case 1: sine = c; cosine = -s; break;
        case 2: sine = -s; cosine = -c; break;
        default: sine = -c; cosine = s; break;
    }
}

// atan(x) for 0 <= x <= 1: two halvings of the angle (atan x = 2 atan(x / (1 + sqrt(1 + x^2))))
// bring x under 0.2, where the series converges fast.
double ArcTangent(double x) {
    // At the largest input, 1, the two passes give about 0.414 and then 0.199. The factor 4 in the
    // return undoes both halvings.
    for (int i = 0; i < 2; ++i) x = x / (1.0 + std::sqrt(1.0 + x * x));
    const double x2 = x * x;
    double sum = 0.0;
    for (int k = 24; k >= 1; --k) sum = 1.0 / double(2 * k + 1) - x2 * sum;
    return 4.0 * (x - x * x2 * sum);
}

// The angle of (x, y) in degrees, [0, 360).
double AngleDegrees(double y, double x) {
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    // Without this the division below would be 0 / 0; a colour with no chroma gets hue 0.
    if (ax == 0.0 && ay == 0.0) return 0.0;
    // Dividing the smaller magnitude by the larger keeps the argument within ArcTangent's 0..1;
    // past 45 degrees the complement is taken. The signs are then restored by reflection: (-1, -1)
    // goes from 45 to 135 to 225.
    double angle = ay <= ax ? ArcTangent(ay / ax) : kPi / 2 - ArcTangent(ax / ay);
    if (x < 0.0) angle = kPi - angle;
    double degrees = angle * kDegrees;
    if (y < 0.0) degrees = 360.0 - degrees;
    // For a tiny negative y the subtraction can round to exactly 360, which has to become 0.
    return degrees >= 360.0 ? degrees - 360.0 : degrees;
}

double Exponential(double x) {
    // Splits e^x into 2^k * e^r. For x = 1, k is 1 and r about 0.307; the series gives about 1.359
    // and ldexp doubles it to 2.718.
    const double k = std::floor(x / kLn2 + 0.5);
    const double r = x - k * kLn2;  // |r| <= ln 2 / 2, up to the rounding of k * ln 2
    double sum = 1.0;
    for (int n = 24; n >= 1; --n) sum = 1.0 + sum * r / double(n);
    return std::ldexp(sum, int(k));
}

double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

std::uint8_t Channel255(double encoded) {
    // Clamping first keeps the integer within a byte, and adding 0.5 rounds to nearest: 0.5 gives
    // 128.
    return std::uint8_t(int(Clamp01(encoded) * 255.0 + 0.5));
}

double Normalised(double hue) {
    const double turned = hue - 360.0 * std::floor(hue / 360.0);
    // A hue just below zero, such as -1e-20, rounds to 360 when the turn is added.
    return turned >= 360.0 ? 0.0 : turned;
}

double Mix(double a, double b, double t) { return a + (b - a) * t; }

HuePath PathOf(Blend blend) {
    switch (blend) {
        case Blend::OklchLonger: return HuePath::Longer;
        case Blend::OklchIncreasing: return HuePath::Increasing;
        case Blend::OklchDecreasing: return HuePath::Decreasing;
        default: return HuePath::Shorter;
    }
}

// An end whose colour is achromatic has no hue of its own (it is powerless) and takes the
// other end's.
void TakePowerlessHue(double& first, bool firstPowerless, double& second, bool secondPowerless) {
    // If both ends are powerless, both keep the hue they came with.
    if (firstPowerless && !secondPowerless) first = second;
    if (secondPowerless && !firstPowerless) second = first;
}

// A hue along the path from `first` to `second`.
double MixHue(double first, double second, double t, HuePath path) {
    // From 350 to 10 by the shorter path the difference is 20, so t = 0.5 reaches 360, which wraps
    // to 0.
    return Normalised(first + HueDifference(first, second, path) * t);
}

bool InGamut(const LinearRgb& c) {
    // The bounds have no tolerance, so a channel that rounding pushes just past 1 counts as
    // outside; OklchToRgb then settles it by its first clip, without a search.
    return c.red >= 0.0 && c.red <= 1.0 && c.green >= 0.0 && c.green <= 1.0 && c.blue >= 0.0 &&
           c.blue <= 1.0;
}

LinearRgb Clipped(const LinearRgb& c) {
    return LinearRgb{Clamp01(c.red), Clamp01(c.green), Clamp01(c.blue)};
}

double DeltaEok(const Oklab& x, const Oklab& y) {
    const double dl = x.lightness - y.lightness;
    const double da = x.a - y.a;
    const double db = x.b - y.b;
    return std::sqrt(dl * dl + da * da + db * db);
}

Rgb Encoded(const LinearRgb& c) {
    return Rgb{Channel255(LinearToSrgb(Clamp01(c.red))), Channel255(LinearToSrgb(Clamp01(c.green))),
               Channel255(LinearToSrgb(Clamp01(c.blue)))};
}

// Fills in only the hue and hands back the extremes, from which the callers work out saturation
// and the third component. Equal channels give hue 0.
Hsx HueOf(Rgb colour, double& maximum, double& minimum) {
    const double r = colour.red / 255.0;
    const double g = colour.green / 255.0;
    const double b = colour.blue / 255.0;
    maximum = r > g ? (r > b ? r : b) : (g > b ? g : b);
    minimum = r < g ? (r < b ? r : b) : (g < b ? g : b);
    const double d = maximum - minimum;
    double hue = 0.0;
    if (d > 0.0) {
        // Exact comparison works because maximum is a copy of one of the three. On a tie the
        // branches agree: yellow gives 1 here and 2 - 1 in the green branch, both 60 degrees.
        if (maximum == r) {
            // The added 6 keeps hues between magenta and red positive: (255, 0, 51) gives -0.2 + 6
            // = 5.8, or 348 degrees.
            hue = (g - b) / d + (g < b ? 6.0 : 0.0);
        } else if (maximum == g) {
            hue = (b - r) / d + 2.0;
        } else {
            hue = (r - g) / d + 4.0;
        }
    }
    return Hsx{Normalised(hue * 60.0), 0.0, 0.0};
}

}  // namespace

double NaturalLog(double x) {
    int exponent = 0;
    double m = std::frexp(x, &exponent);  // 0.5 <= m < 1
    // Moving m into about 0.707..1.414 centres it on 1, so z stays small. It also makes the
    // logarithm of 1 exactly 0: frexp gives 0.5 and exponent 1, which become 1 and 0.
    if (m < 0.70710678118654752440) {
        m = m * 2.0;
        --exponent;
    }
    // ln m = 2 atanh z with z = (m - 1) / (m + 1), |z| < 0.172.
    const double z = (m - 1.0) / (m + 1.0);
    const double z2 = z * z;
    double sum = 0.0;
    for (int k = 20; k >= 1; --k) sum = 1.0 / double(2 * k + 1) + z2 * sum;
    return double(exponent) * kLn2 + 2.0 * (z + z * z2 * sum);
}

double Power(double x, double y) {
    // Zero must be answered before the logarithm, because NaturalLog's finite series would return
    // an ordinary number for it rather than minus infinity.
    if (x == 0.0) return y > 0.0 ? 0.0 : 1.0;
    // These cases return exact results that the trip through logarithm and exponential could
    // round.
    if (x == 1.0 || y == 0.0) return 1.0;
    if (y == 1.0) return x;
    return Exponential(y * NaturalLog(x));
}

double HueDifference(double first, double second, HuePath path) {
    double d = second - first;
    switch (path) {
        case HuePath::Shorter:
            // At most one turn is added or removed, so both hues must already be in [0, 360). A
            // difference of exactly 180 either way is kept, so its sign decides the direction.
            if (d > 180.0) d -= 360.0;
            else if (d < -180.0) d += 360.0;
            break;
        case HuePath::Longer:
            // From 10 to 50 the difference 40 becomes -320. Equal hues stay at 0 rather than
            // making a full turn.
            if (d > 0.0 && d < 180.0) d -= 360.0;
            else if (d < 0.0 && d > -180.0) d += 360.0;
            break;
        case HuePath::Increasing:
            if (d < 0.0) d += 360.0;
            break;
        case HuePath::Decreasing:
            if (d > 0.0) d -= 360.0;
            break;
    }
    return d;
}

Oklch OklabToOklch(Oklab c) {
    return Oklch{c.lightness, std::sqrt(c.a * c.a + c.b * c.b), AngleDegrees(c.b, c.a)};
}

Oklab OklchToOklab(Oklch c) {
    double sine = 0.0, cosine = 0.0;
    SinCosDegrees(c.hue, sine, cosine);
    return Oklab{c.lightness, c.chroma * cosine, c.chroma * sine};
}

Rgb OklchToRgb(Oklch colour) {
    if (colour.lightness >= 1.0) return Rgb{255, 255, 255};
    if (colour.lightness <= 0.0) return Rgb{0, 0, 0};
    // A negative chroma would point to the opposite hue.
    if (colour.chroma < 0.0) colour.chroma = 0.0;
    const LinearRgb origin = OklabToLinearSrgb(OklchToOklab(colour));
    if (InGamut(origin)) return Encoded(origin);
    constexpr double kJnd = 0.02;
    constexpr double kEpsilon = 0.0001;
    Oklch current = colour;
    LinearRgb clipped = Clipped(origin);
    double e = DeltaEok(LinearSrgbToOklab(clipped), OklchToOklab(current));
    if (e < kJnd) return Encoded(clipped);
    double minimum = 0.0;
    double maximum = colour.chroma;
    // While this holds, a candidate inside the gamut raises the lower bound without being
    // measured. Once a candidate outside it clips by less than kJnd and becomes the lower bound,
    // later candidates are judged by that distance alone.
    bool minimumInGamut = true;
    // The lower bound is a chroma that is acceptable, the upper one a chroma whose clipping moves
    // the colour by kJnd or more. Each pass halves the gap, so a chroma of 0.4 needs at most 12.
    while (maximum - minimum > kEpsilon) {
        current.chroma = (minimum + maximum) / 2.0;
        const Oklab lab = OklchToOklab(current);
        const LinearRgb linear = OklabToLinearSrgb(lab);
        if (minimumInGamut && InGamut(linear)) {
            minimum = current.chroma;
            continue;
        }
        clipped = Clipped(linear);
        e = DeltaEok(LinearSrgbToOklab(clipped), lab);
        if (e < kJnd) {
            // A distance just under the limit, such as 0.01995, means hardly more chroma could be
            // kept, so the search ends early.
            if (kJnd - e < kEpsilon) return Encoded(clipped);
            minimumInGamut = false;
            minimum = current.chroma;
        } else {
            maximum = current.chroma;
        }
    }
    // Holds the last candidate that was clipped, which need not be the last one tried.
    return Encoded(clipped);
}

Rgb OklabToRgbMapped(Oklab colour) { return OklchToRgb(OklabToOklch(colour)); }

Hsx RgbToHsl(Rgb colour) {
    double maximum = 0.0, minimum = 0.0;
    Hsx hsl = HueOf(colour, maximum, minimum);
    const double lightness = (maximum + minimum) / 2.0;
    const double d = maximum - minimum;
    // The divisor is the widest channel spread possible at this lightness, 0.5 at 0.75 for
    // example; it is zero for black and white, hence the test.
    hsl.saturation = (lightness == 0.0 || lightness == 1.0)
                         ? 0.0
                         : d / (1.0 - std::fabs(2.0 * lightness - 1.0));
    hsl.third = lightness;
    return hsl;
}

Rgb HslToRgb(Hsx c) {
    // How far the channels may swing to either side of the lightness.
    const double a = c.saturation * (c.third < 1.0 - c.third ? c.third : 1.0 - c.third);
    auto f = [&](double n) {
        // Positions on a circle of 12 steps, 30 degrees each. For pure red, hue 0 at lightness
        // 0.5, the red offset 0 gives m = -1 and 255, while offsets 8 and 4 give m = 1 and 0.
        double k = n + c.hue / 30.0;
        k = k - 12.0 * std::floor(k / 12.0);
        double m = k - 3.0 < 9.0 - k ? k - 3.0 : 9.0 - k;
        if (m > 1.0) m = 1.0;
        if (m < -1.0) m = -1.0;
        return Channel255(c.third - a * m);
    };
    return Rgb{f(0.0), f(8.0), f(4.0)};
}

Hsx RgbToHsv(Rgb colour) {
    double maximum = 0.0, minimum = 0.0;
    Hsx hsv = HueOf(colour, maximum, minimum);
    // Black has no maximum to divide by.
    hsv.saturation = maximum == 0.0 ? 0.0 : (maximum - minimum) / maximum;
    hsv.third = maximum;
    return hsv;
}

Rgb HsvToRgb(Hsx c) {
    auto f = [&](double n) {
        double k = n + c.hue / 60.0;
        k = k - 6.0 * std::floor(k / 6.0);
        // m is how far the channel drops from the value towards its lowest level. At hue 30 with
        // full saturation and value, green has k = 3.5 and m = 0.5, giving 128.
        double m = k < 4.0 - k ? k : 4.0 - k;
        if (m > 1.0) m = 1.0;
        if (m < 0.0) m = 0.0;
        return Channel255(c.third - c.third * c.saturation * m);
    };
    return Rgb{f(5.0), f(3.0), f(1.0)};
}

BlendEnds PrepareBlend(Rgb from, Rgb to, Blend blend) {
    // The fields of the other spaces stay empty, and the kind is stored with the ends so that
    // BlendAt picks the matching ones.
    BlendEnds ends{blend, from, to, {}, {}, {}, {}, {}, {}};
    switch (blend) {
        case Blend::Rgb:
            break;
        case Blend::Oklab:
            ends.labFrom = RgbToOklab(from);
            ends.labTo = RgbToOklab(to);
            break;
        case Blend::Hsl:
        case Blend::Hsv: {
            const bool hsl = blend == Blend::Hsl;
            ends.hsxFrom = hsl ? RgbToHsl(from) : RgbToHsv(from);
            ends.hsxTo = hsl ? RgbToHsl(to) : RgbToHsv(to);
            // Testing for exactly 0 is enough here, since equal bytes give equal extremes; the
            // OKLCH chroma below carries rounding from the matrices and needs a threshold.
            TakePowerlessHue(ends.hsxFrom.hue, ends.hsxFrom.saturation == 0.0, ends.hsxTo.hue,
                             ends.hsxTo.saturation == 0.0);
            break;
        }
        default:
            ends.lchFrom = OklabToOklch(RgbToOklab(from));
            ends.lchTo = OklabToOklch(RgbToOklab(to));
            TakePowerlessHue(ends.lchFrom.hue, ends.lchFrom.chroma < kAchromaticChroma,
                             ends.lchTo.hue, ends.lchTo.chroma < kAchromaticChroma);
            break;
    }
    return ends;
}

Rgb BlendAt(const BlendEnds& ends, double t) {
    switch (ends.blend) {
        case Blend::Rgb: {
            auto channel = [t](std::uint8_t a, std::uint8_t b) {
                // The step is truncated towards zero, not rounded, so direction matters: halfway
                // from 10 to 13 is 11, but from 13 to 10 it is 12. At t = 1 the far end is reached
                // exactly.
                return std::uint8_t(int(a) + int(double(int(b) - int(a)) * t));
            };
            return Rgb{channel(ends.from.red, ends.to.red), channel(ends.from.green, ends.to.green),
                       channel(ends.from.blue, ends.to.blue)};
        }
        case Blend::Oklab: {
            const Oklab& a = ends.labFrom;
            const Oklab& b = ends.labTo;
            return OklabToRgb(
                Oklab{Mix(a.lightness, b.lightness, t), Mix(a.a, b.a, t), Mix(a.b, b.b, t)});
        }
        case Blend::Hsl:
        case Blend::Hsv: {
            const Hsx& a = ends.hsxFrom;
            const Hsx& b = ends.hsxTo;
            const Hsx mixed{MixHue(a.hue, b.hue, t, HuePath::Shorter),
                            Mix(a.saturation, b.saturation, t), Mix(a.third, b.third, t)};
            return ends.blend == Blend::Hsl ? HslToRgb(mixed) : HsvToRgb(mixed);
        }
        default: {
            const Oklch& a = ends.lchFrom;
            const Oklch& b = ends.lchTo;
            // Mixing chroma and hue separately can leave the gamut even between two sRGB colours,
            // so the result goes through the mapping.
            return OklchToRgb(Oklch{Mix(a.lightness, b.lightness, t), Mix(a.chroma, b.chroma, t),
                                    MixHue(a.hue, b.hue, t, PathOf(ends.blend))});
        }
    }
}

Rgb BlendColours(Rgb from, Rgb to, double t, Blend blend) {
    // Converts both ends on each call; for many values of t, keep one BlendEnds and call BlendAt.
    return BlendAt(PrepareBlend(from, to, blend), t);
}
