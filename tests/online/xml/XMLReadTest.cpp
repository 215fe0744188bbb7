#include "XMLTestSupport.h"

#include <QBuffer>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using XMLTest::load;
using XMLTest::loadError;
using XMLTest::root;

TEST(XMLReadTest, ReadsElementsAttributesAndValues)
{
    TXMLLib document;
    TXMLNode &r = root(document,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<list count=\"2\">\n"
        "  <item id=\"a\"  kind = \"x &amp; y\">\n    First\n  </item>\n"
        "  <item id=\"b\"/>\n"
        "  <ext:item ext:score=\"97\"></ext:item>\n"
        "</list>\n");
    EXPECT_EQ(r.Name(), "list");
    EXPECT_EQ(r.Level(), 0);
    EXPECT_EQ(r.Path(), "");
    ASSERT_EQ(r.Nodes().Count(), 3);
    const TXMLNode &first = *r.Nodes()[0];
    EXPECT_EQ(first.Name(), "item");
    EXPECT_EQ(first.Value().Text(), "First");
    EXPECT_FALSE(first.Value().IsCData());
    ASSERT_EQ(first.Attributes().Count(), 2);
    EXPECT_EQ(first.Attributes().Items(0)->Value().Text(), "a");
    EXPECT_EQ(first.Attributes().Items(1)->Name(), "kind");
    EXPECT_EQ(first.Attributes().Items(1)->Value().Text(), "x & y");
    EXPECT_EQ(first.Level(), 1);
    EXPECT_EQ(first.Path(), "list");
    EXPECT_EQ(r.Nodes()[1]->Attributes().Items(0)->Value().Text(), "b");
    EXPECT_TRUE(r.Nodes()[1]->Value().IsEmpty());
    // Prefixed names are plain names.
    EXPECT_EQ(r.Nodes()[2]->Name(), "ext:item");
    EXPECT_EQ(r.Nodes()[2]->Attributes().Items(0)->Value().AsInteger(), 97);
    EXPECT_EQ(r.Adapter().AdapterEncodingName(), "UTF-8");
}

TEST(XMLReadTest, LenientReadingKeepsOnlyWhatItUnderstands)
{
    TXMLLib document;
    // Only the first attribute: the unquoted value stops attribute parsing without an error.
    TXMLNode &a = root(document, R"(<a x="1" y=2 z="3"/>)");
    document.Config().AllowRootAttributes = true;
    EXPECT_EQ(a.Attributes().Count(), 0) << "the root reads no attributes unless allowed";
    ASSERT_TRUE(load(document, R"(<a x="1" y=2 z="3"/>)"));
    ASSERT_EQ(document.Root()->Attributes().Count(), 1);
    EXPECT_EQ(document.Root()->Attributes().Items(0)->Name(), "x");
    // Single quotes are not attribute quotes by default, but can be made so.
    ASSERT_TRUE(load(document, "<r><a x='1' y=\"2\"/></r>"));
    EXPECT_EQ(document.Root()->Nodes()[0]->Attributes().Count(), 0);
    document.Config().QuoteChars = "\"'";
    ASSERT_TRUE(load(document, "<r><a x='1' y=\"2\"/></r>"));
    EXPECT_EQ(document.Root()->Nodes()[0]->Attributes().Count(), 2);

    // Text after a child element is dropped.
    TXMLNode &b = root(document, "<b>first<empty/>second</b>");
    EXPECT_EQ(b.Value().Text(), "first");
    ASSERT_EQ(b.Nodes().Count(), 1);
    EXPECT_EQ(b.Nodes()[0]->Name(), "empty");

    // An end tag that does not match is read as a child named after it.
    TXMLNode &c = root(document, "<c><d>1</e></c>");
    ASSERT_EQ(c.Nodes().Count(), 1);
    const TXMLNode &d = *c.Nodes()[0];
    EXPECT_EQ(d.Value().Text(), "1");
    ASSERT_EQ(d.Nodes().Count(), 1);
    EXPECT_EQ(d.Nodes()[0]->Name(), "/e");

    // Without end tags the elements end with the input.
    TXMLNode &e = root(document, "<e><f/><g/>");
    EXPECT_EQ(e.Nodes().Names(), (QStringList {"f", "g"}));

    // Declarations, processing instructions and DOCTYPE are skipped.
    TXMLNode &h = root(document, "<!DOCTYPE h><?pi x?><h>v</h>");
    EXPECT_EQ(h.Name(), "h");
    EXPECT_EQ(h.Value().Text(), "v");
    EXPECT_EQ(h.Nodes().Count(), 0);
}

