// mirvo.rc against the portable tables: the menu and both dialog templates must agree, since
// the Windows program shows the .rc while the other front ends and the tests use the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "shell.h"
#include "info_dialogs.h"

namespace {

// Reads the whole file as raw bytes; the binary mode matters for the icon, whose bytes must arrive
// unchanged. A file that can't be opened gives an empty string rather than an error, so callers
// have to check for one.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The tokens of a resource script: quoted strings (kept with their quotes, "" unescaped),
// numbers, names and single punctuation characters. Comments and preprocessor lines go.
std::vector<std::string> Tokens(const std::string& text) {
    // One pass over the text, where i moves past whatever each branch recognised. Each branch ends
    // in a continue, so a character reaches a later branch once the earlier ones have turned it
    // down.
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) { ++i; continue; }
        if (text.compare(i, 2, "/*") == 0) { i = text.find("*/", i) + 2; continue; }
        // A '#' starts a directive when it is the first character of a line. The skip stops on the
        // newline itself, which the whitespace branch then consumes and which lets a directive on
        // the next line be recognised.
        if (text.compare(i, 2, "//") == 0 || (c == '#' && (i == 0 || text[i - 1] == '\n'))) {
            i = text.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        // The opening quote is stored and the closing one is dropped, so a string can be told from
        // a name, and Unquote has one character to remove. Backslashes are not interpreted: \t
        // stays as a backslash and a 't'.
        if (c == '"') {
            std::string s = "\"";
            ++i;
            for (;;) {
                if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"') { s += '"'; i += 2; continue; }
                if (text[i] == '"') { ++i; break; }
                s += text[i++];
            }
            tokens.push_back(s);
            continue;
        }
        // A minus is accepted as the first character alone, so "-1" is one token while "10-5"
        // splits into "10" and "-5". A hexadecimal number such as 0x1F also stays whole.
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') {
            std::size_t j = i + 1;
            while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
            tokens.push_back(text.substr(i, j - i));
            i = j;
            continue;
        }
        tokens.push_back(std::string(1, c));
        ++i;
    }
    return tokens;
}

// Maps the names in resource_ids.h to their numbers. IDOK and IDCANCEL are seeded by hand because
// Windows' own headers define them.
std::map<std::string, long> Defines() {
    std::map<std::string, long> ids{{"IDOK", 1}, {"IDCANCEL", 2}};
    std::istringstream in(Slurp(MIRVO_SOURCE_DIR "/resources/resource_ids.h"));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string directive, name;
        long value;
        // The extraction has to succeed for the directive, the name and a number, so comments,
        // blank lines and a #define with no value, such as an include guard, are passed over.
        if (words >> directive >> name >> value && directive == "#define") ids[name] = value;
    }
    return ids;
}

// Gives each test the tokens of mirvo.rc and the id table, both read afresh because gtest builds a
// new fixture object per test.
class ResourceScript : public ::testing::Test {
protected:
    // A fatal failure here keeps gtest from running the test body, so the tests can rely on at
    // least one token.
    void SetUp() override {
        tokens_ = Tokens(Slurp(MIRVO_SOURCE_DIR "/resources/mirvo.rc"));
        ASSERT_FALSE(tokens_.empty());
    }

    // Resolves a token to its value: a defined name first, then a literal, where base 0 accepts
    // decimal, 0x and octal forms. A name that is in neither group makes std::stol throw, which
    // fails the test; trailing characters, as in "12ab", are caught by comparing the length used.
    long Number(const std::string& token) {
        if (ids_.count(token)) return ids_[token];
        size_t used = 0;
        long v = std::stol(token, &used, 0);
        EXPECT_EQ(used, token.size()) << token;
        return v;
    }

    // Position just after the header "name kind"; -1 when absent.
    std::size_t Find(const std::string& name, const std::string& kind) {
        for (std::size_t i = 0; i + 1 < tokens_.size(); ++i)
            if (tokens_[i] == name && tokens_[i + 1] == kind) return i + 2;
        return std::string::npos;
    }

    std::vector<std::string> tokens_;
    std::map<std::string, long> ids_ = Defines();
};

