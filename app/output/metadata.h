// What a replaced file hands on to the file that replaces it.
#pragma once

#include <sys/stat.h>

#include <string>

// Gives the new file iNew what cp -p keeps of the replaced one, which the
// path sOld names (whose status is st): owner and group where the kernel
// allows (our own otherwise), mode, ACLs and extended attributes. A path, so
// that a file opened only to be looked at (O_PATH) can be read through
// /proc, and a file that may not be opened for reading keeps its ACLs.
// Only a failing chmod is an error, named sName. The set-user-ID and set-group-ID bits wait for the
// last write (see finishoutput): the kernel clears them on the first write
// of a process that may not keep them.
void copymetadata(const std::string& sOld, const struct stat& st, int iNew, const std::string& sName);
