# Tests that a configuration cannot run, each with its reason. Patterns are googletest
# filters over "<suite>.<test>".
#
# Known limits of the configurations, for whoever adds a line here:
#  aarch64  the tests run under qemu-user without binfmt_misc, so a program cannot
#           execute another Arm program: a death test must keep googletest's default
#           "fast" style (fork only); the "threadsafe" style re-executes the test program
#           and is left out here by name.

orva_leave_out(CONFIG aarch64
  TESTS "State_client.ExitsAtOnceWhileARequestWaitsForItsAnswer"
        "State_client.ARequestWhoseWorkerCannotStartRaisesAndTheNextTriesAgain"
        "State_client.AChangeInProgressWhileTheProcessExitsIsDropped"
  REASON "their death tests start the test program again, which qemu-user cannot follow")
