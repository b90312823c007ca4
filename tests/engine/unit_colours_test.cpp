// The Smooth colours worked out in batches: every SIMD level against the one-unit rule and
// the plain model, over ranges whose units straddle entries, sit on them and run past the
// counted ones; and the counters a pass writes back after taking part of a batch.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "support/engine_records.h"
#include "gradient_reference.h"
#include "output/unit_colours.h"
#include "palette/palette.h"

namespace {

std::unique_ptr<Records> AsymmetricPalette() {
    auto app = std::make_unique<Records>();
    FillRollTable(app->display);
    // Unequal channels that rise, fall and jump, so that a swapped channel, a wrong
    // neighbour or a blend rounded the other way shows.
    for (int i = 0; i < 256; ++i) {
        app->display.displayPalette.entries[i] =
            Rgb{std::uint8_t(i), std::uint8_t(255 - (i * 7) % 256), std::uint8_t((i * i) % 251)};
    }
    return app;
}

struct RampCase {
    const char* name;
    int low;
    int high;
    long long count;  // units counted: the step follows from them as the pass takes it
    long long first;  // where the batch starts
    int length;
};

float StepOf(int low, int high, long long count) {
    return count <= 1 ? 0.0f : float(double(high - low) / double(count - 1));
}

const RampCase kRamps[] = {
    {"whole palette, short text", 0, 255, 7, 0, 7},
    {"whole palette, each unit its own entry", 0, 255, 256, 0, 256},
    {"narrow range, long text", 100, 101, 100000, 49900, 300},
    {"odd range, units straddling entries", 3, 250, 1000, 0, 1000},
    {"last entry and past the counted units", 3, 250, 1000, 990, 40},
    {"one unit", 40, 90, 1, 0, 9},
    {"a range of one entry", 17, 17, 50, 0, 60},
    {"a long text at a late unit", 0, 255, 3000000000LL, 2999999000LL, 1000},
    {"units beyond exact doubles", 0, 255, 1LL << 54, (1LL << 53) - 5, 20},
    {"lengths that leave a remainder for every lane width", 10, 200, 5000, 1, 67},
};

// Neighbours that share a channel, whose blend there is the entry give or take an ulp (near
// the start of the palette, where the positions carry the most fraction bits, it truncates to
// one below the entry now and then), among neighbours a step apart, whose colours hold for
// many units.
std::unique_ptr<Records> SharedChannelPalette() {
    auto app = std::make_unique<Records>();
    FillRollTable(app->display);
    for (int i = 0; i < 256; ++i) {
        app->display.displayPalette.entries[i] =
            Rgb{std::uint8_t(i < 2 ? 255 : i / 2), std::uint8_t(i % 3 == 0 ? 250 : 77),
                std::uint8_t(255 - i)};
    }
    return app;
}

// Channels at the ends of a byte: neighbours that jump between 0 and 255, and a channel that
// stays at 255, whose blends reach both ends of the byte exactly and must keep them when the
// lanes are packed to bytes.
std::unique_ptr<Records> ExtremePalette() {
    auto app = std::make_unique<Records>();
    FillRollTable(app->display);
    for (int i = 0; i < 256; ++i) {
        app->display.displayPalette.entries[i] =
            Rgb{std::uint8_t(i % 2 ? 255 : 0), std::uint8_t(i % 3 ? 0 : 255), 255};
    }
    return app;
}

const RampCase kLongRamps[] = {
    {"a long text over the whole palette", 0, 255, 3000000, 0, 3000000},
    {"a long text over a narrow range", 60, 64, 2000000, 0, 2000000},
    {"a step too small to take a block whole", 100, 101, (1LL << 31) + 1, 1LL << 30, 4000},
    // Past 2^29 units a position is rounded, and a blend of neighbours sharing a channel
    // comes out one below it now and then.
    {"billions of units, whose blends round", 0, 1, 3000000000LL, 300000000, 40000},
};

TEST(SmoothColours, EveryLevelGivesTheOneUnitRuleAndTheModel) {
    const struct {
        const char* name;
        std::unique_ptr<Records> (*make)();
    } kPalettes[] = {
        {"asymmetric", AsymmetricPalette},
        {"neighbours sharing a channel", SharedChannelPalette},
        {"channels at 0 and 255", ExtremePalette},
    };
    for (const auto& palette : kPalettes) {
        SCOPED_TRACE(palette.name);
        auto app = palette.make();
        std::vector<RampCase> ramps(std::begin(kRamps), std::end(kRamps));
        ramps.insert(ramps.end(), std::begin(kLongRamps), std::end(kLongRamps));
        for (const RampCase& ramp : ramps) {
            SCOPED_TRACE(ramp.name);
            const SmoothRamp smooth{app->display.displayPalette.entries, ramp.low, ramp.high,
                                    StepOf(ramp.low, ramp.high, ramp.count)};
            for (ScanLevel level : {ScanLevel::Scalar, ScanLevel::Sse2, ScanLevel::Avx2}) {
                if (!ScanLevelAvailable(level)) continue;
                SCOPED_TRACE(int(level));
                std::vector<std::uint32_t> colours(std::size_t(ramp.length));
                // In the writer's batches, so that blocks start where its batches put them.
                for (int at = 0; at < ramp.length; at += 128) {
                    const int size = ramp.length - at < 128 ? ramp.length - at : 128;
                    SmoothColoursAt(level, smooth, ramp.first + at, size, colours.data() + at);
                }
                for (int i = 0; i < ramp.length; ++i) {
                    const long long k = ramp.first + i;
                    ASSERT_EQ(colours[std::size_t(i)], SmoothColourOf(smooth, k)) << "unit " << k;
                    // The model is slow; the long ramps are held to the one-unit rule.
                    if (k < ramp.count && ramp.length <= 4000) {
                        const Rgb model =
                            reference::SmoothColour(*app, ramp.low, ramp.high, smooth.step, k);
                        ASSERT_EQ(colours[std::size_t(i)], Pack(model)) << "unit " << k;
                    }
                }
            }
        }
    }
}

// Neighbours that share exactly one channel (green holds across each pair of entries), among
// reds that rise and blues that fall by different amounts.
std::unique_ptr<Records> OneSharedChannelPalette() {
    auto app = std::make_unique<Records>();
    FillRollTable(app->display);
    for (int i = 0; i < 256; ++i) {
        app->display.displayPalette.entries[i] =
            Rgb{std::uint8_t((i * 37) % 256), std::uint8_t(200 - i / 2),
                std::uint8_t(255 - (i * 11) % 256)};
    }
    return app;
}

// Entries in runs of three equal ones, so that some neighbours share all three channels and
// the next pair changes every channel at once.
std::unique_ptr<Records> EqualNeighboursPalette() {
    auto app = std::make_unique<Records>();
    FillRollTable(app->display);
    for (int i = 0; i < 256; ++i) {
        const int run = i / 3;
        app->display.displayPalette.entries[i] =
            Rgb{std::uint8_t(run * 3), std::uint8_t(250 - run * 2), std::uint8_t((run * 89) % 256)};
    }
    return app;
}

// The first unit whose position lies at whole or past it, by the one-unit rule's arithmetic.
long long FirstUnitAt(float step, long long whole) {
    long long k = static_cast<long long>(double(whole) / double(step));
    while (k > 0 && static_cast<long long>(double(k - 1) * double(step)) >= whole) --k;
    while (static_cast<long long>(double(k) * double(step)) < whole) ++k;
    return k;
}

struct StretchRamp {
    const char* name;
    int low;
    int high;
    long long count;
};

// Steps that the float rounds down, up and not at all; steps at and just below the smallest
// that the whole-number stretches take; steps near one and past whole entries, whose groups
// of units run into the next pair or skip pairs; one entry; and a long text over two entries.
const StretchRamp kStretchRamps[] = {
    {"a text of cluster-dense units over most of the palette", 3, 250, 480000},
    {"one unit more, whose step rounds the other way", 3, 250, 480001},
    {"a step with no rounding", 3, 250, (1 << 19) + 1},
    {"the smallest whole-number step, 2^-22", 0, 1, (1 << 22) + 1},
    {"a step just below it", 0, 1, (1 << 22) + 2},
    {"a step near one", 0, 255, 300},
    {"steps past whole entries", 0, 255, 40},
    {"two units, the widest step", 0, 255, 2},
    {"a range of one entry", 42, 42, 1000},
    {"a long text over two entries", 100, 101, 10000000},
};

// Every level against the one-unit rule, in batches of every length from 1 to 130, starting
// at the first units, around the first, a middle and the last pair's start, at the end of
// the counted units, and just below 2^53, where unit numbers stop being exact doubles. A batch
// said to hold one colour must hold it.
TEST(SmoothColours, BatchesOfEveryLengthAtEveryPlaceGiveTheOneUnitRule) {
    const struct {
        const char* name;
        std::unique_ptr<Records> (*make)();
    } kPalettes[] = {
        {"asymmetric", AsymmetricPalette},
        {"neighbours sharing one channel", OneSharedChannelPalette},
        {"neighbours sharing all three", EqualNeighboursPalette},
        {"channels at 0 and 255", ExtremePalette},
    };
    constexpr int kLongest = 130;
    for (const auto& palette : kPalettes) {
        SCOPED_TRACE(palette.name);
        auto app = palette.make();
        for (const StretchRamp& ramp : kStretchRamps) {
            SCOPED_TRACE(ramp.name);
            const SmoothRamp smooth{app->display.displayPalette.entries, ramp.low, ramp.high,
                                    StepOf(ramp.low, ramp.high, ramp.count)};
            std::vector<long long> starts = {0, 1, 3, ramp.count - kLongest, ramp.count - 1,
                                             (1LL << 53) - kLongest, (1LL << 53) - 1};
            if (ramp.high > ramp.low) {
                for (long long whole : {1, (ramp.high - ramp.low + 1) / 2, ramp.high - ramp.low}) {
                    const long long at = FirstUnitAt(smooth.step, whole);
                    for (long long before : {kLongest, 65, 8, 7, 1, 0}) {
                        if (at >= before) starts.push_back(at - before);
                    }
                }
            }
            for (ScanLevel level : {ScanLevel::Scalar, ScanLevel::Sse2, ScanLevel::Avx2}) {
                if (!ScanLevelAvailable(level)) continue;
                SCOPED_TRACE(int(level));
                for (long long first : starts) {
                    if (first < 0) continue;
                    std::vector<std::uint32_t> expected(kLongest);
                    for (int i = 0; i < kLongest; ++i) expected[i] = SmoothColourOf(smooth, first + i);
                    for (int n = 1; n <= kLongest; ++n) {
                        std::uint32_t colours[kLongest + 1];
                        colours[n] = 0xDEADBEEF;
                        const bool held = level == ActiveScanLevel()
                                              ? SmoothColours(smooth, first, n, colours)
                                              : (SmoothColoursAt(level, smooth, first, n, colours),
                                                 false);
                        for (int i = 0; i < n; ++i) {
                            ASSERT_EQ(colours[i], expected[i])
                                << "unit " << first + i << " of a batch of " << n << " from " << first;
                            if (held) {
                                ASSERT_EQ(colours[i], colours[0]) << "held, unit " << first + i;
                            }
                        }
                        ASSERT_EQ(colours[n], 0xDEADBEEF) << "written past a batch of " << n;
                    }
                }
            }
        }
    }
}

// One batch of n units from unit first at every level, each unit held to the one-unit rule.
void ExpectEveryLevelGivesTheOneUnitRule(const SmoothRamp& smooth, long long first, int n) {
    for (ScanLevel level : {ScanLevel::Scalar, ScanLevel::Sse2, ScanLevel::Avx2}) {
        if (!ScanLevelAvailable(level)) continue;
        std::vector<std::uint32_t> colours(static_cast<std::size_t>(n));
        SmoothColoursAt(level, smooth, first, n, colours.data());
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(colours[std::size_t(i)], SmoothColourOf(smooth, first + i))
                << "level " << int(level) << ", unit " << first + i << " of a batch from " << first;
        }
    }
}

