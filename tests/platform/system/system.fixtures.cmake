# Fixtures of the system service tests.

# Engine loaders: one small shared library per behaviour of the version export.
set(LUMETRA_ENGINE_LOADER_FIXTURES NoExport Failure Empty NullVersion Version)
foreach(variant IN LISTS LUMETRA_ENGINE_LOADER_FIXTURES)
  string(REGEX REPLACE "([a-z])([A-Z])" "\\1_\\2" macro "${variant}")
  string(TOUPPER "${macro}" macro)
  set(target EngineLoaderFixture${variant})
  add_library(${target} MODULE ${CMAKE_CURRENT_LIST_DIR}/fixtures/EngineLoaderFixture.c)
  target_include_directories(${target} PRIVATE ${LUMETRA_LAYER_ROOT_platform})
  target_compile_definitions(${target} PRIVATE FIXTURE_${macro})
  set_target_properties(${target} PROPERTIES PREFIX "" C_STANDARD 11 AUTOMOC OFF C_VISIBILITY_PRESET hidden)
  add_dependencies(EngineLoaderTest ${target})
  target_compile_definitions(EngineLoaderTest PRIVATE
    ENGINE_LOADER_FIXTURE_${macro}="$<TARGET_FILE:${target}>")
endforeach()

# The window list test makes its windows with Xlib on a private X server (support/PrivateXServer.h,
# which speaks xcb).
find_package(X11 REQUIRED)
target_link_libraries(WindowTitlesTest PRIVATE X11::X11 X11::xcb)

# The session-end test talks to this stand-in session manager on a bus of its own.
add_executable(FakeLogin1 ${CMAKE_CURRENT_LIST_DIR}/fixtures/FakeLogin1.cpp)
target_link_libraries(FakeLogin1 PRIVATE Qt6::Core Qt6::DBus)
add_dependencies(SessionEndTest FakeLogin1)
target_compile_definitions(SessionEndTest PRIVATE FAKE_LOGIN1="$<TARGET_FILE:FakeLogin1>")
