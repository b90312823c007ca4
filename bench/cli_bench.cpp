// mirvo-cli on a 100 MB text: wall time and the child's peak resident memory.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <algorithm>

#include <benchmark/benchmark.h>

// Spawns mirvo-cli as a child process on a generated 100 MiB file and reports input throughput and
// peak memory. CliOnFile picks the input by the arguments and has RunCli start one child per
// iteration. The input files are function statics: each is written on first use, shared by later
// runs and removed when the process exits.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kInputBytes = 100u << 20;

// Plain words with tags, entities and multi-byte characters mixed in.
struct TempInput {
    fs::path path;
    ~TempInput() { fs::remove(path); }
};

TempInput MakeInput(const std::string& name, const std::string& unit) {
    fs::path p = fs::temp_directory_path() /
                 ("mirvo-cli-bench-" + std::to_string(getpid()) + "-" + name + ".txt");
    {
        std::ofstream out(p, std::ios::binary);
        std::string block;
        while (block.size() < (1u << 20)) block += unit;
        // Cuts the overshoot so that 100 blocks make kInputBytes exactly. The 41-byte unit of
        // "text" goes in 25575 times with one byte over, so each of its blocks ends in a lone G.
        block.resize(1u << 20);
        for (std::size_t written = 0; written < kInputBytes; written += block.size()) out << block;
    }
    // Built in place in the caller's static; a temporary copy would delete the file in its
    // destructor.
    return TempInput{p};
}

const fs::path& InputFile() {
    static const TempInput input =
        MakeInput("text", "Gradient <b>text</b> &amp; caf\xc3\xa9 \xe2\x82\xac 42; ");
    return input.path;
}

// The same mix in lines of 68 bytes, for --per-line.
const fs::path& LinesFile() {
    static const TempInput input =
        MakeInput("lines", "Gradient <b>text</b> &amp; caf\xc3\xa9 \xe2\x82\xac 42; more words\n");
    return input.path;
}

// Runs the CLI with stdin from `input` and stdout into /dev/null; returns its peak RSS in bytes.
long RunCli(const std::vector<std::string>& args, const fs::path& input) {
    std::string cli = std::string(MIRVO_BIN_DIR) + "/mirvo-cli";
    std::vector<char*> argv{const_cast<char*>(cli.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Stays -1 when the spawn fails or the child does not exit with 0, which CliOnFile takes as an
    // error.
    long peak = -1;
    if (posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        struct rusage usage {};
        // wait4 gives the usage of this one child, not a maximum over earlier ones; Linux counts
        // ru_maxrss in KiB, hence the 1024.
        wait4(pid, &status, 0, &usage);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) peak = usage.ru_maxrss * 1024L;
    }
    posix_spawn_file_actions_destroy(&actions);
    return peak;
}

void CliOnFile(benchmark::State& state, std::vector<std::string> args) {
    const bool perLine = std::find(args.begin(), args.end(), "--per-line") != args.end();
    // InputFile holds no newline, so --per-line needs the other text. A first call writes the file
    // here, ahead of the timed loop.
    const fs::path& input = perLine ? LinesFile() : InputFile();
    long peak = 0;
    for (auto _ : state) {
        long run = RunCli(args, input);
        if (run < 0) {
            state.SkipWithError("mirvo-cli failed");
            return;
        }
        peak = std::max(peak, run);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kInputBytes));
    state.counters["peak_MiB"] = double(peak) / (1 << 20);
    state.counters["peak_per_input"] = double(peak) / double(kInputBytes);
}

// The work is done in the child, so real time is measured: this process's CPU time would miss it.
BENCHMARK_CAPTURE(CliOnFile, smooth_100MB, std::vector<std::string>{})
    ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(CliOnFile, stepped_100MB, std::vector<std::string>{"--smooth", "0"})
    ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(CliOnFile, per_line_100MB, std::vector<std::string>{"--per-line"})
    ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