// Batches far longer than the writer's over the widest steps, so long that their last unit's
// fraction, counted in 64 bits with 48 below the point, would wrap to a small one: 2^16 units
// of 255 entries each, and a little more or less.
TEST(SmoothColours, LongBatchesOverWideStepsGiveTheOneUnitRule) {
    auto app = AsymmetricPalette();
    const struct {
        const char* name;
        int low;
        int high;
        long long count;
        int length;
    } kBatches[] = {
        {"two units over the whole palette, 2^16 + 1 units read", 0, 255, 2, 65537},
        {"two units over the whole palette, 2^16 units read", 0, 255, 2, 65536},
        {"three units over an odd range", 1, 254, 3, 70001},
    };
    for (const auto& batch : kBatches) {
        SCOPED_TRACE(batch.name);
        const SmoothRamp smooth{app->display.displayPalette.entries, batch.low, batch.high,
                                StepOf(batch.low, batch.high, batch.count)};
        ExpectEveryLevelGivesTheOneUnitRule(smooth, 0, batch.length);
    }
}

// Ramps of every kind, drawn at random (with a fixed seed): ranges, text lengths and where
// a batch starts, each batch held to the one-unit rule at every level.
TEST(SmoothColours, BatchesOverManyRampsGiveTheOneUnitRule) {
    auto app = AsymmetricPalette();
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    const auto draw = [&](long long below) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<long long>((seed >> 11) % std::uint64_t(below));
    };
    for (int ramp = 0; ramp < 400; ++ramp) {
        const int low = int(draw(256));
        const int high = low + int(draw(256 - low));
        // Text lengths from a few units to a billion, spread over their orders of magnitude.
        long long count = 2 + draw(10);
        for (long long digits = draw(9); digits > 0; --digits) count = count * 10 + draw(10);
        const SmoothRamp smooth{app->display.displayPalette.entries, low, high,
                                StepOf(low, high, count)};
        SCOPED_TRACE(testing::Message() << "range " << low << ".." << high << ", " << count << " units");
        for (int batch = 0; batch < 4; ++batch) {
            const long long first = draw(count);
            const int n = 1 + int(draw(128));
            ExpectEveryLevelGivesTheOneUnitRule(smooth, first, n);
        }
    }
}

