// JPEG and PNG pictures through the Windows Imaging Component: a decoder of the one container
// wanted over a stream (memory or file), its first frame, and a format converter to 32-bit BGRA,
// copied out in bands of rows into the layout the caller asked for.
//
// 32bppBGRA is asked for whatever the frame holds: grey and CMYK frames claim they convert to
// 24-bit RGB and then fail in CopyPixels (measured under Wine).
//
// The codec is not trusted with sizes: Wine's decoders decode the whole picture when the
// decoder is initialised, into a buffer whose size they compute in 32 bits, so a JPEG frame
// header claiming 65000 × 65000 pixels overruns the heap before the frame's size can be asked
// (measured). So the size comes from the file's own header, read here, and the caller's check
// of it comes before the codec sees a byte; the same walk over the JPEG markers refuses CMYK and
// YCCK pictures and bounds the number of scans of a progressive picture, as the Linux decoder
// does.
#include "platform/image_codec.h"

#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32/wide.h"

namespace orv::platform {
namespace {

// Owns one reference to a COM object.
template <typename T>
class Com {
  public:
    Com() = default;
    ~Com() {
        if (p_) p_->Release();
    }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    T** out() { return &p_; }

  private:
    T* p_ = nullptr;
};

// COM on this thread for as long as it lives. A thread that already entered another apartment
// keeps it: the imaging factory works in either.
class ComScope {
  public:
    ComScope() {
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        usable_ = SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE;
        leave_ = SUCCEEDED(hr);
    }
    ~ComScope() {
        if (leave_) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    bool usable() const { return usable_; }

  private:
    bool usable_ = false;
    bool leave_ = false;
};

bool Fail(std::string* why, const char* what, HRESULT hr) {
    char text[160];
    std::snprintf(text, sizeof text, "%s (Windows Imaging Component error 0x%08lx)", what,
                  static_cast<unsigned long>(hr));
    *why = text;
    return false;
}

// Bytes of BGRA rows copied out at once: a band, not the whole picture, so that decoding needs
// only the caller's buffer at full size.
constexpr size_t kBandBytes = size_t{4} << 20;

enum class Layout { kRgbBottomUp, kRgbaTopDown };

bool IsCmyk(const WICPixelFormatGUID& format) {
    return IsEqualGUID(format, GUID_WICPixelFormat32bppCMYK) ||
           IsEqualGUID(format, GUID_WICPixelFormat64bppCMYK) ||
           IsEqualGUID(format, GUID_WICPixelFormat40bppCMYKAlpha) ||
           IsEqualGUID(format, GUID_WICPixelFormat80bppCMYKAlpha);
}

// Decodes the first frame of the picture in `stream` (a file of the `container` kind, called
// `kind` in messages), which its header said is `width` × `height`, into `pixels` in `layout`.
bool DecodeStream(IWICImagingFactory* factory, IStream* stream, const GUID& container,
                  const char* kind, Layout layout, UINT width, UINT height,
                  unsigned char* pixels, std::string* why) {
    Com<IWICBitmapDecoder> decoder;
    HRESULT hr = factory->CreateDecoder(container, nullptr, decoder.out());
    if (FAILED(hr)) return Fail(why, "no decoder for this kind of picture", hr);
    hr = decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand);
    if (FAILED(hr)) {
        const std::string what = std::string("not a ") + kind + " file the decoder can read";
        return Fail(why, what.c_str(), hr);
    }
    Com<IWICBitmapFrameDecode> frame;
    hr = decoder->GetFrame(0, frame.out());
    if (FAILED(hr)) return Fail(why, "no picture in the file", hr);

    WICPixelFormatGUID format{};
    hr = frame->GetPixelFormat(&format);
    if (FAILED(hr)) return Fail(why, "unknown pixel format", hr);
    // The header was read for this already; the codec's word is checked too.
    if (IsCmyk(format)) {
        *why = "CMYK and YCCK pictures are not supported";
        return false;
    }
    UINT frame_width = 0, frame_height = 0;
    hr = frame->GetSize(&frame_width, &frame_height);
    if (FAILED(hr)) return Fail(why, "no picture size", hr);
    if (frame_width != width || frame_height != height) {
        *why = std::string("the ") + kind + " decoder disagrees with the file's picture size";
        return false;
    }

    Com<IWICFormatConverter> converter;
    hr = factory->CreateFormatConverter(converter.out());
    if (FAILED(hr)) return Fail(why, "no format converter", hr);
    hr = converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA,
                               WICBitmapDitherTypeNone, nullptr, 0.0,
                               WICBitmapPaletteTypeCustom);
    if (FAILED(hr)) return Fail(why, "the picture's pixel format cannot be converted", hr);

