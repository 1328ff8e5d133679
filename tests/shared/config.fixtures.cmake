# The program whose real process the lifetime tests start and end.
add_executable(config_lifetime_fixture
               ${CMAKE_CURRENT_LIST_DIR}/fixtures/lifetime/ProgramLifetimeFixture.cpp)
target_link_libraries(config_lifetime_fixture PRIVATE lumetra_shared)
add_dependencies(ProgramLifetimeTest config_lifetime_fixture)
target_compile_definitions(ProgramLifetimeTest PRIVATE
  LUMETRA_LIFETIME_FIXTURE="$<TARGET_FILE:config_lifetime_fixture>")
