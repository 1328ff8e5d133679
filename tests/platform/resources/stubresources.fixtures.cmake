# The stub resource tests look at the stubs that cmake/StubResources.cmake builds (paths in
# StubPaths.h) and at a 32-bit ELF program of ours given the same .rsrc section.
find_program(LUMETRA_HOST_READELF readelf REQUIRED)
find_program(LUMETRA_MINGW64_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)

set(lumetra_elf32_dir ${CMAKE_CURRENT_BINARY_DIR}/fixtures/resources)
set(LUMETRA_ELF32_STUB ${lumetra_elf32_dir}/exit32-with-resources)
set(lumetra_exit32_source ${CMAKE_CURRENT_LIST_DIR}/fixtures/Exit32.c)
add_custom_command(
  OUTPUT ${LUMETRA_ELF32_STUB}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${lumetra_elf32_dir}
  COMMAND ${CMAKE_C_COMPILER} -m32 -O2 -fno-pic -ffreestanding -c ${lumetra_exit32_source}
          -o ${lumetra_elf32_dir}/exit32.o
  COMMAND ${CMAKE_LINKER} -m elf_i386 -e _start -o ${LUMETRA_ELF32_STUB} ${lumetra_elf32_dir}/exit32.o
  COMMAND ${CMAKE_OBJCOPY} --add-section .rsrc=${LUMETRA_STUB_RSRC}
          --set-section-flags .rsrc=noload,readonly ${LUMETRA_ELF32_STUB}
  DEPENDS ${lumetra_exit32_source} ${LUMETRA_STUB_RSRC}
  COMMENT "Building the 32-bit ELF program with the stub resources"
  VERBATIM)
add_custom_target(lumetra_elf32_resource_fixture DEPENDS ${LUMETRA_ELF32_STUB})
add_dependencies(lumetra_elf32_resource_fixture lumetra_stub_resources)

foreach(test_program IN ITEMS ElfResourceSectionTest StubResourcesTest)
  add_dependencies(${test_program} lumetra_stub_resources LumetraRuntimePlaceholder
                   lumetra_elf32_resource_fixture)
  target_compile_definitions(${test_program} PRIVATE
    LUMETRA_HOST_READELF="${LUMETRA_HOST_READELF}"
    LUMETRA_MINGW64_OBJDUMP="${LUMETRA_MINGW64_OBJDUMP}"
    LUMETRA_WINDRES="${LUMETRA_WINDRES64}"
    LUMETRA_ELF32_STUB="${LUMETRA_ELF32_STUB}")
endforeach()
