/*
 * Tests for texture loading: reading the texture list, decoding TGA and JPEG pictures and
 * uploading them to GL. They also cover finding textures by path and the texture sets owned by
 * each SceneResources value. Each test runs in a 16 x 16 headless GL context built as a fixture
 * member, with entries served from memory by ImageEntries. The tests check library contents and
 * texture ids, GL state read back from the bound texture, rendered pixels, progress counts,
 * warnings and alerts. Several tests rely on the loader leaving the new texture bound, which
 * LevelSize then queries.
 */
#include "resources/texture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/headless_gl.h"
#include "resources/gl_api.h"
#include "resources/scene_resources.h"
#include "tests/resources/image_entries.h"
#include "tests/resources/image_fixtures.h"
#include "tests/support/progress_counter.h"

namespace orv {
namespace {

using test::BlockPattern;
using test::MakeJpeg;
using test::MakeTga;
using test::Rgba;
using test::TestPattern;

// Every test here runs with a current GL context and counts progress reports.
class TextureTest : public test::ImageEntries {
  protected:
    // The base SetUp runs first so that the entry source and the alert capture are in place before
    // anything loads. The ASSERT stops the test when no GL context could be made.
    void SetUp() override {
        ImageEntries::SetUp();
        ASSERT_TRUE(gl_.ok()) << gl_.error();
    }
    void AddList(const std::string& text) { Add("texture.txt", text); }

    // Collects the stored paths in library order, for comparison in one expectation.
    std::vector<std::string> Paths(const TextureLibrary& library) const {
        std::vector<std::string> out;
        for (size_t i = 0; i < library.size(); ++i) out.push_back(library[i].path);
        return out;
    }

    // Level `level` of the bound texture's size.
    static std::pair<GLint, GLint> LevelSize(int level) {
        // Queries whichever texture is bound, so it measures the one the last load left bound.
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        return {w, h};
    }

