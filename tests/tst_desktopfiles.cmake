# Reads data/ and runs qvn for the completion.
add_dependencies(tst_desktopfiles qvn)
set_tests_properties(tst_desktopfiles PROPERTIES ENVIRONMENT "${QVN_TEST_ENV};QVN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
