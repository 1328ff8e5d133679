# The designer's desktop test runs the staged designer from the installation tree, reads the
# screen's pixels over X11 itself and types and clicks into the designer's window with xdotool
# (without it the tests that need it fail saying so).
find_program(LUMETRA_XDOTOOL xdotool)
if(TARGET DesignerDesktopTest)
  add_dependencies(DesignerDesktopTest lumetra_install_tree Lumetra)
  target_compile_definitions(DesignerDesktopTest PRIVATE
    LUMETRA_INSTALL_TREE_PATH="${LUMETRA_INSTALL_TREE}" LUMETRA_XDOTOOL="${LUMETRA_XDOTOOL}")
  target_link_libraries(DesignerDesktopTest PRIVATE X11::xcb)
endif()
