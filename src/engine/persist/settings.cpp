// LoadSettings and SaveSettings: the records' persistent fields as keys of one INI section.
#include "persist/settings.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "output/output_format.h"
#include "output/output_options.h"
#include "palette/blend.h"
#include "palette/palette.h"
#include "persist/number_text.h"
#include "persist/profile_store.h"
#include "persist/recent_list.h"
#include "files.h"
#include "text_encoding.h"

namespace {

// Receive buffers. The text comes back as whole as the records hold it; every other value
// is short. The text's buffer takes kTextMaxChars characters in any encoding, so that the
// cut below sees them all.
constexpr std::size_t kTextBuffer = kTextCapacity;
constexpr std::size_t kValueBuffer = 180;
// A recent entry's fields hold 511 bytes; a longer value in the file is cut to that.
constexpr std::size_t kRecentBuffer = sizeof(RecentEntry::fileName);
// The recent keys are searched up to this number, with gaps allowed.
constexpr int kLastRecentKey = 6808;
// How long a save waits for another program's save of the same file to end.
constexpr int kLockWaitMilliseconds = 5000;

}  // namespace

bool ReadSettingsText(const ProfileStore& store, const char* key, std::size_t bufferSize,
                      std::size_t maxCodePoints, char* field, std::size_t capacity) {
    std::string value(bufferSize, '\0');
    const std::size_t placed =
        store.GetString(kSettingsSection, key, "", value.data(), value.size());
    if (placed == 0) return false;
    value.resize(placed);
    // A value longer than the buffer may have lost the end of its last character in the cut:
    // that character is left out of the check and of the value.
    std::string_view checked = value;
    if (placed + 1 == bufferSize) {
        std::size_t start = placed;
        while (start > 0 && placed - start < 3 &&
               (static_cast<unsigned char>(value[start - 1]) & 0xC0) == 0x80)
            --start;
        const std::size_t lead = start - 1;
        if (start > 0 && static_cast<unsigned char>(value[lead]) >= 0xC0 &&
            !text::IsValidUtf8(checked.substr(lead)))
            checked = checked.substr(0, lead);
    }
    if (!text::IsValidUtf8(checked)) value = text::CodePageToUtf8(value);
    else value.resize(checked.size());
    const std::size_t length = text::Utf8PrefixLength(value, maxCodePoints, capacity - 1);
    std::memcpy(field, value.data(), length);
    field[length] = '\0';
    return true;
}

void ReadSettingsNumber(const ProfileStore& store, const char* key, const char* fallback, int low,
                        int high, int& field) {
    char value[kValueBuffer];
    if (store.GetString(kSettingsSection, key, fallback, value, sizeof value) == 0) return;
    long long number = 0;
    if (ParseLeadingNumber(value, number) == 0) return;
    if (number >= low && number <= high) field = int(number);
}

namespace {

void ReadColor(const ProfileStore& store, const char* key, const char* fallback, bool minusOneKeeps,
               Rgb& color) {
    char value[kValueBuffer];
    if (store.GetString(kSettingsSection, key, fallback, value, sizeof value) == 0) return;
    long long numbers[3];
    const int parsed = ParseLeadingNumbers(value, numbers, 3);
    std::uint8_t* channels[3] = {&color.red, &color.green, &color.blue};
    for (int c = 0; c < parsed; ++c) {
        if (minusOneKeeps && numbers[c] == -1) continue;
        *channels[c] = std::uint8_t(numbers[c] & 0xff);
    }
}

void WriteColor(ProfileStore& store, const char* key, Rgb color) {
    char value[16];
    std::snprintf(value, sizeof value, "%d %d %d", color.red, color.green, color.blue);
    store.WriteString(kSettingsSection, key, value);
}

// The list a save writes: the program's own entries first, then those that another program
// saved into the file since, up to 8.
RecentList MergedRecent(const RecentList& own, const RecentList& inFile) {
    RecentList merged{};
    const int count = own.count < 0 ? 0 : (own.count > 8 ? 8 : own.count);
    for (int i = 0; i < count; ++i)
        if (FindRecent(merged, own.slots[i].fileName, own.slots[i].directory) < 0)
            merged.slots[merged.count++] = own.slots[i];
    for (int i = 0; i < inFile.count && merged.count < 8; ++i)
        if (FindRecent(merged, inFile.slots[i].fileName, inFile.slots[i].directory) < 0)
            merged.slots[merged.count++] = inFile.slots[i];
    return merged;
}

}  // namespace

