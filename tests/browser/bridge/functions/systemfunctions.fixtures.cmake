# The system functions' test talks to the stand-in session manager of the session-end test
# (tests/platform/system) on a bus of its own.
add_dependencies(SystemFunctionsTest FakeLogin1)
target_compile_definitions(SystemFunctionsTest PRIVATE FAKE_LOGIN1="$<TARGET_FILE:FakeLogin1>")