TEST(XMLReadTest, ValuesDecodeEntitiesOnceAndKeepCData)
{
    TXMLLib document;
    EXPECT_EQ(root(document, "<v>&amp;lt;</v>").Value().Text(), "&lt;");
    EXPECT_EQ(root(document, "<v>  a &lt;b&gt; \"c\"  </v>").Value().Text(), "a <b> \"c\"");

    TXMLNode &cdata = root(document, "<v><![CDATA[x]]></v>");
    EXPECT_EQ(cdata.Value().Text(), "x");
    EXPECT_TRUE(cdata.Value().IsCData());
    // The opener is recognised in any letter case; "]]&gt;" stands for a written "]]>".
    TXMLNode &mixed = root(document, "<v><![cdata[ <a> ]]&GT; ]]></v>");
    EXPECT_EQ(mixed.Value().Text(), "<a> ]]>");
    EXPECT_TRUE(mixed.Value().IsCData());

    // Line breaks inside values are kept; control characters are dropped.
    EXPECT_EQ(root(document,
                  "<v>a\r\n\tb\x01"
                  "c</v>")
                  .Value()
                  .Text(),
        "a\r\n\tbc");
}

TEST(XMLReadTest, Utf8DocumentsKeepEveryCharacter)
{
    TXMLLib document;
    // Latin-1 letters, three-byte and four-byte characters all survive, in names too.
    TXMLNode &r = root(document, "<r n=\"\xC3\xA9\"><s\xC3\xA9>\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5</s\xC3\xA9></r>");
    ASSERT_EQ(r.Nodes().Count(), 1);
    EXPECT_EQ(r.Nodes()[0]->Name(), QString::fromUtf8("sé"));
    EXPECT_EQ(r.Nodes()[0]->Value().Text(), QString::fromUtf8("é € 🎵"));

    EXPECT_EQ(loadError<ESAIllegalCharacterException>("<r>a\x80</r>"), "illegal character \"\u0080\" found!");
    document.Config().AdapterOptions.IgnoreIllegalCharacters = true;
    EXPECT_EQ(root(document,
                  "<r>a\x80"
                  "b</r>")
                  .Value()
                  .Text(),
        "ab");
}

TEST(XMLReadTest, DeclaredEncodingSelectsTheAdapter)
{
    TXMLLib document;
    TXMLNode &latin = root(
        document, "<?xml version='1.0' encoding='iso-8859-1'?><r><a t=\"caf\xE9\">\xE9t\xE9 &copy; &amp;auml;</a></r>");
    EXPECT_EQ(latin.Adapter().AdapterEncodingName(), "ISO-8859-1");
    const TXMLNode &a = *latin.Nodes()[0];
    EXPECT_EQ(a.Attributes().Items(0)->Value().Text(), QString::fromUtf8("café"));
    // The XML entities first, then the adapter's own: "&amp;auml;" ends as "ä".
    EXPECT_EQ(a.Value().Text(), QString::fromUtf8("été © ä"));

    // An empty name stands for UTF-8.
    EXPECT_EQ(root(document, "<?xml version=\"1.0\" encoding=\"\"?><r/>").Adapter().AdapterEncodingName(), "UTF-8");

    EXPECT_EQ(loadError<ESAWrongEncodingException>("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>"),
        "Requested encoding type is unkown/unsupported (UTF-16)!");
}

TEST(XMLReadTest, HighCharactersInSkippedTextMakeTheFileInvalid)
{
    const QByteArray nine(9, '\xE9');
    const QByteArray ten(10, '\xE9');
    TXMLLib document;
    EXPECT_TRUE(load(document, nine + "<r><a/>" + nine + "</r>"));
    EXPECT_EQ(loadError<EXMLInvalidFile>(ten + "<r/>"), "invalid file!");
    // Text after a child element is skipped text too.
    EXPECT_EQ(loadError<EXMLInvalidFile>("<r><a/>" + ten + "</r>"), "invalid file!");
    document.Config().MaxHighChars = 11;
    EXPECT_TRUE(load(document, ten + "<r/>"));
}