// Removes the opening quote; Tokens has already left out the closing one, so "File" is held with
// one quote and comes back as File.
std::string Unquote(const std::string& token) { return token.substr(1); }

// "&&" shows as one '&'.
std::string AsShown(const std::string& text) {
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        shown += text[i];
        // Skips the second of a pair, so "&&char;" becomes "&char;". A lone '&' is copied as it
        // is.
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&') ++i;
    }
    return shown;
}

// Flattens the script's menu and the table into lists of strings of the same form and compares
// them whole, so a wrong order, a missing row and a changed id all show up in one difference.
TEST_F(ResourceScript, MenuMatchesTheTable) {
    std::size_t i = Find("IDM_MAINMENU", "MENU");
    ASSERT_NE(i, std::string::npos);
    ASSERT_EQ(tokens_[i++], "BEGIN");
    std::vector<std::string> fromRc;
    // Counts the open BEGIN blocks, starting with the menu's own, which has just been consumed.
    int depth = 1;
    while (depth > 0 && i < tokens_.size()) {
        const std::string& t = tokens_[i++];
        if (t == "POPUP") {
            fromRc.push_back("popup " + Unquote(tokens_[i++]));
            EXPECT_EQ(tokens_[i++], "BEGIN");
            ++depth;
        } else if (t == "MENUITEM" && tokens_[i] == "SEPARATOR") {
            fromRc.push_back("separator");
            ++i;
        } else if (t == "MENUITEM") {
            // The text still contains any shortcut after its tab escape. Number turns the id name
            // into its value, because the table side holds numbers.
            std::string text = Unquote(tokens_[i++]);
            EXPECT_EQ(tokens_[i++], ",");
            fromRc.push_back("command " + text + " " + std::to_string(Number(tokens_[i++])));
        } else if (t == "END") {
            // The END that brings the depth to 0 closes the menu itself, for which no "end" is
            // recorded; the others close a popup and match an EndPopup row.
            if (--depth > 0) fromRc.push_back("end");
        } else {
            ADD_FAILURE() << "unexpected token in the menu: " << t;
        }
    }
    std::vector<std::string> fromTable;
    for (int k = 0; k < kMenuLength; ++k) {
        const MenuRow& m = kMenu[k];
        switch (m.kind) {
        case MenuItemKind::Popup: fromTable.push_back(std::string("popup ") + m.text); break;
        // Commands, checks and radio items are all plain MENUITEM lines in the script, so the
        // three kinds produce the same string. Text Open with shortcut Ctrl+O and id 7 gives
        // "command Open\tCtrl+O 7", the \t being two characters.
        case MenuItemKind::Command:
        case MenuItemKind::Check:
        case MenuItemKind::Radio:
            // The script writes the shortcut after a tab, which its string keeps as "\\t".
            fromTable.push_back(std::string("command ") + m.text +
                                (m.shortcut ? std::string("\\t") + m.shortcut : "") + " " +
                                std::to_string(m.commandId));
            break;
        case MenuItemKind::Separator: fromTable.push_back("separator"); break;
        case MenuItemKind::EndPopup: fromTable.push_back("end"); break;
        }
    }
    EXPECT_EQ(fromRc, fromTable);
}

// An accelerator as the menu table writes its shortcut: "Ctrl+Shift+C", "F1".
std::string AcceleratorText(const std::string& key, const std::vector<std::string>& flags) {
    std::string text;
    // Walks the modifiers in the menu's order, not the script's, so SHIFT, CONTROL and CONTROL,
    // SHIFT both give "Ctrl+Shift+". Other flags, such as VIRTKEY, add nothing.
    for (const char* modifier : {"CONTROL", "SHIFT", "ALT"}) {
        if (std::find(flags.begin(), flags.end(), modifier) == flags.end()) continue;
        text += modifier == std::string("CONTROL") ? "Ctrl+" : modifier == std::string("SHIFT") ? "Shift+" : "Alt+";
    }
    // A quoted letter is two characters long here, the opening quote and the letter.
    if (key.size() == 2 && key[0] == '"') return text + key.substr(1);  // "O"
    if (key == "VK_RETURN") return text + "Enter";                      // as menus write it
    if (key.rfind("VK_", 0) == 0) return text + key.substr(3);          // VK_F1
    // The question mark makes a key that has no rule above stand out in the comparison's output.
    return text + "?" + key;
}

