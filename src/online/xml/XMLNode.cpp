/*
 * Builds, searches, writes and checks the in-memory XML tree. A node owns its children through a
 * TXMLNodeList of raw pointers. It shares its config pointer and its TStringAdapter with its
 * descendants; adopting a node copies both into the whole subtree. Reading is handed to XMLReader.
 * Writing, validation, copying and teardown use explicit stacks instead of recursion, so deep
 * trees do not exhaust the stack. Text in the tree is UTF-16 and is turned into document bytes
 * only through the node's adapter.
 */
#include "XMLNode.h"

#include "online/xml/XMLReader.h"

#include <QIODevice>

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

// Serves nodes and lists that have no config pointer; it holds the values set by
// TXMLLibConfig::Reset.
const TXMLLibConfig &defaultConfig()
{
    static const TXMLLibConfig config;
    return config;
}

// Makes the same choice as TXMLLib: UTF-8 when it is registered, otherwise the default adapter.
std::shared_ptr<TStringAdapter> defaultAdapter(const TXMLLibConfig &config)
{
    const QString name
        = TStringAdapterRegistry::IsSupported(QStringLiteral("UTF-8")) ? QStringLiteral("UTF-8") : QString();
    return std::make_shared<TStringAdapter>(name, &config.AdapterOptions);
}

// The current thread's line counter, as text for exception messages.
QString lineText()
{
    return QString::number(XMLCurrentLine());
}

// "name[3]" -> ("name", 3); a name without a well-formed suffix keeps it and gives -1.
std::pair<QString, int> splitIndexedName(const QString &segment)
{
    // Example: "item[12]" gives open 4 and digits "12", so the result is ("item", 12). "item[]",
    // "a[x]" and "a]" keep the whole segment and give -1.
    if (!segment.endsWith(QLatin1Char(']')))
        return {segment, -1};
    const qsizetype open = segment.lastIndexOf(QLatin1Char('['));
    if (open < 0)
        return {segment, -1};
    // The length leaves out both the '[' and the closing ']'.
    const QStringView digits = QStringView(segment).sliced(open + 1, segment.size() - open - 2);
    if (digits.isEmpty())
        return {segment, -1};
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {segment, -1};
    }
    bool ok = false;
    // Digits that overflow an int fail here, so the segment is kept whole.
    const int index = digits.toInt(&ok);
    if (!ok)
        return {segment, -1};
    // "[3]" gives an empty name with index 3.
    return {segment.left(open), index};
}

