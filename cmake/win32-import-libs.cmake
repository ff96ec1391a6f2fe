# Writes a DLL's import libraries with the MinGW tools, run as
#   cmake -DNM=.. -DDLLTOOL=.. -DOBJECTS="a.obj|b.obj" -DEXPORTS=names.txt
#         -DDLL=Pexan.dll -DDEF=Pexan-imports.def -DOUTPUTS="libPexan.dll.a|Pexan.lib"
#         -P win32-import-libs.cmake
# The DLL exports plain names. On 32-bit Windows a __stdcall caller refers
# to name@N (N: bytes of arguments), so the import libraries must map
# _name@N to the plain name; N is read from the compiled objects. Every
# output gets the same content: the MinGW and the MSVC linker both read it.
foreach(v NM DLLTOOL OBJECTS EXPORTS DLL DEF OUTPUTS)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "win32-import-libs: ${v} not given")
  endif()
endforeach()
string(REPLACE "|" ";" objects "${OBJECTS}")
string(REPLACE "|" ";" outputs "${OUTPUTS}")
file(STRINGS ${EXPORTS} names)

execute_process(COMMAND ${NM} -g --defined-only ${objects}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "win32-import-libs: ${NM} failed")
endif()

set(lines "")
foreach(name IN LISTS names)
  if(name STREQUAL "")
    continue()
  endif()
  # "00000000 T _open_reader@12" on i686, "... T open_reader" on x86-64.
  if(symbols MATCHES "[ \t]T _?${name}(@[0-9]+)?\n")
    string(APPEND lines "  ${name}${CMAKE_MATCH_1}\n")
  else()
    message(FATAL_ERROR "win32-import-libs: ${name} is not defined in the objects")
  endif()
endforeach()
file(WRITE ${DEF} "LIBRARY ${DLL}\nEXPORTS\n${lines}")

foreach(out IN LISTS outputs)
  # -k: import by the plain name, without @N.
  execute_process(COMMAND ${DLLTOOL} -k -d ${DEF} -D ${DLL} -l ${out} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "win32-import-libs: ${DLLTOOL} failed for ${out}")
  endif()
endforeach()
