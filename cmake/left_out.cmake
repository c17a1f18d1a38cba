# Tests that a configuration cannot run, each with its reason. Patterns are googletest
# filters over "<suite>.<test>".

orva_leave_out(CONFIG aarch64
  TESTS "State_client.ExitsAtOnceWhileARequestWaitsForItsAnswer"
        "State_client.ARequestWhoseWorkerCannotStartRaisesAndTheNextTriesAgain"
  REASON "their death tests start the test program again, which qemu-user cannot follow")
