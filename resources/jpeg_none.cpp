// Builds without a JPEG library of their own: the decoder is the one the program installs
// (the services table's decodeJpeg), which its platform provides.
#include "resources/jpeg_decoder.h"

namespace orv {

JpegDecodeFunction BuiltInJpegDecoder() { return nullptr; }

}  // namespace orv
