# Once more on a HiDPI screen.
add_test(NAME tst_look@2x COMMAND tst_look)
set_tests_properties(tst_look@2x PROPERTIES TIMEOUT 300 ENVIRONMENT "${QVN_TEST_ENV};QT_SCALE_FACTOR=2")
