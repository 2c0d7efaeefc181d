# Run by `cmake --install` after the files are in place: writes the desktop entry naming the
# program under the install's own prefix (which `--prefix` may change), then brings the prefix's
# desktop and MIME databases up to date where their tools exist, so that the file manager opens
# ".tvl" documents with the program. TAVELIN_SOURCE_DIR and TAVELIN_BINDIR/DATADIR come from the
# install rules.

set(share "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${TAVELIN_DATADIR}")
set(program "${CMAKE_INSTALL_PREFIX}/${TAVELIN_BINDIR}/tavelin")

# The program as one quoted argument of an Exec key: inside the quotes a backslash, a double quote,
# a backquote and a dollar sign are escaped with a backslash, and the string rules then double
# every backslash; a percent sign, a field code's mark, is doubled.
string(REPLACE "\\" "\\\\\\\\" quoted "${program}")
foreach(character "\"" "`" "$")
  string(REPLACE "${character}" "\\\\${character}" quoted "${quoted}")
endforeach()
string(REPLACE "%" "%%" quoted "${quoted}")

file(READ "${TAVELIN_SOURCE_DIR}/resources/linux/com.tavelin.desktop.in" entry)
string(REPLACE "@PROGRAM@" "${quoted}" entry "${entry}")
message(STATUS "Installing: ${share}/applications/com.tavelin.desktop")
file(WRITE "${share}/applications/com.tavelin.desktop" "${entry}")

foreach(tool_and_folder "update-desktop-database;applications" "update-mime-database;mime")
  list(GET tool_and_folder 0 tool)
  list(GET tool_and_folder 1 folder)
  find_program(found_${tool} ${tool})
  if(found_${tool})
    execute_process(COMMAND "${found_${tool}}" "${share}/${folder}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(WARNING "${tool} ${share}/${folder} failed: ${result}")
    endif()
  else()
    message(WARNING "${tool} is missing: install it (scripts/install-deps.sh) so that the desktop finds the program")
  endif()
endforeach()
