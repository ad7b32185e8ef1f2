# Embeds a binary file into C++ as a byte array (no string literal, so no
# literal length limit applies).
#
# quorin_embed_binary(TARGET INPUT NAMESPACE NAME) adds to TARGET a generated
# source defining
#   extern const std::uint8_t NAME[];
#   extern const std::size_t NAMESize;
# in NAMESPACE; the build regenerates it when INPUT changes.
set(QUORIN_EMBED_BINARY_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(quorin_embed_binary target input namespace name)
  get_filename_component(stem ${input} NAME)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${stem}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DEMBED_INPUT=${input} -DEMBED_OUTPUT=${output}
            -DEMBED_NAMESPACE=${namespace} -DEMBED_NAME=${name} -P ${QUORIN_EMBED_BINARY_SCRIPT}
    DEPENDS ${input} ${QUORIN_EMBED_BINARY_SCRIPT}
    COMMENT "Embedding ${stem}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED EMBED_INPUT)
  file(READ ${EMBED_INPUT} hex HEX)
  file(SIZE ${EMBED_INPUT} size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # A line feed every 32 bytes keeps the generated lines short.
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
  file(WRITE ${EMBED_OUTPUT}.tmp
    "// Generated from ${EMBED_INPUT}.\n"
    "#include <cstddef>\n#include <cstdint>\n\n"
    "namespace ${EMBED_NAMESPACE} {\n"
    "extern const std::uint8_t ${EMBED_NAME}[];\n"
    "extern const std::size_t ${EMBED_NAME}Size;\n"
    "const std::uint8_t ${EMBED_NAME}[] = {\n${bytes}\n};\n"
    "const std::size_t ${EMBED_NAME}Size = ${size};\n"
    "}  // namespace ${EMBED_NAMESPACE}\n")
  file(COPY_FILE ${EMBED_OUTPUT}.tmp ${EMBED_OUTPUT} ONLY_IF_DIFFERENT)
  file(REMOVE ${EMBED_OUTPUT}.tmp)
endif()
