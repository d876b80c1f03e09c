# The unit tests of the Windows build: the engine's tests that need no platform service, built as
# Windows programs and run under Wine (CMAKE_CROSSCOMPILING_EMULATOR) by tools/test-windows.sh.
#
# Every case runs in a process of its own, as on Linux (some cases rely on it: the random
# generator's state in a fresh process). The cases are read from the sources (gtest_add_tests):
# listing them by running each program under Wine at build time (gtest_discover_tests) would
# need Wine and its server during the build.

# orvello_test(NAME [OWN_MAIN] [RUN_SERIAL] SOURCES... LIBS libs... [ENV VAR=value...])
# OWN_MAIN: the sources hold main; RUN_SERIAL: the cases run while no other test runs (they use
# the X server's pointer and keyboard).
function(orvello_test name)
  cmake_parse_arguments(T "OWN_MAIN;RUN_SERIAL" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  orvello_target(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  if(NOT T_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  gtest_add_tests(TARGET ${name} SOURCES ${T_SOURCES} TEST_LIST cases)
  set_tests_properties(${cases} PROPERTIES TIMEOUT 120)
  if(T_ENV)
    set_tests_properties(${cases} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
  if(T_RUN_SERIAL)
    set_tests_properties(${cases} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()

orvello_test(core_tests
  SOURCES core/command_options_test.cpp
  LIBS orvello_core)

orvello_test(camera_tests
  SOURCES core/random_test.cpp core/math3d_test.cpp core/diagnostics_test.cpp
          camera/keyframe_test.cpp camera/camera_test.cpp
  LIBS orvello_camera)

# The scene readers and the object kinds, as on Linux.
include(engine_tests.cmake)

# Resources without libunarr, libjpeg and libpng: stored archive entries, the JPEG decoder the
# program installs, PNG files of our own writer.
orvello_test(resources_tests
  SOURCES resources/memfile_test.cpp resources/stored_only_test.cpp resources/jpeg_seam_test.cpp
          resources/png_stored_test.cpp resources/third_party_stored_test.cpp
  LIBS orvello_resources)
# The third-party archives in tests/data, where Wine sees the Linux file system: drive Z:.
target_compile_definitions(resources_tests PRIVATE ORVELLO_TESTDATA="Z:${CMAKE_CURRENT_SOURCE_DIR}/data")

# The Win32 services, display and music (tests/platform/win32/).
include(platform/win32/CMakeLists.txt)
include(platform/win32/display.cmake)
include(platform/win32/wic.cmake)
include(platform/win32/dialog.cmake)

# The resources built into orvello.scr (ui/win32/orvello.rc.in), read by Windows' own calls.
orvello_test(win32_program_resources_tests
  SOURCES platform/win32/program_resources_test.cpp
  LIBS version)
target_compile_definitions(win32_program_resources_tests PRIVATE
  ORVELLO_PROGRAM=L"Z:$<TARGET_FILE:orvello>" ORVELLO_VERSION_W=L"${PROJECT_VERSION}")
add_dependencies(win32_program_resources_tests orvello)

# The program itself under Wine (tests/app/windows_program_test.sh): offscreen pictures, the
# saver's window ended by input, the settings in the registry. They draw on the X server and
# share the registry key: one at a time. The data is the Linux build's demo scene. Only where the
# program runs under Wine.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(ORVELLO_WINDOWS_TEST_DATA "${CMAKE_SOURCE_DIR}/build/content" CACHE PATH
    "Folder of the data.sdd the Windows program's tests run (built by the Linux build)")
  # The preview's cases start the program from a window of their own (preview_parent), as
  # Windows' Screen Saver Settings does; the dialog's cases ask dialog_probe where its controls
  # are and who owns it.
  add_executable(preview_parent platform/win32/preview_parent.cpp)
  orvello_target(preview_parent)
  foreach(case render beside key click middle-click mouse-exit registry
               config config-cancel config-about config-owner
               preview preview-no-window preview-parent-gone)
    add_test(NAME windows_program_${case}
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/app/windows_program_test.sh ${case}
                     ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:orvello>
                     ${ORVELLO_WINDOWS_TEST_DATA} ${CMAKE_CURRENT_BINARY_DIR}/program/${case}
                     $<TARGET_FILE:preview_parent> $<TARGET_FILE:dialog_probe>)
    set_tests_properties(windows_program_${case} PROPERTIES TIMEOUT 240 RUN_SERIAL TRUE)
  endforeach()
endif()

# The installer (ninja -C build-windows packages) installed and uninstalled silently under Wine,
# each case in a fresh Wine prefix of its own (tests/app/windows_installer_test.sh).
if(CMAKE_CROSSCOMPILING_EMULATOR)
  foreach(case zip current silent none since again)
    add_test(NAME windows_installer_${case}
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/app/windows_installer_test.sh ${case}
                     ${CMAKE_CROSSCOMPILING_EMULATOR}
                     ${CMAKE_BINARY_DIR}/orvello-setup-${PROJECT_VERSION}.exe $<TARGET_FILE:orvello>
                     ${CMAKE_CURRENT_BINARY_DIR}/installer/${case})
    set_tests_properties(windows_installer_${case} PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
  endforeach()
endif()
