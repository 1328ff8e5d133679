# Stages the complete installation tree in ${LUMETRA_INSTALL_TREE}, with the file names the
# programs look for (endings included). Programs whose targets write straight into the tree
# (Lumetra.exe, LumetraCLI.exe, Binaries/Win32/LumetraIcon.exe) are built there; everything else
# is copied or generated here by the target lumetra_install_tree, which is part of every build.
#
#   Lumetra.exe                             the designer (its own target)
#   LumetraCLI.exe                          the command-line compiler (its own target)
#   Binaries/Win64/LumetraRuntime.dll       the runtime host, Win64 build
#   Binaries/Win32/LumetraRuntime.dll       the runtime host, Win32 build
#   Binaries/Win64/WebView2Loader.dll       the engine loader library (target WebView2Loader)
#   Binaries/Win32/WebView2Loader.dll       the same library
#   Binaries/Win32/WebView2Installer.exe    the engine installer script
#   Binaries/Win32/LumetraIcon.exe          the icon changer (its own target)
#   I18n/Lumetra.i18n                       the catalog
#   Images/Apps.ico, Images/Projects.ico    default app icon, project file icon
#   Samples/                                copied from samples/
#   Help/<language>/, Help/docs.css, docs.js    the help pages (resources/help/, resources/docs/)
#   Help/en-US/bridge.html                      the bridge reference (LumetraBridgeReference)
#   Welcome/<language>/index.html, ...          the welcome page, with docs.css and docs.js
#   About/<language>/index.html, ...            the about page, with docs.css and docs.js
#   AITools/Chat/<language>/index.html, ...     the AI chat dock's page (resources/aitools/chat/)
#   Documents/License.txt, History.txt

# The targets whose files are staged as the two runtime builds (src/runtime/program/).
set(LUMETRA_RUNTIME_WIN64_TARGET LumetraRuntimeWin64)
set(LUMETRA_RUNTIME_WIN32_TARGET LumetraRuntimeWin32)

set(lumetra_tree ${LUMETRA_INSTALL_TREE})
set(lumetra_tree_outputs)

# Copies the file of `target` to `destination` (relative to the tree) whenever it changes.
function(lumetra_stage_target_file target destination)
  add_custom_command(
    OUTPUT ${lumetra_tree}/${destination}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${lumetra_tree}/${destination}
    DEPENDS ${target} $<TARGET_FILE:${target}>
    COMMENT "Staging ${destination}"
    VERBATIM)
  set(lumetra_tree_outputs ${lumetra_tree_outputs} ${lumetra_tree}/${destination} PARENT_SCOPE)
endfunction()

# Copies `source` to `destination` (relative to the tree) whenever it changes; the copy keeps
# the source's permissions (the installer script stays executable).
function(lumetra_stage_source_file source destination)
  add_custom_command(
    OUTPUT ${lumetra_tree}/${destination}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${lumetra_tree}/${destination}
    DEPENDS ${source}
    COMMENT "Staging ${destination}"
    VERBATIM)
  set(lumetra_tree_outputs ${lumetra_tree_outputs} ${lumetra_tree}/${destination} PARENT_SCOPE)
endfunction()

lumetra_stage_target_file(${LUMETRA_RUNTIME_WIN64_TARGET} Binaries/Win64/LumetraRuntime.dll)
lumetra_stage_target_file(${LUMETRA_RUNTIME_WIN32_TARGET} Binaries/Win32/LumetraRuntime.dll)
lumetra_stage_target_file(WebView2Loader Binaries/Win64/WebView2Loader.dll)
lumetra_stage_target_file(WebView2Loader Binaries/Win32/WebView2Loader.dll)
lumetra_stage_source_file(${CMAKE_SOURCE_DIR}/src/webview2installer/WebView2Installer.sh
                          Binaries/Win32/WebView2Installer.exe)
lumetra_stage_source_file(${CMAKE_SOURCE_DIR}/resources/documents/License.txt Documents/License.txt)
lumetra_stage_source_file(${CMAKE_SOURCE_DIR}/resources/documents/History.txt Documents/History.txt)

foreach(icon IN ITEMS Apps Projects)
  string(TOLOWER ${icon} artwork)
  add_custom_command(
    OUTPUT ${lumetra_tree}/Images/${icon}.ico
    COMMAND ${CMAKE_COMMAND} -E make_directory ${lumetra_tree}/Images
    COMMAND MakeMainIcon ${lumetra_tree}/Images/${icon}.ico ${artwork}
    DEPENDS MakeMainIcon
    COMMENT "Drawing Images/${icon}.ico"
    VERBATIM)
  list(APPEND lumetra_tree_outputs ${lumetra_tree}/Images/${icon}.ico)
endforeach()

# The documentation pages: one folder per language under each of Help, Welcome and About, with
# the pages' common style sheet and script beside the language folders.
set(lumetra_docs_commands)
foreach(docs IN ITEMS Help Welcome About)
  string(TOLOWER ${docs} docs_source)
  list(APPEND lumetra_docs_commands
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${lumetra_tree}/${docs}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/resources/${docs_source}
            ${lumetra_tree}/${docs}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/resources/docs/docs.css
            ${CMAKE_SOURCE_DIR}/resources/docs/docs.js ${lumetra_tree}/${docs})
endforeach()
# The AI chat dock's page, in the same way (a folder per language).
list(APPEND lumetra_docs_commands
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${lumetra_tree}/AITools/Chat
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/resources/aitools/chat
          ${lumetra_tree}/AITools/Chat)
# The help's page of the window.kvo bridge, made from the bridge's function table as
# docs/bridge.md is (src/browser/bridge/docs/).
list(APPEND lumetra_docs_commands
  COMMAND LumetraBridgeReference --html ${lumetra_tree}/Help/en-US/bridge.html)

# The samples and the documentation pages are copied afresh at every build (files removed from
# their sources leave the tree too), and so is the catalog.
add_custom_target(lumetra_install_tree ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${lumetra_tree}/Samples
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/samples ${lumetra_tree}/Samples
  ${lumetra_docs_commands}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${lumetra_tree}/I18n
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/resources/i18n/Lumetra.i18n
          ${lumetra_tree}/I18n/Lumetra.i18n
  DEPENDS ${lumetra_tree_outputs}
  COMMENT "Staging the samples, the documentation pages and the catalog"
  VERBATIM)

# The tree is complete only with the programs built straight into it.
foreach(program IN ITEMS LumetraCLI LumetraIcon Lumetra)
  if(TARGET ${program})
    add_dependencies(lumetra_install_tree ${program})
  endif()
endforeach()
