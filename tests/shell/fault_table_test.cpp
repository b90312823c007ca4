// Hostile files and failed saves, one row per fault: each row reproduces the fault against a
// fresh temporary folder, through mirvo-cli, the portable shell over the recording fake, or
// the Qt program as a process, and checks the sound behaviour.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app_state.h"
#include "deliver.h"
#include "files.h"
#include "output/html_clipboard.h"
#include "palette_commands.h"
#include "persist/palette_file.h"
#include "recent_menu.h"
#include "persist/profile_store.h"
#include "resource_ids.h"
#include "saved_settings.h"
#include "shell.h"
#include "support/app_fixtures.h"
#include "support/child_process.h"
#include "support/fake_platform.h"
#include "support/hostile_nodes.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string kCli = std::string(MIRVO_BIN_DIR) + "/mirvo-cli";
const std::string kDesktop = std::string(MIRVO_BIN_DIR) + "/mirvo";

ChildResult Cli(std::vector<std::string> arguments, ChildRun run = {}) {
    arguments.insert(arguments.begin(), kCli);
    run.arguments = std::move(arguments);
    return RunChild(run);
}

struct NodeState {
    bool exists = false;
    mode_t mode = 0;
    dev_t device = 0;
    off_t size = 0;
    bool operator==(const NodeState& other) const {
        return exists == other.exists && mode == other.mode && device == other.device &&
               size == other.size;
    }
};

NodeState StateOf(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return {};
    return NodeState{true, info.st_mode, info.st_rdev, info.st_size};
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

bool HasTemporaryFiles(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".mirvo-", 0) == 0) return true;
    return false;
}

void Age(const std::string& path, int seconds) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
}

// One fault of the table: its number, what it is, and the reproduction with its checks.
struct Fault {
    const char* id;
    const char* name;
    void (*run)(const TempFolder& folder);
};

// ---- F1: saving replaces what is not a regular file ---------------------------------------

void SaveOverHostileTargets(const TempFolder& folder) {
    struct Target {
        const char* what;
        bool (*make)(const std::string& path, std::string& skip);
        const char* reason;
    };
    const Target targets[] = {
        {"a device node", MakeDevice, "a device"},
        {"a FIFO", MakeFifo, "a FIFO"},
        {"a socket", MakeSocket, "a socket"},
        {"a directory", MakeDirectory, "Is a directory"},
        {"a dangling symbolic link", MakeDanglingLink, "A symbolic link to nothing"},
        {"a symbolic link loop", MakeLinkLoop, "Too many levels of symbolic links"},
    };
    for (const Target& target : targets) {
        const std::string path = (folder.path / ("t" + std::to_string(&target - targets))).string();
        std::string skip;
        if (!target.make(path, skip)) {
            ASSERT_FALSE(skip.empty()) << target.what;
            std::fprintf(stderr, "skipping %s: %s\n", target.what, skip.c_str());
            continue;
        }
        const NodeState before = StateOf(path);
        const ChildResult result = Cli({"--save-palette", path, "a"});
        EXPECT_EQ(result.status, 1) << target.what;
        EXPECT_NE(result.errors.find("'" + path + "'"), std::string::npos) << result.errors;
        EXPECT_NE(result.errors.find(target.reason), std::string::npos) << result.errors;
        EXPECT_TRUE(StateOf(path) == before) << target.what << " must stay as it was";
    }
    EXPECT_FALSE(fs::exists(folder / "nowhere.tfp")) << "a dangling link gets no target";
    EXPECT_FALSE(HasTemporaryFiles(folder.path));

    // A link to a regular file is followed: the file is replaced, the link stays.
    WriteAll(folder / "real.tfp", "old");
    fs::create_symlink("real.tfp", folder.path / "link.tfp");
    EXPECT_EQ(Cli({"--save-palette", folder / "link.tfp", "a"}).status, 0);
    EXPECT_TRUE(fs::is_symlink(folder.path / "link.tfp"));
    EXPECT_EQ(fs::file_size(folder.path / "real.tfp"), 768u);
}

// ---- F2: a FIFO hangs the program ---------------------------------------------------------

