# The layers depend downwards only, and the build enforces it:
#
#   platform (src/platform; its engine library src/platform/webview)
#     <- shared (src/shared) <- browser (src/browser) <- runtime (src/runtime)
#     <- the programs on top (cli, iconchanger, webview2loader)
#   shared <- ai (src/ai, the AI clients; it stands on neither the browser nor the runtime host)
#   browser, ai <- designer (src/designer, without its program folder; it does not stand on
#     runtime)
#
# Inside the designer the folders depend downwards only too, in the order of
# LUMETRA_DESIGNER_FOLDERS below: each folder is a library of its own (lumetra_designer_<folder>)
# with a root of its own, standing on the folders before it; program/ is the program on top.
#
# Headers are included by their layer's name ("platform/...", "shared/..."). No target puts src/
# itself on its include path: each layer has an include root of its own in the build folder,
# holding one symbolic link named after the layer to the layer's source folder, and a library's
# public include folder is its own root. A target therefore finds the headers of the layers it
# links (its own and those below) and no others, so an include that climbs fails to build.
# The engine library's root holds platform/webview, which the platform library's root lacks.
#
# The tests' own helpers (tests/<layer>/...h, tests/support/...) have roots of the same kind,
# given to the test programs by tests/CMakeLists.txt.
#
#   lumetra_layer_root(<name> <folder> <link> [EXCLUDE <entry>...])
#       makes the root ${LUMETRA_LAYERS_DIR}/<name>, in which the path <link> shows <folder>,
#       and sets LUMETRA_LAYER_ROOT_<name> (a variable seen by every folder below the caller's).
#       With EXCLUDE, <link> is a folder of links, one to each entry of <folder> but those
#       named.
#
# The roots are made afresh at every configure; a root of links to entries is globbed so that
# the build runs CMake again when an entry of its folder comes or goes.

set(LUMETRA_LAYERS_DIR ${CMAKE_BINARY_DIR}/layers)

function(lumetra_layer_root name folder link)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "EXCLUDE")
  set(root ${LUMETRA_LAYERS_DIR}/${name})
  # Removes the links only, never what they point to.
  file(REMOVE_RECURSE ${root})
  if(arg_EXCLUDE)
    file(MAKE_DIRECTORY ${root}/${link})
    file(GLOB entries CONFIGURE_DEPENDS RELATIVE ${folder} LIST_DIRECTORIES true ${folder}/*)
    list(REMOVE_ITEM entries ${arg_EXCLUDE})
    foreach(entry IN LISTS entries)
      file(CREATE_LINK ${folder}/${entry} ${root}/${link}/${entry} SYMBOLIC)
    endforeach()
  else()
    get_filename_component(parent ${root}/${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${folder} ${root}/${link} SYMBOLIC)
  endif()
  set(LUMETRA_LAYER_ROOT_${name} ${root} PARENT_SCOPE)
endfunction()

# The sources' roots, one per library.
lumetra_layer_root(platform ${CMAKE_SOURCE_DIR}/src/platform platform EXCLUDE webview)
lumetra_layer_root(webview ${CMAKE_SOURCE_DIR}/src/platform/webview platform/webview)
foreach(layer IN ITEMS shared browser runtime cli iconchanger ai)
  lumetra_layer_root(${layer} ${CMAKE_SOURCE_DIR}/src/${layer} ${layer})
endforeach()
# The designer's folders, lowest first: the pieces several areas share (widgets), the dock site,
# the small dialogs, the highlighters and the code editor, the app preview, the documentation
# docks, the AI docks, the open apps, the batch files, the release check, the main form.
# A folder's root shows "designer/<folder>" only; its library links the folder before it.
set(LUMETRA_DESIGNER_FOLDERS widgets docking forms editor preview help ai project batch release
    main)
foreach(folder IN LISTS LUMETRA_DESIGNER_FOLDERS)
  lumetra_layer_root(designer_${folder} ${CMAKE_SOURCE_DIR}/src/designer/${folder}
                     designer/${folder})
endforeach()
