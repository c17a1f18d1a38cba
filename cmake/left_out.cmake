# Tests that a configuration cannot run, each with its reason. Patterns are googletest
# filters over "<suite>.<test>".
