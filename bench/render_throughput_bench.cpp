// Output bytes per second of the whole rendering (counting and colouring) of 10 MB and
// 100 MB of mixed text, on one thread and on all threads, to memory, /dev/null, a file and a
// pipe, each next to the floor of a plain write() of as many bytes to the same place.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "../tests/support/engine_records.h"
#include "output/gradient_writer.h"
#include "output/parallel_render.h"
#include "palette/palette.h"

namespace {

// Prose with tags, entities, accented Latin, Greek, CJK and emoji, the same every run.
std::string MixedText(std::size_t size) {
    static const char* const kWords[] = {
        "gradient", "colour", "palette", "the", "of", "and", "a", "text", "line",
        "caf\xc3\xa9", "na\xc3\xafve", "\xc3\xbc" "ber", "\xce\xb1\xce\xb2\xce\xb3",
        "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "\xf0\x9f\x98\x80", "<b>bold</b>", "<i>it</i>",
        "&amp;", "&lt;", "&#169;", "<a href=\"x\">link</a>", "x", "42"};
    std::uint32_t seed = 1;
    std::string text;
    text.reserve(size + 64);
    while (text.size() < size) {
        seed = seed * 1103515245u + 12345u;
        text += kWords[(seed >> 16) % (sizeof kWords / sizeof kWords[0])];
        text += ((seed >> 8) & 15) == 0 ? '\n' : ' ';
    }
    text.resize(size);
    return text;
}

const std::string& Text(std::size_t megabytes) {
    static const std::string ten = MixedText(10'000'000);
    static std::string hundred;
    if (megabytes == 10) return ten;
    if (hundred.empty()) hundred = MixedText(100'000'000);
    return hundred;
}

Records& App() {
    static const std::unique_ptr<Records> app = [] {
        auto state = std::make_unique<Records>();
        FillRollTable(state->display);
        RandomFill(state->edit);
        state->output.utf8Text = 1;
        ComputeDisplayPalette(state->edit.palette, state->display);
        return state;
    }();
    return *app;
}

int AllThreads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? std::max(1, CPU_COUNT(&set)) : 1;
}

bool WriteAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t put = write(fd, data, length);
        if (put <= 0) return false;
        data += put;
        length -= std::size_t(put);
    }
    return true;
}

// Where the output goes. Memory keeps nothing: the writer's own blocks are the memory.
enum class Target { Memory, DevNull, File, Pipe };

// An open target for one benchmark: a file is truncated before every round, and a pipe has
// a reader that drains it as fast as it can.
class Destination {
public:
    explicit Destination(Target target) : target_(target) {
        if (target == Target::DevNull) fd_ = open("/dev/null", O_WRONLY);
        if (target == Target::File) {
            path_ = std::filesystem::temp_directory_path() /
                    ("mirvo-render-bench-" + std::to_string(getpid()));
            fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_EXCL, 0600);
        }
        if (target == Target::Pipe) {
            int ends[2];
            if (pipe(ends) == 0) {
                fd_ = ends[1];
                // The megabyte mirvo-cli asks its output pipe for, for the floor as well.
                fcntl(fd_, F_SETPIPE_SZ, 1 << 20);
                reader_ = std::thread([fd = ends[0]] {
                    std::vector<char> sink(1 << 20);
                    while (read(fd, sink.data(), sink.size()) > 0) {
                    }
                    close(fd);
                });
            }
        }
    }
    ~Destination() {
        if (fd_ >= 0) close(fd_);
        if (reader_.joinable()) reader_.join();
        if (!path_.empty()) std::filesystem::remove(path_);
    }
    bool Ok() const { return target_ == Target::Memory || fd_ >= 0; }
    void Rewind() {
        if (target_ == Target::File) {
            ftruncate(fd_, 0);
            lseek(fd_, 0, SEEK_SET);
        }
    }
    bool Put(const char* data, std::size_t length) {
        if (target_ == Target::Memory) {
            benchmark::DoNotOptimize(data[length - 1]);
            return true;
        }
        return WriteAll(fd_, data, length);
    }

private:
    Target target_;
    int fd_ = -1;
    std::filesystem::path path_;
    std::thread reader_;
};

