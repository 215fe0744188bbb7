#include "ContainerWriteCheck.h"
#include "OggPageWalk.h"

#include "platform/Exceptions.h"
#include "platform/NameValueList.h"
#include "tags/vorbis/TagVorbis.h"
#include "tags/wav/TagWave.h"

#include <QBuffer>
#include <QList>

#include <optional>
#include <utility>

namespace ContainerWriteCheck {
namespace {

// A tag's entries as name and value bytes, in the order the tag holds them.
using Entries = QList<std::pair<QByteArray, QByteArray>>;

// One edit: set `name` to `value`; the empty value removes it.
struct Edit
{
    QByteArray name;
    QByteArray value;
};

// The bytes of a file outside its tag, as the independent walks below see them.
using Parts = QList<QByteArray>;

quint32 bigEndian(const QByteArray &bytes, qsizetype at, int count)
{
    quint32 value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

quint32 littleEndian32(const QByteArray &bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

qsizetype indexOfName(const Entries &entries, const QByteArray &name)
{
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Vorbis comments, of FLAC and Ogg files alike. A field may repeat: an edit sets or removes its
// first line.
struct VorbisComments
{
    using Tag = TTagVorbis;
    static constexpr const char *Title = "TITLE";
    static constexpr const char *NewField = "FUZZNEW";
    static QByteArray text() { return QStringLiteral("Fuzz Ж ✓ ").toUtf8(); }

    static Entries entries(const TTagVorbis &tag)
    {
        Entries entries;
        for (const QString &line : tag.StringTags())
            entries.append({NameValueList::nameOf(line).toUtf8(), NameValueList::valueOf(line).toUtf8()});
        return entries;
    }

    static bool apply(TTagVorbis &tag, const Edit &edit)
    {
        tag.UpdateStringTag(QString::fromUtf8(edit.name), QString::fromUtf8(edit.value));
        return true;
    }

    static void expect(Entries &entries, const Edit &edit)
    {
        const qsizetype index = indexOfName(entries, edit.name);
        if (edit.value.isEmpty()) {
            if (index >= 0)
                entries.removeAt(index);
        } else if (index >= 0) {
            entries[index] = {edit.name, edit.value};
        } else {
            entries.append({edit.name, edit.value});
        }
    }
};

struct FlacFormat : VorbisComments
{
    // TTagVorbis saves Ogg files too; those are the Ogg check's.
    static bool checks(const QByteArray &file) { return !file.startsWith("OggS"); }

    // Everything in front of "fLaC" (ID3v2 tags), every metadata block but VORBIS_COMMENT and
    // PADDING with its type, and the audio frames.
    static std::optional<Parts> outsideTag(const QByteArray &file)
    {
        qsizetype at = 0;
        while (file.mid(at, 3) == "ID3" && at + 10 <= file.size()) {
            qint64 size = 0;
            for (int i = 6; i < 10; ++i)
                size = size << 7 | (quint8(file[at + i]) & 0x7F);
            at += 10 + size + ((quint8(file[at + 5]) & 0x10) ? 10 : 0);
        }
        if (file.mid(at, 4) != "fLaC")
            return std::nullopt;
        Parts parts {file.left(at)};
        at += 4;
        for (bool last = false; !last;) {
            if (at + 4 > file.size())
                return std::nullopt;
            const int type = quint8(file[at]) & 0x7F;
            last = quint8(file[at]) & 0x80;
            const qsizetype length = bigEndian(file, at + 1, 3);
            if (at + 4 + length > file.size())
                return std::nullopt;
            if (type != 1 && type != 4)
                parts.append(QByteArray::number(type) + ':' + file.mid(at + 4, length));
            at += 4 + length;
        }
        parts.append(file.mid(at));
        return parts;
    }
};

struct OggFormat : VorbisComments
{
    static bool checks(const QByteArray &file) { return file.startsWith("OggS"); }

    // Mutated pages mostly get their checksums set (unless the input's fourth byte from the end
    // says otherwise), or few inputs would get past the writer's checksum test.
    static QByteArray prepared(const QByteArray &input)
    {
        const bool keepChecksums = input.size() >= 4 && quint8(input[input.size() - 4]) & 2;
        return keepChecksums ? input : OggPageWalk::withChecksumsSet(input);
    }

    // Of the first stream: its serial number, identification and setup packets, the comment
    // packet's type, vendor and (for Opus) the binary data after the comments, the audio packets,
    // each audio page's granule position, flags and checksum state, how many pages begin the
    // stream, whether it ends, and whether the header pages' checksums hold. Every page of other
    // streams whole.
    static std::optional<Parts> outsideTag(const QByteArray &file)
    {
        const auto walk = OggPageWalk::walk(file);
        const auto comment = walk ? CommentPacket::split(walk->packets[1], walk->isOpus()) : std::nullopt;
        if (!comment)
            return std::nullopt;
        Parts parts {"serial " + QByteArray::number(walk->serial), walk->packets[0], comment->type, comment->vendor};
        if (walk->isOpus())
            parts.append("after the comments " + comment->tail);
        else
            parts.append("setup " + walk->packets[2]);
        for (qsizetype i = walk->headerPackets; i < walk->packets.size(); ++i)
            parts.append("audio " + walk->packets[i]);
        parts.append("unfinished " + walk->unfinished);
        int beginnings = 0;
        bool headerChecksums = true;
        for (qsizetype i = 0; i < walk->streamPages.size(); ++i) {
            const OggPageWalk::Page &page = walk->pages[walk->streamPages[i]];
            beginnings += page.flags & OggPageWalk::FirstPageFlag ? 1 : 0;
            if (i < walk->headerPages)
                headerChecksums = headerChecksums && page.checksumValid;
            else
                parts.append("page " + QByteArray::number(page.granule) + ' ' + QByteArray::number(page.flags)
                    + (page.checksumValid ? " ok" : " bad"));
        }
        const quint8 lastFlags = walk->pages[walk->streamPages.last()].flags;
        parts.append(QByteArrayLiteral("pages beginning the stream ") + QByteArray::number(beginnings));
        parts.append(lastFlags & OggPageWalk::LastPageFlag ? "stream ends" : "stream goes on");
        parts.append(headerChecksums ? "header checksums hold" : "a header checksum fails");
        for (const OggPageWalk::Page &page : walk->pages)
            if (page.serial != walk->serial)
                parts.append("other stream " + page.bytes);
        return parts;
    }

    // What only the saved file must show: the stream's pages numbered on from its first without a
    // gap (a decoder takes a gap for lost pages), and a Vorbis comment packet ending in its
    // framing bit.
    static QString savedDamage(const QByteArray &file)
    {
        const auto walk = OggPageWalk::walk(file);
        const quint32 first = walk->pages[walk->streamPages[0]].sequence;
        for (qsizetype i = 1; i < walk->streamPages.size(); ++i)
            if (walk->pages[walk->streamPages[i]].sequence != quint32(first + i))
                return QStringLiteral("page %1 of the stream is numbered %2 after %3")
                    .arg(i)
                    .arg(walk->pages[walk->streamPages[i]].sequence)
                    .arg(first);
        const auto comment = CommentPacket::split(walk->packets[1], walk->isOpus());
        if (!walk->isOpus() && !(comment->tail.size() == 1 && comment->tail[0] == 1))
            return QStringLiteral("the Vorbis comment packet does not end in its framing bit");
        return {};
    }

private:
    // A comment packet around its comments: "\x03vorbis" or "OpusTags", the vendor, and what
    // follows the last comment.
    struct CommentPacket
    {
        QByteArray type;
        QByteArray vendor;
        QByteArray tail;

        static std::optional<CommentPacket> split(const QByteArray &packet, bool opus)
        {
            const QByteArray type = opus ? QByteArray("OpusTags") : QByteArray("\x03vorbis", 7);
            if (!packet.startsWith(type))
                return std::nullopt;
            qsizetype at = type.size();
            auto length = [&]() -> std::optional<qsizetype> {
                if (packet.size() - at < 4)
                    return std::nullopt;
                at += 4;
                const qsizetype value = littleEndian32(packet, at - 4);
                return value <= packet.size() - at ? std::optional(value) : std::nullopt;
            };
            const auto vendorLength = length();
            if (!vendorLength)
                return std::nullopt;
            const QByteArray vendor = packet.mid(at, *vendorLength);
            at += *vendorLength;
            if (packet.size() - at < 4)
                return std::nullopt;
            at += 4;
            for (quint32 count = littleEndian32(packet, at - 4); count > 0; --count) {
                const auto commentLength = length();
                if (!commentLength)
                    return std::nullopt;
                at += *commentLength;
            }
            return CommentPacket {type, vendor, packet.mid(at)};
        }
    };
};

// INFO entries of a WAV file. An edited identifier ends up once, in the place of its first entry.
struct WaveFormat
{
    using Tag = TTagWave;
    static bool checks(const QByteArray &) { return true; }
    static constexpr const char *Title = "INAM";
    static constexpr const char *NewField = "IFZZ";
    static QByteArray text() { return QByteArrayLiteral("Fuzz-title."); }

    static Entries entries(const TTagWave &tag)
    {
        Entries entries;
        for (const TWaveTag &entry : tag.Wave().WaveTags())
            if (!entry.Value.isEmpty()) // an empty entry is not written back
                entries.append({entry.Name, entry.Value});
        return entries;
    }

    static bool apply(TTagWave &tag, const Edit &edit)
    {
        try {
            tag.SetEntry(QString::fromLatin1(edit.name), QString::fromLatin1(edit.value));
            return true;
        } catch (const Exception &) {
            return false; // an identifier no save may write
        }
    }

    static void expect(Entries &entries, const Edit &edit)
    {
        qsizetype index = -1;
        for (qsizetype i = entries.size() - 1; i >= 0; --i) {
            if (entries[i].first == edit.name) {
                entries.removeAt(i);
                index = i;
            }
        }
        if (edit.value.isEmpty())
            return;
        if (index >= 0)
            entries.insert(index, {edit.name, edit.value});
        else
            entries.append({edit.name, edit.value});
    }

    // Every top-level chunk but the INFO list, with its identifier, and bytes too few for a chunk.
    static std::optional<Parts> outsideTag(const QByteArray &file)
    {
        if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
            return std::nullopt;
        Parts parts;
        qsizetype at = 12;
        while (at + 8 <= file.size()) {
            const qsizetype length = littleEndian32(file, at + 4);
            if (at + 8 + length > file.size())
                return std::nullopt;
            const QByteArray chunk = file.mid(at, 8 + length);
            if (!(chunk.startsWith("LIST") && chunk.mid(8, 4) == "INFO"))
                parts.append(chunk);
            at += 8 + length + (length & 1);
        }
        if (at < file.size())
            parts.append(file.mid(at));
        return parts;
    }
};

// The edits an input chooses with its last bytes (which mutations of the audio reach): a title of
// any length up to many kilobytes, a change and a removal of entries read, and a new entry.
template <class Format>
QList<Edit> editsFor(const QByteArray &input, const Entries &before)
{
    auto knob = [&input](int i) { return input.size() > i ? quint8(input[input.size() - 1 - i]) : quint8(0); };
    QList<Edit> edits {{Format::Title, Format::text().repeated(1 + (knob(0) & 0x3F) * (knob(0) & 0x80 ? 40 : 1))}};
    if (!before.isEmpty()) {
        edits.append({before[knob(1) % before.size()].first, Format::text() + QByteArray::number(knob(1))});
        edits.append({before[knob(2) % before.size()].first, {}});
    }
    if (knob(3) & 1)
        edits.append({Format::NewField, QByteArrayLiteral("new")});
    return edits;
}

QString describe(const Entries &entries)
{
    QStringList lines;
    for (const auto &[name, value] : entries)
        lines.append(QString::fromUtf8(name + '=' + value.left(40)));
    return lines.join(u"; ");
}

template <class Format>
QString editAndSave(const QByteArray &input)
{
    if (!Format::checks(input))
        return {};
    QByteArray original = input;
    if constexpr (requires { Format::prepared(input); })
        original = Format::prepared(input);
    QByteArray bytes = original;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    typename Format::Tag tag;
    tag.LoadFromStream(buffer);
    const Entries before = Format::entries(tag);
    Entries expected = before;
    for (const Edit &edit : editsFor<Format>(original, before))
        if (Format::apply(tag, edit))
            Format::expect(expected, edit);

    const bool saved = tag.SaveToStream(buffer);
    const QByteArray now = buffer.data();
    if (!saved) {
        if (tag.LastError().isEmpty())
            return QStringLiteral("a failed save gives no reason");
        if (now != original)
            return QStringLiteral("a failed save changed the bytes: ") + tag.LastError();
        return {};
    }
    const std::optional<Parts> partsBefore = Format::outsideTag(original);
    if (!partsBefore)
        return QStringLiteral("a save wrote into a file whose layout an independent walk cannot follow");
    const std::optional<Parts> partsAfter = Format::outsideTag(now);
    if (!partsAfter)
        return QStringLiteral("the saved file's layout cannot be followed");
    if (*partsAfter != *partsBefore)
        return QStringLiteral("the bytes outside the tag changed");
    if constexpr (requires { Format::savedDamage(now); }) {
        if (const QString damage = Format::savedDamage(now); !damage.isEmpty())
            return damage;
    }

    QByteArray copy = now;
    QBuffer reread(&copy);
    reread.open(QIODevice::ReadOnly);
    typename Format::Tag back;
    back.LoadFromStream(reread);
    const Entries found = Format::entries(back);
    if (found != expected)
        return QStringLiteral("the saved entries differ: expected [%1], found [%2]")
            .arg(describe(expected), describe(found));
    return {};
}

} // namespace

QString FlacEditAndSave(const QByteArray &original)
{
    return editAndSave<FlacFormat>(original);
}

QString OggEditAndSave(const QByteArray &original)
{
    return editAndSave<OggFormat>(original);
}

QString WaveEditAndSave(const QByteArray &original)
{
    return editAndSave<WaveFormat>(original);
}

} // namespace ContainerWriteCheck
