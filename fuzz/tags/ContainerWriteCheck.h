#pragma once

#include <QByteArray>
#include <QString>

// Edited saves of arbitrary bytes as FLAC, Ogg and WAV files, in memory, with everything such a
// save must hold to. A few entries are set, changed and removed as the input's last bytes choose;
// the save either refuses, says why and leaves the bytes as they were, or the file reads back with
// exactly the edited entries, every other entry as it was, and every byte outside the tag unchanged
// (checked with a walk of the container of its own, not the writer's). Each returns what was
// broken, or an empty text. Another container joins by adding a Format (see the .cpp) and a
// function here.
namespace ContainerWriteCheck {

QString FlacEditAndSave(const QByteArray &original);
QString OggEditAndSave(const QByteArray &original);
QString WaveEditAndSave(const QByteArray &original);

} // namespace ContainerWriteCheck
