#pragma once

// One run of the XML fuzz target, shared with the unit tests that replay kept findings. The first
// byte picks reader options, so the lenient and the strict paths are both explored; the rest is
// the document. Malformed input may raise the library's exceptions; anything else is a finding.
#include "online/xml/XMLLib.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

inline void RunXMLFuzzInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return;
    const uint8_t options = data[0];
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    TXMLLib document;
    TXMLLibConfig &config = document.Config();
    config.CheckNames = options & 0x01;
    config.CaseInsensitiveNames = options & 0x02;
    config.CaseInsensitiveAttributes = options & 0x04;
    config.AllowRootAttributes = options & 0x08;
    config.AdapterOptions.IgnoreIllegalCharacters = options & 0x10;
    config.RemoveEmpty = options & 0x20;
    config.ExpandEmptyNodes = options & 0x40;
    if (options & 0x80)
        config.QuoteChars = "\"'";

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        if (!document.LoadFromStream(buffer))
            return;
        TXMLNode *root = document.Root();
        const QByteArray written = root->SaveToBytes();
        // What was written is read again.
        TXMLLib again;
        again.Config().AllowRootAttributes = config.AllowRootAttributes;
        again.Config().QuoteChars = config.QuoteChars;
        again.LoadFromMemory(written);
        std::unique_ptr<TXMLNode> copy = TXMLNode::CreateCopy(nullptr, *root);
        TXMLNodeList found;
        copy->FindNodes("*a?*", found);
        root->FindNode("a/b[1]/c");
        copy->Validate();
    } catch (const Exception &) { }
}
