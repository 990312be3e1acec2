// The file system seam: descriptors and their owner, paths, the standard
// streams, reading and writing, and output that would feed the input.
// Errors are thrown as std::runtime_error "NAME: REASON" (see fdowner.h).
#pragma once

#include "app/fdowner.h"
#include "app/io.h"
#include "app/paths.h"
#include "app/selfcopy.h"
#include "app/stdio.h"
