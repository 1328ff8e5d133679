# The compiler tests build a small installation tree of their own from the placeholder runtime
# stub and the real icon changer, and read the archives back with Info-ZIP's unzip and libzip.
find_program(LUMETRA_UNZIP unzip REQUIRED)
add_dependencies(CompilerModuleTest LumetraRuntimePlaceholder LumetraIcon lumetra_stub_resources)
target_compile_definitions(CompilerModuleTest PRIVATE
  LUMETRA_ICON_CHANGER="$<TARGET_FILE:LumetraIcon>"
  LUMETRA_UNZIP="${LUMETRA_UNZIP}")
target_link_libraries(CompilerModuleTest PRIVATE PkgConfig::LIBZIP)
