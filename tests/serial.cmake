# Tests whose timing a loaded machine can upset (a race run a thousand
# times, a terminal that reads slowly) run alone, not beside the others;
# read by CTest after the discovered tests.
foreach(name
    "LostUpdate.EveryFileSwappedOutThatWasNotCheckedIsKept"
    "Signals.TheRestoreArrivesWholeThroughATerminalSlowToRead")
  set_tests_properties("${name}" PROPERTIES RUN_SERIAL TRUE)
endforeach()
