# PE stubs with resources for the resource editor tests, built in
# <build>/tests/fixtures/resources/ with the mingw-w64 tools (stripped: nothing after the last
# section):
#   stub-pe32plus.exe, stub-pe32.exe   copies of the PE test stubs (the stubs' own resource
#                                      script: version block and nine-image "MAINICON")
#   noicon-pe32plus.exe               the same script without the icon group
#   bare-pe32plus.exe                 no resources at all
find_program(LUMETRA_MINGW64_GCC x86_64-w64-mingw32-gcc REQUIRED)
find_program(LUMETRA_MINGW32_GCC i686-w64-mingw32-gcc REQUIRED)
find_program(LUMETRA_MINGW64_WINDRES x86_64-w64-mingw32-windres REQUIRED)
find_program(LUMETRA_MINGW32_WINDRES i686-w64-mingw32-windres REQUIRED)
find_program(LUMETRA_MINGW64_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
find_program(LUMETRA_WRESTOOL wrestool REQUIRED)

set(LUMETRA_RSRC_FIXTURE_DIR ${CMAKE_CURRENT_BINARY_DIR}/fixtures/resources)
set(lumetra_rsrc_src ${CMAKE_CURRENT_LIST_DIR}/fixtures)
get_filename_component(lumetra_stub_icon_dir ${LUMETRA_STUB_ICON} DIRECTORY)
set(lumetra_rsrc_out ${LUMETRA_RSRC_FIXTURE_DIR})

add_custom_command(
  OUTPUT ${lumetra_rsrc_out}/stub-pe32plus.exe ${lumetra_rsrc_out}/stub-pe32.exe
         ${lumetra_rsrc_out}/noicon-pe32plus.exe ${lumetra_rsrc_out}/bare-pe32plus.exe
  COMMAND ${CMAKE_COMMAND} -E make_directory ${lumetra_rsrc_out}
  COMMAND ${CMAKE_COMMAND} -E copy ${LUMETRA_PE64_TEST_STUB} ${lumetra_rsrc_out}/stub-pe32plus.exe
  COMMAND ${CMAKE_COMMAND} -E copy ${LUMETRA_PE32_TEST_STUB} ${lumetra_rsrc_out}/stub-pe32.exe
  COMMAND ${LUMETRA_MINGW64_WINDRES} -DLUMETRA_STUB_WITHOUT_ICON -I ${lumetra_stub_icon_dir}
          ${LUMETRA_STUB_RESOURCE_SCRIPT} -O coff -o ${lumetra_rsrc_out}/noicon64.res.o
  COMMAND ${LUMETRA_MINGW64_GCC} -O2 -s ${lumetra_rsrc_src}/Stub.c ${lumetra_rsrc_out}/noicon64.res.o -o ${lumetra_rsrc_out}/noicon-pe32plus.exe
  COMMAND ${LUMETRA_MINGW64_GCC} -O2 -s ${lumetra_rsrc_src}/Stub.c -o ${lumetra_rsrc_out}/bare-pe32plus.exe
  DEPENDS ${lumetra_rsrc_src}/Stub.c ${LUMETRA_STUB_RESOURCE_SCRIPT} ${LUMETRA_PE64_TEST_STUB}
          ${LUMETRA_PE32_TEST_STUB}
  COMMENT "Building the resource stub fixtures with the mingw-w64 tools"
  VERBATIM)
add_custom_target(lumetra_resource_fixtures ALL DEPENDS
  ${lumetra_rsrc_out}/stub-pe32plus.exe ${lumetra_rsrc_out}/stub-pe32.exe
  ${lumetra_rsrc_out}/noicon-pe32plus.exe ${lumetra_rsrc_out}/bare-pe32plus.exe)
add_dependencies(lumetra_resource_fixtures lumetra_stub_resources)

foreach(test_program IN ITEMS ResourceTreeTest PeResourceSectionTest ExeUtilsResourcesTest
                             LumetraIconTest LumetraCLITest)
  if(NOT TARGET ${test_program})
    continue()
  endif()
  add_dependencies(${test_program} lumetra_resource_fixtures)
  target_compile_definitions(${test_program} PRIVATE
    LUMETRA_RSRC_FIXTURE_DIR="${LUMETRA_RSRC_FIXTURE_DIR}/"
    LUMETRA_MINGW64_OBJDUMP="${LUMETRA_MINGW64_OBJDUMP}"
    LUMETRA_MINGW64_WINDRES="${LUMETRA_MINGW64_WINDRES}"
    LUMETRA_WRESTOOL="${LUMETRA_WRESTOOL}"
    LUMETRA_STUB_ICON="${LUMETRA_STUB_ICON}")
endforeach()
