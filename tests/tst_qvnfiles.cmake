# Runs the tool itself.
add_dependencies(tst_qvnfiles qvn)
