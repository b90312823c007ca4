// Counting a text in parallel segments into chunk checkpoints, and colouring the chunks on a
// few threads with their output handed on in order.
#include "output/parallel_render.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "output/cluster_starts.h"
#include "output/gradient_writer.h"
#include "output/scan_level.h"
#include "output/unit_scanner.h"

namespace {

// Waits until done() holds, which becomes so when value changes. A thread woken from a sleep
// may be put on the processor of the thread that woke it, and the two then share it until
// the system moves one away, which can take longer than the whole text takes. A short wait
// (for the other threads to be created, for a chunk to be handed on) therefore stays awake
// on the thread's own processor: it spins a little, then lets any other thread that may run
// there go first. A wait that lasts (for a pipe whose reader is slow) goes to sleep, to be
// woken by a notify of value.
template <class Value, class Done>
void WaitFor(const std::atomic<Value>& value, const Done& done) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kAwake = std::chrono::milliseconds(5);
    constexpr int kSpins = 64;
    Clock::time_point sleepFrom{};
    for (int tries = 0; !done(); ++tries) {
        if (tries < kSpins) {
            SpinPause();
            continue;
        }
        if (tries == kSpins) sleepFrom = Clock::now() + kAwake;
        if (tries % kSpins == 0 && Clock::now() > sleepFrom) {
            const Value seen = value.load(std::memory_order_acquire);
            if (!done()) value.wait(seen, std::memory_order_acquire);
            continue;
        }
        std::this_thread::yield();
    }
}

// Runs work on `threads` threads, this one among them, and returns when all have finished;
// where the system gives fewer threads, on those it gives. No thread starts before all have
// been created: a thread created while others take page faults waits for the address space
// that they hold, and would start late.
template <class Work>
void RunOnThreads(std::size_t threads, const Work& work) {
    std::atomic<bool> go{false};
    std::vector<std::thread> others;
    others.reserve(threads);
    for (std::size_t i = 1; i < threads; ++i) {
        try {
            others.emplace_back([&] {
                WaitFor(go, [&] { return go.load(std::memory_order_acquire); });
                work();
            });
        } catch (const std::system_error&) {
            break;  // the work is shared out as it goes, so fewer threads only take longer
        }
    }
    go.store(true, std::memory_order_release);
    go.notify_all();
    work();
    for (std::thread& other : others) other.join();
}

// The code point of the whole character that starts at i, ASCII or one that stands apart
// (other than CR, which LF may follow in its cluster); -1 for anything else.
std::int32_t ApartCharacterAt(const unsigned char* text, std::size_t length, std::size_t i) {
    if (text[i] < 0x80) return text[i] == '\r' ? -1 : text[i];
    const std::size_t n = writer_units::Utf8CharLength(text + i, length - i, false);
    if (n == 1) return -1;
    const std::int32_t cp = writer_units::CodePointOf(text + i, n);
    return StandsApart(cp) ? cp : -1;
}

// Whether a stretch may end at i (0 < i < length) of UTF-8 text: between two characters
// that are each ASCII (but CR) or stand apart, with the first one whole. No multi-byte
// sequence is cut there, and no grapheme rule joins two such characters whatever came before
// them (CR LF is two units here anyway), so the bytes before it are counted and coloured
// alike whether or not the stretch ends there, and the unit before it is complete.
bool MayEndAt(const unsigned char* text, std::size_t length, std::size_t i) {
    const unsigned char next = text[i];
    const unsigned char last = text[i - 1];
    if (next < 0x80 && last < 0x80) return last != '\r';
    if ((next & 0xC0) == 0x80) return false;  // inside a sequence, or after a broken one
    if (ApartCharacterAt(text, length, i) < 0) return false;
    // The character before: its lead is at most three bytes back, and it must end at i.
    std::size_t start = i - 1;
    while (start > 0 && i - start < 4 && (text[start] & 0xC0) == 0x80) --start;
    if (ApartCharacterAt(text, length, start) < 0) return false;
    return start + writer_units::CharLength(true, text + start, length - start, false) == i;
}

// The first place at or after `at` where a stretch may end.
std::size_t Boundary(bool utf8, const char* text, std::size_t length, std::size_t at) {
    if (at >= length) return length;
    if (!utf8) return at;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (at == 0) ++at;
    while (at < length && !MayEndAt(bytes, length, at)) ++at;
    return at;
}

// Where a segment starts: just after the next ">" if one is near, since past it no tag is
// open whatever came before, and a reset scanner is then almost always the true state.
std::size_t SegmentStart(bool utf8, const char* text, std::size_t length, std::size_t at) {
    constexpr std::size_t kLookAhead = 4096;
    const std::size_t span = std::min(kLookAhead, length - at);
    const void* close = std::memchr(text + at, '>', span);
    if (close) {
        return Boundary(utf8, text, length, std::size_t(static_cast<const char*>(close) - text) + 1);
    }
    return Boundary(utf8, text, length, at);
}

