# The start-up tests append archives to the small placeholder stub.
add_dependencies(ExeZipLoaderTest LumetraRuntimePlaceholder lumetra_stub_resources)