void ReadFromAFifo(const TempFolder& folder) {
    const std::string fifo = folder / "f";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const char* option : {"--palette", "--settings"}) {
        ChildRun run;
        run.timeoutSeconds = 10;
        const ChildResult alone = Cli({option, fifo, "a"}, run);
        EXPECT_FALSE(alone.timedOut) << option;
        EXPECT_EQ(alone.status, 2) << option;
        EXPECT_NE(alone.errors.find("Not a regular file"), std::string::npos) << alone.errors;
        // With a writer that holds the FIFO open, a reader would get its bytes: refused too.
        const int writer = open(fifo.c_str(), O_RDWR);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(write(writer, "[Mirvo]\n", 8), 8);
        const ChildResult written = Cli({option, fifo, "a"}, run);
        close(writer);
        EXPECT_FALSE(written.timedOut) << option;
        EXPECT_EQ(written.status, 2) << option;
    }
    // The desktop: a FIFO as the settings file is passed over in silence, and one in the
    // recent list is refused at once with its reason; the window comes up. Run where a hang
    // ends in a kill, not a stuck test.
    fs::remove(fake::SettingsPath());
    ASSERT_EQ(mkfifo(fake::SettingsPath().c_str(), 0600), 0);
    const ChildResult startUp = RunForked(
        [&] {
            auto app = std::make_unique<AppState>();
            InitAppState(*app);
            std::strcpy(app->startupRecent.slots[0].fileName, "f");
            std::snprintf(app->startupRecent.slots[0].directory,
                          sizeof app->startupRecent.slots[0].directory, "%s/",
                          folder.path.c_str());
            app->startupRecent.count = 1;
            RestoreRecent(*app);
            OnCommand(*app, IDM_RECENT_FIRST);
            const auto& errors = fake::Fake().errors;
            return errors.size() == 1 &&
                           errors[0].message.find(fifo) != std::string::npos &&
                           errors[0].message.find("Not a regular file") != std::string::npos
                       ? 0
                       : 1;
        },
        10);
    EXPECT_FALSE(startUp.timedOut);
    EXPECT_EQ(startUp.status, 0);
}

// ---- F3: the settings file is read without a limit ----------------------------------------

void ReadAnEndlessOrHugeSettingsFile(const TempFolder& folder) {
    ChildRun run;
    run.timeoutSeconds = 10;
    const ChildResult zero = Cli({"--settings", "/dev/zero", "a"}, run);
    EXPECT_FALSE(zero.timedOut);
    EXPECT_EQ(zero.status, 2);
    EXPECT_NE(zero.errors.find("Not a regular file"), std::string::npos) << zero.errors;

    // One byte over the limit: not parsed, said once, the defaults used, the work done.
    const std::string huge = folder / "huge.ini";
    std::string body = "[Mirvo]\r\nWindow=12\r\n";
    body.resize(ProfileStore::kLargestFile + 1, ' ');
    WriteAll(huge, body);
    const ChildResult cli = Cli({"--settings", huge, "--print-palette"}, run);
    EXPECT_EQ(cli.status, 0);
    EXPECT_NE(cli.errors.find("16 MiB"), std::string::npos) << cli.errors;
    EXPECT_EQ(std::count(cli.errors.begin(), cli.errors.end(), '\n'), 1) << cli.errors;
    EXPECT_EQ(std::count(cli.output.begin(), cli.output.end(), '\n'), 256);

    // The desktop says so once in a message box, and leaves the file as it was at exit.
    WriteAll(fake::SettingsPath(), body);
    auto app = std::make_unique<AppState>();
    InitAppState(*app);
    ASSERT_EQ(fake::Fake().errors.size(), 1u);
    EXPECT_NE(fake::Fake().errors[0].message.find(fake::SettingsPath()), std::string::npos);
    EXPECT_EQ(app->display.window, 255) << "the default, not the file's 12";
    std::strcpy(app->text, "typed");
    OnDestroy(*app);
    EXPECT_EQ(fake::ReadFileBytes(fake::SettingsPath()), body);
    EXPECT_EQ(fake::Fake().errors.size(), 1u);
    EXPECT_TRUE(fake::Fake().questions.empty());
}

// ---- F4: --help and --version report a failed write as success ----------------------------

void HelpAndVersionIntoAFullOrClosedOutput(const TempFolder&) {
    for (const char* option : {"--help", "--version"}) {
        ChildRun full;
        full.outputPath = "/dev/full";
        const ChildResult intoFull = Cli({option}, full);
        EXPECT_EQ(intoFull.status, 1) << option << " >/dev/full";
        EXPECT_NE(intoFull.errors.find("No space left on device"), std::string::npos)
            << intoFull.errors;
        ChildRun closed;
        closed.closeOutput = true;
        EXPECT_EQ(Cli({option}, closed).status, 1) << option << " >&-";
        EXPECT_EQ(Cli({option}).status, 0) << option << " into a pipe";
    }
}

// ---- F5: a failed settings save at exit is silent -----------------------------------------

