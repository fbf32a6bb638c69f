# Runs the three programs.
add_dependencies(tst_startup quavrint-sync quavrint-emulator qvn)
