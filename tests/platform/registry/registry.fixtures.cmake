# A helper program that the registry store tests start several times at once.
add_executable(RegistryWriterFixture ${CMAKE_CURRENT_LIST_DIR}/RegistryWriterFixture.cpp)
target_link_libraries(RegistryWriterFixture PRIVATE lumetra_platform)
add_dependencies(RegistryStoreTest RegistryWriterFixture)
target_compile_definitions(RegistryStoreTest PRIVATE
  LUMETRA_REGISTRY_WRITER_FIXTURE="$<TARGET_FILE:RegistryWriterFixture>")
