# Runs the crashing unit-test program (CrashingProgram.cpp) and checks that the crash fails it at
# once, with the crash in its log. A debugger that holds crashed programs would keep every
# crashing unit test running until ctest's timeout; the bound here only says "not held".
#   cmake -DPROGRAM=<the program> -DEMULATOR=<what runs it> -DBOUND_SECONDS=<n> -P CrashFailsFast.cmake
foreach(setting PROGRAM EMULATOR BOUND_SECONDS)
  if(NOT DEFINED ${setting})
    message(FATAL_ERROR "${setting} is not set")
  endif()
endforeach()

execute_process(
    COMMAND ${EMULATOR} "${PROGRAM}" --gtest_color=no
    TIMEOUT ${BOUND_SECONDS}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors)
message("The crashing program's output:\n${output}\nIts error output:\n${errors}\nIts result: ${result}")

set(problems "")
if(NOT result MATCHES "^-?[0-9]+$")
  list(APPEND problems "it did not end within ${BOUND_SECONDS} s (${result}): something holds crashed programs")
elseif(result EQUAL 0)
  list(APPEND problems "it ended with exit code 0, as if its test had passed")
endif()
if(NOT output MATCHES "\\[ RUN      \\] CrashProbe\\.ReadsThroughNullAfterAFailedExpectation")
  list(APPEND problems "its output does not show the test that crashed")
endif()
if(output MATCHES "\\[       OK \\]|\\[  PASSED  \\]|not reached")
  list(APPEND problems "its output shows the test going on after the crash")
endif()
# NOTE: Wine writes this line on the standard error of a program that an exception ends.
if(NOT errors MATCHES "Unhandled page fault on read access to 0+ ")
  list(APPEND problems "its error output does not show the crash")
endif()
if(problems)
  list(JOIN problems "; " text)
  message(FATAL_ERROR "The crash did not fail the test program at once: ${text}")
endif()
