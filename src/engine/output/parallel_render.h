// The gradient fragment of a long text, counted and coloured in chunks on several threads,
// byte for byte what one colouring pass over the whole text writes.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "output/markup_scanner.h"
#include "output/output_options.h"
#include "palette/palette.h"

// Where a chunk of the colouring pass begins: its byte offset, the number of units before it
// and the scanner's state there, which is never inside an entity or a character, and whose
// lastOutput says what the writer was handed last before it.
struct Checkpoint {
    std::size_t offset;
    long long unit;
    MarkupScanner state;
};

// What the counting pass found: the number of units, and the chunks' starts in order, the
// first at offset 0.
struct ChunkPlan {
    long long count = 0;
    std::vector<Checkpoint> checkpoints;
};

// How the work is split: the threads to use (1 or more) and about how many bytes of text a
// chunk holds. A chunk only ends where no entity is open, so one may hold more. Small chunks
// keep a chunk's output (some 170 KB of font) in the core's cache, and give a thread that is
// held up room to catch up before the others wait for its chunk.
struct ChunkSettings {
    int threads = 1;
    std::size_t chunkBytes = std::size_t(1) << 13;
};

// The counting pass, over segments of the text on several threads at once (a few segments
// per thread, each taken by whichever thread is free). A segment is counted from a reset
// scanner, which is the true state at its start whenever the segment before ended outside
// tags and entities; where it did not, the segment is counted again from the state it really
// starts in.
ChunkPlan PlanChunks(const OutputOptions& options, const char* text, std::size_t length,
                     const ChunkSettings& settings);

// Takes the fragment in order, a chunk's output at a time; false stops the work.
using FragmentSink = std::function<bool(const char* bytes, std::size_t length)>;

// Colours the chunks of plan (whose count is above 0) on settings.threads threads, each
// from its checkpoint, in the options' format or with previewPage the preview page's form of it,
// and hands their output to sink in the text's order, one call at a time but from any of the
// threads, this one among them. At most four chunks' output per thread is held at once.
// Returns false when sink did.
bool ColourChunks(const OutputOptions& options, const Selection& selection,
                  const DisplayMapping& display, const char* text, std::size_t length,
                  const ChunkPlan& plan, const ChunkSettings& settings, const FragmentSink& sink,
                  bool previewPage = false);

// Each line of text (up to and with each LF, a CR before the LF belonging to the line end) as
// a gradient of its own, the line end after it uncoloured, on settings.threads threads in
// jobs of whole lines of about settings.chunkBytes: byte for byte what colouring the lines
// one by one writes. Hands the output to sink as ColourChunks does.
bool ColourLinesInChunks(const OutputOptions& options, const Selection& selection,
                         const DisplayMapping& display, const char* text, std::size_t length,
                         const ChunkSettings& settings, const FragmentSink& sink,
                         bool previewPage = false);
