# The batch files' tests run a written script against the installation's own compiler.
if(TARGET BatFileModuleTest)
  add_dependencies(BatFileModuleTest lumetra_install_tree LumetraCLI)
  target_compile_definitions(BatFileModuleTest PRIVATE
    LUMETRA_INSTALL_TREE_PATH="${LUMETRA_INSTALL_TREE}")
endif()
