// The progress line, seen through a pseudo-terminal as a user sees it.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "fixture.h"
#include "lines.h"
#include "process.h"

namespace {

// Runs rkxor with standard output and standard error on a pseudo-terminal
// and standard input on /dev/null; returns what the terminal showed, and
// the exit status in iStatus.
std::string onterminal(const std::vector<std::string>& sArgs, int& iStatus, int iSignal = 0) {
  int iMaster = -1;
  int iSlave = -1;
  if (openpty(&iMaster, &iSlave, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(iMaster);
    const int iNull = open("/dev/null", O_RDONLY);
    dup2(iNull, STDIN_FILENO);
    dup2(iSlave, STDOUT_FILENO);
    dup2(iSlave, STDERR_FILENO);
    std::vector<std::string> sArgv{rkxorpath()};
    sArgv.insert(sArgv.end(), sArgs.begin(), sArgs.end());
    std::vector<char*> argv;
    for (std::string& s : sArgv) {
      argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(iSlave);
  std::string sScreen;
  char sBuf[4096];
  // Until EIO, once the tool has closed the terminal; with iSignal, sent
  // once the progress line is up.
  for (ssize_t iGot = 0; (iGot = read(iMaster, sBuf, sizeof sBuf)) > 0;) {
    sScreen.append(sBuf, static_cast<size_t>(iGot));
    if (iSignal != 0 && sScreen.find("/s\033[K") != std::string::npos) {
      kill(pid, iSignal);
      iSignal = 0;
    }
  }
  iStatus = waitchild(pid);
  close(iMaster);
  return sScreen;
}

// Writes sMessage into the FIFO sPath in twenty steps a tenth of a second
// apart, about two seconds in all.
std::unique_ptr<fifofeeder> feedslowly(const std::string& sPath, const std::string& sMessage) {
  return std::make_unique<fifofeeder>(sPath, sMessage, sMessage.size() / 20, std::chrono::milliseconds(100));
}

using Progress = InFolder;

TEST_F(Progress, ALongRunShowsALineOnTheTerminalAndErasesIt) {
  ASSERT_EQ(mkfifo(path("in").c_str(), 0600), 0);
  const std::string sMessage = randombytes(4 << 20);
  const std::unique_ptr<fifofeeder> feeder = feedslowly(path("in"), sMessage);
  int iStatus = -1;
  const std::string sScreen = onterminal({"--if", path("in"), "--of", path("out"), "--k", "k"}, iStatus);
  feeder->join();
  EXPECT_EQ(iStatus, 0);
  EXPECT_TRUE(readfile(path("out")) == refxor(sMessage, "k"));
  // Bytes done and a rate, redrawn in place, then erased before the confirmation.
  EXPECT_NE(sScreen.find(" MiB, "), std::string::npos) << sScreen;
  EXPECT_NE(sScreen.find("/s\033[K"), std::string::npos) << sScreen;
  const std::string sEnd = "\r\033[K" + sConfirmationLead + path("out") + "\r\n";
  ASSERT_GE(sScreen.size(), sEnd.size());
  EXPECT_EQ(sScreen.substr(sScreen.size() - sEnd.size()), sEnd);
}

// Data written to the terminal the line would be drawn on: no line, which
// would be drawn over the data.
class ProgressOnData : public Progress, public ::testing::WithParamInterface<const char*> {};

TEST_P(ProgressOnData, IsNeverDrawn) {
  ASSERT_EQ(mkfifo(path("in").c_str(), 0600), 0);
  const std::string sMessage = randombytes(1 << 20);
  const std::unique_ptr<fifofeeder> feeder = feedslowly(path("in"), sMessage);
  int iStatus = -1;
  const std::string sScreen = onterminal({"--if", path("in"), "--of", GetParam(), "--ox", "--k", "k"}, iStatus);
  feeder->join();
  EXPECT_EQ(iStatus, 0);
  EXPECT_EQ(sScreen.find("/s\033[K"), std::string::npos);
  EXPECT_EQ(sScreen.find(" MiB, "), std::string::npos);
  EXPECT_NE(sScreen.find(refhex(refxor(sMessage.substr(0, 4096), "k"))), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Progress, ProgressOnData, ::testing::Values("-", "/dev/stderr", "/dev/stdout"),
                         [](const auto& info) {
                           const std::string sName = info.param;
                           return sName == "-" ? std::string("dash") : sName.substr(5);
                         });

TEST_F(Progress, AKnownSizeShowsHowMuchIsLeft) {
  writefile(path("big"), std::string(64 << 20, 'x'));  // what the bytes are matters not here
  // A regular file, so that its size is known, written to a FIFO read slowly.
  ASSERT_EQ(mkfifo(path("in").c_str(), 0600), 0);
  fifodrain drain(path("in"), std::chrono::milliseconds(2));
  int iStatus = -1;
  const std::string sScreen = onterminal({"--if", path("big"), "--of", path("in"), "--k", "k"}, iStatus);
  (void)drain.take();
  EXPECT_EQ(iStatus, 0);
  EXPECT_NE(sScreen.find(" of 64.0 MiB ("), std::string::npos) << sScreen;
  EXPECT_NE(sScreen.find(" left\033[K"), std::string::npos) << sScreen;
}

TEST_F(Progress, ASignalThatEndsTheRunErasesTheLine) {
  ASSERT_EQ(mkfifo(path("in").c_str(), 0600), 0);
  // The tool goes before the feeder is done.
  fifofeeder feeder(path("in"), std::string(1 << 18, 'x'), 1 << 18, std::chrono::milliseconds(100), 600);
  int iStatus = -1;
  const std::string sScreen = onterminal({"--if", path("in"), "--of", path("out"), "--k", "k"}, iStatus, SIGINT);
  feeder.join();
  EXPECT_EQ(iStatus, 128 + SIGINT);
  ASSERT_NE(sScreen.find("/s\033[K"), std::string::npos) << sScreen;
  const std::string sErase = "\r\033[K";
  ASSERT_GE(sScreen.size(), sErase.size());
  EXPECT_EQ(sScreen.substr(sScreen.size() - sErase.size()), sErase) << sScreen;
  EXPECT_FALSE(std::filesystem::exists(path("out")));
}

TEST_F(Progress, TheConfirmationStartsOnItsOwnLineAfterDataOnTheTerminal) {
  writefile(path("in"), "HELLO");
  int iStatus = -1;
  // A space flips the case: "hello", with no line end, then the confirmation (on standard error).
  const std::string sScreen = onterminal({"--if", path("in"), "--of", "-", "--k", " "}, iStatus);
  EXPECT_EQ(iStatus, 0);
  EXPECT_EQ(sScreen, "hello\r\n" + sConfirmationLead + "-\r\n");
}

TEST_F(Progress, NeverWhenStandardErrorIsNotATerminal) {
  ASSERT_EQ(mkfifo(path("in").c_str(), 0600), 0);
  fifofeeder feeder(path("in"), std::string(1 << 18, 'x'), 1 << 18, std::chrono::milliseconds(100), 12);
  const runresult result = runrkxor({"--if", path("in"), "--of", path("out"), "--k", "k"});
  feeder.join();
  EXPECT_EQ(result.iStatus, 0);
  EXPECT_EQ(result.sErr, "");
}

}  // namespace
