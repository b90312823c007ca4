// Running a program, or a piece of the test, in a child process: with its own environment,
// standard streams and user, and a time limit after which it is killed.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The user that a test runs as when it must not be root: "nobody" on Debian.
constexpr uid_t kUnprivilegedId = 65534;

struct ChildRun {
    std::vector<std::string> arguments;  // the program first
    std::vector<std::string> environment;  // NAME=value added to (or replacing in) ours
    std::string input;               // written to standard input, which then ends
    std::string outputPath;          // standard output goes here ("": to a pipe, kept)
    bool closeOutput = false;        // standard output closed, as `>&-` does
    bool unprivileged = false;       // as kUnprivilegedId, when we are root
    int timeoutSeconds = 20;
};

struct ChildResult {
    bool timedOut = false;
    int status = -1;     // the exit status, or 128 + the signal that ended it
    std::string output;  // standard output, unless it went to a file or was closed
    std::string errors;  // standard error
};

namespace child_detail {

inline std::string Drain(int fd) {
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n > 0) text.append(chunk, std::size_t(n));
        else if (n < 0 && errno == EINTR) continue;
        else break;
    }
    return text;
}

// Drops root for the rest of the child's life; false when that is not possible.
inline bool BecomeUnprivileged() {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setresgid(kUnprivilegedId, kUnprivilegedId,
                                                   kUnprivilegedId) == 0 &&
           setresuid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) == 0;
}

// Waits for the child up to the limit, then kills it.
inline void Reap(pid_t pid, int timeoutSeconds, ChildResult& result) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace child_detail

// A started child and the files that collect its output.
struct ChildProcess {
    pid_t pid = -1;
    int outFd = -1;
    int errFd = -1;
    int timeoutSeconds = 20;
};

// Starts the program. Output and errors go to unlinked temporary files, so that a large
// output never blocks it, and standard input reads run.input to its end.
inline ChildProcess StartChild(const ChildRun& run) {
    ChildProcess child;
    child.timeoutSeconds = run.timeoutSeconds;
    char outName[] = "/tmp/mirvo-child-out-XXXXXX";
    char errName[] = "/tmp/mirvo-child-err-XXXXXX";
    char inName[] = "/tmp/mirvo-child-in-XXXXXX";
    child.outFd = mkstemp(outName);
    child.errFd = mkstemp(errName);
    const int inFd = mkstemp(inName);
    unlink(outName);
    unlink(errName);
    unlink(inName);
    if (child.outFd < 0 || child.errFd < 0 || inFd < 0) return child;
    if (!run.input.empty()) {
        [[maybe_unused]] const ssize_t written = write(inFd, run.input.data(), run.input.size());
        lseek(inFd, 0, SEEK_SET);
    }
    child.pid = fork();
    if (child.pid == 0) {
        dup2(inFd, 0);
        if (run.closeOutput) {
            close(1);
        } else if (!run.outputPath.empty()) {
            const int fd = open(run.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0) _exit(126);
            dup2(fd, 1);
        } else {
            dup2(child.outFd, 1);
        }
        dup2(child.errFd, 2);
        for (const std::string& entry : run.environment) putenv(const_cast<char*>(entry.c_str()));
        if (run.unprivileged && !child_detail::BecomeUnprivileged()) _exit(125);
        std::vector<char*> argv;
        for (const std::string& argument : run.arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(inFd);
    return child;
}

// Waits for the child (killing it at its time limit) and collects what it wrote.
inline ChildResult WaitChild(ChildProcess& child) {
    ChildResult result;
    if (child.pid <= 0) return result;
    child_detail::Reap(child.pid, child.timeoutSeconds, result);
    lseek(child.outFd, 0, SEEK_SET);
    lseek(child.errFd, 0, SEEK_SET);
    result.output = child_detail::Drain(child.outFd);
    result.errors = child_detail::Drain(child.errFd);
    close(child.outFd);
    close(child.errFd);
    child.pid = -1;
    return result;
}

inline ChildResult RunChild(const ChildRun& run) {
    ChildProcess child = StartChild(run);
    return WaitChild(child);
}

// Runs part of a test in a forked child, killed after timeoutSeconds: the child's exit
// status is the part's result (128 + the signal, or 128 + 9 with timedOut, when it did not end).
inline ChildResult RunForked(const std::function<int()>& part, int timeoutSeconds = 20) {
    ChildResult result;
    const pid_t pid = fork();
    if (pid == 0) _exit(part());
    child_detail::Reap(pid, timeoutSeconds, result);
    return result;
}

// Runs part of a test in a child as kUnprivilegedId (when we are root, else as ourselves):
// the child's exit status is the part's result, 125 when the user could not be changed.
inline int RunUnprivileged(const std::function<int()>& part) {
    return RunForked([&] { return child_detail::BecomeUnprivileged() ? part() : 125; }).status;
}
