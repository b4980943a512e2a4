# hr_add_subdirs(DIR): add DIR if it has a CMakeLists.txt, else each child of DIR that has one.
function(hr_add_subdirs dir)
  set(base "${CMAKE_CURRENT_SOURCE_DIR}/${dir}")
  if(EXISTS "${base}/CMakeLists.txt")
    add_subdirectory("${base}")
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${base}" "${base}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${base}/${child}" AND EXISTS "${base}/${child}/CMakeLists.txt")
      add_subdirectory("${base}/${child}" "${CMAKE_CURRENT_BINARY_DIR}/${dir}/${child}")
    endif()
  endforeach()
endfunction()

# hr_library(NAME SOURCES ... DEPS ...): a static library whose headers are included from the
# repository root ("engine/core/GameObject.h").
function(hr_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  target_compile_definitions(${name} PUBLIC HR_ASSETS_DIR="${HR_ASSETS_DIR}")
endfunction()

# hr_test(NAME SOURCES ... DEPS ...): a GoogleTest executable registered with CTest. Games a test
# starts keep their run logs in the build folder, not in the user's state folder.
function(hr_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 ENVIRONMENT "XDG_STATE_HOME=${CMAKE_BINARY_DIR}/test-state")
endfunction()

# hr_fuzz_target(NAME SOURCES ... DEPS ... CORPUS dir [dir ...]): a libFuzzer target.
# SOURCES define LLVMFuzzerTestOneInput. With HR_FUZZ (the fuzz preset, clang) it builds the
# fuzzer NAME; in every other build it builds NAME_replay, which runs each corpus file through the
# same function once, and registers that replay as a test.
function(hr_fuzz_target name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;CORPUS" ${ARGN})
  if(HR_FUZZ)
    add_executable(${name} ${A_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    set(name ${name}_replay)
    add_executable(${name} ${A_SOURCES} "${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp")
    if(HR_BUILD_TESTS)
      add_test(NAME fuzz_replay.${name} COMMAND ${name} ${A_CORPUS})
    endif()
  endif()
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
endfunction()
