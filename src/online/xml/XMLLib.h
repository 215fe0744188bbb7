#pragma once

#include "online/xml/StringAdapter.h"
#include "online/xml/XMLExceptions.h"
#include "online/xml/XMLLibConfig.h"
#include "online/xml/XMLNode.h"

#include <memory>

class QIODevice;

// An XML document: its configuration and its root element (none before the first load).
//
// The reader is lenient and small: it is meant for the answers of web services, not for
// validating documents. All text in the tree is UTF-16; the document's encoding (UTF-8,
// ISO-8859-1 or none declared) is handled by its TStringAdapter.
class TXMLLib
{
public:
    TXMLLib();
    ~TXMLLib();
    TXMLLib(const TXMLLib &) = delete;
    TXMLLib &operator=(const TXMLLib &) = delete;

    TXMLLibConfig &Config() { return m_config; }
    const TXMLLibConfig &Config() const { return m_config; }
    TXMLNode *Root() const { return m_root.get(); }

    // Discards the previous root and reads the document from the rest of the stream. On false or
    // an exception there is no root; the exception reaches the caller.
    bool LoadFromStream(QIODevice &stream);
    bool LoadFromMemory(const QByteArray &data);

    // A new, empty root named `name` (replacing any previous one), to build a document to write.
    TXMLNode *CreateRoot(const QString &name);

private:
    std::shared_ptr<TStringAdapter> newAdapter() const;

    TXMLLibConfig m_config;
    std::unique_ptr<TXMLNode> m_root;
};
