// The temporary file's name, end to end: where the random source fails,
// each try takes another name, so that no file of one name stops every
// output into a folder; and a name found taken is someone else's file,
// which a signal during the tries never removes.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>

#include "fixture.h"
#include "process.h"

namespace {

using TempNames = InFolder;

// LeakSanitizer cannot run under a tracer.
std::string noleaks() {
  const char* sAsan = std::getenv("ASAN_OPTIONS");
  return "ASAN_OPTIONS=" + std::string(sAsan != nullptr ? sAsan : "") + ":detect_leaks=0";
}

// The name the tool gave every try, without random bytes, before each try
// took its own: made of the process ID alone.
std::string pidname(pid_t pid) {
  static constexpr char sLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string sName = ".out.";
  for (unsigned i = 0; i < 8; ++i) {
    const auto c = static_cast<unsigned char>((static_cast<unsigned>(pid) >> i) + i * 7);
    sName += sLetters[c % (sizeof sLetters - 1)];
  }
  return sName;
}

// A file of that name, someone else's, in the folder before the run; the
// random source failing. The run replaces out and leaves that file alone,
// a signal during the tries included.
struct takencase {
  const char* sName;
  std::string sInject;  // more strace options
  int iStatus;
};

void PrintTo(const takencase& c, std::ostream* os) { *os << c.sName; }

class NameTaken : public InFolder, public ::testing::WithParamInterface<takencase> {};

TEST_P(NameTaken, LeavesThatFileAlone) {
  const takencase& c = GetParam();
  writefile(path("in"), "message");
  writefile(path("out"), "precious");
  const std::string sGo = scratch("go");
  ASSERT_EQ(mkfifo(sGo.c_str(), 0600), 0);
  // The tool is the shell's process once it is let go (strace -D traces
  // the process it starts in), so that its ID is known before it runs.
  const std::string sScript = "read go < '" + sGo + "'; exec env " + noleaks() +
                              " strace -D -f -qq -o /dev/null -e trace=getrandom,linkat -e "
                              "inject=getrandom:error=ENOSYS " +
                              c.sInject + " \"$0\" \"$@\"";
  const pid_t pid = startrkxor({"--if", path("in"), "--of", path("out"), "--k", "k"}, {"sh", "-c", sScript});
  const std::string sTaken = pidname(pid);
  writefile(path(sTaken), "someone else's");
  fifofeeder go(sGo, "\n", 1, std::chrono::milliseconds(0));
  EXPECT_EQ(waitchild(pid), c.iStatus);
  go.join();
  EXPECT_EQ(readfile(path("out")), c.iStatus == 0 ? refxor("message", "k") : "precious");
  ASSERT_TRUE(std::filesystem::exists(path(sTaken)));
  EXPECT_EQ(readfile(path(sTaken)), "someone else's");
  EXPECT_EQ(names(), (std::vector<std::string>{sTaken, "in", "out"}));
}

INSTANTIATE_TEST_SUITE_P(TempNames, NameTaken,
                         ::testing::Values(takencase{"replaced", "", 0},
                                           takencase{"signalled", "-e inject=linkat:signal=SIGTERM:when=1",
                                                     128 + SIGTERM}),
                         [](const auto& info) { return std::string(info.param.sName); });

// The system calls of a traced run that name a temporary file: each as the
// call's name, the file's name and whether it succeeded.
struct tempcall {
  std::string sCall;
  std::string sName;
  bool bDone;
};

std::vector<tempcall> tempcalls(const std::string& sLog) {
  std::vector<tempcall> calls;
  std::istringstream lines(sLog);
  const std::regex call(R"re(^(?:\d+\s+)?([a-z]+)\(.*(\.out\.[A-Za-z0-9]{8})".*\)\s+= (-?\d+))re");
  for (std::string sLine; std::getline(lines, sLine);) {
    std::smatch match;
    if (std::regex_search(sLine, match, call)) {
      calls.push_back({match[1], match[2], match[3] == "0"});
    }
  }
  return calls;
}

TEST_F(TempNames, WithoutRandomBytesEachTryTakesAnotherName) {
  writefile(path("in"), "message");
  writefile(path("out"), "precious");
  const std::string sLog = scratch("strace.log");
  // The first three names found taken.
  const runresult result = runshell(noleaks() + " strace -f -qq -o '" + sLog +
                                    "' -e trace=getrandom,linkat -e inject=getrandom:error=ENOSYS -e "
                                    "inject=linkat:error=EEXIST:when=1..3 \"$RKXOR\" --if '" +
                                    path("in") + "' --of '" + path("out") + "' --k k");
  EXPECT_EQ(result.iStatus, 0) << result.sErr;
  EXPECT_EQ(readfile(path("out")), refxor("message", "k"));
  std::set<std::string> sTried;
  int iTries = 0;
  for (const tempcall& c : tempcalls(readfile(sLog))) {
    if (c.sCall == "linkat") {
      ++iTries;
      sTried.insert(c.sName);
    }
  }
  EXPECT_EQ(iTries, 4);
  EXPECT_EQ(sTried.size(), 4U) << "a try took a name already found taken";
  EXPECT_EQ(names(), (std::vector<std::string>{"in", "out"}));
}

TEST_F(TempNames, ASignalWhileANameIsFoundTakenRemovesOnlyTheToolsOwnFile) {
  writefile(path("in"), "message");
  writefile(path("out"), "precious");
  const std::string sLog = scratch("strace.log");
  // The first name found taken, and a signal as the tool learns it.
  const runresult result = runshell(noleaks() + " strace -f -qq -o '" + sLog +
                                    "' -e trace=linkat,unlink,unlinkat -e "
                                    "inject=linkat:error=EEXIST:signal=SIGTERM:when=1 \"$RKXOR\" --if '" +
                                    path("in") + "' --of '" + path("out") + "' --k k");
  EXPECT_EQ(result.iStatus, 128 + SIGTERM) << result.sErr;
  EXPECT_EQ(readfile(path("out")), "precious");
  std::set<std::string> sLinked;
  int iRemoved = 0;
  for (const tempcall& c : tempcalls(readfile(sLog))) {
    if (c.sCall == "linkat" && c.bDone) {
      sLinked.insert(c.sName);
    } else if (c.sCall == "unlink" || c.sCall == "unlinkat") {
      ++iRemoved;
      EXPECT_EQ(sLinked.count(c.sName), 1U) << c.sName << " removed, which the tool never made";
    }
  }
  EXPECT_EQ(iRemoved, 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"in", "out"}));
}

}  // namespace
