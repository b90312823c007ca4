// mirvo-cli run as a separate process: output, exit status and error lines.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/engine_records.h"
#include "output/gradient_writer.h"
#include "palette/blend.h"
#include "palette/oklab.h"
#include "output/output_format.h"
#include "palette/palette.h"
#include "palette/presets.h"
#include "palette/range_ops.h"
#include "palette/stops.h"
#include "support/run_process.h"
#include "support/repeat_text.h"

namespace {

namespace fs = std::filesystem;

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("mirvo-cli-test-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Path(const std::string& name) const { return dir_ / name; }

    void Write(const std::string& name, const std::string& content) const {
        std::ofstream(Path(name), std::ios::binary) << content;
    }

    // Runs mirvo-cli with these arguments and this standard input; output goes to a file of
    // the test's folder unless outputPath names another.
    RunResult Run(const std::vector<std::string>& args, const std::string& input = "",
                  const std::string& outputPath = "") const {
        return RunProcess(std::string(MIRVO_BIN_DIR) + "/mirvo-cli", args, dir_, input, outputPath);
    }

    // A shell command under /bin/sh in the test's folder, for pipes around mirvo-cli.
    RunResult RunShell(const std::string& command) const {
        return RunProcess("/bin/sh", {"-c", command}, dir_);
    }

    // mirvo-cli with standard input a pipe.
    RunResult RunFromPipe(const std::vector<std::string>& args, const std::string& input) const {
        Write("piped", input);
        std::string command = "cat '" + Path("piped").string() + "' | '" +
                              std::string(MIRVO_BIN_DIR) + "/mirvo-cli'";
        for (const std::string& a : args) command += " '" + a + "'";
        return RunShell(command);
    }

    // The same with standard output a pipe (which mirvo-cli widens) into the file.
    RunResult RunIntoPipe(const std::vector<std::string>& args, const std::string& input) const {
        Write("input", input);
        std::string command = std::string("'") + MIRVO_BIN_DIR + "/mirvo-cli'";
        for (const std::string& a : args) command += " '" + a + "'";
        command += " < '" + Path("input").string() + "' | cat";
        return RunShell(command);
    }

    fs::path dir_;
};

// Without a palette option the palette is the rainbow preset: entry 0 is (232, 20, 22),
// entry 255 is (136, 48, 176), entry 1 is (232, 23, 22). Under it lies the random fill that
// the desktop programs start with: entry 0 (0, 0, 2), entry 255 (176, 116, 68).
TEST_F(CliTest, RendersTheTextArgumentWithTheRainbowPreset) {
    RunResult r = Run({"A"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "<font color=\"#e81416\">A</font>");
    EXPECT_EQ(r.err, "");
}

TEST_F(CliTest, OptionsReachTheWriter) {
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        // The roll moves entry 255 to the lower end of the range.
        {{"--roll", "1", "A"}, "<font color=\"#8830b0\">A</font>"},
        {{"--primary", "1", "--secondary", "255", "A"}, "<font color=\"#e81716\">A</font>"},
        {{"--human-readable", "1", "A"}, "<font\ncolor=\"#e81416\">A</font>"},
        {{"--window", "0", "--level", "16", "A"}, "<font color=\"#101010\">A</font>"},
        {{"--ignore-whitespace", "1", "A B"},
         "<font color=\"#e81416\">A</font> <font color=\"#8830b0\">B</font>"},
        {{"--smooth", "0", "--primary", "0", "--secondary", "1", "abc"},
         "<font color=\"#e81416\">a</font><font color=\"#e81716\">b</font>"
         "<font color=\"#e81416\">c</font>"},
        {{"--", "-x"}, "<font color=\"#e81416\">-</font><font color=\"#8830b0\">x</font>"},
        // A multi-byte character is one unit with one element.
        {{"\xc3\xa9"}, "<font color=\"#e81416\">\xc3\xa9</font>"},
        {{"<b>&amp;</b>"}, "<b><font color=\"#e81416\">&amp;</font></b>"},
        // A letter and its combining accent are one unit, or two with --units codepoint.
        {{"e\xcc\x81"}, "<font color=\"#e81416\">e\xcc\x81</font>"},
        {{"--units", "codepoint", "e\xcc\x81"},
         "<font color=\"#e81416\">e</font><font color=\"#8830b0\">\xcc\x81</font>"},
        {{"--format", "bbcode", "[b]A"}, "[b][color=#e81416]A[/color]"},
        {{"--format", "ansi", "A"}, "\x1b[38;2;232;20;22mA\x1b[39m"},
        {{"--format", "ansi256", "A"}, "\x1b[38;5;160mA\x1b[39m"},
        {{"--template", "[c/{hex}:{text}]", "<A"}, "[c/e81416:<][c/8830b0:A]"},
        // One colour on every unit: merged, they share one element.
        {{"--merge", "1", "--smooth", "0", "--window", "0", "--level", "9", "abc"},
         "<font color=\"#090909\">abc</font>"},
        {{"--merge", "1", "--format", "minimessage", "--window", "0", "a<b>c"},
         "<#000000>a<b><#000000>c"},
    };
    for (const Case& c : cases) {
        RunResult r = Run(c.args);
        EXPECT_EQ(r.status, 0) << c.args.back();
        EXPECT_EQ(r.out, c.expected) << c.args.back();
    }
}

TEST_F(CliTest, ReadsStandardInputWhenNoTextIsGiven) {
    RunResult r = Run({"--ignore-whitespace", "1"}, "A\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "<font color=\"#e81416\">A</font>\n");
}

TEST_F(CliTest, TextWithoutVisibleUnitsGivesNoOutput) {
    for (const char* text : {"", "<br>", "&nbsp"}) {
        RunResult r = Run({text});
        EXPECT_EQ(r.status, 0) << text;
        EXPECT_EQ(r.out, "") << text;
    }
    RunResult blanks = Run({"--ignore-whitespace", "1"}, " \t\n");
    EXPECT_EQ(blanks.status, 0);
    EXPECT_EQ(blanks.out, "");
}

TEST_F(CliTest, BadUsageGivesOneLineOnStderrAndStatusTwo) {
    Write("short.tfp", "abc");
    fs::create_directories(Path("folder"));
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus", "A"},
        {"--roll", "257", "A"},
        {"--roll", "-1", "A"},
        {"--window", "256", "A"},
        {"--level", "12x", "A"},
        {"--primary", "256", "A"},
        {"--primary", "7", "--secondary", "7", "A"},
        {"--secondary", "0", "A"},
        {"--smooth", "2", "A"},
        {"--human-readable", "", "A"},
        {"--back", "1,2", "A"},
        {"--back", "1,2,256", "A"},
        {"--apply", "spread,bogus", "A"},
        {"--apply", "", "A"},
        {"--page=1", "A"},
        {"--roll=", "A"},
        {"--input", Path("missing.txt")},
        {"-i", Path("folder")},
        {"-i", Path("short.tfp"), "A"},
        {"-", "A"},
        {"--palette", Path("missing.tfp"), "A"},
        {"--palette", Path("folder"), "A"},
        {"--settings", Path("missing.ini"), "A"},
        {"--roll"},
        {"--threads", "0", "A"},
        {"--threads", "1025", "A"},
        {"--threads", "2x", "A"},
        {"--threads"},
        {"--colors", "red", "A"},
        {"--colors", "", "A"},
        {"--colors", "red,", "A"},
        {"--colors", "red,,blue", "A"},
        {"--colors", "red,bluish", "A"},
        {"--colors", "red, 50%, 60%, blue", "A"},
        {"--colors", "red 120%, blue", "A"},
        {"--colors", "rgb(255 0 0 / 50%), blue", "A"},
        {"--colors", "rgb(255, 0, 0, blue", "A"},
        {"--blend", "lab", "A"},
        {"--blend", "OKLCH", "A"},
        {"--blend"},
        {"--colors", "#12345,blue", "A"},
        {"--colors", "#111,#222,#333,#444,#555,#666,#777,#888,#999,#aaa,#bbb,#ccc,#ddd,#eee,#fff,#000,#111", "A"},
        {"--colors", "1,2", "A"},
        {"--preset", "Rainbow", "A"},
        {"--preset", "", "A"},
        {"--perceptual", "2", "A"},
        {"--perceptual", "yes", "A"},
        {"--colors"},
        {"-i"},
        {"--format", "html", "A"},
        {"--format", "Font", "A"},
        {"--merge", "2", "A"},
        {"--units", "bytes", "A"},
        {"--template", "{text}{text}", "A"},
        {"--template", std::string(600, 'x') + "{text}", "A"},
    };
    for (const std::vector<std::string>& args : cases) {
        std::string shown;
        for (const std::string& a : args) shown += a + " ";
        RunResult r = Run(args);
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        ASSERT_FALSE(r.err.empty()) << shown;
        EXPECT_EQ(r.err.rfind("mirvo-cli: ", 0), 0u) << shown << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << shown << r.err;
    }
}

