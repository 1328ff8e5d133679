# A helper program that the single-instance tests start several times, as first and later
# starts of one program.
add_executable(AppInstancesFixture ${CMAKE_CURRENT_LIST_DIR}/AppInstancesFixture.cpp)
target_link_libraries(AppInstancesFixture PRIVATE lumetra_platform)
add_dependencies(AppInstancesTest AppInstancesFixture)
target_compile_definitions(AppInstancesTest PRIVATE
  LUMETRA_APP_INSTANCES_FIXTURE="$<TARGET_FILE:AppInstancesFixture>")