struct Segment {
    std::size_t begin = 0;
    std::size_t end = 0;
    MarkupScanner startState{};
    // What counting from startState gave: where it stopped (end, or past it where an open
    // entity ended), the units, the state there, and the checkpoints with units counted from
    // the segment's start.
    std::size_t stop = 0;
    long long units = 0;
    MarkupScanner endState{};
    std::vector<Checkpoint> checkpoints;
};

void CountSegment(const OutputOptions& options, const char* text, std::size_t length,
                  std::size_t chunkBytes, Segment& segment) {
    const bool utf8 = options.utf8Text != 0;
    MarkupScanner scanner = segment.startState;
    std::size_t at = segment.begin;
    long long units = 0;
    segment.checkpoints.clear();
    segment.checkpoints.push_back({at, 0, scanner});
    while (at < segment.end) {
        // segment.end is a boundary itself, so the next one is never past it.
        const std::size_t next = Boundary(utf8, text, length, std::min(segment.end, at + chunkBytes));
        units += CountUnitsFrom(options, scanner, text + at, next - at);
        at = next;
        // A chunk cannot begin inside an entity, whose bytes the writer collects until it
        // ends: the chunk goes on to where it has.
        while (scanner.entityState == InEntity && at < length) {
            const std::size_t further = Boundary(utf8, text, length, at + 1);
            units += CountUnitsFrom(options, scanner, text + at, further - at);
            at = further;
        }
        if (at < segment.end) segment.checkpoints.push_back({at, units, scanner});
    }
    segment.stop = at;
    segment.units = units;
    segment.endState = scanner;
}

// What the writer was handed last at a point of a segment counted from a reset scanner,
// given what it was handed last before the segment: until a unit or markup, what came before
// holds, only closed by ignored whitespace.
int LastOutputAfter(int before, int counted) {
    if (counted == NothingYet) return before;
    if (counted == OnlySpaceYet) {
        if (before == AfterUnit) return AfterSpace;
        return before == NothingYet ? OnlySpaceYet : before;
    }
    return counted;
}

}  // namespace

ChunkPlan PlanChunks(const OutputOptions& options, const char* text, std::size_t length,
                     const ChunkSettings& settings) {
    const bool utf8 = options.utf8Text != 0;
    const std::size_t chunkBytes = std::max<std::size_t>(1, settings.chunkBytes);
    const std::size_t threads = std::size_t(std::max(1, settings.threads));
    // A few segments per thread, taken in turn by whichever thread is free: a thread that
    // starts late, or is held up, then costs the pass little. Each segment holds a few chunks.
    constexpr std::size_t kSegmentsPerThread = 4;
    constexpr std::size_t kChunksPerSegment = 4;
    const std::size_t wanted = std::max<std::size_t>(
        1, std::min(threads * kSegmentsPerThread, length / (chunkBytes * kChunksPerSegment)));

    std::vector<Segment> segments(1);
    for (std::size_t i = 1; i < wanted; ++i) {
        const std::size_t start = SegmentStart(utf8, text, length, length / wanted * i);
        if (start > segments.back().begin && start < length) {
            segments.back().end = start;
            segments.emplace_back().begin = start;
        }
    }
    segments.back().end = length;

    std::atomic<std::size_t> nextSegment{0};
    RunOnThreads(std::min(threads, segments.size()), [&] {
        for (std::size_t i; (i = nextSegment.fetch_add(1, std::memory_order_relaxed)) < segments.size();)
            CountSegment(options, text, length, chunkBytes, segments[i]);
    });

    ChunkPlan plan;
    std::size_t at = 0;
    MarkupScanner state{};
    for (std::size_t i = 0; i < segments.size(); ++i) {
        Segment& segment = segments[i];
        if (i > 0) {
            if (at >= segment.end) continue;  // the segment before ran past it
            // A segment starts where no grapheme rule joins the character before it to the
            // next, so an open cluster is at rest there too.
            const bool rests = !state.inTag && state.entityState != InEntity &&
                               !state.inEscape && !state.introducer;
            if (at != segment.begin || !rests) {
                segment.begin = at;
                segment.startState = state;
                CountSegment(options, text, length, chunkBytes, segment);
            }
        }
        for (Checkpoint point : segment.checkpoints) {
            point.unit += plan.count;
            point.state.lastOutput = LastOutputAfter(state.lastOutput, point.state.lastOutput);
            plan.checkpoints.push_back(point);
        }
        plan.count += segment.units;
        at = segment.stop;
        const int before = state.lastOutput;
        state = segment.endState;
        state.lastOutput = LastOutputAfter(before, state.lastOutput);
    }
    plan.count += CountUnitsAtEnd(options, state);
    return plan;
}

