# nyd_ogg_links(target): the chained Ogg streams of test_ogg.cpp, made with
# sox and oggenc by tests/ogg_links.sh into the build tree before target is
# built, and the shapes that scripts/oggshapes.py makes of them: with 100
# links or streams in the large ones (shapes/), and with one stream fewer
# and as many as a link may begin (starts63/, starts64/). NYD_TEST_OGGLINKS
# names their directory.
function(nyd_ogg_links target)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/ogglinks)
  set(script ${PROJECT_SOURCE_DIR}/tests/ogg_links.sh)
  set(shapes ${PROJECT_SOURCE_DIR}/scripts/oggshapes.py)
  set(starts many-starts many-starts-second)
  add_custom_command(OUTPUT ${dir}/cut-chain.ogg ${dir}/shapes/many-tiny.ogg
                     COMMAND sh ${script} ${dir}
                     COMMAND ${Python3_EXECUTABLE} ${shapes} ${dir} ${dir}/shapes 100
                     COMMAND ${Python3_EXECUTABLE} ${shapes} ${dir} ${dir}/starts63 63 ${starts}
                     COMMAND ${Python3_EXECUTABLE} ${shapes} ${dir} ${dir}/starts64 64 ${starts}
                     DEPENDS ${script} ${shapes} VERBATIM)
  add_custom_target(${target}_ogglinks DEPENDS ${dir}/cut-chain.ogg ${dir}/shapes/many-tiny.ogg)
  add_dependencies(${target} ${target}_ogglinks)
  target_compile_definitions(${target} PRIVATE NYD_TEST_OGGLINKS="${dir}")
endfunction()
