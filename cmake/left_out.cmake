# Tests that a configuration cannot run, each with its reason. Patterns are googletest
# filters over "<suite>.<test>".

orva_leave_out(CONFIG tsan TESTS "Interposers.UnscriptedPthreadCreateStartsNoThread"
  REASON "ThreadSanitizer's pthread_create waits for the new thread to start, which a mocked create never does")
