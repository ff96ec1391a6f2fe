# Runs the S-box generator's three-input mode on the two-input header and
# compares its output with the committed three-input header.
execute_process(COMMAND ${GEN} --ternary ${TWO_INPUT} OUTPUT_FILE ${OUT} ERROR_VARIABLE counts RESULT_VARIABLE rc)
message("${counts}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "generator failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${EXPECT} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${EXPECT} is not what the generator writes (see ${OUT})")
endif()
