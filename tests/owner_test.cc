// What replacing a file keeps of it, and what it cannot.
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <sstream>

#include "fixture.h"
#include "process.h"

namespace {

using Owners = InFolder;

// A POSIX access ACL as the kernel stores it: user::rw- user:4242:r-- group::r-- mask::r-- other::---.
std::string accessacl() {
  std::string sAcl;
  auto put = [&](uint32_t iValue, int iBytes) {
    for (int i = 0; i < iBytes; ++i) {
      sAcl += static_cast<char>((iValue >> (8 * i)) & 0xff);
    }
  };
  put(2, 4);  // version
  const uint32_t iNone = 0xffffffff;
  for (const auto& [iTag, iPerm, iId] : {std::tuple{0x01U, 6U, iNone}, std::tuple{0x02U, 4U, 4242U},
                                         std::tuple{0x04U, 4U, iNone}, std::tuple{0x10U, 4U, iNone},
                                         std::tuple{0x20U, 0U, iNone}}) {
    put(iTag, 2);
    put(iPerm, 2);
    put(iId, 4);
  }
  return sAcl;
}

std::string attribute(const std::string& sPath, const char* sName) {
  std::string sValue(256, '\0');
  const ssize_t iGot = getxattr(sPath.c_str(), sName, sValue.data(), sValue.size());
  return iGot < 0 ? "(none)" : sValue.substr(0, static_cast<size_t>(iGot));
}

struct ownercase {
  const char* sName;
  std::vector<std::string> sExtra;  // options besides --if, --of and --k
};

void PrintTo(const ownercase& c, std::ostream* os) { *os << c.sName; }

class Replacing : public InFolder, public ::testing::WithParamInterface<ownercase> {};

TEST_P(Replacing, KeepsOwnerAclsAndAttributes) {
  if (!isroot()) {
    GTEST_SKIP() << "giving a file to another owner needs root";
  }
  writefile(path("in"), "message");
  writefile(path("out"), "old");
  const std::string sAcl = accessacl();
  ASSERT_EQ(chown(path("out").c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(path("out").c_str(), 0640), 0);
  ASSERT_EQ(setxattr(path("out").c_str(), "user.note", "kept", 4, 0), 0);
  if (setxattr(path("out").c_str(), "system.posix_acl_access", sAcl.data(), sAcl.size(), 0) != 0) {
    GTEST_SKIP() << "this file system keeps no ACLs";
  }
  std::vector<std::string> sArgs{"--if", path("in"), "--of", path("out"), "--k", "k"};
  sArgs.insert(sArgs.end(), GetParam().sExtra.begin(), GetParam().sExtra.end());
  const runresult result = runrkxor(sArgs);
  ASSERT_EQ(result.iStatus, 0) << result.sErr;
  struct stat st {};
  ASSERT_EQ(stat(path("out").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534U);
  EXPECT_EQ(st.st_gid, 65534U);
  EXPECT_EQ(st.st_mode & 07777, 0640U);
  EXPECT_EQ(attribute(path("out"), "user.note"), "kept");
  EXPECT_EQ(attribute(path("out"), "system.posix_acl_access"), sAcl);
  EXPECT_EQ(names(), (std::vector<std::string>{"in", "out"}));
}

INSTANTIATE_TEST_SUITE_P(Owner, Replacing,
                         ::testing::Values(ownercase{"raw", {}}, ownercase{"hex", {"--ox"}}),
                         [](const auto& info) { return std::string(info.param.sName); });

TEST_F(Owners, OtherHardLinksKeepTheOldContent) {
  writefile(path("in"), "message");
  writefile(path("out"), "old");
  ASSERT_EQ(link(path("out").c_str(), path("other").c_str()), 0);
  const runresult result = runrkxor({"--if", path("in"), "--of", path("out"), "--k", "k"});
  ASSERT_EQ(result.iStatus, 0) << result.sErr;
  EXPECT_EQ(readfile(path("out")), refxor("message", "k"));
  EXPECT_EQ(readfile(path("other")), "old");
}

TEST_F(Owners, AFolderThatCannotBeWrittenIsNamed) {
  std::filesystem::create_directory(path("ro"));
  writefile(path("in"), "message");
  writefile(path("ro/out"), "old");
  chmod(path("ro/out").c_str(), 0666);
  chmod(path("in").c_str(), 0644);
  chmod(path("ro").c_str(), 0555);
  runoptions options;
  std::unique_ptr<unprivileged> nobody;
  // Root writes any folder: run unprivileged.
  if (!unprivilegedwhenroot(options, nobody)) {
    GTEST_SKIP() << "no unprivileged user to run as";
  }
  for (const std::string sOut : {"ro/out", "ro/new"}) {
    const runresult result = runrkxor({"--if", path("in"), "--of", path(sOut), "--k", "k"}, options);
    EXPECT_EQ(result.iStatus, 1);
    EXPECT_EQ(result.sErr, "rkxor: " + path("ro") + ": Permission denied\n");
    // Named as the user spelled it, not as the kernel resolved it.
    runoptions here = options;
    here.sDir = sDir;
    const runresult relative = runrkxor({"--if", "in", "--of", sOut, "--k", "k"}, here);
    EXPECT_EQ(relative.iStatus, 1);
    EXPECT_EQ(relative.sErr, "rkxor: ro: Permission denied\n");
  }
  EXPECT_EQ(readfile(path("ro/out")), "old");
  chmod(path("ro").c_str(), 0755);
}

}  // namespace

namespace {

// The owner replacing their own file keeps its set-user-ID and set-group-ID
// bits, which the kernel clears on a write by a process that may not keep them.
class SetIdBits : public InFolder, public ::testing::WithParamInterface<mode_t> {};

TEST_P(SetIdBits, AreKeptWhenTheOwnerReplacesTheFile) {
  const mode_t iMode = GetParam();
  writefile(path("in"), randombytes(300000));
  chmod(path("in").c_str(), 0644);
  std::filesystem::create_directory(path("own"));
  writefile(path("own/tool"), "old");
  runoptions options;
  std::unique_ptr<unprivileged> nobody;
  if (!unprivilegedwhenroot(options, nobody)) {
    GTEST_SKIP() << "no unprivileged user to run as";
  }
  if (isroot()) {
    const passwd* user = getpwnam("nobody");
    ASSERT_EQ(chown(path("own").c_str(), user->pw_uid, user->pw_gid), 0);
    ASSERT_EQ(chown(path("own/tool").c_str(), user->pw_uid, user->pw_gid), 0);
  }
  ASSERT_EQ(chmod(path("own/tool").c_str(), iMode), 0);
  for (const std::vector<std::string>& sExtra : {std::vector<std::string>{}, std::vector<std::string>{"--ox"}}) {
    std::vector<std::string> sArgs{"--if", path("in"), "--of", path("own/tool"), "--k", "k"};
    sArgs.insert(sArgs.end(), sExtra.begin(), sExtra.end());
    const runresult result = runrkxor(sArgs, options);
    ASSERT_EQ(result.iStatus, 0) << result.sErr;
    struct stat st {};
    ASSERT_EQ(stat(path("own/tool").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, iMode);
  }
  // And as root, who may keep them whenever it writes.
  if (isroot()) {
    const runresult result = runrkxor({"--if", path("in"), "--of", path("own/tool"), "--k", "k"});
    ASSERT_EQ(result.iStatus, 0) << result.sErr;
    struct stat st {};
    ASSERT_EQ(stat(path("own/tool").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, iMode);
  }
}

INSTANTIATE_TEST_SUITE_P(Owner, SetIdBits, ::testing::Values(06755, 04700, 02750, 01777),
                         [](const auto& info) {
                           std::ostringstream sName;
                           sName << "mode" << std::oct << info.param;
                           return sName.str();
                         });

}  // namespace

namespace {

// Another user replacing a set-ID file it may write gets a file of its own:
// the bits that would make it run as the old owner or group go.
TEST_F(Owners, SetIdBitsGoWithTheOwnerTheyBelongedTo) {
  if (!isroot()) {
    GTEST_SKIP() << "only root can make a set-ID file of another user's";
  }
  runoptions options;
  std::unique_ptr<unprivileged> nobody;
  if (!unprivilegedwhenroot(options, nobody)) {
    GTEST_SKIP() << "no unprivileged user to run as";
  }
  std::filesystem::create_directory(path("d"));
  ASSERT_EQ(chmod(path("d").c_str(), 0777), 0);
  writefile(path("d/f"), "#!/bin/sh\n");
  ASSERT_EQ(chmod(path("d/f").c_str(), 06777), 0);
  const runresult result = runrkxor({"--if", path("d/f"), "--of", path("d/f"), "--k", "K"}, options);
  ASSERT_EQ(result.iStatus, 0) << result.sErr;
  struct stat st {};
  ASSERT_EQ(stat(path("d/f").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, getpwnam("nobody")->pw_uid);
  EXPECT_EQ(st.st_mode & 07777, 0777U);
}

}  // namespace
