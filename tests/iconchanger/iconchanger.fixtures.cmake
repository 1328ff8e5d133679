# The icon changer tests run the staged program on copies of the stubs.
add_dependencies(LumetraIconTest LumetraIcon lumetra_stub_resources LumetraRuntimePlaceholder)
target_compile_definitions(LumetraIconTest PRIVATE
  LUMETRA_ICON_CHANGER_PATH="$<TARGET_FILE:LumetraIcon>")