// A malformed template stops mirvo-cli before any output, with the bad field named.
TEST_F(CliTest, AMalformedTemplateNamesTheBadField) {
    struct Case {
        const char* source;
        const char* error;
    };
    const Case cases[] = {
        {"<{colour}>{text}", "mirvo-cli: --template: unknown field '{colour}' (the fields are {text} {hex} "
                             "{HEX} {r} {g} {b})\n"},
        {"{hex", "mirvo-cli: --template: the field '{hex' is not closed with '}'\n"},
        {"}{text}", "mirvo-cli: --template: a lone '}': write '}}' for a brace\n"},
    };
    for (const Case& c : cases) {
        RunResult r = Run({"--template", c.source, "A"});
        EXPECT_EQ(r.status, 2) << c.source;
        EXPECT_EQ(r.out, "") << c.source;
        EXPECT_EQ(r.err, c.error);
    }
}

// --page shows every format the same way: a format that is not HTML as span elements.
TEST_F(CliTest, PageShowsEveryFormatAsHtml) {
    RunResult r = Run({"--page", "--format", "bbcode", "[b]<A"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("<BODY BGCOLOR=\"#000000\">\n[b]<span style=\"color:#e81416\">&lt;</span>"
                         "<span style=\"color:#8830b0\">A</span></BODY>"),
              std::string::npos)
        << r.out;
}

// Today's fragments, recorded before units became clusters, stay byte for byte the same:
// by default for every text of single-code-point units, with --units codepoint for all.
TEST_F(CliTest, DefaultOutputStaysAsRecorded) {
    std::ifstream in(MIRVO_SOURCE_DIR "/tests/engine/fixtures/font_fragments_before.txt");
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::vector<std::string> f(13);
        for (std::string& field : f) fields >> field;
        if (f[0] != "1") continue;  // mirvo-cli reads UTF-8 only
        std::string text;
        for (std::size_t i = 0; i < f[12].size(); ++i) {
            if (f[12][i] == '\\' && f[12][i + 1] == 'x') {
                text += char(std::stoi(f[12].substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else {
                text += f[12][i];
            }
        }
        // mirvo-cli now starts from the rainbow preset; the recordings were made from the
        // random start-up palette, which --preset random gives.
        const std::vector<std::string> options = {
            "--preset", "random", "--smooth", f[1], "--human-readable", f[2], "--ignore-whitespace", f[3], "--primary", f[4],
            "--secondary", f[5], "--roll", f[6], "--window", f[7], "--level", f[8]};
        for (bool codePoints : {true, false}) {
            if (!codePoints && f[9] != "1") continue;
            std::vector<std::string> args = options;
            if (codePoints) args.insert(args.end(), {"--units", "codepoint"});
            RunResult r = Run(args, text);
            std::uint64_t hash = 1469598103934665603ull;
            for (unsigned char c : r.out) hash = (hash ^ c) * 1099511628211ull;
            EXPECT_EQ(r.out.size(), std::stoull(f[10])) << line;
            EXPECT_EQ(hash, std::stoull(f[11], nullptr, 16)) << line << "\n" << r.out;
        }
        ++rows;
    }
    EXPECT_GT(rows, 0);
}

// An option the table does not know is named as unknown, whether or not a value follows it.
// An unknown option is refused, never taken for a known one that it begins or is close to:
// those are named instead, closest first.
TEST_F(CliTest, UnknownOptionsSayWhichTheyMayHaveMeant) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus' (try --help)"},
        {{"--bogus", "A"}, "unknown option '--bogus' (try --help)"},
        {{"--bogus=3", "A"}, "unknown option '--bogus' (try --help)"},
        {{"-hh"}, "unknown option '-hh' (try --help)"},
        // Too short to say what it is close to.
        {{"--x", "A"}, "unknown option '--x' (try --help)"},
        {{"--p", "A"}, "unknown option '--p' (try --help)"},
        // A beginning of a name, even of only one, is no abbreviation.
        {{"--pal", "x", "A"}, "unknown option '--pal'; did you mean --palette?"},
        {{"--forma", "bbcode", "A"}, "unknown option '--forma'; did you mean --format?"},
        {{"--forma=bbcode", "A"}, "unknown option '--forma'; did you mean --format?"},
        {{"--pr", "A"}, "unknown option '--pr'; did you mean --preset, --primary or --print-palette?"},
        // A letter too many, too few, another, or two swapped.
        {{"--pagex", "A"}, "unknown option '--pagex'; did you mean --page?"},
        {{"--colours", "red,blue", "A"}, "unknown option '--colours'; did you mean --colors?"},
        {{"--secondry", "1", "A"}, "unknown option '--secondry'; did you mean --secondary?"},
        {{"--inptu", "x"}, "unknown option '--inptu'; did you mean --input?"},
        {{"--thread", "2", "A"}, "unknown option '--thread'; did you mean --threads?"},
        // A long name after one dash.
        {{"-format", "ansi", "A"}, "unknown option '-format'; did you mean --format?"},
    };
    for (const Case& c : cases) {
        RunResult r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.args.front();
        EXPECT_EQ(r.out, "") << c.args.front();
        EXPECT_EQ(r.err, "mirvo-cli: " + c.error + "\n");
    }
}

TEST_F(CliTest, VersionNamesTheLicence) {
    const std::string expected = std::string("mirvo-cli ") + MIRVO_VERSION +
                                 "\nCopyright (c) 2026-2027 the Mirvo authors\n"
                                 "MIT licence: free software, without warranty\n";
    for (const char* option : {"--version", "-V"}) {
        RunResult r = Run({option, "--bogus-after-the-answer"});
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_EQ(r.out, expected) << option;
        EXPECT_EQ(r.err, "") << option;
    }
}

// The rainbow preset's colours at the ends of the range and, for three units, between.
std::string First(const std::string& unit) { return "<font color=\"#e81416\">" + unit + "</font>"; }
std::string Middle(const std::string& unit) { return "<font color=\"#7ac314\">" + unit + "</font>"; }
std::string Last(const std::string& unit) { return "<font color=\"#8830b0\">" + unit + "</font>"; }

TEST_F(CliTest, ValuesFollowTheOptionOrAnEqualsSign) {
    Write("a=b.txt", "AB");
    Write("ab.txt", "AB");
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        {{"--roll=1", "A"}, Last("A")},
        {{"--roll", "1", "A"}, Last("A")},
        {{"--primary=1", "A"}, "<font color=\"#e81716\">A</font>"},
        // A short option takes its value from the next argument or joined to its letter.
        {{"-i", Path("ab.txt")}, First("A") + Last("B")},
        {{"-i" + Path("ab.txt").string()}, First("A") + Last("B")},
        {{"--input", Path("ab.txt")}, First("A") + Last("B")},
        {{"--input=" + Path("ab.txt").string()}, First("A") + Last("B")},
        // The name ends at the first '=': the value may hold more of them.
        {{"--input=" + Path("a=b.txt").string()}, First("A") + Last("B")},
        // A value is the next argument whatever it looks like.
        {{"--input", Path("ab.txt"), "--roll", "1"}, Last("A") + First("B")},
    };
    for (const Case& c : cases) {
        RunResult r = Run(c.args);
        EXPECT_EQ(r.status, 0) << c.args.front() << r.err;
        EXPECT_EQ(r.out, c.expected) << c.args.front();
    }
    RunResult page = Run({"--page", "--back=255,0,1", "A"});
    EXPECT_NE(page.out.find("<BODY BGCOLOR=\"#ff0001\">\n"), std::string::npos);
}

