// Runs a program as a separate process, with its standard streams in files of a folder.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

extern char** environ;

struct RunResult {
    int status = -1;  // the exit status, or 128 and the signal
    std::string out;
    std::string err;
};

// Runs program with these arguments and this standard input; the streams go through files
// in folder. The output goes to outputPath instead when one is named (and out stays empty).
inline RunResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                            const std::filesystem::path& folder, const std::string& input = "",
                            const std::string& outputPath = "") {
    const std::string in = folder / "stdin", out = folder / "stdout", err = folder / "stderr";
    WriteAll(in, input);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string& target = outputPath.empty() ? out : outputPath;
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, target.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    RunResult result;
    if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = outputPath.empty() ? ReadAll(out) : "";
    result.err = ReadAll(err);
    return result;
}
