/*
 * Exercises the in-memory XML tree: configuration defaults, path lookup in its reading, raising
 * and creating modes, name masks over child lists, ownership when nodes move between lists,
 * attribute and comment rules, name checks, removal of empty parts, encoding changes and very deep
 * trees. Most tests load the shared catalogue through the stream loader of the support header and
 * query the root it returns. A local helper turns an expected exception into its message text, so
 * each assertion compares the library's exact wording. Several tests change the document's
 * configuration partway through, and nodes already built follow the change because they answer
 * with the document's configuration.
 */
#include "XMLTestSupport.h"

#include <gtest/gtest.h>

using XMLTest::root;

namespace {

// Two disc elements with repeated tracks, plus a Disk that differs only in case, so lookups can
// show both index suffixes and case sensitivity; the id attributes number the elements 1 to 3 in
// document order.
const QByteArray Catalogue = "<catalogue>"
                             "<disc id=\"1\"><title>One</title><track>A</track><track>B</track></disc>"
                             "<disc id=\"2\"><title>Two</title><track>C</track></disc>"
                             "<Disk id=\"3\"/>"
                             "</catalogue>";

// Runs the action and returns the message of an exception of type E; an exception of any other
// type propagates and fails the test, and no exception gives a fixed note that none of the
// expected messages here equals.
template <typename E>
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const E &error) {
        return error.message();
    }
    return QStringLiteral("(no exception)");
}

} // namespace

TEST(XMLTreeTest, ConfigurationDefaults)
{
    const TXMLLibConfig config;
    EXPECT_FALSE(config.CheckNames);
    EXPECT_FALSE(config.CaseInsensitiveNames);
    EXPECT_FALSE(config.CaseInsensitiveAttributes);
    EXPECT_FALSE(config.AllowRootAttributes);
    EXPECT_FALSE(config.AutoCreateAttributes);
    EXPECT_EQ(config.QuoteChars, "\"");
    EXPECT_FALSE(config.ExpandEmptyNodes);
    EXPECT_EQ(config.MaxHighChars, 10);
    EXPECT_EQ(config.IndentSize, 2);
    EXPECT_TRUE(config.WriteDeclaration);
    EXPECT_EQ(config.PathSeparator, QLatin1Char('/'));
    EXPECT_FALSE(config.RemoveEmpty);
    EXPECT_FALSE(config.AdapterOptions.IgnoreIllegalCharacters);
    EXPECT_TRUE(config.AdapterOptions.UseNamedEntities);

    TXMLLibConfig changed;
    changed.IndentSize = 7;
    changed.QuoteChars = "'";
    changed.AdapterOptions.UseNamedEntities = false;
    // Reset restores every field changed above, including the nested adapter options.
    changed.Reset();
    EXPECT_EQ(changed.IndentSize, 2);
    EXPECT_EQ(changed.QuoteChars, "\"");
    EXPECT_TRUE(changed.AdapterOptions.UseNamedEntities);
}

