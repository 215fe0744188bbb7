/*
 * Turns a byte range into a TXMLNode subtree in one forward pass over the shared cursor m_pos.
 * Load reads the first element through readElement, where readTag skips text and comments to the
 * next tag and readValue takes the text or CDATA that follows a start tag. It then keeps a stack
 * of open elements instead of recursing: each later tag either closes the innermost open element
 * or is re-read as its new child. Each line feed consumed advances XMLCurrentLine(), and Load must
 * set m_config before the other readers run.
 */
#include "XMLReader.h"

#include "online/xml/XMLNode.h"

#include <QSet>

#include <cstring>
#include <vector>

namespace {

// Tab, LF and CR are the blanks that are kept; inside a tag, readTag turns each into a space.
bool isLineBreakOrTab(unsigned char c)
{
    return c == '\t' || c == '\n' || c == '\r';
}

// Control characters are dropped from tags and text, except the blanks a caller keeps.
bool isDropped(unsigned char c)
{
    return c < 0x20 && !isLineBreakOrTab(c);
}

// Keeps the line count right when a whole range is skipped at once, including just before raising
// for an unclosed comment or tag.
int countLineFeeds(const char *from, const char *to)
{
    int count = 0;
    for (const char *p = from; p < to; ++p)
        count += *p == '\n';
    return count;
}

// Returns the first match that lies wholly inside [from, to), or none. memchr jumps to each
// candidate first byte and memcmp checks the rest, so "-->" in "a-->" is found at offset 1, since
// 4 - 1 >= 3.
const char *findText(const char *from, const char *to, const char *text, size_t length)
{
    while (to - from >= qsizetype(length)) {
        const auto *first = static_cast<const char *>(std::memchr(from, text[0], size_t(to - from)));
        if (!first || to - first < qsizetype(length))
            return nullptr;
        if (std::memcmp(first, text, length) == 0)
            return first;
        from = first + 1;
    }
    return nullptr;
}

// "]]&gt;" in any letter case becomes "]]>": a CDATA terminator written by an escaping writer.
void unescapeCDataEnd(QByteArray &text)
{
    // Example: "x]]&GT;" becomes "x]]>". The size check keeps the six compared bytes inside the
    // text.
    qsizetype at = text.indexOf("]]&");
    while (at >= 0) {
        if (text.size() - at >= 6 && qstrnicmp(text.constData() + at + 3, "gt;", 3) == 0)
            text.replace(at, 6, "]]>");
        at = text.indexOf("]]&", at + 1);
    }
}

} // namespace

XMLReader::XMLReader(const char *begin, const char *end)
    : m_pos(begin)
    , m_end(end)
{ }

void XMLReader::invalid()
{
    throw EXMLInvalidFile(QStringLiteral("invalid file!"));
}

// Returns "<...>" with blanks made spaces and other control bytes dropped, or empty at the end of
// input. highChars counts across comments too, since it is not reset inside the loop. Comments go
// to commentOwner when given and are dropped otherwise.
QByteArray XMLReader::readTag(TXMLNode *commentOwner)
{
    int &line = XMLCurrentLine();
    int highChars = 0;
    const int maxHighChars = m_config->MaxHighChars;
    for (;;) {
        // Text before the tag is skipped, but a run of 8-bit characters there means this is not
        // a text document at all.
        for (;;) {
            if (m_pos >= m_end)
                return {};
            const auto c = static_cast<unsigned char>(*m_pos++);
            if (c == '<')
                break;
            if (c == '\n')
                ++line;
            else if (c >= 0x80 && ++highChars >= maxHighChars)
                invalid();
        }

        // The '<' is already consumed here, so "<!--" is tested as "!--".
        if (m_end - m_pos >= 3 && std::memcmp(m_pos, "!--", 3) == 0) {
            const char *body = m_pos + 3;
            const char *close = findText(body, m_end, "-->", 3);
            if (!close) {
                line += countLineFeeds(body, m_end);
                m_pos = m_end;
                invalid();
            }
            line += countLineFeeds(body, close);
            m_pos = close + 3;
            if (commentOwner) {
                // Comment text is decoded raw, without resolving entities; an empty comment makes
                // Add return -1 and adds nothing.
                const QByteArray text = QByteArray(body, close - body).trimmed();
                commentOwner->Comments().Add(commentOwner->DecodeText(text, true));
            }
            continue;
        }

        const auto *close = static_cast<const char *>(std::memchr(m_pos, '>', size_t(m_end - m_pos)));
        if (!close) {
            line += countLineFeeds(m_pos, m_end);
            m_pos = m_end;
            invalid();
        }
        QByteArray tag;
        // The reserve makes room for the leading '<' plus every byte through the closing '>'.
        tag.reserve(close - m_pos + 2);
        tag.append('<');
        for (const char *p = m_pos; p <= close; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (c == '\n')
                ++line;
            if (isLineBreakOrTab(c))
                tag.append(' ');
            else if (!isDropped(c))
                tag.append(char(c));
        }
        m_pos = close + 1;
        return tag;
    }
}

