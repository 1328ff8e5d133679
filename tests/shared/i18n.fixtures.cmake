# The console program whose real processes the localisation and installation check tests run.
add_executable(i18n_console_fixture ${CMAKE_CURRENT_LIST_DIR}/fixtures/i18n/I18nFixture.cpp)
target_link_libraries(i18n_console_fixture PRIVATE lumetra_shared)
foreach(test_program IN ITEMS I18nModuleTest RequisitesModuleTest)
  add_dependencies(${test_program} i18n_console_fixture)
  target_compile_definitions(${test_program} PRIVATE
    LUMETRA_I18N_FIXTURE="$<TARGET_FILE:i18n_console_fixture>")
endforeach()
