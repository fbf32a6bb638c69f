# Runs lupdate over the code into a copy of the German catalogue.
set_tests_properties(tst_translations PROPERTIES ENVIRONMENT
  "${QVN_TEST_ENV};QVN_SOURCE_DIR=${PROJECT_SOURCE_DIR};QVN_LUPDATE=$<TARGET_FILE:Qt6::lupdate>")
