# The designer's desktop test runs the staged designer from the installation tree and reads the
# screen's pixels over X11 itself.
if(TARGET DesignerDesktopTest)
  add_dependencies(DesignerDesktopTest lumetra_install_tree Lumetra)
  target_compile_definitions(DesignerDesktopTest PRIVATE
    LUMETRA_INSTALL_TREE_PATH="${LUMETRA_INSTALL_TREE}")
  target_link_libraries(DesignerDesktopTest PRIVATE X11::xcb)
endif()
