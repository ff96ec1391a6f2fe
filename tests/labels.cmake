# Read by ctest in every test folder after the discovered test lists: gives
# each discovered case the label "timeouts" when it waits out a reader
# time-out (or a long run of them), else "fast". The tests added by name get
# their labels where they are added. scripts/check runs -L fast.
#
# A case that waits out time-outs sleeps nearly all its run: it takes one
# ctest slot, any other two, so at -j 8 no more busy cases run at once than
# at -j 4, while up to eight that wait share the slots. Without the times
# of an earlier run (a fresh clone), the waiting ones start first.
set(pexan_timeout_cases
  # Fault cells whose outcome is a time-out bound, or an answer landing
  # around one.
  "^matrix\\..*__(no_answer|late_within_timeout|late_beyond_timeout|no_end_marker|truncated)$"
  # A fault on each exchange of every EEPROM test in turn.
  "^invariants\\.Cards/EepromRestore\\."
  # A rate search waits out a time-out at each rate that gets no answer.
  "^SerialLink\\.CheckBaud(WithoutAReaderGivesMinusEighteen|FindsTheRate)$"
  "^SerialLink\\.SetBaudThenCheckBaudFindsTheNewRate$"
  "^CliTest\\.BaudFindsTheRateSetBaudStored$"
  "^SerialLink\\.AnswerFaultsGiveTheirCodes$"
  "NoAnswerFailsAfterTheReadTimeOut"
  # An answer held past the USB time-out, then the requests after it.
  "ALateAnswerIsNeverTakenForTheNextRequests"
)
list(JOIN pexan_timeout_cases "|" pexan_timeout_regex)

# A byte that comes after a read's own 700 ms wait is only taken when that
# read returns within the 20 ms left before the 720 ms limit: on a loaded
# machine it may return later. These cases take every slot, so nothing else
# of the suite runs beside them.
set(pexan_alone_regex "UartLine\\.ABytePausedUpToTheSilenceLimitIsTaken")

get_cmake_property(pexan_variables VARIABLES)
foreach(pexan_list IN LISTS pexan_variables)
  if(NOT pexan_list MATCHES "_TESTS$")
    continue()
  endif()
  foreach(pexan_test IN LISTS ${pexan_list})
    if(pexan_test MATCHES "${pexan_timeout_regex}")
      set_tests_properties("${pexan_test}" PROPERTIES LABELS timeouts PROCESSORS 1 COST 100)
    else()
      set_tests_properties("${pexan_test}" PROPERTIES LABELS fast PROCESSORS 2)
    endif()
    if(pexan_test MATCHES "${pexan_alone_regex}")
      set_tests_properties("${pexan_test}" PROPERTIES PROCESSORS 8)
    endif()
  endforeach()
endforeach()
