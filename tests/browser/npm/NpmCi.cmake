# Installs the packages that package-lock.json pins into TARGET with `npm ci`, without their
# install scripts. On success it leaves TARGET/installed.stamp; on failure it says why and
# leaves none, so the next build tries again and the tests that run the apps fail, naming the
# files they lack.
#   cmake -DNPM=<npm> -DSOURCE=<folder of package.json> -DTARGET=<folder> -P NpmCi.cmake
file(REMOVE ${TARGET}/installed.stamp)
if(NOT NPM)
  message(WARNING "npm is not installed (Debian package npm): the apps from npm are missing")
  return()
endif()
file(MAKE_DIRECTORY ${TARGET})
file(COPY ${SOURCE}/package.json ${SOURCE}/package-lock.json DESTINATION ${TARGET})
execute_process(COMMAND ${NPM} ci --ignore-scripts --no-audit --no-fund --loglevel=error
                WORKING_DIRECTORY ${TARGET} RESULT_VARIABLE result OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(WARNING "npm ci failed (${result}): the apps from npm are missing\n${output}")
  return()
endif()
file(TOUCH ${TARGET}/installed.stamp)
