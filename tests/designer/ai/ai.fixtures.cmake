# The AI docks' engine tests show the installation's chat page (resources/aitools/chat/); the
# chat dock's tests read the installation's catalog (resources/i18n/).
foreach(program IN ITEMS DesignBrowserEngineTest ChatConvDockFormTest)
  target_compile_definitions(${program} PRIVATE
    LUMETRA_RESOURCES_SOURCE_PATH="${CMAKE_SOURCE_DIR}/resources")
endforeach()
