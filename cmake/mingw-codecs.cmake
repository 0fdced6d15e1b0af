# The codec libraries of nydwin (libpng, libjpeg-turbo, giflib, Ogg/Vorbis,
# LAME, SoundTouch), static, from the prefix that scripts/mingw-libs.sh
# builds once into the user's cache and finds again at every configure.
# NYD_MINGW_PREFIX names a prefix of one's own instead.
set(NYD_MINGW_PREFIX "" CACHE PATH "The mingw codec libraries' prefix (empty: scripts/mingw-libs.sh)")
set(NYD_MINGW_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/mingw-libs.sh)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${NYD_MINGW_SCRIPT})
if(NYD_MINGW_PREFIX)
  set(NYD_CODECS_PREFIX ${NYD_MINGW_PREFIX})
else()
  message(STATUS "mingw codec libraries: scripts/mingw-libs.sh")
  execute_process(COMMAND sh ${NYD_MINGW_SCRIPT} OUTPUT_VARIABLE NYD_CODECS_PREFIX
                  RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "scripts/mingw-libs.sh failed (${rc})")
  endif()
endif()
message(STATUS "mingw codec libraries in ${NYD_CODECS_PREFIX}")

# By full path, in link order: the archives, never an import library (a
# bare -lz would take libz.dll.a).
add_library(nyd_codecs INTERFACE)
target_include_directories(nyd_codecs SYSTEM INTERFACE ${NYD_CODECS_PREFIX}/include)
foreach(lib png16 jpeg gif vorbisenc vorbisfile vorbis ogg mp3lame SoundTouch)
  set(archive ${NYD_CODECS_PREFIX}/lib/lib${lib}.a)
  if(NOT EXISTS ${archive})
    message(FATAL_ERROR "no ${archive}")
  endif()
  target_link_libraries(nyd_codecs INTERFACE ${archive})
endforeach()
target_link_libraries(nyd_codecs INTERFACE ${CMAKE_FIND_ROOT_PATH}/lib/libz.a)
