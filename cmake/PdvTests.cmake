# pdv_add_tests(NAME LIBS...): one test executable from the folder's tests/*.cpp,
# registered with CTest test by test. Environment shared by every test run:
# the C locale, a pinned time zone and an offscreen Qt platform.
function(pdv_add_tests name)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT _sources)
    return()
  endif()
  add_executable(${name} ${_sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gmock GTest::gtest GTest::gtest_main)
  # Table rows and option sets name only the fields a case needs; the rest keep
  # their defaults on purpose.
  target_compile_options(${name} PRIVATE -Wno-missing-field-initializers)
  target_compile_definitions(${name} PRIVATE
    PDV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" PDV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # The environment goes through a launcher, so that test discovery (which runs
  # the binary too) sees the same one as the tests.
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "env;LC_ALL=C;TZ=America/Sao_Paulo;QT_QPA_PLATFORM=offscreen")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60)
endfunction()