void WriteSettingsNumber(ProfileStore& store, const char* key, int number) {
    char value[16];
    std::snprintf(value, sizeof value, "%d", number);
    store.WriteString(kSettingsSection, key, value);
}

void ReadRecentKeys(const ProfileStore& store, RecentList& recent) {
    recent.count = 0;
    for (int i = 0; i <= kLastRecentKey && recent.count < 8; ++i) {
        char key[24];
        RecentEntry& entry = recent.slots[recent.count];
        std::snprintf(key, sizeof key, "MRF_Name%02d", i);
        if (!ReadSettingsText(store, key, kRecentBuffer, kRecentBuffer, entry.fileName,
                              kRecentBuffer))
            continue;
        std::snprintf(key, sizeof key, "MRF_Path%02d", i);
        if (!ReadSettingsText(store, key, kRecentBuffer, kRecentBuffer, entry.directory,
                              kRecentBuffer))
            continue;
        // A file written by older programs may name an entry twice: it is read once.
        if (FindRecent(recent, entry.fileName, entry.directory) >= 0) continue;
        ++recent.count;
    }
    // Slots not taken hold nothing, not a name whose directory was missing.
    for (int i = recent.count; i < 8; ++i) recent.slots[i] = RecentEntry{};
}

void WriteRecentKeys(ProfileStore& store, const RecentList& own) {
    RecentList inFile{};
    ReadRecentKeys(store, inFile);
    const RecentList recent = MergedRecent(own, inFile);
    // The file then holds exactly that list: keys past it would join the next start's list.
    for (int i = 0; i <= kLastRecentKey; ++i) {
        char name[24];
        char directory[24];
        std::snprintf(name, sizeof name, "MRF_Name%02d", i);
        std::snprintf(directory, sizeof directory, "MRF_Path%02d", i);
        if (i < recent.count) {
            store.WriteString(kSettingsSection, name, recent.slots[i].fileName);
            store.WriteString(kSettingsSection, directory, recent.slots[i].directory);
        } else {
            store.DeleteKey(kSettingsSection, name);
            store.DeleteKey(kSettingsSection, directory);
        }
    }
}

SettingsLoad LoadSettings(EditedPalette& edit, Selection& selection, DisplayMapping& display,
                          OutputOptions& output, char* text, WindowKeyReader* window,
                          const char* path, char* reason, std::size_t reasonCapacity) {
    ProfileStore store;
    const ProfileStore::LoadResult loaded = store.Load(path, reason, reasonCapacity);
    // A file that was not read leaves the store empty, so every key takes its default.
    const auto readWindow = [&](WindowKeyGroup group) {
        if (window) window->Read(store, group);
    };

    ReadSettingsText(store, "LastHTML", kTextBuffer, kTextMaxChars, text, kTextCapacity);
    readWindow(WindowKeyGroup::PaletteFolder);

    ReadSettingsNumber(store, "Smooth", "1", 0, 1, output.smooth);
    ReadSettingsNumber(store, "Window", "255", 0, 255, display.window);
    ReadSettingsNumber(store, "Level", "0", 0, 255, display.level);
    // 256 is a thumb position only; the saved roll is 0..255.
    ReadSettingsNumber(store, "Roll", "0", 0, 255, display.roll);
    ReadSettingsNumber(store, "HumanReadable", "0", 0, 1, output.humanReadable);
    readWindow(WindowKeyGroup::FollowSliders);
    ReadSettingsNumber(store, "IgnoreSpaces", "0", 0, 1, output.ignoreSpaces);
    // Blend= names the blend; a file from before it has only PerceptualSpread=, whose 1 was
    // the OKLab blend.
    int perceptual = 0;
    ReadSettingsNumber(store, "PerceptualSpread", "0", 0, 1, perceptual);
    char blend[kValueBuffer];
    store.GetString(kSettingsSection, "Blend", "", blend, sizeof blend);
    const BlendRow* blendRow = FindBlend(blend);
    edit.blend = blendRow ? blendRow->blend : (perceptual ? Blend::Oklab : Blend::Rgb);
    // The range's two ends come back only as a pair of different entries: one end alone
    // could land on the other and leave no range.
    int primary = selection.primary;
    int secondary = selection.secondary;
    ReadSettingsNumber(store, "Primary", "", 0, 255, primary);
    ReadSettingsNumber(store, "Secondary", "", 0, 255, secondary);
    if (primary != secondary) {
        selection.primary = primary;
        selection.secondary = secondary;
    }
    // A file without the key, or with a name no format has, means the font format.
    char format[kValueBuffer];
    store.GetString(kSettingsSection, "Format", "font", format, sizeof format);
    const FormatRow* row = FindFormat(format);
    output.outputFormat = int(row ? row->format : OutputFormat::Font);
    ReadSettingsNumber(store, "Merge", "0", 0, 1, output.mergeRuns);

    for (int n = 0; n < 256; ++n) {
        char key[16];
        std::snprintf(key, sizeof key, "PColor%03d", n);
        ReadColor(store, key, "-1 -1 -1", true, edit.palette[n]);
    }

    readWindow(WindowKeyGroup::RecentFiles);
    ReadColor(store, "BackDrop", "0 0 0", false, output.backColor);
    readWindow(WindowKeyGroup::LivePreview);

    switch (loaded) {
    case ProfileStore::LoadResult::kLoaded: return SettingsLoad::kLoaded;
    case ProfileStore::LoadResult::kMissing: return SettingsLoad::kMissing;
    case ProfileStore::LoadResult::kTooLarge: return SettingsLoad::kTooLarge;
    case ProfileStore::LoadResult::kUnreadable: break;
    }
    return SettingsLoad::kUnreadable;
}

