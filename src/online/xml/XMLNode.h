#pragma once

#include "online/xml/StringAdapter.h"
#include "online/xml/XMLExceptions.h"
#include "online/xml/XMLLibConfig.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QIODevice;
class TXMLNode;

// The text of an element or an attribute. Empty means empty text.
class TXMLValue
{
public:
    const QString &Text() const { return m_text; }
    void SetText(const QString &text) { m_text = text; }
    bool IsCData() const { return m_isCData; }
    void SetIsCData(bool value) { m_isCData = value; }
    bool IsEmpty() const { return m_text.isEmpty(); }
    // The decimal value of the text, or `defaultValue` when the text is not a number.
    int AsInteger(int defaultValue = 0) const;

private:
    QString m_text;
    bool m_isCData = false;
};

class TXMLAttributeList;

class TXMLAttribute
{
public:
    // An attribute of `list` (none for a free-standing one); the list adds it itself.
    explicit TXMLAttribute(TXMLAttributeList *list);

    const QString &Name() const { return m_name; }
    // Raises EXMLNodeAttrNameInvalid for an empty name and EXMLNodeAttrNameExists for a name that
    // another attribute of the list has.
    void SetName(const QString &name);
    TXMLValue &Value() { return m_value; }
    const TXMLValue &Value() const { return m_value; }
    TXMLAttributeList *List() const { return m_list; }

private:
    friend class TXMLNode;
    friend class TXMLAttributeList;
    TXMLAttributeList *m_list;
    QString m_name;
    TXMLValue m_value;
};

// The attributes of an element, in document order; owns them.
class TXMLAttributeList
{
public:
    TXMLAttributeList(const TXMLLibConfig *config, TXMLNode *node);
    ~TXMLAttributeList();
    TXMLAttributeList(const TXMLAttributeList &) = delete;
    TXMLAttributeList &operator=(const TXMLAttributeList &) = delete;

    int Count() const { return int(m_items.size()); }
    // Raises EListError "TXMLAttributesList.GetAttributeByIndex(): Index out of range".
    TXMLAttribute *Items(int index) const;
    bool Exists(const QString &name) const { return IndexOf(name) >= 0; }
    int IndexOf(const QString &name) const;
    // The attribute of that name; a missing one is created when AutoCreateAttributes is on, else
    // the result is none.
    TXMLAttribute *ByName(const QString &name);
    // Appends an attribute; the name rules of TXMLAttribute::SetName apply.
    TXMLAttribute *Add(const QString &name, const QString &value = {});
    void Delete(int index);
    // Deletes the attribute of that name; false when there is none.
    bool Remove(const QString &name);
    void Clear();
    // name="value" pairs as written into a start tag, in the node's document encoding.
    QByteArray AsText() const;

    TXMLNode *Node() const { return m_node; }
    const TXMLLibConfig &Config() const;

private:
    friend class TXMLNode;
    friend class TXMLAttribute;
    friend class XMLReader;
    int indexOfOther(const QString &name, const TXMLAttribute *except) const;
    // Appends without looking for the name among the others: the reader keeps its own set of the
    // names of a start tag, so a tag with many attributes is not read in quadratic time.
    TXMLAttribute *appendUnchecked(const QString &name, const QString &value);

    const TXMLLibConfig *m_config;
    TXMLNode *m_node;
    std::vector<std::unique_ptr<TXMLAttribute>> m_items;
};

// The comments that stood before an element's start tag; each comment is a list of its lines.
class TXMLCommentList
{
public:
    int Count() const { return int(m_items.size()); }
    const QStringList &Items(int index) const;
    // Adds a comment and returns its index, or -1 for an empty text. Raises EXMLInvalidComment for
    // text holding "--" or ending with "-", which a comment cannot carry.
    int Add(const QString &text);
    void Delete(int index);
    void Clear() { m_items.clear(); }

private:
    friend class TXMLNode;
    QList<QStringList> m_items;
};

// How TXMLNode::FindNode answers a path segment without a match.
enum TXMLFindMode {
    fmReturnNone = 0, // the result is none
    fmRaise = 1, // EXMLNodeNotFound "node "path" not found!"
    fmCreate = 2, // the missing element is created and the search goes on
};

// A list of elements. The child list of a node owns its nodes and makes itself their parent; a
// free-standing list (for the results of FindNodes) does not own them unless asked to.
class TXMLNodeList
{
public:
    explicit TXMLNodeList(bool ownsNodes = false);
    ~TXMLNodeList();
    TXMLNodeList(const TXMLNodeList &) = delete;
    TXMLNodeList &operator=(const TXMLNodeList &) = delete;

    int Count() const { return int(m_items.size()); }
    // Raises EListError for an index out of range.
    TXMLNode *Items(int index) const;
    TXMLNode *operator[](int index) const { return Items(index); }
    int IndexOf(const TXMLNode *node) const { return int(m_items.indexOf(node)); }
    // The index of the `occurrence`-th (from 0) element of that name; with -1 the name may end in
    // "[n]" to pick the n-th. -1 when there is none.
    int IndexOf(const QString &name, int occurrence) const;
    TXMLNode *Find(const QString &name, int occurrence = -1) const;
    int CountOf(const QString &name) const;

    // Adds the node (an owning list takes it over). A node that belongs to another parent raises
    // EXMLNodeIsAlreadyInStructure; in a child list the node takes the parent's configuration and
    // adapter.
    int Add(TXMLNode *node);
    void Insert(int index, TXMLNode *node);
    // An owning list frees the node; any other list only lets go of it.
    void Delete(int index);
    // Deletes the node from the list; its former index, or -1 when it was not in the list.
    int Remove(TXMLNode *node);
    void Clear();

