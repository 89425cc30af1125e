# Tests of the cross-compiled Windows build run under Wine: cmake/wine-run.sh.in becomes the
# build's cross-compiling emulator (so ctest and test discovery run linejit_tests.exe under
# Wine), and linejit-wine the command that tests give the host shell to run linejit.exe.
# Sets LINEJIT_RUN and LINEJIT_WINEPREFIX.
set(LINEJIT_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(LINEJIT_SCRIPT_MODE OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
               FILE_PERMISSIONS ${LINEJIT_SCRIPT_MODE})
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/linejit-wine
     CONTENT "#!/bin/sh\nexec ${CMAKE_BINARY_DIR}/wine-run $<TARGET_FILE:linejit> \"$@\"\n"
     FILE_PERMISSIONS ${LINEJIT_SCRIPT_MODE})
set(LINEJIT_RUN ${CMAKE_BINARY_DIR}/linejit-wine)
