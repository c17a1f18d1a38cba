# Tests that a configuration cannot run, each with its reason. Patterns are googletest
# filters over "<suite>.<test>".
orva_leave_out(CONFIG aarch64 TESTS "LoggingProcess.*"
  REASON "runs the aarch64 probe application as a child process, which the host cannot start without qemu's binfmt handler")
