# nyd_ogg_links(target): the chained Ogg streams of test_ogg.cpp, made with
# sox and oggenc by tests/ogg_links.sh into the build tree before target is
# built; NYD_TEST_OGGLINKS names their directory.
function(nyd_ogg_links target)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/ogglinks)
  set(script ${PROJECT_SOURCE_DIR}/tests/ogg_links.sh)
  add_custom_command(OUTPUT ${dir}/cut-chain.ogg COMMAND sh ${script} ${dir} DEPENDS ${script} VERBATIM)
  add_custom_target(${target}_ogglinks DEPENDS ${dir}/cut-chain.ogg)
  add_dependencies(${target} ${target}_ogglinks)
  target_compile_definitions(${target} PRIVATE NYD_TEST_OGGLINKS="${dir}")
endfunction()
