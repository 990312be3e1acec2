// Output files written safely: into an unnamed temporary file in the
// destination's folder, linked into place only when complete, so that the
// destination is always either its old content or the whole new one.
// Errors are thrown as in fdowner.h.
#pragma once

#include <sys/stat.h>

#include <string>

#include "app/sys/fdowner.h"
#include "app/sys/interrupt.h"

// An output being written. Its destructor abandons an output that was not
// committed: the temporary file goes, the destination stays as it was.
class outfile {
 public:
  outfile() = default;
  outfile(const outfile&) = delete;
  outfile& operator=(const outfile&) = delete;
  outfile(outfile&& other) noexcept = default;
  outfile& operator=(outfile&& other) noexcept = default;
  ~outfile();

  // The descriptor the result is written to.
  int fd() const { return fd_.get(); }
  // Whether it is written where it stands (a descriptor, a device), with nothing to commit.
  bool direct() const { return sLast_.empty(); }
  // Whether it replaces a file rather than creating one.
  bool replaces() const { return bReplaces_; }
  // Opens the file it replaces for reading, without blocking; -1 where it
  // replaces none or that file cannot be read.
  fdowner readreplaced() const;

 private:
  friend outfile openoutput(const std::string& sPath);
  friend outfile directoutput(fdowner fd, std::string sName);
  friend void finishoutput(outfile& out);
  friend void commitoutput(outfile& out);
  friend void discardoutput(outfile& out) noexcept;
  // Opens the folder of sDest, the file to create or replace, and in it the
  // temporary file with mode iMode: unnamed, or named where it must be.
  void opentemp(const std::string& sDest, mode_t iMode);
  // Links the complete unnamed file at a fresh temporary name beside the
  // destination, to be renamed over it.
  void linktemp();
  // Links a new file's complete unnamed file at the destination itself;
  // returns false when a file of that name has appeared meanwhile.
  bool linknew();

  fdowner fd_;
  std::string sName_;        // the destination as errors name it
  fdowner folder_;           // the destination's folder (O_PATH), in which every name is taken
  std::string sLast_;        // the file to create or replace in it, links followed; empty when written directly
  watchedtemp temp_;         // a named temporary file, where the file system has no unnamed ones
  std::string sFolderName_;  // the destination's folder as errors name it
  mode_t iMode_ = 0;         // the replaced file's mode, set again once the data is written
  uid_t iOwner_ = 0;         // the replaced file's owner and group, without which
  gid_t iGroup_ = 0;         // its set-user-ID and set-group-ID bits are not kept
  bool bUnnamed_ = false;    // fd is an unnamed temporary file awaiting its link
  bool bReplaces_ = false;   // sLast exists and is replaced
};

// Starts writing to sPath: into a temporary file that carries the replaced
// file's owner, mode, ACLs and extended attributes, or directly into a
// device, a FIFO or a terminal. The file replaced is looked at, never opened
// for writing: a running program can be replaced, and a run that fails
// tells no watcher that it was written.
outfile openoutput(const std::string& sPath);

// Returns an output written through fd where it stands, named sName.
outfile directoutput(fdowner fd, std::string sName);

// Makes the output ready to commit, after its last write: gives it back the
// set-user-ID bit where it kept the replaced file's owner and the
// set-group-ID bit where it kept its group (as cp -p does), and flushes it to disk
// when it replaces a file, so that only the link into place is left to fail.
void finishoutput(outfile& out);

// Makes the output complete: links it into place (over the destination) or
// closes the descriptor.
void commitoutput(outfile& out);

// Abandons the output, removing any temporary file; never throws.
void discardoutput(outfile& out) noexcept;
