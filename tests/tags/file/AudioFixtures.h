#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// Small audio files built byte by byte, for tests of the tagged file and its list.
namespace AudioFixtures {

using Frames = QList<std::pair<QByteArray, QByteArray>>;

// An ID3v2.3 tag with Latin-1 text frames ("T..."), URL frames ("W..."), raw "APIC" bodies and no
// padding.
QByteArray id3v23Tag(const Frames &frames);

// A few MPEG-1 Layer 3 frames (128 kbit/s, 44100 Hz).
QByteArray mpegFrames(int count = 4);

// An ID3v1.1 record.
QByteArray id3v1Record(
    const QByteArray &title, const QByteArray &artist, const QByteArray &album, quint8 track, quint8 genre = 12);

// A native FLAC file with a Vorbis comment block holding `comments` ("TITLE=x").
QByteArray flacFile(const QList<QByteArray> &comments);

// A 16-bit PCM WAV file whose samples hold an MPEG frame sync, with an INFO list entry INAM.
QByteArray waveFile(const QByteArray &title);

} // namespace AudioFixtures
