#pragma once

#include "online/xml/StringAdapter.h"

#include <QByteArray>
#include <QChar>

// The settings of one document, shared by all its nodes.
class TXMLLibConfig
{
public:
    TXMLLibConfig() { Reset(); }

    // Back to the defaults below.
    void Reset();

    // Element names must follow TXMLNode::IsValidName.
    bool CheckNames;
    // Element name comparisons (lookups, end tags) ignore letter case.
    bool CaseInsensitiveNames;
    // Attribute name comparisons ignore letter case.
    bool CaseInsensitiveAttributes;
    // The root may carry attributes (read and written).
    bool AllowRootAttributes;
    // Asking for a missing attribute by name creates it.
    bool AutoCreateAttributes;
    // The characters that open and close an attribute value (the double quote only).
    QByteArray QuoteChars;
    // An empty element is written as start and end tag instead of "<name />".
    bool ExpandEmptyNodes;
    // How many bytes with the high bit set the text skipped between tags may hold; the one that
    // reaches the limit makes the document invalid.
    int MaxHighChars;
    // Spaces per level when writing.
    int IndentSize;
    // The root writes an XML declaration.
    bool WriteDeclaration;
    // The separator of node paths.
    QChar PathSeparator;
    // Validation removes empty attributes and empty leaf elements.
    bool RemoveEmpty;
    TStringAdapterOptions AdapterOptions;
};
