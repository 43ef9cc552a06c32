# Turns the manual page's scdoc source into the page, compressed as Debian
# keeps manual pages (gzip -9, no name or time inside, so builds repeat). The
# line "@OPTIONS@" of the source is replaced by the options section made from
# the option table.
# Run with -DSCDOC=... -DSOURCE=... [-DOPTIONS=...] -DPAGE=... (PAGE: the .gz to make).
cmake_policy(VERSION 3.20)
string(REGEX REPLACE "\\.gz$" "" plain "${PAGE}")
file(READ "${SOURCE}" source)
# A page without an options table (Pixelpress's) is given no OPTIONS.
if(DEFINED OPTIONS)
    file(READ "${OPTIONS}" options)
    string(REPLACE "@OPTIONS@\n" "${options}" source "${source}")
endif()
set(complete "${plain}.scd")
file(WRITE "${complete}" "${source}")
execute_process(COMMAND "${SCDOC}" INPUT_FILE "${complete}" OUTPUT_FILE "${plain}" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "scdoc could not make ${plain} from ${SOURCE}")
endif()
# No word is broken across lines: option and value names are copied from the
# page as they stand. (scdoc's own ".nh" comes before ".TH", which turns
# hyphenation back on.)
file(READ "${plain}" text)
string(REGEX REPLACE "(\n\\.TH [^\n]*\n)" "\\1.nh\n" text "${text}")
file(WRITE "${plain}" "${text}")
execute_process(COMMAND gzip -9 -n -c "${plain}" OUTPUT_FILE "${PAGE}" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "gzip could not compress ${plain}")
endif()
