// What counts as a file changed while it is read.
#include "app/sys/unchanged.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "fixture.h"

namespace {

struct changecase {
  const char* sName;
  std::function<void(const std::string&)> change;  // done to the file at the path given
  bool bChanged;
};

void PrintTo(const changecase& c, std::ostream* os) { *os << c.sName; }

class Change : public InFolder, public ::testing::WithParamInterface<changecase> {};

TEST_P(Change, IsSeenOnlyWhereTheContentMayHaveChanged) {
  writefile(path("f"), "content");
  const int fd = open(path("f").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  struct stat st {};
  ASSERT_EQ(fstat(fd, &st), 0);
  // Time stamps move in steps coarser than a nanosecond on some file systems.
  usleep(20000);
  GetParam().change(path("f"));
  EXPECT_EQ(unchangedsince(fd, st), !GetParam().bChanged);
  close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Unchanged, Change,
    ::testing::Values(
        changecase{"nothing", [](const std::string&) {}, false},
        changecase{"chmod", [](const std::string& s) { ASSERT_EQ(chmod(s.c_str(), 0600), 0); }, false},
        changecase{"rename", [](const std::string& s) { ASSERT_EQ(rename(s.c_str(), (s + ".moved").c_str()), 0); }, false},
        changecase{"link", [](const std::string& s) { ASSERT_EQ(link(s.c_str(), (s + ".linked").c_str()), 0); }, false},
        changecase{"appended", [](const std::string& s) { std::ofstream(s, std::ios::app) << "more"; }, true},
        changecase{"rewritten", [](const std::string& s) { writefile(s, "CONTENT"); }, true},
        changecase{"touched", [](const std::string& s) { ASSERT_EQ(utimensat(AT_FDCWD, s.c_str(), nullptr, 0), 0); }, true}),
    [](const auto& info) { return std::string(info.param.sName); });

}  // namespace
