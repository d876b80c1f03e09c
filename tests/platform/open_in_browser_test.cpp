// Opening a web page: xdg-open is found on the PATH, gets the address as one argument, is not
// waited for, and leaves no child process behind.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/process.h"

namespace orv::platform {
namespace {

using Clock = std::chrono::steady_clock;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the process has any child left, reaped or not.
bool HasChildren() {
    int status = 0;
    return !(waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD);
}

class OpenInBrowserTest : public testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/orvello-browser-XXXXXX";
        ASSERT_TRUE(mkdtemp(dir));
        dir_ = dir;
        const char* path = getenv("PATH");
        path_ = path ? path : "";
    }
    void TearDown() override {
        setenv("PATH", path_.c_str(), 1);
        unlink((dir_ + "/xdg-open").c_str());
        unlink((dir_ + "/opened").c_str());
        rmdir(dir_.c_str());
    }

    // An xdg-open of the test's own, first on the PATH: it writes its arguments to a file,
    // then takes its time, as a browser does.
    void InstallFakeXdgOpen() {
        const std::string script = dir_ + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\n"
                              << "printf '%s|' \"$@\" > '" << dir_ << "/opened.part'\n"
                              << "mv '" << dir_ << "/opened.part' '" << dir_ << "/opened'\n"
                              << "exec sleep 3\n";
        ASSERT_EQ(chmod(script.c_str(), 0755), 0);
        setenv("PATH", (dir_ + ":" + path_).c_str(), 1);
    }

    std::string WaitForOpened() {
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end) {
            if (access((dir_ + "/opened").c_str(), F_OK) == 0) return ReadFile(dir_ + "/opened");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "(xdg-open was not run)";
    }

    std::string dir_, path_;
};

TEST_F(OpenInBrowserTest, HandsTheAddressToXdgOpenAsOneArgumentWithoutWaiting) {
    InstallFakeXdgOpen();
    if (HasFatalFailure()) return;
    // No shell between us and xdg-open: spaces, quotes and shell characters stay as they are.
    for (const std::string url : {"https://example.org/", "https://example.org/a b?x=1&y='2'",
                                  "file:///tmp/$(touch oops);\"`"}) {
        SCOPED_TRACE(url);
        unlink((dir_ + "/opened").c_str());
        const auto start = Clock::now();
        EXPECT_TRUE(OpenInBrowser(url));
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << "waited for the browser";
        EXPECT_FALSE(HasChildren()) << "a child process is left to reap";
        EXPECT_EQ(WaitForOpened(), url + "|");
    }
}

TEST_F(OpenInBrowserTest, FalseWhenNoXdgOpenCanBeRun) {
    setenv("PATH", dir_.c_str(), 1);  // an empty folder
    EXPECT_FALSE(OpenInBrowser("https://example.org/"));
    EXPECT_FALSE(HasChildren());
    // Found but not executable.
    std::ofstream(dir_ + "/xdg-open") << "#!/bin/sh\n";
    EXPECT_FALSE(OpenInBrowser("https://example.org/"));
}

}  // namespace
}  // namespace orv::platform
