#pragma once

#include <QByteArray>

class TXMLLibConfig;
class TXMLNode;

// The lenient reader behind TXMLNode::LoadFromMemory and LoadFromStream. It reads one element
// from a byte range: comments before a start tag are kept with that element, declarations and
// processing instructions are skipped (an "<?xml ... encoding=...?>" sets the document encoding),
// end tags are not checked beyond the one that closes the current element (another one is read as
// a child whose name begins with "/"), text after the first child element is dropped, and only
// attribute values in TXMLLibConfig::QuoteChars are read.
//
// Whatever the input, the reader stays inside its range and does not recurse: a tag, comment or
// CDATA section cut off by the end of the input raises EXMLInvalidFile "invalid file!", as does
// nesting deeper than MaxDepth elements. Elements left open simply end with the input.
class XMLReader
{
public:
    static constexpr int MaxDepth = 256;

    XMLReader(const char *begin, const char *end);

    // Reads one element into `node`; false when the input holds no further element.
    bool Load(TXMLNode &node);
    const char *Position() const { return m_pos; }

    // Parses name="value" pairs of start-tag text into the node's attributes.
    static void ParseAttributes(TXMLNode &node, const QByteArray &text);

private:
    enum class Element { None, Empty, Open };
    struct Value
    {
        QByteArray text;
        bool cdata = false;
    };

    Element readElement(TXMLNode &node, QByteArray &rawName);
    QByteArray readTag(TXMLNode *commentOwner);
    Value readValue();
    void setNameAndAttributes(TXMLNode &node, const QByteArray &text, QByteArray &rawName);
    void applyDeclaration(TXMLNode &node, const QByteArray &tag);
    bool isEndTag(const TXMLNode &node, const QByteArray &rawName, const QByteArray &tag) const;
    [[noreturn]] static void invalid();

    const TXMLLibConfig *m_config = nullptr;
    const char *m_pos;
    const char *m_end;
};
