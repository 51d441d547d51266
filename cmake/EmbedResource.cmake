# wexolt_embed_resource(target function file): adds to target a generated source whose function
# wexolt::resources::<function>() returns the file's bytes.
function(wexolt_embed_resource target function input)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/generated/${function}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DFUNCTION=${function}
            -P "${PROJECT_SOURCE_DIR}/cmake/embed_resource.cmake"
    DEPENDS "${input}" "${PROJECT_SOURCE_DIR}/cmake/embed_resource.cmake"
    COMMENT "Embedding ${function}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()

# wexolt_embed_resources(target folder function:file...): wexolt_embed_resource for each pair, the
# file named in the folder.
function(wexolt_embed_resources target folder)
  foreach(pair ${ARGN})
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 function)
    list(GET pair 1 file)
    wexolt_embed_resource(${target} ${function} ${folder}/${file})
  endforeach()
endfunction()
