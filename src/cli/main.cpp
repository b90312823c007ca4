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

#include "output/engine_records.h"
#include "output/gradient_writer.h"
#include "output/markup_scanner.h"
#include "output/output_format.h"
#include "output/output_options.h"
#include "output/preview_page.h"
#include "palette/blend.h"
#include "palette/colour_names.h"
#include "palette/filters.h"
#include "palette/palette.h"
#include "palette/presets.h"
#include "palette/palette_operations.h"
#include "palette/range_ops.h"
#include "palette/stop_list.h"
#include "palette/stops.h"
#include "persist/number_text.h"
#include "persist/palette_file.h"
#include "persist/palette_formats.h"
#include "persist/profile_store.h"
#include "persist/settings.h"
#include "render.h"
#include "staged_file.h"

namespace {

constexpr int kExitUsage = 2;    // bad usage or bad input: nothing was written
constexpr int kExitFailure = 1;  // the work could not be finished (a write failed, the input shrank)

// The help around the table of options.
constexpr const char* kHelpHead =
    "Usage: mirvo-cli [OPTIONS] [TEXT...]\n"
    "       mirvo-cli [OPTIONS] -i FILE [-i FILE...]\n"
    "Writes TEXT (several words joined with one blank), or the files of --input, or\n"
    "else all of standard input ('-' names it too) as gradient-coloured HTML: every\n"
    "visible character in a font element of its own colour, taken along the range of\n"
    "the palette between the primary and the secondary entry. Other output formats\n"
    "write the same colours for BBCode, Minecraft, terminals or a template.\n"
    "\n";
constexpr const char* kHelpTail =
    "\n"
    "An option's value follows it as the next argument or after '=': --roll=3.\n"
    "One final line end of standard input or the files (LF or CR LF) is left out of\n"
    "the text, and the output then ends with a line feed.\n"
    "Without TEXT or --input, standard input is the text; when it is a terminal or\n"
    "empty, the text that --settings loaded is. A terminal without such a text is\n"
    "bad usage: nobody meant to type the text there.\n"
    "Numbers are whole decimal numbers: an optional sign, digits, and white space\n"
    "allowed before and after.\n"
    "A text read into memory (from a pipe, a device or several files) may hold at\n"
    "most half of the physical memory, or what --max-input gives; with --per-line,\n"
    "standard input and those files are coloured line by line as they arrive, and\n"
    "the limit holds for each line.\n"
    "Text is UTF-8: a character, with its combining marks and emoji modifiers, is\n"
    "never split between two elements.\n"
    "A text without visible characters gives no output. Exit status: 0 on success,\n"
    "2 for bad usage or input (one line on stderr, nothing on stdout), 1 when a write\n"
    "fails or the input file shrinks or changes while it is read. A run that fails\n"
    "leaves the file of --output as it was.\n"
    "Options are taken by their whole names only, so that a script's meaning stays\n"
    "when new options come.\n";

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

Problem ParseOperations(const char* list, std::vector<const PaletteOperationRow*>& operations) {
    std::string_view rest(list);
    while (true) {
        std::size_t comma = rest.find(',');
        std::string_view name = rest.substr(0, comma);
        const PaletteOperationRow* found = FindPaletteOperation(name);
        if (!found) return "--apply: unknown operation '" + std::string(name) + "'";
        operations.push_back(found);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return {};
}

// A stop list in CSS's syntax: 2 to 16 colours.
Problem ParseStops(const char* text, StopList& stops) {
    char problem[256];
    if (!ParseStopList(text, stops, problem, sizeof problem)) return std::string("--colors: ") + problem;
    return {};
}

// Where the palette comes from, over the random fill that every program starts with.
enum class PaletteSource { Default, File, Stops, Preset };

// What mirvo-cli works on: the engine's records and the text a --settings file gives.
struct Records : EngineRecords {
    char text[kTextCapacity]{};
};

// A whole-number setting of one of the records.
template <auto Record, auto Field>
int& Setting(Records& records) {
    return (records.*Record).*Field;
}

// What the arguments ask for: the settings go straight into the records, the rest here.
struct Request {
    enum class Answer { None, Help, Version, Presets };
    explicit Request(Records& records) : app(records) {}
    Records& app;
    Answer answer = Answer::None;  // set, it ends the parse: the program only answers
    bool optionsEnded = false;
    bool page = false;
    bool printPalette = false;
    bool perLine = false;
    bool haveText = false;
    std::string text;                  // the TEXT words, joined with one blank
    std::vector<const char*> inputs;   // files in order; nullptr stands for standard input
    std::vector<const PaletteOperationRow*> operations;
    const char* savePalette = nullptr;
    const char* output = nullptr;  // --output: the file that replaces standard output
    PaletteSource source = PaletteSource::Default;
    StopList stops;
    const Preset* preset = nullptr;
    bool settingsText = false;  // a --settings file gave the text
    int threads = 0;  // 0: as many as the process may run on
    unsigned long long maxInput = 0;  // 0: half the physical memory
};

// Binary units for sizes, largest first.
struct SizeUnit {
    const char* name;
    unsigned long long bytes;
};
constexpr SizeUnit kSizeUnits[] = {
    {"TiB", 1ULL << 40}, {"GiB", 1ULL << 30}, {"MiB", 1ULL << 20}, {"KiB", 1ULL << 10}};

// A size as the messages give it: in the largest unit that holds it whole.
std::string SizeText(unsigned long long bytes) {
    for (const SizeUnit& unit : kSizeUnits)
        if (bytes >= unit.bytes && bytes % unit.bytes == 0)
            return std::to_string(bytes / unit.bytes) + " " + unit.name;
    return std::to_string(bytes) + " bytes";
}

// "SIZE": a whole number of bytes, or of K, M, G or T (KiB ... TiB), at least 1.
Problem ParseSize(std::string_view option, const char* value, unsigned long long& size) {
    std::string_view text = value;
    unsigned long long scale = 1;
    for (const SizeUnit& unit : kSizeUnits) {
        const std::string_view name = unit.name;
        for (std::string_view suffix : {name, name.substr(0, 1)}) {
            if (text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix) {
                text.remove_suffix(suffix.size());
                scale = unit.bytes;
                break;
            }
        }
        if (scale != 1) break;
    }
    unsigned long long number = 0;
    bool digits = !text.empty();
    for (char c : text) {
        if (c < '0' || c > '9' || number > (~0ULL - 9) / 10 / scale) {
            digits = false;
            break;
        }
        number = number * 10 + unsigned(c - '0');
    }
    if (!digits || number == 0)
        return std::string(option) + " takes a size in bytes, or with K, M, G or T, not '" +
               value + "'";
    size = number * scale;
    return {};
}

// The most a text read into memory may hold: half of the physical memory, so that an
// endless input is refused before the system runs out.
unsigned long long DefaultInputLimit() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 1ULL << 30;
    return static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize) / 2;
}