// Renders as mirvo-cli does: one pass in pieces on one thread, chunks on several.
std::size_t Render(Records& app, const std::string& text, int threads, Destination& out) {
    std::size_t total = 0;
    if (threads == 1) {
        const long long count =
            CountVisibleUnits(app.output, app.scanner, text.data(), text.size());
        constexpr std::size_t kPiece = std::size_t(1) << 16;
        ColouringPass pass{};
        BeginColouringPass(app.output, app.selection, app.display, app.scanner, pass, count);
        static const std::unique_ptr<char[]> buffer(
            new char[std::max(MaxPieceOutput(pass, kPiece), MaxFinishOutput(pass))]);
        for (std::size_t at = 0; at < text.size(); at += kPiece) {
            const std::size_t n =
                ColourPiece(app.output, app.display, app.scanner, pass, text.data() + at,
                            std::min(kPiece, text.size() - at), buffer.get());
            out.Put(buffer.get(), n);
            total += n;
        }
        const std::size_t n =
            FinishColouringPass(app.output, app.display, app.scanner, pass, buffer.get());
        out.Put(buffer.get(), n);
        return total + n;
    }
    ChunkSettings settings;
    settings.threads = threads;
    const ChunkPlan plan = PlanChunks(app.output, text.data(), text.size(), settings);
    ColourChunks(app.output, app.selection, app.display, text.data(), text.size(), plan, settings,
                 [&](const char* bytes, std::size_t length) {
                     total += length;
                     return out.Put(bytes, length);
                 });
    return total;
}

void BM_Render(benchmark::State& state, Target target) {
    const std::string& text = Text(std::size_t(state.range(0)));
    const int threads = state.range(1) == 0 ? AllThreads() : int(state.range(1));
    Destination out(target);
    if (!out.Ok()) {
        state.SkipWithError("cannot open the destination");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        out.Rewind();
        bytes += Render(App(), text, threads, out);
    }
    state.SetBytesProcessed(std::int64_t(bytes));
    state.counters["threads"] = threads;
}

// The floor: write() of as many bytes as the fragment has, from one rendered block in
// memory, in blocks of the size the chunks come in.
void BM_WriteFloor(benchmark::State& state, Target target) {
    const std::string& text = Text(std::size_t(state.range(0)));
    Records& app = App();
    const long long total = [&] {
        Destination none(Target::Memory);
        return (long long)Render(app, text, AllThreads(), none);
    }();
    const std::string sample = text.substr(0, std::size_t(1) << 17);
    std::vector<char> block(FragmentCapacity(app.output, sample.size()));
    const long long units =
        CountVisibleUnits(app.output, app.scanner, sample.data(), sample.size());
    const std::size_t blockLength =
        WriteGradientHtml(app.output, app.selection, app.display, app.scanner, sample.data(),
                          sample.size(), units, block.data());
    Destination out(target);
    if (!out.Ok()) {
        state.SkipWithError("cannot open the destination");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        out.Rewind();
        for (long long left = total; left > 0;) {
            const std::size_t n = std::size_t(std::min<long long>(left, (long long)blockLength));
            out.Put(block.data(), n);
            left -= (long long)n;
        }
        bytes += std::size_t(total);
    }
    state.SetBytesProcessed(std::int64_t(bytes));
}

// Sizes in MB, threads (0: all the process may run on).
void Arguments(benchmark::internal::Benchmark* b) {
    for (int megabytes : {10, 100}) {
        for (int threads : {1, 0}) b->Args({megabytes, threads});
    }
    b->ArgNames({"MB", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

void FloorArguments(benchmark::internal::Benchmark* b) {
    b->Arg(10)->Arg(100)->ArgName("MB")->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_Render, memory, Target::Memory)->Apply(Arguments);
BENCHMARK_CAPTURE(BM_Render, dev_null, Target::DevNull)->Apply(Arguments);
BENCHMARK_CAPTURE(BM_Render, file, Target::File)->Apply(Arguments);
BENCHMARK_CAPTURE(BM_Render, pipe, Target::Pipe)->Apply(Arguments);
BENCHMARK_CAPTURE(BM_WriteFloor, dev_null, Target::DevNull)->Apply(FloorArguments);
BENCHMARK_CAPTURE(BM_WriteFloor, file, Target::File)->Apply(FloorArguments);
BENCHMARK_CAPTURE(BM_WriteFloor, pipe, Target::Pipe)->Apply(FloorArguments);

}  // namespace
