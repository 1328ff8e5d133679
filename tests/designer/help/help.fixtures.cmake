# The documentation docks' engine tests show the pages of resources/ in the real engine and
# attack them from a local HTTP server.
find_package(Qt6 REQUIRED COMPONENTS Network WebEngineWidgets)
target_link_libraries(DocsDockEngineTest PRIVATE Qt6::Network Qt6::WebEngineWidgets)
target_compile_definitions(DocsDockEngineTest PRIVATE
  LUMETRA_RESOURCES_SOURCE_PATH="${CMAKE_SOURCE_DIR}/resources")