namespace {

// A chunk's output, grown when a chunk needs more than any before it, and never zeroed, so
// that only the bytes written take memory.
struct OutputBlock {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t used = 0;
    // Room for needed bytes, the used ones kept.
    void Reserve(std::size_t needed) {
        if (capacity >= needed) return;
        const std::size_t grown = std::max(needed, capacity + capacity / 2);
        std::unique_ptr<char[]> more(new char[grown]);
        if (used > 0) std::memcpy(more.get(), bytes.get(), used);
        bytes = std::move(more);
        capacity = grown;
    }
    std::atomic<std::size_t> written{0};   // chunks coloured into it so far
    std::atomic<std::size_t> handedOn{0};  // of those, the ones given to the sink
};

// Blocks of output per thread: the chunks a thread can run ahead of one that is held up.
constexpr std::size_t kBlocksPerThread = 4;

// What a block's hand-off count becomes when the work stops: no round waits for it.
constexpr std::size_t kStopped = ~std::size_t(0);

// What the colouring jobs read, shared by their threads; each thread carries a scanner of its
// own through its jobs.
struct Colouring {
    const OutputOptions& options;
    const Selection& selection;
    const DisplayMapping& display;
};

// Colours one chunk with a pass that starts at its checkpoint. Every chunk but the last
// stops without ending its pass, so that what the one pass holds at the cut (an open
// element, a colour code in force, a held "&" or ESC) goes on in the next chunk as it does in
// the one pass. Nothing else is held there: no entity is open and, as the cut comes between
// two ASCII bytes, no character is cut short.
void ColourChunk(const Colouring& job, MarkupScanner& scanner, const char* text, std::size_t length,
                 const ChunkPlan& plan, std::size_t index, bool previewPage, OutputBlock& block) {
    const Checkpoint& point = plan.checkpoints[index];
    const bool last = index + 1 == plan.checkpoints.size();
    const std::size_t end = last ? length : plan.checkpoints[index + 1].offset;
    const std::size_t size = end - point.offset;
    ColouringPass pass{};
    BeginColouringPassAt(job.options, job.selection, job.display, scanner, pass, plan.count,
                         point.unit, point.state, previewPage);
    block.used = 0;
    block.Reserve(MaxPieceOutput(pass, size) + MaxFinishOutput(pass));
    std::size_t written = ColourPiece(job.options, job.display, scanner, pass, text + point.offset,
                                      size, block.bytes.get());
    if (last)
        written += FinishColouringPass(job.options, job.display, scanner, pass,
                                       block.bytes.get() + written);
    block.used = written;
}

// Renders jobs 0 .. jobs - 1 on up to `threads` threads, each with a scanner of its own, and
// hands their output to sink in order; render(scanner, index, block) fills the block.
// Returns false when sink did.
template <class Render>
bool RenderInOrder(std::size_t jobs, int threadsWanted, const FragmentSink& sink,
                   const Render& render) {
    const std::size_t threads =
        std::min<std::size_t>(std::size_t(std::max(1, threadsWanted)), jobs);
    if (threads <= 1) {
        MarkupScanner scanner{};
        OutputBlock block;
        for (std::size_t i = 0; i < jobs; ++i) {
            render(scanner, i, block);
            if (!sink(block.bytes.get(), block.used)) return false;
        }
        return true;
    }

    // Job i goes into block i % blocks once job i - blocks has been handed on. Whoever
    // writes a job then hands on, in order, every job that is ready, unless another thread
    // is doing so, which then hands it on too: no thread waits only to hand on, and a
    // hand-off wakes only a thread that waits for its block.
    const std::size_t blockCount = kBlocksPerThread * threads;
    std::vector<OutputBlock> blocks(blockCount);
    std::atomic<std::size_t> nextJob{0};
    std::atomic<bool> stopped{false};
    std::atomic<bool> handing{false};  // a thread is handing jobs to the sink
    std::size_t nextToHand = 0;        // the next job for the sink, while handing
    bool ok = true;                    // what the sink said, while handing

    const auto ready = [&](std::size_t index) {
        return blocks[index % blockCount].written.load() == index / blockCount + 1;
    };
    const auto handOn = [&] {
        // The flag and the counts are sequentially consistent, so that a thread that finds
        // the flag set after writing its job can leave the job to the one that holds it,
        // which looks again after letting the flag go.
        while (!handing.exchange(true)) {
            for (; ok && nextToHand < jobs && ready(nextToHand); ++nextToHand) {
                OutputBlock& block = blocks[nextToHand % blockCount];
                ok = sink(block.bytes.get(), block.used);
                block.handedOn.store(ok ? nextToHand / blockCount + 1 : kStopped);
                block.handedOn.notify_all();
            }
            if (!ok && !stopped.exchange(true)) {
                // Wake every thread that waits for a block, to see the stop.
                for (OutputBlock& block : blocks) {
                    block.handedOn.store(kStopped);
                    block.handedOn.notify_all();
                }
            }
            const std::size_t next = nextToHand;
            const bool more = ok && next < jobs;
            handing.store(false);
            if (!more || !ready(next)) return;
        }
    };

    RunOnThreads(threads, [&] {
        MarkupScanner scanner{};
        for (;;) {
            const std::size_t index = nextJob.fetch_add(1, std::memory_order_relaxed);
            if (index >= jobs) break;
            OutputBlock& block = blocks[index % blockCount];
            const std::size_t round = index / blockCount;
            // A stop sets every block's count to kStopped, which wakes its waiters.
            WaitFor(block.handedOn, [&] {
                return block.handedOn.load(std::memory_order_acquire) == round ||
                       stopped.load(std::memory_order_acquire);
            });
            if (stopped.load(std::memory_order_acquire)) return;
            render(scanner, index, block);
            block.written.store(round + 1);
            handOn();
        }
    });
    return ok;
}

// The lines of text from at on, each with its line end: up to the LF after `at + bytes`, or
// the end of the text.
std::size_t LinesEnd(const char* text, std::size_t length, std::size_t at, std::size_t bytes) {
    if (length - at <= bytes) return length;
    const void* feed = std::memchr(text + at + bytes, '\n', length - at - bytes);
    return feed ? std::size_t(static_cast<const char*>(feed) - text) + 1 : length;
}

// Colours each line of text[begin, end), a gradient of its own, into block, its line end
// after it uncoloured.
void ColourLines(const Colouring& job, MarkupScanner& scanner, const char* text, std::size_t begin,
                 std::size_t end, bool previewPage, OutputBlock& block) {
    block.used = 0;
    for (std::size_t at = begin; at < end;) {
        const void* feed = std::memchr(text + at, '\n', end - at);
        const std::size_t next = feed ? std::size_t(static_cast<const char*>(feed) - text) + 1 : end;
        std::size_t lineEnd = feed ? next - 1 : end;
        if (feed && lineEnd > at && text[lineEnd - 1] == '\r') --lineEnd;
        const long long count = CountVisibleUnits(job.options, scanner, text + at, lineEnd - at);
        ColouringPass pass{};
        BeginColouringPass(job.options, job.selection, job.display, scanner, pass, count,
                           previewPage);
        block.Reserve(block.used + MaxPieceOutput(pass, lineEnd - at) + MaxFinishOutput(pass) +
                      (next - lineEnd));
        char* out = block.bytes.get();
        block.used += ColourPiece(job.options, job.display, scanner, pass, text + at, lineEnd - at,
                                  out + block.used);
        block.used +=
            FinishColouringPass(job.options, job.display, scanner, pass, out + block.used);
        std::memcpy(out + block.used, text + lineEnd, next - lineEnd);
        block.used += next - lineEnd;
        at = next;
    }
}

}  // namespace

