// Output files written safely: into an unnamed temporary file in the
// destination's folder, linked into place only when complete, so that the
// destination is always either its old content or the whole new one.
// Errors are thrown as in files.h.
#pragma once

#include <sys/stat.h>

#include <string>

#include "app/fdowner.h"
#include "app/stdoutfile.h"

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

  fdowner fd;
  std::string sName;        // the destination as errors name it
  std::string sDest;        // the file to create or replace, links followed; empty when written directly
  std::string sTemp;        // a named temporary file, where the file system has no unnamed ones
  std::string sFolderName;  // the destination's folder as errors name it
  mode_t iMode = 0;         // the replaced file's mode, set again once the data is written
  bool bUnnamed = false;    // fd is an unnamed temporary file awaiting its link
  bool bReplaces = false;   // sDest exists and is replaced
};

// Starts writing to sPath: into a temporary file that carries the replaced
// file's owner, mode, ACLs and extended attributes, or directly into a
// device, a FIFO or a terminal.
outfile openoutput(const std::string& sPath);

// Returns an output written through fd where it stands, named sName.
outfile directoutput(fdowner fd, std::string sName);

// Makes the output ready to commit, after its last write: gives it back the
// set-user-ID and set-group-ID bits writing cleared, and flushes it to disk
// when it replaces a file, so that only the link into place is left to fail.
void finishoutput(outfile& out);

// Makes the output complete: links it into place (over the destination) or
// closes the descriptor.
void commitoutput(outfile& out);

// Abandons the output, removing any temporary file; never throws.
void discardoutput(outfile& out) noexcept;