// Compares the accelerators with the shortcuts shown in the menu, as "id shortcut" strings.
TEST_F(ResourceScript, ShortcutKeysMatchTheMenuTable) {
    std::size_t i = Find("IDA_MAINACCEL", "ACCELERATORS");
    ASSERT_NE(i, std::string::npos);
    ASSERT_EQ(tokens_[i++], "BEGIN");
    std::vector<std::string> fromRc;
    while (i < tokens_.size() && tokens_[i] != "END") {
        const std::string key = tokens_[i++];
        EXPECT_EQ(tokens_[i++], ",");
        const long id = Number(tokens_[i++]);
        std::vector<std::string> flags;
        // Takes the flags as pairs of comma and name, and stops at the next entry's key or at END.
        // A quoted comma used as a key would not be mistaken for a separator, since its token
        // starts with a quote.
        while (tokens_[i] == ",") {
            flags.push_back(tokens_[i + 1]);
            i += 2;
        }
        // A letter without VIRTKEY would be a character code, which Ctrl changes.
        EXPECT_NE(std::find(flags.begin(), flags.end(), "VIRTKEY"), flags.end()) << key;
        fromRc.push_back(std::to_string(id) + " " + AcceleratorText(key, flags));
    }
    std::vector<std::string> fromTable;
    for (int k = 0; k < kMenuLength; ++k) {
        // A row can give two strings under one id, one for each shortcut; a null pointer means it
        // has none.
        for (const char* shortcut : {kMenu[k].shortcut, kMenu[k].alternateShortcut}) {
            if (shortcut) fromTable.push_back(std::to_string(kMenu[k].commandId) + " " + shortcut);
        }
    }
    // The accelerator table need not follow the menu's order, so both lists are sorted. Duplicates
    // survive sorting, so an entry written twice still fails.
    std::sort(fromRc.begin(), fromRc.end());
    std::sort(fromTable.begin(), fromTable.end());
    EXPECT_EQ(fromRc, fromTable);
}

struct RcControl {
    std::string keyword;  // DEFPUSHBUTTON, CTEXT, LTEXT, EDITTEXT
    // Without its quotes but with "&&" still doubled; empty for an EDITTEXT, whose statement has
    // no text.
    std::string text;
    long id;
    int x, y, width, height;
    // The styles written out after the size; those implied by the keyword are not added.
    std::vector<std::string> styles;
};

// A dialog as parsed from the script. The position starts at -1, so a dialog that was not found
// can't pass ExpectSame, which wants 0.
struct RcDialog {
    int x = -1, y = -1, width = 0, height = 0;
    std::vector<std::string> styles;
    std::string caption, fontName;
    int fontPoints = 0;
    std::vector<RcControl> controls;
};

// Parses a DIALOG block into an RcDialog and compares it with the portable template of the same
// name.
class Dialogs : public ResourceScript {
protected:
    // Reads a list such as A | B | C, starting at its first name, and leaves i on the first token
    // after it, where the caller goes on.
    std::vector<std::string> Styles(std::size_t& i) {
        std::vector<std::string> styles{tokens_[i++]};
        while (tokens_[i] == "|") {
            ++i;
            styles.push_back(tokens_[i++]);
        }
        return styles;
    }

