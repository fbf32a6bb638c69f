# Runs the tool against the emulated device over JACK.
add_dependencies(tst_qvndevice qvn)
if(TARGET quavrint-emulator)
  add_dependencies(tst_qvndevice quavrint-emulator)
endif()
