// The file an output replaces, end to end: looked at, never opened for
// writing (a running program is replaced, a watcher of writes hears of none),
// and reached through its folder's descriptor however long its path.
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <iterator>
#include <memory>
#include <thread>

#include "fixture.h"
#include "lines.h"
#include "process.h"

namespace {

using Destination = InFolder;

// An inotify instance, closed with the test.
class watcher {
 public:
  watcher() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  watcher(const watcher&) = delete;
  watcher& operator=(const watcher&) = delete;
  ~watcher() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Counts the events in fd's queue that are a close after writing.
int closewrites(int fd) {
  alignas(inotify_event) std::array<char, 4096> sEvents{};
  int iCount = 0;
  for (ssize_t iGot; (iGot = read(fd, sEvents.data(), sEvents.size())) > 0;) {
    for (ssize_t i = 0; i < iGot;) {
      const auto* event = reinterpret_cast<const inotify_event*>(sEvents.data() + i);
      iCount += (event->mask & IN_CLOSE_WRITE) != 0 ? 1 : 0;
      i += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return iCount;
}

// A run that leaves the destination alone, and one that replaces it: no
// close after writing reaches the file that was there, which sync and
// backup daemons would take for a new version of it.
struct watchedcase {
  const char* sName;
  std::vector<std::string> sArgs;  // the tool's, "in" and "out" being files in the test's folder
  bool bReplaces;                  // the run succeeds and replaces out
};

void PrintTo(const watchedcase& c, std::ostream* os) { *os << c.sName; }

class Watched : public InFolder, public ::testing::WithParamInterface<watchedcase> {};

TEST_P(Watched, TheReplacedFileHearsOfNoWrite) {
  const watchedcase& c = GetParam();
  // Valid hex text long enough for the output to be opened, then a bad digit.
  writefile(path("in"), std::string(300000, 'a') + "zz");
  writefile(path("out"), "precious");
  const watcher events;
  ASSERT_GE(events.fd(), 0);
  ASSERT_GE(inotify_add_watch(events.fd(), path("out").c_str(), IN_CLOSE_WRITE), 0);
  std::vector<std::string> sArgs;
  for (const std::string& sArg : c.sArgs) {
    sArgs.push_back(sArg == "in" || sArg == "out" ? path(sArg) : sArg);
  }
  const runresult result = runrkxor(sArgs);
  EXPECT_EQ(result.iStatus, c.bReplaces ? 0 : 1) << result.sErr;
  if (!c.bReplaces) {
    EXPECT_EQ(readfile(path("out")), "precious");
  }
  EXPECT_EQ(closewrites(events.fd()), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"in", "out"}));
}

INSTANTIATE_TEST_SUITE_P(
    Destination, Watched,
    ::testing::Values(watchedcase{"badhex", {"--if", "in", "--ix", "--of", "out", "--k", "k"}, false},
                      watchedcase{"badhextohex", {"--if", "in", "--ix", "--of", "out", "--ox", "--k", "k"}, false},
                      watchedcase{"replaced", {"--if", "in", "--of", "out", "--k", "k"}, true}),
    [](const auto& info) { return std::string(info.param.sName); });

// A program that runs while its file is replaced: the kernel refuses to
// open it for writing ("Text file busy"), not to rename over it, as cp and
// install do.
TEST_F(Destination, ARunningProgramIsReplaced) {
  std::filesystem::copy_file("/bin/sleep", path("prog"));
  ASSERT_EQ(chmod(path("prog").c_str(), 0755), 0);
  writefile(path("in"), "message");
  const pid_t sleeper = fork();
  ASSERT_GE(sleeper, 0);
  if (sleeper == 0) {
    execl(path("prog").c_str(), "prog", "60", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Running once its /proc entry names the copy.
  const std::string sExe = "/proc/" + std::to_string(sleeper) + "/exe";
  bool bRunning = false;
  for (int i = 0; i < 3000 && !bRunning; ++i) {
    std::error_code error;
    bRunning = std::filesystem::read_symlink(sExe, error).string() == path("prog");
    if (!bRunning) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (!bRunning) {
    kill(sleeper, SIGKILL);
    waitchild(sleeper);
    GTEST_SKIP() << "programs cannot run from the temporary folder";
  }
  const runresult result = runrkxor({"--if", path("in"), "--of", path("prog"), "--k", "k"});
  EXPECT_EQ(kill(sleeper, 0), 0) << "the program stopped running";
  kill(sleeper, SIGKILL);
  waitchild(sleeper);
  EXPECT_EQ(result.iStatus, 0) << result.sErr;
  EXPECT_EQ(result.sOut, confirmation(path("prog")));
  EXPECT_EQ(readfile(path("prog")), refxor("message", "k"));
  EXPECT_EQ(names(), (std::vector<std::string>{"in", "prog"}));
}

// Looked at rather than opened, a file the user may not write is still
// refused, in a folder where a rename over it would succeed.
TEST_F(Destination, AFileTheUserMayNotWriteIsRefused) {
  std::filesystem::create_directory(path("open"));
  ASSERT_EQ(chmod(path("open").c_str(), 0777), 0);
  writefile(path("in"), "message");
  writefile(path("open/out"), "precious");
  ASSERT_EQ(chmod(path("open/out").c_str(), 0444), 0);
  chmod(path("in").c_str(), 0644);
  runoptions options;
  std::unique_ptr<unprivileged> nobody;
  // Root writes any file: run unprivileged.
  if (!unprivilegedwhenroot(options, nobody)) {
    GTEST_SKIP() << "no unprivileged user to run as";
  }
  const runresult result = runrkxor({"--if", path("in"), "--of", path("open/out"), "--k", "k"}, options);
  EXPECT_EQ(result.iStatus, 1);
  EXPECT_EQ(result.sOut, "");
  EXPECT_EQ(result.sErr, "rkxor: " + path("open/out") + ": Permission denied\n");
  EXPECT_EQ(readfile(path("open/out")), "precious");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path("open")), {}), 1);
}

// A folder whose absolute path is near the longest the kernel takes
// (4096 bytes with its end): the temporary file beside a file there has a
// longer path than any the kernel takes, so it is named in the folder's
// descriptor. Made step by step, each folder in the last.
std::string deepfolder(const std::string& sTop, size_t iLength) {
  std::string sPath = sTop;
  int fd = open(sTop.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  while (fd >= 0 && sPath.size() < iLength) {
    // Never one byte short: the last folder's name would be empty.
    const size_t iLeft = iLength - sPath.size() - 1;
    const std::string sPart(iLeft <= 200 ? iLeft : iLeft == 201 ? 100 : 200, 'd');
    const int iNext = mkdirat(fd, sPart.c_str(), 0755) == 0 ? openat(fd, sPart.c_str(), O_PATH | O_DIRECTORY) : -1;
    close(fd);
    fd = iNext;
    sPath += "/" + sPart;
  }
  if (fd < 0) {
    throw std::runtime_error("cannot make a deep folder under " + sTop);
  }
  close(fd);
  return sPath;
}

struct deepcase {
  const char* sName;
  bool bReplaces;   // out is there before the run
  bool bNamedTemp;  // the file system is made to have no unnamed files
};

void PrintTo(const deepcase& c, std::ostream* os) { *os << c.sName; }

class DeepFolder : public InFolder, public ::testing::WithParamInterface<deepcase> {};

TEST_P(DeepFolder, HoldsTheOutputLikeAnyOther) {
  const deepcase& c = GetParam();
  const std::string sDeep = deepfolder(sDir, 4086);
  ASSERT_EQ(sDeep.size(), 4086U);
  const std::string sOut = sDeep + "/out";
  writefile(path("in"), "message");
  if (c.bReplaces) {
    writefile(sOut, "old");
  }
  // LeakSanitizer cannot run under a tracer. The unnamed file is the one
  // opened as "." in the destination's folder; the tool's working folder is elsewhere.
  const std::string sTracer = c.bNamedTemp ? "ASAN_OPTIONS=detect_leaks=0 strace -qq -o /dev/null -P . -e "
                                             "trace=openat -e inject=openat:error=EOPNOTSUPP "
                                           : "";
  const runresult result = runshell(sTracer + "\"$RKXOR\" --if '" + path("in") + "' --of '" + sOut + "' --k k");
  EXPECT_EQ(result.iStatus, 0) << result.sErr;
  EXPECT_EQ(result.sOut, confirmation(sOut));
  EXPECT_EQ(readfile(sOut), refxor("message", "k"));
  std::vector<std::string> sNames;
  for (const auto& entry : std::filesystem::directory_iterator(sDeep)) {
    sNames.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(sNames, std::vector<std::string>{"out"});
}

INSTANTIATE_TEST_SUITE_P(Destination, DeepFolder,
                         ::testing::Values(deepcase{"created", false, false}, deepcase{"replaced", true, false},
                                           deepcase{"createdbyname", false, true},
                                           deepcase{"replacedbyname", true, true}),
                         [](const auto& info) { return std::string(info.param.sName); });

}  // namespace