    RcDialog Parse(const std::string& name) {
        RcDialog d;
        std::size_t i = Find(name, "DIALOG");
        if (i == std::string::npos) {
            ADD_FAILURE() << name << " is missing";
            return d;
        }
        // The four numbers are separated by comma tokens, hence the steps of two: x at 0, y at 2,
        // width at 4 and height at 6. Adding 7 lands just past the height.
        d.x = Number(tokens_[i]);
        d.y = Number(tokens_[i + 2]);
        d.width = Number(tokens_[i + 4]);
        d.height = Number(tokens_[i + 6]);
        i += 7;
        // The statements before BEGIN may come in any order; an unknown one is reported without
        // ending the parse.
        while (tokens_[i] != "BEGIN") {
            const std::string t = tokens_[i++];
            if (t == "STYLE") d.styles = Styles(i);
            else if (t == "CAPTION") d.caption = Unquote(tokens_[i++]);
            else if (t == "FONT") {
                // Size, comma and name are three tokens, as in FONT 8, "Name".
                d.fontPoints = Number(tokens_[i]);
                d.fontName = Unquote(tokens_[i + 2]);
                i += 3;
            } else ADD_FAILURE() << "unexpected " << t;
        }
        ++i;
        while (tokens_[i] != "END") {
            RcControl c;
            c.keyword = tokens_[i++];
            // EDITTEXT goes straight to its id, while the other keywords have a text and a comma
            // first.
            if (c.keyword != "EDITTEXT") {
                c.text = Unquote(tokens_[i++]);
                EXPECT_EQ(tokens_[i++], ",");
            }
            // Five numbers with four commas between them take nine tokens. A further comma means
            // that a style list follows; otherwise the next token is a new control or END.
            c.id = Number(tokens_[i]);
            c.x = Number(tokens_[i + 2]);
            c.y = Number(tokens_[i + 4]);
            c.width = Number(tokens_[i + 6]);
            c.height = Number(tokens_[i + 8]);
            i += 9;
            if (tokens_[i] == ",") {
                ++i;
                c.styles = Styles(i);
            }
            d.controls.push_back(c);
        }
        return d;
    }

    void ExpectSame(const RcDialog& rc, const DialogTemplate& form) {
        EXPECT_EQ(rc.x, 0);
        EXPECT_EQ(rc.y, 0);
        EXPECT_EQ(rc.width, form.width);
        EXPECT_EQ(rc.height, form.height);
        EXPECT_EQ(rc.caption, form.caption);
        EXPECT_EQ(rc.fontName, form.fontName);
        EXPECT_EQ(rc.fontPoints, form.fontPoints);
        // Sorted in a copy because the order of names joined by '|' has no meaning.
        std::vector<std::string> styles = rc.styles;
        std::sort(styles.begin(), styles.end());
        EXPECT_EQ(styles, (std::vector<std::string>{"DS_MODALFRAME", "DS_SETFONT", "WS_CAPTION",
                                                    "WS_POPUP", "WS_SYSMENU", "WS_VISIBLE"}));
        // Fatal, because the loop below indexes rc.controls by the template's count.
        ASSERT_EQ(rc.controls.size(), static_cast<std::size_t>(form.controlCount));
        for (int k = 0; k < form.controlCount; ++k) {
            const RcControl& c = rc.controls[k];
            const DialogControlRow& s = form.controls[k];
            SCOPED_TRACE(std::string(form.name) + " control " + std::to_string(k));
            EXPECT_EQ(c.id, s.id);
            EXPECT_EQ(c.x, s.x);
            EXPECT_EQ(c.y, s.y);
            EXPECT_EQ(c.width, s.width);
            EXPECT_EQ(c.height, s.height);
            // An address box is filled at initialisation; the template holds no text for it.
            if (s.kind != DialogControlKind::AddressBox) {
                EXPECT_EQ(AsShown(c.text), s.text);
            }
            // The keyword's own styles give the kind: CTEXT is SS_CENTER | WS_GROUP, LTEXT
            // SS_LEFT | WS_GROUP, DEFPUSHBUTTON BS_DEFPUSHBUTTON | WS_TABSTOP, EDITTEXT
            // WS_BORDER | WS_TABSTOP.
            switch (s.kind) {
            case DialogControlKind::DefaultButton: EXPECT_EQ(c.keyword, "DEFPUSHBUTTON"); break;
            case DialogControlKind::CentredLabel: EXPECT_EQ(c.keyword, "CTEXT"); break;
            case DialogControlKind::LeftLabel: EXPECT_EQ(c.keyword, "LTEXT"); break;
            case DialogControlKind::AddressBox: {
                EXPECT_EQ(c.keyword, "EDITTEXT");
                // These are the styles added to what EDITTEXT brings by itself, again compared
                // without regard to order.
                std::vector<std::string> extra = c.styles;
                std::sort(extra.begin(), extra.end());
                EXPECT_EQ(extra, (std::vector<std::string>{"ES_AUTOHSCROLL", "ES_CENTER", "ES_READONLY"}));
                break;
            }
            }
        }
    }
};

