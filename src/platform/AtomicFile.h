#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

class QFile;
class QIODevice;

// Replacing a small file as a whole, so that readers and crashes see either the old content or the
// new, never a part of it.
namespace AtomicFile {

// Writes `data` to `path`: into a temporary file in the same folder, every byte checked, made
// durable, then renamed over `path`. An existing file keeps its permission bits (and, where the
// process may set them, its owner and group); a new one gets the usual 0666 less the umask. When
// `path` is a symbolic link, the file it points to is replaced and the link stays. An existing
// file that is not writable is not replaced. The folder must exist.
//
// Returns false when anything fails (a full disk, a file-size limit, no permission): the old file
// is then untouched, no temporary file is left, and `error` (when given) says why in words a user
// understands.
bool write(const QString &path, QByteArrayView data, QString *error = nullptr);

// A hidden name beside `target` (a native path) for the file that is to replace it, random each
// time, that stays within the file system's limit on name length however long the target's name.
QByteArray temporaryName(const QByteArray &target);

// A file too large to be held in memory, replaced piece by piece: the new content goes into a
// file in the target's folder (without a name where the file system allows, so a crash leaves
// nothing behind) that takes the target's place only when it is complete and on disk. It keeps the
// target's permission bits and, where allowed, its owner; a link is followed and stays a link.
// Dropped without commit(), it leaves the target as it was.
class StreamedReplacement
{
public:
    explicit StreamedReplacement(const QString &target);
    ~StreamedReplacement();
    StreamedReplacement(const StreamedReplacement &) = delete;
    StreamedReplacement &operator=(const StreamedReplacement &) = delete;

    // Each step returns false, with error() saying why, when it fails.
    bool open();
    bool append(QByteArrayView bytes);
    // Copies `length` bytes of `source` from offset `from`.
    bool copy(QIODevice &source, qint64 from, qint64 length);
    // Makes the content durable and puts it in the target's place.
    bool commit();

    const QString &error() const { return m_error; }

private:
    bool fail(const QString &reason);
    bool failWithErrno();

    QString m_shownTarget;
    QByteArray m_target;
    QByteArray m_tempName;
    QString m_error;
    int m_fd = -1;
};

// One piece of a file that is rewritten: bytes of its own, or `length` bytes of the original from
// `offset` (a negative length: up to the end of the original).
struct Piece
{
    QByteArray bytes;
    qint64 offset = -1;
    qint64 length = 0;

    static Piece of(QByteArray bytes) { return {std::move(bytes), -1, 0}; }
    static Piece range(qint64 offset, qint64 length = -1) { return {{}, offset, length}; }
};

// Replaces `original` (open for reading) by the pieces one after another, through a
// StreamedReplacement. Returns false with `reason` set (a user's words, without the file name) on
// failure, the original untouched.
bool rewrite(QFile &original, const std::vector<Piece> &pieces, QString &reason);

} // namespace AtomicFile
