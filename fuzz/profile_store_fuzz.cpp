// The INI store on arbitrary bytes: it never crashes, a written value reads back under the
// trimming rules, a deleted key reads as absent, and no other key of the section changes,
// before or after a reparse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "persist/profile_store.h"

namespace {

// The set must match what the store trims, because both the expected value and the test for equal
// key names go through Trim.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n' ||
           c == '\x1a';
}

std::string Trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

// Folds ASCII letters only, whatever the locale; bytes from 0x80 up stay as they are.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return lower;
}

// Names and values reach the store as C strings.
std::string WithoutZeros(std::string_view text) {
    // A zero byte would end the string early at c_str(), so the store would see less than the
    // expected value is worked out from. Swapping in 'x' keeps the length.
    std::string out(text);
    for (char& c : out)
        if (c == '\0') c = 'x';
    return out;
}

// What reading gives for a written value: one line, trimmed, one pair of quotes off.
std::string AsRead(const std::string& written) {
    // The order matters: the cut at the line break comes first, then the trim, then the quotes, so
    // blanks inside quotes survive. The value `" a "` reads back as ` a `, with both blanks.
    std::string value = Trim(written.substr(0, written.find_first_of("\r\n")));
    // The size test keeps a lone quote character from counting as its own closing partner.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

std::string Read(const ProfileStore& store, const std::string& section, const std::string& key) {
    static char buffer[1 << 16];
    // The default tells an absent key from one whose value is empty.
    std::size_t placed = store.GetString(section.c_str(), key.c_str(), "\x01missing", buffer,
                                         sizeof buffer);
    if (placed >= sizeof buffer || buffer[placed] != '\0') std::abort();
    return std::string(buffer, placed);
}

// Key names that occur in the file, whatever section they stand in.
std::vector<std::string> KeyNames(std::string_view file) {
    // These two names are tried even if the file has no '=' at all. The cap of 24 bounds the reads
    // made for each input.
    std::vector<std::string> names = {"Smooth", "A"};
    std::size_t start = 0;
    while (start < file.size() && names.size() < 24) {
        std::size_t end = file.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = file.size();
        std::string_view line = file.substr(start, end - start);
        std::size_t equals = line.find('=');
        if (equals != std::string_view::npos) names.push_back(WithoutZeros(line.substr(0, equals)));
        start = end + 1;
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        ProfileStore store;
        store.LoadBytes(std::string_view(reinterpret_cast<const char*>(data), size));
        return 0;
    }
    // Three lengths, then the file, then section, key and value from its end.
    const std::size_t sectionLength = data[0] % 12;
    const std::size_t keyLength = data[1] % 12;
    const std::size_t valueLength = data[2] % 48;
    std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
    // Takes at most what is left, so short inputs still run. With 10 bytes left and lengths of 5
    // for the value, 4 for the key and 3 for the section, the section gets 1 byte and the file is
    // empty.
    auto takeEnd = [&rest](std::size_t length) {
        length = length < rest.size() ? length : rest.size();
        std::string taken = WithoutZeros(rest.substr(rest.size() - length));
        rest.remove_suffix(length);
        return taken;
    };
    const std::string value = takeEnd(valueLength);
    const std::string key = takeEnd(keyLength);
    std::string section = takeEnd(sectionLength);
    if (section.empty()) section = "Mirvo";
    const std::string_view file = rest;

    ProfileStore store;
    store.LoadBytes(file);
    // Loading must keep the bytes exactly, malformed lines included.
    if (store.Bytes() != file) std::abort();

    const std::vector<std::string> others = KeyNames(file);
    std::vector<std::string> before;
    // These must be read before the write, as they are what the other keys are compared with at
    // the end.
    for (const std::string& other : others) before.push_back(Read(store, section, other));

    // A refused write must leave the bytes untouched.
    if (!store.WriteString(section.c_str(), key.c_str(), value.c_str())) {
        if (store.Bytes() != file) std::abort();
        return 0;
    }
    // Parsing the written bytes afresh shows whether the text says the same as the store in
    // memory.
    const ProfileStore reread = [&] {
        ProfileStore parsed;
        parsed.LoadBytes(store.Bytes());
        return parsed;
    }();
    const std::string expected = AsRead(value);
    if (Read(store, section, key) != expected) std::abort();
    if (Read(reread, section, key) != expected) std::abort();
    ProfileStore removed;
    // The deletion works on a copy, so that `store` still holds the written value for the last
    // loop.
    removed.LoadBytes(store.Bytes());
    if (!removed.DeleteKey(section.c_str(), key.c_str())) std::abort();
    const ProfileStore rereadRemoved = [&] {
        ProfileStore parsed;
        parsed.LoadBytes(removed.Bytes());
        return parsed;
    }();
    // A file may hold the key more than once; no earlier or later copy may show through after the
    // deletion.
    if (Read(removed, section, key) != "\x01missing") std::abort();
    if (Read(rereadRemoved, section, key) != "\x01missing") std::abort();
    const std::string written = Lower(Trim(key));
    for (std::size_t i = 0; i < others.size(); ++i) {
        // Names that differ from the key only in case or outer blanks mean the same key, whose
        // value was meant to change.
        if (Lower(Trim(others[i])) == written) continue;
        for (const ProfileStore* each :
             std::initializer_list<const ProfileStore*>{&store, &reread, &removed, &rereadRemoved})
            if (Read(*each, section, others[i]) != before[i]) std::abort();
    }
    return 0;
}