void FailedSaveAtExit(const TempFolder&) {
    const std::string path = fake::SettingsPath();
    WriteAll(path, "[Mirvo]\r\nLastHTML=before\r\n");
    auto app = std::make_unique<AppState>();
    InitAppState(*app);
    std::strcpy(app->text, "typed");

    // The disk fills during the first save; the user tries again, and the second works.
    files::InjectWriteFailureForTesting(10);
    fake::Fake().retryScript = {true};
    OnDestroy(*app);
    ASSERT_EQ(fake::Fake().questions.size(), 1u);
    const std::string& question = fake::Fake().questions[0].message;
    EXPECT_NE(question.find(path), std::string::npos) << question;
    EXPECT_NE(question.find("No space left on device"), std::string::npos) << question;
    EXPECT_NE(fake::ReadFileBytes(path).find("LastHTML=typed\r\n"), std::string::npos);

    // A settings path that cannot be a file: asked each time until the user quits without
    // saving, and what is there stays.
    fake::Fake().questions.clear();
    fs::remove(path);
    fs::create_directory(path);
    fake::Fake().retryScript = {true, true, false};
    OnDestroy(*app);
    ASSERT_EQ(fake::Fake().questions.size(), 3u);
    EXPECT_NE(fake::Fake().questions[2].message.find("Is a directory"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(path));
}

// ---- F6 and F10: the Qt program as a process ----------------------------------------------

// Whether the process catches the signal: bit (signal - 1) of SigCgt in /proc.
bool Catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (signal - 1)) & 1;
    }
    return false;
}

struct DesktopRun {
    ChildResult result;
    std::string settings;  // the settings file afterwards
};

// Starts the Qt program on the offscreen platform with the settings given, waits until it
// handles the signal, sends it, and collects how it ended.
DesktopRun RunDesktopUntil(const TempFolder& folder, int signal, const std::string& settings) {
    const std::string config = folder / "config";
    fs::create_directories(config + "/mirvo");
    fs::create_directories(folder / "tmp");
    fs::create_directories(folder / "run");
    chmod((folder / "run").c_str(), 0700);
    const std::string path = config + "/mirvo/tintforg.ini";
    WriteAll(path, settings);
    ChildRun run;
    run.arguments = {kDesktop};
    run.environment = {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + config,
                       "TMPDIR=" + (folder / "tmp"), "XDG_RUNTIME_DIR=" + (folder / "run"),
                       "ASAN_OPTIONS=detect_leaks=0"};
    run.timeoutSeconds = 60;
    ChildProcess child = StartChild(run);
    for (int i = 0; i < 3000 && !Catches(child.pid, signal); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(child.pid, signal);
    DesktopRun done;
    done.result = WaitChild(child);
    done.settings = ReadAll(path);
    return done;
}

void SignalsCloseTheQtWindow(const TempFolder&) {
    if (access(kDesktop.c_str(), X_OK) != 0) GTEST_SKIP() << "the Qt program is not built";
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        TempFolder folder;
        const DesktopRun run = RunDesktopUntil(folder, signal, "[Mirvo]\r\nWindow=77\r\n");
        EXPECT_FALSE(run.result.timedOut) << strsignal(signal);
        EXPECT_EQ(run.result.status, 0) << strsignal(signal) << "\n" << run.result.errors;
        // Saved once, in full: the keys that only a save writes are there.
        EXPECT_NE(run.settings.find("Window=77\r\n"), std::string::npos) << strsignal(signal);
        EXPECT_NE(run.settings.find("PColor255="), std::string::npos) << strsignal(signal);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder.path / "tmp"))
            left.push_back(entry.path().string());
        EXPECT_TRUE(left.empty()) << strsignal(signal) << ": " << left.front();
    }
}

// A text that is not UTF-8 was saved by an older program in code page 1252: it keeps its
// letters (0xFF is y with diaeresis, 0xC3 A with tilde) and is saved back as UTF-8.
void InvalidUtf8KeepsItsLetters(const TempFolder& folder) {
    if (access(kDesktop.c_str(), X_OK) != 0) GTEST_SKIP() << "the Qt program is not built";
    const DesktopRun run = RunDesktopUntil(folder, SIGTERM, "[Mirvo]\r\nLastHTML=a\xff" "b\xc3\r\n");
    EXPECT_EQ(run.result.status, 0) << run.result.errors;
    EXPECT_NE(run.settings.find("LastHTML=a\xc3\xbf" "b\xc3\x83\r\n"), std::string::npos) << run.settings;
    EXPECT_EQ(run.settings.find("\xef\xbf\xbd"), std::string::npos) << "no U+FFFD";
}

// ---- F7: the preview page is rewritten with fopen("wb") -----------------------------------

void PreviewPageRewrite(const TempFolder& folder) {
    auto app = MakeApp<AppState>();
    std::strcpy(app->text, "Hi");
    const mode_t oldMask = umask(022);
    OnCommand(*app, IDC_PREVIEW);
    const std::string page = app->previewPath;
    ASSERT_FALSE(page.empty());

    // A symbolic link put in the page's place is replaced, and its target stays.
    const std::string victim = folder / "victim.txt";
    WriteAll(victim, "victim");
    fs::remove(page);
    fs::create_symlink(victim, page);
    OnCommand(*app, IDC_PREVIEW);
    EXPECT_EQ(ReadAll(victim), "victim");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(page)));
    EXPECT_EQ(ModeOf(page), mode_t(0600));

    // A page deleted between Previews comes back private.
    fs::remove(page);
    OnCommand(*app, IDC_PREVIEW);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(page)));
    EXPECT_EQ(ModeOf(page), mode_t(0600));
    umask(oldMask);
    EXPECT_EQ(fake::Fake().opened.size(), 3u);
    DeletePreviewPage(*app);
}

