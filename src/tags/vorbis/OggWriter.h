#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

// Writing Vorbis comments into an Ogg Vorbis or Ogg Opus file. The comment packet is rebuilt and
// laid out on new header pages after the untouched identification page (for Vorbis together with
// the setup packet that may share its pages); the audio pages that follow keep their packets and
// granule positions and only get new sequence numbers and checksums where the page count changed.
// A file of more than one logical stream, with a damaged header page or a comment packet that does
// not parse is not written at all.
namespace OggWriter {

// Writes `lines` (NAME=value) as the comments of the Ogg stream that begins `stream`. Returns false,
// with `error` saying why and the stream unchanged, when the file is not written.
bool save(QIODevice &stream, const QStringList &lines, QString &error);

// The Ogg checksum of `page` with its checksum field taken as zero.
quint32 pageChecksum(QByteArrayView page);

} // namespace OggWriter
