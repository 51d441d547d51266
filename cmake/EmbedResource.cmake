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
