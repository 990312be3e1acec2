#include "app/endpoints.h"

#include <unistd.h>

#include <utility>

#include "app/selfcopy.h"

endpoints openendpoints(runplan& plan) {
  endpoints e;
  if (!plan.bCrack) {
    e.key = plan.sKeyFile.empty() ? memorykey(std::move(plan.sKey)) : filekey(plan.sKeyFile);
  }
  e.src = opensource(plan.sIFile);
  e.out = decideoutput(plan.sOFile);
  // Written where it stands, an output could feed the message: refused
  // before anything is written.
  if (e.out.kind != outputkind::file) {
    refuseselfcopy(sourcefd(e.src), e.out.kind == outputkind::console ? STDOUT_FILENO : e.out.direct.get(),
                   e.src.sName);
  }
  return e;
}