// Wildcard match with "*" and "?"; gives up (no match) after 200 steps so that a hostile mask
// cannot make a lookup slow.
bool matchesMask(QStringView name, QStringView mask)
{
    // The variable n can only move one character forward per step, so a name longer than 200
    // characters never matches.
    constexpr int MaxSteps = 200;
    qsizetype n = 0;
    qsizetype m = 0;
    qsizetype starMask = -1;
    qsizetype starName = 0;
    int steps = 0;
    while (n < name.size()) {
        if (++steps > MaxSteps)
            return false;
        // A '?' or an equal character moves both cursors one place.
        if (m < mask.size() && (mask[m] == QLatin1Char('?') || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == QLatin1Char('*')) {
            // The algorithm remembers the last '*' and where in the name it began, so it can come
            // back to it.
            starMask = m++;
            starName = n;
        } else if (starMask >= 0) {
            // On a mismatch after a '*', that star absorbs one more character and matching
            // restarts just after it. Example: "abc" against "a*c" fails at 'b', the star takes
            // "b", and 'c' then matches.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left at the end of the mask match the empty rest of the name.
    while (m < mask.size() && mask[m] == QLatin1Char('*'))
        ++m;
    return m == mask.size();
}

// Every line this file writes ends with CR LF.
const QByteArray CRLF("\r\n");

} // namespace

// ---- TXMLValue

int TXMLValue::AsInteger(int defaultValue) const
{
    // Leading and trailing blanks are ignored and the base is 10. " 42 " gives 42; "4x" and values
    // past int range give defaultValue.
    bool ok = false;
    const int value = m_text.trimmed().toInt(&ok, 10);
    return ok ? value : defaultValue;
}

// ---- TXMLAttribute

TXMLAttribute::TXMLAttribute(TXMLAttributeList *list)
    : m_list(list)
{ }

// The new name must not be empty and must not match another attribute of the same list, compared
// as CaseInsensitiveAttributes says. Renaming an attribute to its own name is allowed. The method
// throws before anything changes.
void TXMLAttribute::SetName(const QString &name)
{
    if (name.isEmpty()) {
        throw EXMLNodeAttrNameInvalid(
            QStringLiteral("TXMLAttribute.SetName(): Attribute name can not be empty! (Line: %1)").arg(lineText()));
    }
    if (m_list && m_list->indexOfOther(name, this) >= 0) {
        throw EXMLNodeAttrNameExists(
            QStringLiteral("TXMLAttribute.SetName(): Attribute with the name (\"%1\") already exist! (Line: %2)")
                .arg(name, lineText()));
    }
    m_name = name;
}

// ---- TXMLAttributeList

TXMLAttributeList::TXMLAttributeList(const TXMLLibConfig *config, TXMLNode *node)
    : m_config(config)
    , m_node(node)
{ }

TXMLAttributeList::~TXMLAttributeList() = default;

// The owning node's config takes precedence; without a node the list falls back to its own
// pointer, then to the defaults.
const TXMLLibConfig &TXMLAttributeList::Config() const
{
    if (m_node)
        return m_node->Config();
    return m_config ? *m_config : defaultConfig();
}

TXMLAttribute *TXMLAttributeList::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("TXMLAttributesList.GetAttributeByIndex(): Index out of range"));
    return m_items[size_t(index)].get();
}

// Skipping `except` lets an attribute be compared against all the others but not against itself.
int TXMLAttributeList::indexOfOther(const QString &name, const TXMLAttribute *except) const
{
    const Qt::CaseSensitivity cs = Config().CaseInsensitiveAttributes ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() != except && m_items[i]->Name().compare(name, cs) == 0)
            return int(i);
    }
    return -1;
}

int TXMLAttributeList::IndexOf(const QString &name) const
{
    return indexOfOther(name, nullptr);
}

// With AutoCreateAttributes on, a missing name is added with an empty value. Otherwise the result
// is null.
TXMLAttribute *TXMLAttributeList::ByName(const QString &name)
{
    const int index = IndexOf(name);
    if (index >= 0)
        return m_items[size_t(index)].get();
    if (Config().AutoCreateAttributes)
        return Add(name);
    return nullptr;
}

// SetName runs before the attribute is in m_items, but m_list already points here, so duplicates
// are found. If it throws, the unique_ptr frees the attribute and the list stays unchanged.
TXMLAttribute *TXMLAttributeList::Add(const QString &name, const QString &value)
{
    auto attribute = std::make_unique<TXMLAttribute>(this);
    attribute->SetName(name);
    attribute->Value().SetText(value);
    m_items.push_back(std::move(attribute));
    return m_items.back().get();
}

// Skips SetName, so neither empty nor duplicate names are rejected.
TXMLAttribute *TXMLAttributeList::appendUnchecked(const QString &name, const QString &value)
{
    auto attribute = std::make_unique<TXMLAttribute>(this);
    attribute->m_name = name;
    attribute->Value().SetText(value);
    m_items.push_back(std::move(attribute));
    return m_items.back().get();
}

void TXMLAttributeList::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("TXMLAttributesList.Delete(): Index out of range"));
    // Erasing the unique_ptr destroys the attribute.
    m_items.erase(m_items.begin() + index);
}

bool TXMLAttributeList::Remove(const QString &name)
{
    const int index = IndexOf(name);
    if (index < 0)
        return false;
    Delete(index);
    return true;
}

void TXMLAttributeList::Clear()
{
    m_items.clear();
}

