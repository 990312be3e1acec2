// Where a run reads and writes: the message, the key and what the output
// is, settled in one step before anything is written.
#pragma once

#include <string>

#include "app/key.h"
#include "app/runplan.h"
#include "app/source.h"
#include "app/target.h"

struct endpoints {
  keysource key;  // empty when it is to be recovered from the message
  source src;
  target out;
};

// Opens the key (unless the plan recovers it), then the message, then
// decides the output; refuses an output through a descriptor that would
// feed the message. Throws as opensource, filekey and outputdescriptor do.
endpoints openendpoints(runplan& plan);