TEST_F(CliTest, ProblemsNameTheOptionAsTyped) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--page=1", "A"}, "mirvo-cli: --page takes no value\n"},
        {{"--roll=x", "A"}, "mirvo-cli: --roll takes a whole number from 0 to 256, not 'x'\n"},
        {{"-i"}, "mirvo-cli: -i needs a value\n"},
        {{"--input"}, "mirvo-cli: --input needs a value\n"},
        {{"-x", "A"}, "mirvo-cli: unknown option '-x' (try --help)\n"},
        {{"-i", Path("none").string()},
         "mirvo-cli: --input: cannot read '" + Path("none").string() +
             "': No such file or directory\n"},
        {{"-", "A"}, "mirvo-cli: give the text as TEXT or as input (--input, '-'), not both\n"},
    };
    for (const Case& c : cases) {
        RunResult r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.args.front();
        EXPECT_EQ(r.err, c.error);
    }
}

TEST_F(CliTest, TextWordsAreJoinedWithOneBlank) {
    struct Case {
        std::vector<std::string> words, same;
    };
    const Case cases[] = {
        {{"A", "B"}, {"A B"}},
        {{"A", "", "B"}, {"A  B"}},
        // Options between the words still count as options; after -- everything is text.
        {{"A", "--roll", "1", "B"}, {"--roll", "1", "A B"}},
        {{"--", "-x", "--roll", "-"}, {"--", "-x --roll -"}},
    };
    for (const Case& c : cases) {
        RunResult joined = Run(c.words);
        EXPECT_EQ(joined.status, 0) << c.words.front();
        EXPECT_NE(joined.out, "");
        EXPECT_EQ(joined.out, Run(c.same).out) << c.words.front();
    }
}

TEST_F(CliTest, InputsAreReadInOrderAsOneText) {
    Write("a.txt", "A");
    Write("b.txt", "B\n");
    Write("a-line.txt", "A\n");
    std::string a = Path("a.txt"), b = Path("b.txt"), aLine = Path("a-line.txt");
    struct Case {
        std::vector<std::string> args;
        std::string input, expected;
    };
    const Case cases[] = {
        {{"-"}, "AB\n", First("A") + Last("B") + "\n"},
        {{"-i", "-"}, "AB", First("A") + Last("B")},
        {{"-i", a, "-i", b}, "", First("A") + Last("B") + "\n"},
        {{"-i", b, "-i", a}, "", First("B") + Middle("\n") + Last("A")},
        {{"-i", a, "-"}, "B", First("A") + Last("B")},
        {{"-", "-i", a}, "B", First("B") + Last("A")},
        // Only the end of the whole text loses its line end, not that of each file.
        {{"--ignore-whitespace", "1", "-i", aLine, "-i", b}, "",
         First("A") + "\n" + Last("B") + "\n"},
        // Standard input is not read when files are given.
        {{"-i", a}, "ignored", First("A")},
    };
    for (const Case& c : cases) {
        RunResult r = Run(c.args, c.input);
        EXPECT_EQ(r.status, 0) << c.args.back() << r.err;
        EXPECT_EQ(r.out, c.expected) << c.args.back();
    }
}

// The text a settings file holds stands in only for standard input that is empty (or a
// terminal); files named with --input are the text even when empty.
TEST_F(CliTest, InputComesBeforeTheSettingsText) {
    Write("settings.ini", "[Mirvo]\r\nLastHTML=Z\r\n");
    Write("a.txt", "A\n");
    Write("empty.txt", "");
    const std::string ini = Path("settings.ini");
    struct Case {
        std::vector<std::string> args;
        std::string input, sameAsText, after;
    };
    const Case cases[] = {
        {{"--settings", ini}, "", "Z", ""},
        {{"--settings", ini}, "B\n", "B", "\n"},
        {{"--settings", ini, "-"}, "B", "B", ""},
        {{"--settings", ini, "-i", Path("a.txt")}, "", "A", "\n"},
        {{"--settings", ini, "-i", Path("empty.txt")}, "", "", ""},
    };
    for (const Case& c : cases) {
        RunResult r = Run(c.args, c.input);
        EXPECT_EQ(r.status, 0) << c.args.back() << r.err;
        EXPECT_EQ(r.out, Run({"--settings", ini, c.sameAsText}).out + c.after) << c.args.back();
    }
}

TEST_F(CliTest, OneFinalLineEndOfTheInputComesBackAfterTheOutput) {
    struct Case {
        std::string input, expected;
    };
    const Case cases[] = {
        {"Hi", First("H") + Last("i")},
        {"Hi\n", First("H") + Last("i") + "\n"},
        {"Hi\r\n", First("H") + Last("i") + "\n"},
        // Only one: the line end before it is text, and takes a colour.
        {"Hi\n\n", First("H") + Middle("i") + Last("\n") + "\n"},
        {"H\r\n\r\n", First("H") + Middle("\r") + Last("\n") + "\n"},
        // A lone CR is no line end.
        {"Hi\r", First("H") + Middle("i") + Last("\r")},
        // Nothing visible is left: no output, and no line feed either.
        {"\n", ""},
        {"\r\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        RunResult r = Run({}, c.input);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.expected) << c.input;
    }
    // A TEXT argument is taken as it stands.
    EXPECT_EQ(Run({"Hi\n"}).out, First("H") + Middle("i") + Last("\n"));
    // A page ends with a line feed of its own, and gets no second one.
    std::string page = Run({"--page"}, "A\n").out;
    const std::string end = First("A") + "</BODY>\n</HTML>\n";
    ASSERT_GE(page.size(), end.size());
    EXPECT_EQ(page.substr(page.size() - end.size()), end);
}

TEST_F(CliTest, PerLineStartsTheGradientAnewOnEachLine) {
    struct Case {
        std::vector<std::string> args;
        std::string input, expected;
    };
    const std::string ab = First("a") + Last("b"), cd = First("c") + Last("d");
    const Case cases[] = {
        {{"--per-line"}, "ab\ncd\n", ab + "\n" + cd + "\n"},
        {{"--per-line"}, "ab\ncd", ab + "\n" + cd},
        // CR LF stays between the lines; the final one comes back as LF.
        {{"--per-line"}, "ab\r\ncd\r\n", ab + "\r\n" + cd + "\n"},
        {{"--per-line"}, "ab\n\ncd\n", ab + "\n\n" + cd + "\n"},
        // A line without visible units keeps its markup; one unit takes the first colour.
        {{"--per-line"}, "ab\n<br>\nc", ab + "\n<br>\n" + First("c")},
        {{"--per-line"}, "\n\n\n", ""},
        {{"--per-line", "--ignore-whitespace", "1"}, " \n \n", ""},
        {{"--per-line", "--", "ab"}, "", ab},
        // Without it, one gradient runs over all lines.
        {{}, "ab\ncd", First("a") + "<font color=\"#fdc619\">b</font>" + Middle("\n") +
                           "<font color=\"#495ac2\">c</font>" + Last("d")},
    };
    for (const Case& c : cases) {
        RunResult r = Run(c.args, c.input);
        EXPECT_EQ(r.status, 0) << c.input;
        EXPECT_EQ(r.out, c.expected) << c.input;
    }
    std::string page = Run({"--per-line", "--page"}, "ab\ncd\n").out;
    EXPECT_NE(page.find(">\n" + ab + "\n" + cd + "</BODY>\n"), std::string::npos) << page;
}

TEST_F(CliTest, AFullDiskIsAFailedWrite) {
    const std::vector<std::vector<std::string>> cases = {
        {"--help"}, {"-h"}, {"--version"}, {"--list-presets"}, {"A"}, {"--print-palette"},
    };
    for (const std::vector<std::string>& args : cases) {
        RunResult r = Run(args, "", "/dev/full");
        EXPECT_EQ(r.status, 1) << args.front();
        EXPECT_EQ(r.err, "mirvo-cli: cannot write the output: No space left on device\n")
            << args.front();
    }
}

// The options the help shows, "--name" each, as its rows give them.
std::vector<std::string> HelpOptions(const std::string& help) {
    std::vector<std::string> names;
    std::stringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  -", 0) != 0) continue;
        std::size_t at = line.find("--");
        names.push_back(line.substr(at, line.find(' ', at) - at));
    }
    return names;
}

