# The command-line compiler tests run the program from the staged installation tree.
add_dependencies(LumetraCLITest lumetra_install_tree LumetraCLI)
target_compile_definitions(LumetraCLITest PRIVATE LUMETRA_INSTALL_TREE_PATH="${LUMETRA_INSTALL_TREE}")