// Names are encoded raw, while values also get their XML special characters escaped. Example: a=1
// and b=x<y give `a="1" b="x&lt;y"`. The trailing space is chopped, so an empty list gives an
// empty text.
QByteArray TXMLAttributeList::AsText() const
{
    QByteArray text;
    for (const auto &attribute : m_items) {
        if (m_node) {
            text += m_node->EncodeText(attribute->Name(), true) + "=\""
                + m_node->EncodeText(attribute->Value().Text(), false) + "\" ";
        } else {
            text += attribute->Name().toUtf8() + "=\"" + EncodeXMLEntities(attribute->Value().Text().toUtf8()) + "\" ";
        }
    }
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

// ---- TXMLCommentList

const QStringList &TXMLCommentList::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("TXMLCommentList.GetItem(): Index out of range"));
    return m_items[index];
}

// An empty text adds nothing and returns -1. A text that contains "--", or that ends in '-' once
// trimmed, is rejected, because either would break the comment markup.
int TXMLCommentList::Add(const QString &text)
{
    if (text.isEmpty())
        return -1;
    if (text.contains(QLatin1String("--")))
        throw EXMLInvalidComment(QStringLiteral("Comment illegal due containing \"--\"!"));
    if (text.trimmed().endsWith(QLatin1Char('-')))
        throw EXMLInvalidComment(QStringLiteral("Comment illegal due ending with \"-\" character!"));
    // CR LF and lone CR both become LF, and each comment is stored as its list of lines. Example:
    // "a\r\nb\n" gives ["a", "b"].
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList list = lines.split(QLatin1Char('\n'));
    // A text that ends with a line break has no empty last line, as in a string list.
    if (list.size() > 1 && list.last().isEmpty())
        list.removeLast();
    m_items.append(list);
    // The result is the index of the new comment.
    return int(m_items.size()) - 1;
}

void TXMLCommentList::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("TXMLCommentList.Delete(): Index out of range"));
    m_items.removeAt(index);
}

// ---- TXMLNodeList

TXMLNodeList::TXMLNodeList(bool ownsNodes)
    : m_owns(ownsNodes)
{ }

// A list with an owner always owns its nodes; an ownerless list owns them only if asked.
TXMLNodeList::TXMLNodeList(TXMLNode *owner)
    : m_owner(owner)
    , m_owns(true)
{ }

// An owning list deletes its nodes here; a non-owning list only forgets them.
TXMLNodeList::~TXMLNodeList()
{
    Clear();
}

TXMLNode *TXMLNodeList::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("TXMLNodeList.GetItem(): Index out of range"));
    return m_items[index];
}