TEST(XMLTreeTest, FindNodeWalksPathsInThreeModes)
{
    TXMLLib document;
    TXMLNode &r = root(document, Catalogue);
    // A plain name takes the first match, here the disc with id 1.
    EXPECT_EQ(r.FindNode("disc")->Attributes().Items(0)->Value().Text(), "1");
    // The suffix is a zero-based index: disc[1] is the second disc, whose title is Two.
    EXPECT_EQ(r.FindNode("disc[1]/title")->Value().Text(), "Two");
    // An inner segment without a suffix uses the first disc, so track[1] is its second track, B.
    EXPECT_EQ(r.FindNode("disc/track[1]")->Value().Text(), "B");
    // A non-negative index stands for the suffix of the last segment.
    EXPECT_EQ(r.FindNode("disc/track", fmReturnNone, 1)->Value().Text(), "B");
    // The index argument wins over an explicit suffix: [0] alone would give A, but index 1 gives
    // B.
    EXPECT_EQ(r.FindNode("disc/track[0]", fmReturnNone, 1)->Value().Text(), "B");
    // Path names the chain of parents, not the node itself, so a track's path ends at disc.
    EXPECT_EQ(r.FindNode("disc/track")->Path(), "catalogue/disc");

    // Only two discs exist, so index 2 misses, and in the default fmReturnNone mode a miss yields
    // null instead of an exception.
    EXPECT_EQ(r.FindNode("disc[2]"), nullptr);
    // Names match case-sensitively by default, so disk does not find Disk.
    EXPECT_EQ(r.FindNode("disk"), nullptr);
    // In fmRaise mode a miss throws, and the message quotes the whole path as it was given.
    EXPECT_EQ(errorOf<EXMLNodeNotFound>([&] { r.FindNode("disc[1]/track[5]", fmRaise); }),
        "node \"disc[1]/track[5]\" not found!");

    // The flag is read from the document's configuration at lookup time, so turning it on affects
    // the tree already loaded.
    document.Config().CaseInsensitiveNames = true;
    EXPECT_EQ(r.FindNode("disk")->Attributes().Items(0)->Value().Text(), "3");
    document.Config().CaseInsensitiveNames = false;

    // Creating mode builds what is missing, names without the suffix.
    TXMLNode *made = r.FindNode("disc[1]/notes[3]/line", fmCreate);
    ASSERT_NE(made, nullptr);
    // The returned node is the last segment, line; its path ends at notes, and levels count the
    // root as 0, so catalogue, disc, notes, line gives 3.
    EXPECT_EQ(made->Path(), "catalogue/disc/notes");
    EXPECT_EQ(made->Level(), 3);
    // The [3] suffix only named the segment while creating; notes was made once, so the plain path
    // finds the same node.
    EXPECT_EQ(r.FindNode("disc[1]/notes/line"), made);
    // Created children are appended after the existing ones.
    EXPECT_EQ(r.FindNode("disc[1]")->Nodes().Names(), (QStringList {"title", "track", "notes"}));

    // The separator is used both to split lookup paths and to join Path strings, as the next two
    // checks show.
    document.Config().PathSeparator = QLatin1Char('.');
    EXPECT_EQ(r.FindNode("disc[1].title")->Value().Text(), "Two");
    EXPECT_EQ(made->Path(), "catalogue.disc.notes");
}

TEST(XMLTreeTest, NodeListLookupsAndMasks)
{
    TXMLLib document;
    TXMLNode &r = root(document, Catalogue);
    const TXMLNodeList &list = r.Nodes();
    // Counting is case-sensitive, so Disk is not one of the two.
    EXPECT_EQ(list.CountOf("disc"), 2);
    // With an occurrence given, IndexOf returns the list position of that occurrence: the second
    // disc sits at 1.
    EXPECT_EQ(list.IndexOf("disc", 1), 1);
    // With occurrence -1 the suffix inside the name chooses the occurrence instead.
    EXPECT_EQ(list.IndexOf("disc[1]", -1), 1);
    // There is no third disc, so the result is -1.
    EXPECT_EQ(list.IndexOf("disc", 2), -1);
    EXPECT_EQ(list.Find("Disk"), list[2]);
    EXPECT_EQ(list.Find("disc[1]"), list[1]);
    EXPECT_EQ(list.Find("disc[1]", 0), nullptr) << "with an occurrence the suffix is part of the name";
    // The list holds three nodes, so index 3 is out of range and raises EListError.
    EXPECT_EQ(errorOf<EListError>([&] { list.Items(3); }), "TXMLNodeList.GetItem(): Index out of range");

    // Collects the names that FindNodes matches against the mask into a fresh list, which must not
    // own the nodes it receives.
    auto found = [&](const QString &mask, bool caseSensitive) {
        TXMLNodeList target;
        r.FindNodes(mask, target, caseSensitive);
        EXPECT_FALSE(target.OwnsNodes());
        return target.Names();
    };
    EXPECT_EQ(found("*", true), (QStringList {"disc", "disc", "Disk"}));
    // ? stands for one character and * for any run; without case sensitivity d*K finds Disk, with
    // it d*k finds nothing.
    EXPECT_EQ(found("di?c", false), (QStringList {"disc", "disc"}));
    EXPECT_EQ(found("d*K", false), QStringList {"Disk"});
    EXPECT_EQ(found("d*k", true), QStringList {});
    EXPECT_EQ(found("*S*", false), (QStringList {"disc", "disc", "Disk"}));
    EXPECT_EQ(found("x*", false), QStringList {});
    // The results only refer to the nodes, which stay in the tree.
    TXMLNodeList target;
    r.FindNodes("disc", target);
    // Deleting from a non-owning list only drops the reference, so the root keeps all three
    // children, still parented to it.
    target.Delete(0);
    EXPECT_EQ(r.Nodes().Count(), 3);
    EXPECT_EQ(r.Nodes()[0]->Parent(), &r);

    // The matcher gives up on long names rather than spending time on them.
    TXMLNode *longName = r.AddChild(QString(300, QLatin1Char('a')) + "b");
    TXMLNodeList longTarget;
    // The name has 301 characters and the mask fits it, yet nothing is reported.
    r.FindNodes("a*b", longTarget);
    EXPECT_EQ(longTarget.Count(), 0);
    // Renamed to 21 characters the same node is found, so names of that length are still matched
    // in full.
    longName->SetName(QString(20, QLatin1Char('a')) + "b");
    r.FindNodes("a*b", longTarget);
    EXPECT_EQ(longTarget.Count(), 1);
}

