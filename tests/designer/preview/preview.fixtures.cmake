# The preview's tests look at the engine's own view and attack the preview from a local HTTP
# server.
find_package(Qt6 REQUIRED COMPONENTS Test Network WebEngineWidgets)
target_link_libraries(AppIndexDockFormTest PRIVATE Qt6::Test Qt6::Network Qt6::WebEngineWidgets)
