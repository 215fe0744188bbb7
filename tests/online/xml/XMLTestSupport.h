#pragma once

#include "online/xml/XMLLib.h"

#include <QBuffer>
#include <QByteArray>

#include <gtest/gtest.h>

namespace XMLTest {

// Loads a document through a stream, as the web-service client does.
inline bool load(TXMLLib &document, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return document.LoadFromStream(buffer);
}

// The root of a document that must load.
inline TXMLNode &root(TXMLLib &document, const QByteArray &bytes)
{
    const bool loaded = load(document, bytes);
    EXPECT_TRUE(loaded) << bytes.constData();
    if (!document.Root())
        throw std::runtime_error("document has no root");
    return *document.Root();
}

// The message of the exception of type E that loading raises, or a note that it raised none.
template <typename E>
QString loadError(const QByteArray &bytes, TXMLLib *document = nullptr)
{
    TXMLLib local;
    TXMLLib &target = document ? *document : local;
    try {
        load(target, bytes);
    } catch (const E &error) {
        EXPECT_EQ(target.Root(), nullptr);
        return error.message();
    }
    return QStringLiteral("(no exception)");
}

} // namespace XMLTest