TEST(XMLReadTest, CommentsAreKeptWithTheFollowingElement)
{
    TXMLLib document;
    TXMLNode &r
        = root(document, "<!-- top -->\n<r>\n  <!-- first\n  two lines -->\n  <a/>\n  <!-- before the end -->\n</r>");
    ASSERT_EQ(r.Comments().Count(), 1);
    EXPECT_EQ(r.Comments().Items(0), QStringList {"top"});
    ASSERT_EQ(r.Nodes().Count(), 1);
    const TXMLNode &a = *r.Nodes()[0];
    ASSERT_EQ(a.Comments().Count(), 1);
    EXPECT_EQ(a.Comments().Items(0), (QStringList {"first", "  two lines"}));

    EXPECT_EQ(loadError<EXMLInvalidComment>("<!-- a -- b --><r/>"), "Comment illegal due containing \"--\"!");
    EXPECT_EQ(loadError<EXMLInvalidComment>("<!-- a --->\n<r/>"), "Comment illegal due ending with \"-\" character!");
    // Empty comments are not kept.
    EXPECT_EQ(root(document, "<!----><!--   --><r/>").Comments().Count(), 0);
}

TEST(XMLReadTest, ExceptionsQuoteTheLine)
{
    EXPECT_EQ(loadError<EXMLNodeAttrNameExists>("<r>\n<a\nx=\"1\"\nx=\"2\"/>\n</r>"),
        "TXMLAttribute.SetName(): Attribute with the name (\"x\") already exist! (Line: 4)");
    EXPECT_EQ(loadError<EXMLNodeAttrNameInvalid>("<r>\n\n<a =\"1\"/></r>"),
        "TXMLAttribute.SetName(): Attribute name can not be empty! (Line: 3)");
    // A look-ahead for an end tag does not count its line feeds twice.
    EXPECT_EQ(loadError<EXMLNodeAttrNameExists>("<r>\n<a/>\n\n<b x=\"\" x=\"\"/></r>"),
        "TXMLAttribute.SetName(): Attribute with the name (\"x\") already exist! (Line: 4)");

    TXMLLib document;
    document.Config().CaseInsensitiveAttributes = true;
    EXPECT_EQ(loadError<EXMLNodeAttrNameExists>("<r><a x=\"1\" X=\"2\"/></r>", &document),
        "TXMLAttribute.SetName(): Attribute with the name (\"X\") already exist! (Line: 1)");
}

TEST(XMLReadTest, ManyAttributesAreCheckedForDuplicatesInLinearTime)
{
    const auto tagWith = [](int count) {
        QByteArray tag = "<r><a";
        for (int i = 0; i < count; ++i)
            tag += " n" + QByteArray::number(i) + "=\"v\"";
        return tag;
    };
    // 100,000 distinct attributes once took most of a minute; half of them a quarter of that.
    const QByteArray many = tagWith(50000);
    QElapsedTimer timer;
    timer.start();
    TXMLLib document;
    const TXMLNode &r = root(document, many + "/></r>");
    ASSERT_EQ(r.Nodes().Count(), 1);
    EXPECT_EQ(r.Nodes()[0]->Attributes().Count(), 50000);
    EXPECT_EQ(r.Nodes()[0]->Attributes().Items(49999)->Name(), "n49999");
    EXPECT_LT(timer.elapsed(), 4000);

    // A duplicate far behind its first occurrence is still found.
    const QByteArray some = tagWith(2000);
    EXPECT_EQ(loadError<EXMLNodeAttrNameExists>(some + " n5=\"again\"/></r>"),
        "TXMLAttribute.SetName(): Attribute with the name (\"n5\") already exist! (Line: 1)");
    document.Config().CaseInsensitiveAttributes = true;
    EXPECT_EQ(loadError<EXMLNodeAttrNameExists>(some + " N77=\"again\"/></r>", &document),
        "TXMLAttribute.SetName(): Attribute with the name (\"N77\") already exist! (Line: 1)");
}

