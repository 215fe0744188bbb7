#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

class WindowedReader;

// Writing Vorbis comments into a native FLAC stream. The VORBIS_COMMENT block is written in place
// when it fits its old room (the old block and a PADDING block right after it, whose size is
// adjusted); otherwise the file is rewritten through a temporary file that replaces it when
// complete, with fresh padding after the comments for the next save. Every other block keeps its
// bytes and its order, the audio is copied untouched, and a file whose metadata is not understood
// in full is not written at all.
namespace FlacWriter {

// Padding left after the comments when the file is rewritten.
constexpr qint64 NewPadding = 2048;

// Writes `lines` (NAME=value) as the comments of the FLAC stream at `streamStart` ("fLaC") of the
// device `file` reads, which nothing has written to since. Returns false, with `error` saying why
// and the device unchanged, when the file is not written.
bool save(WindowedReader &file, qint64 streamStart, const QStringList &lines, QString &error);

} // namespace FlacWriter
