# Tests that a configuration cannot run, each with its reason. Patterns are googletest
# filters over "<suite>.<test>".
orva_leave_out(CONFIG asan TESTS "IpcAllocateHeap.ReportsOutOfMemory*"
  REASON "the sanitizer's allocator ends the process on an allocation it cannot make instead of failing it")
orva_leave_out(CONFIG tsan TESTS "IpcAllocateHeap.ReportsOutOfMemory*"
  REASON "the sanitizer's allocator ends the process on an allocation it cannot make instead of failing it")
