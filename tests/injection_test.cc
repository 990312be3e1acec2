// Every system call the tool makes, failed in turn (strace --inject): each
// run either succeeds with the exact result or fails with one "rkxor: "
// line, the destination as it was and no temporary file left.
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "fixture.h"
#include "lines.h"
#include "process.h"

namespace {

const std::string sMessage = randombytes(200000, 11);
const std::string sLongKey = randombytes(100000, 12);
const std::string sKey = "k3y";

struct sweepcase {
  const char* sName;
  std::string sArgs;     // the tool's arguments, run in a folder holding in, in.hex, key and old
  std::string sOutFile;  // the file written, or "" when the data goes to standard output
  std::string sWant;     // the file's or standard output's content after a run that succeeds
};

void PrintTo(const sweepcase& c, std::ostream* os) { *os << c.sName; }

class Sweep : public InFolder, public ::testing::WithParamInterface<sweepcase> {
 protected:
  void setup() {
    std::filesystem::remove_all(sDir);
    std::filesystem::create_directory(sDir);
    writefile(path("in"), sMessage);
    writefile(path("in.hex"), refhex(sMessage) + "\n");
    writefile(path("key"), sLongKey);
    writefile(path("old"), "precious");
  }

  runresult run(const std::string& sStrace) {
    runoptions options;
    options.sDir = sDir;
    return runshell("strace -f -qq " + sStrace + " \"$RKXOR\" " + GetParam().sArgs, options);
  }
};

// Returns, for each system call, how often the tool made it after main began
// (after the first one it makes there), and how often before.
std::map<std::string, std::pair<int, int>> callcounts(const std::string& sLog) {
  std::map<std::string, std::pair<int, int>> counts;
  std::istringstream lines(sLog);
  const std::regex call(R"(^\d+\s+([a-z_0-9]+)\()");
  bool bInMain = false;
  for (std::string sLine; std::getline(lines, sLine);) {
    std::smatch match;
    if (!std::regex_search(sLine, match, call)) {
      continue;
    }
    bInMain = bInMain || sLine.find("fcntl(0, F_GETFD)") != std::string::npos;
    auto& [iBefore, iAfter] = counts[match[1]];
    ++(bInMain ? iAfter : iBefore);
  }
  return counts;
}

TEST_P(Sweep, EveryFailedCallEndsCleanly) {
#ifdef RKXOR_SANITIZED
  GTEST_SKIP() << "the sanitizers' own calls and tracer do not mix with strace";
#endif
  const sweepcase& c = GetParam();
  setup();
  const std::string sLog = scratch("strace.log");
  const runresult clean = run("-o '" + sLog + "'");
  ASSERT_EQ(clean.iStatus, 0) << clean.sErr;
  const std::map<std::string, std::pair<int, int>> counts = callcounts(readfile(sLog));
  const std::set<std::string> sSkip{"exit_group", "rt_sigreturn"};
  int iSites = 0;
  for (const auto& [sCall, iCounts] : counts) {
    if (sSkip.count(sCall) != 0) {
      continue;
    }
    const auto [iBefore, iAfter] = iCounts;
    for (int k = iBefore + 1; k <= iBefore + iAfter; ++k) {
      setup();
      const std::string sInject = sCall + ":error=EIO:when=" + std::to_string(k);
      const runresult result = run("-o /dev/null -e trace=" + sCall + " -e inject=" + sInject);
      ++iSites;
      SCOPED_TRACE(sInject + ": status " + std::to_string(result.iStatus) + ", " + result.sErr);
      std::vector<std::string> sWantNames{"in", "in.hex", "key", "old"};
      // Only telling the confirmation comes after the commit: a run that
      // failed there holds the whole result; any other failed run, nothing.
      const bool bCommitted =
          result.iStatus == 0 || (!c.sOutFile.empty() && result.sErr.rfind("rkxor: standard output: ", 0) == 0);
      if (bCommitted) {
        const std::string sGot = c.sOutFile.empty() ? result.sOut : readfile(path(c.sOutFile));
        EXPECT_TRUE(sGot == c.sWant) << "a committed run wrote something else";
        if (c.sOutFile == "new") {
          sWantNames = {"in", "in.hex", "key", "new", "old"};
        }
      }
      if (result.iStatus != 0) {
        EXPECT_TRUE(result.iStatus == 1 || result.iStatus == 2);
        EXPECT_EQ(result.sErr.rfind("rkxor: ", 0), 0U);
        EXPECT_EQ(std::count(result.sErr.begin(), result.sErr.end(), '\n'), result.iStatus == 2 ? 2 : 1);
        EXPECT_EQ(result.sOut.find(sConfirmationLead), std::string::npos)
            << "a run that failed told of success";
        if (!bCommitted) {
          EXPECT_TRUE(readfile(path("old")) == "precious") << "a run that failed changed the destination";
        }
      }
      EXPECT_EQ(names(), sWantNames);
    }
  }
  RecordProperty("callsites", iSites);
  std::cout << c.sName << ": " << iSites << " call sites failed in turn\n";
  EXPECT_GT(iSites, 10);
}

const std::string sData = refxor(sMessage, sKey);

INSTANTIATE_TEST_SUITE_P(
    Injection, Sweep,
    ::testing::Values(
        sweepcase{"newfile", "--if in --of new --k k3y", "new", sData},
        sweepcase{"replacing", "--if in --of old --k k3y", "old", sData},
        sweepcase{"hexoutput", "--if in --of old --ox --k k3y", "old", refhex(sData)},
        sweepcase{"hexinput", "--if in.hex --ix --of old --k k3y", "old", sData},
        sweepcase{"console", "--if in --k k3y", "",
                  sNotice + refhex(sData) + "\n"},
        sweepcase{"dashout", "--if - --of - --k k3y <in", "", sData},
        sweepcase{"longkeyfile", "--if in --of old --kf key", "old", refxor(sMessage, sLongKey)}),
    [](const auto& info) { return std::string(info.param.sName); });

struct nullcase {
  const char* sName;
  const char* sRedirect;  // the stream closed for the run
  std::string sErr;
};

void PrintTo(const nullcase& c, std::ostream* os) { *os << c.sName; }

class NoNull : public ::testing::TestWithParam<nullcase> {};

// A closed standard stream is held by /dev/null; where that cannot be
// opened, the run ends before it starts, and says why where it can.
TEST_P(NoNull, EndsTheRunSayingWhy) {
  const nullcase& c = GetParam();
  // Closed inside the trace, so that no descriptor of strace's own takes its place.
  const runresult result = runshell("echo hello | strace -f -qq -o /dev/null -P /dev/null -e trace=openat "
                                    "-e inject=openat:error=EACCES sh -c \"exec \\\"$RKXOR\\\" --k a " +
                                    std::string(c.sRedirect) + "\"");
  EXPECT_EQ(result.iStatus, 1);
  EXPECT_EQ(result.sOut, "");
  EXPECT_EQ(result.sErr, c.sErr);
}

INSTANTIATE_TEST_SUITE_P(
    Injection, NoNull,
    ::testing::Values(
        nullcase{"stdin", "<&-", "rkxor: standard input is closed and /dev/null cannot be opened in its place: "
                                 "Permission denied\n"},
        nullcase{"stdout", ">&-", "rkxor: standard output is closed and /dev/null cannot be opened in its place: "
                                  "Permission denied\n"},
        nullcase{"stderr", "2>&-", ""}),
    [](const auto& info) { return std::string(info.param.sName); });

}  // namespace
