// mirvo-cli: the gradient engine on the command line, for scripts.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app_state.h"
#include "output/gradient_writer.h"
#include "output/preview_page.h"
#include "palette/filters.h"
#include "palette/palette.h"
#include "palette/range_ops.h"
#include "persist/palette_file.h"
#include "persist/settings.h"

namespace {

constexpr int kExitUsage = 2;    // bad usage or bad input: nothing was written
constexpr int kExitFailure = 1;  // the work could not be finished (a write failed)

constexpr const char* kHelp =
    "Usage: mirvo-cli [OPTIONS] [TEXT]\n"
    "Writes TEXT (or, without it, all of standard input) as gradient-coloured HTML:\n"
    "every visible character in a font element of its own colour, taken along the\n"
    "range of the palette between the primary and the secondary entry.\n"
    "\n"
    "  --palette FILE          read a 768-byte palette file over the start-up palette\n"
    "  --settings FILE         load a settings file (palette, sliders, options, text,\n"
    "                          background); options after it override it\n"
    "  --primary N             first end of the range, entry 0..255 (default 0)\n"
    "  --secondary N           other end of the range, entry 0..255 (default 255)\n"
    "  --roll N                rotation of the display order, 0..256 (default 0)\n"
    "  --window N              contrast of the display mapping, 0..255 (default 255)\n"
    "  --level N               floor of the display mapping, 0..255 (default 0)\n"
    "  --smooth 0|1            blend between entries (default 1) or step through them\n"
    "  --human-readable 0|1    a line feed instead of a blank inside each font tag\n"
    "  --ignore-whitespace 0|1 leave whitespace uncoloured (default 0)\n"
    "  --back R,G,B            background colour of the preview page (default 0,0,0)\n"
    "  --page                  write the whole preview page, not just the fragment\n"
    "  --apply OPS             palette operations, comma-separated, applied in order:\n"
    "                          spread mirror swap copyover undo filter rnd lo hi max\n"
    "                          negative false solarize pseudo antique\n"
    "  --save-palette FILE     write the palette (after --apply) to FILE\n"
    "  --print-palette         print the palette (after --apply) instead of rendering:\n"
    "                          one line per entry, 'index red green blue'\n"
    "  --                      end of options: a TEXT may then begin with '-'\n"
    "  -h, --help              this help\n"
    "  --version               the version\n"
    "\n"
    "Text is UTF-8: a multi-byte character is never split between two elements.\n"
    "A text without visible characters gives no output. Exit status: 0 on success,\n"
    "2 for bad usage or input (one line on stderr, nothing on stdout), 1 when a write\n"
    "fails.\n";

struct UsageError {
    std::string message;
};

[[noreturn]] void Fail(std::string message) { throw UsageError{std::move(message)}; }

int ParseInt(std::string_view option, const char* value, int minimum, int maximum) {
    char* end = nullptr;
    errno = 0;
    long parsed = std::strtol(value, &end, 10);
    if (*value == '\0' || *end != '\0' || errno == ERANGE || parsed < minimum || parsed > maximum) {
        Fail(std::string(option) + " takes a whole number from " + std::to_string(minimum) +
             " to " + std::to_string(maximum) + ", not '" + value + "'");
    }
    return int(parsed);
}

Rgb ParseColour(const char* value) {
    int channels[3];
    const char* cursor = value;
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        errno = 0;
        long parsed = std::strtol(cursor, &end, 10);
        bool separatorOk = (i < 2) ? (*end == ',') : (*end == '\0');
        if (end == cursor || !separatorOk || errno == ERANGE || parsed < 0 || parsed > 255) {
            Fail(std::string("--back takes R,G,B, three numbers from 0 to 255, not '") + value +
                 "'");
        }
        channels[i] = int(parsed);
        cursor = end + 1;
    }
    return Rgb{std::uint8_t(channels[0]), std::uint8_t(channels[1]), std::uint8_t(channels[2])};
}

