#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// An Ogg Vorbis or Ogg Opus file taken apart page by page, with code of its own rather than the
// writer's, so that the write checks can see what a save kept and what it renumbered.
struct OggPageWalk
{
    struct Page
    {
        quint32 serial = 0;
        quint32 sequence = 0;
        quint8 flags = 0;
        qint64 granule = 0;
        bool checksumValid = false;
        QByteArray bytes; // the whole page, header included
    };

    static constexpr quint8 ContinuedFlag = 0x01;
    static constexpr quint8 FirstPageFlag = 0x02;
    static constexpr quint8 LastPageFlag = 0x04;

    QList<Page> pages; // every page of the file, in order
    quint32 serial = 0; // of the first logical stream
    QList<qsizetype> streamPages; // indexes into `pages` of the first stream's pages
    QList<QByteArray> packets; // the first stream's packets, put together across pages
    QByteArray unfinished; // a packet the stream's last page leaves open
    qsizetype headerPackets = 0; // 3 for Vorbis (identification, comments, setup), 2 for Opus
    qsizetype headerPages = 0; // of `streamPages`, up to the one on which the last header packet ends

    bool isOpus() const { return headerPackets == 2; }

    // Nothing when the bytes are not back-to-back pages to the end, or the first stream is
    // neither Vorbis nor Opus or ends within its header packets.
    static std::optional<OggPageWalk> walk(QByteArrayView file);

    // `file` with the checksum of every whole page set, as far as pages follow one another from
    // its start: lets mutated inputs past a writer's checksum test.
    static QByteArray withChecksumsSet(QByteArray file);
};
