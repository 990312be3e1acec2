#include "app/options.h"

#include <boost/program_options.hpp>
#include <sstream>
#include <stdexcept>

#include "app/console.h"
#include "app/files.h"
#include "cipher/cipher.h"

namespace po = boost::program_options;

namespace {

// Returns the key given with --k or --kf, decoded when --kx is given; empty when none is.
std::string givenkey(const po::variables_map& vm) {
  const bool bText = vm.count("k") != 0;
  const bool bFile = vm.count("kf") != 0;
  const bool bHex = vm.count("kx") != 0;
  if (bText && bFile) {
    throw po::error("the options '--k' and '--kf' cannot be given together");
  }
  if (!bText && !bFile) {
    if (bHex) {
      throw po::error("the option '--kx' needs a key given with '--k' or '--kf'");
    }
    return "";
  }
  const std::string sOption = bText ? "'--k'" : "'--kf'";
  std::string sKey = bText ? vm["k"].as<std::string>() : readkeyfile(vm["kf"].as<std::string>());
  if (bHex) {
    try {
      sKey = hexify(sKey, true);
    } catch (const std::invalid_argument& e) {
      throw po::error("the key given with " + sOption + " is not hex text: " + e.what());
    }
  }
  if (sKey.empty()) {
    throw po::error("the key given with " + sOption + " is empty");
  }
  return sKey;
}

}  // namespace

std::vector<std::string> parseargs(int argc, char* argv[]) {
  std::string sIFile;
  std::string sInputHex = "false";
  std::string sOFile;
  std::string sOutputHex = "false";
  std::string sKey;

  po::options_description desc("Allowed options");
  desc.add_options()
      ("help", "Print this message")
      ("if", po::value<std::string>(), "Specify an input file")
      ("ix", "Input data is in hex")
      ("of", po::value<std::string>(), "Specify an output file")
      ("ox", "Output data in hex")
      ("k", po::value<std::string>(), "Specify a key")
      ("kf", po::value<std::string>(), "Read the key from a file")
      ("kx", "Key is in hex");

  const po::parsed_options parsed = po::parse_command_line(argc, argv, desc, 0);
  // The library keeps words that belong to no option (and all after "--") as
  // positional ones, which store then drops: "--k my secret" would key with "my".
  for (const po::option& option : parsed.options) {
    if (option.string_key.empty()) {
      const std::string sWord = option.original_tokens.empty() ? "" : option.original_tokens[0];
      throw po::error("unexpected argument '" + sWord + "'");
    }
  }
  po::variables_map vm;
  po::store(parsed, vm);
  po::notify(vm);
  // The key is settled before anything is written, so that no usage error follows output.
  const std::string sGivenKey = givenkey(vm);

  if (vm.count("help") != 0) {
    std::ostringstream listing;
    listing << desc;
    say(listing.str());
  }
  if (vm.count("if") != 0) {
    sIFile = vm["if"].as<std::string>();
  }
  if (vm.count("ix") != 0) {
    sInputHex = "true";
  }
  if (vm.count("of") != 0) {
    sOFile = vm["of"].as<std::string>();
  }
  if (vm.count("ox") != 0) {
    sOutputHex = "true";
  }
  if (!sGivenKey.empty()) {
    sKey = sGivenKey;
  } else {
    sKey = randomkey();
    say("No key provided, using generated key " + sKey);
  }
  return {sIFile, sInputHex, sOFile, sOutputHex, sKey};
}
