// The names of files the tool is given: its own descriptors spelled as
// paths, and the folder and last part of a path as it is spelled.
#include "app/sys/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "fixture.h"

namespace {

using Paths = InFolder;

struct spelling {
  const char* sName;
  std::string sPath;  // "@" stands for a link in the test's folder to what follows it
  int iDash;
  int iDescriptor;           // what descriptorpath returns
  std::string sBeyond = "";  // follows the link in the path
};

// The way up to the root from sFolder, as "../" repeated, for "{up}".
std::string wayup(const std::string& sFolder, std::string s) {
  std::string sUp;
  for (const char c : std::filesystem::canonical(sFolder).string()) {
    sUp += c == '/' ? "../" : "";
  }
  const size_t i = s.find("{up}");
  return i == std::string::npos ? s : s.replace(i, 4, sUp);
}

void PrintTo(const spelling& c, std::ostream* os) { *os << c.sName; }

class DescriptorPath : public InFolder, public testing::WithParamInterface<spelling> {};

// Each spelling of a descriptor, and a link to it, names that descriptor;
// a path to any other file names none.
TEST_P(DescriptorPath, NamesTheToolsOwnDescriptorsAndLinksToThem) {
  const spelling& c = GetParam();
  std::string sPath = c.sPath;
  if (sPath.rfind('@', 0) == 0) {
    std::filesystem::create_symlink(wayup(sDir, sPath.substr(1)), path("link"));
    sPath = path("link") + c.sBeyond;
  } else {
    sPath = wayup(".", sPath);
  }
  EXPECT_EQ(descriptorpath(sPath, c.iDash), c.iDescriptor);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DescriptorPath,
    testing::Values(spelling{"dashasinput", "-", STDIN_FILENO, STDIN_FILENO},
                    spelling{"dashasoutput", "-", STDOUT_FILENO, STDOUT_FILENO},
                    spelling{"devstdin", "/dev/stdin", STDOUT_FILENO, 0},
                    spelling{"devstdout", "/dev/stdout", STDIN_FILENO, 1},
                    spelling{"devstderr", "/dev/stderr", STDIN_FILENO, 2},
                    spelling{"devfd", "/dev/fd/1", STDIN_FILENO, 1},
                    spelling{"procself", "/proc/self/fd/2", STDIN_FILENO, 2},
                    spelling{"procthreadself", "/proc/thread-self/fd/0", STDOUT_FILENO, 0},
                    spelling{"procownpid", "/proc/" + std::to_string(getpid()) + "/fd/1", STDIN_FILENO, 1},
                    spelling{"linktodevstdout", "@/dev/stdout", STDIN_FILENO, 1},
                    spelling{"linktodevfd", "@/dev/fd/2", STDIN_FILENO, 2},
                    spelling{"linktoprocself", "@/proc/self/fd/1", STDIN_FILENO, 1},
                    spelling{"doubleslash", "/dev//fd/1", STDIN_FILENO, 1},
                    spelling{"dotinfolder", "/dev/fd/./2", STDIN_FILENO, 2},
                    spelling{"threadsfolder", "/proc/self/task/" + std::to_string(getpid()) + "/fd/1", STDIN_FILENO, 1},
                    spelling{"relativepath", "{up}dev/fd/2", STDIN_FILENO, 2},
                    spelling{"relativelink", "@{up}dev/fd/1", STDIN_FILENO, 1},
                    spelling{"linktofolder", "@/dev/fd", STDIN_FILENO, 2, "/2"},
                    spelling{"notanumber", "/dev/fd/1x", STDIN_FILENO, -1},
                    spelling{"leadingzero", "/dev/fd/01", STDIN_FILENO, -1},
                    spelling{"infofolder", "/proc/self/fdinfo/1", STDIN_FILENO, -1},
                    spelling{"parentprocess", "/proc/" + std::to_string(getppid()) + "/fd/1", STDIN_FILENO, -1},
                    spelling{"anotherfile", "/dev/null", STDIN_FILENO, -1},
                    spelling{"linktoanotherfile", "@/dev/null", STDIN_FILENO, -1},
                    spelling{"dashinafolder", "./-", STDIN_FILENO, -1}),
    [](const auto& info) { return std::string(info.param.sName); });

// Each thread's folder of descriptors is the tool's, not only the main one's.
TEST_F(Paths, AnotherThreadsFolderNamesTheToolsOwnDescriptors) {
  std::promise<pid_t> started;
  std::promise<void> done;
  std::thread other([&started, finished = done.get_future()]() mutable {
    started.set_value(gettid());
    finished.wait();
  });
  const pid_t iThread = started.get_future().get();
  const int iDescriptor = descriptorpath("/proc/self/task/" + std::to_string(iThread) + "/fd/2", STDIN_FILENO);
  done.set_value();
  other.join();
  EXPECT_EQ(iDescriptor, 2);
}

struct parts {
  const char* sPath;
  const char* sFolder;
  const char* sLast;
};

TEST_F(Paths, TheFolderAndLastPartAreAsSpelled) {
  for (const parts& c : {parts{"name", ".", "name"}, parts{"/name", "/", "name"}, parts{"a/b/c", "a/b", "c"},
                         parts{"/a/b", "/a", "b"}, parts{"a/", "a", ""}}) {
    EXPECT_EQ(folderof(c.sPath), c.sFolder) << c.sPath;
    EXPECT_EQ(lastpartof(c.sPath), c.sLast) << c.sPath;
  }
}

// A dangling link names the file to create; a loop of links fails.
TEST_F(Paths, ACreationPathFollowsLinksByHand) {
  std::filesystem::create_symlink("target", path("dangling"));
  EXPECT_EQ(creationpath(path("dangling")), path("target"));
  EXPECT_EQ(creationpath(path("plain")), path("plain"));
  std::filesystem::create_symlink("loopb", path("loopa"));
  std::filesystem::create_symlink("loopa", path("loopb"));
  EXPECT_THROW(creationpath(path("loopa")), std::runtime_error);
}

}  // namespace
