// Threads for the analysis and the pipeline alike: how many processors the
// process is allotted, and threads that leave every signal to the caller.
#pragma once

#include <functional>
#include <thread>

// Returns how many processors this process may run on, as its affinity
// mask says (taskset, cgroups' cpusets); 1 when the mask cannot be read.
unsigned processors();

// Returns a thread running fn with every signal blocked, so that signals
// stay with the thread that takes them; throws what std::jthread throws.
std::jthread quietthread(std::function<void()> fn);