// What an option does with its value (nullptr for a switch); option is its long spelling.
using OptionAction = Problem (*)(Request& request, std::string_view option, const char* value);

// The fixed values of an option that has them: the help lists them after its text, which
// ends in "one of:", and the shell completions offer them.
using ValueNames = std::vector<const char*> (*)();

std::vector<const char*> FormatNames() {
    std::vector<const char*> names;
    for (int f = 0; f < kFormatCount; ++f) names.push_back(kFormats[f].name);
    return names;
}

std::vector<const char*> PresetNames() {
    std::vector<const char*> names;
    for (int p = 0; p < kPresetCount; ++p) names.push_back(kPresets[p].name);
    return names;
}

std::vector<const char*> OperationNames() {
    std::vector<const char*> names;
    for (const PaletteOperationRow& operation : kPaletteOperations) names.push_back(operation.name);
    return names;
}

std::vector<const char*> BlendNames() {
    std::vector<const char*> names;
    for (int b = 0; b < kBlendCount; ++b) names.push_back(kBlends[b].name);
    return names;
}

constexpr const char* kUnitRules[] = {"grapheme", "codepoint"};

// One row per option: the parser and the help both walk this table. An option with a
// setting is a whole number stored in one of the records, a switch with a flag sets it, and
// any other has an action.
struct OptionRow {
    char shortName = '\0';            // '\0': only the long name
    const char* longName = "";        // without the leading "--"
    const char* valueName = nullptr;  // shown after the name in the help; nullptr: a switch
    const char* help = "";            // '\n' starts a continuation line
    int& (*setting)(Records& records) = nullptr;
    int minimum = 0;
    int maximum = 0;
    ValueNames values = nullptr;      // the fixed values, when it has them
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
             LoadPalette(request.app.edit.palette, value, request.app.edit.blend, error);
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
         Records& records = request.app;
         const SettingsLoad loaded =
             LoadSettings(records.edit, records.selection, records.display, records.output,
                          records.text, nullptr, value, reason, sizeof reason);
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
    // --blend counts wherever it stands; the range they set is set in order.
    {.longName = "colors", .valueName = "LIST",
     .help = "a CSS stop list of 2 to 16 colours, such as\n"
             "'red, blue 30%, lime', over entries 0..255 (0% to\n"
             "100%), joined as Spread joins two entries; the range\n"
             "becomes 0..255. Stops without a position are spread\n"
             "evenly; a bare percentage between two colours is a\n"
             "hint, where the blend is half way. A colour is\n"
             "#rrggbb, rrggbb, #rgb, a CSS name, or rgb(), hsl(),\n"
             "oklch() or oklab() as CSS writes them, without alpha",
     .action = [](Request& request, std::string_view, const char* value) {
         Problem problem = ParseStops(value, request.stops);
         if (!problem.empty()) return problem;
         request.source = PaletteSource::Stops;
         request.app.selection.primary = 0;
         request.app.selection.secondary = 255;
         return Problem();
     }},
    {.longName = "preset", .valueName = "NAME",
     .help = "a built-in palette; the range becomes 0..255. Without\n"
             "--palette, --settings, --colors or --preset the\n"
             "palette is the rainbow preset. NAME is one of:",
     .values = PresetNames,
     .action = [](Request& request, std::string_view, const char* value) {
         request.preset = FindPreset(value);
         if (!request.preset)
             return "--preset: unknown preset '" + std::string(value) + "' (try --list-presets)";
         request.source = PaletteSource::Preset;
         request.app.selection.primary = 0;
         request.app.selection.secondary = 255;
         return Problem();
     }},
    {.longName = "list-presets", .help = "print the names of the presets",
     .action = [](Request& request, std::string_view, const char*) {
         request.answer = Request::Answer::Presets;
         return Problem();
     }},
    {.longName = "blend", .valueName = "NAME",
     .help = "what stops, presets and spread join colours in\n"
             "(default rgb): the OKLCH ones go the shorter way\n"
             "round the hue circle or the way they name, HSL and\n"
             "HSV the shorter; give it before a --palette of fewer\n"
             "than 256 colours. NAME is one of:",
     .values = BlendNames,
     .action = [](Request& request, std::string_view option, const char* value) {
         const BlendRow* row = FindBlend(value);
         if (row) {
             request.app.edit.blend = row->blend;
             return Problem();
         }
         std::string names;
         for (const char* name : BlendNames()) names += std::string(names.empty() ? "" : ", ") + name;
         return std::string(option) + " takes one of " + names + ", not '" + value + "'";
     }},
    {.longName = "perceptual", .valueName = "0|1",
     .help = "1 is --blend oklab, 0 --blend rgb",
     .action = [](Request& request, std::string_view option, const char* value) {
         int perceptual = 0;
         Problem problem = ParseInt(option, value, 0, 1, perceptual);
         if (problem.empty()) request.app.edit.blend = perceptual ? Blend::Oklab : Blend::Rgb;
         return problem;
     }},
    {.longName = "primary", .valueName = "N",
     .help = "first end of the range, entry 0..255 (default 0)",
     .setting = Setting<&Records::selection, &Selection::primary>, .minimum = 0, .maximum = 255},
    {.longName = "secondary", .valueName = "N",
     .help = "other end of the range, entry 0..255 (default 255)",
     .setting = Setting<&Records::selection, &Selection::secondary>, .minimum = 0, .maximum = 255},
    {.longName = "roll", .valueName = "N",
     .help = "rotation of the display order, 0..256 (default 0)",
     .setting = Setting<&Records::display, &DisplayMapping::roll>, .minimum = 0, .maximum = 256},
    {.longName = "window", .valueName = "N",
     .help = "contrast of the display mapping, 0..255 (default 255)",
     .setting = Setting<&Records::display, &DisplayMapping::window>, .minimum = 0, .maximum = 255},
    {.longName = "level", .valueName = "N",
     .help = "floor of the display mapping, 0..255 (default 0)",
     .setting = Setting<&Records::display, &DisplayMapping::level>, .minimum = 0, .maximum = 255},
    {.longName = "smooth", .valueName = "0|1",
     .help = "blend between entries (default 1) or step through them",
     .setting = Setting<&Records::output, &OutputOptions::smooth>, .minimum = 0, .maximum = 1},
    {.longName = "human-readable", .valueName = "0|1",
     .help = "a line feed instead of a blank inside each font tag",
     .setting = Setting<&Records::output, &OutputOptions::humanReadable>,
     .minimum = 0, .maximum = 1},
    {.longName = "ignore-whitespace", .valueName = "0|1",
     .help = "leave whitespace uncoloured (default 0)",
     .setting = Setting<&Records::output, &OutputOptions::ignoreSpaces>,
     .minimum = 0, .maximum = 1},
    {.longName = "back", .valueName = "R,G,B",
     .help = "background colour of the preview page (default 0,0,0)",
     .action = [](Request& request, std::string_view, const char* value) {
         return ParseColour(value, request.app.output.backColor);
     }},
    {.longName = "format", .valueName = "NAME",
     .help = "the markup to write (default font), one of:",
     .values = FormatNames,
     .action = [](Request& request, std::string_view option, const char* value) {
         const FormatRow* row = FindFormat(value);
         if (row) {
             request.app.output.outputFormat = int(row->format);
             return Problem();
         }
         std::string names;
         for (const char* name : FormatNames()) names += std::string(names.empty() ? "" : ", ") + name;
         return std::string(option) + " takes one of " + names + ", not '" + value + "'";
     }},
    {.longName = "template", .valueName = "T",
     .help = "write T for each coloured unit instead of a format:\n"
             "{text} {hex} {HEX} {r} {g} {b}, and {{ }} for braces;\n"
             "no markup of the text passes through",
     .action = [](Request& request, std::string_view option, const char* value) {
         ElementTemplate before, after;
         bool hasText = false;
         char reason[160];
         if (!CompileTemplate(value, before, after, hasText, reason, sizeof reason))
             return std::string(option) + ": " + reason;
         if (std::strlen(value) >= sizeof request.app.output.outputTemplate)
             return std::string(option) + ": the template is longer than 511 bytes";
         std::memcpy(request.app.output.outputTemplate, value, std::strlen(value) + 1);
         request.app.output.outputFormat = int(OutputFormat::Template);
         return Problem();
     }},
    {.longName = "merge", .valueName = "0|1",
     .help = "neighbouring units of one colour share one element\n"
             "or code (default 0)",
     .setting = Setting<&Records::output, &OutputOptions::mergeRuns>, .minimum = 0, .maximum = 1},
    {.longName = "units", .valueName = "RULE",
     .help = "what a unit is: a grapheme cluster (the default) or\n"
             "one code point, the older rule; one of:",
     .values = [] { return std::vector<const char*>(std::begin(kUnitRules), std::end(kUnitRules)); },
     .action = [](Request& request, std::string_view option, const char* value) {
         const std::string_view rule = value;
         if (rule != kUnitRules[0] && rule != kUnitRules[1])
             return std::string(option) + " takes grapheme or codepoint, not '" + value + "'";
         request.app.output.codePointUnits = rule == kUnitRules[1] ? 1 : 0;
         return Problem();
     }},
    {.shortName = 'i', .longName = "input", .valueName = "FILE",
     .help = "read the text from FILE ('-': standard input);\n"
             "given again, the files are read in order as one text",
     // Read when the options are done, before anything is written; a pipe is a file here too.
     .action = [](Request& request, std::string_view, const char* value) {
         request.inputs.push_back(std::strcmp(value, "-") == 0 ? nullptr : value);
         return Problem();
     }},
    {.longName = "per-line", .help = "start the gradient anew on each line",
     .flag = &Request::perLine},
    {.longName = "page", .help = "write the whole preview page, not just the fragment",
     .flag = &Request::page},
    {.longName = "apply", .valueName = "OPS",
     .help = "palette operations, comma-separated, applied in order;\n"
             "each is one of:",
     .values = OperationNames,
     .action = [](Request& request, std::string_view, const char* value) {
         return ParseOperations(value, request.operations);
     }},
    {.longName = "save-palette", .valueName = "FILE",
     .help = "write the palette (after --apply) to FILE, in the\n"
             "format its extension names (.tfp for any other)",
     .action = [](Request& request, std::string_view, const char* value) {
         request.savePalette = value;
         return Problem();
     }},
    {.shortName = 'o', .longName = "output", .valueName = "FILE",
     .help = "write to FILE instead of standard output; it is\n"
             "replaced only once the whole output is written",
     .action = [](Request& request, std::string_view, const char* value) {
         request.output = value;
         return Problem();
     }},
    {.longName = "print-palette",
     .help = "print the palette (after --apply) instead of the text:\n"
             "one line per entry, 'index red green blue'",
     .flag = &Request::printPalette},
    {.longName = "threads", .valueName = "N",
     .help = "threads for a long text, 1..1024 (default: the cores\n"
             "available); 1 renders in one pass",
     .action = [](Request& request, std::string_view option, const char* value) {
         return ParseInt(option, value, 1, 1024, request.threads);
     }},
    {.longName = "max-input", .valueName = "SIZE",
     .help = "the most text to read into memory (default: half the\n"
             "physical memory), in bytes or with K, M, G or T",
     .action = [](Request& request, std::string_view option, const char* value) {
         return ParseSize(option, value, request.maxInput);
     }},
    {.longName = "", .help = "end of options: a TEXT may then begin with '-'",
     .flag = &Request::optionsEnded},
    {.shortName = 'h', .longName = "help", .help = "this help",
     .action = [](Request& request, std::string_view, const char*) {
         request.answer = Request::Answer::Help;
         return Problem();
     }},
    {.shortName = 'V', .longName = "version", .help = "the version and the licence",
     .action = [](Request& request, std::string_view, const char*) {
         request.answer = Request::Answer::Version;
         return Problem();
     }},
};

