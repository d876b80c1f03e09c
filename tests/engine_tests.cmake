# Test programs of the engine that need no platform service, built the same way on Linux
# (tests/CMakeLists.txt) and for Windows (windows_tests.cmake), each with its own orvello_test.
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