    // Validates every node, last to first (see TXMLNode::Validate).
    void Validate();
    QStringList Names() const;
    // Adds to `target` every node whose name matches `mask` ("*" any run, "?" one character).
    void FindNodes(const QString &mask, TXMLNodeList &target, bool caseSensitive = false) const;

    TXMLNode *Owner() const { return m_owner; }
    bool OwnsNodes() const { return m_owns; }

private:
    friend class TXMLNode;
    friend class XMLReader;
    explicit TXMLNodeList(TXMLNode *owner);
    void checkInsert(TXMLNode *node) const;
    void adopt(TXMLNode *node);
    bool sameName(const QString &a, const QString &b) const;

    QList<TXMLNode *> m_items;
    TXMLNode *m_owner = nullptr;
    bool m_owns = false;
};

// One element: name, value, attributes, children and the comments before its start tag. A node
// without a parent is a root: it may carry attributes only when AllowRootAttributes is on.
//
// Trees of any depth are built, copied, written and freed without recursion.
class TXMLNode
{
public:
    // A root node. The configuration must outlive the node; none means the defaults.
    TXMLNode(const TXMLLibConfig *config, std::shared_ptr<TStringAdapter> adapter);
    // A node below `parent`, with its configuration and adapter. It is not in the parent's list
    // yet: add it with parent->Nodes().Add(), or use AddChild.
    explicit TXMLNode(TXMLNode *parent);
    // Takes itself out of its parent's child list and frees its subtree.
    ~TXMLNode();
    TXMLNode(const TXMLNode &) = delete;
    TXMLNode &operator=(const TXMLNode &) = delete;

    // A deep copy of `source` (name, value, attributes, children, comments) below `parent`
    // (none for a free copy), not yet added to the parent's list. The copy shares the source's
    // configuration and adapter until it joins another tree, so the source's document must live
    // as long as a free copy.
    static std::unique_ptr<TXMLNode> CreateCopy(TXMLNode *parent, const TXMLNode &source);

    // Creates a child of that name at the end of the child list.
    TXMLNode *AddChild(const QString &name);

    const TXMLLibConfig &Config() const;
    const QString &Name() const { return m_name; }
    // With CheckNames on, a name that breaks the name rule raises EXMLNodeNameInvalid.
    void SetName(const QString &name);
    // The names of the ancestors from the root, joined by the path separator; empty for the root.
    QString Path() const;
    int Level() const;
    TXMLNode *Parent() const { return m_parent; }
    TXMLValue &Value() { return m_value; }
    const TXMLValue &Value() const { return m_value; }
    // Raises EXMLInvalidOperation "Root node can not have attributes" for a root when
    // AllowRootAttributes is off.
    TXMLAttributeList &Attributes();
    const TXMLAttributeList &Attributes() const;
    TXMLNodeList &Nodes() { return m_nodes; }
    const TXMLNodeList &Nodes() const { return m_nodes; }
    TXMLCommentList &Comments() { return m_comments; }
    const TXMLCommentList &Comments() const { return m_comments; }
    TStringAdapter &Adapter() const { return *m_adapter; }
    const std::shared_ptr<TStringAdapter> &SharedAdapter() const { return m_adapter; }

    // Sets the encoding of this node's adapter and of all descendants' adapters; an empty name
    // selects "UTF-8" when that adapter is registered.
    void SetEncoding(const QString &name);

    // Resolves a path of child names ("artist-list/artist[2]/life-span") from this node. A
    // segment may end in "[n]" for the n-th (from 0) child of that name; a non-negative `index`
    // does the same for the last segment.
    TXMLNode *FindNode(const QString &path, TXMLFindMode mode = fmReturnNone, int index = -1);
    void FindNodes(const QString &mask, TXMLNodeList &target, bool caseSensitive = false) const;
    void ClearChildren() { m_nodes.Clear(); }
    // Replaces the attributes by those parsed from start-tag text (name="value" ...).
    void SetAttributeList(const QByteArray &text);

    // Reads one element with everything inside it from the rest of the stream (or the memory
    // range, whose start moves along). False when no element was found. Malformed input raises
    // EXMLInvalidFile; see XMLReader.h for the rules.
    bool LoadFromStream(QIODevice &stream);
    bool LoadFromMemory(const char *&start, const char *end);
    // Writes this node and its subtree; the root writes the XML declaration first.
    void SaveToStream(QIODevice &stream) const;
    QByteArray SaveToBytes() const;
    // Checks names and, with RemoveEmpty on, removes empty attributes and empty leaf elements.
    void Validate();

    // The name rule of CheckNames.
    static bool IsValidName(const QString &name);

    // Text of this node's document encoding to UTF-16 and back, entities resolved unless `raw`.
    QString DecodeText(const QByteArray &text, bool raw) const;
    QByteArray EncodeText(const QString &text, bool raw) const;

private:
    friend class TXMLNodeList;
    friend class TXMLAttributeList;
    friend class XMLReader;
    void validateAttributes();
    void adoptFrom(const TXMLNode &owner);
    bool isRoot() const { return m_parent == nullptr; }

    const TXMLLibConfig *m_config;
    std::shared_ptr<TStringAdapter> m_adapter;
    TXMLNode *m_parent = nullptr;
    QString m_name;
    TXMLValue m_value;
    TXMLAttributeList m_attributes;
    TXMLNodeList m_nodes;
    TXMLCommentList m_comments;
};
