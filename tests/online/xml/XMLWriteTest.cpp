/*
 * Checks the exact bytes that nodes write: the declaration, self-closing or expanded empty
 * elements, indentation, escaping in text, attributes and CDATA, where comments go, root
 * attributes, ISO-8859-1 output with character entities, and a round trip through reading and
 * writing. Each test builds or loads a tree, changes configuration flags between writes and
 * compares whole outputs, so line ends are CRLF and indentation follows IndentSize.
 */
#include "XMLTestSupport.h"

#include <QBuffer>

#include <gtest/gtest.h>

using XMLTest::root;

TEST(XMLWriteTest, EmptyElementIsSelfClosing)
{
    TXMLLib document;
    TXMLNode *r = document.CreateRoot("name");
    // By default the declaration names UTF-8, and an element without content or children closes
    // itself.
    EXPECT_EQ(r->SaveToBytes(), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<name />\r\n");
    document.Config().WriteDeclaration = false;
    EXPECT_EQ(r->SaveToBytes(), "<name />\r\n");
    document.Config().ExpandEmptyNodes = true;
    EXPECT_EQ(r->SaveToBytes(), "<name></name>\r\n");

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // SaveToStream writes the same bytes that SaveToBytes returns.
    r->SaveToStream(buffer);
    EXPECT_EQ(bytes, "<name></name>\r\n");

    // An empty name is only caught when writing, with its own message.
    r->SetName("");
    try {
        r->SaveToBytes();
        FAIL() << "no exception";
    } catch (const EXMLNodeNameInvalid &error) {
        EXPECT_EQ(error.message(), "node name can not be empty!");
    }
}

TEST(XMLWriteTest, WritesIndentedTreeWithEscapes)
{
    TXMLLib document;
    TXMLNode *r = document.CreateRoot("root");
    // A node with children does not write its own text.
    r->Value().SetText("not written: the root has children");
    // Comments go before their node at its indent, and the newline inside becomes CRLF.
    r->Comments().Add("about\nthe root");
    TXMLNode *item = r->AddChild("item");
    item->Attributes().Add("id", "1 & \"2\"");
    item->Attributes().Add("empty");
    item->Value().SetText("a < b > 'c'");
    TXMLNode *group = r->AddChild("group");
    group->Comments().Add("inner");
    TXMLNode *code = group->AddChild("code");
    // Inside CDATA only the closing sequence is escaped: the > of ]]> becomes &gt; while < and the
    // tags stay raw.
    code->Value().SetText("if (a]]>b) <x/>");
    code->Value().SetIsCData(true);
    group->AddChild("leaf");

    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
                                "<!-- about\r\nthe root -->\r\n"
                                "<root>\r\n"
                                "  <item id=\"1 &amp; &quot;2&quot;\" empty=\"\">a &lt; b &gt; &apos;c&apos;</item>\r\n"
                                "  <!-- inner -->\r\n"
                                "  <group>\r\n"
                                "    <code><![CDATA[if (a]]&gt;b) <x/>]]></code>\r\n"
                                "    <leaf />\r\n"
                                "  </group>\r\n"
                                "</root>\r\n";
    EXPECT_EQ(r->SaveToBytes(), expected);

    // A subtree is written at its own level, without a declaration.
    EXPECT_EQ(group->SaveToBytes().left(14), "  <!-- inner -");

    document.Config().IndentSize = 0;
    // With IndentSize 0 every child starts its line with no spaces.
    EXPECT_TRUE(r->SaveToBytes().contains("\r\n<leaf />\r\n"));
}

TEST(XMLWriteTest, RootAttributesOnlyWhenAllowed)
{
    TXMLLib document;
    document.Config().WriteDeclaration = false;
    document.Config().AllowRootAttributes = true;
    TXMLNode *r = document.CreateRoot("r");
    r->Attributes().Add("a", "1");
    // Root attributes are only written while AllowRootAttributes is set.
    EXPECT_EQ(r->SaveToBytes(), "<r a=\"1\" />\r\n");
    document.Config().AllowRootAttributes = false;
    // The attribute is still held; it is only left out of the output.
    EXPECT_EQ(r->SaveToBytes(), "<r />\r\n");
}

TEST(XMLWriteTest, Iso8859_1DocumentsAreWrittenInLatin1)
{
    TXMLLib document;
    TXMLNode *r = document.CreateRoot("r");
    r->SetEncoding("ISO-8859-1");
    // é and © come out as named entities and ü as one raw Latin-1 byte, while € has no Latin-1
    // byte and becomes a numeric reference.
    r->AddChild("t")->Value().SetText(QString::fromUtf8("Café © Müller € & co"));
    r->Comments().Add(QString::fromUtf8("naïve"));
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n"
                                "<!-- na&iuml;ve -->\r\n"
                                "<r>\r\n"
                                "  <t>Caf&eacute; &copy; M\xFCller &#8364; &amp; co</t>\r\n"
                                "</r>\r\n";
    EXPECT_EQ(r->SaveToBytes(), expected);

    document.Config().AdapterOptions.UseNamedEntities = false;
    // Without named entities the same characters use decimal references.
    EXPECT_TRUE(r->SaveToBytes().contains("<t>Caf&#233; &#169; M\xFCller &#8364; &amp; co</t>"));

    // And back: the text is as it was.
    TXMLLib reread;
    // Reading the Latin-1 output back turns every entity and byte into the original characters.
    TXMLNode &back = root(reread, r->SaveToBytes());
    EXPECT_EQ(back.FindNode("t")->Value().Text(), QString::fromUtf8("Café © Müller € & co"));
    EXPECT_EQ(back.Comments().Items(0), QStringList {QString::fromUtf8("naïve")});
}

TEST(XMLWriteTest, ReadWriteRoundTripKeepsTheTree)
{
    const QByteArray source = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<metadata><!-- c --><list n=\"2\"><e a=\"&lt;&amp;&gt;\">x &amp; \xE2\x82\xAC</e>"
                              "<e><![CDATA[<raw>]]></e><empty/></list></metadata>";
    TXMLLib first;
    // The first save normalises the source, so the round trip compares two saves, not a save with
    // the source.
    const QByteArray written = root(first, source).SaveToBytes();
    TXMLLib second;
    TXMLNode &again = root(second, written);
    EXPECT_EQ(again.SaveToBytes(), written);
    EXPECT_EQ(again.FindNode("list/e")->Value().Text(), QString::fromUtf8("x & €"));
    EXPECT_EQ(again.FindNode("list/e")->Attributes().Items(0)->Value().Text(), "<&>");
    // The CDATA flag survives, so the second e is written as CDATA again.
    EXPECT_TRUE(again.FindNode("list/e[1]")->Value().IsCData());
    EXPECT_EQ(again.FindNode("list")->Comments().Items(0), QStringList {"c"});

    // A copy writes the same text as its source.
    std::unique_ptr<TXMLNode> copy = TXMLNode::CreateCopy(nullptr, again);
    EXPECT_EQ(copy->SaveToBytes(), written);
}
