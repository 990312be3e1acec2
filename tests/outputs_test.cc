// Output files, end to end: a file replaced by its own transform, inputs
// and outputs that fail, links, permission bits, the temporary file's kinds,
// the file size limit.
#include <sys/stat.h>

#include <memory>

#include "fixture.h"
#include "lines.h"
#include "process.h"

namespace {

using Outputs = InFolder;

mode_t modeof(const std::string& sPath) {
  struct stat st {};
  EXPECT_EQ(stat(sPath.c_str(), &st), 0) << sPath;
  return st.st_mode & 07777;
}

TEST_F(Outputs, SamePathReplacesTheFileByItsTransform) {
  const std::string sMessage = randombytes(400000);
  writefile(path("f"), sMessage);
  runresult result = runrkxor({"--if", path("f"), "--of", path("f"), "--k", "key"});
  EXPECT_EQ(result.iStatus, 0);
  EXPECT_EQ(readfile(path("f")), refxor(sMessage, "key"));

  writefile(path("h"), "6162\n63zz");
  result = runrkxor({"--if", path("h"), "--ix", "--of", path("h"), "--k", "key"});
  EXPECT_EQ(result.iStatus, 1);
  EXPECT_EQ(readfile(path("h")), "6162\n63zz");
  EXPECT_EQ(names(), (std::vector<std::string>{"f", "h"}));
}

// Input that cannot be read: an error naming it, and the output left alone.
struct badinputcase {
  const char* sName;
  std::string sInput;  // relative to the test folder
  std::string sReason;
};

void PrintTo(const badinputcase& c, std::ostream* os) { *os << c.sName; }

class BadInput : public InFolder, public ::testing::WithParamInterface<badinputcase> {};

TEST_P(BadInput, FailsAndLeavesTheOutputAlone) {
  const badinputcase& c = GetParam();
  std::filesystem::create_directory(path("folder"));
  writefile(path("locked"), "secret");
  chmod(path("locked").c_str(), 0);
  writefile(path("out"), "old");
  runoptions options;
  std::unique_ptr<unprivileged> nobody;
  if (c.sInput == "locked" && isroot()) {
    // Root reads any file: run unprivileged to see the refusal.
    if (!unprivilegedwhenroot(options, nobody)) {
      GTEST_SKIP() << "no unprivileged user to run as";
    }
    chmod(path("out").c_str(), 0666);
  }
  const runresult result = runrkxor({"--if", path(c.sInput), "--of", path("out"), "--k", "k"}, options);
  EXPECT_EQ(result.iStatus, 1);
  EXPECT_EQ(result.sOut, "");
  EXPECT_EQ(result.sErr, "rkxor: " + path(c.sInput) + ": " + c.sReason + "\n");
  EXPECT_EQ(readfile(path("out")), "old");
  EXPECT_EQ(names(), (std::vector<std::string>{"folder", "locked", "out"}));

  // With no output file named, nothing is created either.
  std::filesystem::remove(path("out"));
  runrkxor({"--if", path(c.sInput), "--of", path("new"), "--k", "k"}, options);
  EXPECT_FALSE(std::filesystem::exists(path("new")));
}

INSTANTIATE_TEST_SUITE_P(Outputs, BadInput,
                         ::testing::Values(badinputcase{"missing", "missing", "No such file or directory"},
                                           badinputcase{"folder", "folder", "Is a directory"},
                                           badinputcase{"unreadable", "locked", "Permission denied"}),
                         [](const auto& info) { return std::string(info.param.sName); });

// Output that cannot be written: an error naming it, no confirmation, no debris.
struct badoutputcase {
  const char* sName;
  std::string sOutput;  // relative to the test folder unless absolute
  std::string sReason;
};

void PrintTo(const badoutputcase& c, std::ostream* os) { *os << c.sName; }

class BadOutput : public InFolder, public ::testing::WithParamInterface<badoutputcase> {};

TEST_P(BadOutput, FailsWithoutConfirmation) {
  const badoutputcase& c = GetParam();
  std::filesystem::create_directory(path("folder"));
  writefile(path("in"), "message");
  const std::string sOut = c.sOutput[0] == '/' ? c.sOutput : path(c.sOutput);
  const runresult result = runrkxor({"--if", path("in"), "--of", sOut, "--k", "k"});
  EXPECT_EQ(result.iStatus, 1);
  EXPECT_EQ(result.sOut, "");
  EXPECT_EQ(result.sErr, "rkxor: " + sOut + ": " + c.sReason + "\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"folder", "in"}));
  EXPECT_TRUE(std::filesystem::is_empty(path("folder")));
}

INSTANTIATE_TEST_SUITE_P(Outputs, BadOutput,
                         ::testing::Values(badoutputcase{"missingfolder", "nowhere/out", "No such file or directory"},
                                           badoutputcase{"folder", "folder", "Is a directory"},
                                           badoutputcase{"full", "/dev/full", "No space left on device"}),
                         [](const auto& info) { return std::string(info.param.sName); });

TEST_F(Outputs, ReplacingKeepsPermissionBitsAndFollowsLinks) {
  writefile(path("in"), "message");
  writefile(path("target"), "old");
  chmod(path("target").c_str(), 0640);
  ASSERT_EQ(symlink("target", path("link").c_str()), 0);
  const runresult result = runrkxor({"--if", path("in"), "--of", path("link"), "--k", "k"});
  EXPECT_EQ(result.iStatus, 0) << result.sErr;
  EXPECT_EQ(result.sOut, confirmation(path("link")));
  EXPECT_TRUE(std::filesystem::is_symlink(path("link")));
  EXPECT_EQ(readfile(path("target")), refxor("message", "k"));
  EXPECT_EQ(modeof(path("target")), 0640U);
  EXPECT_EQ(names(), (std::vector<std::string>{"in", "link", "target"}));
}

TEST_F(Outputs, DanglingLinkCreatesItsTarget) {
  writefile(path("in"), "message");
  std::filesystem::create_directory(path("sub"));
  ASSERT_EQ(symlink("sub/new", path("link").c_str()), 0);
  const runresult result = runrkxor({"--if", path("in"), "--of", path("link"), "--k", "k"});
  EXPECT_EQ(result.iStatus, 0) << result.sErr;
  EXPECT_EQ(readfile(path("sub/new")), refxor("message", "k"));
  EXPECT_EQ(modeof(path("sub/new")), 0644U);  // the tests run with umask 022
}

TEST_F(Outputs, WithoutUnnamedFilesANamedTemporaryFileIsUsed) {
  const std::string sMessage = randombytes(300000);
  writefile(path("in"), sMessage);
  writefile(path("out"), "old");
  // LeakSanitizer cannot run under a tracer. The unnamed file is the one
  // opened as "." in the destination's folder; the tool's working folder is elsewhere.
  const runresult result = runshell(
      "ASAN_OPTIONS=detect_leaks=0 strace -qq -o /dev/null -P . -e trace=openat -e inject=openat:error=EOPNOTSUPP "
      "\"$RKXOR\" --if '" +
      path("in") + "' --of '" + path("out") + "' --k k");
  EXPECT_EQ(result.iStatus, 0) << result.sErr;
  EXPECT_EQ(readfile(path("out")), refxor(sMessage, "k"));
  EXPECT_EQ(names(), (std::vector<std::string>{"in", "out"}));
}

TEST_F(Outputs, AFileSizeLimitIsAnOrdinaryError) {
  writefile(path("in"), randombytes(100000));
  for (const std::string sOut : {"new", "old"}) {
    if (sOut == "old") {
      writefile(path("old"), "precious");
    }
    const runresult result =
        runshell("ulimit -f 64; \"$RKXOR\" --if '" + path("in") + "' --of '" + path(sOut) + "' --k k");
    EXPECT_EQ(result.iStatus, 1);
    EXPECT_EQ(result.sOut, "");
    EXPECT_EQ(result.sErr, "rkxor: " + path(sOut) + ": File too large\n");
  }
  EXPECT_EQ(readfile(path("old")), "precious");
  EXPECT_EQ(names(), (std::vector<std::string>{"in", "old"}));
}

}  // namespace