bool SaveSettings(const EditedPalette& edit, const Selection& selection,
                  const DisplayMapping& display, const OutputOptions& output, const char* text,
                  const WindowKeyWriter* window, const char* path, char* reason,
                  std::size_t reasonCapacity) {
    // Two programs may close on one file: under the lock, each reads what the other saved
    // and keeps its recent entries; for every other key the last to save wins.
    const files::UpdateLock lock(path, kLockWaitMilliseconds);
    ProfileStore store;
    // A file that exists but cannot be read is not replaced: that would lose whatever else
    // it holds. One too large to read was never read, and stays as it is.
    switch (store.Load(path, reason, reasonCapacity)) {
    case ProfileStore::LoadResult::kUnreadable: return false;
    case ProfileStore::LoadResult::kTooLarge: return true;
    default: break;
    }
    const auto writeWindow = [&](WindowKeyGroup group) {
        if (window) window->Write(store, group);
    };

    // Also an empty text, so that a text the user cleared does not come back next time.
    store.WriteString(kSettingsSection, "LastHTML", text);
    writeWindow(WindowKeyGroup::PaletteFolder);
    WriteSettingsNumber(store, "Smooth", output.smooth);
    WriteSettingsNumber(store, "Window", display.window);
    WriteSettingsNumber(store, "Level", display.level);
    WriteSettingsNumber(store, "Roll", display.roll);
    WriteSettingsNumber(store, "HumanReadable", output.humanReadable);
    writeWindow(WindowKeyGroup::FollowSliders);
    WriteSettingsNumber(store, "IgnoreSpaces", output.ignoreSpaces);
    // An older version, which knows no Blend=, then joins in OKLab what this one joins in
    // any perceptual space.
    WriteSettingsNumber(store, "PerceptualSpread", edit.blend != Blend::Rgb ? 1 : 0);
    WriteSettingsNumber(store, "Primary", selection.primary);
    WriteSettingsNumber(store, "Secondary", selection.secondary);
    for (int n = 0; n < 256; ++n) {
        char key[16];
        std::snprintf(key, sizeof key, "PColor%03d", n);
        WriteColor(store, key, edit.palette[n]);
    }
    writeWindow(WindowKeyGroup::RecentFiles);
    WriteColor(store, "BackDrop", output.backColor);
    writeWindow(WindowKeyGroup::LivePreview);
    // The template format is mirvo-cli's alone and has no name to save.
    const auto format = static_cast<OutputFormat>(output.outputFormat);
    store.WriteString(kSettingsSection, "Format",
                      FormatRowOf(format == OutputFormat::Template ? OutputFormat::Font : format).name);
    WriteSettingsNumber(store, "Merge", output.mergeRuns);
    store.WriteString(kSettingsSection, "Blend", BlendName(edit.blend));
    return store.Save(path, reason, reasonCapacity);
}
