# The Windows Imaging Component's JPEG and PNG decoders (platform/image_codec.h), against
# libjpeg-turbo's pixels of the same files (wic_fixtures.h, made on Linux: README.md here).
# Included from windows_tests.cmake.
orvello_test(wic_images_tests
  SOURCES platform/win32/wic_images_test.cpp
  LIBS orvello_platform)
