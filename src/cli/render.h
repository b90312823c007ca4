// mirvo-cli's fast input and output: a regular input file mapped, and a long text counted and
// coloured in chunks on several threads and written with write(2) in large blocks.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

struct DisplayMapping;
struct OutputOptions;
struct Selection;

// A regular file mapped from where its offset stands to its end, the offset then left at the
// end as reading would leave it. Should the file shrink while it is mapped, the process ends
// with a message and status 1 at the first byte it can no longer read.
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    // False, with nothing mapped, for anything but a regular file with bytes left to read,
    // or when the mapping fails: the caller then reads it instead.
    bool Map(int fd);
    const char* Data() const { return data_; }
    std::size_t Length() const { return length_; }
    // Whether the file still has the size and modification time it had when it was mapped,
    // and the first bytes of every block of kSampleEvery that were kept then: false once
    // another program has written to it, also when it put the old time back.
    bool Unchanged() const;

    static constexpr std::size_t kSampleEvery = std::size_t(1) << 20;
    static constexpr std::size_t kSampleLength = 16;

private:
    int fd_ = -1;  // a descriptor of its own, to look at the file again
    long long size_ = 0;
    long long modifiedSeconds_ = 0;
    long modifiedNanoseconds_ = 0;
    void* mapping_ = nullptr;
    std::size_t mappingLength_ = 0;
    const char* data_ = nullptr;
    std::size_t length_ = 0;
    std::vector<std::array<char, kSampleLength>> samples_;
};

// The threads the process may run on (its CPU affinity), at least 1.
int AvailableThreads();

// Texts shorter than this go through one pass, whatever the thread count: starting threads
// would cost more than it saves.
constexpr std::size_t kParallelFrom = std::size_t(4) << 20;

// A pipe on standard output holds a megabyte rather than 64 KiB, where the system allows it.
void WidenOutputPipe();

// Counts and colours the text in chunks on threads threads and writes the fragment (in the
// preview page with page, followed by a line feed with lineEnd and no page) to standard
// output, byte for byte what one pass writes; nothing at all when the text has no visible
// unit. False when a write failed, errno then says why.
bool RenderInChunks(const OutputOptions& options, const Selection& selection,
                    const DisplayMapping& display, const char* text, std::size_t length, bool page,
                    bool lineEnd, int threads);

// The same for each line as a gradient of its own (--per-line), the lines coloured in jobs of
// whole lines on threads threads; the caller has made sure that some line has a visible unit.
bool RenderLinesInChunks(const OutputOptions& options, const Selection& selection,
                         const DisplayMapping& display, const char* text, std::size_t length,
                         bool page, bool lineEnd, int threads);