// The palette readers stay silent about files they cannot read; a script wants to know.
void RequireReadableFile(std::string_view option, const char* path) {
    struct stat info {};
    if (stat(path, &info) != 0) {
        Fail(std::string(option) + ": cannot read '" + path + "': " + std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) Fail(std::string(option) + ": '" + path + "' is a directory");
    std::FILE* file = std::fopen(path, "rb");
    if (!file) Fail(std::string(option) + ": cannot read '" + path + "': " + std::strerror(errno));
    std::fclose(file);
}

// The palette operations of the window's buttons, with the undo snapshot each takes there.
struct PaletteOperation {
    const char* name;
    bool snapshotFirst;  // taken here; the others take their own or none
    void (*apply)(AppState&);
};

const PaletteOperation kOperations[] = {
    {"spread", false, SpreadRange},
    {"mirror", false, [](AppState& app) { MirrorRange(app); }},
    {"swap", false, SwapSelected},
    {"copyover", false, CopyOverSelected},
    {"undo", false, SwapWithUndo},
    {"filter", false, SmoothPalette},
    {"rnd", true, RandomFill},
    {"lo", true, StretchLow},
    {"hi", true, StretchHigh},
    {"max", true, StretchFull},
    {"negative", false, InvertPalette},
    {"false", false, RotateChannels},
    {"solarize", true, [](AppState& app) { MapChannelSum(app, Channel::Red, Channel::Blue); }},
    {"pseudo", true, [](AppState& app) { MapChannelSum(app, Channel::Blue, Channel::Red); }},
    {"antique", false, AntiqueTint},
};

std::vector<const PaletteOperation*> ParseOperations(const char* list) {
    std::vector<const PaletteOperation*> operations;
    std::string_view rest(list);
    while (true) {
        std::size_t comma = rest.find(',');
        std::string_view name = rest.substr(0, comma);
        const PaletteOperation* found = nullptr;
        for (const PaletteOperation& op : kOperations) {
            if (name == op.name) found = &op;
        }
        if (!found) Fail("--apply: unknown operation '" + std::string(name) + "'");
        operations.push_back(found);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return operations;
}

struct Options {
    bool page = false;
    bool printPalette = false;
    bool haveText = false;
    std::string text;
    std::vector<const PaletteOperation*> operations;
    const char* savePalette = nullptr;
};

// Options take effect in the order given, so that those after --settings override it.
Options ParseArguments(AppState& app, int argc, char** argv, bool& exitEarly) {
    Options options;
    exitEarly = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            if (options.haveText) Fail("only one TEXT may be given; quote it as one argument");
            options.haveText = true;
            options.text = argv[i];
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            std::fputs(kHelp, stdout);
            exitEarly = true;
            return options;
        }
        if (arg == "--version") {
            std::printf("mirvo-cli %s\n", MIRVO_VERSION);
            exitEarly = true;
            return options;
        }
        if (arg == "--page") {
            options.page = true;
            continue;
        }
        if (arg == "--print-palette") {
            options.printPalette = true;
            continue;
        }
        if (i + 1 >= argc) Fail(std::string(arg) + " needs a value");
        const char* value = argv[++i];
        if (arg == "--palette") {
            RequireReadableFile(arg, value);
            ReadPaletteFile(app, value);
        } else if (arg == "--settings") {
            RequireReadableFile(arg, value);
            LoadSettings(app, value);
        } else if (arg == "--primary") {
            app.primary = ParseInt(arg, value, 0, 255);
        } else if (arg == "--secondary") {
            app.secondary = ParseInt(arg, value, 0, 255);
        } else if (arg == "--roll") {
            app.roll = ParseInt(arg, value, 0, 256);
        } else if (arg == "--window") {
            app.window = ParseInt(arg, value, 0, 255);
        } else if (arg == "--level") {
            app.level = ParseInt(arg, value, 0, 255);
        } else if (arg == "--smooth") {
            app.smooth = ParseInt(arg, value, 0, 1);
        } else if (arg == "--human-readable") {
            app.humanReadable = ParseInt(arg, value, 0, 1);
        } else if (arg == "--ignore-whitespace") {
            app.ignoreSpaces = ParseInt(arg, value, 0, 1);
        } else if (arg == "--back") {
            app.backColor = ParseColour(value);
        } else if (arg == "--apply") {
            for (const PaletteOperation* op : ParseOperations(value)) options.operations.push_back(op);
        } else if (arg == "--save-palette") {
            options.savePalette = value;
        } else {
            Fail("unknown option '" + std::string(arg) + "' (try --help)");
        }
    }
    if (app.primary == app.secondary) {
        Fail("--primary and --secondary must name two different entries, both are " +
             std::to_string(app.primary));
    }
    return options;
}

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
using InputBuffer = std::unique_ptr<char, FreeDeleter>;

