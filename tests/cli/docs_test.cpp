// The manual pages and shell completions: how groff takes them, that they name every option
// of mirvo-cli's help, what bash and zsh complete with them, and where make install puts them.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/output_format.h"
#include "palette/palette_operations.h"
#include "palette/presets.h"
#include "support/run_process.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string kDocs = MIRVO_DOCS_DIR;
const std::string kCli = std::string(MIRVO_BIN_DIR) + "/mirvo-cli";

// The options the help shows, "--name" and "-x" each.
std::vector<std::string> HelpOptions(const fs::path& folder) {
    std::vector<std::string> names;
    std::stringstream lines(RunProcess(kCli, {"--help"}, folder).out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  -", 0) != 0) continue;
        std::stringstream words(line);
        for (std::string word; words >> word && word[0] == '-';) {
            if (word.back() == ',') word.pop_back();
            names.push_back(word);
        }
    }
    return names;
}

TEST(ManPages, RenderWithoutWarnings) {
    TempFolder folder("mirvo-docs-test");
    std::vector<std::string> pages = {kDocs + "/mirvo-cli.1"};
    if (fs::exists(kDocs + "/mirvo.1")) pages.push_back(kDocs + "/mirvo.1");
    for (const std::string& page : pages) {
        ASSERT_TRUE(fs::exists(page)) << page;
        RunResult groff = RunProcess("groff", {"-ww", "-z", "-man", page}, folder.path);
        EXPECT_EQ(groff.status, 0) << page;
        EXPECT_EQ(groff.err, "") << page;
        RunResult man = RunProcess("man", {"-l", page}, folder.path);
        EXPECT_EQ(man.status, 0) << page;
        EXPECT_EQ(man.err, "") << page;
        EXPECT_NE(man.out.find("SYNOPSIS"), std::string::npos) << page;
    }
}

// Roff writes a dash as "\-".
std::string InRoff(const std::string& name) {
    std::string out;
    for (char c : name) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

TEST(ManPages, NameEveryOptionOfTheHelp) {
    TempFolder folder("mirvo-docs-test");
    std::vector<std::string> names = HelpOptions(folder.path);
    ASSERT_GT(names.size(), 10u);
    const std::string page = ReadAll(kDocs + "/mirvo-cli.1");
    const std::string bash = ReadAll(kDocs + "/mirvo-cli.bash");
    const std::string zsh = ReadAll(kDocs + "/_mirvo-cli");
    for (const std::string& name : names) {
        EXPECT_NE(page.find("\\fB" + InRoff(name) + "\\fR"), std::string::npos) << name;
        if (name == "--") continue;  // the end of the options is not completed
        EXPECT_NE(bash.find(" " + name), std::string::npos) << name;
        EXPECT_NE(zsh.find(name), std::string::npos) << name;
    }
    // The version comes from the build.
    std::string version = RunProcess(kCli, {"--version"}, folder.path).out;
    version = version.substr(0, version.find('\n'));
    version = version.substr(version.find(' ') + 1);
    EXPECT_NE(page.find("\"Mirvo " + version + "\""), std::string::npos);
}

// What bash offers for the last of these words, as the completion function leaves it.
std::string BashCompletes(const fs::path& folder, const std::vector<std::string>& words) {
    std::string array;
    for (const std::string& word : words) array += " '" + word + "'";
    std::string script = "source '" + kDocs + "/mirvo-cli.bash'\n" + "COMP_WORDS=(" + array +
                         ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) +
                         "\n_mirvo_cli\n(( ${#COMPREPLY[@]} )) && printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    RunResult r = RunProcess("bash", {"--norc", "--noprofile", "-c", script}, folder);
    EXPECT_EQ(r.err, "");
    std::string offered = r.out;
    std::replace(offered.begin(), offered.end(), '\n', ' ');
    return offered;
}

