// orvello-make-content: paints, models and composes the demo scene's generated files.
//
//   orvello-make-content OUT_DIR
//
// Writes OUT_DIR/textures/*.jpg|tga, OUT_DIR/meshes/*.dat and OUT_DIR/music.ogg, laid out as
// the entries of data.sdd. The scene text files come from content/ and are added by the build.
// Every file depends only on this program: fixed seeds, no clock, no environment, so each
// build writes the same bytes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tools/make_content/glyphs.h"
#include "tools/make_content/meshes.h"
#include "tools/make_content/music.h"
#include "tools/make_content/textures.h"

namespace {

namespace fs = std::filesystem;
using orv::content::Image;
using orv::content::Rgba;

// One texture file. Its painter runs only when main reaches the entry, so one image is held at a
// time.
struct Picture {
    const char* name;  // under textures/
    std::function<Image()> paint;
    // A quality above 0 writes JPEG at that quality. The TGA entries here are painted with alpha,
    // which JPEG cannot store.
    int jpegQuality;  // 0: TGA
};

// List order is the order of writing; the first failure stops main, and files already written
// remain.
std::vector<Picture> Pictures() {
    using namespace orv::content;
    return {
        // Bodies.
        {"planet.jpg", [] { return PaintGasGiant(1024, 512); }, 88},
        {"moon1.jpg", [] { return PaintCrateredMoon(512, 256); }, 88},
        {"moon2.jpg", [] { return PaintIceMoon(512, 256); }, 88},
        {"moon3.jpg", [] { return PaintVolcanicMoon(512, 256); }, 88},
        {"rock.jpg", [] { return PaintAsteroidRock(256, 128); }, 88},
        {"storms.jpg", [] { return PaintStormFlashes(512, 256); }, 90},
        {"atmo.jpg", [] { return PaintAtmosphere(256, 128, 0.65f); }, 88},
        {"haze.jpg", [] { return PaintAtmosphere(256, 128, 0.15f); }, 88},
        {"hull.jpg", [] { return PaintHullPanels(256); }, 90},
        {"ring.tga", [] { return PaintRing(16, 512); }, 0},
        // Sky.
        {"sky.jpg", [] { return PaintSky(); }, 94},
        {"galaxy.tga", [] { return PaintGalaxy(128); }, 0},
        {"wisp.tga", [] { return PaintWisp(128); }, 0},
        // Sun, glare and lens reflections.
        {"sun.tga", [] { return PaintSun(256); }, 0},
        {"flare.tga", [] { return PaintFlareStar(128); }, 0},
        {"lens1.tga", [] { return PaintLensRing(128); }, 0},
        {"lens2.tga", [] { return PaintLensHexagon(128); }, 0},
        {"lens3.tga", [] { return PaintLensGlow(128); }, 0},
        {"halo.tga", [] { return PaintHalo(256); }, 0},
        // Sprites and particles.
        {"particle.tga", [] { return PaintSoftDot(64, Rgba{1.0f, 1.0f, 1.0f}, 1.0f); }, 0},
        {"ember.tga", [] { return PaintSoftDot(64, Rgba{1.0f, 0.6f, 0.25f}, 0.9f); }, 0},
        {"bolt.tga", [] { return PaintSoftDot(64, Rgba{0.62f, 0.75f, 1.0f}, 0.7f); }, 0},
        {"plasma.tga", [] { return PaintPlasma(64); }, 0},
        {"sparkle.tga", [] { return PaintSparkle(64); }, 0},
        // Overlay: clock digits and the loading screen.
        {"c.jpg", [] { return PaintDigitAtlas(256); }, 95},
        {"load.jpg", [] { return PaintLoadingLabel(256); }, 92},
        {"sign.jpg", [] { return PaintEmblem(256); }, 92},
    };
}

struct Model {
    const char* name;  // under meshes/
    std::function<orv::content::Mesh()> build;
};

// sphere and small differ only in their two segment counts; env.dat passes true as the third
// argument, unlike the other two.
std::vector<Model> Models() {
    using namespace orv::content;
    return {
        {"sphere.dat", [] { return MakeUvSphere(48, 24, false); }},
        {"small.dat", [] { return MakeUvSphere(24, 12, false); }},
        {"env.dat", [] { return MakeUvSphere(48, 24, true); }},
        {"asteroid.dat", [] { return MakeAsteroid(3); }},
        {"station.dat", [] { return MakeStation(); }},
    };
}

// trunc replaces any earlier file. The result is the stream state after the write, so a failed
// open or write returns false.
bool WriteBytes(const fs::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Returns 1 so main can return its result directly as the exit code.
int Fail(const std::string& what) {
    std::fprintf(stderr, "orvello-make-content: cannot write %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Exit codes: 2 for wrong usage, 1 for a file that cannot be written, 0 for success.
    if (argc != 2) {
        std::fputs("usage: orvello-make-content OUT_DIR\n", stderr);
        return 2;
    }
    const fs::path out = argv[1];
    std::error_code ec;
    // std::ofstream creates no directories, so both folders, with any missing parents, are made
    // before the loops write into them.
    fs::create_directories(out / "textures", ec);
    fs::create_directories(out / "meshes", ec);
    if (ec) return Fail((out / "textures").string() + ": " + ec.message());

    for (const Picture& picture : Pictures()) {
        const fs::path path = out / "textures" / picture.name;
        const Image image = picture.paint();
        // Quality 0 selects TGA, as set in the Picture list.
        const bool ok = picture.jpegQuality > 0
                            ? orv::content::WriteJpeg(path.string(), image, picture.jpegQuality)
                            : orv::content::WriteTga(path.string(), image);
        if (!ok) return Fail(path.string());
    }
    for (const Model& model : Models()) {
        const fs::path path = out / "meshes" / model.name;
        // The mesh is built and serialised, and its bytes are written unchanged.
        if (!WriteBytes(path, model.build().Serialize())) return Fail(path.string());
    }
    const fs::path music = out / "music.ogg";
    // The music is written last, after every texture and mesh.
    if (!orv::content::WriteOggVorbis(music.string(), orv::content::ComposePadLoop(), 0.2f))
        return Fail(music.string());
    return 0;
}