// Returns an empty Value at the end of input or at a '<' that does not open CDATA; in the second
// case the cursor stays on the '<'.
XMLReader::Value XMLReader::readValue()
{
    int &line = XMLCurrentLine();
    while (m_pos < m_end && isDropped(static_cast<unsigned char>(*m_pos)))
        ++m_pos;
    if (m_pos >= m_end)
        return {};

    if (*m_pos == '<') {
        // Nine bytes are '<' plus "![CDATA[", compared without regard to case.
        if (m_end - m_pos >= 9 && qstrnicmp(m_pos + 1, "![CDATA[", 8) == 0) {
            m_pos += 9;
            Value value;
            value.cdata = true;
            for (;;) {
                if (m_pos >= m_end)
                    invalid();
                const auto c = static_cast<unsigned char>(*m_pos++);
                if (c == '\n')
                    ++line;
                if (isDropped(c))
                    continue;
                value.text.append(char(c));
                // The terminator is tested only on '>' bytes, so the endsWith check does not run
                // for every byte.
                if (c == '>' && value.text.endsWith("]]>")) {
                    value.text.chop(3);
                    return value;
                }
            }
        }
        return {}; // the "<" stays for the next tag
    }

    // Text runs to the next tag or to the end of the input: an element that the input leaves open
    // ends there, as it does after its last child.
    const char *close = static_cast<const char *>(std::memchr(m_pos, '<', size_t(m_end - m_pos)));
    if (!close)
        close = m_end;
    Value value;
    bool clean = true;
    for (const char *p = m_pos; p < close; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        line += c == '\n';
        clean = clean && !isDropped(c);
    }
    // When no byte needs dropping, the whole run is copied at once instead of byte by byte.
    if (clean) {
        value.text = QByteArray(m_pos, close - m_pos);
    } else {
        value.text.reserve(close - m_pos);
        for (const char *p = m_pos; p < close; ++p) {
            if (!isDropped(static_cast<unsigned char>(*p)))
                value.text.append(*p);
        }
    }
    m_pos = close;
    return value;
}

// Reads name="value" pairs and stops quietly at the first one that is malformed. A value ends at
// the next copy of its own opening quote and is trimmed. Names are decoded raw, while values have
// their entities resolved.
void XMLReader::ParseAttributes(TXMLNode &node, const QByteArray &text)
{
    const QByteArray &quotes = node.Config().QuoteChars;
    const bool caseInsensitive = node.Config().CaseInsensitiveAttributes;
    QSet<QString> seen;
    const qsizetype size = text.size();
    const char *data = text.constData();
    qsizetype i = 0;
    for (;;) {
        while (i < size && (data[i] == ' ' || data[i] == '\r' || data[i] == '\n'))
            ++i;
        if (i >= size)
            return;
        const qsizetype nameStart = i;
        while (i < size && data[i] != ' ' && data[i] != '=')
            ++i;
        const QByteArray name = text.mid(nameStart, i - nameStart);
        while (i < size && data[i] == ' ')
            ++i;
        if (i >= size || data[i] != '=')
            return;
        ++i;
        while (i < size && data[i] == ' ')
            ++i;
        // Anything from an unquoted value on is ignored.
        if (i >= size || !quotes.contains(data[i]))
            return;
        const qsizetype close = text.indexOf(data[i], i + 1);
        if (close < 0)
            return;
        const QByteArray value = text.mid(i + 1, close - i - 1).trimmed();
        const QString decodedName = node.DecodeText(name.trimmed(), true);
        // An empty name, or one the list cannot take for another reason, goes the checked way
        // for its exception; all others are checked against the set in constant time.
        if (decodedName.isEmpty() || node.m_attributes.Count() != int(seen.size())) {
            node.m_attributes.Add(decodedName, node.DecodeText(value, false));
        } else {
            // With CaseInsensitiveAttributes on, the key is case-folded, so "ID" and "id" collide.
            const QString key = caseInsensitive ? decodedName.toCaseFolded() : decodedName;
            if (seen.contains(key))
                node.m_attributes.Add(decodedName, {}); // raises EXMLNodeAttrNameExists
            seen.insert(key);
            node.m_attributes.appendUnchecked(decodedName, node.DecodeText(value, false));
        }
        i = close + 1;
    }
}

// The name runs up to the first space. rawName keeps its undecoded bytes so that isEndTag can
// compare them directly.
void XMLReader::setNameAndAttributes(TXMLNode &node, const QByteArray &text, QByteArray &rawName)
{
    const qsizetype space = text.indexOf(' ');
    rawName = space < 0 ? text : text.left(space);
    const QString name = node.DecodeText(rawName, true);
    if (m_config->CheckNames && !TXMLNode::IsValidName(name))
        throw EXMLNodeNameInvalid(QStringLiteral("node name \"%1\" is invalid!").arg(name));
    node.m_name = name;
    // A root without AllowRootAttributes reads no attributes (namespace declarations, mostly).
    if (space >= 0 && (!node.isRoot() || m_config->AllowRootAttributes))
        ParseAttributes(node, text.mid(space + 1));
}

