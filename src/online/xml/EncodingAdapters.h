#pragma once

#include "online/xml/StringAdapter.h"

#include <array>

// The adapters the registry knows from the start. The program's 8-bit text is UTF-8, so each of
// them converts between its document encoding and UTF-8.

// UTF-8 documents: the text passes through, but every lead byte is checked.
class TUTF_8Adapter : public TBaseStringAdapter
{
public:
    using TBaseStringAdapter::TBaseStringAdapter;
    QString EncodingName() const override;
    // Raises ESAIllegalCharacterException "illegal character "x" found!" for a byte that cannot
    // start a character, or drops it when IgnoreIllegalCharacters is on.
    QByteArray Decode(const QByteArray &text) const override;
    QByteArray Encode(const QByteArray &text) const override;
};

// Latin-1 documents: bytes become UTF-8 and the entities of the coding table become their
// characters; writing turns characters back into Latin-1 bytes or entities.
class TISO8859_1Adapter : public TBaseStringAdapter
{
public:
    using TBaseStringAdapter::TBaseStringAdapter;
    QString EncodingName() const override;
    QByteArray Decode(const QByteArray &text) const override;
    // Characters whose table entry is flagged become entities (named or numeric by
    // UseNamedEntities); characters beyond Latin-1 become numeric entities ("&#8364;").
    QByteArray Encode(const QByteArray &text) const override;
};

// Documents without a declared encoding: the text is taken as it is.
class TDefaultAdapter : public TBaseStringAdapter
{
public:
    using TBaseStringAdapter::TBaseStringAdapter;
    QString EncodingName() const override { return {}; }
    QByteArray Decode(const QByteArray &text) const override { return text; }
    QByteArray Encode(const QByteArray &text) const override { return text; }
};

struct TCodingTableEntry
{
    unsigned char Character;
    const char *NamedEntity;
    const char *NumericEntity;
    bool Encode;
};

// The 98 entries of the ISO-8859-1 adapter: "&nbsp;" (read as a plain space), then 0xA1 to 0xFF
// with their HTML names; 0xAF and 0xD0 have a second name each. German umlauts and "ß" are
// written as they are.
using TCodingTable = std::array<TCodingTableEntry, 98>;
const TCodingTable &ISO8859_1CodingTable();
