/*
 * Owns one document: its configuration and its root node. Each load first drops the old root,
 * resets the line counter and builds a new root, and keeps it only if it reads without error.
 */
#include "XMLLib.h"

#include <QBuffer>

TXMLLib::TXMLLib() = default;

TXMLLib::~TXMLLib() = default;

std::shared_ptr<TStringAdapter> TXMLLib::newAdapter() const
{
    // UTF-8 is preferred; if it is not registered, the empty name selects the default adapter. The
    // adapter reads the options that live inside m_config.
    const QString utf8 = QStringLiteral("UTF-8");
    return std::make_shared<TStringAdapter>(
        TStringAdapterRegistry::IsSupported(utf8) ? utf8 : QString(), &m_config.AdapterOptions);
}

bool TXMLLib::LoadFromStream(QIODevice &stream)
{
    // The old root is dropped first, so a failed or throwing load leaves no root.
    m_root.reset();
    XMLCurrentLine() = 1;
    auto root = std::make_unique<TXMLNode>(&m_config, newAdapter());
    if (!root->LoadFromStream(stream))
        return false;
    // The root is kept only after a successful read.
    m_root = std::move(root);
    return true;
}

bool TXMLLib::LoadFromMemory(const QByteArray &data)
{
    m_root.reset();
    XMLCurrentLine() = 1;
    auto root = std::make_unique<TXMLNode>(&m_config, newAdapter());
    const char *position = data.constData();
    if (!root->LoadFromMemory(position, data.constData() + data.size()))
        return false;
    m_root = std::move(root);
    return true;
}

TXMLNode *TXMLLib::CreateRoot(const QString &name)
{
    // Any pointers into the previous tree become invalid here.
    m_root = std::make_unique<TXMLNode>(&m_config, newAdapter());
    m_root->SetName(name);
    return m_root.get();
}
