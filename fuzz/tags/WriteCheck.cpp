/*
 * Runs one edit-and-save of a byte string through TTagID3v2 and reports the first rule the result
 * breaks. EditAndSave writes the bytes to a file and reads two tags from it: a reference tag and a
 * working tag. It edits and saves the working tag, then reads the file again. oldExtent reads the
 * original header directly, so the check on the bytes after the tag does not depend on the reader
 * under test. frameCounts reduces the tags before and after to frame counts per kind, so they can
 * be compared.
 */
#include "WriteCheck.h"

#include "platform/NameValueList.h"
#include "tags/id3v2/TagID3v2.h"

#include <QFile>

#include <map>

namespace WriteCheck {
namespace {

// The bytes the header of an ID3v2 tag at the start of `file` says it occupies, read without the
// reader: 0 when there is none, -1 when its header is one no save may replace.
qint64 oldExtent(const QByteArray &file)
{
    if (!file.startsWith("ID3"))
        return 0;
    if (file.size() < 10)
        return -1;
    const quint8 major = quint8(file[3]);
    const quint8 flags = quint8(file[5]);
    // Gives -1 for a major version other than 3 or 4, a nonzero revision byte, or a flag bit set
    // under the version's mask.
    if ((major != 3 && major != 4) || file[4] != 0 || (flags & (major == 3 ? 0x1F : 0x0F)))
        return -1;
    // Worked example: size bytes 00 00 02 01 give 2 << 7 | 1 = 257, so a 2.3 header spans 10 + 257
    // = 267 bytes; a size byte with its top bit set gives -1.
    qint64 size = 0;
    for (int i = 6; i < 10; ++i) {
        if (quint8(file[i]) & 0x80)
            return -1;
        size = size << 7 | quint8(file[i]);
    }
    // A 2.4 header with flag 0x10 carries a 10-byte footer after the frames.
    const qint64 extent = 10 + size + (major == 4 && (flags & 0x10) ? 10 : 0);
    // A tag that claims more bytes than the file holds gives -1.
    return extent <= file.size() ? extent : -1;
}

// An unreadable file reads as empty, which differs from any non-empty original.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// False on a failed open or a short write.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// How many frames of each kind a tag holds; text and URL frames counted by identifier. The date
// frames are one kind: a change of version moves TYER, TDAT and TIME into TDRC and back.
std::map<QString, qsizetype> frameCounts(const TTagID3v2 &tag)
{
    std::map<QString, qsizetype> counts;
    for (const QStringList *lines : {&tag.StringTags(), &tag.URLTags()}) {
        for (const QString &line : *lines) {
            const QString id = NameValueList::nameOf(line);
            // All date frames count once together, so three 2.3 date frames before and a single
            // TDRC after still compare equal.
            if (id == u"TYER" || id == u"TDAT" || id == u"TIME" || id == u"TDRC")
                counts[QStringLiteral("dates")] = 1;
            else
                ++counts[id];
        }
    }
    // These keys are set even at zero; EditAndSave drops zero entries before comparing.
    counts[QStringLiteral("TXXX")] = tag.UserStringTags().size();
    counts[QStringLiteral("WXXX")] = tag.UserURLTags().size();
    counts[QStringLiteral("COMM")] = tag.Comments().Count();
    counts[QStringLiteral("USLT")] = tag.UnsyncLyrics().Count();
    counts[QStringLiteral("APIC")] = tag.Pictures().Count();
    counts[QStringLiteral("unknown")] = tag.UnknownData().Count();
    return counts;
}

} // namespace

QString EditAndSave(const QByteArray &original, const QString &path)
{
    if (!writeAll(path, original))
        return {}; // nothing to check on a full disk
    // before stays unedited: it holds what the reader saw, for the refusal check and the frame
    // counts.
    TTagID3v2 before;
    before.LoadFromFile(path);
    TTagID3v2 tag;
    tag.LoadFromFile(path);
    // An odd first byte asks for ID3v2.3; anything else, an empty input included, asks for
    // ID3v2.4.
    const TTagID3v2Version version = !original.isEmpty() && (original[0] & 1) ? id3v23 : id3v24;
    const QString title = QStringLiteral("Fuzz title Ж");
    // The picture data takes up to 64 input bytes, so it varies with the input.
    const QByteArray image = QByteArray("picture bytes") + original.left(64);
    tag.SetTitle(title);
    tag.UpdateUserStringTag(QStringLiteral("FUZZ"), QStringLiteral("value"));
    TID3v2Picture &picture = tag.Pictures().Add();
    picture.SetMimeType(QStringLiteral("image/png"));
    picture.SetDescription(QStringLiteral("Обложка"));
    picture.SetPictureData(image);
    tag.AutoChangeTagToPreferredVersion(version);

    // Taken before the save, from the original bytes rather than from the file.
    const qint64 extent = oldExtent(original);
    const bool saved = tag.SaveToFile(path);
    const QByteArray now = readAll(path);
    if (!saved) {
        if (tag.LastError().isEmpty())
            return QStringLiteral("a failed save gives no reason");
        // The file must be byte for byte as written, even when the save reports a reason.
        if (now != original)
            return QStringLiteral("a failed save changed the file: ") + tag.LastError();
        return {};
    }
    // A successful save over a file starting with ID3 needs a tag that was found and read without
    // a refusal.
    if (original.startsWith("ID3") && !(before.TagExists() && before.ReadRefusal().isEmpty()))
        return QStringLiteral("a save wrote over a tag that was not read in full: ") + before.ReadRefusal();
    if (extent < 0)
        return QStringLiteral("a save replaced a tag whose header no save may replace");
    if (original.startsWith("RIFF") || original.startsWith("OggS") || original.startsWith("fLaC"))
        return QStringLiteral("a save put a tag in front of a file of another format");

    TTagID3v2 back;
    if (!back.LoadFromFile(path) || !back.ReadRefusal().isEmpty())
        return QStringLiteral("the saved tag does not read in full: ") + back.ReadRefusal();
    if (back.ID3v2Version() != version || back.GetTitle() != title
        || back.UserStringTags().value(u"FUZZ") != QStringLiteral("value"))
        return QStringLiteral("the saved tag lacks an edit");
    bool pictureFound = false;
    for (const auto &entry : back.Pictures())
        pictureFound = pictureFound || (entry->PictureData() == image && entry->Description() == picture.Description());
    if (!pictureFound)
        return QStringLiteral("the saved tag lacks the new picture");
    // The new tag spans its 10-byte header plus TagSize; what follows it must equal the original
    // after the old extent, which is the whole original when there was no tag.
    if (now.mid(10 + back.TagSize()) != original.mid(extent))
        return QStringLiteral("the bytes after the tag changed");

    // Every frame read before is still there: the edits add at most a title and a user text.
    std::map<QString, qsizetype> expected = frameCounts(before);
    // SetTitle adds a TIT2 when none was read and leaves the count alone otherwise.
    expected[QStringLiteral("TIT2")] = std::max<qsizetype>(expected[QStringLiteral("TIT2")], 1);
    if (before.UserStringTags().indexOf(u"FUZZ") < 0)
        ++expected[QStringLiteral("TXXX")];
    // Pictures().Add always appends, so one more APIC is expected.
    ++expected[QStringLiteral("APIC")];
    std::map<QString, qsizetype> found = frameCounts(back);
    // operator[] above and in frameCounts can leave zero entries in one map and not the other;
    // dropping them makes the maps compare by real frames.
    for (std::map<QString, qsizetype> *counts : {&expected, &found})
        std::erase_if(*counts, [](const auto &entry) { return entry.second == 0; });
    if (found != expected) {
        QString difference;
        // Lists each expected kind whose found count differs; found[kind] inserts a zero for kinds
        // absent after the save.
        for (const auto &[kind, count] : expected)
            if (found[kind] != count)
                difference += QStringLiteral(" %1: %2 instead of %3").arg(kind).arg(found[kind]).arg(count);
        return QStringLiteral("the saved tag lost or gained frames:") + difference;
    }
    return {};
}

} // namespace WriteCheck
