# The installation tree tests look at the staged tree itself.
add_dependencies(InstallTreeTest lumetra_install_tree)
if(TARGET LumetraCLI)
  set(lumetra_tree_has_cli 1)
else()
  set(lumetra_tree_has_cli 0)
endif()
target_compile_definitions(InstallTreeTest PRIVATE
  LUMETRA_INSTALL_TREE_PATH="${LUMETRA_INSTALL_TREE}"
  LUMETRA_INSTALL_TREE_HAS_CLI=${lumetra_tree_has_cli}
  LUMETRA_SAMPLES_SOURCE_PATH="${CMAKE_SOURCE_DIR}/samples")
