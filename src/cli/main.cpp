// mirvo-cli: the gradient engine on the command line, for scripts.
#include <sys/stat.h>
#include <unistd.h>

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
#include "palette/colour_names.h"
#include "palette/filters.h"
#include "palette/palette.h"
#include "palette/presets.h"
#include "palette/range_ops.h"
#include "palette/stops.h"
#include "persist/number_text.h"
#include "persist/palette_file.h"
#include "persist/palette_formats.h"
#include "persist/profile_store.h"
#include "persist/settings.h"

namespace {

constexpr int kExitUsage = 2;    // bad usage or bad input: nothing was written
constexpr int kExitFailure = 1;  // the work could not be finished (a write failed)

// The help around the table of options.
constexpr const char* kHelpHead =
    "Usage: mirvo-cli [OPTIONS] [TEXT]\n"
    "Writes TEXT (or, without it, all of standard input) as gradient-coloured HTML:\n"
    "every visible character in a font element of its own colour, taken along the\n"
    "range of the palette between the primary and the secondary entry.\n"
    "\n";
constexpr const char* kHelpTail =
    "\n"
    "Without TEXT, standard input is the text; when standard input is a terminal or\n"
    "empty, the text that --settings loaded is.\n"
    "Numbers are whole decimal numbers: an optional sign, digits, and white space\n"
    "allowed before and after, as in the settings file.\n"
    "Text is UTF-8: a multi-byte character is never split between two elements.\n"
    "A text without visible characters gives no output. Exit status: 0 on success,\n"
    "2 for bad usage or input (one line on stderr, nothing on stdout), 1 when a write\n"
    "fails.\n";

// A usage error's message; empty when all is well.
using Problem = std::string;

Problem ParseInt(std::string_view option, const char* value, int minimum, int maximum,
                 int& result) {
    long long parsed = 0;
    if (!ParseWholeNumber(value, parsed) || parsed < minimum || parsed > maximum) {
        return std::string(option) + " takes a whole number from " + std::to_string(minimum) +
               " to " + std::to_string(maximum) + ", not '" + value + "'";
    }
    result = int(parsed);
    return {};
}

Problem ParseColour(const char* value, Rgb& colour) {
    int channels[3];
    std::string_view rest(value);
    for (int i = 0; i < 3; ++i) {
        const std::size_t comma = rest.find(',');
        const bool separatorOk = (i < 2) == (comma != std::string_view::npos);
        long long parsed = 0;
        if (!separatorOk || !ParseWholeNumber(rest.substr(0, comma), parsed) || parsed < 0 ||
            parsed > 255) {
            return std::string("--back takes R,G,B, three numbers from 0 to 255, not '") + value +
                   "'";
        }
        channels[i] = int(parsed);
        if (comma != std::string_view::npos) rest.remove_prefix(comma + 1);
    }
    colour = Rgb{std::uint8_t(channels[0]), std::uint8_t(channels[1]), std::uint8_t(channels[2])};
    return {};
}

// The readers stay silent about files they cannot read, as the window wants; a script wants
// to know. Each file is opened once, without waiting on a FIFO or a device.
Problem Unreadable(std::string_view option, const char* path, const char* reason) {
    return std::string(option) + ": cannot read '" + path + "': " +
           (reason[0] ? reason : "read failed");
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

Problem ParseOperations(const char* list, std::vector<const PaletteOperation*>& operations) {
    std::string_view rest(list);
    while (true) {
        std::size_t comma = rest.find(',');
        std::string_view name = rest.substr(0, comma);
        const PaletteOperation* found = nullptr;
        for (const PaletteOperation& op : kOperations) {
            if (name == op.name) found = &op;
        }
        if (!found) return "--apply: unknown operation '" + std::string(name) + "'";
        operations.push_back(found);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return {};
}

// Stops written as "c1,c2,...": 2 to 16 colours.
Problem ParseStops(const char* list, std::vector<Rgb>& stops) {
    stops.clear();
    std::string_view rest(list);
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view text = rest.substr(0, comma);
        Rgb colour{};
        if (!ParseColour(text, colour)) {
            return "--colors: '" + std::string(text) +
                   "' is not a colour (#rrggbb, rrggbb, #rgb or a CSS colour name)";
        }
        stops.push_back(colour);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    if (stops.size() < 2 || stops.size() > 16)
        return "--colors takes 2 to 16 colours, not " + std::to_string(stops.size());
    return {};
}

// Where the palette comes from, over the random fill that every program starts with.
enum class PaletteSource { Default, File, Stops, Preset };

// What the arguments ask for: the settings go straight into the state record, the rest here.
struct Request {
    enum class Answer { None, Help, Version, Presets };
    explicit Request(AppState& state) : app(state) {}
    AppState& app;
    Answer answer = Answer::None;  // set, it ends the parse: the program only answers
    bool optionsEnded = false;
    bool page = false;
    bool printPalette = false;
    bool haveText = false;
    std::string text;
    std::vector<const PaletteOperation*> operations;
    const char* savePalette = nullptr;
    PaletteSource source = PaletteSource::Default;
    std::vector<Rgb> stops;
    const Preset* preset = nullptr;
    bool settingsText = false;  // a --settings file gave the text
};

// What an option does with its value (nullptr for a switch); option is its long spelling.
using OptionAction = Problem (*)(Request& request, std::string_view option, const char* value);

// One row per option: the parser and the help both walk this table. An option with a
// setting is a whole number stored in the state record, a switch with a flag sets it, and
// any other has an action.
struct OptionRow {
    char shortName = '\0';            // '\0': only the long name
    const char* longName = "";        // without the leading "--"
    const char* valueName = nullptr;  // shown after the name in the help; nullptr: a switch
    const char* help = "";            // '\n' starts a continuation line
    int AppState::*setting = nullptr;
    int minimum = 0;
    int maximum = 0;
    bool Request::*flag = nullptr;
    OptionAction action = nullptr;
};

const OptionRow kOptions[] = {
    {.longName = "palette", .valueName = "FILE",
     .help = "read a palette file over the start-up palette: Mirvo's\n"
             "768-byte .tfp, .act, or a GIMP (.gpl), JASC (.pal) or\n"
             "hex list (.hex); fewer than 256 colours become stops",
     .action = [](Request& request, std::string_view option, const char* value) {
         PaletteLoadError error;
         const PaletteLoadResult loaded =
             LoadPalette(request.app.palette, value, request.app.perceptualSpread != 0, error);
         if (loaded == PaletteLoadResult::Unreadable) return Unreadable(option, value, error.reason);
         if (loaded == PaletteLoadResult::Malformed) {
             return std::string(option) + ": '" + value + "'" +
                    (error.line > 0 ? " line " + std::to_string(error.line) : std::string()) +
                    ": " + error.reason;
         }
         if (request.source == PaletteSource::Default) request.source = PaletteSource::File;
         return Problem();
     }},
    {.longName = "settings", .valueName = "FILE",
     .help = "load a settings file (palette, sliders, options, text,\n"
             "background); options after it override it",
     .action = [](Request& request, std::string_view option, const char* value) {
         char reason[256] = "";
         const SettingsLoad loaded = LoadSettings(request.app, value, reason, sizeof reason);
         request.settingsText = loaded == SettingsLoad::kLoaded && request.app.text[0] != '\0';
         if (loaded == SettingsLoad::kTooLarge) {
             std::fprintf(stderr,
                          "mirvo-cli: %s: '%s' is larger than %zu MiB, too large to be "
                          "settings; not read, the defaults are used\n",
                          std::string(option).c_str(), value, ProfileStore::kLargestFile >> 20);
         } else if (loaded != SettingsLoad::kLoaded) {
             return Unreadable(option, value, reason);
         }
         if (loaded == SettingsLoad::kLoaded && request.source == PaletteSource::Default)
             request.source = PaletteSource::File;
         return Problem();
     }},
    // Stops and presets replace the palette once every option is read, so that
    // --perceptual counts wherever it stands; the range they set is set in order.
    {.longName = "colors", .valueName = "C1,C2[,...]",
     .help = "2 to 16 gradient stops, placed evenly on entries 0..255\n"
             "and joined as Spread joins two entries; the range becomes\n"
             "0..255. A colour is #rrggbb, rrggbb, #rgb or a CSS name",
     .action = [](Request& request, std::string_view, const char* value) {
         Problem problem = ParseStops(value, request.stops);
         if (!problem.empty()) return problem;
         request.source = PaletteSource::Stops;
         request.app.primary = 0;
         request.app.secondary = 255;
         return Problem();
     }},
    {.longName = "preset", .valueName = "NAME",
     .help = "a built-in palette (see --list-presets); the range\n"
             "becomes 0..255. Without --palette, --settings, --colors\n"
             "or --preset the palette is the rainbow preset",
     .action = [](Request& request, std::string_view, const char* value) {
         request.preset = FindPreset(value);
         if (!request.preset)
             return "--preset: unknown preset '" + std::string(value) + "' (try --list-presets)";
         request.source = PaletteSource::Preset;
         request.app.primary = 0;
         request.app.secondary = 255;
         return Problem();
     }},
    {.longName = "list-presets", .help = "print the names of the presets",
     .action = [](Request& request, std::string_view, const char*) {
         request.answer = Request::Answer::Presets;
         return Problem();
     }},
    {.longName = "perceptual", .valueName = "0|1",
     .help = "join stops, presets and spread in OKLab (default 0); give\n"
             "it before a --palette of fewer than 256 colours",
     .setting = &AppState::perceptualSpread, .minimum = 0, .maximum = 1},
    {.longName = "primary", .valueName = "N",
     .help = "first end of the range, entry 0..255 (default 0)",
     .setting = &AppState::primary, .minimum = 0, .maximum = 255},
    {.longName = "secondary", .valueName = "N",
     .help = "other end of the range, entry 0..255 (default 255)",
     .setting = &AppState::secondary, .minimum = 0, .maximum = 255},
    {.longName = "roll", .valueName = "N",
     .help = "rotation of the display order, 0..256 (default 0)",
     .setting = &AppState::roll, .minimum = 0, .maximum = 256},
    {.longName = "window", .valueName = "N",
     .help = "contrast of the display mapping, 0..255 (default 255)",
     .setting = &AppState::window, .minimum = 0, .maximum = 255},
    {.longName = "level", .valueName = "N",
     .help = "floor of the display mapping, 0..255 (default 0)",
     .setting = &AppState::level, .minimum = 0, .maximum = 255},
    {.longName = "smooth", .valueName = "0|1",
     .help = "blend between entries (default 1) or step through them",
     .setting = &AppState::smooth, .minimum = 0, .maximum = 1},
    {.longName = "human-readable", .valueName = "0|1",
     .help = "a line feed instead of a blank inside each font tag",
     .setting = &AppState::humanReadable, .minimum = 0, .maximum = 1},
    {.longName = "ignore-whitespace", .valueName = "0|1",
     .help = "leave whitespace uncoloured (default 0)",
     .setting = &AppState::ignoreSpaces, .minimum = 0, .maximum = 1},
    {.longName = "back", .valueName = "R,G,B",
     .help = "background colour of the preview page (default 0,0,0)",
     .action = [](Request& request, std::string_view, const char* value) {
         return ParseColour(value, request.app.backColor);
     }},
    {.longName = "page", .help = "write the whole preview page, not just the fragment",
     .flag = &Request::page},
    {.longName = "apply", .valueName = "OPS",
     .help = "palette operations, comma-separated, applied in order:\n"
             "spread mirror swap copyover undo filter rnd lo hi max\n"
             "negative false solarize pseudo antique",
     .action = [](Request& request, std::string_view, const char* value) {
         return ParseOperations(value, request.operations);
     }},
    {.longName = "save-palette", .valueName = "FILE",
     .help = "write the palette (after --apply) to FILE, in the format\n"
             "its extension names (.tfp for any other)",
     .action = [](Request& request, std::string_view, const char* value) {
         request.savePalette = value;
         return Problem();
     }},
    {.longName = "print-palette",
     .help = "print the palette (after --apply) instead of rendering:\n"
             "one line per entry, 'index red green blue'",
     .flag = &Request::printPalette},
    {.longName = "", .help = "end of options: a TEXT may then begin with '-'",
     .flag = &Request::optionsEnded},
    {.shortName = 'h', .longName = "help", .help = "this help",
     .action = [](Request& request, std::string_view, const char*) {
         request.answer = Request::Answer::Help;
         return Problem();
     }},
    {.longName = "version", .help = "the version",
     .action = [](Request& request, std::string_view, const char*) {
         request.answer = Request::Answer::Version;
         return Problem();
     }},
};

// The options' column: two blanks, the names and the value, padded to where the help starts.
constexpr std::size_t kHelpColumn = 26;

std::string HelpText() {
    std::string help = kHelpHead;
    for (const OptionRow& row : kOptions) {
        std::string names = "  ";
        if (row.shortName) names += std::string("-") + row.shortName + ", ";
        names += std::string("--") + row.longName;
        if (row.valueName) names += std::string(" ") + row.valueName;
        names.resize(std::max(names.size() + 1, kHelpColumn), ' ');
        help += names;
        for (const char* c = row.help; *c; ++c) {
            help += *c;
            if (*c == '\n') help.append(kHelpColumn, ' ');
        }
        help += '\n';
    }
    return help + kHelpTail;
}

const OptionRow* FindOption(std::string_view arg) {
    for (const OptionRow& row : kOptions) {
        bool isLong = arg.substr(0, 2) == "--" && arg.substr(2) == row.longName;
        bool isShort = row.shortName && arg.size() == 2 && arg[0] == '-' && arg[1] == row.shortName;
        if (isLong || isShort) return &row;
    }
    return nullptr;
}

// Options take effect in the order given, so that those after --settings override it.
Problem ParseArguments(Request& request, int argc, char** argv) {
    for (int i = 1; i < argc && request.answer == Request::Answer::None; ++i) {
        std::string_view arg = argv[i];
        if (request.optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            if (request.haveText) return "only one TEXT may be given; quote it as one argument";
            request.haveText = true;
            request.text = argv[i];
            continue;
        }
        const OptionRow* row = FindOption(arg);
        if (!row) return "unknown option '" + std::string(arg) + "' (try --help)";
        const char* value = nullptr;
        if (row->valueName) {
            if (i + 1 >= argc) return std::string(arg) + " needs a value";
            value = argv[++i];
        }
        std::string option = std::string("--") + row->longName;
        if (row->flag) {
            request.*(row->flag) = true;
            continue;
        }
        Problem problem = row->setting
                              ? ParseInt(option, value, row->minimum, row->maximum,
                                         request.app.*(row->setting))
                              : row->action(request, option, value);
        if (!problem.empty()) return problem;
    }
    if (request.answer != Request::Answer::None) return {};
    const bool perceptual = request.app.perceptualSpread != 0;
    if (request.source == PaletteSource::Stops) {
        SpreadStops(request.app.palette, request.stops.data(), int(request.stops.size()), perceptual);
    } else if (request.source != PaletteSource::File) {
        ApplyPreset(request.app.palette, request.preset ? *request.preset : *FindPreset("rainbow"),
                    perceptual);
    }
    if (request.app.primary == request.app.secondary) {
        return "--primary and --secondary must name two different entries, both are " +
               std::to_string(request.app.primary);
    }
    return {};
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

    Request options{app};
    Problem problem = ParseArguments(options, argc, argv);
    if (!problem.empty()) {
        std::fprintf(stderr, "mirvo-cli: %s\n", problem.c_str());
        return kExitUsage;
    }
    if (options.answer != Request::Answer::None) {
        if (options.answer == Request::Answer::Help) {
            std::fputs(HelpText().c_str(), stdout);
        } else if (options.answer == Request::Answer::Version) {
            std::printf("mirvo-cli %s\n", MIRVO_VERSION);
        } else {
            for (int k = 0; k < kPresetCount; ++k) std::printf("%s\n", kPresets[k].name);
        }
        // An answer that did not arrive is a failure like any other write.
        if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
        std::fprintf(stderr, "mirvo-cli: cannot write the output: %s\n", std::strerror(errno));
        return kExitFailure;
    }

    InputBuffer input;
    const char* text = options.text.data();
    std::size_t textLength = options.text.size();
    if (!options.haveText && !options.printPalette) {
        // A terminal is no input that anyone meant to give when the settings hold a text.
        const bool readInput = !options.settingsText || !isatty(fileno(stdin));
        if (readInput && !ReadStandardInput(input, textLength)) {
            std::fprintf(stderr, "mirvo-cli: cannot read standard input: %s\n", std::strerror(errno));
            return kExitUsage;
        }
        text = input.get();
        if (options.settingsText && (!readInput || textLength == 0)) {
            text = app.text;
            textLength = std::strlen(app.text);
        }
    }

    for (const PaletteOperation* op : options.operations) {
        if (op->snapshotFirst) SnapshotUndo(app);
        op->apply(app);
    }

    if (options.savePalette) {
        char reason[256] = "";
        const PaletteFormatRow* format = FormatOfName(options.savePalette);
        if (!WritePaletteAs(app.palette, format ? format->format : PaletteFormat::Mirvo,
                            options.savePalette, reason, sizeof reason)) {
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
