# The shell functions' tests show files in the shell service tests' stand-in file manager.
add_dependencies(ShellFunctionsTest FakeFileManager1)
target_compile_definitions(ShellFunctionsTest PRIVATE
  LUMETRA_FAKE_FILE_MANAGER="$<TARGET_FILE:FakeFileManager1>")
