// The console as the one writer of what a person reads.
#include "app/sys/console.h"

#include <fcntl.h>
#include <unistd.h>

#include "fixture.h"

namespace {

using Console = InFolder;

// Runs fn with standard error sent to the file sFile; returns what it wrote.
template <typename F>
std::string capturestderr(const std::string& sFile, F fn) {
  const int fd = open(sFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  {
    const streamonto moved(STDERR_FILENO, fd);
    fn();
  }
  close(fd);
  return readfile(sFile);
}

TEST_F(Console, ALineToldWhileTheProgressLineStandsErasesItFirst) {
  EXPECT_EQ(capturestderr(path("err"),
                          [&] {
                            drawprogress("1.0 MiB");
                            drawprogress("2.0 MiB");
                            complain("rkxor: in: Input/output error");
                            eraseprogress();  // nothing stands: nothing to erase
                          }),
            "\r1.0 MiB\033[K\r2.0 MiB\033[K\r\033[Krkxor: in: Input/output error\n");
}

}  // namespace