// The options' column: two blanks, the names and the value, padded to where the help starts.
constexpr std::size_t kHelpColumn = 26;
constexpr std::size_t kHelpWidth = 80;

// An option's fixed values, filled into lines of the help's width.
std::string FilledNames(const std::vector<const char*>& values) {
    std::string names;
    std::size_t column = kHelpColumn;
    for (const char* name : values) {
        std::size_t length = std::strlen(name);
        if (column > kHelpColumn && column + 1 + length > kHelpWidth) {
            names += '\n';
            column = kHelpColumn;
        } else if (column > kHelpColumn) {
            names += ' ';
            ++column;
        }
        names += name;
        column += length;
    }
    return names;
}

std::string HelpText() {
    std::string help = kHelpHead;
    for (const OptionRow& row : kOptions) {
        std::string names = "  ";
        if (row.shortName) names += std::string("-") + row.shortName + ", ";
        names += std::string("--") + row.longName;
        if (row.valueName) names += std::string(" ") + row.valueName;
        names.resize(std::max(names.size() + 1, kHelpColumn), ' ');
        help += names;
        std::string text = row.help;
        if (row.values) text += "\n" + FilledNames(row.values());
        for (char c : text) {
            help += c;
            if (c == '\n') help.append(kHelpColumn, ' ');
        }
        help += '\n';
    }
    return help + kHelpTail;
}