// ---- F8: a write-protected file is replaced -----------------------------------------------

void WriteProtectedPalette(const TempFolder& folder) {
    chmod(folder.path.c_str(), 0777);
    const std::string path = folder / "p.tfp";
    WriteAll(path, "old");
    chmod(path.c_str(), 0444);
    ChildRun user;
    user.unprivileged = true;
    const ChildResult refused = Cli({"--save-palette", path, "a"}, user);
    ASSERT_NE(refused.status, 125) << "could not become an unprivileged user";
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.errors.find("Permission denied"), std::string::npos) << refused.errors;
    EXPECT_EQ(ReadAll(path), "old");
    EXPECT_EQ(ModeOf(path), mode_t(0444));
    if (geteuid() != 0) return;
    // Root keeps its power over modes, as cp does, and the mode stays.
    EXPECT_EQ(Cli({"--save-palette", path, "a"}).status, 0);
    EXPECT_EQ(fs::file_size(path), 768u);
    EXPECT_EQ(ModeOf(path), mode_t(0444));
}

// ---- F9: a kill during a save leaves temporary files --------------------------------------

void StaleTemporaryFiles(const TempFolder& folder) {
    const std::string stale = folder / ".mirvo-0123456789abcdef.tmp";
    const std::string running = folder / ".mirvo-fedcba9876543210.tmp";
    const std::string notOurs = folder / ".mirvo-notours.tmp";
    for (const std::string& path : {stale, running, notOurs}) WriteAll(path, "torn");
    Age(stale, 120);
    Age(notOurs, 120);
    EXPECT_EQ(Cli({"--save-palette", folder / "p.tfp", "a"}).status, 0);
    EXPECT_FALSE(fs::exists(stale)) << "left by a save killed two minutes ago";
    EXPECT_TRUE(fs::exists(running)) << "a save may still be writing it";
    EXPECT_TRUE(fs::exists(notOurs)) << "not a name of ours";

    // A save leaves nothing of its own after a failure it sees.
    fs::remove(running);
    fs::remove(notOurs);
    auto app = MakeApp<AppState>();
    for (long long after : {0LL, 1LL, 767LL}) {
        files::InjectWriteFailureForTesting(after);
        EXPECT_FALSE(WritePaletteFile(app->edit.palette, (folder / "p.tfp").c_str())) << after;
        EXPECT_FALSE(fs::exists(stale) || HasTemporaryFiles(folder.path)) << after;
    }
}

// ---- F11: small CLI faults ----------------------------------------------------------------

void NumbersAndTheSettingsText(const TempFolder& folder) {
    const std::string reference = Cli({"--primary", "5", "a"}).output;
    for (const char* same : {" 5", "5 ", " 5 ", "+5", "\t5"}) {
        const ChildResult result = Cli({"--primary", same, "a"});
        EXPECT_EQ(result.status, 0) << "'" << same << "'";
        EXPECT_EQ(result.output, reference) << "'" << same << "'";
    }
    for (const char* bad : {"5x", "5 6", "", " ", "+", "-", "--5", "0x5", "5.0"})
        EXPECT_EQ(Cli({"--primary", bad, "a"}).status, 2) << "'" << bad << "'";
    EXPECT_EQ(Cli({"--back", " 1, 2 ,3 ", "--page", "a"}).status, 0);
    EXPECT_EQ(Cli({"--back", "1,2,3,", "a"}).status, 2);

    // The settings file reads its numbers as the Windows profile functions do: "7x" is 7.
    const std::string settings = folder / "s.ini";
    WriteAll(settings, "[Mirvo]\r\nLastHTML=from settings\r\nWindow=+40\r\nLevel=7x\r\n");
    const std::string typed = Cli({"--settings", settings, "from settings"}).output;
    EXPECT_EQ(Cli({"--settings", settings, "--window", "40", "--level", "7", "from settings"}).output,
              typed);

    // Without TEXT, an empty standard input takes the settings' text; a given one wins.
    const ChildResult fromSettings = Cli({"--settings", settings});
    EXPECT_EQ(fromSettings.status, 0);
    EXPECT_EQ(fromSettings.output, typed);
    ChildRun piped;
    piped.input = "piped";
    EXPECT_EQ(Cli({"--settings", settings}, piped).output, Cli({"--settings", settings, "piped"}).output);
}


// ---- G1: the recent list saved over a longer one ------------------------------------------

