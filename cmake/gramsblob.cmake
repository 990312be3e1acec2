# The 4-gram models' blob, checked before anything is built from it: it
# must be the one its manifest describes, of the format and model count
# cipher/grams.cc reads (scripts/makegrams.py states the format), so that a
# blob of another shape is a configure error; grams.cc checks the tables'
# bounds within it on first use.
#
# Included by CMakeLists.txt; also run on its own, to check a blob:
#   cmake -DBLOB=grams.bin -DMANIFEST=grams.txt -P cmake/gramsblob.cmake

set(RKXOR_GRAMS_FORMAT 1)
set(RKXOR_GRAMS_COUNT 5)

# Stops the configure with the reason where the blob at BLOB (named NAME in
# the message) is not what MANIFEST describes or not of the format above.
function(rkxor_checkgrams blob manifest name)
  set(how "make models writes the blob and its manifest, or git restores them")
  if(NOT EXISTS "${blob}")
    message(FATAL_ERROR "${name}: no such file: ${how}")
  endif()
  file(SHA256 "${blob}" hash)
  file(SIZE "${blob}" size)
  file(STRINGS "${manifest}" line REGEX "^blob ")
  if(NOT line MATCHES "^blob ${hash} ${size} ")
    message(FATAL_ERROR "${name} is not the blob ${manifest} describes: ${how}")
  endif()
  if(size LESS 16)
    message(FATAL_ERROR "${name} is ${size} bytes, shorter than its header: ${how}")
  endif()
  file(READ "${blob}" header LIMIT 16 HEX)
  string(SUBSTRING "${header}" 0 16 magic)
  if(NOT magic STREQUAL "524b584f5247524d")  # RKXORGRM
    message(FATAL_ERROR "${name} is not a blob of 4-gram models (it does not start with RKXORGRM): ${how}")
  endif()
  # Little-endian: the lowest byte first.
  string(SUBSTRING "${header}" 16 2 format)
  string(SUBSTRING "${header}" 24 2 count)
  string(SUBSTRING "${header}" 18 6 formathigh)
  string(SUBSTRING "${header}" 26 6 counthigh)
  math(EXPR format "0x${format}")
  math(EXPR count "0x${count}")
  if(NOT formathigh STREQUAL "000000" OR NOT format EQUAL RKXOR_GRAMS_FORMAT)
    message(FATAL_ERROR "${name} is not of format ${RKXOR_GRAMS_FORMAT}, which this build reads: ${how}")
  endif()
  if(NOT counthigh STREQUAL "000000" OR NOT count EQUAL RKXOR_GRAMS_COUNT)
    message(FATAL_ERROR "${name} does not hold ${RKXOR_GRAMS_COUNT} models, as this build reads: ${how}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  rkxor_checkgrams("${BLOB}" "${MANIFEST}" "${BLOB}")
endif()
