// The settings file: the user's working state from one run to the next.
#pragma once

#include <cstddef>

struct DisplayMapping;
struct EditedPalette;
struct OutputOptions;
struct RecentList;
struct Selection;
class ProfileStore;

constexpr const char* kSettingsFileName = "tintforg.ini";
// The folder under the user's configuration folder that holds it on XDG desktops.
constexpr const char* kSettingsFolderName = "mirvo";
constexpr const char* kSettingsSection = "Mirvo";

// The text is at most kTextMaxChars characters (code points) on every desktop; its bytes
// hold that many in UTF-8, four bytes each at most, and the terminating zero.
constexpr int kTextMaxChars = 2039;
constexpr int kTextCapacity = 4 * kTextMaxChars + 1;

enum class SettingsLoad {
    kLoaded,
    kMissing,     // no file yet: the defaults, as on a first start
    kUnreadable,  // not a regular file, or it failed: the defaults
    kTooLarge,    // over ProfileStore::kLargestFile: not parsed, the defaults
};

// The keys of a desktop window's own state, which its shell reads and writes through the
// same store. Each group has its place among the engine's keys, so that a new file lists
// its keys in one order whoever writes it. mirvo-cli has no such keys.
enum class WindowKeyGroup { PaletteFolder, FollowSliders, RecentFiles, LivePreview };
class WindowKeyReader {
public:
    // Leaves a field whose key is missing or out of range as it was.
    virtual void Read(const ProfileStore& store, WindowKeyGroup group) = 0;

protected:
    ~WindowKeyReader() = default;
};
class WindowKeyWriter {
public:
    virtual void Write(ProfileStore& store, WindowKeyGroup group) const = 0;

protected:
    ~WindowKeyWriter() = default;
};

// Reads every key into the records, the text (kTextCapacity bytes) and, when given, the
// window's keys. A missing file or key leaves the defaults, and so does a file that cannot
// be read or is too large to be a settings file; reason (when given) then says why.
SettingsLoad LoadSettings(EditedPalette& edit, Selection& selection, DisplayMapping& display,
                          OutputOptions& output, char* text, WindowKeyReader* window,
                          const char* path, char* reason = nullptr, std::size_t reasonCapacity = 0);
// Writes every key in one atomic save. False when the file could not be written, with a
// short reason; the old file is then whole. A file too large to be read is left as it is,
// which is no failure: it was never read, and its owner was told when it was not.
bool SaveSettings(const EditedPalette& edit, const Selection& selection,
                  const DisplayMapping& display, const OutputOptions& output, const char* text,
                  const WindowKeyWriter* window, const char* path, char* reason = nullptr,
                  std::size_t reasonCapacity = 0);

// The rules every value of the file follows, for the window's keys.
// Reads a text value into field (capacity bytes, zero-terminated), cut to maxCodePoints
// without splitting a character, from a value of at most bufferSize - 1 bytes. The file
// holds UTF-8; a value that is not UTF-8 was saved by an older program in its code page and
// is converted. Returns false, changing nothing, when the key is absent or empty.
bool ReadSettingsText(const ProfileStore& store, const char* key, std::size_t bufferSize,
                      std::size_t maxCodePoints, char* field, std::size_t capacity);
// A number low..high into field, read as the Windows profile functions read one (leading
// blanks, a sign, the digits, the rest ignored); anything else leaves it.
void ReadSettingsNumber(const ProfileStore& store, const char* key, const char* fallback, int low,
                        int high, int& field);
void WriteSettingsNumber(ProfileStore& store, const char* key, int number);
// The recent palettes under their numbered keys, up to eight, each once.
void ReadRecentKeys(const ProfileStore& store, RecentList& recent);
// Writes the program's own entries first and then those the store already holds (what
// another program saved into the file), up to eight, and removes every recent key past them.
void WriteRecentKeys(ProfileStore& store, const RecentList& own);
