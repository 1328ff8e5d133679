# The compile tests build apps with the placeholder runtime host as the installation's runtime
# builds.
add_dependencies(AppCompileRoadTest LumetraRuntimePlaceholder lumetra_stub_resources)