TEST_F(CliTest, HelpShowsEveryOptionAndFitsATerminal) {
    RunResult help = Run({"--help"});
    ASSERT_EQ(help.status, 0);
    std::vector<std::string> names = HelpOptions(help.out);
    for (const char* expected : {"--input", "--per-line", "--palette", "--apply", "--help", "--"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    }
    // Each given a value (a path in the test's folder), which a switch refuses; but none is
    // unknown to the parser.
    for (const std::string& name : names) {
        RunResult r = Run({name + "=" + Path("value").string(), "A"});
        EXPECT_EQ(r.err.find("unknown option"), std::string::npos) << name << r.err;
    }
    std::stringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
}

TEST_F(CliTest, PrintPaletteShowsEveryEntryAfterTheOperations) {
    struct Case {
        std::vector<std::string> args;
        std::string first, last;
    };
    const Case cases[] = {
        {{}, "0 232 20 22", "255 136 48 176"},
        {{"--apply", "negative"}, "0 23 235 233", "255 119 207 79"},
        // Every operation is a step; the start has nothing to undo, as on the desktop.
        {{"--apply", "negative,undo"}, "0 232 20 22", "255 136 48 176"},
        {{"--apply", "undo"}, "0 232 20 22", "255 136 48 176"},
        {{"--apply", "negative,undo,redo"}, "0 23 235 233", "255 119 207 79"},
        {{"--apply", "redo"}, "0 232 20 22", "255 136 48 176"},
        {{"--apply", "false"}, "0 22 232 20", "255 176 136 48"},
        // Swap exchanges entries 0 and 255; CopyOver copies the secondary onto the primary.
        {{"--apply", "swap"}, "0 136 48 176", "255 232 20 22"},
        {{"--apply", "copyover"}, "0 136 48 176", "255 136 48 176"},
        {{"--apply", "copyover,undo"}, "0 232 20 22", "255 136 48 176"},
        // The random fill's generator is where it was today: the second fill is the same.
        {{"--apply", "rnd"}, "0 84 164 54", "255 148 232 136"},
        {{"--preset", "random", "--apply", "rnd"}, "0 84 164 54", "255 148 232 136"},
        // Undo goes back one step at a time, Redo forward again.
        {{"--apply", "negative,rnd,undo"}, "0 23 235 233", "255 119 207 79"},
        {{"--apply", "negative,false,undo,undo"}, "0 232 20 22", "255 136 48 176"},
        {{"--apply", "negative,false,undo,undo,redo,redo"}, "0 233 23 235", "255 79 119 207"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--print-palette");
        RunResult r = Run(args);
        EXPECT_EQ(r.status, 0);
        std::vector<std::string> lines = Lines(r.out);
        ASSERT_EQ(lines.size(), 256u);
        EXPECT_EQ(lines.front(), c.first);
        EXPECT_EQ(lines.back(), c.last);
    }
}

TEST_F(CliTest, SavedPaletteReadsBack) {
    std::string saved = Path("saved.tfp");
    RunResult save = Run({"--apply", "negative", "--save-palette", saved, "--print-palette"});
    ASSERT_EQ(save.status, 0);
    EXPECT_EQ(fs::file_size(saved), 768u);
    RunResult load = Run({"--palette", saved, "--print-palette"});
    EXPECT_EQ(load.out, save.out);
    // The palette read is where the history starts: there is nothing before it to undo.
    RunResult undone = Run({"--palette", saved, "--apply", "undo", "--print-palette"});
    EXPECT_EQ(undone.out, save.out);
}

std::vector<std::string> PaletteLines(const Palette& p) {
    std::vector<std::string> lines;
    for (int i = 0; i < 256; ++i)
        lines.push_back(std::to_string(i) + " " + std::to_string(p[i].red) + " " +
                        std::to_string(p[i].green) + " " + std::to_string(p[i].blue));
    return lines;
}

Palette FromStops(std::vector<Rgb> stops, Blend blend) {
    Palette p{};
    SpreadStops(p, stops.data(), int(stops.size()), blend);
    return p;
}

TEST_F(CliTest, ColorsAreStopsPlacedEvenlyOverTheWholePalette) {
    struct Case {
        std::vector<std::string> args;
        Palette expected;
    };
    const Rgb red{255, 0, 0}, gold{255, 215, 0}, teal{0, 128, 128};
    const Case cases[] = {
        {{"--colors", "red,gold"}, FromStops({red, gold}, Blend::Rgb)},
        {{"--colors", "#ff0000,ffd700"}, FromStops({red, gold}, Blend::Rgb)},
        {{"--colors", "#F00,Gold,TEAL"}, FromStops({red, gold, teal}, Blend::Rgb)},
        {{"--perceptual", "1", "--colors", "red,gold,teal"}, FromStops({red, gold, teal}, Blend::Oklab)},
        // The flag counts wherever it stands: the stops are joined after all options.
        {{"--colors", "red,gold,teal", "--perceptual", "1"}, FromStops({red, gold, teal}, Blend::Oklab)},
        {{"--colors", "#111,#222,#333,#444,#555,#666,#777,#888,#999,#aaa,#bbb,#ccc,#ddd,#eee,#fff,#000"}, [] {
             std::vector<Rgb> stops;
             for (int k = 0; k < 16; ++k) {
                 const std::uint8_t v = std::uint8_t(((k + 1) % 16) * 17);
                 stops.push_back(Rgb{v, v, v});
             }
             Palette p{};
             SpreadStops(p, stops.data(), 16, Blend::Rgb);
             return p;
         }()},
        // The last palette option wins over the stops or preset before it.
        {{"--preset", "ocean", "--colors", "red,gold"}, FromStops({red, gold}, Blend::Rgb)},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--print-palette");
        RunResult r = Run(args);
        EXPECT_EQ(r.status, 0) << args[1] << r.err;
        EXPECT_EQ(Lines(r.out), PaletteLines(c.expected)) << args[1];
    }
    EXPECT_EQ(Run({"--colors", "red,gold", "Hello"}).out,
              "<font color=\"#ff0000\">H</font><font color=\"#ff3500\">e</font>"
              "<font color=\"#ff6b00\">l</font><font color=\"#ffa100\">l</font>"
              "<font color=\"#ffd700\">o</font>");
}

TEST_F(CliTest, BlendNamesTheSpaceStopsPresetsAndSpreadJoinIn) {
    const Rgb red{255, 0, 0}, blue{0, 0, 255}, gold{255, 215, 0};
    for (int k = 0; k < kBlendCount; ++k) {
        const BlendRow& row = kBlends[k];
        EXPECT_EQ(Lines(Run({"--blend", row.name, "--colors", "red,blue,gold", "--print-palette"}).out),
                  PaletteLines(FromStops({red, blue, gold}, row.blend)))
            << row.name;
        // Spread of the range 10..200 after the stops, in the same blend.
        Palette spread = FromStops({red, blue, gold}, row.blend);
        RampBetween(spread, 10, 200, row.blend);
        EXPECT_EQ(Lines(Run({"--colors", "red,blue,gold", "--primary", "10", "--secondary", "200",
                             "--apply", "spread", "--print-palette", "--blend=" + std::string(row.name)})
                            .out),
                  PaletteLines(spread))
            << row.name;
    }
    // --perceptual is the OKLab blend or RGB; whichever of the two comes last counts.
    const std::vector<std::string> oklab = PaletteLines(FromStops({red, blue}, Blend::Oklab));
    const std::vector<std::string> hsl = PaletteLines(FromStops({red, blue}, Blend::Hsl));
    EXPECT_EQ(Lines(Run({"--perceptual", "1", "--colors", "red,blue", "--print-palette"}).out), oklab);
    EXPECT_EQ(Lines(Run({"--blend", "hsl", "--perceptual", "1", "--colors", "red,blue", "--print-palette"}).out),
              oklab);
    EXPECT_EQ(Lines(Run({"--perceptual", "1", "--blend", "hsl", "--colors", "red,blue", "--print-palette"}).out),
              hsl);
    RunResult bad = Run({"--blend", "lab", "A"});
    EXPECT_EQ(bad.err,
              "mirvo-cli: --blend takes one of rgb, oklab, oklch, oklch-longer, oklch-increasing, "
              "oklch-decreasing, hsl, hsv, not 'lab'\n");
}

TEST_F(CliTest, ColorsTakeCssStopListsWithPositionsHintsAndColourFunctions) {
    // Positioned: blue at 30% is entry 77, and the ramps either side are Spread's.
    const std::vector<std::string> placed =
        Lines(Run({"--colors", "red, rgb(0 0 255) 30%, lime", "--print-palette"}).out);
    Palette expected{};
    expected[0] = Rgb{255, 0, 0};
    expected[77] = Rgb{0, 0, 255};
    expected[255] = Rgb{0, 255, 0};
    RampRgb(expected, 0, 77);
    RampRgb(expected, 77, 255);
    EXPECT_EQ(placed, PaletteLines(expected));
    // Written without positions, hsl() and oklch() colours are even stops, as before.
    EXPECT_EQ(Lines(Run({"--colors", "hsl(0, 100%, 50%), oklch(1 0 0)", "--print-palette"}).out),
              PaletteLines(FromStops({{255, 0, 0}, {255, 255, 255}}, Blend::Rgb)));
    // A hint at 10% puts the half-way grey near entry 26 instead of 128.
    const std::vector<std::string> hinted =
        Lines(Run({"--colors", "black, 10%, white", "--print-palette"}).out);
    EXPECT_EQ(hinted[26], "26 128 128 128");  // 255 * (26 / 255)^(ln 0.5 / ln 0.1) = 128.2
    EXPECT_EQ(hinted[255], "255 255 255 255");
    // Every stop list error is one line that says what is wrong.
    struct Case {
        const char* list;
        const char* message;
    };
    const Case cases[] = {
        {"red, rgba(0,0,255,0.5)",
         "--colors: 'rgba(0,0,255,0.5)' has an alpha value, but palette colours are opaque; leave it out"},
        {"red, 40%, 50%, blue", "--colors: a hint (a bare percentage) stands between two colours"},
        {"red 30, blue", "--colors: 'red 30': '30' is not a position (a percentage such as 30%)"},
        {"red", "--colors: a stop list takes 2 to 16 colours, not 1"},
    };
    for (const Case& c : cases) {
        RunResult r = Run({"--colors", c.list, "A"});
        EXPECT_EQ(r.status, 2) << c.list;
        EXPECT_EQ(r.err, std::string("mirvo-cli: ") + c.message + "\n");
    }
}

TEST_F(CliTest, PerceptualStopsGiveALighterBlueToYellowMiddle) {
    const std::string rgb = Lines(Run({"--colors", "blue,yellow", "--print-palette"}).out)[128];
    const std::string oklab =
        Lines(Run({"--perceptual", "1", "--colors", "blue,yellow", "--print-palette"}).out)[128];
    EXPECT_EQ(rgb, "128 128 128 127");
    Rgb middle{};
    int index = 0, red = 0, green = 0, blue = 0;
    ASSERT_EQ(std::sscanf(oklab.c_str(), "%d %d %d %d", &index, &red, &green, &blue), 4);
    middle = Rgb{std::uint8_t(red), std::uint8_t(green), std::uint8_t(blue)};
    EXPECT_GT(RgbToOklab(middle).lightness, RgbToOklab(Rgb{128, 128, 127}).lightness + 0.1);
}

TEST_F(CliTest, ColorsReplaceTheFilePalettesAndRunBeforeTheOperations) {
    Write("settings.ini", "[Mirvo]\r\nPColor000=1 2 3\r\nPrimary=10\r\nSecondary=20\r\n");
    Write("p.tfp", std::string(768, '\x05'));
    const std::string ini = Path("settings.ini"), tfp = Path("p.tfp");
    const std::vector<std::string> stops = PaletteLines(FromStops({{255, 0, 0}, {0, 0, 255}}, Blend::Rgb));
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--settings", ini, "--colors", "red,blue"},
                                               {"--colors", "red,blue", "--settings", ini},
                                               {"--palette", tfp, "--colors", "red,blue"},
                                               {"--colors", "red,blue", "--palette", tfp}}) {
        std::vector<std::string> all = args;
        all.push_back("--print-palette");
        EXPECT_EQ(Lines(Run(all).out), stops) << args[0];
    }
    // The range becomes 0..255, over the one the settings file saved, unless it is named.
    EXPECT_EQ(Run({"--settings", ini, "--colors", "red,blue", "ab"}).out,
              "<font color=\"#ff0000\">a</font><font color=\"#0000ff\">b</font>");
    const std::string entry10 = Lines(Run({"--settings", ini, "--print-palette"}).out)[10];
    int index = 0, red = 0, green = 0, blue = 0;
    ASSERT_EQ(std::sscanf(entry10.c_str(), "%d %d %d %d", &index, &red, &green, &blue), 4);
    char first[32];
    std::snprintf(first, sizeof first, "<font color=\"#%02x%02x%02x\">", red, green, blue);
    EXPECT_EQ(Run({"--settings", ini, "ab"}).out.substr(0, 22), first) << "the saved range";
    EXPECT_EQ(Run({"--colors", "red,blue", "--secondary", "128", "ab"}).out,
              "<font color=\"#ff0000\">a</font><font color=\"#7f0080\">b</font>");
    // Operations see the stops: negative inverts them.
    EXPECT_EQ(Lines(Run({"--colors", "red,blue", "--apply", "negative", "--print-palette"}).out)[0],
              "0 0 255 255");
}

