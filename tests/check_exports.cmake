# Checks that a plug-in's dynamic symbol table defines exactly its four entry symbols: the
# two makeFactory_sve256 instantiations of its element type and the two pointer objects.
# Usage: cmake -DNM=<nm> -DLIBRARY=<.so> -DBITS=<16|32|64> -P check_exports.cmake
set(type_code_16 DF16_)
set(type_code_32 f)
set(type_code_64 d)
set(t ${type_code_${BITS}})
set(tail "EESt10unique_ptrINS0_7FactoryIT_T0_T1_EESt14default_deleteISA_EERKNS_13ConfigurationE")
set(expected
  "_ZN4zelk3fft3seq18makeFactory_sve256I${t}St7complexI${t}ES4_${tail}"
  "_ZN4zelk3fft3seq18makeFactory_sve256I${t}${t}St7complexI${t}E${tail}"
  "zelk_fft_seq_makeFactory_sve256_fp${BITS}_cc"
  "zelk_fft_seq_makeFactory_sve256_fp${BITS}_rc")

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(defined)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] +" "" name "${line}")
  list(APPEND defined "${name}")
endforeach()

list(SORT defined)
list(SORT expected)
if(NOT defined STREQUAL expected)
  list(JOIN defined "\n  " got)
  list(JOIN expected "\n  " want)
  message(FATAL_ERROR "${LIBRARY} exports\n  ${got}\nbut should export exactly\n  ${want}")
endif()
message(STATUS "${LIBRARY}: exactly the four entry symbols")
