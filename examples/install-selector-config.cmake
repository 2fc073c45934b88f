# Run by cmake --install (and by CPack): writes the selector's example configuration with the
# drill program's installed path in its key line, in place of the path into the build tree.
# The file stays Shift-JIS with CR LF: only the ASCII path is replaced, byte for byte.
set(build_program "../../drill/pavocai")
if(IS_ABSOLUTE "${PAVO_BINDIR}")
  set(installed_program "${PAVO_BINDIR}/pavocai")
else()
  set(installed_program "${CMAKE_INSTALL_PREFIX}/${PAVO_BINDIR}/pavocai")
endif()
# sed rather than file(READ), which drops the CRs.
execute_process(COMMAND grep -q -F "${build_program}" "${PAVO_SELECTOR_CONFIG}" RESULT_VARIABLE found)
if(NOT found EQUAL 0)
  message(FATAL_ERROR "${PAVO_SELECTOR_CONFIG} does not start ${build_program}")
endif()
set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${PAVO_DATADIR}/examples/selector/KLUSEL.CFG")
message(STATUS "Installing: ${target}")
execute_process(COMMAND sed "s|${build_program}|${installed_program}|" INPUT_FILE "${PAVO_SELECTOR_CONFIG}"
                OUTPUT_FILE "${target}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot write ${target}")
endif()