// An option as the argument names it: "--name", "--name=value", "-x", or "-xvalue" for a
// short option that takes a value. attached points into the argument, or is nullptr.
struct NamedOption {
    const OptionRow* row = nullptr;
    std::string name;  // as typed, without an attached value
    const char* attached = nullptr;
};

NamedOption FindOption(const char* argument) {
    std::string_view arg = argument;
    NamedOption found;
    if (arg.substr(0, 2) == "--") {
        std::size_t equals = arg.find('=');
        found.name = arg.substr(0, equals);
        if (equals != std::string_view::npos) found.attached = argument + equals + 1;
        for (const OptionRow& row : kOptions) {
            if (found.name.substr(2) == row.longName) found.row = &row;
        }
        return found;
    }
    found.name = arg.substr(0, 2);
    for (const OptionRow& row : kOptions) {
        if (row.shortName && arg[1] == row.shortName) found.row = &row;
    }
    if (arg.size() > 2) {
        if (found.row && found.row->valueName) {
            found.attached = argument + 2;
        } else {
            found.row = nullptr;
            found.name = arg;
        }
    }
    return found;
}

// The edits (a letter added, dropped, changed, or two neighbours swapped) that turn one
// name into the other.
std::size_t EditDistance(std::string_view from, std::string_view to) {
    std::vector<std::vector<std::size_t>> d(from.size() + 1, std::vector<std::size_t>(to.size() + 1));
    for (std::size_t i = 0; i <= from.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= to.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= from.size(); ++i) {
        for (std::size_t j = 1; j <= to.size(); ++j) {
            const std::size_t changed = d[i - 1][j - 1] + (from[i - 1] == to[j - 1] ? 0 : 1);
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, changed});
            if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[from.size()][to.size()];
}