bool ColourChunks(const OutputOptions& options, const Selection& selection,
                  const DisplayMapping& display, const char* text, std::size_t length,
                  const ChunkPlan& plan, const ChunkSettings& settings, const FragmentSink& sink,
                  bool previewPage) {
    const Colouring job{options, selection, display};
    return RenderInOrder(plan.checkpoints.size(), settings.threads, sink,
                         [&](MarkupScanner& scanner, std::size_t index, OutputBlock& block) {
                             ColourChunk(job, scanner, text, length, plan, index, previewPage,
                                         block);
                         });
}

bool ColourLinesInChunks(const OutputOptions& options, const Selection& selection,
                         const DisplayMapping& display, const char* text, std::size_t length,
                         const ChunkSettings& settings, const FragmentSink& sink,
                         bool previewPage) {
    const Colouring job{options, selection, display};
    // Jobs of whole lines, about a chunk each.
    const std::size_t bytes = std::max<std::size_t>(1, settings.chunkBytes);
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < length; at = LinesEnd(text, length, at, bytes)) starts.push_back(at);
    starts.push_back(length);
    return RenderInOrder(starts.size() - 1, settings.threads, sink,
                         [&](MarkupScanner& scanner, std::size_t index, OutputBlock& block) {
                             ColourLines(job, scanner, text, starts[index], starts[index + 1],
                                         previewPage, block);
                         });
}
