# The system functions' test talks to the stand-in session manager of the session-end test
# (tests/platform/system) on a bus of its own.
add_dependencies(SystemFunctionsTest FakeLogin1)
target_compile_definitions(SystemFunctionsTest PRIVATE FAKE_LOGIN1="$<TARGET_FILE:FakeLogin1>")
# ... and shows its notifications on the notification tests' stand-in server
# (tests/platform/notifications).
add_dependencies(SystemFunctionsTest FakeNotifications)
target_compile_definitions(SystemFunctionsTest PRIVATE
  LUMETRA_FAKE_NOTIFICATIONS="$<TARGET_FILE:FakeNotifications>")