    const size_t bgra_row = size_t{width} * 4;
    const size_t out_row = size_t{width} * (layout == Layout::kRgbBottomUp ? 3 : 4);
    const UINT band_rows = static_cast<UINT>(
        std::min<size_t>(height, std::max<size_t>(1, kBandBytes / bgra_row)));
    std::vector<unsigned char> band(bgra_row * band_rows);
    for (UINT top = 0; top < height; top += band_rows) {
        const UINT rows = std::min(band_rows, height - top);
        const WICRect rect{0, static_cast<INT>(top), static_cast<INT>(width),
                           static_cast<INT>(rows)};
        hr = converter->CopyPixels(&rect, static_cast<UINT>(bgra_row),
                                   static_cast<UINT>(bgra_row * rows), band.data());
        if (FAILED(hr)) return Fail(why, "the picture's data cannot be decoded", hr);
        for (UINT r = 0; r < rows; ++r) {
            const unsigned char* in = band.data() + r * bgra_row;
            const size_t y = top + r;
            if (layout == Layout::kRgbBottomUp) {
                unsigned char* out = pixels + (height - 1 - y) * out_row;
                for (UINT x = 0; x < width; ++x, in += 4, out += 3) {
                    out[0] = in[2];
                    out[1] = in[1];
                    out[2] = in[0];
                }
            } else {
                unsigned char* out = pixels + y * out_row;
                for (UINT x = 0; x < width; ++x, in += 4, out += 4) {
                    out[0] = in[2];
                    out[1] = in[1];
                    out[2] = in[0];
                    out[3] = in[3];
                }
            }
        }
    }
    return true;
}

// Progressive pictures can hold any number of scans, each a full pass for the decoder; real
// encoders write a dozen or so. Past this count the picture is treated as damaged.
constexpr int kMaxScans = 500;

// What a JPEG file's markers say about its picture.
struct JpegHeader {
    uint32_t width = 0, height = 0;
    int precision = 0;
    int components = 0;
    int adobe_transform = -1;  // from an Adobe APP14 marker; -1: none
};

bool IsFrameMarker(unsigned m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Walks the markers of a JPEG file: the first frame header's size, precision and components,
// an Adobe marker's colour transform, and the number of scans. Data cut short ends the walk
// (what was read counts); false with the reason in `why` when the bytes are no JPEG file.
bool ReadJpegHeader(const unsigned char* d, size_t n, JpegHeader* header, std::string* why) {
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) {
        *why = "not a JPEG file";
        return false;
    }
    bool frame = false;
    int scans = 0;
    size_t pos = 2;
    while (pos + 1 < n) {
        if (d[pos] != 0xFF) {
            *why = "JPEG data damaged: no marker where one belongs";
            return false;
        }
        while (pos < n && d[pos] == 0xFF) ++pos;  // fill bytes
        if (pos >= n) break;
        const unsigned marker = d[pos++];
        if (marker == 0xD9) break;                                   // end of image
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length
        if (pos + 2 > n) break;
        const size_t length = size_t{d[pos]} << 8 | d[pos + 1];
        if (length < 2) {
            *why = "JPEG data damaged: bad marker length";
            return false;
        }
        if (pos + length > n) break;
        const unsigned char* seg = d + pos + 2;
        const size_t seg_size = length - 2;
        if (IsFrameMarker(marker) && !frame) {
            if (seg_size < 6) {
                *why = "JPEG data damaged: short frame header";
                return false;
            }
            header->precision = seg[0];
            header->height = uint32_t{seg[1]} << 8 | seg[2];
            header->width = uint32_t{seg[3]} << 8 | seg[4];
            header->components = seg[5];
            frame = true;
        } else if (marker == 0xEE && seg_size >= 12 && std::equal(seg, seg + 5, "Adobe")) {
            header->adobe_transform = seg[11];
        }
        pos += length;
        if (marker == 0xDA) {
            if (!frame) break;
            if (++scans > kMaxScans) {
                char text[64];
                std::snprintf(text, sizeof text, "more than %d scans", kMaxScans);
                *why = text;
                return false;
            }
            // Entropy-coded data: a 0xFF in it is followed by 0 (a stuffed byte), a restart
            // marker or a fill byte; any other byte after 0xFF is the next marker.
            while (pos + 1 < n &&
                   !(d[pos] == 0xFF && d[pos + 1] != 0 && d[pos + 1] != 0xFF &&
                     !(d[pos + 1] >= 0xD0 && d[pos + 1] <= 0xD7)))
                ++pos;
        }
    }
    if (!frame) {
        *why = "JPEG data damaged: no frame header";
        return false;
    }
    return true;
}

// Refuses what the Linux decoder (libjpeg-turbo, 8-bit) refuses, by the header alone.
bool JpegHeaderAcceptable(const JpegHeader& h, std::string* why) {
    if (h.precision != 8) {
        *why = "unsupported JPEG data precision " + std::to_string(h.precision);
        return false;
    }
    if (h.components == 4) {
        // libjpeg's reading: an Adobe marker's transform 2 (or none that says 0) means YCCK.
        *why = h.adobe_transform > 0 ? "YCCK pictures are not supported"
                                     : "CMYK pictures are not supported";
        return false;
    }
    if (h.components != 1 && h.components != 3) {
        *why = "unknown colour space";
        return false;
    }
    if (h.width == 0 || h.height == 0) {
        *why = "empty JPEG picture";
        return false;
    }
    return true;
}

// The size in a PNG file's header (the IHDR chunk comes first); false when there is none.
bool ReadPngSize(const std::vector<unsigned char>& d, uint32_t* width, uint32_t* height) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (d.size() < 24 || !std::equal(kSignature, kSignature + 8, d.begin()) ||
        !std::equal(d.begin() + 12, d.begin() + 16, "IHDR"))
        return false;
    *width = uint32_t{d[16]} << 24 | uint32_t{d[17]} << 16 | uint32_t{d[18]} << 8 | d[19];
    *height = uint32_t{d[20]} << 24 | uint32_t{d[21]} << 16 | uint32_t{d[22]} << 8 | d[23];
    return true;
}