// A pass stops part of the way through a batch; the next one starts from the unit number it
// wrote back, and must go on with exactly the colours a single pass gives; stepped, unit k
// takes the entry k places past low, wrapping at high.
TEST(UnitColoursTest, CountersWrittenBackAfterPartOfABatchGoOnWhereTheyStopped) {
    auto app = AsymmetricPalette();
    const struct {
        const char* name;
        bool smooth;
        int low;
        int high;
    } kModes[] = {
        {"stepped, wrapping at the end of the range often", false, 250, 252},
        {"stepped, a range longer than a batch", false, 0, 255},
        {"stepped, one entry", false, 9, 9},
        {"smooth", true, 5, 240},
    };
    const long long count = 1000;
    for (const auto& mode : kModes) {
        SCOPED_TRACE(mode.name);
        const float step = StepOf(mode.low, mode.high, count);
        UnitColours whole(app->display.displayPalette.entries, mode.smooth, mode.low, mode.high,
                          step, 0);
        std::vector<std::uint32_t> expected;
        for (long long k = 0; k < count; ++k) {
            expected.push_back(whole.Next());
            if (!mode.smooth) {
                const int entry = mode.low + int(k % (mode.high - mode.low + 1));
                ASSERT_EQ(expected.back(), Pack(app->display.displayPalette.entries[entry]))
                    << "unit " << k;
            }
        }

        long long k = 0;
        // Pieces of every length from 1 up, so that stops fall at every place in a batch.
        for (int piece = 1; k < count; ++piece) {
            UnitColours colours(app->display.displayPalette.entries, mode.smooth, mode.low,
                                mode.high, step, k);
            for (int i = 0; i < piece && k < count; ++i, ++k) {
                ASSERT_EQ(colours.Next(), expected[std::size_t(k)]) << "unit " << k;
            }
            ASSERT_EQ(colours.Position(), k);
        }
    }
}

}  // namespace
