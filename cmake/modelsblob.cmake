# The byte models' blob, checked before anything is built from it: it must
# be the one its manifest describes, and of the shape cipher/models.cc reads
# (scripts/makemodels.py states the format), so that a blob of another shape
# is a configure error rather than a program that stops at every start.
#
# Included by CMakeLists.txt; also run on its own, to check a blob:
#   cmake -DBLOB=models.bin -DMANIFEST=models.txt -P cmake/modelsblob.cmake

# The shape models.cc reads, which it asserts these match: the format
# version, the models, and the bytes of each record (a name, flags, four
# bounds, 256 unigrams, the byte-pair table) after a header of 16.
set(RKXOR_MODELS_FORMAT 2)
set(RKXOR_MODELS_COUNT 21)
math(EXPR RKXOR_MODELS_RECORD "24 + 4 + 4 * 4 + 256 * 4 + 65536")
math(EXPR RKXOR_MODELS_SIZE "16 + ${RKXOR_MODELS_COUNT} * ${RKXOR_MODELS_RECORD}")

# Stops the configure with the reason where the blob at BLOB (named NAME in
# the message) is not what MANIFEST describes or not of the shape above.
function(rkxor_checkmodels blob manifest name)
  set(how "make models writes the blob and its manifest, or git restores them")
  if(NOT EXISTS "${blob}")
    message(FATAL_ERROR "${name}: no such file: ${how}")
  endif()
  file(SHA256 "${blob}" hash)
  file(STRINGS "${manifest}" line REGEX "^blob ")
  if(NOT line MATCHES "^blob ${hash} ")
    message(FATAL_ERROR "${name} is not the blob ${manifest} describes: ${how}")
  endif()
  file(SIZE "${blob}" size)
  string(CONCAT wrongsize "${name} is ${size} bytes; ${RKXOR_MODELS_COUNT} models of format "
                          "${RKXOR_MODELS_FORMAT} are ${RKXOR_MODELS_SIZE}: ${how}")
  if(size LESS 16)
    message(FATAL_ERROR "${wrongsize}")
  endif()
  file(READ "${blob}" header LIMIT 16 HEX)
  string(SUBSTRING "${header}" 0 16 magic)
  if(NOT magic STREQUAL "524b584f524d444c")  # RKXORMDL
    message(FATAL_ERROR "${name} is not a blob of byte models (it does not start with RKXORMDL): ${how}")
  endif()
  string(SUBSTRING "${header}" 16 8 format)
  string(SUBSTRING "${header}" 24 8 count)
  math(EXPR format "0x${format}")
  math(EXPR count "0x${count}")
  if(NOT format EQUAL RKXOR_MODELS_FORMAT)
    message(FATAL_ERROR "${name} is of format ${format}; this build reads format ${RKXOR_MODELS_FORMAT}: ${how}")
  endif()
  if(NOT count EQUAL RKXOR_MODELS_COUNT)
    message(FATAL_ERROR "${name} holds ${count} models; this build reads ${RKXOR_MODELS_COUNT}: ${how}")
  endif()
  if(NOT size EQUAL RKXOR_MODELS_SIZE)
    message(FATAL_ERROR "${wrongsize}")
  endif()
  # Each name is text ending in a zero byte within its 24.
  math(EXPR last "${RKXOR_MODELS_COUNT} - 1")
  foreach(m RANGE ${last})
    math(EXPR offset "16 + ${m} * ${RKXOR_MODELS_RECORD} + 23")
    file(READ "${blob}" end OFFSET ${offset} LIMIT 1 HEX)
    if(NOT end STREQUAL "00")
      math(EXPR m "${m} + 1")
      message(FATAL_ERROR "${name}: the name of model ${m} does not end within its 24 bytes: ${how}")
    endif()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  rkxor_checkmodels("${BLOB}" "${MANIFEST}" "${BLOB}")
endif()