TEST(XMLTreeTest, NodeListOwnershipAndStructure)
{
    TXMLLib document;
    TXMLNode &r = root(document, Catalogue);
    TXMLNode &disc = *r.Nodes()[0];

    // A node of another parent cannot be added anywhere else.
    EXPECT_EQ(errorOf<EXMLNodeIsAlreadyInStructure>([&] { r.Nodes().Add(disc.Nodes()[0]); }),
        "node \"title\" already in structure (parent \"disc\")!");
    // Adding a node to the list it already belongs to is refused too.
    EXPECT_EQ(errorOf<EXMLNodeIsAlreadyInStructure>([&] { r.Nodes().Add(&disc); }),
        "node \"disc\" already in structure (parent \"catalogue\")!");
    // Adding an ancestor below its own descendant raises a different exception type; allowing it
    // would make the tree a cycle.
    EXPECT_EQ(errorOf<EXMLInvalidOperation>([&] { disc.Nodes().Add(&r); }),
        "node \"catalogue\" can not be added below itself!");

    // A free node takes the parent, configuration and adapter of the list it joins.
    TXMLLibConfig otherConfig;
    // Built with a separate configuration and no parent, the node starts outside any document.
    auto *free = new TXMLNode(&otherConfig, nullptr);
    free->SetName("extra");
    free->AddChild("inner");
    r.Nodes().Insert(1, free);
    EXPECT_EQ(free->Parent(), &r);
    // After insertion the node answers with the document's configuration, not the one it was built
    // with.
    EXPECT_EQ(&free->Config(), &document.Config());
    // The change reaches the node's own children as well.
    EXPECT_EQ(&free->Nodes()[0]->Adapter(), &r.Adapter());
    EXPECT_EQ(free->Nodes()[0]->Path(), "catalogue/extra");
    EXPECT_EQ(r.Nodes().Names(), (QStringList {"disc", "extra", "disc", "Disk"}));

    // Deleting from a child list frees the node; freeing a node takes it out of its parent.
    EXPECT_EQ(r.Nodes().Remove(free), 1);
    // Deleting the second disc directly unlinks it from the root's list, leaving disc and Disk.
    delete r.Nodes()[1];
    EXPECT_EQ(r.Nodes().Names(), (QStringList {"disc", "Disk"}));
    r.ClearChildren();
    EXPECT_EQ(r.Nodes().Count(), 0);
}

