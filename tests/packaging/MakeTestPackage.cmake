# Makes the Debian package anew for the tests that look into it.
# Run with -DCPACK=... -DCONFIG=<CPackConfig.cmake> -DFOLDER=<where the .deb goes>.
file(REMOVE_RECURSE "${FOLDER}")
execute_process(COMMAND "${CPACK}" -G DEB -B "${FOLDER}" --config "${CONFIG}" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cpack could not make the package")
endif()
