// What an output named with --of is, and when it is standard output: one
// rule for both, whatever standard output is open on.
#include "app/ends/target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/sys/paths.h"
#include "fixture.h"

namespace {

enum class opens { file, fifo, devnull };

struct outputcase {
  const char* sName;
  opens out;           // what standard output is open on: "out" in the test's folder, a FIFO there, /dev/null
  const char* sOFile;  // "@" names "out" in the test's folder, "@link" a link to it
  outputkind kind;
  bool bStandardOutput;
};

void PrintTo(const outputcase& c, std::ostream* os) { *os << c.sName; }

class Target : public InFolder, public ::testing::WithParamInterface<outputcase> {};

TEST_P(Target, IsStandardOutputExactlyWhereItIsWrittenThroughIt) {
  const outputcase& c = GetParam();
  std::string sOut = path("out");
  if (c.out == opens::fifo) {
    ASSERT_EQ(mkfifo(sOut.c_str(), 0600), 0);
  } else if (c.out == opens::devnull) {
    sOut = "/dev/null";
  } else {
    writefile(sOut, "");
  }
  std::filesystem::create_symlink(sOut, path("link"));
  // Read and write, so that a FIFO opens without a reader.
  const int fd = open(sOut.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  std::string sOFile = c.sOFile;
  if (sOFile == "@") {
    sOFile = sOut;
  } else if (sOFile == "@link") {
    sOFile = path("link");
  }
  outputkind kind{};
  bool bStandardOutput = false;
  int iWritten = -1;
  {
    const streamonto moved(STDOUT_FILENO, fd);
    bStandardOutput = isstandardoutput(sOFile);
    target t = decideoutput(sOFile);
    kind = t.kind;
    if (t.kind == outputkind::descriptor) {
      struct stat stDirect {};
      struct stat stOut {};
      fstat(t.direct.get(), &stDirect);
      fstat(STDOUT_FILENO, &stOut);
      iWritten = sameinode(stDirect, stOut) ? 1 : 0;
    }
  }
  close(fd);
  EXPECT_EQ(kind, c.kind);
  EXPECT_EQ(bStandardOutput, c.bStandardOutput);
  if (c.kind == outputkind::descriptor) {
    EXPECT_EQ(iWritten, 1) << "written through another file than standard output's";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Output, Target,
    testing::Values(outputcase{"console", opens::file, "", outputkind::console, false},
                    outputcase{"dash", opens::file, "-", outputkind::descriptor, true},
                    outputcase{"devstdout", opens::file, "/dev/stdout", outputkind::descriptor, true},
                    outputcase{"devfdone", opens::file, "/dev/fd/1", outputkind::descriptor, true},
                    outputcase{"procselfone", opens::file, "/proc/self/fd/1", outputkind::descriptor, true},
                    outputcase{"itsfile", opens::file, "@", outputkind::descriptor, true},
                    outputcase{"alinktoitsfile", opens::file, "@link", outputkind::descriptor, true},
                    outputcase{"anotherfile", opens::file, "other", outputkind::file, false},
                    outputcase{"itsfifo", opens::fifo, "@", outputkind::descriptor, true},
                    outputcase{"devstdoutonafifo", opens::fifo, "/dev/stdout", outputkind::descriptor, true},
                    outputcase{"devnullshared", opens::devnull, "/dev/null", outputkind::file, false},
                    outputcase{"devstdoutondevnull", opens::devnull, "/dev/stdout", outputkind::descriptor, true}),
    [](const auto& info) { return std::string(info.param.sName); });

}  // namespace