// The template's name is also the resource name looked up in the script, so a renamed dialog is
// reported as missing.
TEST_F(Dialogs, AboutMatchesItsTemplate) { ExpectSame(Parse(kAboutTemplate.name), kAboutTemplate); }

TEST_F(Dialogs, QuickHelpMatchesItsTemplate) {
    ExpectSame(Parse(kQuickHelpTemplate.name), kQuickHelpTemplate);
}

TEST_F(Dialogs, AmpersandIsEscapedInTheScriptOnly) {
    // The screen shows one '&' before "char;", which the script must write as "&&".
    const RcDialog help = Parse("IDD_DIALOG2");
    // Without this flag the test would pass with nothing checked once no control contained
    // "char;".
    bool found = false;
    for (const RcControl& c : help.controls)
        if (c.text.find("char;") != std::string::npos) {
            found = true;
            EXPECT_NE(c.text.find("&&char;"), std::string::npos) << c.text;
        }
    EXPECT_TRUE(found);
}

// One image at each size Windows asks for, up to 256 pixels, in 32-bit colour.
TEST_F(ResourceScript, IconHoldsEverySizeInThirtyTwoBitColour) {
    // Reads the icon's directory by hand, then the start of each PNG it points to.
    const std::size_t i = Find("IDI_MIRVO", "ICON");
    ASSERT_NE(i, std::string::npos);
    const std::string ico = Slurp(MIRVO_SOURCE_DIR "/resources/" + Unquote(tokens_[i]));
    ASSERT_GE(ico.size(), 6u);
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(ico[k]); };
    // The .ico fields are little-endian: bytes 32 and 0 make 32.
    auto word = [&](std::size_t k) { return byte(k) | byte(k + 1) << 8; };
    // Widened before the shift, so a high half of 0x8000 or more doesn't overflow an int.
    auto dword = [&](std::size_t k) { return std::size_t(word(k)) | std::size_t(word(k + 2)) << 16; };
    EXPECT_EQ(word(2), 1);  // an icon
    const int count = word(4);
    // A 6-byte header is followed by 16 bytes per image; the whole directory has to be present
    // before the loop reads it.
    ASSERT_GE(ico.size(), 6u + 16u * count);
    std::vector<int> sizes;
    for (int k = 0; k < count; ++k) {
        const std::size_t entry = 6 + 16 * std::size_t(k);
        // The side is held in one byte, which can't express 256, so the format stores that as 0.
        const int side = byte(entry) == 0 ? 256 : byte(entry);
        EXPECT_EQ(byte(entry + 1) == 0 ? 256 : byte(entry + 1), side);
        EXPECT_EQ(word(entry + 6), 32) << side;  // bits per pixel
        const std::size_t length = dword(entry + 8), offset = dword(entry + 12);
        ASSERT_LE(offset + length, ico.size()) << side;
        // Each image is a PNG of that size with an alpha channel.
        ASSERT_GE(length, 26u) << side;
        // The PNG signature starts with a non-text byte, so the letters are at 1 to 3. The width
        // ends at byte 19 and, unlike the .ico fields, is big-endian: 256 is bytes 1 and 0. The
        // colour type at byte 25 is the last one read, hence the minimum length of 26.
        EXPECT_EQ(ico.substr(offset + 1, 3), "PNG") << side;
        EXPECT_EQ(std::size_t(byte(offset + 18) << 8 | byte(offset + 19)), std::size_t(side)) << side;
        EXPECT_EQ(byte(offset + 25), 6) << side;  // RGBA
        sizes.push_back(side);
    }
    // The order in the directory counts as well as the set of sizes.
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 256}));
}

}  // namespace
