# Compiles the help book: cmake -DCHMCMD=... -DBOOK=<sources> -DWORK=<folder>
# -DHELP_FILE=<.chm> -P BuildHelpFile.cmake. chmcmd writes beside the project
# file, so the sources are copied to a folder of the build first.
file(REMOVE_RECURSE ${WORK})
file(COPY ${BOOK}/ DESTINATION ${WORK})
execute_process(COMMAND ${CHMCMD} --verbosity 1 Pixelpress.hhp
    WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT EXISTS ${WORK}/Pixelpress.chm)
    message(FATAL_ERROR "chmcmd failed (${result}):\n${output}")
endif()
# A link to a page the book lacks is only a warning to chmcmd; here it fails.
if(output MATCHES "Warning:")
    message(FATAL_ERROR "chmcmd:\n${output}")
endif()
file(COPY_FILE ${WORK}/Pixelpress.chm ${HELP_FILE})
