# The AI docks' engine tests show the installation's chat page (resources/aitools/chat/).
target_compile_definitions(DesignBrowserEngineTest PRIVATE
  LUMETRA_RESOURCES_SOURCE_PATH="${CMAKE_SOURCE_DIR}/resources")
