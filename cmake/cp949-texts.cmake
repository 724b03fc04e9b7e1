# Makes the CP949 form of every text from src/texts.cc, where each Korean text
# is written once in UTF-8: cmake -DICONV=... -DSOURCE=src/texts.cc
# -DOUTPUT=.../texts_cp949.h -P cp949-texts.cmake
#
# iconv converts the whole file; each byte beyond ASCII becomes a \x escape,
# and the first argument of each RENUMBER_TEXT(name, korean, english) becomes
# the string cp949::name of the header written.

foreach(var ICONV SOURCE OUTPUT)
  if(NOT ${var})
    message(FATAL_ERROR "cp949-texts.cmake: -D${var}=... is missing")
  endif()
endforeach()

execute_process(COMMAND "${ICONV}" -f UTF-8 -t CP949 "${SOURCE}"
  OUTPUT_FILE "${OUTPUT}.cp949"
  RESULT_VARIABLE status
  ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  string(STRIP "${error}" error)
  message(FATAL_ERROR "${SOURCE}: iconv cannot write it in CP949: ${error}")
endif()
file(READ "${OUTPUT}.cp949" hex HEX)
file(REMOVE "${OUTPUT}.cp949")

# The character of each ASCII byte. A list holds neither ';' nor unpaired
# brackets, so these three stand in for the control characters 1 to 3 until
# the header is written.
foreach(code RANGE 1 127)
  set(char_code ${code})
  if(code EQUAL 59)
    set(char_code 1)
  elseif(code EQUAL 91)
    set(char_code 2)
  elseif(code EQUAL 93)
    set(char_code 3)
  endif()
  string(ASCII ${char_code} char)
  math(EXPR byte "${code}" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "" byte "${byte}")
  string(LENGTH "${byte}" length)
  if(length EQUAL 1)
    set(byte "0${byte}")
  endif()
  set("char_${byte}" "${char}")
endforeach()

# The file in ASCII: a byte beyond it as \xHH, and a literal split after the
# escape where a hex digit follows, which would otherwise join it.
string(REGEX MATCHALL ".." bytes "${hex}")
set(ascii "")
set(after_escape FALSE)
foreach(byte IN LISTS bytes)
  if(byte MATCHES "^[89a-f]")
    string(TOUPPER "${byte}" upper)
    string(APPEND ascii "\\x${upper}")
    set(after_escape TRUE)
  else()
    if(after_escape AND byte MATCHES "^(3[0-9]|4[1-6]|6[1-6])$")
      string(APPEND ascii "\"\"")
    endif()
    string(APPEND ascii "${char_${byte}}")
    set(after_escape FALSE)
  endif()
endforeach()

set(literal "\"([^\"\\\\]|\\\\.)*\"")
set(literals "${literal}([ \t\r\n]*${literal})*")
# A definition starts its line, which no comment's mention of one does.
string(REGEX MATCHALL "\nRENUMBER_TEXT\\([a-z0-9_]+,[ \t\r\n]*${literals}" texts "${ascii}")
set(header "// Made by the build from src/texts.cc (cmake/cp949-texts.cmake): the
// Korean of each text in CP949.
#pragma once

namespace renumber {
namespace text {
namespace cp949 {

")
foreach(text IN LISTS texts)
  string(REGEX REPLACE "^\nRENUMBER_TEXT\\(([a-z0-9_]+),[ \t\r\n]*" "constexpr char \\1[] =\n    " text "${text}")
  string(APPEND header "${text};\n")
endforeach()
string(APPEND header "
}  // namespace cp949
}  // namespace text
}  // namespace renumber
")
string(ASCII 1 semicolon)
string(ASCII 2 open)
string(ASCII 3 close)
string(REPLACE "${semicolon}" ";" header "${header}")
string(REPLACE "${open}" "[" header "${header}")
string(REPLACE "${close}" "]" header "${header}")
file(WRITE "${OUTPUT}.new" "${header}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${OUTPUT}.new" "${OUTPUT}")
file(REMOVE "${OUTPUT}.new")
