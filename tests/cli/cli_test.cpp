// mirvo-cli run as a separate process: output, exit status and error lines.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_state.h"
#include "output/gradient_writer.h"
#include "palette/palette.h"
#include "palette/range_ops.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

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

    // Runs mirvo-cli with these arguments and this standard input.
    RunResult Run(const std::vector<std::string>& args, const std::string& input = "") const {
        Write("stdin", input);
        std::string cli = std::string(MIRVO_BIN_DIR) + "/mirvo-cli";
        std::vector<char*> argv{const_cast<char*>(cli.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        std::string in = Path("stdin"), out = Path("stdout"), err = Path("stderr");
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        RunResult result;
        if (posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        result.out = ReadFile(out);
        result.err = ReadFile(err);
        return result;
    }

    fs::path dir_;
};

// The start-up palette is the same in every run: entry 0 is (0, 0, 2), entry 255 is
// (176, 116, 68), entry 1 is (12, 61, 49).
TEST_F(CliTest, RendersTheTextArgumentWithTheStartUpPalette) {
    RunResult r = Run({"A"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "<font color=\"#000002\">A</font>");
    EXPECT_EQ(r.err, "");
}

TEST_F(CliTest, OptionsReachTheWriter) {
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        // The roll moves entry 255 to the lower end of the range.
        {{"--roll", "1", "A"}, "<font color=\"#b07444\">A</font>"},
        {{"--primary", "1", "--secondary", "255", "A"}, "<font color=\"#0c3d31\">A</font>"},
        {{"--human-readable", "1", "A"}, "<font\ncolor=\"#000002\">A</font>"},
        {{"--window", "0", "--level", "16", "A"}, "<font color=\"#101010\">A</font>"},
        {{"--ignore-whitespace", "1", "A B"},
         "<font color=\"#000002\">A</font> <font color=\"#b07444\">B</font>"},
        {{"--smooth", "0", "--primary", "0", "--secondary", "1", "abc"},
         "<font color=\"#000002\">a</font><font color=\"#0c3d31\">b</font>"
         "<font color=\"#000002\">c</font>"},
        {{"--", "-x"}, "<font color=\"#000002\">-</font><font color=\"#b07444\">x</font>"},
        // A multi-byte character is one unit with one element.
        {{"\xc3\xa9"}, "<font color=\"#000002\">\xc3\xa9</font>"},
        {{"<b>&amp;</b>"}, "<b><font color=\"#000002\">&amp;</font></b>"},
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
    EXPECT_EQ(r.out, "<font color=\"#000002\">A</font>\n");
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
        {"--palette", Path("missing.tfp"), "A"},
        {"--palette", Path("folder"), "A"},
        {"--settings", Path("missing.ini"), "A"},
        {"--roll"},
        {"A", "B"},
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

// An option the table does not know is named as unknown, whether or not a value follows it.
TEST_F(CliTest, UnknownOptionsSayTheyAreUnknown) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--bogus"}, "mirvo-cli: unknown option '--bogus' (try --help)\n"},
        {{"--bogus", "A"}, "mirvo-cli: unknown option '--bogus' (try --help)\n"},
        {{"-V"}, "mirvo-cli: unknown option '-V' (try --help)\n"},
        // A long name is matched whole, never by its beginning.
        {{"--pal", "x", "A"}, "mirvo-cli: unknown option '--pal' (try --help)\n"},
        {{"--pagex", "A"}, "mirvo-cli: unknown option '--pagex' (try --help)\n"},
        {{"-hh"}, "mirvo-cli: unknown option '-hh' (try --help)\n"},
    };
    for (const Case& c : cases) {
        RunResult r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.args.front();
        EXPECT_EQ(r.out, "") << c.args.front();
        EXPECT_EQ(r.err, c.error);
    }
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
        {{}, "0 0 0 2", "255 176 116 68"},
        {{"--apply", "negative"}, "0 255 255 253", "255 79 139 187"},
        // Negative takes no snapshot, so undo goes back to the start-up palette.
        {{"--apply", "negative,undo"}, "0 0 0 2", "255 176 116 68"},
        {{"--apply", "false"}, "0 2 0 0", "255 68 176 116"},
        // Swap exchanges entries 0 and 255; CopyOver copies the secondary onto the primary.
        {{"--apply", "swap"}, "0 176 116 68", "255 0 0 2"},
        {{"--apply", "copyover"}, "0 176 116 68", "255 176 116 68"},
        {{"--apply", "copyover,undo"}, "0 0 0 2", "255 176 116 68"},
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
    // The start-up snapshot is the random palette, whatever file was read over it.
    RunResult undone = Run({"--palette", saved, "--apply", "undo", "--print-palette"});
    EXPECT_EQ(Lines(undone.out).front(), "0 0 0 2");
}

TEST_F(CliTest, FailedPaletteSaveIsReported) {
    RunResult r = Run({"--save-palette", Path("no/such/folder/p.tfp"), "A"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("p.tfp"), std::string::npos);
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
    EXPECT_EQ(r.out.rfind("<HTML>\n<HEAD>\n", 0), 0u);
    EXPECT_NE(r.out.find("<BODY BGCOLOR=\"#ffffff\">\n<font color=\"#000002\">A</font></BODY>\n"
                         "</HTML>\n"),
              std::string::npos);
}

// Input far larger than the pieces the output is streamed in, with multi-byte characters,
// entities and tags cut by every piece boundary: the streamed output must equal the whole-text
// writer's.
TEST_F(CliTest, StreamedOutputEqualsTheWholeTextFragment) {
    const std::string unit = "a\xc3\xa9<i>&amp;</i> \xe2\x82\xac&#1234;z\n";
    std::string text;
    while (text.size() < (3u << 20)) text += unit;
    text += "&unfinished";

    static AppState app;
    app.utf8Text = 1;
    FillRollTable(app);
    RandomFill(app);
    SnapshotUndo(app);
    app.secondary = 40;
    ComputeDisplayPalette(app);
    long long count = CountVisibleUnits(app, text.data(), text.size());
    std::vector<char> whole(FragmentCapacity(text.size()));
    std::size_t length = WriteGradientHtml(app, text.data(), text.size(), count, whole.data());

    RunResult r = Run({"--secondary", "40"}, text);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.size(), length);
    EXPECT_TRUE(r.out == std::string(whole.data(), length));
}

}  // namespace
