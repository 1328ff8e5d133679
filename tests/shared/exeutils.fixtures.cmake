# The program that reads the archive attached to its own file (see fixtures/ExeUtilsProbe.cpp),
# and the tools the attached-archive tests run.
add_executable(ExeUtilsProbe ${CMAKE_CURRENT_LIST_DIR}/fixtures/ExeUtilsProbe.cpp)
target_link_libraries(ExeUtilsProbe PRIVATE lumetra_shared lumetra_platform)

find_program(LUMETRA_OSSLSIGNCODE osslsigncode REQUIRED)
find_program(LUMETRA_OPENSSL openssl REQUIRED)

add_dependencies(ExeUtilsTest ExeUtilsProbe)
target_compile_definitions(ExeUtilsTest PRIVATE
  LUMETRA_EXEUTILS_PROBE="$<TARGET_FILE:ExeUtilsProbe>"
  LUMETRA_OSSLSIGNCODE="${LUMETRA_OSSLSIGNCODE}"
  LUMETRA_OPENSSL="${LUMETRA_OPENSSL}")
target_link_libraries(ExeUtilsTest PRIVATE PkgConfig::LIBZIP)
