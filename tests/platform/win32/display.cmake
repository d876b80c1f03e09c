# Tests of the Windows display service and music player (platform/win32/display.cmake), run under
# Wine. Included by tests/windows_tests.cmake, after orvello_test is defined.
#
# The display tests need an X server for Wine (DISPLAY, Xvfb without a window manager will do)
# and move its pointer and inject keys: run them alone (not beside other tests that use the same
# X server).
orvello_test(win32_display_tests RUN_SERIAL
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_test.cpp
  LIBS orvello_platform)

# Wine's audio goes to ALSA; a configuration whose default device is ALSA's null device gives it
# a working device on a machine without a sound card (it does not play in real time).
set(ORVELLO_TEST_ALSA_CONFIG "${CMAKE_CURRENT_BINARY_DIR}/alsa_null.conf")
file(WRITE "${ORVELLO_TEST_ALSA_CONFIG}"
     "</usr/share/alsa/alsa.conf>\npcm.!default { type null }\n")
orvello_test(win32_audio_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_test.cpp
  LIBS orvello_platform
  ENV "ALSA_CONFIG_PATH=${ORVELLO_TEST_ALSA_CONFIG};ORVELLO_TEST_AUDIO_DEVICE=1")
