// A message in a file, or on standard input as "-".
#pragma once

#include <sys/stat.h>

#include "app/ends/source.h"
#include "app/sys/fdowner.h"

class filesource final : public source {
 public:
  explicit filesource(const std::string& sIFile);
  int fd() const override { return fd_.get(); }
  // Only where its size tells what reading it gives: not /proc, /sys and their kin.
  bool regular() const override { return bWatched_; }
  off_t start() const override { return iStart_; }
  // Closes the file. Throws "NAME: file shrank by N bytes" when a regular
  // file ended before its size, and "NAME: file changed as we read it" when
  // its size or modification time moved meanwhile.
  void close() override;

 protected:
  size_t read(char* buf, size_t n, int iStopFd) override;

 private:
  fdowner fd_;
  bool bRegular_ = false;   // a regular file, which never blocks
  off_t iStart_ = 0;        // where the message starts in it
  bool bWatched_ = false;   // a regular file whose change while it is read is an error
  struct stat stStart_ {};  // its status when opened
  uint64_t iRead_ = 0;      // bytes read from the file
};
