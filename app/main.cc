// rkxor: enciphers and deciphers with a repeating-key XOR.
#include <unistd.h>
#include <boost/program_options/errors.hpp>
#include <csignal>
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "app/cli/options.h"
#include "app/run/pipeline.h"
#include "app/run/recover.h"
#include "app/sys/console.h"
#include "app/sys/stdio.h"

namespace {

constexpr int iDataError = 1;
constexpr int iUsageError = 2;

}  // namespace

int main(int argc, char* argv[]) {
  guardstdio();
  // SIGPIPE is left as our parent set it: by default a reader that has gone
  // away ends the run quietly; ignored, it is a write error (EPIPE), reported.
  // A file size limit is then an ordinary write error (EFBIG), reported, the destination untouched.
  (void)std::signal(SIGXFSZ, SIG_IGN);
  try {
    std::vector<std::string> sParsedArgs = parseargs(argc, argv);
    if (sParsedArgs.empty()) {
      return 0;  // --version: nothing to run
    }
    // Handed over, not copied: the key in it may be as large as 64 MiB.
    cryptio(std::move(sParsedArgs));
    return 0;
  } catch (const boost::program_options::error& e) {
    complain(std::string("rkxor: ") + e.what());
    complain("Try 'rkxor --help' for more information.");
    return iUsageError;
  } catch (const norecovery& e) {
    complain(std::string("rkxor: ") + e.what());
    for (const std::string& sLine : e.candidates()) {
      complain("rkxor: " + sLine);
    }
    return iDataError;
  } catch (const std::bad_alloc&) {
    complain("rkxor: out of memory");
    return iDataError;
  } catch (const std::exception& e) {
    complain(std::string("rkxor: ") + e.what());
    return iDataError;
  }
}
