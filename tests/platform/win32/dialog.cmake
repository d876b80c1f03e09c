# The Win32 dialog backend under Wine (tests/platform/win32/dialog_test.cpp): the cases drive the
# dialog with the system's keyboard and mouse, so they run while no other test does. Included by
# tests/windows_tests.cmake, after orvello_test is defined.
orvello_test(win32_dialog_tests RUN_SERIAL
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialog_test.cpp
  LIBS orvello_platform user32 gdi32)

# The program's settings-dialog cases (tests/app/windows_program_test.sh) ask this helper where a
# control is on the screen and which window owns the dialog.
add_executable(dialog_probe ${CMAKE_CURRENT_LIST_DIR}/dialog_probe.cpp)
orvello_target(dialog_probe)
target_link_options(dialog_probe PRIVATE -municode)
target_link_libraries(dialog_probe PRIVATE user32)
