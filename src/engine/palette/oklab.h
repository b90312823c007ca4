// OKLab, the perceptual colour space that Perceptual Spread interpolates in, with the sRGB
// transfer function on both sides. Every result is the same bit for bit on every build.
#pragma once

#include "palette/palette.h"

// Colour components as fractions: linear light 0..1, or OKLab's lightness 0..1 and its two
// opponent axes (a: green to red, b: blue to yellow), each about -0.4..0.4 inside sRGB.
struct LinearRgb {
    double red;
    double green;
    double blue;
};
struct Oklab {
    double lightness;
    double a;
    double b;
};

// x^(1/3) from additions, multiplications, divisions and exact scalings only, so that no
// library's rounding decides the result; also negative x.
double CubeRoot(double x);
double SrgbToLinear(double encoded);  // 0..1 on both sides
double LinearToSrgb(double linear);

Oklab LinearSrgbToOklab(LinearRgb colour);
LinearRgb OklabToLinearSrgb(Oklab colour);
// CIE XYZ (D65, Y of white 1) to OKLab, the form in which the reference values are published.
Oklab XyzToOklab(double x, double y, double z);

Oklab RgbToOklab(Rgb colour);
// Out-of-gamut results are held to the nearest channel value, and every channel is rounded.
Rgb OklabToRgb(Oklab colour);

// Fills the entries strictly between low and high along the straight OKLab line between
// them; low and high stay exact.
void RampOklab(Palette& palette, int low, int high);
