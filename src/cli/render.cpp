// mirvo-cli's fast input and output: a regular input file mapped, the chunked renderer's
// fragment written with write(2), the output pipe widened, and the thread count to use.
#include "render.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "output/parallel_render.h"
#include "output/preview_page.h"

namespace {

// A mapped file that another program shortens while it is read raises SIGBUS at the first
// page past its new end. The text is then no longer the one asked for, and the output is cut
// short: say so and fail as any other failed read does, instead of dying of the signal.
// Of several threads that meet the cut at once, the first speaks and ends the process; the
// others wait for it, so that the message goes out once and whole.
void InputShrank(int) {
    static std::atomic_flag said = ATOMIC_FLAG_INIT;
    if (said.test_and_set()) {
        for (;;) pause();
    }
    static const char kMessage[] = "mirvo-cli: the input file shrank while it was read\n";
    (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    _exit(1);
}

}  // namespace

MappedFile::~MappedFile() {
    if (mapping_) munmap(mapping_, mappingLength_);
    if (fd_ >= 0) close(fd_);
}

bool MappedFile::Unchanged() const {
    struct stat info {};
    if (fd_ < 0 || fstat(fd_, &info) != 0) return false;
    if (info.st_size != size_ || info.st_mtim.tv_sec != modifiedSeconds_ ||
        info.st_mtim.tv_nsec != modifiedNanoseconds_)
        return false;
    // A private mapping shows what the file holds now wherever this process wrote nothing.
    for (std::size_t block = 0; block < samples_.size(); ++block) {
        const std::size_t at = block * kSampleEvery;
        if (std::memcmp(samples_[block].data(), data_ + at,
                        std::min(kSampleLength, length_ - at)) != 0)
            return false;
    }
    return true;
}

bool MappedFile::Map(int fd) {
    struct stat info {};
    const off_t offset = lseek(fd, 0, SEEK_CUR);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || offset < 0 || info.st_size <= offset) {
        return false;
    }
    // A mapping starts on a page: the pages before the offset's are left out.
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const std::size_t skip = std::size_t(offset) % page;
    const std::size_t length = std::size_t(info.st_size - offset);
    void* map = mmap(nullptr, length + skip, PROT_READ, MAP_PRIVATE, fd, offset - off_t(skip));
    if (map == MAP_FAILED) return false;
    madvise(map, length + skip, MADV_SEQUENTIAL);
    struct sigaction shrank {};
    shrank.sa_handler = InputShrank;
    sigemptyset(&shrank.sa_mask);
    sigaction(SIGBUS, &shrank, nullptr);
    fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    size_ = info.st_size;
    modifiedSeconds_ = info.st_mtim.tv_sec;
    modifiedNanoseconds_ = info.st_mtim.tv_nsec;
    mapping_ = map;
    mappingLength_ = length + skip;
    data_ = static_cast<const char*>(map) + skip;
    length_ = length;
    // Kept before either pass reads the text, so that a rewrite that keeps the size and puts
    // the old time back still shows.
    samples_.resize((length + kSampleEvery - 1) / kSampleEvery);
    for (std::size_t block = 0; block < samples_.size(); ++block) {
        const std::size_t at = block * kSampleEvery;
        std::memcpy(samples_[block].data(), data_ + at, std::min(kSampleLength, length - at));
    }
    lseek(fd, info.st_size, SEEK_SET);
    return true;
}

int AvailableThreads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? int(online) : 1;
}

// With a megabyte, the writer and the reader wake each other a sixteenth as often. Where the
// system refuses, the pipe stays as it was.
void WidenOutputPipe() {
    struct stat info {};
    if (fstat(STDOUT_FILENO, &info) != 0 || !S_ISFIFO(info.st_mode)) return;
    const int current = fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
    if (current >= 0 && current < (1 << 20)) fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
}

namespace {

bool WriteAll(const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t put = write(STDOUT_FILENO, data, length);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        length -= std::size_t(put);
    }
    return true;
}

}  // namespace

namespace {

// The fragment that colour() hands to WriteAll, in the preview page with page, followed by
// a line feed with lineEnd and no page.
template <class Colour>
bool WriteFragment(Rgb backColor, bool page, bool lineEnd, const Colour& colour) {
    // The page's head and tail go through stdio, which is flushed before the blocks.
    if (page) WritePreviewPageHead(backColor, stdout);
    if (std::fflush(stdout) != 0) return false;
    if (!colour()) return false;
    if (lineEnd && !page && !WriteAll("\n", 1)) return false;
    if (page) WritePreviewPageTail(stdout);
    return !std::ferror(stdout) && std::fflush(stdout) == 0;
}

}  // namespace

bool RenderInChunks(const OutputOptions& options, const Selection& selection,
                    const DisplayMapping& display, const char* text, std::size_t length, bool page,
                    bool lineEnd, int threads) {
    ChunkSettings settings;
    settings.threads = threads;
    const ChunkPlan plan = PlanChunks(options, text, length, settings);
    if (plan.count == 0) return true;
    return WriteFragment(options.backColor, page, lineEnd, [&] {
        return ColourChunks(options, selection, display, text, length, plan, settings, WriteAll,
                            page);
    });
}

bool RenderLinesInChunks(const OutputOptions& options, const Selection& selection,
                         const DisplayMapping& display, const char* text, std::size_t length,
                         bool page, bool lineEnd, int threads) {
    ChunkSettings settings;
    settings.threads = threads;
    return WriteFragment(options.backColor, page, lineEnd, [&] {
        return ColourLinesInChunks(options, selection, display, text, length, settings, WriteAll,
                                   page);
    });
}
