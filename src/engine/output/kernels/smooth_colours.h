// The Smooth colours that every level shares: the rule a unit at a time, and the whole numbers
// that carry its blends exactly from a step of 2^-22 on, a unit at a time.
// Included inside a level's namespace (kernels/scalar.cpp, sse2.cpp, avx2.cpp) after
// output/unit_colours.h; it includes nothing itself.

// Inlined into each level's code, so that no level calls code built for another.
inline std::uint32_t SmoothColourInline(const SmoothRamp& ramp, long long k) {
    const double pos = double(k) * double(ramp.step);
    const long long t = static_cast<long long>(pos);
    int idx = ramp.low + int(t > 255 ? 255 : t);
    double frac = (double(ramp.low) + pos) - double(idx);
    if (idx > ramp.high) {
        // Only a unit beyond the counted ones could get here; it keeps the last colour
        // instead of reading past the range.
        idx = ramp.high;
        frac = 0.0;
    }
    const Rgb c1 = ramp.palette[idx];
    const Rgb c2 = idx < ramp.high ? ramp.palette[idx + 1] : c1;
    const double keep = 1.0 - frac;
    const auto blend = [&](std::uint8_t a, std::uint8_t b) {
        return std::uint32_t(std::uint8_t(int(double(a) * keep + double(b) * frac)));
    };
    return blend(c1.red, c2.red) | blend(c1.green, c2.green) << 8 | blend(c1.blue, c2.blue) << 16;
}

inline bool ScalarColoursInline(const SmoothRamp& ramp, long long first, int n,
                                std::uint32_t* out) {
    for (int i = 0; i < n; ++i) out[i] = SmoothColourInline(ramp, first + i);
    return false;
}

// Beyond 2^53 a unit number has no exact double, so counting in doubles would drift.
constexpr long long kExactDoubles = 1LL << 53;

// From a step of 2^-22 on, every operation of the rule is exact for a unit that blends two
// entries below high. Such a float step has no bit below 2^-45, so the position k * step is a
// multiple of 2^-45, and below 256 (as a unit below high's entry has it) a double holds it
// exactly; so it holds low plus it, the fraction (that less the entry), one minus it, both
// products (a channel has 8 bits) and their sum, which is therefore exactly
// a + (b - a) * fraction, at least 0, and truncates to its whole part. Whole numbers with 48
// bits below the point carry that exactly: with S = 2^48 * step (a whole number) and
// P = k * S - t * 2^48 (2^48 times the fraction; t is the position's whole part), a channel is
// the byte above the point of a * 2^48 + (b - a) * P, which lies in [0, 255 * 2^48]. From one
// unit to the next P grows by S and each channel's number by (b - a) * S, so a unit costs
// three additions and no rounding. The numbers are counted modulo 2^64, which gives every
// unit of the pair its true number; past the pair (where a group of lanes may run on a large
// step) they may wrap, and those lanes are written again.
constexpr double kExactBlendStep = 1.0 / double(1 << 22);
constexpr int kPointBits = 48;
constexpr std::uint64_t kOnePoint = std::uint64_t(1) << kPointBits;

// The whole numbers of a stretch of units that blend one entry pair, at the unit at hand.
struct ExactPair {
    std::uint64_t stride;          // S: what the fraction grows by from one unit to the next
    std::uint64_t fraction = 0;    // P of the unit at hand
    std::uint64_t number[3] = {};  // each channel's blend at the unit at hand, times 2^48
    std::uint64_t change[3] = {};  // what each grows by from one unit to the next

    explicit ExactPair(const SmoothRamp& ramp)
        : stride(std::uint64_t(double(ramp.step) * double(kOnePoint))) {}

    // Starts at unit k; false when k blends high or lies past it (it is past the counted
    // units), which the one-unit rule keeps at the last colour.
    bool Start(const SmoothRamp& ramp, long long k) {
        const double pos = double(k) * double(ramp.step);
        const long long t = static_cast<long long>(pos);
        if (t > 255 || ramp.low + t >= ramp.high) return false;
        const Rgb c1 = ramp.palette[ramp.low + t];
        const Rgb c2 = ramp.palette[ramp.low + t + 1];
        const std::uint64_t a[3] = {c1.red, c1.green, c1.blue};
        const std::uint64_t b[3] = {c2.red, c2.green, c2.blue};
        // Below 256 the position is exact, so k * S is too, and below 2^56.
        fraction = std::uint64_t(k) * stride - (std::uint64_t(t) << kPointBits);
        for (int c = 0; c < 3; ++c) {
            number[c] = (a[c] << kPointBits) + (b[c] - a[c]) * fraction;
            change[c] = (b[c] - a[c]) * stride;
        }
        return true;
    }

