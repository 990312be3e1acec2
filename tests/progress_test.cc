// The progress line, seen through a pseudo-terminal as a user sees it.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "fixture.h"
#include "process.h"

namespace {

class Progress : public InFolder {
 protected:
  // Runs rkxor with standard error on a terminal (and standard output on
  // sStdout, a terminal too when empty) while a thread feeds the FIFO "in"
  // slowly for about two seconds; returns what the terminal showed.
  std::string runslowly(const std::vector<std::string>& sArgs, const std::string& sFed) {
    int iMaster = -1;
    int iSlave = -1;
    EXPECT_EQ(openpty(&iMaster, &iSlave, nullptr, nullptr, nullptr), 0);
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
    std::thread feeder([&] {
      const int fd = open(path("in").c_str(), O_WRONLY);
      const size_t iStep = sFed.size() / 20;
      for (size_t i = 0; i < sFed.size(); i += iStep) {
        (void)!write(fd, sFed.data() + i, std::min(iStep, sFed.size() - i));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      close(fd);
    });
    std::string sScreen;
    char sBuf[4096];
    for (;;) {
      const ssize_t iGot = read(iMaster, sBuf, sizeof sBuf);
      if (iGot <= 0) {
        break;  // EIO once the tool has closed the terminal
      }
      sScreen.append(sBuf, static_cast<size_t>(iGot));
    }
    feeder.join();
    iStatus = waitchild(pid);
    close(iMaster);
    return sScreen;
  }

  int iStatus = -1;
};

TEST_F(Progress, ALongRunShowsALineOnTheTerminalAndErasesIt) {
  ASSERT_EQ(mkfifo(path("in").c_str(), 0600), 0);
  const std::string sMessage = randombytes(4 << 20);
  const std::string sScreen = runslowly({"--if", path("in"), "--of", path("out"), "--k", "k"}, sMessage);
  EXPECT_EQ(iStatus, 0);
  EXPECT_TRUE(readfile(path("out")) == refxor(sMessage, "k"));
  // Bytes done and a rate, redrawn in place, then erased before the confirmation.
  EXPECT_NE(sScreen.find(" MiB, "), std::string::npos) << sScreen;
  EXPECT_NE(sScreen.find("/s\033[K"), std::string::npos) << sScreen;
  const std::string sEnd = "\r\033[K*crypted output has been written to " + path("out") + "\r\n";
  ASSERT_GE(sScreen.size(), sEnd.size());
  EXPECT_EQ(sScreen.substr(sScreen.size() - sEnd.size()), sEnd);
}

TEST_F(Progress, AKnownSizeShowsHowMuchIsLeft) {
  const std::string sMessage = randombytes(64 << 20);
  writefile(path("big"), sMessage);
  // A regular file of known size, read slowly: through a FIFO would lose the size,
  // so the terminal is kept busy by a slow output instead.
  ASSERT_EQ(mkfifo(path("in").c_str(), 0600), 0);
  std::atomic<bool> bDone{false};
  std::thread reader([&] {
    const int fd = open(path("in").c_str(), O_RDONLY);
    char sBuf[1 << 16];
    while (read(fd, sBuf, sizeof sBuf) > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    close(fd);
    bDone = true;
  });
  int iMaster = -1;
  int iSlave = -1;
  ASSERT_EQ(openpty(&iMaster, &iSlave, nullptr, nullptr, nullptr), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(iMaster);
    dup2(iSlave, STDOUT_FILENO);
    dup2(iSlave, STDERR_FILENO);
    const std::string sBinary = rkxorpath();
    execl(sBinary.c_str(), sBinary.c_str(), "--if", path("big").c_str(), "--of", path("in").c_str(), "--k",
          "k", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(iSlave);
  std::string sScreen;
  char sBuf[4096];
  for (ssize_t iGot = 0; (iGot = read(iMaster, sBuf, sizeof sBuf)) > 0;) {
    sScreen.append(sBuf, static_cast<size_t>(iGot));
  }
  reader.join();
  EXPECT_EQ(waitchild(pid), 0);
  close(iMaster);
  EXPECT_NE(sScreen.find(" of 64.0 MiB ("), std::string::npos) << sScreen;
  EXPECT_NE(sScreen.find(" left\033[K"), std::string::npos) << sScreen;
}

TEST_F(Progress, NeverWhenStandardErrorIsNotATerminal) {
  ASSERT_EQ(mkfifo(path("in").c_str(), 0600), 0);
  std::thread feeder([&] {
    const int fd = open(path("in").c_str(), O_WRONLY);
    const std::string sChunk(1 << 18, 'x');
    for (int i = 0; i < 12; ++i) {
      (void)!write(fd, sChunk.data(), sChunk.size());
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    close(fd);
  });
  const runresult result = runrkxor({"--if", path("in"), "--of", path("out"), "--k", "k"});
  feeder.join();
  EXPECT_EQ(result.iStatus, 0);
  EXPECT_EQ(result.sErr, "");
}

}  // namespace