TEST(Completion, BashOffersOptionsTheirValuesAndFiles) {
    TempFolder folder("mirvo-docs-test");
    WriteAll(folder / "notes.txt", "Hi");
    const std::string notes = folder / "notes.txt", prefix = folder / "no";
    struct Case {
        std::vector<std::string> words;
        std::string offered;
    };
    const Case cases[] = {
        {{"mirvo-cli", "--pri"}, "--primary --print-palette "},
        {{"mirvo-cli", "--per-"}, "--per-line "},
        {{"mirvo-cli", "--smooth", ""}, "0 1 "},
        // bash splits --smooth=1 into "--smooth", "=" and "1".
        {{"mirvo-cli", "--smooth", "=", ""}, "0 1 "},
        {{"mirvo-cli", "--smooth", "=", "1"}, "1 "},
        {{"mirvo-cli", "--apply", "s"}, "spread swap solarize "},
        {{"mirvo-cli", "--blend", "oklch-"}, "oklch-longer oklch-increasing oklch-decreasing "},
        {{"mirvo-cli", "--blend", "=", "h"}, "hsl hsv "},
        {{"mirvo-cli", "--apply", "spread,mi"}, "spread,mirror "},
        {{"mirvo-cli", "--apply", "=", "rnd,filter,an"}, "rnd,filter,antique "},
        {{"mirvo-cli", "-i", prefix}, notes + " "},
        {{"mirvo-cli", "--input", "=", prefix}, notes + " "},
        {{"mirvo-cli", "--palette", prefix}, notes + " "},
        {{"mirvo-cli", "-o", prefix}, notes + " "},
        {{"mirvo-cli", "--output", "=", prefix}, notes + " "},
        // A number or a colour has nothing to offer; nor has the text.
        {{"mirvo-cli", "--roll", ""}, ""},
        {{"mirvo-cli", "--back", "="}, ""},
        {{"mirvo-cli", "Hi", ""}, ""},
        {{"mirvo-cli", "--page", "no"}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BashCompletes(folder.path, c.words), c.offered) << c.words.back();
    }
    // A dash alone offers every option.
    std::string every = BashCompletes(folder.path, {"mirvo-cli", "-"});
    for (const std::string& name : HelpOptions(folder.path)) {
        if (name != "--") {
            EXPECT_NE(every.find(name + " "), std::string::npos) << name;
        }
    }
}

// The words that a table of fixed values gives, as bash lists them.
template <typename Row>
std::string Offered(const Row* rows, int count, const std::string& start = "") {
    std::string words;
    for (int k = 0; k < count; ++k) {
        if (std::string(rows[k].name).rfind(start, 0) == 0) words += std::string(rows[k].name) + " ";
    }
    return words;
}

// Each option with fixed values offers exactly the values that the engine knows, so that a
// new format or preset needs no change to the completions.
TEST(Completion, BashOffersTheFixedValuesOfEveryOption) {
    TempFolder folder("mirvo-docs-test");
    struct Case {
        std::vector<std::string> words;
        std::string offered;
    };
    const Case cases[] = {
        {{"mirvo-cli", "--format", ""}, Offered(kFormats, kFormatCount)},
        {{"mirvo-cli", "--format", "=", "a"}, Offered(kFormats, kFormatCount, "a")},
        {{"mirvo-cli", "--preset", ""}, Offered(kPresets, kPresetCount)},
        {{"mirvo-cli", "--preset", "r"}, Offered(kPresets, kPresetCount, "r")},
        {{"mirvo-cli", "--units", ""}, "grapheme codepoint "},
        {{"mirvo-cli", "--apply", "spread,"},
         [] {
             std::string words;
             for (const PaletteOperationRow& operation : kPaletteOperations)
                 words += std::string("spread,") + operation.name + " ";
             return words;
         }()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BashCompletes(folder.path, c.words), c.offered) << c.words[1] << " " << c.words.back();
    }
    ASSERT_GT(kFormatCount, 5);
    ASSERT_GT(kPresetCount, 5);
}

// Types line and a Tab into an interactive zsh that has the completion on its path, and
// returns what the terminal shows. The line editor takes the keys in order, so the text
// typed after the Tab shows once the completion is done; the reads wait for it.
std::string ZshCompletes(const fs::path& folder, const std::string& line) {
    std::string script =
        "zmodload zsh/zpty\n"
        "zpty z 'zsh -f -i'\n"
        "zpty -w z 'unset zle_bracketed_paste; PS1=\"> \"; fpath=(" + kDocs +
        " $fpath); autoload -Uz compinit; compinit -u -D; mirvo-cli() {}; print READY'\n"
        "zpty -r z out '*READY*> '\n"
        "zpty -w -n z $'" + line + "\\t'\n"
        "zpty -w -n z $'\\C-e END\\n'\n"
        "zpty -r z out '*END*'\n"
        "print -r -- \"$out\"\n"
        "zpty -d z\n";
    return RunProcess("timeout", {"20", "zsh", "-f", "-c", script}, folder).out;
}

