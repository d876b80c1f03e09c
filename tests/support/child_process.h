// Runs a program in the background for tests that watch it from outside (a saver on a test X
// server): its output goes to a file, the test can wait for a line to appear, send it a signal
// and wait for it to end within a deadline.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace orv::test {

// How soon a program must end once asked to. A release build ends in well under a second;
// sanitizer builds run several times slower, on a machine the tests share.
#ifdef ORVELLO_SANITIZED
constexpr double kEndSeconds = 5.0;
#else
constexpr double kEndSeconds = 1.0;
#endif

// The whole of a file ("" when it cannot be read).
inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ChildProcess {
public:
    // Starts `args[0]` with `args`; `env` adds or replaces variables ("NAME=value"). Standard
    // output and error both go to `log_path`.
    ChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
                 const std::string& log_path)
        : logPath_(log_path) {
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            bool replaced = false;
            for (const std::string& add : env) replaced |= add.compare(0, name.size() + 1, name + "=") == 0;
            if (!replaced) environment.push_back(entry);
        }
        for (const std::string& add : env) environment.push_back(add);
        std::vector<char*> argv, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildProcess() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            Wait(5.0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    std::string Log() const { return ReadWholeFile(logPath_); }

    // Waits until the log holds `text` (true), or the child ends or the deadline passes (false).
    bool WaitForLog(const std::string& text, double seconds) {
        for (double waited = 0.0; waited < seconds; waited += 0.02) {
            if (Log().find(text) != std::string::npos) return true;
            if (Ended()) return Log().find(text) != std::string::npos;
            Sleep(0.02);
        }
        return false;
    }

    // True once the child has ended (its status is then in status()).
    bool Ended() {
        if (ended_ || pid_ <= 0) return true;
        int st = 0;
        if (waitpid(pid_, &st, WNOHANG) == pid_) Record(st);
        return ended_;
    }

    // Waits up to `seconds` for the child to end; true when it did.
    bool Wait(double seconds) {
        for (double waited = 0.0; waited < seconds; waited += 0.01) {
            if (Ended()) return true;
            Sleep(0.01);
        }
        return Ended();
    }

    void Signal(int signal_number) {
        if (pid_ > 0 && !ended_) kill(pid_, signal_number);
    }

    // The exit status, or -(signal) when a signal ended it; meaningful once Ended().
    int status() const { return status_; }

    static void Sleep(double seconds) {
        timespec t{static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
        nanosleep(&t, nullptr);
    }

private:
    void Record(int st) {
        ended_ = true;
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? -WTERMSIG(st) : -1000;
    }

    std::string logPath_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = -1000;
};

}  // namespace orv::test
