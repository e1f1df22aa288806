# Writes karvola.1.gz and karvola-cli.1.gz from the programs' own --help and --version, with
# the hand-written sections of packaging/man, and for karvola-cli each command's --help.
#   cmake -DHELP2MAN=... -DGZIP=... -DAPP=<Karvola> -DCLI=<karvola-cli> -DINCLUDES=<packaging/man>
#         -DOUT=<folder> -DDATE=<YYYY-MM-DD> -P ManPages.cmake
# Without APP only karvola-cli's page is written (the test that compares it with the program).
foreach(var HELP2MAN GZIP CLI INCLUDES OUT DATE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

# The pages carry the release date, not the build's, so that every build writes the same bytes.
execute_process(COMMAND date -u -d "${DATE}" +%s OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
set(ENV{LC_ALL} C.UTF-8)

# karvola-cli: one subsection per command its --help lists, from the command's own help.
set(cliInclude ${OUT}/karvola-cli.h2m)
file(READ ${INCLUDES}/karvola-cli.h2m text)
string(APPEND text "\n[COMMANDS]\n")
execute_process(COMMAND ${CLI} --help OUTPUT_VARIABLE usage COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "\nCommands:\n(  [^\n]*\n)+" listing "${usage}")
string(REGEX MATCHALL "\n  [a-z-]+" commands "${listing}")
list(TRANSFORM commands REPLACE "^\n  " "")
if(NOT commands)
  message(FATAL_ERROR "karvola-cli --help lists no commands: ${usage}")
endif()
foreach(command ${commands})
  execute_process(COMMAND ${CLI} ${command} --help OUTPUT_VARIABLE help COMMAND_ERROR_IS_FATAL ANY)
  if(NOT help MATCHES "^usage: karvola-cli ([^\n]*)\n\n?")
    message(FATAL_ERROR "karvola-cli ${command} --help gives no usage line: ${help}")
  endif()
  set(synopsis "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^usage: karvola-cli [^\n]*\n\n?" "" body "${help}")
  string(REPLACE "\\" "\\\\" body "${body}")
  # A line starting with a dot or an apostrophe would be read as a request.
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" body "${body}")
  string(REGEX REPLACE "\n\n+" "\n.PP\n" body "${body}")
  string(APPEND text ".TP\n.B ${synopsis}\n${body}\n")
endforeach()
file(WRITE ${cliInclude} "${text}")

set(pages "karvola-cli:${CLI}:${cliInclude}")
if(DEFINED APP)
  list(PREPEND pages "karvola:${APP}:${INCLUDES}/karvola.h2m")
endif()
foreach(page ${pages})
  string(REPLACE ":" ";" page "${page}")
  list(GET page 0 name)
  list(GET page 1 program)
  list(GET page 2 include)
  execute_process(COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 --include=${include}
                          --output=${OUT}/${name}.1 ${program}
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${GZIP} -9nf ${OUT}/${name}.1 COMMAND_ERROR_IS_FATAL ANY)
endforeach()