TEST(XMLReadTest, NameRuleAndCaseOfEndTags)
{
    TXMLLib document;
    document.Config().CheckNames = true;
    EXPECT_TRUE(load(document, "<_a:b-1><c/></_a:b-1>"));
    EXPECT_EQ(loadError<EXMLNodeNameInvalid>("<r><1a/></r>", &document), "node name \"1a\" is invalid!");
    EXPECT_EQ(loadError<EXMLNodeNameInvalid>("<xmlish/>", &document), "node name \"xmlish\" is invalid!");

    // End tags match exactly unless names ignore case.
    document.Config().CheckNames = false;
    TXMLNode &exact = root(document, "<R><a/></r>");
    EXPECT_EQ(exact.Nodes().Names(), (QStringList {"a", "/r"}));
    document.Config().CaseInsensitiveNames = true;
    TXMLNode &loose = root(document, "<R><a/></r>");
    EXPECT_EQ(loose.Nodes().Names(), QStringList {"a"});
}

TEST(XMLReadTest, CutOffInputIsAnInvalidFile)
{
    // Each of these ends inside a tag, comment or CDATA section.
    const QByteArray cases[] = {
        "<r",
        "<r><a x=\"1\"",
        "<r><![CDATA[ never closed",
        "<r><![CDATA[ almost ]]",
        "<!-- never closed <r/>",
        "<r><!-- never closed",
        "<r><!-",
    };
    for (const QByteArray &input : cases)
        EXPECT_EQ(loadError<EXMLInvalidFile>(input), "invalid file!") << input.constData();

    // Elements left open end with the input.
    TXMLLib open;
    EXPECT_EQ(root(open, "<r>text").Value().Text(), "text");
    EXPECT_EQ(root(open, "<r>").Value().Text(), "");
    EXPECT_EQ(root(open, "<r><a>x").FindNode("a")->Value().Text(), "x");

    // Input with no element is not an error: there is simply no document.
    TXMLLib document;
    for (const QByteArray input : {"", "   \n", "just text", "<?xml version=\"1.0\"?>", "<!-- only -->"}) {
        EXPECT_FALSE(load(document, input)) << input.constData();
        EXPECT_EQ(document.Root(), nullptr);
    }
}

TEST(XMLReadTest, DeepNestingFailsCleanly)
{
    auto nested = [](int depth) {
        QByteArray bytes;
        for (int i = 0; i < depth; ++i)
            bytes += "<a>";
        for (int i = 0; i < depth; ++i)
            bytes += "</a>";
        return bytes;
    };
    TXMLLib document;
    ASSERT_TRUE(load(document, nested(256)));
    const TXMLNode *deepest = document.Root();
    while (deepest->Nodes().Count() > 0)
        deepest = deepest->Nodes()[0];
    EXPECT_EQ(deepest->Level(), 255);

    EXPECT_EQ(loadError<EXMLInvalidFile>(nested(257)), "invalid file!");
    EXPECT_EQ(loadError<EXMLInvalidFile>(nested(100000)), "invalid file!");
    // Self-closing elements count as nesting too.
    EXPECT_EQ(loadError<EXMLInvalidFile>(nested(256).insert(256 * 3, "<b/>")), "invalid file!");
}

TEST(XMLReadTest, LoadingLeavesTheStreamBehindTheElement)
{
    QByteArray bytes = "<a>1</a>  <b>2</b>";
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TXMLLib document;
    ASSERT_TRUE(document.LoadFromStream(buffer));
    EXPECT_EQ(document.Root()->Name(), "a");
    EXPECT_EQ(buffer.pos(), 8);
    ASSERT_TRUE(document.LoadFromStream(buffer));
    EXPECT_EQ(document.Root()->Name(), "b");
    EXPECT_FALSE(document.LoadFromStream(buffer));
    EXPECT_EQ(document.Root(), nullptr);

    // The memory reader moves its start pointer along in the same way.
    const QByteArray memory = "<x/><y/>";
    const char *start = memory.constData();
    TXMLNode node(&document.Config(), nullptr);
    ASSERT_TRUE(node.LoadFromMemory(start, memory.constData() + memory.size()));
    EXPECT_EQ(node.Name(), "x");
    EXPECT_EQ(start - memory.constData(), 4);
}
