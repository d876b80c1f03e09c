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

orvello_test(scene_tests
  SOURCES scene/object_reader_test.cpp scene/world_test.cpp scene/scene_files_test.cpp
  LIBS orvello_scene orvello_objects)

orvello_test(sphere_billboard_flare_tests
  SOURCES objects/sphere_test.cpp objects/billboard_test.cpp objects/flare_test.cpp
          objects/draw_support_test.cpp objects/object_kinds_test.cpp
  LIBS orvello_scene orvello_objects)

orvello_test(flame_tests
  SOURCES objects/flame_test.cpp
  LIBS orvello_scene orvello_objects)

orvello_test(mesh_tests
  SOURCES objects/mesh_test.cpp
  LIBS orvello_scene orvello_objects)

orvello_test(particle_system_tests
  SOURCES objects/particle_system_test.cpp
  LIBS orvello_scene orvello_objects)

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

# The program itself under Wine (tests/app/windows_program_test.sh): offscreen pictures, the
# saver's window ended by input, the settings in the registry. They draw on the X server and
# share the registry key: one at a time. The data is the Linux build's demo scene. Only where the
# program runs under Wine.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(ORVELLO_WINDOWS_TEST_DATA "${CMAKE_SOURCE_DIR}/build/content" CACHE PATH
    "Folder of the data.sdd the Windows program's tests run (built by the Linux build)")
  foreach(case render beside key click middle-click mouse-exit registry
               config config-cancel config-about config-owner)
    add_test(NAME windows_program_${case}
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/app/windows_program_test.sh ${case}
                     ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:orvello>
                     ${ORVELLO_WINDOWS_TEST_DATA} ${CMAKE_CURRENT_BINARY_DIR}/program/${case}
                     $<TARGET_FILE:dialog_probe>)
    set_tests_properties(windows_program_${case} PROPERTIES TIMEOUT 240 RUN_SERIAL TRUE)
  endforeach()
endif()