// What an unknown option says: the long options it may have meant, closest first, when
// its name begins one or is a letter or two off (one for a name of three letters, none
// for a shorter one, which is close to too many).
Problem UnknownOption(const std::string& name) {
    std::string_view typed = name;
    typed.remove_prefix(typed.substr(0, 2) == "--" ? 2 : 1);
    if (const std::size_t equals = typed.find('='); equals != std::string_view::npos)
        typed = typed.substr(0, equals);
    constexpr std::size_t kShown = 3;
    std::vector<std::pair<std::size_t, const char*>> close;
    const std::size_t allowed = typed.size() >= 4 ? 2 : typed.size() == 3 ? 1 : 0;
    for (const OptionRow& row : kOptions) {
        const std::string_view known = row.longName;
        if (known.empty()) continue;
        const std::size_t distance = EditDistance(typed, known);
        const bool begins = typed.size() >= 2 && known.substr(0, typed.size()) == typed;
        if (begins || (distance > 0 && distance <= allowed)) close.push_back({distance, row.longName});
    }
    if (close.empty()) return "unknown option '" + name + "' (try --help)";
    std::stable_sort(close.begin(), close.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (close.size() > kShown) close.resize(kShown);
    std::string problem = "unknown option '" + name + "'; did you mean ";
    for (std::size_t k = 0; k < close.size(); ++k) {
        if (k > 0) problem += k + 1 == close.size() ? " or " : ", ";
        problem += std::string("--") + close[k].second;
    }
    return problem + "?";
}

// Options take effect in the order given, so that those after --settings override it.
Problem ParseArguments(Request& request, int argc, char** argv) {
    for (int i = 1; i < argc && request.answer == Request::Answer::None; ++i) {
        std::string_view arg = argv[i];
        if (arg == "-" && !request.optionsEnded) {
            request.inputs.push_back(nullptr);
            continue;
        }
        if (request.optionsEnded || arg.empty() || arg[0] != '-') {
            if (request.haveText) request.text += ' ';
            request.haveText = true;
            request.text += arg;
            continue;
        }
        NamedOption named = FindOption(argv[i]);
        if (!named.row) return UnknownOption(named.name);
        const OptionRow* row = named.row;
        const char* value = named.attached;
        if (!row->valueName && value) return named.name + " takes no value";
        if (row->valueName && !value) {
            if (i + 1 >= argc) return named.name + " needs a value";
            value = argv[++i];
        }
        std::string option = std::string("--") + row->longName;
        if (row->flag) {
            request.*(row->flag) = true;
            continue;
        }
        Problem problem = row->setting
                              ? ParseInt(option, value, row->minimum, row->maximum,
                                         row->setting(request.app))
                              : row->action(request, option, value);
        if (!problem.empty()) return problem;
    }
    if (request.answer != Request::Answer::None) return {};
    const Blend blend = request.app.edit.blend;
    if (request.source == PaletteSource::Stops) {
        ApplyStopList(request.app.edit.palette, request.stops, blend);
    } else if (request.source != PaletteSource::File) {
        ApplyPreset(request.app.edit.palette,
                    request.preset ? *request.preset : *FindPreset("rainbow"), blend);
    }
    if (request.app.selection.primary == request.app.selection.secondary) {
        return "--primary and --secondary must name two different entries, both are " +
               std::to_string(request.app.selection.primary);
    }
    if (request.haveText && !request.inputs.empty()) {
        return "give the text as TEXT or as input (--input, '-'), not both";
    }
    return {};
}

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
using InputBuffer = std::unique_ptr<char, FreeDeleter>;

// The text read from standard input or files, in one malloc'd buffer. It grows with
// realloc, which moves large blocks by remapping their pages instead of copying them, so the
// peak stays near the input's size; a regular file is read at its reported size at once.
struct Input {
    MappedFile mapped;  // when the one input is a regular file; the buffer is then unused
    InputBuffer buffer;
    std::size_t length = 0;
    std::size_t capacity = 0;
    std::size_t limit = 0;  // the most the buffer may hold
    bool tooLarge = false;  // the streams held more than limit

    bool Reserve(std::size_t wanted) {
        if (wanted <= capacity) return true;
        char* grown = static_cast<char*>(std::realloc(buffer.get(), wanted));
        if (!grown) return false;
        buffer.release();
        buffer.reset(grown);
        capacity = wanted;
        return true;
    }

    // Appends all of the stream, up to the limit and one byte more, which shows a stream
    // that is too large (tooLarge, false) before it can exhaust the memory.
    bool Append(std::FILE* stream) {
        const std::size_t most = limit + 1;
        struct stat info {};
        std::size_t wanted = length + (1 << 20);
        if (fstat(fileno(stream), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            wanted = length + std::size_t(info.st_size) + 1;
        }
        if (!Reserve(std::min(wanted, most))) return false;
        while (length < most) {
            if (length == capacity && !Reserve(std::min(capacity * 2, most))) return false;
            std::size_t got = std::fread(buffer.get() + length, 1, capacity - length, stream);
            length += got;
            if (got == 0) break;
        }
        if (length > limit) {
            tooLarge = true;
            return false;
        }
        return !std::ferror(stream);
    }
};

std::vector<const char*> Sources(const std::vector<const char*>& inputs) {
    std::vector<const char*> sources = inputs;
    if (sources.empty()) sources.push_back(nullptr);
    return sources;
}

Problem CannotRead(const char* path, int error) {
    return (path ? "--input: cannot read '" + std::string(path) + "'"
                 : std::string("cannot read standard input")) +
           ": " + std::strerror(error);
}

Problem TooLarge(unsigned long long limit, bool perLine) {
    return std::string(perLine ? "a line of the input" : "the input") + " is larger than " +
           SizeText(limit) + ", the most mirvo-cli reads into memory (--max-input SIZE)";
}

// Whether the inputs are one regular file, which is mapped and then needs no memory of ours
// however long it is. Asked without opening it, which a FIFO would wait for.
bool IsSingleRegularFile(const std::vector<const char*>& inputs) {
    const std::vector<const char*> sources = Sources(inputs);
    struct stat info {};
    if (sources.size() != 1) return false;
    const int status = sources.front() ? stat(sources.front(), &info) : fstat(STDIN_FILENO, &info);
    return status == 0 && S_ISREG(info.st_mode);
}

// Reads the inputs in order as one text; nothing given, standard input.
Problem ReadInputs(const std::vector<const char*>& inputs, Input& input) {
    const std::vector<const char*> sources = Sources(inputs);
    for (const char* path : sources) {
        std::FILE* stream = path ? std::fopen(path, "rb") : stdin;
        // A single regular file is mapped instead: no copy, and no memory beyond the page cache.
        if (stream && sources.size() == 1 && input.mapped.Map(fileno(stream))) {
            if (path) std::fclose(stream);
            return {};
        }
        bool ok = stream && input.Append(stream);
        int error = errno;
        if (stream && path) std::fclose(stream);
        if (input.tooLarge) return TooLarge(input.limit, false);
        if (!ok) return CannotRead(path, error);
    }
    return {};
}

// Takes one final line end, LF or CR LF, off the text; says whether there was one.
bool DropFinalLineEnd(const char* text, std::size_t& length) {
    if (length == 0 || text[length - 1] != '\n') return false;
    --length;
    if (length > 0 && text[length - 1] == '\r') --length;
    return true;
}

bool WriteAll(const char* data, std::size_t length) {
    return std::fwrite(data, 1, length, stdout) == length;
}

// The stretches of the text that one gradient each runs over: the whole text, or with
// perLine each line, split after each LF (a CR before the LF belongs to the line end). Calls
// visit(stretch, lineEnd) for each in order, the last with an empty line end, until it
// returns false; returns whether all were visited.
template <typename Visit>
bool ForEachStretch(std::string_view text, bool perLine, Visit visit) {
    while (perLine) {
        std::size_t feed = text.find('\n');
        if (feed == std::string_view::npos) break;
        std::size_t end = (feed > 0 && text[feed - 1] == '\r') ? feed - 1 : feed;
        if (!visit(text.substr(0, end), text.substr(end, feed + 1 - end))) return false;
        text.remove_prefix(feed + 1);
    }
    return visit(text, std::string_view());
}

// The colouring pass goes to standard output in pieces, so that the output never has to be
// held whole: only the text and one piece's output are in memory.
// The page shows a format that is not HTML as span elements.
bool WriteColoured(Records& app, std::string_view text, long long count, bool page,
                   std::vector<char>& out) {
    constexpr std::size_t kPiece = 1 << 16;
    ColouringPass pass{};
    BeginColouringPass(app.output, app.selection, app.display, app.scanner, pass, count, page);
    // Room for the longest piece of this text only: a short line needs a few bytes, not the
    // megabytes of a whole piece, each of them cleared.
    const std::size_t needed =
        std::max(MaxPieceOutput(pass, std::min(kPiece, text.size())), MaxFinishOutput(pass));
    if (out.size() < needed) out.resize(needed);
    bool ok = true;
    for (std::size_t at = 0; ok && at < text.size(); at += kPiece) {
        std::size_t length = std::min(kPiece, text.size() - at);
        std::size_t written = ColourPiece(app.output, app.display, app.scanner, pass,
                                          text.data() + at, length, out.data());
        ok = WriteAll(out.data(), written);
    }
    return ok && WriteAll(out.data(), FinishColouringPass(app.output, app.display, app.scanner,
                                                          pass, out.data()));
}

// A text without visible units gives no output at all. lineEnd, the final line end taken off
// the input, comes back after the fragment; a page ends in one of its own.
bool RenderToStandardOutput(Records& app, std::string_view text, const Request& request,
                            bool lineEnd) {
    WidenOutputPipe();
    const int threads = request.threads > 0 ? request.threads : AvailableThreads();
    const bool chunked = threads > 1 && text.size() >= kParallelFrom;
    if (chunked && !request.perLine) {
        return RenderInChunks(app.output, app.selection, app.display, text.data(), text.size(),
                              request.page, lineEnd, threads);
    }
    // Count up to the first stretch with visible units; its count serves the colouring too,
    // so that the whole text is counted once.
    std::size_t firstVisible = 0;
    long long firstCount = 0;
    ForEachStretch(text, request.perLine, [&](std::string_view stretch, std::string_view) {
        firstCount = CountVisibleUnits(app.output, app.scanner, stretch.data(), stretch.size());
        if (firstCount == 0) ++firstVisible;
        return firstCount == 0;
    });
    if (firstCount == 0) return true;
    if (chunked) {
        return RenderLinesInChunks(app.output, app.selection, app.display, text.data(),
                                   text.size(), request.page, lineEnd, threads);
    }

    std::vector<char> out;
    if (request.page) WritePreviewPageHead(app.output.backColor, stdout);
    std::size_t index = 0;
    bool ok = ForEachStretch(text, request.perLine, [&](std::string_view stretch,
                                                        std::string_view end) {
        long long count = index < firstVisible    ? 0
                          : index == firstVisible ? firstCount
                                                  : CountVisibleUnits(app.output, app.scanner,
                                                                      stretch.data(), stretch.size());
        ++index;
        return WriteColoured(app, stretch, count, request.page, out) &&
               WriteAll(end.data(), end.size());
    });
    if (ok && lineEnd && !request.page) ok = WriteAll("\n", 1);
    if (ok && request.page) WritePreviewPageTail(stdout);
    ok = !std::ferror(stdout) && ok;
    return std::fflush(stdout) == 0 && ok;
}

// --per-line over the inputs as a stream, for an input of any length: each line is coloured
// and written once the next byte shows that it is not the last, so that memory holds one
// line, and the lines before the first visible unit, up to the limit. The output is byte for
// byte what RenderToStandardOutput writes for the whole text.
class LineStream {
public:
    enum class Result { kDone, kEmpty, kTooLarge, kReadFailed, kWriteFailed };

    LineStream(Records& app, const Request& request, std::size_t limit)
        : app_(app), request_(request), limit_(limit) {}

    Result Run(const std::vector<const char*>& sources, Problem& problem) {
        WidenOutputPipe();
        constexpr std::size_t kRead = 1 << 16;
        std::string buffer;  // bytes not yet taken: no LF, or one LF at its end at most
        std::size_t total = 0;
        for (const char* path : sources) {
            std::FILE* stream = path ? std::fopen(path, "rb") : stdin;
            if (!stream) {
                problem = CannotRead(path, errno);
                return Result::kReadFailed;
            }
            for (;;) {
                const std::size_t at = buffer.size();
                buffer.resize(at + kRead);
                const std::size_t got = std::fread(buffer.data() + at, 1, kRead, stream);
                buffer.resize(at + got);
                total += got;
                if (got == 0) break;
                // From the byte before: a line end kept as the last byte is searched again.
                if (!TakeLines(buffer, at > 0 ? at - 1 : 0)) break;
            }
            const bool failed = std::ferror(stream);
            const int error = errno;
            if (path) std::fclose(stream);
            if (result_ != Result::kDone) break;
            if (failed) {
                problem = CannotRead(path, error);
                return Result::kReadFailed;
            }
        }
        if (result_ == Result::kDone) Finish(buffer);
        if (result_ == Result::kTooLarge) problem = TooLarge(limit_, true);
        if (result_ == Result::kDone && total == 0) return Result::kEmpty;
        return result_;
    }

private:
    // Takes the lines of buffer that are not the last, searching for line ends from `from`,
    // and keeps the rest. False when the run must stop.
    bool TakeLines(std::string& buffer, std::size_t from) {
        std::size_t start = 0;
        for (std::size_t feed = buffer.find('\n', from); feed != std::string::npos;
             feed = buffer.find('\n', feed + 1)) {
            // The last byte read may end the text: kept until more follows.
            if (feed + 1 == buffer.size()) break;
            const std::size_t end = (feed > start && buffer[feed - 1] == '\r') ? feed - 1 : feed;
            if (!Take(std::string_view(buffer).substr(start, end - start),
                      std::string_view(buffer).substr(end, feed + 1 - end)))
                return false;
            start = feed + 1;
        }
        buffer.erase(0, start);
        if (buffer.size() > limit_) result_ = Result::kTooLarge;
        return result_ == Result::kDone;
    }

    // The end of the text: its final line end is left out, and comes back after the output.
    void Finish(std::string& buffer) {
        std::size_t length = buffer.size();
        const bool lineEnd = DropFinalLineEnd(buffer.data(), length);
        if (!Take(std::string_view(buffer).substr(0, length), std::string_view())) return;
        // A text without visible units gives no output at all.
        if (!started_) return;
        bool ok = true;
        if (lineEnd && !request_.page) ok = WriteAll("\n", 1);
        if (ok && request_.page) WritePreviewPageTail(stdout);
        ok = !std::ferror(stdout) && ok;
        if (std::fflush(stdout) != 0 || !ok) result_ = Result::kWriteFailed;
    }

    // One line and its end. Lines before the first visible unit wait, since a text with
    // none at all writes nothing.
    bool Take(std::string_view stretch, std::string_view end) {
        const long long count = CountVisibleUnits(app_.output, app_.scanner, stretch.data(), stretch.size());
        if (!started_ && count == 0) {
            waiting_.emplace_back(stretch.size(), end.size());
            waitingBytes_.append(stretch).append(end);
            if (waitingBytes_.size() > limit_) result_ = Result::kTooLarge;
            return result_ == Result::kDone;
        }
        if (!started_) {
            started_ = true;
            if (request_.page) WritePreviewPageHead(app_.output.backColor, stdout);
            std::string_view waiting = waitingBytes_;
            for (const auto& [length, endLength] : waiting_) {
                if (!Write(waiting.substr(0, length), 0, waiting.substr(length, endLength)))
                    return false;
                waiting.remove_prefix(length + endLength);
            }
            waiting_.clear();
            std::string().swap(waitingBytes_);
        }
        return Write(stretch, count, end);
    }

    bool Write(std::string_view stretch, long long count, std::string_view end) {
        if (WriteColoured(app_, stretch, count, request_.page, out_) &&
            WriteAll(end.data(), end.size()))
            return true;
        result_ = Result::kWriteFailed;
        return false;
    }

    Records& app_;
    const Request& request_;
    const std::size_t limit_;
    Result result_ = Result::kDone;
    bool started_ = false;
    std::vector<std::pair<std::size_t, std::size_t>> waiting_;  // stretch and end lengths
    std::string waitingBytes_;
    std::vector<char> out_;
};

}  // namespace

int main(int argc, char** argv) {
    static Records app;  // large: keep it off the stack
    app.output.utf8Text = 1;
    FillRollTable(app.display);
    RandomFill(app.edit);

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
            std::printf("mirvo-cli %s\n%s\n%s: free software, without warranty\n", MIRVO_VERSION,
                        MIRVO_COPYRIGHT, MIRVO_LICENCE);
        } else {
            for (int k = 0; k < kPresetCount; ++k) std::printf("%s\n", kPresets[k].name);
        }
        // An answer that did not arrive is a failure like any other write.
        if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
        std::fprintf(stderr, "mirvo-cli: cannot write the output: %s\n", std::strerror(errno));
        return kExitFailure;
    }

    Input input;
    const unsigned long long limit = options.maxInput ? options.maxInput : DefaultInputLimit();
    input.limit = std::size_t(std::min<unsigned long long>(limit, SIZE_MAX - 1));
    const char* text = options.text.data();
    std::size_t textLength = options.text.size();
    bool lineEnd = false;
    bool streamLines = false;
    if (!options.haveText && !options.printPalette) {
        // A terminal is no input that anyone meant to give: the text of the settings is
        // coloured instead, and without one the run says how to give a text.
        const bool terminal = options.inputs.empty() && isatty(fileno(stdin));
        if (terminal && !options.settingsText) {
            std::fputs("mirvo-cli: no text: give it as TEXT, with --input FILE, or on standard "
                       "input (try --help)\n",
                       stderr);
            return kExitUsage;
        }
        const bool readInput = !terminal;
        // Lines as they arrive, whatever the length, where the text would else be held in
        // memory whole: read below, as they are coloured.
        streamLines = readInput && options.perLine && !IsSingleRegularFile(options.inputs);
        if (readInput && !streamLines) {
            problem = ReadInputs(options.inputs, input);
            if (!problem.empty()) {
                std::fprintf(stderr, "mirvo-cli: %s\n", problem.c_str());
                return kExitUsage;
            }
        }
        text = input.mapped.Data() ? input.mapped.Data() : input.buffer.get();
        textLength = input.mapped.Data() ? input.mapped.Length() : input.length;
        if (streamLines) {
            // The stream's own.
        } else if (options.settingsText && options.inputs.empty() &&
                   (!readInput || textLength == 0)) {
            text = app.text;
            textLength = std::strlen(app.text);
        } else {
            lineEnd = DropFinalLineEnd(text, textLength);
        }
    }

    // --output: everything from here on goes to a new file beside it, which replaces it only once
    // all of it is written; a failed run removes it and leaves the old file.
    files::StagedFile output;
    if (options.output) {
        char reason[256] = "";
        if (!output.Begin(options.output, reason, sizeof reason) ||
            std::fflush(stdout) != 0 || dup2(output.Descriptor(), STDOUT_FILENO) < 0) {
            if (!reason[0]) std::snprintf(reason, sizeof reason, "%s", std::strerror(errno));
            std::fprintf(stderr, "mirvo-cli: cannot write '%s': %s\n", options.output, reason);
            return kExitFailure;
        }
    }

    for (const PaletteOperationRow* operation : options.operations) {
        RunPaletteOperation(app.edit, app.selection, app.display, *operation);
    }

    if (options.savePalette) {
        char reason[256] = "";
        const PaletteFormatRow* format = FormatOfName(options.savePalette);
        if (!WritePaletteAs(app.edit.palette, format ? format->format : PaletteFormat::Mirvo,
                            options.savePalette, reason, sizeof reason)) {
            std::fprintf(stderr, "mirvo-cli: cannot write the palette to '%s': %s\n",
                         options.savePalette, reason[0] ? reason : "write failed");
            return kExitFailure;
        }
    }

    bool ok = true;
    if (options.printPalette) {
        for (int i = 0; i < 256 && ok; ++i) {
            ok = std::printf("%d %d %d %d\n", i, app.edit.palette[i].red, app.edit.palette[i].green,
                             app.edit.palette[i].blue) > 0;
        }
        ok = std::fflush(stdout) == 0 && ok;
    } else {
        ComputeDisplayPalette(app.edit.palette, app.display);
        if (streamLines) {
            LineStream stream(app, options, input.limit);
            const LineStream::Result streamed = stream.Run(Sources(options.inputs), problem);
            if (streamed == LineStream::Result::kTooLarge ||
                streamed == LineStream::Result::kReadFailed) {
                std::fprintf(stderr, "mirvo-cli: %s\n", problem.c_str());
                return kExitUsage;
            }
            ok = streamed != LineStream::Result::kWriteFailed;
            // An empty input takes the settings' text, as a whole one does.
            if (streamed == LineStream::Result::kEmpty && options.settingsText &&
                options.inputs.empty())
                ok = RenderToStandardOutput(app, app.text, options, false);
        } else {
            ok = RenderToStandardOutput(app, std::string_view(text ? text : "", textLength),
                                        options, lineEnd);
        }
        // The passes read the file twice, counting and colouring: a file rewritten in
        // between, even at the same size, gave a gradient for a text that was never there.
        if (ok && input.mapped.Data() && !input.mapped.Unchanged()) {
            std::fputs("mirvo-cli: the input file shrank while it was read\n", stderr);
            return kExitFailure;
        }
    }
    if (!ok) {
        std::fprintf(stderr, "mirvo-cli: cannot write the output: %s\n", std::strerror(errno));
        return kExitFailure;
    }
    if (options.output) {
        char reason[256] = "";
        if (!output.Commit(reason, sizeof reason)) {
            std::fprintf(stderr, "mirvo-cli: cannot write '%s': %s\n", options.output, reason);
            return kExitFailure;
        }
    }
    return 0;
}
