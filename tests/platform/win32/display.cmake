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

# Music decoded by the program's confined helper (stb_vorbis in a helper process) and played from
# memory. The test program serves the helper's jobs itself (support/test_main.cpp). Once with
# ALSA's null device as Wine's default, once with a default device that does not exist.
set(ORVELLO_TEST_ALSA_NO_DEVICE "${CMAKE_CURRENT_BINARY_DIR}/alsa_no_device.conf")
file(WRITE "${ORVELLO_TEST_ALSA_NO_DEVICE}"
     "</usr/share/alsa/alsa.conf>\npcm.!default { type hw card 99 }\n")
add_executable(win32_confined_music_tests ${CMAKE_CURRENT_LIST_DIR}/confined_music_test.cpp
               ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
orvello_target(win32_confined_music_tests)
if(TARGET orvello_platform_services)
  target_link_libraries(win32_confined_music_tests PRIVATE orvello_platform_services)
else()
  target_sources(win32_confined_music_tests PRIVATE ${PROJECT_SOURCE_DIR}/app/confined_helper.cpp
                                                    ${PROJECT_SOURCE_DIR}/app/confined_music.cpp)
endif()
target_link_libraries(win32_confined_music_tests PRIVATE orvello_resources orvello_platform
                      GTest::gtest)
foreach(device IN ITEMS null none)
  if(device STREQUAL "null")
    set(environment "ALSA_CONFIG_PATH=${ORVELLO_TEST_ALSA_CONFIG};ORVELLO_TEST_AUDIO_DEVICE=1")
  else()
    set(environment "ALSA_CONFIG_PATH=${ORVELLO_TEST_ALSA_NO_DEVICE}")
  endif()
  gtest_add_tests(TARGET win32_confined_music_tests TEST_SUFFIX ".${device}_device"
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/confined_music_test.cpp TEST_LIST cases)
  set_tests_properties(${cases} PROPERTIES TIMEOUT 120 ENVIRONMENT "${environment}")
endforeach()