// A list without an owner always compares case-sensitively.
bool TXMLNodeList::sameName(const QString &a, const QString &b) const
{
    const bool insensitive = m_owner ? m_owner->Config().CaseInsensitiveNames : false;
    return a.compare(b, insensitive ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

// An occurrence of -1 means the "[n]" suffix of the name picks it. Example: with children a, b, a,
// "a[1]" skips the first a and returns 2. Any other negative number, or a name without a suffix,
// gives the first match.
int TXMLNodeList::IndexOf(const QString &name, int occurrence) const
{
    QString wanted = name;
    if (occurrence == -1)
        std::tie(wanted, occurrence) = splitIndexedName(name);
    if (occurrence < 0)
        occurrence = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        // The counter only goes down on a name match, because && stops the decrement for other
        // names.
        if (sameName(m_items[i]->Name(), wanted) && occurrence-- == 0)
            return int(i);
    }
    return -1;
}

TXMLNode *TXMLNodeList::Find(const QString &name, int occurrence) const
{
    const int index = IndexOf(name, occurrence);
    return index >= 0 ? m_items[index] : nullptr;
}

int TXMLNodeList::CountOf(const QString &name) const
{
    int count = 0;
    for (const TXMLNode *node : m_items) {
        if (sameName(node->Name(), name))
            ++count;
    }
    return count;
}

// Rejects a null node and a node that another parent holds. A node whose parent is already this
// owner is allowed through.
void TXMLNodeList::checkInsert(TXMLNode *node) const
{
    if (!node)
        throw EXMLInvalidOperation(QStringLiteral("Can not add a missing node!"));
    if (node->m_parent && node->m_parent != m_owner) {
        throw EXMLNodeIsAlreadyInStructure(QStringLiteral("node \"%1\" already in structure (parent \"%2\")!")
                                               .arg(node->Name(), node->m_parent->Name()));
    }
    if (!m_owns)
        return;
    // An owning list must hold a node once, and never one of its own ancestors.
    if (m_items.contains(node)) {
        throw EXMLNodeIsAlreadyInStructure(QStringLiteral("node \"%1\" already in structure (parent \"%2\")!")
                                               .arg(node->Name(), m_owner ? m_owner->Name() : QString()));
    }
    // Walking up from the owner finds out whether the node is an ancestor; adding it would make a
    // cycle.
    for (const TXMLNode *ancestor = m_owner; ancestor; ancestor = ancestor->m_parent) {
        if (ancestor == node)
            throw EXMLInvalidOperation(QStringLiteral("node \"%1\" can not be added below itself!").arg(node->Name()));
    }
}

// Only lists with an owner re-parent the node. The owner's config and adapter then spread over the
// whole added subtree.
void TXMLNodeList::adopt(TXMLNode *node)
{
    if (!m_owner)
        return;
    node->m_parent = m_owner;
    node->adoptFrom(*m_owner);
}

int TXMLNodeList::Add(TXMLNode *node)
{
    checkInsert(node);
    adopt(node);
    m_items.append(node);
    return int(m_items.size()) - 1;
}

// An index equal to Count() appends.
void TXMLNodeList::Insert(int index, TXMLNode *node)
{
    if (index < 0 || index > Count())
        throw EListError(QStringLiteral("TXMLNodeList.Insert(): Index out of range"));
    checkInsert(node);
    adopt(node);
    m_items.insert(index, node);
}

void TXMLNodeList::Delete(int index)
{
    TXMLNode *node = Items(index);
    m_items.removeAt(index);
    // Deleting the node also frees its subtree, through its own destructor.
    if (m_owns) {
        node->m_parent = nullptr; // already out of the list
        delete node;
    } else if (m_owner && node->m_parent == m_owner) {
        node->m_parent = nullptr;
    }
}

int TXMLNodeList::Remove(TXMLNode *node)
{
    const int index = IndexOf(node);
    if (index >= 0)
        Delete(index);
    return index;
}

// Swapping first leaves m_items empty while the nodes are deleted. With m_parent set to null,
// their destructors do not search this list.
void TXMLNodeList::Clear()
{
    QList<TXMLNode *> items;
    items.swap(m_items);
    if (!m_owns)
        return;
    for (TXMLNode *node : items) {
        node->m_parent = nullptr;
        delete node;
    }
}

void TXMLNodeList::Validate()
{
    // The list goes from back to front, so removals do not shift entries that are still to be
    // visited.
    for (int i = Count() - 1; i >= 0; --i) {
        // A node may remove itself from this list's owner's children, so look it up each time.
        if (i < Count())
            m_items[i]->Validate();
    }
}

QStringList TXMLNodeList::Names() const
{
    QStringList names;
    for (const TXMLNode *node : m_items)
        names.append(node->Name());
    return names;
}

// The mask "*" takes every node without going through matchesMask. The case-insensitive mode
// lowercases both the name and the mask.
void TXMLNodeList::FindNodes(const QString &mask, TXMLNodeList &target, bool caseSensitive) const
{
    const bool all = mask == QLatin1String("*");
    const QString wanted = caseSensitive ? mask : mask.toLower();
    for (TXMLNode *node : m_items) {
        if (all || matchesMask(caseSensitive ? node->Name() : node->Name().toLower(), wanted)) {
            // The result list only refers to the nodes: they keep their parents.
            target.m_items.append(node);
        }
    }
}

// ---- TXMLNode

TXMLNode::TXMLNode(const TXMLLibConfig *config, std::shared_ptr<TStringAdapter> adapter)
    : m_config(config)
    , m_adapter(std::move(adapter))
    , m_attributes(config, this)
    , m_nodes(this)
{
    // m_attributes and m_nodes are bound to this node. A missing adapter is replaced by the
    // default one for the config.
    if (!m_adapter)
        m_adapter = defaultAdapter(Config());
}

// The child shares the parent's config pointer and adapter object and links to the parent, but it
// is not put in the parent's list; AddChild does that.
TXMLNode::TXMLNode(TXMLNode *parent)
    : m_config(parent->m_config)
    , m_adapter(parent->m_adapter)
    , m_parent(parent)
    , m_attributes(parent->m_config, this)
    , m_nodes(this)
{ }

TXMLNode::~TXMLNode()
{
    // A node that still has a parent leaves the parent's list, so that list holds no dangling
    // pointer.
    if (m_parent)
        m_parent->m_nodes.m_items.removeOne(this);
    // Free the subtree from a work list: a recursive teardown of a deep tree would exhaust the stack.
    std::vector<TXMLNode *> pending(m_nodes.m_items.cbegin(), m_nodes.m_items.cend());
    m_nodes.m_items.clear();
    // Each node's child list is emptied and its parent link cut before it is deleted, so its own
    // destructor has nothing left to do.
    while (!pending.empty()) {
        TXMLNode *node = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), node->m_nodes.m_items.cbegin(), node->m_nodes.m_items.cend());
        node->m_nodes.m_items.clear();
        node->m_parent = nullptr;
        delete node;
    }
}