TEST(XMLTreeTest, AttributesOfRootsAndElements)
{
    TXMLLib document;
    TXMLNode &r = root(document, "<r a=\"1\"><e b=\"2\" c=\"x\"/></r>");
    // The source root had an attribute, yet access raises because AllowRootAttributes is off.
    EXPECT_EQ(errorOf<EXMLInvalidOperation>([&] { r.Attributes(); }), "Root node can not have attributes");

    TXMLAttributeList &attributes = r.Nodes()[0]->Attributes();
    EXPECT_TRUE(attributes.Exists("c"));
    // Attribute names are case-sensitive by default.
    EXPECT_FALSE(attributes.Exists("C"));
    EXPECT_EQ(attributes.IndexOf("c"), 1);
    EXPECT_EQ(attributes.ByName("b")->Value().AsInteger(), 2);
    // Text that is not a number converts to 0 unless a default is passed.
    EXPECT_EQ(attributes.ByName("c")->Value().AsInteger(), 0);
    EXPECT_EQ(attributes.ByName("c")->Value().AsInteger(-1), -1);
    EXPECT_EQ(attributes.ByName("missing"), nullptr);
    // The element has two attributes, so index 2 is out of range.
    EXPECT_EQ(errorOf<EListError>([&] { attributes.Items(2); }),
        "TXMLAttributesList.GetAttributeByIndex(): Index out of range");
    // Renaming to a name another attribute holds raises, and the message ends with a line number.
    EXPECT_EQ(errorOf<EXMLNodeAttrNameExists>([&] { attributes.Items(0)->SetName("c"); }),
        "TXMLAttribute.SetName(): Attribute with the name (\"c\") already exist! (Line: 1)");
    attributes.Items(0)->SetName("b"); // its own name is no clash
    // Add with an empty name raises instead of storing the attribute.
    EXPECT_EQ(errorOf<EXMLNodeAttrNameInvalid>([&] { attributes.Add(""); }),
        "TXMLAttribute.SetName(): Attribute name can not be empty! (Line: 1)");

    document.Config().AutoCreateAttributes = true;
    // With AutoCreateAttributes, ByName appends a missing attribute instead of returning null, so
    // the count rises to 3.
    TXMLAttribute *created = attributes.ByName("d");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(attributes.Count(), 3);
    created->Value().SetText("a<b");
    // AsText escapes the values and separates the pairs with single spaces.
    EXPECT_EQ(attributes.AsText(), "b=\"2\" c=\"x\" d=\"a&lt;b\"");
    // Remove reports whether the name was present, so a second call returns false.
    EXPECT_TRUE(attributes.Remove("c"));
    EXPECT_FALSE(attributes.Remove("c"));
    attributes.Delete(0);
    EXPECT_EQ(attributes.AsText(), "d=\"a&lt;b\"");
    attributes.Clear();
    EXPECT_EQ(attributes.Count(), 0);

    document.Config().AllowRootAttributes = true;
    // With the flag set, loading the same source keeps the root's attribute readable.
    ASSERT_TRUE(XMLTest::load(document, "<r a=\"1\"/>"));
    EXPECT_EQ(document.Root()->Attributes().ByName("a")->Value().Text(), "1");
}

TEST(XMLTreeTest, CommentListRules)
{
    TXMLCommentList comments;
    // Empty text is not stored, and -1 is returned instead of an index.
    EXPECT_EQ(comments.Add(""), -1);
    // CR LF, CR and LF each split lines, and the trailing break adds no empty line.
    EXPECT_EQ(comments.Add("one\r\ntwo\rthree\n"), 0);
    EXPECT_EQ(comments.Items(0), (QStringList {"one", "two", "three"}));
    EXPECT_EQ(errorOf<EXMLInvalidComment>([&] { comments.Add("a--b"); }), "Comment illegal due containing \"--\"!");
    // Trailing spaces and the newline are passed over when checking the last character, so this
    // text still ends in a hyphen.
    EXPECT_EQ(errorOf<EXMLInvalidComment>([&] { comments.Add("a -  \n"); }),
        "Comment illegal due ending with \"-\" character!");
    // Neither rejected comment was stored.
    EXPECT_EQ(comments.Count(), 1);
}

