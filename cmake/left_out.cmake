# Tests that a configuration cannot run, each with its reason. Patterns are googletest
# filters over "<suite>.<test>".
#
# Known limits of the configurations, for whoever adds a line here:
#  aarch64  the tests run under qemu-user without binfmt_misc, so a program cannot
#           execute another Arm program: a death test must keep googletest's default
#           "fast" style (fork only); the "threadsafe" style re-executes the test program
#           and is left out here by name. A test that starts another of our programs puts
#           ORVA_TEST_EMULATOR (the emulator of a cross build, else empty) before it.

orva_leave_out(CONFIG aarch64
  TESTS "State_client.ExitsAtOnceWhileARequestWaitsForItsAnswer"
        "State_client.ARequestWhoseWorkerCannotStartRaisesAndTheNextTriesAgain"
        "State_client.AChangeInProgressWhileTheProcessExitsIsDropped"
        "Execution_client.LeavesTheEnvironmentOfAProcessThatLoadsItAsItWas"
        "Execution_client.TakesTheDeprecatedSocketDirectory"
  REASON "their death tests start the test program again, which qemu-user cannot follow")

orva_leave_out(CONFIG tsan TESTS "Interposers.UnscriptedPthreadCreateStartsNoThread"
  REASON "ThreadSanitizer's pthread_create waits for the new thread to start, which a mocked create never does")
orva_leave_out(CONFIG asan TESTS "IpcAllocateHeap.ReportsOutOfMemory*"
  REASON "the sanitizer's allocator ends the process on an allocation it cannot make instead of failing it")
orva_leave_out(CONFIG tsan TESTS "IpcAllocateHeap.ReportsOutOfMemory*"
  REASON "the sanitizer's allocator ends the process on an allocation it cannot make instead of failing it")
orva_leave_out(CONFIG asan TESTS "RelayWithoutMemory.*"
  REASON "the sanitizer's allocator ends the process on an allocation it cannot make instead of failing it")
orva_leave_out(CONFIG tsan TESTS "RelayWithoutMemory.*"
  REASON "the sanitizer's allocator ends the process on an allocation it cannot make instead of failing it")
orva_leave_out(CONFIG asan TESTS "LoggingProcess.CutsAMessageThatFindsNoMemoryAndGoesOn"
  REASON "the sanitizer's allocator ends the process on an allocation it cannot make instead of failing it")
orva_leave_out(CONFIG tsan TESTS "LoggingProcess.CutsAMessageThatFindsNoMemoryAndGoesOn"
  REASON "the sanitizer's allocator ends the process on an allocation it cannot make instead of failing it")
orva_leave_out(CONFIG asan TESTS "LoggingProcess.ForkedChildrenOfAProgramWithBothFlavoursEnd"
  REASON "the sanitizer's allocator is not held across fork: a child that allocates may wait for ever on its lock, taken by a parent thread")
orva_leave_out(CONFIG aarch64
  TESTS "*QnxTransport.WithoutMemoryACallFailsAndTheWrapperServesOnceMemoryIsBack*"
  REASON "its death test starts the test program again, which qemu-user cannot follow")
orva_leave_out(CONFIG aarch64 TESTS "RelayWithoutMemory.*"
  REASON "under qemu-user the address-space limit that leaves the program without memory binds the emulator too")
orva_leave_out(CONFIG asan TESTS "DoublesAsProcesses.ForkedChildrenEndWhileThreadsLog"
  REASON "the sanitizer's stdio interceptors keep a lock of their own that is not held across fork: a child may wait for ever on it, taken by a parent thread that was flushing standard output")