    // The colour of the unit units past the one at hand, which must blend this pair too.
    std::uint32_t ColourAfter(int units) const {
        std::uint32_t colour = 0;
        for (int c = 0; c < 3; ++c) {
            colour |= std::uint32_t((number[c] + std::uint64_t(units) * change[c]) >> kPointBits)
                      << (8 * c);
        }
        return colour;
    }

    // Whether the unit units past the one at hand still blends this pair; units below 256,
    // which keep the sum below 2^64 (S is below 2^56).
    bool Holds(int units) const { return fraction + std::uint64_t(units) * stride < kOnePoint; }

    // Moves on by a group of units units that started at unit i; when the group ran into the
    // next pair, to that pair's first unit instead (at most the group's length on), and false.
    bool Pass(int units, int& i) {
        if (!Holds(units - 1)) {
            while (fraction < kOnePoint) fraction += stride, ++i;
            return false;
        }
        fraction += std::uint64_t(units) * stride;
        i += units;
        return true;
    }
};

// One colour for the whole batch, when its first and last unit blend one pair and share their
// colour: each channel's blend is monotone over a pair's units, so every unit between has it.
// A batch longer than 256 units (the writer's are 128) is not taken whole, as its last unit's
// fraction could pass 2^64.
inline bool HeldExact(const ExactPair& pair, int n, std::uint32_t* out) {
    if (n < 1 || n > 256 || !pair.Holds(n - 1)) return false;
    const std::uint32_t colour = pair.ColourAfter(0);
    if (pair.ColourAfter(n - 1) != colour) return false;
    for (int i = 0; i < n; ++i) out[i] = colour;
    return true;
}

// Smooth colours over an exact step, a stretch at a time, in groups of a level's Stretch
// (kUnits units): a group that runs into the next pair is written again from there. Inlined
// into each level's function, which builds the Stretch's code for its own instructions.
template <class Stretch>
[[gnu::always_inline]] inline bool ExactColours(const SmoothRamp& ramp, long long first, int n,
                                                std::uint32_t* out) {
    constexpr int kUnits = Stretch::kUnits;
    ExactPair pair(ramp);
    bool inPair = pair.Start(ramp, first);
    if (inPair && HeldExact(pair, n, out)) return true;
    int i = 0;
    while (inPair && i + kUnits <= n) {
        Stretch stretch(pair);
        for (;;) {
            stretch.Store(out + i);
            if (!pair.Pass(kUnits, i)) {
                inPair = pair.Start(ramp, first + i);
                break;
            }
            if (i + kUnits > n) break;
            stretch.Advance();
        }
    }
    // A batch's last few units, and those past the counted ones.
    ScalarColoursInline(ramp, first + i, n - i, out + i);
    return false;
}

// One unit at a time in plain code, its three numbers in 64-bit words.
struct PlainStretch {
    static constexpr int kUnits = 1;
    std::uint64_t number[3];
    std::uint64_t change[3];
    explicit PlainStretch(const ExactPair& pair) {
        for (int c = 0; c < 3; ++c) number[c] = pair.number[c], change[c] = pair.change[c];
    }
    void Store(std::uint32_t* out) const {
        *out = std::uint32_t(number[0] >> kPointBits) |
               std::uint32_t(number[1] >> kPointBits) << 8 |
               std::uint32_t(number[2] >> kPointBits) << 16;
    }
    void Advance() {
        for (int c = 0; c < 3; ++c) number[c] += change[c];
    }
};

inline bool ScalarColours(const SmoothRamp& ramp, long long first, int n, std::uint32_t* out) {
    if (first >= 0 && first + n < kExactDoubles && double(ramp.step) >= kExactBlendStep) {
        return ExactColours<PlainStretch>(ramp, first, n, out);
    }
    return ScalarColoursInline(ramp, first, n, out);
}

// The entry a unit blends from, when every unit of a group blends from the same one below
// high; -1 otherwise. The positions rise with k, so the group's first and last unit tell.
inline int SharedEntry(const SmoothRamp& ramp, double firstPos, double lastPos) {
    const long long t = static_cast<long long>(firstPos);
    if (t != static_cast<long long>(lastPos) || t > 255) return -1;
    const int idx = ramp.low + int(t);
    return idx < ramp.high ? idx : -1;
}
