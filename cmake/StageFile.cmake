# Copies SOURCE to DESTINATION when SOURCE exists; otherwise writes an empty DESTINATION unless
# one is there already. Used for tree files whose source may not exist yet.
#   cmake -DSOURCE=<file> -DDESTINATION=<file> -P StageFile.cmake
if(EXISTS "${SOURCE}")
  file(COPY_FILE "${SOURCE}" "${DESTINATION}" ONLY_IF_DIFFERENT)
elseif(NOT EXISTS "${DESTINATION}")
  get_filename_component(folder "${DESTINATION}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(WRITE "${DESTINATION}" "")
endif()
