// When the output would feed the input it is read from: refused before a byte is written.
#include "app/sys/selfcopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "fixture.h"

namespace {

enum class opens { same, hardlink, other, devnull };

struct selfcopycase {
  const char* sName;
  size_t iSize;  // bytes in the input file
  off_t iIn;     // where the input is read from
  opens out;     // what the output is open on
  off_t iOut;    // where the output is written
  const char* sWhat;
  bool bRefused;
};

void PrintTo(const selfcopycase& c, std::ostream* os) { *os << c.sName; }

class SelfCopy : public InFolder, public ::testing::WithParamInterface<selfcopycase> {};

TEST_P(SelfCopy, IsRefusedExactlyWhereTheOutputFeedsBytesStillToBeRead) {
  const selfcopycase& c = GetParam();
  writefile(path("f"), std::string(c.iSize, 'x'));
  writefile(path("g"), std::string(c.iSize, 'x'));
  ASSERT_EQ(link(path("f").c_str(), path("link").c_str()), 0);
  const int in = open(path("f").c_str(), O_RDONLY);
  const char* sOut = c.out == opens::same       ? "f"
                     : c.out == opens::hardlink ? "link"
                     : c.out == opens::other    ? "g"
                                                : nullptr;
  const int out = open(sOut != nullptr ? path(sOut).c_str() : "/dev/null", O_WRONLY);
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  lseek(in, c.iIn, SEEK_SET);
  lseek(out, c.iOut, SEEK_SET);
  std::string sError;
  try {
    refuseselfcopy(in, out, "NAME", c.sWhat);
  } catch (const std::runtime_error& e) {
    sError = e.what();
  }
  close(in);
  close(out);
  EXPECT_EQ(sError, c.bRefused ? std::string("NAME: ") + c.sWhat + " file is output file" : "");
}

INSTANTIATE_TEST_SUITE_P(Paths, SelfCopy,
                         testing::Values(selfcopycase{"sameatstart", 10, 0, opens::same, 0, "input", true},
                                         selfcopycase{"outputahead", 10, 0, opens::same, 10, "input", true},
                                         selfcopycase{"outputbehind", 10, 5, opens::same, 0, "input", true},
                                         selfcopycase{"ahardlink", 10, 0, opens::hardlink, 0, "input", true},
                                         selfcopycase{"thekeyfile", 10, 0, opens::same, 0, "key", true},
                                         selfcopycase{"nothingleft", 10, 10, opens::same, 0, "input", false},
                                         selfcopycase{"emptyfile", 0, 0, opens::same, 0, "input", false},
                                         selfcopycase{"anotherfile", 10, 0, opens::other, 0, "input", false},
                                         selfcopycase{"adevice", 10, 0, opens::devnull, 0, "input", false}),
                         [](const auto& info) { return std::string(info.param.sName); });

// A FIFO or pipe the output writes into is refused where the input reads
// it, whatever is in it; by path (an output still to be opened) only a
// FIFO is, since a file is replaced once done.
enum class fifoout { samefifo, linktoit, pipesotherend, otherfifo, samefileaspath };

struct fifocase {
  const char* sName;
  fifoout out;
  bool bByPath;  // refusefifocopy on the output's path, else refuseselfcopy on its descriptor
  bool bRefused;
};

void PrintTo(const fifocase& c, std::ostream* os) { *os << c.sName; }

class SelfCopyFifo : public InFolder, public ::testing::WithParamInterface<fifocase> {};

TEST_P(SelfCopyFifo, IsRefusedWhereTheOutputIsTheFifoTheInputReads) {
  const fifocase& c = GetParam();
  ASSERT_EQ(mkfifo(path("pf").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(path("other").c_str(), 0600), 0);
  ASSERT_EQ(symlink("pf", path("link").c_str()), 0);
  writefile(path("f"), "x");
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe(ends), 0);
  // Read and write, so that a FIFO opens without the other end.
  const int in = c.out == fifoout::pipesotherend    ? ends[0]
                 : c.out == fifoout::samefileaspath ? open(path("f").c_str(), O_RDONLY)
                                                    : open(path("pf").c_str(), O_RDWR);
  const char* sOut = c.out == fifoout::linktoit         ? "link"
                     : c.out == fifoout::otherfifo      ? "other"
                     : c.out == fifoout::samefileaspath ? "f"
                                                        : "pf";
  const int out = c.bByPath ? -1 : c.out == fifoout::pipesotherend ? ends[1] : open(path(sOut).c_str(), O_RDWR);
  ASSERT_GE(in, 0);
  std::string sError;
  try {
    if (c.bByPath) {
      refusefifocopy(in, path(sOut), "NAME");
    } else {
      refuseselfcopy(in, out, "NAME");
    }
  } catch (const std::runtime_error& e) {
    sError = e.what();
  }
  for (const int fd : {in, out}) {
    if (fd >= 0 && fd != ends[0] && fd != ends[1]) {
      close(fd);
    }
  }
  close(ends[0]);
  close(ends[1]);
  EXPECT_EQ(sError, c.bRefused ? "NAME: input file is output file" : "");
}

INSTANTIATE_TEST_SUITE_P(Paths, SelfCopyFifo,
                         testing::Values(fifocase{"samefifo", fifoout::samefifo, false, true},
                                         fifocase{"pipesotherend", fifoout::pipesotherend, false, true},
                                         fifocase{"otherfifo", fifoout::otherfifo, false, false},
                                         fifocase{"samefifobypath", fifoout::samefifo, true, true},
                                         fifocase{"alinkbypath", fifoout::linktoit, true, true},
                                         fifocase{"otherfifobypath", fifoout::otherfifo, true, false},
                                         fifocase{"samefilebypath", fifoout::samefileaspath, true, false}),
                         [](const auto& info) { return std::string(info.param.sName); });

}  // namespace
