# The start-up tests append archives to the small placeholder stub.
add_dependencies(ExeZipLoaderTest LumetraRuntimePlaceholder lumetra_stub_resources)
find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
target_link_libraries(ExeZipLoaderTest PRIVATE Qt6::Test)
