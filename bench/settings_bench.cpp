// LoadSettings and SaveSettings on a full settings file and on a megabyte one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

#include "app_state.h"
#include "persist/settings.h"
#include "files.h"

namespace {

// A state that fills every key: text, folder, all 256 colours and eight recent entries.
std::unique_ptr<AppState> FullState() {
    auto app = std::make_unique<AppState>();
    std::snprintf(app->text, sizeof app->text, "%s", "Hello, <b>gradient</b> &amp; world");
    std::snprintf(app->paletteDir, sizeof app->paletteDir, "%s", "/home/user/palettes/");
    for (int i = 0; i < 256; ++i)
        app->palette[i] = Rgb{std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)};
    app->recent.count = 8;
    for (int i = 0; i < 8; ++i) {
        std::snprintf(app->recent.slots[i].fileName, 512, "palette%d.tfp", i);
        std::snprintf(app->recent.slots[i].directory, 512, "/home/user/palettes/set%d/", i);
    }
    return app;
}

// A settings file of its own in the temporary folder, removed at the end.
struct SettingsFile {
    char path[1024] = "";
    SettingsFile() {
        if (!files::CreateUniqueTempFile(".ini", path, sizeof path)) std::abort();
    }
    ~SettingsFile() { std::remove(path); }
};

void LoadRepeatedly(benchmark::State& state, const char* path) {
    auto app = std::make_unique<AppState>();
    for (auto _ : state) {
        LoadSettings(*app, path);
        benchmark::DoNotOptimize(*app);
    }
}

void BM_LoadFullSettings(benchmark::State& state) {
    SettingsFile file;
    auto saved = FullState();
    if (!SaveSettings(*saved, file.path)) std::abort();
    LoadRepeatedly(state, file.path);
}
BENCHMARK(BM_LoadFullSettings)->Unit(benchmark::kMicrosecond);

// A megabyte of other sections before the program's own.
void BM_LoadMegabyteSettings(benchmark::State& state) {
    SettingsFile file;
    {
        std::FILE* out = std::fopen(file.path, "wb");
        const std::string line = "SomeOtherKey=" + std::string(60, 'v') + "\r\n";
        for (int i = 0; i < (1 << 20) / int(line.size()); ++i) {
            if (i % 100 == 0) std::fprintf(out, "[Other%d]\r\n", i);
            std::fputs(line.c_str(), out);
        }
        std::fclose(out);
    }
    auto saved = FullState();
    if (!SaveSettings(*saved, file.path)) std::abort();
    LoadRepeatedly(state, file.path);
}
BENCHMARK(BM_LoadMegabyteSettings)->Unit(benchmark::kMicrosecond);

// No recent entries: the search runs through all 6809 numbers.
void BM_LoadSettingsWithoutRecent(benchmark::State& state) {
    SettingsFile file;
    auto saved = FullState();
    saved->recent.count = 0;
    if (!SaveSettings(*saved, file.path)) std::abort();
    LoadRepeatedly(state, file.path);
}
BENCHMARK(BM_LoadSettingsWithoutRecent)->Unit(benchmark::kMicrosecond);

void BM_SaveSettings(benchmark::State& state) {
    SettingsFile file;
    auto app = FullState();
    for (auto _ : state) {
        app->window = int(state.iterations() & 0xff);
        if (!SaveSettings(*app, file.path)) std::abort();
    }
}
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMicrosecond);

}  // namespace