// Skips "<!..." and "<?..." tags, and only an "<?xml " declaration changes the encoding. Returns
// None at the end of input, Empty for a self-closing tag, and Open after reading the element's
// value.
XMLReader::Element XMLReader::readElement(TXMLNode &node, QByteArray &rawName)
{
    for (;;) {
        const QByteArray tag = readTag(&node).trimmed();
        if (tag.isEmpty())
            return Element::None;
        if (tag.size() > 1 && (tag[1] == '!' || tag[1] == '?')) {
            if (tag.size() >= 6 && qstrnicmp(tag.constData(), "<?xml ", 6) == 0)
                applyDeclaration(node, tag);
            continue;
        }
        // Example: "<a b='1'/>" gives "a b='1'/", and chopping the slash leaves "a b='1'".
        QByteArray text = tag.mid(1, tag.size() - 2).trimmed();
        if (text.endsWith('/')) {
            text.chop(1);
            setNameAndAttributes(node, text, rawName);
            return Element::Empty;
        }
        setNameAndAttributes(node, text, rawName);
        Value value = readValue();
        // Whitespace-only text leaves m_value untouched, so the blanks between tags never become a
        // value.
        value.text = value.text.trimmed();
        if (!value.text.isEmpty()) {
            unescapeCDataEnd(value.text);
            node.m_value.SetText(node.DecodeText(value.text, false));
            node.m_value.SetIsCData(value.cdata);
        }
        return Element::Open;
    }
}

void XMLReader::applyDeclaration(TXMLNode &node, const QByteArray &tag)
{
    // toUpper on bytes keeps the length, so an index into the copy is also valid in tag.
    qsizetype at = tag.toUpper().indexOf("ENCODING=");
    if (at < 0)
        return;
    at += 9;
    while (at < tag.size() && tag[at] != '"' && tag[at] != '\'')
        ++at;
    if (at >= tag.size())
        return;
    const qsizetype close = tag.indexOf(tag[at], at + 1);
    if (close < 0)
        return;
    node.SetEncoding(QString::fromLatin1(tag.mid(at + 1, close - at - 1)));
}

// With case-sensitive names, the end tag is compared byte for byte: rawName "ab" matches only the
// 5-byte "</ab>". Otherwise the tag is decoded and compared with "</" + Name() + ">" ignoring
// case, so inner blanks such as "</ab >" never match.
bool XMLReader::isEndTag(const TXMLNode &node, const QByteArray &rawName, const QByteArray &tag) const
{
    if (!m_config->CaseInsensitiveNames) {
        return tag.size() == rawName.size() + 3 && tag.startsWith("</") && tag.endsWith('>')
            && std::memcmp(tag.constData() + 2, rawName.constData(), size_t(rawName.size())) == 0;
    }
    if (!tag.startsWith("</"))
        return false;
    const QString expected = QLatin1String("</") + node.Name() + QLatin1Char('>');
    return node.DecodeText(tag, true).compare(expected, Qt::CaseInsensitive) == 0;
}

// True when an element was read, either self-closing or open; false when the input held none.
bool XMLReader::Load(TXMLNode &node)
{
    m_config = &node.Config();
    QByteArray rawName;
    const Element element = readElement(node, rawName);
    if (element != Element::Open)
        return element == Element::Empty;

    // The elements that are open, innermost last; each one ends at its end tag, at the end of
    // the input, or where no further element follows.
    struct Open
    {
        TXMLNode *node;
        QByteArray rawName;
    };
    std::vector<Open> open {{&node, rawName}};
    int &line = XMLCurrentLine();
    while (!open.empty() && m_pos < m_end) {
        TXMLNode *parent = open.back().node;
        // A tag that is not the awaited end tag is read again by readElement for the child, so
        // both the cursor and the line count go back. This first pass drops comments, and the
        // second pass attaches them to the child.
        const char *mark = m_pos;
        const int markLine = line;
        const QByteArray tag = readTag(nullptr).trimmed();
        if (tag.isEmpty())
            break; // nothing but text up to the end: every open element ends here
        if (isEndTag(*parent, open.back().rawName, tag)) {
            open.pop_back();
            continue;
        }
        m_pos = mark;
        line = markLine;

        auto child = std::make_unique<TXMLNode>(parent);
        QByteArray childName;
        const Element childElement = readElement(*child, childName);
        // Only declarations or comments remained, so the innermost element ends here.
        if (childElement == Element::None) {
            open.pop_back();
            continue;
        }
        // Checked before the append, so on a throw the unique_ptr still frees the child.
        if (int(open.size()) >= MaxDepth)
            invalid();
        // The child was built with this parent and already has its configuration and adapter. It
        // is appended straight to m_items, skipping Add, and ownership is released only after it
        // is in the list.
        parent->m_nodes.m_items.append(child.get());
        if (childElement == Element::Open)
            open.push_back({child.get(), childName});
        child.release();
    }
    return true;
}
