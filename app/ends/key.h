// The key as the pipeline applies it: held in memory, or read window by
// window from a regular file, so that a key as long as the message (a
// one-time pad) costs no more memory than a short one.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "app/sys/fdowner.h"

// Keys longer than this are read window by window when they are in a regular file.
constexpr size_t iKeyInMemory = size_t{64} << 10;

// Keys that cannot be read window by window are held in memory up to this size.
constexpr size_t iKeyMemoryLimit = size_t{64} << 20;

// A key that applies itself, from where its last use left off, so that
// blocks in order are XORed as one message.
class keysource {
 public:
  keysource() = default;  // none yet: one recovered from the message is to come

  // XORs data[0..n) in place with the key's next n bytes.
  void apply(unsigned char* data, size_t n);
  // Throws "NAME: file changed as we read it" when a long key's file has
  // changed since it was opened: the message was not enciphered with one key.
  void check() const;
  // The key's length.
  uint64_t length() const { return iLength_; }
  // The file a long key is read from as the message streams; -1 for a key in memory.
  int fd() const { return fd_.get(); }
  // The key's file as errors name it.
  const std::string& name() const { return sName_; }

 private:
  friend keysource memorykey(std::string sKey);
  friend keysource filekey(const std::string& sPath);

  std::string sKey_;        // the key, when held in memory
  std::string sStream_;     // a short key repeated, so that it stays in the first-level cache
  fdowner fd_;              // a long key's file, read with pread
  off_t iBase_ = 0;         // where the key starts in that file
  uint64_t iLength_ = 0;    // the key's length
  uint64_t iKeyIndex_ = 0;  // the key position the next byte takes
  std::string sName_;
  std::string sWindow_;     // the key bytes of one block
  struct stat stStart_ {};  // the long key's file when opened
};

// Returns a key held in memory; throws std::invalid_argument when it is empty.
keysource memorykey(std::string sKey);

// Returns the key that is the content of the regular file sPath from its
// current offset on. Throws "NAME: the key file is empty" for an empty one.
keysource filekey(const std::string& sPath);

// A fault in the key as given, which the command line reports as a usage error.
class keyusage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The key given in a file: in memory, or named to be read as the message streams.
struct givenkey {
  std::string sKey;      // the key in memory
  std::string sKeyFile;  // or the regular file it is read from as the message streams
};

// Returns the key in the file sPath (--kf), decoded from hex text when
// bHex: held in memory, or, when long and not hex text, named to be read as
// the message streams; sIFile is the message's file ("" for the console).
// Throws keyusage for an empty name, a key and message both on standard
// input, hex faults or a key over 64 MiB held in memory; std::runtime_error
// "NAME: REASON" when it cannot be read or changes as it is read.
givenkey readkeyfile(const std::string& sPath, const std::string& sIFile, bool bHex);
