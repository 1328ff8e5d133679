# Third-party web apps from npm that the engine tests run as apps, installed as
# package-lock.json pins them (see NpmCi.cmake) into the build folder.
find_program(LUMETRA_NPM npm)
set(LUMETRA_NPM_APPS_DIR ${CMAKE_BINARY_DIR}/tests/npm-apps)
add_custom_command(
  OUTPUT ${LUMETRA_NPM_APPS_DIR}/installed.stamp
  COMMAND ${CMAKE_COMMAND} -DNPM=${LUMETRA_NPM} -DSOURCE=${CMAKE_CURRENT_LIST_DIR}
          -DTARGET=${LUMETRA_NPM_APPS_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/NpmCi.cmake
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/package.json ${CMAKE_CURRENT_LIST_DIR}/package-lock.json
          ${CMAKE_CURRENT_LIST_DIR}/NpmCi.cmake
  COMMENT "npm ci: the apps from npm for the tests")
add_custom_target(lumetra_npm_apps DEPENDS ${LUMETRA_NPM_APPS_DIR}/installed.stamp)
foreach(test IN ITEMS RuntimeEndToEndTest AppIndexDockFormTest)
  add_dependencies(${test} lumetra_npm_apps)
  target_compile_definitions(${test} PRIVATE
    LUMETRA_NPM_APPS="${LUMETRA_NPM_APPS_DIR}/node_modules")
endforeach()