    // Constructed with the fixture, before SetUp, so SetUp only checks whether it succeeded.
    platform::HeadlessGL gl_{16, 16};
    test::ProgressCounter progress_;
};

// Exercises the list format: CRLF line ends, words after the name on a line, a blank line and
// leading spaces. Names end after END_TEXT, so e.tga is never listed.
TEST_F(TextureTest, ListLoadsEachNamedPictureInOrder) {
    Add("textures\\a.tga", MakeTga({2, 32}, 4, 4, TestPattern(4, 4)));
    Add("textures\\b.JPG", MakeJpeg(8, 8, BlockPattern(8, 8)));
    Add("textures\\c.Jpg", MakeJpeg(8, 8, BlockPattern(8, 8)));
    Add("textures\\d.TGA", MakeTga({3, 8}, 2, 2, TestPattern(2, 2)));
    Add("textures\\e.tga", MakeTga({3, 8}, 2, 2, TestPattern(2, 2)));
    AddList(
        "a.tga\r\nb.JPG  the rest of the line is ignored\n\n  c.Jpg\nd.TGA\nnotes.txt\n"
        "END_TEXT\ne.tga\n");
    TextureLibrary library;
    LoadTextureList(library, "texture.txt", true);

    // Each name gains the "textures\" prefix. notes.txt is still listed even though it is neither
    // picture kind.
    EXPECT_EQ(Paths(library),
              (std::vector<std::string>{"textures\\a.tga", "textures\\b.JPG", "textures\\c.Jpg",
                                        "textures\\d.TGA", "textures\\notes.txt"}));
    EXPECT_NE(library[0].id, 0u);
    EXPECT_NE(library[1].id, 0u) << "JPG loads as JPEG";
    // Extension matching is by case: "jpg" and "JPG" are accepted, while "Jpg" matches neither
    // kind and loads nothing.
    EXPECT_EQ(library[2].id, 0u) << "Jpg is neither kind";
    EXPECT_NE(library[3].id, 0u) << "TGA loads as TGA";
    EXPECT_EQ(library[4].id, 0u);
    // Five names give five reports; the blank line gives none.
    EXPECT_EQ(progress_.count(), 5) << "one report per listed picture; the empty line lists none";
    // Names with an unknown extension produce no alert, only an entry without a texture.
    EXPECT_TRUE(test::ShownMessages().empty());
}

// Each case reads one list text and checks the entry count, the progress count and the warnings
// kept for texture.txt.
TEST_F(TextureTest, ListGrammarEdges) {
    Add("textures\\a.tga", MakeTga({3, 8}, 1, 1, TestPattern(1, 1)));
    struct Case {
        const char* name;
        std::string list;  // absent list when it is "<none>"
        size_t entries;
        const char* warning;  // part of a warning about texture.txt, or "" for none
    } cases[] = {
        {"END_TEXT first", "END_TEXT\na.tga\n", 0, ""},
        {"terminator matched by its first 8 characters", "a.tga\nEND_TEXTURES\n", 1, ""},
        {"lower-case terminator is a name", "end_text\nEND_TEXT\n", 1, "neither"},
        {"no terminator, last line without line feed", "a.tga\na.tga", 2, "without END_TEXT"},
        {"no terminator, ends with a line feed", "a.tga\n", 1, "without END_TEXT"},
        {"empty list", "", 0, "without END_TEXT"},
        {"missing list", "<none>", 0, "missing"},
    };
    for (const Case& c : cases) {
        ClearDiagnostics();
        // The entry map persists across iterations, so the list is erased first; that leaves the
        // "missing" case with no list at all.
        entries_.erase("texture.txt");
        if (std::string(c.list) != "<none>") AddList(c.list);
        // Progress is counted per case, so the counter is reset along with the diagnostics.
        progress_.Reset();
        TextureLibrary library;
        LoadTextureList(library, "texture.txt", true);
        EXPECT_EQ(library.size(), c.entries) << c.name;
        // Each listed name gives one progress report, so the count equals the entry count.
        EXPECT_EQ(progress_.count(), static_cast<int>(c.entries)) << c.name;
        const std::string warnings = WarningsFor("texture.txt");
        // An empty expected warning means no warning may be given for texture.txt.
        if (*c.warning)
            EXPECT_NE(warnings.find(c.warning), std::string::npos) << c.name << ": " << warnings;
        else
            EXPECT_EQ(warnings, "") << c.name;
    }
}

TEST_F(TextureTest, ProgressOffReportsNothing) {
    AddList("x.tga\ny.jpg\nEND_TEXT\n");
    TextureLibrary library;
    // With progress turned off, both names are still listed even though neither picture exists;
    // only the reports are left out.
    LoadTextureList(library, "texture.txt", false);
    EXPECT_EQ(library.size(), 2u);
    EXPECT_EQ(progress_.count(), 0);
}

TEST_F(TextureTest, BadPicturesGetNoTextureAndTheListGoesOn) {
    std::string corrupt = MakeJpeg(8, 8, BlockPattern(8, 8));
    corrupt[0] = 0;
    Add("textures\\bad.jpg", corrupt);
    // A TGA header that the TGA loader refuses with its depth alert, followed by two bytes of
    // pixel data.
    Add("textures\\deep.tga", test::TgaHeader(0, 0, 2, 0, 0, 1, 1, 15) + std::string(2, '\0'));
    Add("textures\\good.tga", MakeTga({2, 24}, 2, 2, TestPattern(2, 2)));
    AddList("bad.jpg\nmissing.jpg\ndeep.tga\nmissing.tga\ngood.tga\nEND_TEXT\n");
    TextureLibrary library;
    LoadTextureList(library, "texture.txt", true);
    // All five names are listed whether or not their picture loaded.
    ASSERT_EQ(library.size(), 5u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(library[i].id, 0u) << library[i].path;
    EXPECT_NE(library[4].id, 0u);
    EXPECT_EQ(progress_.count(), 5);
    EXPECT_NE(WarningsFor("textures\\bad.jpg").find("Not a JPEG file"), std::string::npos);
    // Alerts arrive in list order. Bad data gives a plain text, missing entries give the
    // "ARCH:"-prefixed text, and the TGA refusal has its own text and caption.
    const std::vector<test::ShownMessage> want = {
        {"Can't load JPG file: textures\\bad.jpg", "Error"},
        {"ARCH:Can't load JPG file: textures\\missing.jpg", "Error"},
        {"Unsupported image depth.", "TGA"},
        {"ARCH:Can't load TGA file: textures\\missing.tga", "Error"}};
    EXPECT_EQ(test::ShownMessages(), want);
}

TEST_F(TextureTest, OverlongNameIsCutToThePathField) {
    // The name is 31 characters long, so cutting it to 22 leaves "a_name_of_thirty_chara", which
    // names no entry.
    const std::string name = "a_name_of_thirty_characters.tga";  // 31 characters
    Add("textures\\" + name, MakeTga({3, 8}, 1, 1, TestPattern(1, 1)));
    AddList(name + "\n" + std::string(120, 'x') + "\nEND_TEXT\n");
    TextureLibrary library;
    LoadTextureList(library, "texture.txt", true);
    ASSERT_EQ(library.size(), 2u);
    EXPECT_EQ(std::string(library[0].path), "textures\\" + name.substr(0, 22));
    // The 120-character line is also cut to 22 characters, and it still takes a slot in the
    // library.
    EXPECT_EQ(std::string(library[1].path), "textures\\" + std::string(22, 'x'));
    EXPECT_EQ(library[0].id, 0u) << "the cut name no longer names a picture";
    // The warning is kept under the cut path, since that is the path the entry holds.
    EXPECT_NE(WarningsFor(library[0].path).find("longer than 22"), std::string::npos);
}

TEST_F(TextureTest, FindTextureComparesWholePathsExactly) {
    TextureLibrary library;
    // The duplicate name tests which of two equal paths the lookup returns.
    for (const char* name : {"c.jpg", "c.jpg", "cc.jpg"}) {
        auto entry = std::make_unique<TextureEntry>();
        // The loads fail because there are no such entries, but each entry still gets its prefixed
        // path.
        LoadTextureImage(*entry, name);  // no such entries: paths only
        library.Append(std::move(entry));
    }
    struct Case {
        const char* path;
        int want;  // index in the library, or -1
    } cases[] = {
        {"textures\\c.jpg", 0},  {"textures\\cc.jpg", 2},
        {"Textures\\c.jpg", -1}, {"textures\\C.jpg", -1},
        {"textures/c.jpg", -1},  {"c.jpg", -1},
        {"textures\\c.jp", -1},  {"", -1},
    };
    for (const Case& c : cases) {
        TextureEntry* found = FindTexture(library, c.path);
        EXPECT_EQ(found, c.want < 0 ? nullptr : &library[static_cast<size_t>(c.want)]) << c.path;
    }
    // A null path finds nothing.
    EXPECT_EQ(FindTexture(library, nullptr), nullptr);
}

TEST_F(TextureTest, TgaUploadIsMipmappedRgbaInStoredRowOrder) {
    // Each pair is a TGA image type and a pixel depth; ExpectedRgba gives what each pair should
    // upload.
    const test::TgaKind kinds[] = {{2, 32}, {10, 24}, {2, 16}, {11, 8}, {1, 8}};
    const std::vector<Rgba> picture = TestPattern(8, 4);
    for (const test::TgaKind& kind : kinds) {
        Add("textures\\k.tga", MakeTga(kind, 8, 4, picture));
        TextureEntry entry;
        LoadTextureImage(entry, "k.tga");
        ASSERT_NE(entry.id, 0u) << "type " << kind.type;
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), entry.id) << "the new texture stays bound";
        // An 8 x 4 picture halves to 4 x 2, then 2 x 1, then 1 x 1 at level 3.
        EXPECT_EQ(LevelSize(0), std::make_pair(8, 4));
        EXPECT_EQ(LevelSize(1), std::make_pair(4, 2)) << "mipmaps built";
        EXPECT_EQ(LevelSize(3), std::make_pair(1, 1));
        GLint min_filter = 0, mag_filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag_filter);
        EXPECT_EQ(min_filter, GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(mag_filter, GL_LINEAR);

        // 8 * 4 = 32 texels. They are compared in the TGA's stored row order, with no flip.
        std::vector<Rgba> texels(32);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        std::vector<Rgba> want;
        for (const Rgba& p : picture) want.push_back(test::ExpectedRgba(kind, p));
        EXPECT_TRUE(texels == want) << "type " << kind.type << " depth " << kind.depth;
    }
    // Checked once after the loop, so no kind may leave a GL error behind.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// With both matrices set to identity and a 16 x 16 viewport, the quad fills the window and each
// pixel samples one texel. The picture is upright only if the decoder's bottom-up rows reach GL
// unflipped, so that t = 1 is the picture's top row.
TEST_F(TextureTest, JpegUploadShowsThePictureUpright) {
    // 16 x 16 picture: red over blue on the left, green over white on the right. Drawn over the
    // whole 16 x 16 viewport with t = 1 at the top, it must appear the right way up.
    Add("textures\\p.jpg", MakeJpeg(16, 16, BlockPattern(16, 16)));
    TextureEntry entry;
    LoadTextureImage(entry, "p.jpg");
    ASSERT_NE(entry.id, 0u);
    // Level 1 exists, so JPEG uploads are mipmapped like TGA ones.
    EXPECT_EQ(LevelSize(1), std::make_pair(8, 8));

    glViewport(0, 0, 16, 16);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    // Rendering must finish before the colour buffer is read back.
    gl_.Finish();
    const std::vector<uint8_t> color = gl_.ReadColor();  // rows from the top down
    // The readback has 4 bytes per pixel; for example (12, 3) starts at (3 * 16 + 12) * 4 = 240.
    auto pixel = [&](int x, int y) { return &color[(static_cast<size_t>(y) * 16 + x) * 4]; };
    struct Probe {
        int x, y;
        int r, g, b;
        const char* where;
    } probes[] = {{3, 3, 220, 30, 30, "top left"},
                  {12, 3, 30, 200, 40, "top right"},
                  {3, 12, 30, 40, 210, "bottom left"},
                  {12, 12, 240, 240, 240, "bottom right"}};
    for (const Probe& p : probes) {
        // A tolerance of 8 allows for JPEG loss plus filtering.
        EXPECT_NEAR(pixel(p.x, p.y)[0], p.r, 8) << p.where;
        EXPECT_NEAR(pixel(p.x, p.y)[1], p.g, 8) << p.where;
        EXPECT_NEAR(pixel(p.x, p.y)[2], p.b, 8) << p.where;
    }
    // Restores the texturing state this test turned on.
    glDisable(GL_TEXTURE_2D);
}

// 12 x 5 are not powers of two, so the upload must scale them.
TEST_F(TextureTest, SidesThatAreNotPowersOfTwoAreScaled) {
    Add("textures\\odd.tga", MakeTga({2, 24}, 12, 5, TestPattern(12, 5)));
    TextureEntry entry;
    LoadTextureImage(entry, "odd.tga");
    ASSERT_NE(entry.id, 0u);
    const auto [w, h] = LevelSize(0);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    // A power of two has one bit set, so w & (w - 1) is zero; for example 16 & 15 = 0, while 12 &
    // 11 = 8.
    EXPECT_EQ(w & (w - 1), 0) << w;
    EXPECT_EQ(h & (h - 1), 0) << h;
    EXPECT_EQ(LevelSize(1).first, w > 1 ? w / 2 : 1);
}

// Each SceneResources value owns its texture library and its standalone pictures: loading into
// one leaves another as it was, and a standalone picture is never found by a lookup.
TEST_F(TextureTest, SceneResourcesKeepTheirOwnTextures) {
    Add("textures\\a.tga", MakeTga({2, 24}, 2, 2, TestPattern(2, 2)));
    Add("textures\\b.tga", MakeTga({2, 24}, 2, 2, TestPattern(2, 2)));
    AddList("a.tga\nEND_TEXT\n");
    SceneResources loaded, other;
    // The progress count of 1 shows that this load reports progress, one report per listed name.
    loaded.LoadTextures("texture.txt");
    EXPECT_EQ(progress_.count(), 1);

    uint32_t id = 0;
    ASSERT_TRUE(loaded.FindTextureId("textures\\a.tga", &id));
    EXPECT_NE(id, 0u);
    ASSERT_EQ(loaded.TextureList().size(), 1u);
    EXPECT_EQ(loaded.TextureList()[0].path, "textures\\a.tga");
    EXPECT_EQ(loaded.TextureList()[0].id, id);
    // A sentinel value that proves a failed lookup does not write the id.
    uint32_t untouched = 77;
    EXPECT_FALSE(other.FindTextureId("textures\\a.tga", &untouched));
    EXPECT_EQ(untouched, 77u) << "a failed lookup leaves the id alone";
    EXPECT_TRUE(other.TextureList().empty());

    // A standalone picture gets its own texture id, but it is neither listed nor found by
    // FindTextureId.
    const uint32_t picture = other.LoadStandaloneImage("b.tga");
    EXPECT_NE(picture, 0u);
    EXPECT_NE(picture, id);
    EXPECT_FALSE(other.FindTextureId("textures\\b.tga", &untouched));
    EXPECT_TRUE(other.TextureList().empty());
    // A missing standalone picture yields id 0.
    EXPECT_EQ(other.LoadStandaloneImage("missing.tga"), 0u);
    EXPECT_EQ(loaded.TextureList().size(), 1u);

    // Moving the value moves its library with it.
    const SceneResources kept = std::move(loaded);
    uint32_t moved = 0;
    EXPECT_TRUE(kept.FindTextureId("textures\\a.tga", &moved));
    EXPECT_EQ(moved, id);
}

}  // namespace
}  // namespace orv