std::string RecentKeys(int first, std::initializer_list<const char*> names) {
    std::string lines;
    int key = first;
    for (const char* name : names) {
        char line[160];
        std::snprintf(line, sizeof line, "MRF_Name%02d=%s\r\nMRF_Path%02d=/p/\r\n", key, name, key);
        lines += line;
        ++key;
    }
    return lines;
}

std::vector<std::string> RecentNames(const RecentList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.count; ++i) names.push_back(list.slots[i].fileName);
    return names;
}

std::vector<std::string> SavedRecentNames(const std::string& path) {
    auto app = MakeApp<AppState>();
    LoadSettings(*app, path.c_str());
    return RecentNames(app->startupRecent);
}

void SetRecent(AppState& app, std::initializer_list<const char*> names) {
    app.recent = RecentList{};
    for (const char* name : names) {
        RecentEntry& entry = app.recent.slots[app.recent.count++];
        std::snprintf(entry.fileName, sizeof entry.fileName, "%s", name);
        std::snprintf(entry.directory, sizeof entry.directory, "/p/");
    }
}

void RecentListIsSavedExactly(const TempFolder& folder) {
    const std::string path = folder / "tintforg.ini";
    // Ten entries, two of them past the eight a program keeps: a save of eight removes them.
    WriteAll(path, "[Mirvo]\r\n" + RecentKeys(0, {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7",
                                                  "f8", "f9"}));
    auto app = MakeApp<AppState>();
    SetRecent(*app, {"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7"});
    ASSERT_TRUE(SaveSettings(*app, path.c_str()));
    ProfileStore store;
    ASSERT_EQ(store.Load(path.c_str()), ProfileStore::LoadResult::kLoaded);
    char value[64];
    for (const char* key : {"MRF_Name08", "MRF_Path08", "MRF_Name09", "MRF_Path09"})
        EXPECT_EQ(store.GetString(kSettingsSection, key, "none", value, sizeof value), 4u) << key;
    EXPECT_EQ(SavedRecentNames(path),
              (std::vector<std::string>{"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7"}));

    // An entry that an older program wrote twice is read once, and saved once.
    WriteAll(path, "[Mirvo]\r\n" + RecentKeys(0, {"b1", "b2", "b2", "B1"}));
    auto repeated = MakeApp<AppState>();
    LoadSettings(*repeated, path.c_str());
    EXPECT_EQ(RecentNames(repeated->startupRecent), (std::vector<std::string>{"b1", "b2"}));
    repeated->recent = repeated->startupRecent;
    ASSERT_TRUE(SaveSettings(*repeated, path.c_str()));
    EXPECT_EQ(ReadAll(path).find("MRF_Name02"), std::string::npos) << ReadAll(path);
}

// ---- G2: two programs close on one settings file ------------------------------------------

