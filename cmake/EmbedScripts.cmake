# Page scripts are kept as readable .js sources and compiled into the program scrambled
# (XOR with a repeating 12-byte key), so that the plain text does not sit in the binary.
# EmbeddedScripts::source(name) restores one at run time; name is the file's stem.
set(BM_EMBED_SCRIPT_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/GenerateEmbeddedScripts.cmake)

function(bm_embed_scripts target)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/generated/EmbeddedScripts.cpp)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} "-DSCRIPTS=${ARGN}"
                -P ${BM_EMBED_SCRIPT_GENERATOR}
        DEPENDS ${ARGN} ${BM_EMBED_SCRIPT_GENERATOR}
        COMMENT "Embedding page scripts"
        VERBATIM)
    target_sources(${target} PRIVATE ${output})
endfunction()
