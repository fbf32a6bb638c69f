# Runs quavrint-emulator on JACK.
if(TARGET quavrint-emulator)
  add_dependencies(tst_latedevicejack quavrint-emulator)
endif()
