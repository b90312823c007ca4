// LoadSettings and SaveSettings: the state's persistent fields as keys of one INI section.
#include "persist/settings.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app_state.h"
#include "persist/number_text.h"
#include "output/output_format.h"
#include "persist/profile_store.h"
#include "text_encoding.h"

namespace {

// Receive buffers. The text and the palette folder come back as whole as the state holds
// them; every other value is short. The text's buffer takes kTextMaxChars characters in
// any encoding, so that the cut below sees them all.
constexpr std::size_t kTextBuffer = kTextCapacity;
constexpr std::size_t kPathBuffer = kPaletteDirCapacity;
constexpr std::size_t kValueBuffer = 180;
// A recent entry's fields hold 511 bytes; a longer value in the file is cut to that.
constexpr std::size_t kRecentBuffer = sizeof(RecentEntry::fileName);
// The recent keys are searched up to this number, with gaps allowed.
constexpr int kLastRecentKey = 6808;

// Reads a text value into field (capacity bytes, zero-terminated), cut to maxCodePoints
// without splitting a character. The file holds UTF-8; a value that is not UTF-8 was saved by
// an older program in its code page and is converted. Returns false, changing nothing, when
// the key is absent or empty.
bool ReadText(const ProfileStore& store, const char* key, std::size_t bufferSize,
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

void ReadFlagOrNumber(const ProfileStore& store, const char* key, const char* fallback, int low,
                      int high, int& field) {
    char value[kValueBuffer];
    if (store.GetString(kSettingsSection, key, fallback, value, sizeof value) == 0) return;
    long long number = 0;
    if (!ParseWholeNumber(value, number)) return;
    if (number >= low && number <= high) field = int(number);
}

void ReadColor(const ProfileStore& store, const char* key, const char* fallback, bool minusOneKeeps,
               Rgb& color) {
    char value[kValueBuffer];
    if (store.GetString(kSettingsSection, key, fallback, value, sizeof value) == 0) return;
    long long numbers[3];
    const int parsed = ParseNumberList(value, numbers, 3);
    std::uint8_t* channels[3] = {&color.red, &color.green, &color.blue};
    for (int c = 0; c < parsed; ++c) {
        if (minusOneKeeps && numbers[c] == -1) continue;
        *channels[c] = std::uint8_t(numbers[c] & 0xff);
    }
}

void WriteNumber(ProfileStore& store, const char* key, int number) {
    char value[16];
    std::snprintf(value, sizeof value, "%d", number);
    store.WriteString(kSettingsSection, key, value);
}

void WriteColor(ProfileStore& store, const char* key, Rgb color) {
    char value[16];
    std::snprintf(value, sizeof value, "%d %d %d", color.red, color.green, color.blue);
    store.WriteString(kSettingsSection, key, value);
}

// "x y width height"; all four or nothing, and a size that a window can have.
void ReadPlacement(const ProfileStore& store, AppState& app) {
    char value[kValueBuffer];
    if (store.GetString(kSettingsSection, "LivePreviewGeometry", "", value, sizeof value) == 0)
        return;
    long long numbers[4];
    if (ParseNumberList(value, numbers, 4) != 4) return;
    constexpr long long kLargest = 32767;
    for (long long number : numbers)
        if (number < -kLargest || number > kLargest) return;
    if (numbers[2] < 1 || numbers[3] < 1) return;
    app.livePreviewX = int(numbers[0]);
    app.livePreviewY = int(numbers[1]);
    app.livePreviewWidth = int(numbers[2]);
    app.livePreviewHeight = int(numbers[3]);
}

}  // namespace

SettingsLoad LoadSettings(AppState& app, const char* path, char* reason,
                          std::size_t reasonCapacity) {
    ProfileStore store;
    const ProfileStore::LoadResult loaded = store.Load(path, reason, reasonCapacity);
    // A file that was not read leaves the store empty, so every key takes its default.

    ReadText(store, "LastHTML", kTextBuffer, kTextMaxChars, app.text, sizeof app.text);
    ReadText(store, "PalettePath", kPathBuffer, kPathBuffer, app.paletteDir,
             sizeof app.paletteDir);

    ReadFlagOrNumber(store, "Smooth", "1", 0, 1, app.smooth);
    ReadFlagOrNumber(store, "Window", "255", 0, 255, app.window);
    ReadFlagOrNumber(store, "Level", "0", 0, 255, app.level);
    // 256 is a thumb position only; the saved roll is 0..255.
    ReadFlagOrNumber(store, "Roll", "0", 0, 255, app.roll);
    ReadFlagOrNumber(store, "HumanReadable", "0", 0, 1, app.humanReadable);
    ReadFlagOrNumber(store, "FollowSliders", "0", 0, 1, app.followSliders);
    ReadFlagOrNumber(store, "IgnoreSpaces", "0", 0, 1, app.ignoreSpaces);
    ReadFlagOrNumber(store, "PerceptualSpread", "0", 0, 1, app.perceptualSpread);
    // The range's two ends come back only as a pair of different entries: one end alone
    // could land on the other and leave no range.
    int primary = app.primary;
    int secondary = app.secondary;
    ReadFlagOrNumber(store, "Primary", "", 0, 255, primary);
    ReadFlagOrNumber(store, "Secondary", "", 0, 255, secondary);
    if (primary != secondary) {
        app.primary = primary;
        app.secondary = secondary;
    }
    // A file without the key, or with a name no format has, means the font format.
    char format[kValueBuffer];
    store.GetString(kSettingsSection, "Format", "font", format, sizeof format);
    const FormatRow* row = FindFormat(format);
    app.outputFormat = int(row ? row->format : OutputFormat::Font);
    ReadFlagOrNumber(store, "Merge", "0", 0, 1, app.mergeRuns);

    for (int n = 0; n < 256; ++n) {
        char key[16];
        std::snprintf(key, sizeof key, "PColor%03d", n);
        ReadColor(store, key, "-1 -1 -1", true, app.palette[n]);
    }

    RecentList& recent = app.startupRecent;
    recent.count = 0;
    for (int i = 0; i <= kLastRecentKey && recent.count < 8; ++i) {
        char key[24];
        RecentEntry& entry = recent.slots[recent.count];
        std::snprintf(key, sizeof key, "MRF_Name%02d", i);
        if (!ReadText(store, key, kRecentBuffer, kRecentBuffer, entry.fileName, kRecentBuffer))
            continue;
        std::snprintf(key, sizeof key, "MRF_Path%02d", i);
        if (!ReadText(store, key, kRecentBuffer, kRecentBuffer, entry.directory, kRecentBuffer))
            continue;
        ++recent.count;
    }
    // Slots not taken hold nothing, not a name whose directory was missing.
    for (int i = recent.count; i < 8; ++i) recent.slots[i] = RecentEntry{};

    ReadColor(store, "BackDrop", "0 0 0", false, app.backColor);

    ReadFlagOrNumber(store, "LivePreview", "0", 0, 1, app.livePreview);
    ReadPlacement(store, app);

    switch (loaded) {
    case ProfileStore::LoadResult::kLoaded: return SettingsLoad::kLoaded;
    case ProfileStore::LoadResult::kMissing: return SettingsLoad::kMissing;
    case ProfileStore::LoadResult::kTooLarge: return SettingsLoad::kTooLarge;
    case ProfileStore::LoadResult::kUnreadable: break;
    }
    return SettingsLoad::kUnreadable;
}

bool SaveSettings(const AppState& app, const char* path, char* reason,
                  std::size_t reasonCapacity) {
    ProfileStore store;
    // A file that exists but cannot be read is not replaced: that would lose whatever else
    // it holds. One too large to read was never read, and stays as it is.
    switch (store.Load(path, reason, reasonCapacity)) {
    case ProfileStore::LoadResult::kUnreadable: return false;
    case ProfileStore::LoadResult::kTooLarge: return true;
    default: break;
    }

    // Also an empty text, so that a text the user cleared does not come back next time.
    store.WriteString(kSettingsSection, "LastHTML", app.text);
    store.WriteString(kSettingsSection, "PalettePath", app.paletteDir);
    WriteNumber(store, "Smooth", app.smooth);
    WriteNumber(store, "Window", app.window);
    WriteNumber(store, "Level", app.level);
    WriteNumber(store, "Roll", app.roll);
    WriteNumber(store, "HumanReadable", app.humanReadable);
    WriteNumber(store, "FollowSliders", app.followSliders);
    WriteNumber(store, "IgnoreSpaces", app.ignoreSpaces);
    WriteNumber(store, "PerceptualSpread", app.perceptualSpread);
    WriteNumber(store, "Primary", app.primary);
    WriteNumber(store, "Secondary", app.secondary);
    for (int n = 0; n < 256; ++n) {
        char key[16];
        std::snprintf(key, sizeof key, "PColor%03d", n);
        WriteColor(store, key, app.palette[n]);
    }
    const int count = app.recent.count < 0 ? 0 : (app.recent.count > 8 ? 8 : app.recent.count);
    for (int i = 0; i < count; ++i) {
        char key[24];
        std::snprintf(key, sizeof key, "MRF_Name%02d", i);
        store.WriteString(kSettingsSection, key, app.recent.slots[i].fileName);
        std::snprintf(key, sizeof key, "MRF_Path%02d", i);
        store.WriteString(kSettingsSection, key, app.recent.slots[i].directory);
    }
    WriteColor(store, "BackDrop", app.backColor);
    WriteNumber(store, "LivePreview", app.livePreview != 0 ? 1 : 0);
    if (app.livePreviewWidth > 0 && app.livePreviewHeight > 0) {
        char value[64];
        std::snprintf(value, sizeof value, "%d %d %d %d", app.livePreviewX, app.livePreviewY,
                      app.livePreviewWidth, app.livePreviewHeight);
        store.WriteString(kSettingsSection, "LivePreviewGeometry", value);
    }
    // The template format is mirvo-cli's alone and has no name to save.
    const auto format = static_cast<OutputFormat>(app.outputFormat);
    store.WriteString(kSettingsSection, "Format",
                      FormatRowOf(format == OutputFormat::Template ? OutputFormat::Font : format).name);
    WriteNumber(store, "Merge", app.mergeRuns);
    return store.Save(path, reason, reasonCapacity);
}
