# The browser form's tests drive widgets with the Qt test helpers; the engine tests also look
# at the engine's own view and serve pages from a local HTTP server.
find_package(Qt6 REQUIRED COMPONENTS Test Network WebEngineWidgets)
target_link_libraries(BrowserFormTest PRIVATE Qt6::Test)
target_link_libraries(BrowserFormEngineTest PRIVATE Qt6::Test Qt6::Network Qt6::WebEngineWidgets)
# The origin tests attack the app's browser from a local HTTP server.
target_link_libraries(OriginRuleTest PRIVATE Qt6::Network Qt6::WebEngineWidgets)
# The fetch tests serve a site of another origin from a local HTTP server.
target_link_libraries(AppFetchTest PRIVATE Qt6::Network)
