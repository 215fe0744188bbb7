#pragma once

#include <QByteArray>
#include <QString>

// One edited save of arbitrary bytes, with everything a save must hold to. The write fuzzer runs it
// on its inputs; the regression tests replay the inputs that once failed it.
namespace WriteCheck {

// Writes `original` to `path`, sets a title, a user text and a picture in its ID3v2 tag (ID3v2.3
// or ID3v2.4, by the first byte), saves and reads the file again. A save either fails, says why
// and leaves the file as it was, or writes over no tag that was not read in full, and the file
// reads back with the edits, every frame that was read before, and the bytes after the old tag
// unchanged. Returns what was broken, or an empty text.
QString EditAndSave(const QByteArray &original, const QString &path);

} // namespace WriteCheck
