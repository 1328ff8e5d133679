# The notification tests talk to this stand-in notification server on a bus of their own.
add_executable(FakeNotifications ${CMAKE_CURRENT_LIST_DIR}/fixtures/FakeNotifications.cpp)
target_link_libraries(FakeNotifications PRIVATE Qt6::Core Qt6::DBus)
add_dependencies(NotificationsTest FakeNotifications)
target_compile_definitions(NotificationsTest PRIVATE
  LUMETRA_FAKE_NOTIFICATIONS="$<TARGET_FILE:FakeNotifications>")