// Makes a deep copy that shares the source's config and adapter. The copy points to `parent` but
// is not added to its list. Attributes and names are copied directly, skipping name checks.
std::unique_ptr<TXMLNode> TXMLNode::CreateCopy(TXMLNode *parent, const TXMLNode &source)
{
    auto copy = std::make_unique<TXMLNode>(source.m_config, source.m_adapter);
    copy->m_parent = parent;
    std::vector<std::pair<const TXMLNode *, TXMLNode *>> pending {{&source, copy.get()}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        to->m_name = from->m_name;
        to->m_value = from->m_value;
        for (const auto &attribute : from->m_attributes.m_items) {
            auto item = std::make_unique<TXMLAttribute>(&to->m_attributes);
            item->m_name = attribute->m_name;
            item->m_value = attribute->m_value;
            to->m_attributes.m_items.push_back(std::move(item));
        }
        to->m_comments = from->m_comments;
        // Each child copy is appended in source order before it is filled in, so the order in
        // which the stack is processed does not affect the result.
        for (const TXMLNode *child : from->m_nodes.m_items) {
            auto *childCopy = new TXMLNode(to);
            to->m_nodes.m_items.append(childCopy);
            pending.emplace_back(child, childCopy);
        }
    }
    return copy;
}

// If SetName throws, for example because CheckNames rejects the name, the unique_ptr frees the
// child and the list stays unchanged.
TXMLNode *TXMLNode::AddChild(const QString &name)
{
    auto child = std::make_unique<TXMLNode>(this);
    child->SetName(name);
    m_nodes.m_items.append(child.get());
    return child.release();
}

const TXMLLibConfig &TXMLNode::Config() const
{
    return m_config ? *m_config : defaultConfig();
}

void TXMLNode::SetName(const QString &name)
{
    if (Config().CheckNames && !IsValidName(name)) {
        throw EXMLNodeNameInvalid(QStringLiteral("node name \"%1\" is invalid! (Line: %2)").arg(name, lineText()));
    }
    m_name = name;
}

// Only the ancestors' names are joined, root first, without the node's own name. Example: for root
// a > b > c, c.Path() is "a/b" and the root's path is empty.
QString TXMLNode::Path() const
{
    QStringList names;
    for (const TXMLNode *ancestor = m_parent; ancestor; ancestor = ancestor->m_parent)
        names.prepend(ancestor->m_name);
    return names.join(Config().PathSeparator);
}

