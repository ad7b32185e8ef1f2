# Embeds a text file into C++ as an array of string views, each piece one
# raw string literal of at most 16,000 bytes (the Windows compiler refuses a
# longer one), split at line ends.
#
# quorin_embed_text(TARGET INPUT NAMESPACE NAME) adds to TARGET a generated
# source defining
#   extern const std::string_view NAME[];   // the pieces in order
#   extern const std::size_t NAMECount;
# in NAMESPACE; the build regenerates it when INPUT changes.
set(QUORIN_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(quorin_embed_text target input namespace name)
  get_filename_component(stem ${input} NAME)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${stem}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DEMBED_INPUT=${input} -DEMBED_OUTPUT=${output}
            -DEMBED_NAMESPACE=${namespace} -DEMBED_NAME=${name} -P ${QUORIN_EMBED_SCRIPT}
    DEPENDS ${input} ${QUORIN_EMBED_SCRIPT}
    COMMENT "Embedding ${stem}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

# Script mode: write the source.
if(CMAKE_SCRIPT_MODE_FILE AND DEFINED EMBED_INPUT)
  set(limit 16000)
  file(READ ${EMBED_INPUT} text)
  string(FIND "${text}" ")embed\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${EMBED_INPUT} holds the raw-literal delimiter )embed\"")
  endif()
  # Pieces end after a line feed; a list would split at ';', so walk by
  # offsets.
  string(LENGTH "${text}" total)
  set(pieces "")
  set(count 0)
  set(start 0)
  while(start LESS total)
    math(EXPR rest "${total} - ${start}")
    if(rest LESS_EQUAL limit)
      set(len ${rest})
    else()
      string(SUBSTRING "${text}" ${start} ${limit} window)
      string(FIND "${window}" "\n" last_nl REVERSE)
      if(last_nl LESS 0)
        message(FATAL_ERROR "${EMBED_INPUT}: a line longer than ${limit} bytes")
      endif()
      math(EXPR len "${last_nl} + 1")
    endif()
    string(SUBSTRING "${text}" ${start} ${len} piece)
    string(APPEND pieces "    R\"embed(${piece})embed\",\n")
    math(EXPR start "${start} + ${len}")
    math(EXPR count "${count} + 1")
  endwhile()
  file(WRITE ${EMBED_OUTPUT}.tmp
    "// Generated from ${EMBED_INPUT}; edit that file.\n"
    "#include <cstddef>\n#include <string_view>\n\n"
    "namespace ${EMBED_NAMESPACE} {\n"
    "extern const std::string_view ${EMBED_NAME}[];\n"
    "extern const std::size_t ${EMBED_NAME}Count;\n"
    "const std::string_view ${EMBED_NAME}[] = {\n${pieces}};\n"
    "const std::size_t ${EMBED_NAME}Count = ${count};\n"
    "}  // namespace ${EMBED_NAMESPACE}\n")
  file(COPY_FILE ${EMBED_OUTPUT}.tmp ${EMBED_OUTPUT} ONLY_IF_DIFFERENT)
  file(REMOVE ${EMBED_OUTPUT}.tmp)
endif()
