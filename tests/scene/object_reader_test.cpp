/*
 * Tests the object description reader. ClassifyLine sorts each line by prefix against the kind
 * table. ReadOpenObjectFile walks the shared file through free text and begin/end blocks up to
 * ENDWORLD, appending objects to a list. FindObject, ObjectNames and CopyName look up and bound
 * names. ReadText is the common path: it clears diagnostics, opens the text in the shared object
 * file, reads it into a fresh store and list, and records how many progress reports the read made,
 * and HasWarning then inspects the diagnostics that read left.
 */
#include "scene/object_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "core/diagnostics.h"
#include "objects/block_reader.h"
#include "tests/support/progress_counter.h"

namespace orv {
namespace {

// Reads `text` as an object description file named "objs.txt" into a store of its own and
// counts progress reports.
struct ReadResult {
    // The list's entries point at objects this store keeps, so a ReadResult carries both together.
    ObjectStore store;
    ObjectList list;
    int progress = 0;
};

ReadResult ReadText(const std::string& text) {
    // Cleared first so that HasWarning sees only what this one read reports.
    ClearDiagnostics();
    ReadResult r;
    SceneResources resources;
    // Counts progress reports from its construction on, so reading it after the reader returns
    // gives the count for this read alone.
    const test::ProgressCounter counter;
    // The text is opened under the entry name that diagnostics carry, which HasWarning matches on.
    SharedObjectFile().OpenBytes("objs.txt", text.data(), text.size());
    ReadOpenObjectFile({r.store, resources, 600}, r.list);
    r.progress = counter.count();
    return r;
}

// The default line of -1 accepts the warning on any line; otherwise the diagnostic's line must
// match exactly.
bool HasWarning(const std::string& fragment, int line = -1) {
    for (const Diagnostic& d : Diagnostics()) {
        if (d.entry == "objs.txt" && d.message.find(fragment) != std::string::npos &&
            (line < 0 || d.line == line))
            return true;
    }
    return false;
}

// A line's class as text: the kind's name for a type line, else the reader's own line.
std::string Classified(const char* line) {
    const LineClass c = ClassifyLine(line);
    switch (c.tag) {
        // A type line whose kind pointer is null reads as a distinct string, so the test fails
        // with a message instead of dereferencing null.
        case LineTag::kObject: return c.kind ? c.kind->name : "object without a kind";
        case LineTag::kGeometry: return "geometry";
        case LineTag::kDir: return "dir";
        case LineTag::kEndWorld: return "ENDWORLD";
        case LineTag::kNone: return "none";
    }
    // Reached only for a tag outside the enum, since every tag above returns.
    return "?";
}

// Matching is by prefix from the first character and case-sensitive: "spheres and more" is a
// sphere, "fla" is neither "flare" nor "flame", and a leading tab or capital matches nothing.
TEST(ClassifyLine, PrefixesInTableOrder) {
    struct Case {
        const char* line;
        const char* expected;
    } cases[] = {
        {"sphere", "sphere"},
        {"spheres and more", "sphere"},
        {"billboard", "billboard"},
        {"flare", "flare"},
        {"flame", "flame"},  // shares "fla" with "flare"
        {"fla", "none"},
        {"mesh", "mesh"},
        {"meshes", "mesh"},
        {"ps", "ps"},
        {"psst, a comment", "ps"},  // any line starting with "ps"
        {"geometry meshes\\rock.dat", "geometry"},
        {"dir", "dir"},
        {"directory", "dir"},
        {"ENDWORLD", "ENDWORLD"},
        {"ENDWORLDS", "ENDWORLD"},
        {"endworld", "none"},  // case-sensitive
        {"Sphere", "none"},
        {"\tsphere", "none"},
        {"", "none"},
        {"p", "none"},
    };
    // The streamed line names the case that failed.
    for (const Case& c : cases) EXPECT_EQ(Classified(c.line), c.expected) << '"' << c.line << '"';
}

// Checks the kind table both ways: each row's keyword, alone or followed by text, classifies to
// that very row, and FindObjectKind maps the row's kind back to the same row.
TEST(ClassifyLine, EveryKindsKeywordGivesItsRow) {
    ASSERT_GT(ObjectKinds().size(), 0u);
    for (const ObjectKindInfo& row : ObjectKinds()) {
        const std::string keyword = row.keyword;
        for (const std::string& line : {keyword, keyword + " x"}) {
            const LineClass c = ClassifyLine(line.c_str());
            EXPECT_EQ(c.tag, LineTag::kObject) << line;
            EXPECT_EQ(c.kind, &row) << line;
        }
        EXPECT_EQ(FindObjectKind(row.kind), &row) << row.name << ": one row per kind";
    }
}

// A file holding only the terminator adds nothing, reports no progress or diagnostics, and leaves
// the shared file closed.
TEST(ObjectFile, OnlyEndWorldAppendsNothingAndReportsNoProgress) {
    const ReadResult r = ReadText("ENDWORLD\n");
    EXPECT_TRUE(r.list.empty());
    EXPECT_EQ(r.progress, 0);
    EXPECT_TRUE(Diagnostics().empty());
    EXPECT_EQ(SharedObjectFile().data(), nullptr) << "the shared file is closed afterwards";
}

// Free text and "dir" lines outside blocks add nothing, each object adds one progress report, and
// the sphere after ENDWORLD is never reached.
TEST(ObjectFile, ObjectsInFileOrderWithOneProgressEach) {
    const ReadResult r = ReadText(
        "some free text\n"
        "dir textures\n"
        "billboard\nbegin\nend\n"
        "between blocks\n"
        "flare\nbegin\nend\n"
        "ps\nbegin\nend\n"
        "ENDWORLD\n"
        "sphere\nbegin\nend\n");  // after ENDWORLD: not read
    ASSERT_EQ(r.list.size(), 3u);
    EXPECT_EQ(r.list[0]->kind(), ObjectKind::kBillboard);
    EXPECT_EQ(r.list[1]->kind(), ObjectKind::kFlare);
    EXPECT_EQ(r.list[2]->kind(), ObjectKind::kParticleSystem);
    EXPECT_EQ(r.progress, 3);
}

// Each geometry line reports progress even when it names nothing; the bare "geometry" warns at its
// own line, 2.
TEST(ObjectFile, GeometryLineReportsProgress) {
    const ReadResult r = ReadText("geometry meshes\\rock.dat\ngeometry\nENDWORLD\n");
    EXPECT_EQ(r.progress, 2);
    EXPECT_TRUE(HasWarning("names no mesh entry", 2));
}

// Running out of data before ENDWORLD keeps the objects already read.
TEST(ObjectFile, MissingEndWorldStopsAtTheEndWithAWarning) {
    const ReadResult r = ReadText("billboard\nbegin\nend\n");
    EXPECT_EQ(r.list.size(), 1u);
    EXPECT_TRUE(HasWarning("ENDWORLD"));
}

TEST(ObjectFile, BlockCutShortIsKeptAndObjectWithoutBeginDropped) {
    ReadResult r = ReadText("flame\nbegin\nsize 3\n");
    EXPECT_EQ(r.list.size(), 1u);
    EXPECT_TRUE(HasWarning("\"end\" line", 3));

    r = ReadText("flame\nno begin here\n");
    EXPECT_TRUE(r.list.empty());
    EXPECT_TRUE(HasWarning("\"begin\" line"));
}

// Inside a block a type keyword is not classified, so "sphere" does not start a second object.
TEST(ObjectFile, TypeWordInsideABlockIsJustALine) {
    const ReadResult r = ReadText("billboard\nbegin\nsphere\nend\nENDWORLD\n");
    EXPECT_EQ(r.list.size(), 1u);
}

// "endless" closes the billboard's block, so the flare after it is read as a second object: 2 in
// all.
TEST(ObjectFile, AnyLineStartingWithEndClosesTheBlock) {
    const ReadResult r = ReadText("billboard\nbegin\nendless\nflare\nbegin\nend\nENDWORLD\n");
    EXPECT_EQ(r.list.size(), 2u);
}

// Names compare exactly and case-sensitively, and the first match wins; an empty name matches the
// billboard, whose name was never set.
TEST(FindObject, FirstExactMatchAndEmptyName) {
    ObjectList list;
    ReadResult r = ReadText("billboard\nbegin\nend\nflare\nbegin\nend\nENDWORLD\n");
    std::snprintf(r.list[1]->name, kObjectNameSize, "Sun");
    EXPECT_EQ(FindObject(r.list, "Sun"), r.list[1]);
    EXPECT_EQ(FindObject(r.list, "sun"), nullptr);
    EXPECT_EQ(FindObject(r.list, "Su"), nullptr);
    EXPECT_EQ(FindObject(r.list, ""), r.list[0]) << "the first unnamed object";
}

// One ObjectNames is reused while the list grows: it picks up objects appended since its last call
// and keeps the first of two equal names.
TEST(ObjectNames, FollowsAGrowingListAndTheFirstNameWins) {
    ReadResult r = ReadText("mesh\nbegin A\nend\nmesh\nbegin B\nend\nmesh\nbegin A\nend\n"
                            "mesh\nbegin C\nend\nENDWORLD\n");
    ASSERT_EQ(r.list.size(), 4u);
    ObjectList list(r.list.begin(), r.list.begin() + 2);
    ObjectNames names;
    EXPECT_EQ(names.Find(list, "A"), r.list[0]);
    EXPECT_EQ(names.Find(list, "C"), nullptr) << "not in the list yet";
    list.push_back(r.list[2]);  // a second "A"
    list.push_back(r.list[3]);
    EXPECT_EQ(names.Find(list, "C"), r.list[3]) << "appended since the last lookup";
    EXPECT_EQ(names.Find(list, "A"), r.list[0]) << "the first of the two";
    EXPECT_EQ(names.Find(list, "a"), nullptr);

    // The list is now shorter and in a new order, so earlier answers must not carry over: "A" is
    // now the third object read, and "B" is gone.
    list = {r.list[3], r.list[2]};  // replaced, not grown
    EXPECT_EQ(names.Find(list, "A"), r.list[2]);
    EXPECT_EQ(names.Find(list, "B"), nullptr);
}

// CopyName cuts to 14 characters, leaving room for the terminator, and warns at the reader's
// current line; a name of exactly 14 fits with no warning.
TEST(CopyName, LongNamesAreCutWithAWarning) {
    MemFile file;
    file.OpenBytes("objs.txt", "x\n", 2);
    char line[kLineBufferSize];
    file.ReadLine(line);
    const BlockReader reader(file);
    ClearDiagnostics();
    char name[kObjectNameSize];
    reader.CopyName(name, sizeof name, "ABCDEFGHIJKLMNOPQRST", "object name");
    EXPECT_STREQ(name, "ABCDEFGHIJKLMN");
    EXPECT_TRUE(HasWarning("longer than 14", 1));
    ClearDiagnostics();
    reader.CopyName(name, sizeof name, "Fourteen_chars", "object name");
    EXPECT_STREQ(name, "Fourteen_chars");
    EXPECT_TRUE(Diagnostics().empty());
}

}  // namespace
}  // namespace orv
