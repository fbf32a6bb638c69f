# A laptop's screen of 1366 × 768 pixels, at 100 % and at twice the scale.
set(QVN_LAPTOP_SCREEN "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/data/screens/1366x768.json")
set_tests_properties(tst_screenfit PROPERTIES ENVIRONMENT "${QVN_TEST_ENV};${QVN_LAPTOP_SCREEN}")
add_test(NAME tst_screenfit@2x COMMAND tst_screenfit)
set_tests_properties(tst_screenfit@2x PROPERTIES TIMEOUT 300
                     ENVIRONMENT "${QVN_TEST_ENV};${QVN_LAPTOP_SCREEN};QT_SCALE_FACTOR=2")
