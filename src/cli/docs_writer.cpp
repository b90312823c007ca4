// mirvo-cli-docs: writes mirvo-cli's manual page and its bash and zsh completions from its
// --help, so that the option table that drives the parser and the help drives these too.
//
//   mirvo-cli --help | mirvo-cli-docs VERSION TEMPLATE OUTPUT_FOLDER
//
// TEMPLATE is the manual page with a line "@OPTIONS@" where the options go and "@VERSION@"
// where the version goes. The folder gets mirvo-cli.1, mirvo-cli.bash and _mirvo-cli.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One option as the help shows it.
struct HelpOption {
    std::string shortName;  // "-h", or empty
    std::string longName;   // "--help"
    std::string value;      // "FILE", "0|1", or empty for a switch
    std::vector<std::string> help;
    std::vector<std::string> values;  // the fixed values, listed after a line that ends "one of:"
    std::size_t listedFrom = std::string::npos;  // the first line of help that lists them
};

// The help puts the names in a column of this width and continues a text below it.
constexpr std::size_t kHelpColumn = 26;

std::string Trim(const std::string& text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

// An option line starts with two blanks and a dash; its text starts in the column unless
// the names fill it, then after one blank. A line of blanks up to the column continues it.
// The lines after one that ends in "one of:" list the option's fixed values.
std::vector<HelpOption> ReadHelp(std::istream& in) {
    std::vector<HelpOption> options;
    bool inOption = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("  -", 0) == 0) {
            std::size_t namesEnd = line.size() >= kHelpColumn && line[kHelpColumn - 1] == ' '
                                       ? kHelpColumn
                                       : line.find(' ', kHelpColumn - 1);
            if (namesEnd == std::string::npos) namesEnd = line.size();
            std::istringstream names(line.substr(0, namesEnd));
            HelpOption option;
            for (std::string word; names >> word;) {
                if (word.size() == 3 && word[0] == '-' && word[2] == ',') {
                    option.shortName = word.substr(0, 2);
                } else if (option.longName.empty()) {
                    option.longName = word;
                } else {
                    option.value = word;
                }
            }
            if (namesEnd < line.size()) option.help.push_back(Trim(line.substr(namesEnd)));
            options.push_back(option);
            inOption = true;
        } else if (inOption && line.size() > kHelpColumn &&
                   line.find_first_not_of(' ') == kHelpColumn) {
            HelpOption& option = options.back();
            const std::string last = option.help.empty() ? std::string() : option.help.back();
            if (option.listedFrom == std::string::npos && last.size() >= 7 &&
                last.compare(last.size() - 7, 7, "one of:") == 0) {
                option.listedFrom = option.help.size();
            }
            if (option.listedFrom != std::string::npos) {
                std::istringstream words(line.substr(kHelpColumn));
                for (std::string word; words >> word;) option.values.push_back(word);
            }
            option.help.push_back(line.substr(kHelpColumn));
        } else {
            inOption = false;
        }
    }
    return options;
}

// What a shell offers for an option's value.
enum class ValueKind { None, Files, Words, Operations };

ValueKind KindOf(const HelpOption& option) {
    if (option.value.empty()) return ValueKind::None;
    if (option.value == "FILE") return ValueKind::Files;
    // A comma-separated list of the values.
    if (option.value == "OPS") return ValueKind::Operations;
    if (!option.values.empty() || option.value.find('|') != std::string::npos) return ValueKind::Words;
    return ValueKind::None;
}

// The values listed in the help, or those that the value's name gives: "0|1" as "0 1".
std::string Words(const HelpOption& option) {
    std::string words;
    for (const std::string& value : option.values) words += (words.empty() ? "" : " ") + value;
    if (!words.empty()) return words;
    words = option.value;
    for (char& c : words) {
        if (c == '|') c = ' ';
    }
    return words;
}

// "--" ends the options; the shells have no value to offer for it.
bool IsOptionName(const HelpOption& option) { return option.longName != "--"; }

// Text for a roff line: a dash is a minus sign, a backslash is printed, and a line must not
// start as a request does.
std::string Roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '-') {
            out += "\\-";
        } else if (c == '\\') {
            out += "\\e";
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

std::string ManOptions(const std::vector<HelpOption>& options) {
    std::string out;
    for (const HelpOption& option : options) {
        out += ".TP\n";
        if (!option.shortName.empty()) out += "\\fB" + Roff(option.shortName) + "\\fR, ";
        out += "\\fB" + Roff(option.longName) + "\\fR";
        if (!option.value.empty()) out += " \\fI" + Roff(option.value) + "\\fR";
        out += '\n';
        for (const std::string& line : option.help) out += Roff(line) + '\n';
    }
    return out;
}

std::string ManPage(const std::string& page, const std::string& version,
                    const std::vector<HelpOption>& options) {
    std::istringstream in(page);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line == "@OPTIONS@") {
            out += ManOptions(options);
            continue;
        }
        for (std::size_t at; (at = line.find("@VERSION@")) != std::string::npos;) {
            line.replace(at, 9, version);
        }
        out += line + '\n';
    }
    return out;
}