// The root is at level 0.
int TXMLNode::Level() const
{
    int level = 0;
    for (const TXMLNode *ancestor = m_parent; ancestor; ancestor = ancestor->m_parent)
        ++level;
    return level;
}

TXMLAttributeList &TXMLNode::Attributes()
{
    // Attributes are refused on the root unless AllowRootAttributes is set, and the check runs on
    // every access.
    if (isRoot() && !Config().AllowRootAttributes)
        throw EXMLInvalidOperation(QStringLiteral("Root node can not have attributes"));
    return m_attributes;
}

const TXMLAttributeList &TXMLNode::Attributes() const
{
    // The const version goes through the non-const one so that it runs the same root check.
    return const_cast<TXMLNode *>(this)->Attributes();
}

// The node and every descendant take the owner's config, attribute config and adapter. The old
// adapter goes away once nothing shares it any more.
void TXMLNode::adoptFrom(const TXMLNode &owner)
{
    std::vector<TXMLNode *> pending {this};
    while (!pending.empty()) {
        TXMLNode *node = pending.back();
        pending.pop_back();
        node->m_config = owner.m_config;
        node->m_attributes.m_config = owner.m_config;
        node->m_adapter = owner.m_adapter;
        pending.insert(pending.end(), node->m_nodes.m_items.cbegin(), node->m_nodes.m_items.cend());
    }
}

// An empty name means UTF-8 when it is registered. All adapters get the same name, so an unknown
// name throws at the first adapter, before any adapter has changed.
void TXMLNode::SetEncoding(const QString &name)
{
    QString encoding = name.trimmed();
    if (encoding.isEmpty() && TStringAdapterRegistry::IsSupported(QStringLiteral("UTF-8")))
        encoding = QStringLiteral("UTF-8");
    // Descendants usually share this node's adapter; each adapter is set once.
    std::vector<TStringAdapter *> done;
    std::vector<TXMLNode *> pending {this};
    while (!pending.empty()) {
        TXMLNode *node = pending.back();
        pending.pop_back();
        TStringAdapter *adapter = node->m_adapter.get();
        if (std::find(done.cbegin(), done.cend(), adapter) == done.cend()) {
            adapter->SetEncoding(encoding);
            done.push_back(adapter);
        }
        pending.insert(pending.end(), node->m_nodes.m_items.cbegin(), node->m_nodes.m_items.cend());
    }
}

// The path is split at PathSeparator, and each segment may carry "[n]". An index of 0 or more
// replaces the occurrence of the last segment only. Example: "a/b[2]" returns the third child b of
// the first child a.
TXMLNode *TXMLNode::FindNode(const QString &path, TXMLFindMode mode, int index)
{
    const QChar separator = Config().PathSeparator;
    TXMLNode *current = this;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = path.indexOf(separator, start);
        const bool last = end < 0;
        const QString segment = path.mid(start, last ? -1 : end - start);
        auto [name, occurrence] = splitIndexedName(segment);
        if (last && index >= 0)
            occurrence = index;
        // Passing 0 or more keeps IndexOf from splitting the already split name a second time.
        TXMLNode *found = current->m_nodes.Find(name, std::max(occurrence, 0));
        if (!found) {
            switch (mode) {
            case fmReturnNone:
                return nullptr;
            case fmRaise:
                throw EXMLNodeNotFound(QStringLiteral("node \"%1\" not found!").arg(path));
            case fmCreate:
                // The created child has the segment name without its suffix. Only one child is
                // added, whatever occurrence was asked for.
                found = current->AddChild(name);
                break;
            }
        }
        current = found;
        if (last)
            return current;
        start = end + 1;
    }
}

void TXMLNode::FindNodes(const QString &mask, TXMLNodeList &target, bool caseSensitive) const
{
    // Only direct children are searched.
    m_nodes.FindNodes(mask, target, caseSensitive);
}

