# The association's tests take the project icon and the sample from the installation tree, and
# run the staged designer.
if(TARGET ExtensionAssociationTest)
  add_dependencies(ExtensionAssociationTest lumetra_install_tree Lumetra)
  target_compile_definitions(ExtensionAssociationTest PRIVATE
    LUMETRA_INSTALL_TREE_PATH="${LUMETRA_INSTALL_TREE}")
endif()