std::string BashCompletion(const std::vector<HelpOption>& options) {
    std::string names, files, words, none, operations, operationWords;
    auto add = [](std::string& list, const std::string& name) {
        if (!list.empty()) list += '|';
        list += name;
    };
    std::string wordCases;
    for (const HelpOption& option : options) {
        if (!IsOptionName(option)) continue;
        for (const std::string& name : {option.shortName, option.longName}) {
            if (name.empty()) continue;
            names += (names.empty() ? "" : " ") + name;
            switch (KindOf(option)) {
                case ValueKind::Files: add(files, name); break;
                case ValueKind::Operations:
                    add(operations, name);
                    operationWords = Words(option);
                    break;
                case ValueKind::Words:
                    wordCases += "        " + name + ") words=\"" + Words(option) + "\" ;;\n";
                    break;
                case ValueKind::None:
                    if (!option.value.empty()) add(none, name);
                    break;
            }
        }
    }
    std::string out =
        "# bash completion for mirvo-cli, written from its --help by mirvo-cli-docs.\n"
        "_mirvo_cli() {\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
        "    (( COMP_CWORD > 0 )) && prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        "    # bash splits --name=value at the '=' into three words.\n"
        "    if [[ $cur == = ]]; then\n"
        "        cur=\n"
        "    elif [[ $prev == = ]] && (( COMP_CWORD > 1 )); then\n"
        "        prev=${COMP_WORDS[COMP_CWORD-2]}\n"
        "    else\n"
        "        [[ $prev == -* ]] || prev=\n"
        "    fi\n"
        "    COMPREPLY=()\n"
        "    local words=\n"
        "    case $prev in\n";
    if (!files.empty()) {
        out += "        " + files +
               ")\n"
               "            compopt -o filenames 2>/dev/null\n"
               "            mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
               "            return ;;\n";
    }
    if (!operations.empty()) {
        out += "        " + operations +
               ")\n"
               "            # A comma-separated list: complete its last word.\n"
               "            local done=${cur%\"${cur##*,}\"}\n"
               "            mapfile -t COMPREPLY < <(compgen -P \"$done\" -W \"" +
               operationWords +
               "\" -- \"${cur##*,}\")\n"
               "            compopt -o nospace 2>/dev/null\n"
               "            return ;;\n";
    }
    out += wordCases;
    if (!none.empty()) out += "        " + none + ") return ;;\n";
    out +=
        "    esac\n"
        "    if [[ -n $words ]]; then\n"
        "        mapfile -t COMPREPLY < <(compgen -W \"$words\" -- \"$cur\")\n"
        "    elif [[ $cur == -* ]]; then\n"
        "        mapfile -t COMPREPLY < <(compgen -W \"" +
        names +
        "\" -- \"$cur\")\n"
        "    fi\n"
        "}\n"
        "complete -F _mirvo_cli mirvo-cli\n";
    return out;
}

// A text for inside a single-quoted zsh word and the brackets of an _arguments description.
std::string ZshDescription(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else if (c == '[' || c == ']' || c == '\\' || c == ':') {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

std::string ZshCompletion(const std::vector<HelpOption>& options) {
    std::string out =
        "#compdef mirvo-cli\n"
        "# zsh completion for mirvo-cli, written from its --help by mirvo-cli-docs.\n"
        "# Every option may be given again: the last one counts, and --input adds a file.\n"
        "_arguments -S \\\n";
    for (const HelpOption& option : options) {
        if (!IsOptionName(option)) continue;
        // What it does, without the list of its values, which the completion itself offers.
        std::string help;
        for (std::size_t k = 0; k < option.help.size() && k < option.listedFrom; ++k)
            help += (help.empty() ? "" : " ") + option.help[k];
        // "...; each is one of:" says no more than the values do.
        if (!option.values.empty()) help = help.substr(0, help.find_last_of(",;.", help.rfind("one of:")));
        std::string description = "[" + ZshDescription(help) + "]";
        // -x+ takes its value joined or as the next word, --name= after '=' or as the next.
        std::string shortForm = option.shortName + (option.value.empty() ? "" : "+");
        std::string longForm = option.longName + (option.value.empty() ? "" : "=");
        out += "  '*'";
        out += option.shortName.empty() ? "'" + longForm + "'" : "{" + shortForm + "," + longForm + "}";
        out += "'" + description;
        switch (KindOf(option)) {
            case ValueKind::Files: out += ":" + option.value + ":_files"; break;
            case ValueKind::Words: out += ":" + option.value + ":(" + Words(option) + ")"; break;
            case ValueKind::Operations:
                out += ":" + option.value + ":_sequence compadd - " + Words(option);
                break;
            case ValueKind::None:
                if (!option.value.empty()) out += ":" + option.value + ": ";
                break;
        }
        out += "' \\\n";
    }
    // The text has nothing to complete; _guard keeps its message from hiding the options.
    out += "  '*:TEXT:_guard \"^-*\" TEXT'\n";
    return out;
}

bool WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    if (!out) std::cerr << "mirvo-cli-docs: cannot write " << path << "\n";
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: mirvo-cli --help | mirvo-cli-docs VERSION TEMPLATE OUTPUT_FOLDER\n";
        return 2;
    }
    const std::string version = argv[1], folder = argv[3];
    std::ifstream templateFile(argv[2], std::ios::binary);
    std::stringstream page;
    page << templateFile.rdbuf();
    if (!templateFile) {
        std::cerr << "mirvo-cli-docs: cannot read " << argv[2] << "\n";
        return 1;
    }
    std::vector<HelpOption> options = ReadHelp(std::cin);
    if (options.empty()) {
        std::cerr << "mirvo-cli-docs: no options in the help on standard input\n";
        return 1;
    }
    bool ok = WriteFile(folder + "/mirvo-cli.1", ManPage(page.str(), version, options));
    ok = WriteFile(folder + "/mirvo-cli.bash", BashCompletion(options)) && ok;
    ok = WriteFile(folder + "/_mirvo-cli", ZshCompletion(options)) && ok;
    return ok ? 0 : 1;
}
