# Runs COMMAND (a ;-list) and passes only when it exits non-zero with a message on the
# standard error stream that matches EXPECT. A crash does not count as a clean failure.
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
if(rc EQUAL 0)
  message(FATAL_ERROR "expected a failure, but the command succeeded")
endif()
if(NOT rc MATCHES "^[0-9]+$")
  message(FATAL_ERROR "the command did not exit cleanly: ${rc}")
endif()
if(NOT err MATCHES "${EXPECT}")
  message(FATAL_ERROR "message \"${err}\" does not match \"${EXPECT}\"")
endif()