TEST_F(CliTest, PresetsAreListedAndEachGivesItsPalette) {
    RunResult list = Run({"--list-presets"});
    EXPECT_EQ(list.status, 0);
    std::string names;
    for (int k = 0; k < kPresetCount; ++k) names += std::string(kPresets[k].name) + "\n";
    EXPECT_EQ(list.out, names);
    EXPECT_EQ(names, "rainbow\nsunset\nocean\nfire\nforest\npastel\nneon\ngreyscale\nrandom\n");

    for (int k = 0; k < kPresetCount; ++k) {
        for (bool perceptual : {false, true}) {
            Palette expected{};
            ApplyPreset(expected, kPresets[k], perceptual ? Blend::Oklab : Blend::Rgb);
            RunResult r = Run({"--perceptual", perceptual ? "1" : "0", "--preset", kPresets[k].name,
                               "--print-palette"});
            EXPECT_EQ(Lines(r.out), PaletteLines(expected)) << kPresets[k].name << perceptual;
        }
    }
    // random is the first random fill, the palette under every other start.
    EXPECT_EQ(Lines(Run({"--preset", "random", "--print-palette"}).out).back(), "255 176 116 68");
    EXPECT_EQ(Run({"--print-palette"}).out, Run({"--preset", "rainbow", "--print-palette"}).out);
}

