# The start-up tests append archives to the small placeholder stub.
add_dependencies(ExeZipLoaderTest LumetraRuntimePlaceholder lumetra_stub_resources)
find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
target_link_libraries(ExeZipLoaderTest PRIVATE Qt6::Test)

# The end-to-end tests run compiled apps made of the real runtime host, and of this test host:
# the same start-up and main window, with the user's part played through its environment.
add_executable(RuntimeTestHost ${CMAKE_CURRENT_LIST_DIR}/fixtures/RuntimeTestHost.cpp)
target_link_libraries(RuntimeTestHost PRIVATE lumetra_runtime Qt6::Test)
target_link_options(RuntimeTestHost PRIVATE -s)
set_target_properties(RuntimeTestHost PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/runtime)
lumetra_add_stub_resources(RuntimeTestHost)

# An engine loader that finds the engine once the file named by LUMETRA_TEST_ENGINE_MARKER
# exists (the fake installer makes it).
add_library(EngineLoaderFixtureMarker MODULE ${CMAKE_CURRENT_LIST_DIR}/fixtures/MarkerEngineLoader.c)
target_include_directories(EngineLoaderFixtureMarker PRIVATE ${LUMETRA_LAYER_ROOT_platform})
set_target_properties(EngineLoaderFixtureMarker PROPERTIES PREFIX "" C_STANDARD 11 AUTOMOC OFF
                      C_VISIBILITY_PRESET hidden)

foreach(test IN ITEMS RuntimeEndToEndTest RuntimeDesktopTest RuntimeBuildsTest)
  add_dependencies(${test} RuntimeTestHost EngineLoaderFixtureMarker LumetraRuntimeWin64
                   LumetraRuntimeWin32 WebView2Loader lumetra_install_tree LumetraCLI)
  target_compile_definitions(${test} PRIVATE
    RUNTIME_TEST_HOST="$<TARGET_FILE:RuntimeTestHost>"
    RUNTIME_WIN64="$<TARGET_FILE:LumetraRuntimeWin64>"
    RUNTIME_WIN32="$<TARGET_FILE:LumetraRuntimeWin32>"
    ENGINE_LOADER="$<TARGET_FILE:WebView2Loader>"
    MARKER_ENGINE_LOADER="$<TARGET_FILE:EngineLoaderFixtureMarker>"
    INSTALL_TREE="${LUMETRA_INSTALL_TREE}")
endforeach()
# The desktop test reads the screen's pixels over X11 itself.
target_link_libraries(RuntimeDesktopTest PRIVATE X11::xcb)

# The main window tests run the browser engine in the test process.
add_dependencies(MainFormTest LumetraRuntimePlaceholder lumetra_stub_resources)

# The end-to-end tests show notifications on the notification tests' stand-in server
# (tests/platform/notifications) on a bus of their own.
add_dependencies(RuntimeEndToEndTest FakeNotifications)
target_compile_definitions(RuntimeEndToEndTest PRIVATE
  LUMETRA_FAKE_NOTIFICATIONS="$<TARGET_FILE:FakeNotifications>")