TEST(XMLTreeTest, NameSetterChecksWhenAsked)
{
    TXMLLib document;
    TXMLNode *r = document.CreateRoot("r");
    // CheckNames is still off, so even an invalid name is accepted.
    r->SetName("9 lives");
    document.Config().CheckNames = true;
    struct Case
    {
        const char *name;
        bool valid;
    };
    // A name may start with a letter, underscore or colon; a leading digit or hyphen, inner
    // spaces, dots, a lone or digit-led colon, a leading Xml, a non-ASCII letter and the empty
    // name are refused, while surrounding spaces are accepted.
    const Case cases[] = {
        {"a", true},
        {"_", true},
        {":a", true},
        {"a-1:b_c", true},
        {" padded ", true},
        {"", false},
        {"1a", false},
        {"-a", false},
        {"XmlThing", false},
        {"a b", false},
        {"a.b", false},
        {":", false},
        {":1", false},
        {"\xC3\xA9", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TXMLNode::IsValidName(QString::fromUtf8(c.name)), c.valid) << c.name;
    // With CheckNames on, SetName raises, and the line in the message is XMLCurrentLine at the
    // time of the call.
    EXPECT_EQ(errorOf<EXMLNodeNameInvalid>([&] { r->SetName("1a"); }),
        QStringLiteral("node name \"1a\" is invalid! (Line: %1)").arg(XMLCurrentLine()));
    // The failed rename left the old name in place.
    EXPECT_EQ(r->Name(), "9 lives");
}

TEST(XMLTreeTest, ValidateChecksNamesAndRemovesEmptyParts)
{
    TXMLLib document;
    TXMLNode &r = root(document, "<r><a x=\"\" y=\"1\"><b/><c>t</c><d z=\"\"/></a><e/></r>");
    // With RemoveEmpty off, Validate finds no fault and removes nothing.
    r.Validate(); // nothing to complain about
    EXPECT_EQ(r.FindNode("a")->Nodes().Count(), 3);

    document.Config().RemoveEmpty = true;
    r.Validate();
    // Empty attributes go first, so <d> is then empty and goes too; <e> and <b> were empty.
    const TXMLNode &a = *r.FindNode("a");
    EXPECT_EQ(a.Nodes().Names(), QStringList {"c"});
    // Only the empty x attribute was dropped from a.
    EXPECT_EQ(a.Attributes().AsText(), "y=\"1\"");
    EXPECT_EQ(r.Nodes().Names(), QStringList {"a"});

    document.Config().RemoveEmpty = false;
    // Add accepts a name made only of spaces, but Validate counts it as empty.
    r.FindNode("a")->Attributes().Add(" ", "v");
    // The attribute is numbered from 0: after y the new one is 1.
    EXPECT_EQ(errorOf<EXMLNodeAttrNameInvalid>([&] { r.Validate(); }),
        "Attribute name can not be empty! (node a, attribute number 1)");
    r.FindNode("a")->Attributes().Delete(1);
    r.FindNode("a/c")->SetName("  ");
    // A node name made of spaces is rejected in the same way.
    EXPECT_EQ(errorOf<EXMLNodeNameInvalid>([&] { r.Validate(); }), "Node name can not be empty!");
}

TEST(XMLTreeTest, SetEncodingReachesEveryAdapter)
{
    TXMLLib document;
    TXMLNode &r = root(document, "<r><a/></r>");
    // Setting the encoding on the root reaches the child's adapter, and the name is reported in
    // upper case.
    r.SetEncoding("iso-8859-1");
    EXPECT_EQ(r.Nodes()[0]->Adapter().AdapterEncodingName(), "ISO-8859-1");
    // An empty name falls back to UTF-8.
    r.SetEncoding("");
    EXPECT_EQ(r.Adapter().AdapterEncodingName(), "UTF-8");
    // An unknown encoding name raises, and the message quotes it.
    EXPECT_EQ(errorOf<ESAWrongEncodingException>([&] { r.SetEncoding("EBCDIC"); }),
        "Requested encoding type is unkown/unsupported (EBCDIC)!");
}

TEST(XMLTreeTest, DeepTreesAreCopiedWrittenAndFreedWithoutRecursion)
{
    // Deep enough that a recursive walk would likely overflow the stack, so copying, saving,
    // validating and freeing must all iterate.
    constexpr int Depth = 100000;
    TXMLLib document;
    // Without indentation each tag starts its line, so the fragment checked below is exact.
    document.Config().IndentSize = 0;
    TXMLNode *node = document.CreateRoot("r");
    for (int i = 0; i < Depth; ++i)
        node = node->AddChild("n");
    node->Value().SetText("leaf");
    EXPECT_EQ(node->Level(), Depth);

    // A null parent makes the copy free-standing, owned only by the unique_ptr.
    std::unique_ptr<TXMLNode> copy = TXMLNode::CreateCopy(nullptr, *document.Root());
    const TXMLNode *deepest = copy.get();
    int levels = 0;
    // Each level of the chain has one child, so this walk counts the copied depth.
    while (deepest->Nodes().Count() == 1) {
        deepest = deepest->Nodes()[0];
        ++levels;
    }
    EXPECT_EQ(levels, Depth);
    EXPECT_EQ(deepest->Value().Text(), "leaf");

    const QByteArray written = copy->SaveToBytes();
    EXPECT_EQ(written.count("<n>"), Depth);
    // The leaf and its parent's closing tag each stand on their own CRLF-ended line.
    EXPECT_TRUE(written.contains("\r\n<n>leaf</n>\r\n</n>\r\n"));
    document.Root()->Validate();
    copy.reset();
    // Replacing the root frees the whole original chain.
    document.CreateRoot("other"); // frees the deep tree
    SUCCEED();
}
