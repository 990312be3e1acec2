#include "app/ends/target.h"

#include <unistd.h>

#include "app/sys/paths.h"
#include "app/sys/stdoutfile.h"

target decideoutput(const std::string& sOFile) {
  target t;
  t.sPath = sOFile;
  if (sOFile.empty()) {
    t.sName = "standard output";
    return t;
  }
  t.sName = displayname(sOFile, STDOUT_FILENO);
  t.direct = outputdescriptor(sOFile);
  t.kind = t.direct.get() >= 0 ? outputkind::descriptor : outputkind::file;
  return t;
}
