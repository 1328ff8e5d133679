# The browser form's tests drive widgets with the Qt test helpers.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(BrowserFormTest PRIVATE Qt6::Test)