// Reads all of standard input into one malloc'd buffer. It grows with realloc, which moves
// large blocks by remapping their pages instead of copying them, so the peak stays near the
// input's size; a regular file is read at its reported size at once.
bool ReadStandardInput(InputBuffer& buffer, std::size_t& length) {
    struct stat info {};
    std::size_t capacity = 1 << 20;
    if (fstat(fileno(stdin), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        capacity = std::size_t(info.st_size) + 1;
    }
    length = 0;
    buffer.reset(static_cast<char*>(std::malloc(capacity)));
    if (!buffer) return false;
    while (true) {
        if (length == capacity) {
            capacity *= 2;
            char* grown = static_cast<char*>(std::realloc(buffer.get(), capacity));
            if (!grown) return false;
            buffer.release();
            buffer.reset(grown);
        }
        std::size_t got = std::fread(buffer.get() + length, 1, capacity - length, stdin);
        length += got;
        if (got == 0) break;
    }
    return !std::ferror(stdin);
}

bool WriteAll(const char* data, std::size_t length) {
    return std::fwrite(data, 1, length, stdout) == length;
}

// The colouring pass goes to standard output in pieces, so that the output never has to be
// held whole: only the text and one piece's output are in memory.
bool RenderToStandardOutput(AppState& app, const char* text, std::size_t textLength, bool page) {
    long long count = CountVisibleUnits(app, text, textLength);
    if (count == 0) return true;

    constexpr std::size_t kPiece = 1 << 16;
    std::vector<char> out(MaxPieceOutput(kPiece));
    ColouringPass pass{};
    BeginColouringPass(app, pass, count);
    if (page) WritePreviewPageHead(app, stdout);
    bool ok = true;
    for (std::size_t at = 0; ok && at < textLength; at += kPiece) {
        std::size_t length = std::min(kPiece, textLength - at);
        std::size_t written = ColourPiece(app, pass, text + at, length, out.data());
        ok = WriteAll(out.data(), written);
    }
    if (ok) ok = WriteAll(out.data(), FinishColouringPass(app, pass, out.data()));
    if (ok && page) WritePreviewPageTail(stdout);
    ok = !std::ferror(stdout) && ok;
    return std::fflush(stdout) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    static AppState app;  // large: keep it off the stack
    app.utf8Text = 1;
    FillRollTable(app);
    RandomFill(app);
    SnapshotUndo(app);

    Options options;
    try {
        bool exitEarly = false;
        options = ParseArguments(app, argc, argv, exitEarly);
        if (exitEarly) return 0;
    } catch (const UsageError& error) {
        std::fprintf(stderr, "mirvo-cli: %s\n", error.message.c_str());
        return kExitUsage;
    }

    InputBuffer input;
    const char* text = options.text.data();
    std::size_t textLength = options.text.size();
    if (!options.haveText && !options.printPalette) {
        if (!ReadStandardInput(input, textLength)) {
            std::fprintf(stderr, "mirvo-cli: cannot read standard input: %s\n", std::strerror(errno));
            return kExitUsage;
        }
        text = input.get();
    }

    for (const PaletteOperation* op : options.operations) {
        if (op->snapshotFirst) SnapshotUndo(app);
        op->apply(app);
    }

    if (options.savePalette) {
        char reason[256] = "";
        if (!WritePaletteFile(app, options.savePalette, reason, sizeof reason)) {
            std::fprintf(stderr, "mirvo-cli: cannot write the palette to '%s': %s\n",
                         options.savePalette, reason[0] ? reason : "write failed");
            return kExitFailure;
        }
    }

    bool ok = true;
    if (options.printPalette) {
        for (int i = 0; i < 256 && ok; ++i) {
            ok = std::printf("%d %d %d %d\n", i, app.palette[i].red, app.palette[i].green,
                             app.palette[i].blue) > 0;
        }
        ok = std::fflush(stdout) == 0 && ok;
    } else {
        ComputeDisplayPalette(app);
        ok = RenderToStandardOutput(app, text, textLength, options.page);
    }
    if (!ok) {
        std::fprintf(stderr, "mirvo-cli: cannot write the output: %s\n", std::strerror(errno));
        return kExitFailure;
    }
    return 0;
}
