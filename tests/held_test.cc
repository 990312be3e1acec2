// Nothing held after a run, nothing misread: reserved space, descriptors
// closed at the start, aliases of the key, faults late in a stream.
#include <sys/stat.h>

#include <cstdlib>

#include "fixture.h"
#include "lines.h"
#include "process.h"

namespace {

class Held : public InFolder {
 protected:
  // Runs a shell command line in the test's folder.
  runresult shell(const std::string& sCommand) {
    runoptions options;
    options.sDir = sDir;
    return runshell(sCommand, options);
  }
};

// A descriptor closed by the caller names no file of the caller's, even once
// the tool has opened files of its own in its place.
struct closedcase {
  const char* sName;
  const char* sCommand;  // run with fd 3 closed; "$RKXOR" is the tool
  const char* sError;
};

void PrintTo(const closedcase& c, std::ostream* os) { *os << c.sName; }

class ClosedAtStart : public Held, public ::testing::WithParamInterface<closedcase> {};

TEST_P(ClosedAtStart, IsABadDescriptorWhateverTheToolOpened) {
  writefile(path("a"), "message");
  writefile(path("lk"), randombytes(200000));
  const runresult result = shell(std::string(GetParam().sCommand) + " 3<&-");
  EXPECT_EQ(result.iStatus, 1) << result.sErr;
  EXPECT_EQ(result.sErr, std::string("rkxor: ") + GetParam().sError + ": Bad file descriptor\n");
  EXPECT_FALSE(std::filesystem::exists(path("out")));
}

INSTANTIATE_TEST_SUITE_P(
    Held, ClosedAtStart,
    ::testing::Values(
        closedcase{"inputafterlongkey", "\"$RKXOR\" --kf lk --if /dev/fd/3 --of out", "/dev/fd/3"},
        closedcase{"inputaftershortkey", "\"$RKXOR\" --k K --if /proc/self/fd/3 --of out", "/proc/self/fd/3"},
        closedcase{"output", "\"$RKXOR\" --if a --of /dev/fd/3 --k K", "/dev/fd/3"},
        closedcase{"outputafterlongkey", "\"$RKXOR\" --kf lk --if a --of /dev/fd/3", "/dev/fd/3"},
        closedcase{"keyfile", "\"$RKXOR\" --kf /dev/fd/3 --if a --of out", "/dev/fd/3"}),
    [](const auto& info) { return std::string(info.param.sName); });

TEST_F(Held, ADescriptorOpenAtTheStartIsStillReached) {
  writefile(path("a"), "message");
  const runresult result = shell("\"$RKXOR\" --if /dev/fd/3 --of out --k K 3<a");
  ASSERT_EQ(result.iStatus, 0) << result.sErr;
  EXPECT_EQ(readfile(path("out")), refxor("message", "K"));
}

TEST_F(Held, ALongKeyFileTheOutputWritesIsRefusedBeforeAnythingIsWritten) {
  const std::string sKey = randombytes(200000, 3);
  writefile(path("m"), randombytes(300000, 4));
  writefile(path("k"), sKey);
  for (const char* sOut : {"--of -", "--of /dev/stdout", ""}) {
    const runresult result = shell("\"$RKXOR\" --if m " + std::string(sOut) + " --kf k 1<>k");
    EXPECT_EQ(result.iStatus, 1) << sOut;
    EXPECT_EQ(result.sErr, "rkxor: k: key file is output file\n") << sOut;
    EXPECT_EQ(readfile(path("k")), sKey) << sOut;
  }
}

// Standard output on a file, the run cut short by bad hex half way into
// the message: what came before the fault is there whole, and no space is
// held past the file's end.
TEST_F(Held, AFaultLateInAStreamLeavesEveryByteBeforeItAndNothingReserved) {
  const std::string sBytes = randombytes(3000000, 5);
  writefile(path("bh"), refhex(sBytes) + "zz" + refhex(sBytes));
  for (const char* sTo : {"--of -", ""}) {
    // Three bytes ahead, so that standard output starts off a page boundary.
    const runresult result = shell("{ printf abc; \"$RKXOR\" --if bh --ix --k K " + std::string(sTo) + "; } > out");
    EXPECT_EQ(result.iStatus, 1) << sTo;
    EXPECT_EQ(result.sErr, "rkxor: bh: invalid hex text: 'z' at byte offset 6000000 is not a hex digit\n") << sTo;
    const std::string sOut = readfile(path("out"));
    const std::string sWant = std::string(sTo).empty() ? "abc" + sNotice + refhex(refxor(sBytes, "K"))
                                                       : "abc" + refxor(sBytes, "K");
    EXPECT_EQ(sOut.size(), sWant.size()) << sTo;
    EXPECT_TRUE(sOut == sWant) << sTo;
    struct stat st {};
    ASSERT_EQ(stat(path("out").c_str(), &st), 0);
    EXPECT_LE(st.st_blocks * 512, st.st_size + (int64_t{64} << 10)) << sTo;
  }
}

TEST_F(Held, ASuccessfulRunOfHexWithLineEndsReservesNothingPastTheEnd) {
  std::string sText;
  const std::string sBytes = randombytes(4000000, 6);
  for (size_t i = 0; i < sBytes.size(); i += 30) {
    sText += refhex(sBytes.substr(i, 30)) + "\n";
  }
  writefile(path("x"), sText);
  for (const char* sTo : {"--of out", "> out"}) {
    const runresult result = shell("\"$RKXOR\" --if x --ix --k K " + std::string(sTo));
    ASSERT_EQ(result.iStatus, 0) << result.sErr;
    struct stat st {};
    ASSERT_EQ(stat(path("out").c_str(), &st), 0);
    EXPECT_LE(st.st_blocks * 512, st.st_size + (int64_t{64} << 10)) << sTo;
  }
}

TEST_F(Held, ANewFileTakesTheFoldersDefaultAcl) {
  if (std::system("command -v setfacl >/dev/null") != 0) {
    GTEST_SKIP() << "setfacl is not installed";
  }
  std::filesystem::create_directory(path("d"));
  if (std::system(("setfacl -d -m u:nobody:rw,g::rw,m::rw '" + path("d") + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "this file system has no ACLs";
  }
  writefile(path("a"), "message");
  // As touch makes it: the group bits of the mode are the ACL's mask.
  ASSERT_EQ(std::system(("umask 022; touch '" + path("d/touched") + "'").c_str()), 0);
  struct stat stTouched {};
  ASSERT_EQ(stat(path("d/touched").c_str(), &stTouched), 0);
  const runresult result = shell("umask 022; \"$RKXOR\" --if a --of d/new --k K");
  ASSERT_EQ(result.iStatus, 0) << result.sErr;
  struct stat st {};
  ASSERT_EQ(stat(path("d/new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, stTouched.st_mode & 0777);
  EXPECT_EQ(st.st_mode & 070, 060U);
}

TEST_F(Held, AnEmptyValueMayFollowAnEqualSign) {
  writefile(path("a"), "message");
  const runresult console = shell("\"$RKXOR\" --if a --of= --k K");
  ASSERT_EQ(console.iStatus, 0) << console.sErr;
  EXPECT_EQ(console.sOut, sNotice + refhex(refxor("message", "K")) + "\n");
  const runresult word = shell("echo hello | \"$RKXOR\" --if= --k K");
  ASSERT_EQ(word.iStatus, 0) << word.sErr;
  EXPECT_EQ(word.sOut, sPrompt + sNotice + refhex(refxor("hello", "K")) + "\n");
}

}  // namespace