void TwoProgramsKeepEachOthersRecentEntries(const TempFolder& folder) {
    const std::string path = folder / "tintforg.ini";
    WriteAll(path, "[Mirvo]\r\nWindow=10\r\n" + RecentKeys(0, {"shared"}));
    auto first = MakeApp<AppState>();
    auto second = MakeApp<AppState>();
    LoadSettings(*first, path.c_str());
    LoadSettings(*second, path.c_str());
    SetRecent(*first, {"a1", "shared"});
    SetRecent(*second, {"b2", "b1", "shared"});
    first->display.window = 100;
    second->display.window = 200;
    ASSERT_TRUE(SaveSettings(*first, path.c_str()));
    ASSERT_TRUE(SaveSettings(*second, path.c_str()));
    // The last to close first, then what the other saved; every other key is the last's.
    EXPECT_EQ(SavedRecentNames(path), (std::vector<std::string>{"b2", "b1", "shared", "a1"}));
    EXPECT_NE(ReadAll(path).find("\r\nWindow=200\r\n"), std::string::npos);

    // At most eight, the saving program's own first.
    SetRecent(*first, {"c0", "c1", "c2", "c3", "c4", "c5"});
    ASSERT_TRUE(SaveSettings(*first, path.c_str()));
    EXPECT_EQ(SavedRecentNames(path),
              (std::vector<std::string>{"c0", "c1", "c2", "c3", "c4", "c5", "b2", "b1"}));

    // A save waits while another holds the lock, so that the file it reads is the other's
    // finished one.
    std::thread saving;
    {
        const files::UpdateLock other(path.c_str(), 0);
        ASSERT_TRUE(other.held());
        SetRecent(*second, {"late"});
        saving = std::thread([&] { SaveSettings(*second, path.c_str()); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The other program's save, under its lock.
        char reason[128] = "";
        ProfileStore store;
        store.Load(path.c_str());
        store.WriteString(kSettingsSection, "MRF_Name00", "locked");
        ASSERT_TRUE(store.Save(path.c_str(), reason, sizeof reason)) << reason;
    }
    saving.join();
    const std::vector<std::string> names = SavedRecentNames(path);
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "late");
    EXPECT_EQ(names[1], "locked") << "the entry saved while the lock was held is kept";
}

// ---- G5 and G6: a palette that is not a readable file -------------------------------------

void APaletteThatIsNoFileIsRefusedAndForgotten(const TempFolder& folder) {
    const std::string fifo = folder / "pipe.tfp";
    const std::string directory = folder / "folder.tfp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(directory);
    struct Node {
        std::string path;
        const char* reason;
    };
    const Node nodes[] = {
        {fifo, "Not a regular file: a FIFO"},
        {directory, "Is a directory"},
        {"/dev/null", "Not a regular file: a device"},
        {folder / "missing.tfp", "No such file or directory"},
    };
    for (const Node& node : nodes) {
        // Given on the command line: refused at once, never waited on, not remembered.
        const ChildResult start = RunForked(
            [&] {
                fake::Fake().errors.clear();
                auto app = MakeApp<AppState>();
                const bool read = OpenNamedPalette(*app, node.path.c_str());
                const auto& errors = fake::Fake().errors;
                const bool said = errors.size() == 1 &&
                                  errors[0].message.find(node.path) != std::string::npos &&
                                  errors[0].message.find(node.reason) != std::string::npos;
                return !read && said && app->recent.count == 0 &&
                               SamePalette(app->edit.palette, AsymmetricPalette()) &&
                               SamePalette(NewestStep(app->edit), MarkerPalette()) &&
                               app->edit.history.undoCount == 1
                           ? 0
                           : 1;
            },
            10);
        EXPECT_FALSE(start.timedOut) << node.path;
        EXPECT_EQ(start.status, 0) << node.path;

        // From the Load Palette dialog: said, and not remembered.
        fake::Reset();
        auto app = MakeApp<AppState>();
        const std::size_t slash = node.path.rfind('/');
        fake::Fake().fileScript.push_back({true, node.path, int(slash + 1), 1});
        OnCommand(*app, IDM_LOAD_PALETTE);
        EXPECT_EQ(app->recent.count, 0) << node.path;
        ASSERT_EQ(fake::Fake().errors.size(), 1u) << node.path;
        EXPECT_NE(fake::Fake().errors[0].message.find(node.reason), std::string::npos)
            << fake::Fake().errors[0].message;

        // From the recent list: said; the entry stays where it is, the palette and its
        // history as they were.
        fake::Reset();
        app = MakeApp<AppState>();
        AddRecent(*app, "other.tfp", "/p/");
        AddRecent(*app, node.path.substr(slash + 1).c_str(), node.path.substr(0, slash + 1).c_str());
        AddRecent(*app, "first.tfp", "/p/");
        OnCommand(*app, IDM_RECENT_FIRST + 1);
        EXPECT_STREQ(app->recent.slots[1].directory, node.path.substr(0, slash + 1).c_str());
        EXPECT_EQ(app->recent.count, 3);
        EXPECT_TRUE(SamePalette(app->edit.palette, AsymmetricPalette())) << node.path;
        EXPECT_TRUE(SamePalette(NewestStep(app->edit), MarkerPalette())) << node.path;
        EXPECT_EQ(app->edit.history.undoCount, 1) << node.path;
        ASSERT_EQ(fake::Fake().errors.size(), 1u) << node.path;
        EXPECT_NE(fake::Fake().errors[0].message.find(node.path), std::string::npos);
        EXPECT_NE(fake::Fake().errors[0].message.find(node.reason), std::string::npos);
    }
}

// ---- G7: root saving a user's file --------------------------------------------------------

void AReplacedFileKeepsItsOwner(const TempFolder& folder) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, which may give a file away";
    const uid_t user = kUnprivilegedId;
    const gid_t group = kUnprivilegedId;
    struct stat info {};
    // A palette through mirvo-cli, and the settings file through the desktop's save.
    const std::string palette = folder / "own.tfp";
    WriteAll(palette, "old");
    ASSERT_EQ(chown(palette.c_str(), user, group), 0);
    ASSERT_EQ(chmod(palette.c_str(), 0664), 0);
    EXPECT_EQ(Cli({"--save-palette", palette, "a"}).status, 0);
    ASSERT_EQ(lstat(palette.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 768);
    EXPECT_EQ(info.st_uid, user);
    EXPECT_EQ(info.st_gid, group);
    EXPECT_EQ(info.st_mode & 07777, mode_t(0664));

    const std::string settings = fake::SettingsPath();
    WriteAll(settings, "[Mirvo]\r\nWindow=9\r\n");
    ASSERT_EQ(chown(settings.c_str(), user, group), 0);
    ASSERT_EQ(chmod(settings.c_str(), 0640), 0);
    auto app = MakeApp<AppState>();
    OnDestroy(*app);
    ASSERT_EQ(lstat(settings.c_str(), &info), 0);
    EXPECT_NE(ReadAll(settings).find("PColor255="), std::string::npos);
    EXPECT_EQ(info.st_uid, user);
    EXPECT_EQ(info.st_gid, group);
    EXPECT_EQ(info.st_mode & 07777, mode_t(0640));

    // The user can save over it again.
    ChildRun asUser;
    asUser.unprivileged = true;
    chmod(folder.path.c_str(), 0777);
    EXPECT_EQ(Cli({"--save-palette", palette, "a"}, asUser).status, 0);
}

// ---- G8: preview pages of killed sessions -------------------------------------------------

void StalePreviewPagesAreRemovedAtStart(const TempFolder& folder) {
    const std::string tmp = folder / "tmp";
    fs::create_directories(tmp);
    const char* saved = std::getenv("TMPDIR");
    const std::string keep = saved ? saved : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    const std::string stale = tmp + "/mirvo-0123456789abcdef.html";
    const std::string recent = tmp + "/mirvo-fedcba9876543210.html";
    const std::string notAPage = tmp + "/mirvo-0123456789abcdef.htm";
    const std::string notOurName = tmp + "/mirvo-notours.html";
    const std::string others = tmp + "/mirvo-00000000000000aa.html";
    const std::string folderNamed = tmp + "/mirvo-00000000000000bb.html";
    for (const std::string& path : {stale, recent, notAPage, notOurName, others})
        WriteAll(path, "the user's text");
    fs::create_directory(folderNamed);
    for (const std::string& path : {stale, notAPage, notOurName, others, folderNamed})
        Age(path, 2 * 24 * 60 * 60);
    Age(recent, 20 * 60 * 60);
    if (geteuid() == 0) ASSERT_EQ(chown(others.c_str(), kUnprivilegedId, kUnprivilegedId), 0);

    auto app = std::make_unique<AppState>();
    InitAppState(*app);
    EXPECT_FALSE(fs::exists(stale)) << "two days old";
    EXPECT_TRUE(fs::exists(recent)) << "a session of today may still show it";
    EXPECT_TRUE(fs::exists(notAPage));
    EXPECT_TRUE(fs::exists(notOurName));
    EXPECT_TRUE(fs::exists(folderNamed));
    if (geteuid() == 0) EXPECT_TRUE(fs::exists(others)) << "another user's";
    if (saved) setenv("TMPDIR", keep.c_str(), 1);
    else unsetenv("TMPDIR");
}

// ---- G9: an endless input -----------------------------------------------------------------

// mirvo-cli with its standard input from a pipe, which cannot be mapped as a file can.
ChildResult ThroughAPipe(const std::string& input, std::vector<std::string> arguments) {
    ChildRun run;
    run.input = input;
    run.arguments = {"/bin/sh", "-c", "cat | \"$@\"", "sh", kCli};
    run.arguments.insert(run.arguments.end(), arguments.begin(), arguments.end());
    return RunChild(run);
}

void AnEndlessInputIsRefusedOrStreamed(const TempFolder&) {
    ChildRun run;
    run.timeoutSeconds = 60;
    const ChildResult endless = Cli({"-i", "/dev/zero", "--max-input", "64M"}, run);
    EXPECT_FALSE(endless.timedOut);
    EXPECT_EQ(endless.status, 2);
    EXPECT_TRUE(endless.output.empty());
    EXPECT_NE(endless.errors.find("64 MiB"), std::string::npos) << endless.errors;
    EXPECT_NE(endless.errors.find("--max-input"), std::string::npos) << endless.errors;

    // Standard input from a pipe is the same; the default limit is the machine's and not
    // tried here.
    const ChildResult over = ThroughAPipe(std::string(5000, 'a'), {"--max-input", "4K"});
    EXPECT_EQ(over.status, 2);
    EXPECT_NE(over.errors.find("4 KiB"), std::string::npos) << over.errors;
    EXPECT_EQ(ThroughAPipe(std::string(4096, 'a'), {"--max-input", "4K"}).status, 0)
        << "at the limit";
    for (const char* bad : {"0", "-1", "4X", "K", "1.5M", "99999999999999999999"})
        EXPECT_EQ(Cli({"--max-input", bad, "a"}).status, 2) << bad;

    // Line by line, the memory holds one line whatever the length of the input.
    std::string lines;
    for (int i = 0; i < 2000; ++i) lines += "line <b>" + std::to_string(i) + "</b>\r\n";
    const ChildResult streamed = ThroughAPipe(lines, {"--per-line", "--max-input", "1K"});
    EXPECT_EQ(streamed.status, 0) << streamed.errors;
    EXPECT_GT(streamed.output.size(), lines.size());
    EXPECT_EQ(std::count(streamed.output.begin(), streamed.output.end(), '\n'), 2000);
    // A line longer than the limit is refused.
    const ChildResult tooLong = ThroughAPipe("short\n" + std::string(2000, 'x') + "\n",
                                             {"--per-line", "--max-input", "1K"});
    EXPECT_EQ(tooLong.status, 2);
    EXPECT_NE(tooLong.errors.find("a line of the input is larger than 1 KiB"), std::string::npos)
        << tooLong.errors;
}

// ---- G11: settings numbers as the Windows profile functions read them ---------------------

void SettingsNumbersReadAsTheProfileFunctions(const TempFolder& folder) {
    const std::string path = folder / "s.ini";
    WriteAll(path, "[Mirvo]\r\nWindow=12abc\r\nLevel=7 ; note\r\nRoll= -0\r\n"
                   "BackDrop=1,2,3\r\nSmooth=x1\r\n");
    auto app = MakeApp<AppState>();
    app->output.smooth = 0;
    app->display.roll = 5;
    LoadSettings(*app, path.c_str());
    EXPECT_EQ(app->display.window, 12);
    EXPECT_EQ(app->display.level, 7);
    EXPECT_EQ(app->display.roll, 0);
    EXPECT_EQ(app->output.backColor, (Rgb{1, 0, 0})) << "\"%d %d %d\" stops at the comma";
    EXPECT_EQ(app->output.smooth, 0) << "no number at the start: the field stays";
    // The options stay strict.
    EXPECT_EQ(Cli({"--window", "12abc", "a"}).status, 2);
}

// ---- G12: the "HTML Format" block -------------------------------------------------------

void TheHtmlFormatBlockIsExactlyItsContents(const TempFolder&) {
    for (std::size_t length : {std::size_t(0), std::size_t(1), std::size_t(31), std::size_t(5000)}) {
        const std::string fragment(length, 'f');
        const std::size_t size = HtmlClipboardBlockSize(length);
        std::string block(size + 64, '\x55');
        const std::size_t written = WriteHtmlClipboardBlock(fragment.data(), length, block.data());
        EXPECT_EQ(size, written + 1) << "the text and its closing zero, nothing after";
        EXPECT_EQ(block[written], '\0');
        EXPECT_EQ(block.find_first_not_of('\x55', size), std::string::npos) << length;
    }
}

const Fault kFaults[] = {
    {"F1", "SavingReplacesOnlyRegularFiles", SaveOverHostileTargets},
    {"F2", "AFifoIsRefusedAtOnce", ReadFromAFifo},
    {"F3", "SettingsAreReadUpToALimit", ReadAnEndlessOrHugeSettingsFile},
    {"F4", "HelpAndVersionReportAFailedWrite", HelpAndVersionIntoAFullOrClosedOutput},
    {"F5", "AFailedSaveAtExitAsks", FailedSaveAtExit},
    {"F6", "EndingSignalsCloseTheQtWindow", SignalsCloseTheQtWindow},
    {"F7", "ThePreviewPageIsRewrittenSafely", PreviewPageRewrite},
    {"F8", "AWriteProtectedFileIsRefused", WriteProtectedPalette},
    {"F9", "StaleTemporaryFilesAreRemoved", StaleTemporaryFiles},
    {"F10", "InvalidUtf8KeepsItsLetters", InvalidUtf8KeepsItsLetters},
    {"F11", "NumbersFollowOneRule", NumbersAndTheSettingsText},
    {"G1", "TheRecentListIsSavedExactly", RecentListIsSavedExactly},
    {"G2", "TwoProgramsKeepEachOthersRecentEntries", TwoProgramsKeepEachOthersRecentEntries},
    {"G5G6", "APaletteThatIsNoFileIsRefusedAndForgotten", APaletteThatIsNoFileIsRefusedAndForgotten},
    {"G7", "AReplacedFileKeepsItsOwner", AReplacedFileKeepsItsOwner},
    {"G8", "StalePreviewPagesAreRemovedAtStart", StalePreviewPagesAreRemovedAtStart},
    {"G9", "AnEndlessInputIsRefusedOrStreamed", AnEndlessInputIsRefusedOrStreamed},
    {"G11", "SettingsNumbersReadAsTheProfileFunctions", SettingsNumbersReadAsTheProfileFunctions},
    {"G12", "TheHtmlFormatBlockIsExactlyItsContents", TheHtmlFormatBlockIsExactlyItsContents},
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.id << " " << fault.name; }

class FaultTest : public testing::TestWithParam<Fault> {};

TEST_P(FaultTest, IsFixed) {
    TempFolder folder("mirvo-fault");
    GetParam().run(folder);
}

INSTANTIATE_TEST_SUITE_P(Table, FaultTest, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<Fault>& info) {
                             return std::string(info.param.id) + "_" + info.param.name;
                         });

}  // namespace
