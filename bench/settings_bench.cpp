// LoadSettings and SaveSettings on a full settings file and on a megabyte one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

#include "files.h"
#include "persist/profile_store.h"
#include "persist/recent_list.h"
#include "persist/settings.h"
#include "../tests/support/engine_records.h"

namespace {

// What the settings file keeps: the engine's records and text, and of the window's keys the
// two that cost the most to read, the palette folder and the recent palettes.
struct Saved : WindowKeyReader, WindowKeyWriter {
    Records records;
    char text[kTextCapacity]{};
    char paletteDir[1024]{};
    RecentList recent{};

    void Read(const ProfileStore& store, WindowKeyGroup group) override {
        if (group == WindowKeyGroup::PaletteFolder)
            ReadSettingsText(store, "PalettePath", sizeof paletteDir, sizeof paletteDir, paletteDir,
                             sizeof paletteDir);
        if (group == WindowKeyGroup::RecentFiles) ReadRecentKeys(store, recent);
    }
    void Write(ProfileStore& store, WindowKeyGroup group) const override {
        if (group == WindowKeyGroup::PaletteFolder)
            store.WriteString(kSettingsSection, "PalettePath", paletteDir);
        if (group == WindowKeyGroup::RecentFiles) WriteRecentKeys(store, recent);
    }
};

SettingsLoad LoadSettings(Saved& saved, const char* path) {
    Records& r = saved.records;
    return LoadSettings(r.edit, r.selection, r.display, r.output, saved.text, &saved, path);
}

bool SaveSettings(const Saved& saved, const char* path) {
    const Records& r = saved.records;
    return SaveSettings(r.edit, r.selection, r.display, r.output, saved.text, &saved, path);
}

// A state that fills every key: text, folder, all 256 colours and eight recent entries.
std::unique_ptr<Saved> FullState() {
    auto app = std::make_unique<Saved>();
    std::snprintf(app->text, sizeof app->text, "%s", "Hello, <b>gradient</b> &amp; world");
    std::snprintf(app->paletteDir, sizeof app->paletteDir, "%s", "/home/user/palettes/");
    for (int i = 0; i < 256; ++i)
        app->records.edit.palette[i] =
            Rgb{std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)};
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
    auto app = std::make_unique<Saved>();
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
        app->records.display.window = int(state.iterations() & 0xff);
        if (!SaveSettings(*app, file.path)) std::abort();
    }
}
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMicrosecond);

}  // namespace
