// The colour of each visible unit in turn along the selected range, blended (Smooth) or
// stepped, worked out a batch of units at a time.
#pragma once

#include <cstdint>

#include "output/scan_level.h"
#include "palette/palette.h"

// A colour packed as red | green << 8 | blue << 16, which stays in one register.
inline std::uint32_t Pack(Rgb colour) {
    return std::uint32_t(colour.red) | std::uint32_t(colour.green) << 8 |
           std::uint32_t(colour.blue) << 16;
}
inline Rgb Unpack(std::uint32_t colour) {
    return Rgb{std::uint8_t(colour), std::uint8_t(colour >> 8), std::uint8_t(colour >> 16)};
}

// The range and step of a Smooth pass. Unit k sits at k * step (in double precision, from
// the single-precision step) past low, and blends the two entries around it.
struct SmoothRamp {
    const Rgb* palette;
    int low;
    int high;
    float step;
};

// The Smooth colour of unit k, packed: the rule every batch gives bit for bit.
std::uint32_t SmoothColourOf(const SmoothRamp& ramp, long long k);
// The Smooth colours of units first .. first + n - 1, packed, at the active SIMD level
// (every level gives the same values as SmoothColourOf); true when they are known to be
// one colour.
// Out of line, so that the writer's loops that refill a batch now and then hold one call.
bool SmoothColours(const SmoothRamp& ramp, long long first, int n, std::uint32_t* out);
// The same at a given level, which the processor must have.
inline void SmoothColoursAt(ScanLevel level, const SmoothRamp& ramp, long long first, int n,
                            std::uint32_t* out) {
    KernelsAt(level).smoothColours(ramp, first, n, out);
}

// The colours of a pass's units one after another, worked out up to kBatch units ahead.
// Works on a copy of the pass's unit number, which the caller writes back from Position(), so
// that it stays in a register while output goes out through a char pointer. Stepped, unit k
// takes entry low + k % (high - low + 1).
class UnitColours {
public:
    UnitColours(const Rgb* palette, bool smooth, int low, int high, float step, long long k)
        : ramp_{palette, low, high, step}, smooth_(smooth), next_(k) {}

    std::uint32_t Next() {
        if (used_ == ready_) Refill();
        return batch_[used_++];
    }

    // The colours of the next units, at least one: how many are ready, and where they are.
    // Consume() takes the first n of them.
    int Available() {
        if (used_ == ready_) Refill();
        return ready_ - used_;
    }
    const std::uint32_t* Ready() const { return batch_ + used_; }
    void Consume(int n) { used_ += n; }
    // Whether the colours ready are known to be one colour.
    bool Held() const { return held_; }

    // The number of the next unit.
    long long Position() const { return next_ - (ready_ - used_); }

private:
    static constexpr int kBatch = 128;

    // The first batches are short, so that a pass over a few units (a piece of a character
    // or two) works out few colours it never takes.
    void Refill() {
        const int size = refillSize_;
        if (refillSize_ < kBatch) refillSize_ *= 2;
        if (smooth_) {
            held_ = SmoothColours(ramp_, next_, size, batch_);
        } else {
            const int span = ramp_.high - ramp_.low + 1;
            held_ = span == 1;
            int entry = ramp_.low + int(next_ % span);
            for (int i = 0; i < size; ++i) {
                batch_[i] = Pack(ramp_.palette[entry]);
                if (++entry > ramp_.high) entry = ramp_.low;
            }
        }
        next_ += size;
        ready_ = size;
        used_ = 0;
    }

    const SmoothRamp ramp_;
    const bool smooth_;
    long long next_;  // the unit after the last one worked out
    int ready_ = 0;
    int used_ = 0;
    int refillSize_ = 4;
    bool held_ = false;
    std::uint32_t batch_[kBatch];
};