void TXMLNode::SetAttributeList(const QByteArray &text)
{
    // The old attributes are cleared before the text is parsed.
    m_attributes.Clear();
    XMLReader::ParseAttributes(*this, text);
}

bool TXMLNode::LoadFromStream(QIODevice &stream)
{
    const qint64 start = stream.pos();
    // The whole rest of the stream is read into memory. On a sequential device, the bytes after
    // the document are used up too.
    const QByteArray data = stream.readAll();
    const char *position = data.constData();
    const bool loaded = LoadFromMemory(position, data.constData() + data.size());
    // Leave the stream just behind what was read, as a reader that went byte by byte would.
    if (!stream.isSequential())
        stream.seek(start + (position - data.constData()));
    return loaded;
}

bool TXMLNode::LoadFromMemory(const char *&start, const char *end)
{
    XMLReader reader(start, end);
    const bool loaded = reader.Load(*this);
    // `start` is moved to where the reader stopped, whether the load worked or not.
    start = reader.Position();
    return loaded;
}

QString TXMLNode::DecodeText(const QByteArray &text, bool raw) const
{
    // The adapter's output is UTF-8, which becomes the tree's UTF-16 text here.
    return QString::fromUtf8(m_adapter->Decode(text, raw));
}

QByteArray TXMLNode::EncodeText(const QString &text, bool raw) const
{
    return m_adapter->Encode(text.toUtf8(), raw);
}

void TXMLNode::SaveToStream(QIODevice &stream) const
{
    stream.write(SaveToBytes());
}

// Example: a root r with one child c whose value is "x" gives the declaration, then "<r>", "
// <c>x</c>", and "</r>", each line ending in CR LF. The encoding attribute is left out for the
// default adapter.
QByteArray TXMLNode::SaveToBytes() const
{
    const TXMLLibConfig &config = Config();
    QByteArray out;
    if (isRoot() && config.WriteDeclaration) {
        out += "<?xml version=\"1.0\"";
        const QString encoding = m_adapter->AdapterEncodingName();
        if (!encoding.isEmpty())
            out += " encoding=\"" + encoding.toUtf8() + '"';
        out += " ?>" + CRLF;
    }

    struct Frame
    {
        const TXMLNode *node;
        int level;
        int nextChild; // -1 until the start tag is written
    };
    std::vector<Frame> stack {{this, Level(), -1}};
    while (!stack.empty()) {
        Frame &frame = stack.back();
        const TXMLNode &node = *frame.node;
        // A negative IndentSize counts as 0. The level comes from Level(), so saving a subtree
        // keeps its depth in the tree.
        const QByteArray indent(qsizetype(std::max(0, config.IndentSize)) * frame.level, ' ');
        if (frame.nextChild < 0) {
            // The comments are written before the start tag, with their lines joined by CR LF and
            // no entity escaping.
            for (const QStringList &comment : node.m_comments.m_items)
                out += indent + "<!-- " + node.EncodeText(comment.join(QLatin1String("\r\n")), true) + " -->" + CRLF;
            // An empty name throws part way through; nothing is written to a stream, since the
            // bytes are only built here.
            if (node.m_name.isEmpty())
                throw EXMLNodeNameInvalid(QStringLiteral("node name can not be empty!"));
            const QByteArray name = node.EncodeText(node.m_name, true);
            out += indent + '<' + name;
            if (node.m_attributes.Count() > 0 && (!node.isRoot() || config.AllowRootAttributes))
                out += ' ' + node.m_attributes.AsText();
            if (node.m_nodes.Count() == 0) {
                if (node.m_value.IsEmpty()) {
                    out += config.ExpandEmptyNodes ? "></" + name + '>' : QByteArray(" />");
                } else if (node.m_value.IsCData()) {
                    QByteArray text = node.EncodeText(node.m_value.Text(), true);
                    // A "]]>" in the value would end the CDATA section early, so its '>' is
                    // written as an entity.
                    text.replace("]]>", "]]&gt;");
                    out += "><![CDATA[" + text + "]]></" + name + '>';
                } else {
                    out += '>' + node.EncodeText(node.m_value.Text(), false) + "</" + name + '>';
                }
                out += CRLF;
                stack.pop_back();
                continue;
            }
            out += '>' + CRLF;
            frame.nextChild = 0;
        }
        // The child is written on the next pass, and the parent frame resumes after it.
        if (frame.nextChild < node.m_nodes.Count()) {
            const TXMLNode *child = node.m_nodes.m_items[frame.nextChild++];
            const int level = frame.level + 1;
            stack.push_back({child, level, -1}); // invalidates `frame`
            continue;
        }
        // The end tag is written once the last child is done.
        out += indent + "</" + node.EncodeText(node.m_name, true) + '>' + CRLF;
        stack.pop_back();
    }
    return out;
}

