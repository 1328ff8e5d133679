# The desktop test of the app options runs their window test in a program of its own on a private
# X server with a window manager.
add_executable(WindowPreviewProbe ${CMAKE_CURRENT_LIST_DIR}/fixtures/WindowPreviewProbe.cpp)
target_link_libraries(WindowPreviewProbe PRIVATE lumetra_designer)
add_dependencies(AppOptionsDesktopTest WindowPreviewProbe)
target_compile_definitions(AppOptionsDesktopTest PRIVATE
  WINDOW_PREVIEW_PROBE="$<TARGET_FILE:WindowPreviewProbe>")
