# Writes a program's manual page (section 1) from its own --help and --version, so that the page
# and the help text are one text and cannot disagree. The help text is kept as it is laid out
# (a no-fill block), with the characters roff would read as requests or escapes escaped.
#
#   cmake -DPROGRAM=path -DNAME=name -DSUMMARY="one line" -DOUTPUT=name.1 -P help-to-man.cmake
foreach(setting PROGRAM NAME SUMMARY OUTPUT)
  if(NOT DEFINED ${setting})
    message(FATAL_ERROR "help-to-man.cmake: ${setting} is not set")
  endif()
endforeach()

function(program_says option result)
  execute_process(COMMAND ${PROGRAM} ${option} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR text STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} ${option} ended with ${status} and printed nothing usable")
  endif()
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# Backslashes become \e, hyphens \- (a minus sign, as options are typed), and a line that
# starts with a dot or an apostrophe gets \& in front so roff does not take it for a request.
function(roff_escaped text result)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "\n([.'])" "\n\\\\&\\1" text "\n${text}")
  string(SUBSTRING "${text}" 1 -1 text)
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

program_says(--help help)
program_says(--version version)
string(STRIP "${version}" version)
roff_escaped("${help}" help)
roff_escaped("${SUMMARY}" summary)
string(TOUPPER "${NAME}" title)
file(WRITE "${OUTPUT}"
  ".TH ${title} 1 \"\" \"${version}\" \"User Commands\"\n"
  ".SH NAME\n${NAME} \\- ${summary}\n"
  ".SH DESCRIPTION\n.nf\n${help}.fi\n")
