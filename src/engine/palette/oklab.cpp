// OKLab conversions and the perceptual ramp, built from the four basic operations, square
// roots and exact power-of-two scalings, which every IEEE build rounds alike.
#include "palette/oklab.h"

#include <cmath>

// Compiled with the exact-float options of the RGB ramp: a fused multiply-add, or the x87's
// wider registers, would round some products differently on one build than on another.
#ifdef __clang__
#pragma STDC FP_CONTRACT OFF
#endif

namespace {

// x^(1/n) for n = 3 or 5, x > 0. frexp and ldexp only move the exponent, so they are exact;
// Newton's steps from a fixed start, a fixed number of times, leave nothing to a library.
double Root(double x, int n) {
    int exponent = 0;
    double mantissa = std::frexp(x, &exponent);  // 0.5 <= mantissa < 1
    int remainder = exponent % n;
    if (remainder < 0) remainder += n;
    mantissa = std::ldexp(mantissa, remainder);  // 0.5 <= mantissa < 2^(n-1)
    const int scale = (exponent - remainder) / n;
    double y = 1.2;
    // From 1.2 every mantissa's root is reached to the last bit within these steps; the
    // later ones change nothing, which keeps the count safe rather than tuned.
    for (int step = 0; step < 12; ++step) {
        double power = y;
        for (int k = 2; k < n; ++k) power = power * y;  // y^(n-1)
        y = (double(n - 1) * y + mantissa / power) / double(n);
    }
    return std::ldexp(y, scale);
}

double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

}  // namespace

double CubeRoot(double x) {
    if (x == 0.0) return 0.0;
    return x < 0.0 ? -Root(-x, 3) : Root(x, 3);
}

double SrgbToLinear(double encoded) {
    if (encoded <= 0.04045) return encoded / 12.92;
    const double t = (encoded + 0.055) / 1.055;
    const double square = t * t;
    return square * Root(square, 5);  // t^2.4 = t^2 * (t^2)^(1/5)
}

double LinearToSrgb(double linear) {
    if (linear <= 0.0031308) return linear * 12.92;
    // linear^(1/2.4) = (linear^5)^(1/12), and a twelfth root is a cube root and two square
    // roots, which IEEE arithmetic rounds exactly.
    const double fifth = linear * linear * linear * linear * linear;
    return 1.055 * std::sqrt(std::sqrt(CubeRoot(fifth))) - 0.055;
}

namespace {

Oklab FromLms(double l, double m, double s) {
    const double l3 = CubeRoot(l);
    const double m3 = CubeRoot(m);
    const double s3 = CubeRoot(s);
    return Oklab{0.2104542553 * l3 + 0.7936177850 * m3 - 0.0040720468 * s3,
                 1.9779984951 * l3 - 2.4285922050 * m3 + 0.4505937099 * s3,
                 0.0259040371 * l3 + 0.7827717662 * m3 - 0.8086757660 * s3};
}

}  // namespace

Oklab LinearSrgbToOklab(LinearRgb c) {
    return FromLms(0.4122214708 * c.red + 0.5363325363 * c.green + 0.0514459929 * c.blue,
                   0.2119034982 * c.red + 0.6806995451 * c.green + 0.1073969566 * c.blue,
                   0.0883024619 * c.red + 0.2817188376 * c.green + 0.6299787005 * c.blue);
}

Oklab XyzToOklab(double x, double y, double z) {
    return FromLms(0.8189330101 * x + 0.3618667424 * y - 0.1288597137 * z,
                   0.0329845436 * x + 0.9293118715 * y + 0.0361456387 * z,
                   0.0482003018 * x + 0.2643662691 * y + 0.6338517070 * z);
}

LinearRgb OklabToLinearSrgb(Oklab c) {
    const double l3 = c.lightness + 0.3963377774 * c.a + 0.2158037573 * c.b;
    const double m3 = c.lightness - 0.1055613458 * c.a - 0.0638541728 * c.b;
    const double s3 = c.lightness - 0.0894841775 * c.a - 1.2914855480 * c.b;
    const double l = l3 * l3 * l3;
    const double m = m3 * m3 * m3;
    const double s = s3 * s3 * s3;
    return LinearRgb{4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
                     -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
                     -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

Oklab RgbToOklab(Rgb colour) {
    return LinearSrgbToOklab(LinearRgb{SrgbToLinear(colour.red / 255.0),
                                       SrgbToLinear(colour.green / 255.0),
                                       SrgbToLinear(colour.blue / 255.0)});
}

Rgb OklabToRgb(Oklab colour) {
    const LinearRgb linear = OklabToLinearSrgb(colour);
    auto channel = [](double v) {
        return std::uint8_t(int(LinearToSrgb(Clamp01(v)) * 255.0 + 0.5));
    };
    return Rgb{channel(linear.red), channel(linear.green), channel(linear.blue)};
}

void RampOklab(Palette& palette, int low, int high) {
    const Oklab start = RgbToOklab(palette[low]);
    const Oklab end = RgbToOklab(palette[high]);
    const double n = double(high - low);
    for (int i = low + 1; i < high; ++i) {
        const double t = double(i - low) / n;
        palette[i] = OklabToRgb(Oklab{start.lightness + (end.lightness - start.lightness) * t,
                                      start.a + (end.a - start.a) * t,
                                      start.b + (end.b - start.b) * t});
    }
}
