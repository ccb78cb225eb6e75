/*
 * Parses small property lists held in memory and checks the tree of values that comes out, then
 * does the same for geometry written as text in braces. A parse result tests true when it holds a
 * value and false when it holds an error text, so the tests that read a value assert the result
 * first. The accessors with a default are checked both for the values they convert and for the
 * default they give back.
 */
#include <gtest/gtest.h>

#include "MediaTestSupport.h"
#include "engine/plist/PlistReader.h"

namespace {

using eng::PlistReader;
using eng::PlistValue;

TEST(PlistReaderTest, ReadsEveryValueKindInFileOrder) {
    auto r =
        PlistReader::parse(mediatest::plistDict("<key>s</key><string>a &amp; b</string>"
                                                "<key>r</key><real>-2.5e1</real>"
                                                "<key>i</key><integer> 42 </integer>"
                                                "<key>t</key><true/><key>f</key><false/>"
                                                "<key>d</key><date>2024-01-02T03:04:05Z</date>"
                                                "<key>b</key><data>AAEC\n AwQ=</data>"
                                                "<key>a</key><array><integer>1</integer><dict/></array>"),
                           "x.plist");
    ASSERT_TRUE(r) << r.error;
    const PlistValue& v = *r.value;
    ASSERT_TRUE(v.isDict());
    ASSERT_EQ(v.size(), 8u);
    // Members keep the order of the document: the first key written has index 0 and the last of
    // the eight has index 7.
    EXPECT_EQ(v.keyAt(0), "s");
    EXPECT_EQ(v.keyAt(7), "a");
    EXPECT_EQ(v.stringOr("s", ""), "a & b");
    EXPECT_DOUBLE_EQ(v.numberOr("r", 0), -25.0);
    EXPECT_DOUBLE_EQ(v.numberOr("i", 0), 42.0);
    EXPECT_TRUE(v.boolOr("t", false));
    EXPECT_FALSE(v.boolOr("f", true));
    EXPECT_EQ(v.find("d")->type(), PlistValue::Type::Date);
    EXPECT_EQ(v.stringOr("d", ""), "2024-01-02T03:04:05Z");
    // Data stays in its text form, but the line break and blank inside the element are dropped, so
    // the two pieces join.
    EXPECT_EQ(v.find("b")->text(), "AAECAwQ=");
    const PlistValue* a = v.find("a");
    ASSERT_TRUE(a && a->isArray());
    ASSERT_EQ(a->size(), 2u);
    EXPECT_TRUE(a->at(1).isDict());
    // Absent and mistyped members fall back.
    EXPECT_DOUBLE_EQ(v.numberOr("missing", 7), 7.0);
    // The member is there but holds an array, which has no number to give, so the default comes
    // back.
    EXPECT_DOUBLE_EQ(v.numberOr("a", 7), 7.0);
}

TEST(PlistReaderTest, NumbersWrittenAsTextStillRead) {
    auto r = PlistReader::parse(mediatest::plistDict("<key>n</key><string>12.5</string>"
                                                     "<key>flag</key><integer>1</integer>"),
                                "x.plist");
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(r.value->numberOr("n", 0), 12.5);
    EXPECT_TRUE(r.value->boolOr("flag", false));
}

TEST(PlistReaderTest, MalformedDocumentsGiveAnErrorNamingTheFile) {
    struct Case {
        const char* what;
        std::string xml;
    };
    // The thousand arrays are all closed again, so the text is well formed and only its depth can
    // make the parser refuse it.
    std::string deep = "<plist>";
    for (int i = 0; i < 1000; ++i) deep += "<array>";
    for (int i = 0; i < 1000; ++i) deep += "</array>";
    deep += "</plist>";
    const Case cases[] = {
        {"empty", ""},
        {"not xml", "\x89PNG\r\n\x1a\n garbage"},
        {"truncated", "<plist><dict><key>a</key><string>x</string>"},
        {"wrong root", "<html><body/></html>"},
        {"empty plist", "<plist version=\"1.0\"></plist>"},
        {"key without value", mediatest::plistDict("<key>a</key>")},
        {"value without key", mediatest::plistDict("<string>a</string>")},
        {"bad integer", mediatest::plistDict("<key>a</key><integer>12abc</integer>")},
        {"bad real", mediatest::plistDict("<key>a</key><real>nan</real>")},
        {"unknown element", mediatest::plistDict("<key>a</key><colour>red</colour>")},
        {"nested too deep", deep},
    };
    for (const Case& c : cases) {
        auto r = PlistReader::parse(c.xml, "Broken/file.plist");
        EXPECT_FALSE(r) << c.what;
        // The path must appear whole in the error, directory included, so that a log line leads to
        // the file.
        EXPECT_NE(r.error.find("Broken/file.plist"), std::string::npos) << c.what << ": " << r.error;
    }
}

TEST(PlistReaderTest, GeometryStrings) {
    eng::Rect r;
    ASSERT_TRUE(PlistReader::parseRect("{{2,3},{40.5,-6}}", r));
    EXPECT_FLOAT_EQ(r.origin.x, 2);
    EXPECT_FLOAT_EQ(r.origin.y, 3);
    EXPECT_FLOAT_EQ(r.size.width, 40.5f);
    EXPECT_FLOAT_EQ(r.size.height, -6);
    eng::Vec2 p;
    ASSERT_TRUE(PlistReader::parseVec2(" { -1.25 , 4 } ", p));
    EXPECT_FLOAT_EQ(p.x, -1.25f);
    EXPECT_FLOAT_EQ(p.y, 4);
    // Covers no text, too few and too many numbers, wrong nesting, letters for numbers, and text
    // left over after the closing brace.
    for (const char* bad : {"", "{1}", "{1,2,3}", "{{1,2},{3}}", "{a,b}", "{1,2}x"}) {
        eng::Vec2 v;
        EXPECT_FALSE(PlistReader::parseVec2(bad, v)) << bad;
    }
    EXPECT_FALSE(PlistReader::parseRect("{1,2}", r));
}

}  // namespace