void TXMLNode::validateAttributes()
{
    const bool removeEmpty = Config().RemoveEmpty;
    // Going back to front keeps the unvisited indexes valid when an attribute is deleted.
    // Empty-valued attributes are removed before the name check can reject them.
    for (int i = m_attributes.Count() - 1; i >= 0; --i) {
        const TXMLAttribute &attribute = *m_attributes.m_items[size_t(i)];
        if (removeEmpty && attribute.Value().IsEmpty()) {
            m_attributes.Delete(i);
            continue;
        }
        if (attribute.Name().trimmed().isEmpty()) {
            throw EXMLNodeAttrNameInvalid(
                QStringLiteral("Attribute name can not be empty! (node %1, attribute number %2)").arg(m_name).arg(i));
        }
    }
}

void TXMLNode::Validate()
{
    // Depth first without recursion: attributes on the way down, children last to first, the
    // node's own name on the way up.
    struct Frame
    {
        TXMLNode *node;
        int nextChild;
    };
    // The root's own attributes are checked first; every child gets its turn just before it is
    // pushed.
    const bool removeEmpty = Config().RemoveEmpty;
    validateAttributes();
    std::vector<Frame> stack {{this, m_nodes.Count() - 1}};
    while (!stack.empty()) {
        Frame &frame = stack.back();
        TXMLNode *node = frame.node;
        if (frame.nextChild >= 0) {
            TXMLNode *child = node->m_nodes.m_items[frame.nextChild];
            child->validateAttributes();
            stack.push_back({child, child->m_nodes.Count() - 1}); // invalidates `frame`
            continue;
        }
        // The name is checked only after all of the node's children are done.
        if (node->m_name.trimmed().isEmpty())
            throw EXMLNodeNameInvalid(QStringLiteral("Node name can not be empty!"));
        stack.pop_back();
        if (stack.empty())
            break;
        Frame &parent = stack.back();
        // parent.nextChild still holds this child's index, because the decrement comes after, so
        // Delete removes the right one. A parent emptied this way can be removed in turn; the
        // starting node never is.
        if (removeEmpty && node->m_nodes.Count() == 0 && node->m_attributes.Count() == 0 && node->m_value.IsEmpty())
            parent.node->m_nodes.Delete(parent.nextChild);
        --parent.nextChild;
    }
}

bool TXMLNode::IsValidName(const QString &name)
{
    // Example: " a " passes because it is trimmed; "Xml-a", "1a" and "a b" fail; "_1" passes.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("xml"), Qt::CaseInsensitive))
        return false;
    auto isAsciiLetter = [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
    };
    const QChar first = trimmed.front();
    if (!isAsciiLetter(first) && first != QLatin1Char('_') && first != QLatin1Char(':'))
        return false;
    bool hasLetter = false;
    for (const QChar c : trimmed) {
        const bool letter = isAsciiLetter(c) || c == QLatin1Char('_');
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!letter && !digit && c != QLatin1Char('-') && c != QLatin1Char(':'))
            return false;
        hasLetter = hasLetter || letter;
    }
    // A name made only of ':' and digits, such as ":", fails because it has no letter or
    // underscore.
    return hasLetter;
}