TEST_F(CliTest, PaletteFilesOfEveryFormatAreReadAndMalformedOnesRefused) {
    Write("three.hex", "ff0000\n00ff00\n0000ff\n");
    Write("three.gpl", "GIMP Palette\nName: t\n255 0 0 r\n0 255 0 g\n0 0 255 b\n");
    Write("three.pal", "JASC-PAL\r\n0100\r\n3\r\n255 0 0\r\n0 255 0\r\n0 0 255\r\n");
    const std::vector<std::string> expected =
        PaletteLines(FromStops({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, Blend::Rgb));
    for (const char* name : {"three.hex", "three.gpl", "three.pal"})
        EXPECT_EQ(Lines(Run({"--palette", Path(name), "--print-palette"}).out), expected) << name;
    EXPECT_EQ(Lines(Run({"--perceptual", "1", "--palette", Path("three.hex"), "--print-palette"}).out),
              PaletteLines(FromStops({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, Blend::Oklab)));

    Write("bad.gpl", "GIMP Palette\n255 0 0\n0 300 0\n");
    RunResult bad = Run({"--palette", Path("bad.gpl"), "A"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "mirvo-cli: --palette: '" + Path("bad.gpl").string() +
                           "' line 3: expected red, green and blue, three numbers from 0 to 255\n");
}

TEST_F(CliTest, SavedPalettesTakeTheFormatTheirNameGives) {
    struct Case {
        const char* name;
        std::string start;
        std::size_t size;
    };
    const Case cases[] = {
        {"p.gpl", "GIMP Palette\nName: p\nColumns: 16\n", 0},
        {"p.PAL", "JASC-PAL\r\n0100\r\n256\r\n232 20 22\r\n", 0},
        {"p.hex", "e81416\ne81716\n", 256 * 7},
        {"p.act", "\xe8\x14\x16", 772},
        {"p.tfp", "\xe8\x14\x16", 768},
        {"p.colours", "\xe8\x14\x16", 768},
    };
    for (const Case& c : cases) {
        const std::string path = Path(c.name);
        RunResult r = Run({"--save-palette", path, "--print-palette"});
        ASSERT_EQ(r.status, 0) << c.name;
        const std::string bytes = ReadAll(path);
        EXPECT_EQ(bytes.substr(0, c.start.size()), c.start) << c.name;
        if (c.size) {
            EXPECT_EQ(bytes.size(), c.size) << c.name;
        }
        EXPECT_EQ(Run({"--palette", path, "--print-palette"}).out, r.out) << c.name;
    }
}

TEST_F(CliTest, FailedPaletteSaveIsReported) {
    RunResult r = Run({"--save-palette", Path("no/such/folder/p.tfp"), "A"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("p.tfp"), std::string::npos);
}

// Whatever would go to standard output goes to the file of --output instead, byte for byte,
// through each path of the writer: one pass, a page, the palette, and chunks on threads.
TEST_F(CliTest, OutputGoesToItsFileInsteadOfStandardOutput) {
    Write("long.txt", Repeat("Gr\xc3\xbc\xc3\x9f <b>dich</b> &amp; \xf0\x9f\x91\x8b\xf0\x9f\x8f\xbd!\n",
                                 (5 << 20) / 24));
    const std::string out = Path("out.html");
    struct Case {
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {{"--primary", "3", "Hello"}},
        {{"--page", "--format", "ansi", "Hi"}},
        {{"--print-palette"}},
        {{"--threads", "4", "--format", "span", "-i", Path("long.txt")}},
        {{"--threads", "4", "--per-line", "-i", Path("long.txt")}},
    };
    for (const Case& c : cases) {
        const RunResult expected = Run(c.args);
        ASSERT_EQ(expected.status, 0) << c.args.back();
        for (const std::vector<std::string>& spelling : {std::vector<std::string>{"-o", out},
                                                         {"--output", out},
                                                         {"--output=" + out},
                                                         {"-o" + out}}) {
            fs::remove(out);
            std::vector<std::string> args = spelling;
            args.insert(args.end(), c.args.begin(), c.args.end());
            RunResult r = Run(args);
            EXPECT_EQ(r.status, 0) << spelling.front() << " " << c.args.back() << r.err;
            EXPECT_EQ(r.out, "") << c.args.back();
            EXPECT_TRUE(ReadAll(out) == expected.out) << spelling.front() << " " << c.args.back();
        }
    }
}

// The file is replaced as a palette save replaces one: it keeps its permissions, a link to
// it stays a link, and a folder or a device is never written.
TEST_F(CliTest, OutputReplacesTheFileAsASaveDoes) {
    Write("kept.html", "old\n");
    fs::permissions(Path("kept.html"), fs::perms(0640));
    RunResult kept = Run({"-o", Path("kept.html"), "A"});
    ASSERT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(ReadAll(Path("kept.html")), First("A"));
    EXPECT_EQ(fs::status(Path("kept.html")).permissions(), fs::perms(0640));

    fs::create_symlink(Path("kept.html"), Path("link.html"));
    RunResult linked = Run({"-o", Path("link.html"), "B"});
    ASSERT_EQ(linked.status, 0) << linked.err;
    EXPECT_TRUE(fs::is_symlink(Path("link.html")));
    EXPECT_EQ(ReadAll(Path("kept.html")), First("B"));

    fs::create_directory(Path("folder"));
    for (const std::string& target : {Path("folder").string(), std::string("/dev/null")}) {
        RunResult r = Run({"-o", target, "A"});
        EXPECT_EQ(r.status, 1) << target;
        EXPECT_EQ(r.err.rfind("mirvo-cli: cannot write '" + target + "': ", 0), 0u) << r.err;
    }
    EXPECT_TRUE(fs::is_directory(Path("folder")) && fs::is_empty(Path("folder")));
}

// A run that fails, before it writes or while it writes, leaves the old file whole and no
// temporary file beside it.
TEST_F(CliTest, AFailedRunLeavesTheOldOutputFile) {
    const std::string old = "<font color=\"#000000\">old</font>\n";
    const std::string out = Path("out.html");
    const std::string cli = std::string(MIRVO_BIN_DIR) + "/mirvo-cli";
    struct Case {
        std::string name;
        std::string command;  // run by /bin/sh in the test's folder
        int status;
    };
    const Case cases[] = {
        {"bad usage", "'" + cli + "' -o '" + out + "' --primary 300 A", 2},
        {"unreadable input", "'" + cli + "' -o '" + out + "' -i '" + Path("none").string() + "'", 2},
        // Files may grow to 512 bytes only, and the signal that would kill the writer is
        // ignored, so that its write fails as on a full disk.
        {"failed write", "trap '' XFSZ; ulimit -f 1; exec '" + cli + "' -o '" + out + "' " +
                             Repeat("Hello ", 100),
         1},
    };
    for (const Case& c : cases) {
        Write("out.html", old);
        RunResult r = RunShell(c.command);
        EXPECT_EQ(r.status, c.status) << c.name << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << r.err;
        EXPECT_EQ(ReadAll(out), old) << c.name;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
            EXPECT_NE(entry.path().filename().string().rfind(".mirvo-", 0), 0u)
                << c.name << " left " << entry.path();
        }
    }
}

// mirvo-cli with standard input the far end of a new pseudo-terminal, as when it is run
// from a shell with nothing piped in; output and errors go to files.
RunResult RunFromTerminal(const std::vector<std::string>& args, const fs::path& folder) {
    RunResult result;
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) return result;
    const int far = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    const std::string program = std::string(MIRVO_BIN_DIR) + "/mirvo-cli";
    const std::string out = folder / "stdout", err = folder / "stderr";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, far, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    if (far >= 0 && posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        // A program that waits for the terminal is stopped, not left to hang the test.
        for (int tries = 0; tries < 1000 && waitpid(pid, &result.status, WNOHANG) == 0; ++tries)
            usleep(10000);
        if (kill(pid, 0) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &result.status, 0);
        }
        result.status = WIFEXITED(result.status) ? WEXITSTATUS(result.status)
                                                 : 128 + WTERMSIG(result.status);
        result.out = ReadAll(out);
        result.err = ReadAll(err);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (far >= 0) close(far);
    close(terminal);
    return result;
}

// Nobody types the text into a terminal: without a text to colour the run says how to
// give one, instead of waiting; a text from the settings or the arguments needs none.
TEST_F(CliTest, ATerminalWithoutTextGetsAHint) {
    Write("settings.ini", "[Mirvo]\r\nLastHTML=Z\r\n");
    Write("empty.ini", "[Mirvo]\r\n");
    const std::string hint =
        "mirvo-cli: no text: give it as TEXT, with --input FILE, or on standard input (try --help)\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    const Case cases[] = {
        {{}, 2, "", hint},
        {{"--per-line", "--format", "bbcode"}, 2, "", hint},
        {{"--settings", Path("empty.ini")}, 2, "", hint},
        {{"--settings", Path("settings.ini")}, 0, Run({"--settings", Path("settings.ini"), "Z"}).out, ""},
        {{"A"}, 0, First("A"), ""},
        {{"--print-palette", "-o", Path("palette.txt")}, 0, "", ""},
    };
    for (const Case& c : cases) {
        const std::string name = c.args.empty() ? "(none)" : c.args.front();
        RunResult r = RunFromTerminal(c.args, dir_);
        EXPECT_EQ(r.status, c.status) << name << r.err;
        EXPECT_EQ(r.out, c.out) << name;
        EXPECT_EQ(r.err, c.err) << name;
    }
}

TEST_F(CliTest, OptionsAfterSettingsOverrideThem) {
    Write("settings.ini",
          "[Mirvo]\r\nWindow=0\r\nLevel=10\r\nPColor000=1 2 3\r\nBackDrop=0 128 255\r\n");
    std::string ini = Path("settings.ini");
    EXPECT_EQ(Run({"--settings", ini, "A"}).out, "<font color=\"#0a0a0a\">A</font>");
    EXPECT_EQ(Run({"--settings", ini, "--level", "20", "A"}).out,
              "<font color=\"#141414\">A</font>");
    EXPECT_EQ(Run({"--level", "20", "--settings", ini, "A"}).out,
              "<font color=\"#0a0a0a\">A</font>");
    EXPECT_EQ(Lines(Run({"--settings", ini, "--print-palette"}).out).front(), "0 1 2 3");
    std::string page = Run({"--settings", ini, "--page", "A"}).out;
    EXPECT_NE(page.find("<BODY BGCOLOR=\"#0080ff\">\n"), std::string::npos);
}

TEST_F(CliTest, PageWrapsTheFragment) {
    RunResult r = Run({"--page", "--back", "255,255,255", "A"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("<HTML>\n<HEAD>\n<META charset=\"utf-8\">\n<TITLE>", 0), 0u);
    EXPECT_NE(r.out.find("<BODY BGCOLOR=\"#ffffff\">\n<font color=\"#e81416\">A</font></BODY>\n"
                         "</HTML>\n"),
              std::string::npos);
}

// Input far larger than the pieces the output is streamed in, with multi-byte characters,
// entities and tags cut by every piece boundary: the streamed output must equal the whole-text
// writer's.
// Standard input starts where its offset stands, from a file or a pipe: what came before was
// for someone else.
TEST_F(CliTest, StandardInputStartsAtItsOffset) {
    Write("input", "skip!AB");
    const std::string expected = Run({"AB"}).out;
    for (const char* source : {"< '%s'", "cat '%s' |"}) {
        char redirect[512];
        std::snprintf(redirect, sizeof redirect, source, Path("input").c_str());
        const bool pipe = source[0] == 'c';
        const std::string command =
            pipe ? std::string(redirect) + " (dd bs=5 count=1 of=/dev/null 2>/dev/null; '" +
                       MIRVO_BIN_DIR + "/mirvo-cli')"
                 : "(dd bs=5 count=1 of=/dev/null 2>/dev/null; '" + std::string(MIRVO_BIN_DIR) +
                       "/mirvo-cli') " + redirect;
        RunResult r = RunShell(command);
        EXPECT_EQ(r.status, 0) << command;
        EXPECT_EQ(r.out, expected) << command;
    }
}

// Above the size from which the text is coloured in chunks on several threads: always the
// one-pass fragment. The ways in and out (a regular file or a pipe) are checked in one format
// across thread counts, the formats (merged runs, colour codes, whitespace left uncoloured,
// the preview page) on several threads from a file.
TEST_F(CliTest, StreamedOutputEqualsTheWholeTextFragment) {
    const std::string unit = "a\xc3\xa9<i>&amp;</i> \xe2\x82\xac&#1234;z\ne\xcc\x81\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa"
                             "\x1b[1m&l[b]e\xcc\x81z\r\n  zz&a \x1b[31mzz";
    std::string text;
    while (text.size() < (5u << 20)) text += unit;
    text += "&unfinished";

    struct Case {
        OutputFormat format;
        int merge;
        int ignoreSpaces;
        std::vector<std::string> threadCounts;
        std::vector<std::string> ways;
        std::vector<std::string> args;
    };
    const std::vector<std::string> allWays = {"file to file", "pipe to file", "file to pipe"};
    const Case cases[] = {
        {OutputFormat::Font, 0, 0, {"", "1", "3", "16"}, allWays, {"--secondary", "40"}},
        {OutputFormat::Ansi, 1, 0, {"3", "16"}, {"file to file"},
         {"--secondary", "40", "--format", "ansi", "--merge", "1"}},
        {OutputFormat::Ansi, 0, 0, {"3"}, {"file to pipe"},
         {"--secondary", "40", "--format", "ansi"}},
        {OutputFormat::BBCode, 0, 0, {"3"}, {"file to file"},
         {"--secondary", "40", "--format", "bbcode"}},
        {OutputFormat::Span, 1, 0, {"3", "16"}, {"file to file"},
         {"--secondary", "40", "--format", "span", "--merge", "1"}},
        {OutputFormat::Ampersand, 1, 1, {"16"}, {"file to file"},
         {"--secondary", "40", "--format", "ampersand", "--ignore-whitespace", "1", "--merge",
          "1"}},
    };
    for (const Case& c : cases) {
        static Records app;
        app = Records{};
        app.output.utf8Text = 1;
        FillRollTable(app.display);
        RandomFill(app.edit);
        SnapshotUndo(app.edit);
        ApplyPreset(app.edit.palette, *FindPreset("rainbow"), Blend::Rgb);
        app.selection.secondary = 40;
        app.output.outputFormat = int(c.format);
        app.output.mergeRuns = c.merge;
        app.output.ignoreSpaces = c.ignoreSpaces;
        ComputeDisplayPalette(app.edit.palette, app.display);
        long long count = CountVisibleUnits(app.output, app.scanner, text.data(), text.size());
        std::vector<char> whole(FragmentCapacity(app.output, text.size()));
        std::size_t length = WriteGradientHtml(app.output, app.selection, app.display, app.scanner,
                                               text.data(), text.size(), count, whole.data());
        const std::string expected(whole.data(), length);

        for (const std::string& threads : c.threadCounts) {
            std::vector<std::string> args = c.args;
            if (!threads.empty()) args.insert(args.end(), {"--threads", threads});
            for (const std::string& way : c.ways) {
                SCOPED_TRACE(c.args.back() + ", threads '" + threads + "', " + way);
                const std::string from = way.substr(0, 4);
                const std::string to = way.substr(way.size() - 4);
                RunResult r = from == "pipe" ? RunFromPipe(args, text)
                              : to == "pipe" ? RunIntoPipe(args, text)
                                             : Run(args, text);
                EXPECT_EQ(r.status, 0);
                EXPECT_EQ(r.out.size(), length);
                EXPECT_TRUE(r.out == expected);
            }
        }
    }
    // The preview page around the chunks: font elements as they are, and the colour codes'
    // units as span elements of escaped text, each the page that one pass writes.
    for (const char* format : {"font", "ansi"}) {
        SCOPED_TRACE(std::string("page of ") + format);
        const std::vector<std::string> args = {"--secondary", "40", "--format", format, "--page"};
        std::vector<std::string> onePass = args;
        onePass.insert(onePass.end(), {"--threads", "1"});
        std::vector<std::string> chunked = args;
        chunked.insert(chunked.end(), {"--threads", "4"});
        const RunResult expected = Run(onePass, text);
        const RunResult page = Run(chunked, text);
        EXPECT_EQ(page.status, 0);
        EXPECT_EQ(page.out.size(), expected.out.size());
        EXPECT_TRUE(page.out == expected.out);
        EXPECT_NE(page.out.find(std::string(format) == "font" ? "<font" : "<span"),
                  std::string::npos);
    }
}

// --per-line on a long text: the lines in jobs on several threads give what one thread
// gives, the lines before the first with a unit included, and a text without any unit gives
// nothing at all.
TEST_F(CliTest, PerLineOnSeveralThreadsGivesWhatOneThreadGives) {
    std::string lines = Repeat("<b></b>\n\r\n", 1000);
    while (lines.size() < (5u << 20)) lines += "caf\xc3\xa9 <i>x</i>\r\n\n \t\ne\xcc\x81 &amp;\n";
    lines += "last line";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--per-line"}, {"--per-line", "--format", "ansi", "--merge", "1"},
          {"--per-line", "--page"}}) {
        SCOPED_TRACE(args.back());
        std::vector<std::string> one = args;
        one.insert(one.end(), {"--threads", "1"});
        std::vector<std::string> several = args;
        several.insert(several.end(), {"--threads", "8"});
        const RunResult expected = Run(one, lines);
        ASSERT_EQ(expected.status, 0);
        for (const RunResult& r : {Run(several, lines), RunIntoPipe(several, lines)}) {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out.size(), expected.out.size());
            EXPECT_TRUE(r.out == expected.out);
        }
    }
    const RunResult none = Run({"--per-line", "--threads", "8"}, Repeat("<b></b>\n\r\n", 600000));
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "");
}

