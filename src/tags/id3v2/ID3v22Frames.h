#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// ID3v2.2 frames, read so that a tag of that version can be shown and saved as ID3v2.3: the
// three-letter identifiers map onto their four-letter successors, and the one frame whose body
// changed (PIC, with a three-letter image format where APIC has a MIME type) is rewritten.
namespace ID3v22Frames {

// Frame header: three-letter identifier and a 24-bit big-endian size, no flags.
inline constexpr qint64 HeaderSize = 6;

// The ID3v2.3 identifier of an ID3v2.2 frame; nothing for a frame ID3v2.3 has no equivalent of
// (encrypted meta frames, links that name three-letter frames, private or unknown frames).
std::optional<QByteArray> successorOf(QByteArrayView id);

// The MIME type of a PIC frame's image format: JPG and PNG by name, else image/<lowercase>.
QByteArray mimeTypeOf(QByteArrayView imageFormat);

// A PIC body (encoding, image format, picture type, description, data) as an APIC body
// (encoding, MIME type, 0, picture type, description, data). A body too short for the image
// format is returned as it is.
QByteArray pictureBodyAsApic(QByteArrayView body);

} // namespace ID3v22Frames
