// What a signal that ends the run must undo first: a named temporary file
// to remove, a progress line to erase. The one owner of the signal handlers.
#pragma once

#include <signal.h>

#include <cstddef>
#include <string>

// The named temporary files the signal handlers can watch at once.
constexpr size_t iWatchedTemps = 64;

// A named temporary file the signal handlers remove if a signal ends the
// run while it is held: the one owner of that watch, so that no path leaves
// a name watched after its file is renamed or gone. The file is named in
// its folder's descriptor, whatever the length of the folder's path. Up to
// iWatchedTemps at a time (the outputs of several messages); past that, and
// names longer than the handler can hold, are not watched.
class watchedtemp {
 public:
  watchedtemp() = default;
  watchedtemp(const watchedtemp&) = delete;
  watchedtemp& operator=(const watchedtemp&) = delete;
  watchedtemp(watchedtemp&& other) noexcept;
  watchedtemp& operator=(watchedtemp&& other) noexcept;
  ~watchedtemp() { forget(); }

  // Watches the file sName in the folder open on iFolder, which stays open
  // while it is watched: a file the tool has made, never a name it has not
  // got yet, whose file would be someone else's. Installs the handlers.
  void watch(int iFolder, std::string sName);
  // Stops watching: the file has been renamed or removed.
  void forget() noexcept;
  const std::string& name() const { return sName_; }
  int folder() const { return iFolder_; }
  bool empty() const { return sName_.empty(); }

 private:
  std::string sName_;
  int iFolder_ = -1;
  size_t iSlot_ = iWatchedTemps;  // the handler's slot that holds it; iWatchedTemps for none
};

// Holds back, on the calling thread, every signal the handlers catch while
// it lives, and installs them: a file made and its name watched under it
// are one step, so that no signal can end the run between the two.
class heldsignals {
 public:
  heldsignals();
  heldsignals(const heldsignals&) = delete;
  heldsignals& operator=(const heldsignals&) = delete;
  ~heldsignals();

 private:
  sigset_t old_;
};

// Says whether a progress line stands on standard error, to be erased if a
// signal ends the run. Installs the handlers.
void watchprogress(bool bDrawn);
