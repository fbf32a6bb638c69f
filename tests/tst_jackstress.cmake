# 40 starts with a handshake each; under ThreadSanitizer every one takes several seconds.
set_tests_properties(tst_jackstress PROPERTIES TIMEOUT 900)