// Where the system gives fewer threads than asked for, the text is coloured on those it
// gives. A user's process limit stands in for a busy system: it is lifted for root, so the
// test drops to an unprivileged user, which needs root.
TEST_F(CliTest, FewerThreadsThanAskedForStillGiveTheFragment) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run mirvo-cli as another user";
    std::string text;
    while (text.size() < (5u << 20)) text += "some <b>text</b> &amp; caf\xc3\xa9 ";
    Write("input", text);
    const RunResult onePass = Run({"--threads", "1"}, text);
    ASSERT_EQ(onePass.status, 0);
    for (const char* limit : {"1", "3"}) {
        SCOPED_TRACE(std::string("at most ") + limit + " processes");
        // The leak checker of a sanitized build needs a thread of its own at exit.
        const RunResult r = RunShell(std::string("ASAN_OPTIONS=detect_leaks=0 setpriv --reuid=65534 "
                                                 "--regid=65534 --clear-groups prlimit --nproc=") +
                                     limit + " '" + MIRVO_BIN_DIR + "/mirvo-cli' --threads 64 < '" +
                                     Path("input").string() + "'");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.size(), onePass.out.size());
        EXPECT_TRUE(r.out == onePass.out);
    }
}

// A mapped input that another program cuts short, or rewrites at the same size, while
// mirvo-cli waits to write: the bytes it can no longer read, or the text that is no longer
// the one it counted, end the run with a message and a failure, not a bus error or a
// gradient that ends at the wrong colour. The one-pass and the chunked renderer (from 4 MiB)
// read the text in their own ways.
TEST_F(CliTest, AnInputFileChangedWhileReadIsAFailedRead) {
    const std::string piece = "some <b>text</b> &amp; caf\xc3\xa9 ";
    const struct {
        const char* threads;
        int pieces;
        bool rewrite;   // else cut short
        bool sameTime;  // the rewrite puts the old modification time back
    } cases[] = {{"1", 80000, false, false}, {"4", 300000, false, false},
                 {"1", 80000, true, false},  {"4", 300000, true, false},
                 {"1", 80000, true, true},   {"4", 300000, true, true}};
    const std::string program = std::string(MIRVO_BIN_DIR) + "/mirvo-cli";
    const std::string input = Path("input").string(), err = Path("err").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("threads ") + c.threads + (c.rewrite ? ", rewritten" : ", cut") +
                     (c.sameTime ? " at the same time" : ""));
        Write("input", Repeat(piece, c.pieces));
        int output[2];
        ASSERT_EQ(pipe(output), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(open(input.c_str(), O_RDONLY), 0);
            dup2(output[1], 1);
            dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            close(output[0]);
            execl(program.c_str(), program.c_str(), "--threads", c.threads, (char*)nullptr);
            _exit(127);
        }
        close(output[1]);
        // Output comes only once the whole text is counted, and the pipe fills long before
        // the text is coloured: the rest of it is still to be read again.
        for (int held = 0; ioctl(output[0], FIONREAD, &held) == 0 && held == 0;) usleep(1000);
        if (c.rewrite) {
            // In place, as an editor that keeps the file's inode does.
            const int fd = open(input.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            struct stat before {};
            ASSERT_EQ(fstat(fd, &before), 0);
            const std::string other(piece.size() * std::size_t(c.pieces), 'z');
            ASSERT_EQ(pwrite(fd, other.data(), other.size(), 0), ssize_t(other.size()));
            if (c.sameTime) {
                const struct timespec times[2] = {before.st_atim, before.st_mtim};
                ASSERT_EQ(futimens(fd, times), 0);
            }
            close(fd);
        } else {
            ASSERT_EQ(truncate(input.c_str(), 0), 0);
        }
        char drain[1 << 16];
        while (read(output[0], drain, sizeof drain) > 0) {
        }
        close(output[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        std::ifstream log(err);
        const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        EXPECT_EQ(said, "mirvo-cli: the input file shrank while it was read\n");
    }
}

}  // namespace