TEST(Completion, ZshOffersOptionsTheirValuesAndFiles) {
    TempFolder folder("mirvo-docs-test");
    RunResult syntax = RunProcess("zsh", {"-n", kDocs + "/_mirvo-cli"}, folder.path);
    ASSERT_EQ(syntax.status, 0) << syntax.err;
    WriteAll(folder / "notes.txt", "Hi");
    struct Case {
        std::string line;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        // Two candidates: both are listed with what they do.
        {"mirvo-cli --pri", {"--primary", "first end of the range", "--print-palette"}},
        {"mirvo-cli --per-", {"mirvo-cli --per-line"}},
        {"mirvo-cli --apply=spread,mi", {"spread,mirror"}},
        {"mirvo-cli --smooth ", {"0  1"}},
        {"mirvo-cli --format ", {"bbcode", "minimessage", "ansi256"}},
        {"mirvo-cli --units ", {"grapheme", "codepoint"}},
        {"mirvo-cli --preset gr", {"mirvo-cli --preset greyscale"}},
        {"mirvo-cli --blend oklch-i", {"mirvo-cli --blend oklch-increasing"}},
        {"mirvo-cli -i " + (folder / "no"), {folder / "notes.txt"}},
    };
    for (const Case& c : cases) {
        std::string shown = ZshCompletes(folder.path, c.line);
        for (const std::string& expected : c.shown) {
            EXPECT_NE(shown.find(expected), std::string::npos) << c.line << " -> " << shown;
        }
    }
}

// Installs the build with this prefix. Naming the component (all rules have the default one)
// gives the install its own manifest, so that the build's install_manifest.txt, which an
// uninstall reads, stays that of the last real install.
RunResult Install(const fs::path& folder, const std::string& prefix, const std::string& destdir = "") {
    return RunProcess("env", {"DESTDIR=" + destdir, MIRVO_CMAKE_COMMAND, "--install",
                              MIRVO_BUILD_DIR, "--component", "Unspecified", "--prefix", prefix},
                      folder);
}

TEST(Install, PutsThePagesAndCompletionsInTheStandardFolders) {
    TempFolder folder("mirvo-docs-test");
    const std::string prefix = folder / "prefix";
    RunResult install = Install(folder.path, prefix);
    ASSERT_EQ(install.status, 0) << install.err;
    std::vector<std::string> expected = {
        "bin/mirvo-cli",
        "share/man/man1/mirvo-cli.1.gz",
        "share/bash-completion/completions/mirvo-cli",
        "share/zsh/site-functions/_mirvo-cli",
        "share/doc/mirvo/copyright",
    };
    if (fs::exists(kDocs + "/mirvo.1")) expected.push_back("share/man/man1/mirvo.1.gz");
    for (const std::string& path : expected) {
        EXPECT_TRUE(fs::is_regular_file(prefix + "/" + path)) << path;
    }
    // The pages go compressed, and only so; what man unpacks is the written page.
    EXPECT_FALSE(fs::exists(prefix + "/share/man/man1/mirvo-cli.1"));
    RunResult unpacked =
        RunProcess("gzip", {"-dc", prefix + "/share/man/man1/mirvo-cli.1.gz"}, folder.path);
    EXPECT_EQ(unpacked.status, 0);
    EXPECT_EQ(unpacked.out, ReadAll(kDocs + "/mirvo-cli.1"));
}

// A package installs under /usr, where Debian's zsh looks for packages' completions in a
// folder of its own.
TEST(Install, UnderUsrPutsTheZshCompletionWhereDebiansZshLooks) {
    TempFolder folder("mirvo-docs-test");
    const std::string root = folder / "root";
    RunResult install = Install(folder.path, "/usr", root);
    ASSERT_EQ(install.status, 0) << install.err;
    EXPECT_TRUE(fs::is_regular_file(root + "/usr/share/zsh/vendor-completions/_mirvo-cli"));
    EXPECT_FALSE(fs::exists(root + "/usr/share/zsh/site-functions"));
    EXPECT_TRUE(fs::is_regular_file(root + "/usr/share/bash-completion/completions/mirvo-cli"));
}

}  // namespace
