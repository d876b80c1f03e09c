/*
 * Turns picture entries of the data archive into mipmapped OpenGL textures and keeps them in a
 * library searched by path. LoadTextureList reads a list entry line by line and takes the first
 * word of each line as a file name. It passes a fresh entry to LoadTextureImage, which builds the
 * archive path, picks the decoder from the extension and uploads the result through
 * UploadMipmappedTexture. Each successful upload charges its texel count to the active load
 * budget. The list stops at END_TEXT, at the end of its data, or at the scene's texture limit.
 */
#include "resources/texture.h"

#include <cstring>

#include "core/diagnostics.h"
#include "core/progress.h"
#include "resources/gl_api.h"
#include "resources/image_source.h"
#include "resources/jpeg_decoder.h"
#include "resources/load_limits.h"
#include "resources/memfile.h"
#include "resources/tga_decoder.h"

namespace orv {
namespace {

// Compared as a prefix, so any line that begins with these characters ends the list, including
// "END_TEXTURES".
constexpr char kListEnd[] = "END_TEXT";

enum class ImageKind { kNone, kJpeg, kTga };

// Decided by the last three characters only: "jpg"/"JPG" and "tga"/"TGA"; mixed case is neither.
ImageKind KindOf(const char* name) {
    const size_t n = std::strlen(name);
    // A name shorter than three characters has no extension to test.
    if (n < 3) return ImageKind::kNone;
    const char* ext = name + n - 3;
    if (std::strcmp(ext, "jpg") == 0 || std::strcmp(ext, "JPG") == 0) return ImageKind::kJpeg;
    if (std::strcmp(ext, "tga") == 0 || std::strcmp(ext, "TGA") == 0) return ImageKind::kTga;
    return ImageKind::kNone;
}

// Copies the first blank-separated word of `line` into `word` (kLineBufferSize bytes); false
// when the line holds no word.
bool FirstWord(const char* line, char* word) {
    while (*line == ' ' || *line == '\t' || *line == '\v' || *line == '\f') ++line;
    size_t n = 0;
    while (line[n] && line[n] != ' ' && line[n] != '\t' && line[n] != '\v' && line[n] != '\f' &&
           n < kLineBufferSize - 1) {
        word[n] = line[n];
        ++n;
    }
    word[n] = '\0';
    return n > 0;
}

}  // namespace

TextureEntry& TextureLibrary::Append(std::unique_ptr<TextureEntry> entry) {
    entries_.push_back(std::move(entry));
    // The reference stays valid as more entries are appended, because each entry lives in its own
    // allocation.
    return *entries_.back();
}

TextureEntry* FindTexture(const TextureLibrary& library, const char* path) {
    if (!path) return nullptr;
    // Linear scan in list order, so with duplicate paths the earlier entry wins; a null path
    // matches nothing.
    for (size_t i = 0; i < library.size(); ++i) {
        if (std::strcmp(library[i].path, path) == 0) return &library[i];
    }
    return nullptr;
}

GLuint UploadMipmappedTexture(const char* entry_name, int components, int width, int height,
                              GLenum format, const unsigned char* pixels) {
    GLuint id = 0;
    glGenTextures(1, &id);
    // Rows of a 3-component picture are often not a multiple of four bytes, so unpack alignment is
    // set to 1 to read them tightly packed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, id);
    const GLint status = gluBuild2DMipmaps(GL_TEXTURE_2D, components, width, height, format,
                                           GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // gluBuild2DMipmaps returns 0 on success. On failure the half-made texture object is unbound
    // and deleted, and 0 is returned in place of its id.
    if (status != 0) {
        Warn(entry_name, 0, "cannot build texture of %dx%d: %s", width, height,
             reinterpret_cast<const char*>(gluErrorString(static_cast<GLenum>(status))));
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &id);
        return 0;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The decoders checked that the picture fits what the load has left.
    if (LoadBudget* budget = ActiveLoadBudget())
        budget->TakeTexels(static_cast<uint64_t>(width) * static_cast<uint64_t>(height));
    return id;
}

GLuint LoadTgaTexture(const char* entry_name) {
    TgaImage image;
    if (!DecodeTga(entry_name, image)) return 0;
    // Whatever its stored kind, a TGA texture is uploaded with four components.
    std::vector<uint8_t> rgba;
    if (image.bytesPerPixel == 4) {
        // A 4-byte-per-pixel image is uploaded as is without a copy; other kinds are converted,
        // and their source pixels are released before the upload.
        rgba.swap(image.pixels);
    } else {
        rgba = TgaToRgba(image);
        image.pixels = {};
    }
    return UploadMipmappedTexture(entry_name, 4, image.width, image.height, GL_RGBA, rgba.data());
}

void LoadTextureImage(TextureEntry& entry, const char* file_name) {
    const size_t folder = sizeof kTextureFolder - 1;
    // Example: the folder takes 9 characters, so room is 32 - 1 - 9 = 22; a 30-character name
    // keeps only its first 22 characters.
    const size_t room = kTexturePathSize - 1 - folder;
    const size_t length = std::strlen(file_name);
    std::memcpy(entry.path, kTextureFolder, folder);
    const size_t kept = length < room ? length : room;
    std::memcpy(entry.path + folder, file_name, kept);
    entry.path[folder + kept] = '\0';
    if (length > room) {
        Warn(entry.path, 0, "texture file name \"%s\" is longer than %zu characters; cut short",
             file_name, room);
    }

    // The kind is taken from the possibly shortened path, so a cut name that loses its extension
    // gets no picture.
    switch (KindOf(entry.path)) {
        case ImageKind::kJpeg: {
            DecodedImage image;
            // A failed decode leaves entry.id unchanged.
            if (DecodeJpeg(entry.path, image)) {
                entry.id = UploadMipmappedTexture(entry.path, 3, image.width, image.height, GL_RGB,
                                                  image.pixels.get());
            }
            break;
        }
        case ImageKind::kTga:
            entry.id = LoadTgaTexture(entry.path);
            break;
        case ImageKind::kNone:
            break;
    }
}

void LoadTextureList(TextureLibrary& library, const char* list_entry, bool report_progress) {
    MemFile list;
    if (!OpenImageEntry(list, list_entry)) {
        Warn(list_entry, 0, "texture list missing; no textures loaded");
        return;
    }
    char line[kLineBufferSize];
    char word[kLineBufferSize];
    const uint32_t most = LimitsInForce().textures;
    uint32_t listed = 0;
    for (;;) {
        const bool more = list.ReadLine(line);
        // Checked before the word is taken, so the terminator line itself is never loaded.
        if (std::strncmp(line, kListEnd, sizeof kListEnd - 1) == 0) return;
        if (FirstWord(line, word)) {
            // Example: with a limit of 2, the third listed name triggers the warning, and nothing
            // from that line on is loaded.
            if (listed == most) {
                Warn(list_entry, list.line_number(),
                     "more than %u pictures listed, the most a scene may have; \"%s\" and the "
                     "rest of the list are not loaded",
                     most, word);
                return;
            }
            ++listed;
            auto entry = std::make_unique<TextureEntry>();
            LoadTextureImage(*entry, word);
            // The entry is appended even without a picture, so library order matches the list;
            // only a name of unknown kind is warned about here.
            if (entry->id == 0 && KindOf(entry->path) == ImageKind::kNone) {
                Warn(list_entry, list.line_number(), "\"%s\" is neither a JPEG nor a TGA name",
                     word);
            }
            library.Append(std::move(entry));
            if (report_progress) ReportLoadProgress();
        }
        // Without its terminator the list ends with its data.
        if (!more) {
            Warn(list_entry, list.line_number(), "texture list ends without END_TEXT");
            return;
        }
    }
}

}  // namespace orv