// PNG pictures read are the program's own small pictures: a file larger than this is refused
// before it is read.
constexpr uintmax_t kMaxPngFileBytes = uintmax_t{256} << 20;

bool CreateFactory(Com<IWICImagingFactory>* factory, std::string* why) {
    const HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IWICImagingFactory,
                                        reinterpret_cast<void**>(factory->out()));
    return SUCCEEDED(hr) || Fail(why, "the Windows Imaging Component is not available", hr);
}

}  // namespace

bool DecodeJpegRgb(const unsigned char* data, size_t size, const PixelBufferFor& buffer_for,
                   std::string* why) {
    if (!data || size > 0xFFFFFFFFu) {
        *why = "not a JPEG file";
        return false;
    }
    JpegHeader header;
    if (!ReadJpegHeader(data, size, &header, why) || !JpegHeaderAcceptable(header, why))
        return false;
    unsigned char* const pixels = buffer_for(header.width, header.height, why);
    if (!pixels) return false;
    ComScope com;
    if (!com.usable()) {
        *why = "COM cannot be used on this thread";
        return false;
    }
    Com<IWICImagingFactory> factory;
    if (!CreateFactory(&factory, why)) return false;
    Com<IWICStream> stream;
    HRESULT hr = factory->CreateStream(stream.out());
    if (FAILED(hr)) return Fail(why, "no stream", hr);
    // The stream only reads the bytes; its interface takes them as writable.
    hr = stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size));
    if (FAILED(hr)) return Fail(why, "no stream over the file's bytes", hr);
    return DecodeStream(factory.get(), stream.get(), GUID_ContainerFormatJpeg, "JPEG",
                        Layout::kRgbBottomUp, header.width, header.height, pixels, why);
}

bool ReadPngRgba(const std::string& path, const PixelBufferFor& buffer_for, std::string* why) {
    const std::filesystem::path file = std::filesystem::u8path(path);
    std::error_code ec;
    const uintmax_t file_size = std::filesystem::file_size(file, ec);
    if (ec) {
        *why = "cannot read " + path;
        return false;
    }
    if (file_size > kMaxPngFileBytes) {
        *why = path + ": file too large for a picture";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    if (!in.good() && !in.eof()) {
        *why = "cannot read " + path;
        return false;
    }
    uint32_t width = 0, height = 0;
    if (!ReadPngSize(bytes, &width, &height)) {
        *why = path + ": not a PNG file";
        return false;
    }
    if (width == 0 || height == 0 || width > (1u << 24) || height > (1u << 24)) {
        *why = path + ": unlikely PNG picture size";
        return false;
    }
    unsigned char* const pixels = buffer_for(width, height, why);
    if (!pixels) return false;
    ComScope com;
    if (!com.usable()) {
        *why = "COM cannot be used on this thread";
        return false;
    }
    Com<IWICImagingFactory> factory;
    if (!CreateFactory(&factory, why)) return false;
    Com<IWICStream> stream;
    HRESULT hr = factory->CreateStream(stream.out());
    if (FAILED(hr)) return Fail(why, "no stream", hr);
    hr = stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()),
                                      static_cast<DWORD>(bytes.size()));
    if (FAILED(hr)) return Fail(why, "no stream over the file's bytes", hr);
    return DecodeStream(factory.get(), stream.get(), GUID_ContainerFormatPng, "PNG",
                        Layout::kRgbaTopDown, width, height, pixels, why);
}

}  // namespace orv::platform
