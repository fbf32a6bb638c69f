# Runs the tool itself.
add_dependencies(tst_qvnmapfiles qvn)
