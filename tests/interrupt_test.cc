// The temporary files a signal that ends the run removes: every one held
// at once, as the outputs of several messages are, and none once forgotten.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/sys/interrupt.h"
#include "tempfolder.h"

namespace {

TEST(Interrupt, ASignalRemovesEveryTemporaryFileHeldAndNoneForgotten) {
  const tempfolder folder;
  const std::vector<std::string> sNames{".a.tmp", ".b.tmp", ".c.tmp", "kept"};
  for (const std::string& sName : sNames) {
    std::ofstream(folder.dir() + "/" + sName) << "x";
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const int iFolder = open(folder.dir().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::vector<watchedtemp> watched(sNames.size());
    for (size_t i = 0; i < sNames.size(); ++i) {
      watched[i].watch(iFolder, sNames[i]);
    }
    watched.back().forget();  // renamed into place: someone's file now
    std::raise(SIGTERM);
    _exit(0);
  }
  int iStatus = 0;
  ASSERT_EQ(waitpid(pid, &iStatus, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(iStatus) && WTERMSIG(iStatus) == SIGTERM);
  for (size_t i = 0; i + 1 < sNames.size(); ++i) {
    EXPECT_FALSE(std::filesystem::exists(folder.dir() + "/" + sNames[i])) << sNames[i];
  }
  EXPECT_TRUE(std::filesystem::exists(folder.dir() + "/kept"));
}

}  // namespace
