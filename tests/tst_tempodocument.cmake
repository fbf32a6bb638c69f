# A second start of the program hands its file to the window under test.
add_dependencies(tst_tempodocument quavrint-sync)
