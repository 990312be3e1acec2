// Output files written safely: into a temporary file beside the destination,
// renamed over it only when complete. Errors are thrown as in files.h.
#pragma once

#include <string>

// An output being written: a temporary file beside the destination (renamed
// over it by commitoutput), or the destination itself when that is not a
// regular file (a device, a FIFO, a terminal).
struct outfile {
  int fd = -1;
  std::string sPath;  // the destination as the user named it
  std::string sTemp;  // the temporary file, empty when writing directly
  std::string sDest;  // the file the temporary replaces, links followed
  bool bReplaces = false;
};

// Starts writing to sPath.
outfile openoutput(const std::string& sPath);

// Makes the output complete: flushes it to disk when it replaces a file, closes it,
// and renames the temporary file over the destination.
void commitoutput(outfile& out);

// Abandons the output, removing the temporary file; never throws.
void discardoutput(outfile& out) noexcept;
