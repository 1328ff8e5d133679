# A file manager on a private session bus for the shell's tests.
add_executable(FakeFileManager1 ${CMAKE_CURRENT_LIST_DIR}/fixtures/FakeFileManager1.cpp)
target_link_libraries(FakeFileManager1 PRIVATE Qt6::Core Qt6::DBus)
add_dependencies(ShellTest FakeFileManager1)
target_compile_definitions(ShellTest PRIVATE
  LUMETRA_FAKE_FILE_MANAGER="$<TARGET_FILE:FakeFileManager1>")
