# Real executables for the image-end and attached-archive tests, built in
# <build>/tests/fixtures/executable/:
#   tiny-pe32plus.exe, tiny-pe32.exe  PE32+ and PE32 programs from the mingw-w64 tools, stripped
#                                    (an unstripped one carries COFF symbols after its last
#                                    section, which would read as attached data)
#   tiny-elf, tiny-elf-stripped       an ELF64 program of this machine (with debug sections) and
#                                    its stripped copy
#   bare-elf32                        a 32-bit ELF program linked without the C library
find_program(LUMETRA_MINGW64_GCC x86_64-w64-mingw32-gcc REQUIRED)
find_program(LUMETRA_MINGW32_GCC i686-w64-mingw32-gcc REQUIRED)
find_program(LUMETRA_MINGW64_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
find_program(LUMETRA_MINGW32_OBJDUMP i686-w64-mingw32-objdump REQUIRED)
find_program(LUMETRA_HOST_OBJDUMP objdump REQUIRED)
find_program(LUMETRA_HOST_READELF readelf REQUIRED)
find_program(LUMETRA_HOST_LD ld REQUIRED)
find_program(LUMETRA_HOST_STRIP strip REQUIRED)

set(LUMETRA_EXE_FIXTURE_DIR ${CMAKE_CURRENT_BINARY_DIR}/fixtures/executable)
set(lumetra_tiny_source ${CMAKE_CURRENT_LIST_DIR}/fixtures/Tiny.c)
set(lumetra_bare_source ${CMAKE_CURRENT_LIST_DIR}/fixtures/Bare.c)

add_custom_command(
  OUTPUT ${LUMETRA_EXE_FIXTURE_DIR}/tiny-pe32plus.exe ${LUMETRA_EXE_FIXTURE_DIR}/tiny-pe32.exe
  COMMAND ${CMAKE_COMMAND} -E make_directory ${LUMETRA_EXE_FIXTURE_DIR}
  COMMAND ${LUMETRA_MINGW64_GCC} -O2 -s ${lumetra_tiny_source} -o ${LUMETRA_EXE_FIXTURE_DIR}/tiny-pe32plus.exe
  COMMAND ${LUMETRA_MINGW32_GCC} -O2 -s ${lumetra_tiny_source} -o ${LUMETRA_EXE_FIXTURE_DIR}/tiny-pe32.exe
  DEPENDS ${lumetra_tiny_source}
  COMMENT "Building the PE fixtures with the mingw-w64 tools"
  VERBATIM)

add_executable(lumetra_elf_fixture ${lumetra_tiny_source})
set_target_properties(lumetra_elf_fixture PROPERTIES
  OUTPUT_NAME tiny-elf RUNTIME_OUTPUT_DIRECTORY ${LUMETRA_EXE_FIXTURE_DIR})

add_custom_command(
  OUTPUT ${LUMETRA_EXE_FIXTURE_DIR}/tiny-elf-stripped ${LUMETRA_EXE_FIXTURE_DIR}/bare-elf32
  COMMAND ${LUMETRA_HOST_STRIP} -o ${LUMETRA_EXE_FIXTURE_DIR}/tiny-elf-stripped $<TARGET_FILE:lumetra_elf_fixture>
  COMMAND ${CMAKE_C_COMPILER} -m32 -O2 -fno-pic -c ${lumetra_bare_source} -o ${LUMETRA_EXE_FIXTURE_DIR}/bare-elf32.o
  COMMAND ${LUMETRA_HOST_LD} -m elf_i386 -e _start -o ${LUMETRA_EXE_FIXTURE_DIR}/bare-elf32 ${LUMETRA_EXE_FIXTURE_DIR}/bare-elf32.o
  DEPENDS lumetra_elf_fixture ${lumetra_bare_source}
  COMMENT "Building the ELF fixtures"
  VERBATIM)

add_custom_target(lumetra_executable_fixtures ALL DEPENDS
  ${LUMETRA_EXE_FIXTURE_DIR}/tiny-pe32plus.exe ${LUMETRA_EXE_FIXTURE_DIR}/tiny-pe32.exe
  ${LUMETRA_EXE_FIXTURE_DIR}/tiny-elf-stripped ${LUMETRA_EXE_FIXTURE_DIR}/bare-elf32)

foreach(test_program IN ITEMS ExecutableImageTest ExeUtilsTest)
  add_dependencies(${test_program} lumetra_executable_fixtures)
  target_compile_definitions(${test_program} PRIVATE
    LUMETRA_EXE_FIXTURE_DIR="${LUMETRA_EXE_FIXTURE_DIR}/")
endforeach()
target_compile_definitions(ExecutableImageTest PRIVATE
  LUMETRA_MINGW64_OBJDUMP="${LUMETRA_MINGW64_OBJDUMP}"
  LUMETRA_MINGW32_OBJDUMP="${LUMETRA_MINGW32_OBJDUMP}"
  LUMETRA_HOST_OBJDUMP="${LUMETRA_HOST_OBJDUMP}"
  LUMETRA_HOST_READELF="${LUMETRA_HOST_READELF}")
