/*
 * Holds the entries of a tag's comment and lyrics frames, attached pictures and frames of other
 * kinds, each owned by a list that knows the tag it belongs to. Load and save calls parse or build
 * one frame body and pass it to the tag's frame writer. They raise when the entry has no list or
 * the list has no tag. A large picture read from a file keeps only its path, offset, size and a
 * sample hash. PictureData() reads the bytes back and checks them against that sample, and
 * RelocateData() and FileMoved() keep the reference right after the tag is saved or the file is
 * moved.
 */
#include "ID3v2Entries.h"

#include "TagID3v2.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

// Throws in every case, so the callers below need no return value after it.
void ThrowEntryWithoutOwner(bool hasList)
{
    throw Exception(hasList ? QStringLiteral("TID3v2Picture without Owner.TagID3v2!")
                            : QStringLiteral("TID3v2Picture without Owner!"));
}

namespace {

// Entries are read and written only as part of a tag: outside one they raise, as every entry
// operation that needs the tag does.
template <typename List>
void requireOwnerTag(const List *list)
{
    // A null list gives the message without the tag name, and a list without a tag gives the one
    // with it.
    if (!list)
        ThrowEntryWithoutOwner(false);
    if (!list->Tag())
        ThrowEntryWithoutOwner(true);
}

template <typename List>
TTagID3v2 &ownerOf(List *list)
{
    requireOwnerTag(list);
    return *list->Tag();
}

// Sorting keys compare like the user's locale, ignoring case, on the 8-bit form of the text.
bool lessIgnoringCase(const QString &a, const QString &b)
{
    // Built once, on first use, and then shared by every sort.
    static const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    // Both texts go through the 8-bit code page and back first, so characters that page cannot
    // hold compare as what they turn into, the same way they would be written.
    return collator.compare(CodePage::fromLegacy(CodePage::toLegacy(a)), CodePage::fromLegacy(CodePage::toLegacy(b)))
        < 0;
}

// Text that mixes both breaks, or has CR LF pairs already, is returned as it is: "a\nb" becomes
// "a\r\nb", but "a\r\nb" stays unchanged.
QString withCrLf(const QString &text)
{
    const bool hasCr = text.contains(u'\r');
    const bool hasLf = text.contains(u'\n');
    if (hasCr && !hasLf)
        return QString(text).replace(u'\r', QStringLiteral("\r\n"));
    if (hasLf && !hasCr)
        return QString(text).replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

// Language codes are written as exactly three bytes, shorter ones padded with spaces.
QByteArray paddedLanguage(const QByteArray &language)
{
    // A longer code is cut to three bytes and "de" becomes "de " with one space added.
    QByteArray padded = language.left(3);
    while (padded.size() < 3)
        padded.append(' ');
    return padded;
}

// What a picture's bytes in a file are checked against before they are handed out: their size and
// their first and last bytes. Whoever rewrites the tag moves or replaces them, and that shows
// there; a picture is never read in full just to be recognised again.
constexpr qsizetype SampleHead = 256;
constexpr qsizetype SampleTail = 64;

// Uses a fixed seed for every part, so the same size, head and tail give the same value on each
// call in the process.
size_t sampleOf(quint32 size, QByteArrayView head, QByteArrayView tail)
{
    return qHashMulti(0x1d3f2a5bu, size, qHash(head, 0x1d3f2a5bu), qHash(tail, 0x1d3f2a5bu));
}

size_t sampleOf(QByteArrayView image)
{
    // An image shorter than 256 bytes hashes whole as its head. File-backed images are at least
    // FileBackedMinimum bytes, so for them this matches the three-part form fed with exactly 256
    // and 64 bytes, as LoadFromID3v2File does.
    return sampleOf(quint32(image.size()), image.first(std::min(image.size(), SampleHead)),
        image.last(std::min(image.size(), SampleTail)));
}

} // namespace

template <typename T>
template <typename Key>
void TID3v2EntryList<T>::sortByText(Key key)
{
    // Stable, so entries with equal keys keep their order from before the sort.
    std::stable_sort(m_items.begin(), m_items.end(),
        [&key](const auto &a, const auto &b) { return lessIgnoringCase(key(*a), key(*b)); });
}

// ---- TID3v2Text ----------------------------------------------------------------------------

TID3v2Text::TID3v2Text(TID3v2TextList *list)
    : m_list(list)
{ }

TTagID3v2 &TID3v2Text::OwnerTag() const
{
    return ownerOf(m_list);
}

QString TID3v2Text::TextCRLF() const
{
    return withCrLf(m_text);
}

bool TID3v2Text::LoadFromID3v2Stream(QByteArrayView body, quint8)
{
    requireOwnerTag(m_list);
    // The four bytes are the encoding and the three-byte language, which must come before the
    // descriptor.
    if (body.size() < 4)
        return false;
    const quint8 encoding = quint8(body[0]);
    // Encodings 0 to 3 are the only ones the frame format defines. Any other byte fails the parse.
    if (encoding > 3)
        return false;
    // The descriptor ends at the first terminator of this encoding's width after the language.
    // Everything after it is the text.
    const qsizetype terminator = FindTerminator(body, 4, encoding);
    if (terminator < 0)
        return false;
    m_language = body.sliced(1, 3).toByteArray();
    m_contentDescriptor = ID3v2DecodeText(body.sliced(4, terminator - 4), encoding);
    m_text = ID3v2DecodeFinalText(body.sliced(terminator + TerminatorLength(encoding)), encoding);
    // Empty values after the last text hold nothing, and written in UTF-16 they would read as
    // values of their own.
    while (m_text.endsWith(QChar(0)))
        m_text.chop(1);
    return true;
}

void TID3v2Text::SaveToID3v2Stream(QByteArray &out, quint8 version)
{
    requireOwnerTag(m_list);
    const quint8 encoding = ID3v2WriteEncoding(version);
    const QByteArray terminator(TerminatorLength(encoding), '\0');
    // The padded code is stored back, so after a save Language() returns three bytes even when
    // fewer were set.
    m_language = paddedLanguage(m_language);
    QByteArray body;
    body.append(char(encoding));
    body.append(m_language);
    body.append(ID3v2EncodeText(m_contentDescriptor, encoding, true)).append(terminator);
    body.append(ID3v2EncodeText(m_text, encoding, true)).append(terminator);
    // The frame ID comes from the list, which is how one entry class writes both COMM and USLT
    // frames.
    AppendID3v2Frame(out, m_list->TagField(), body, version);
}

void TID3v2Text::Assign(const TID3v2Text &source)
{
    m_contentDescriptor = source.m_contentDescriptor;
    m_language = source.m_language;
    m_text = source.m_text;
}

TID3v2TextList::TID3v2TextList(const QByteArray &tagField, TTagID3v2 *tag)
    : TID3v2EntryList(tag)
    , m_tagField(tagField)
{ }

TID3v2Text *TID3v2TextList::FindContentDescriptor(const QString &descriptor) const
{
    return findFirst([&](const TID3v2Text &e) { return e.ContentDescriptor() == descriptor; });
}

TID3v2Text *TID3v2TextList::FindLanguage(const QByteArray &language) const
{
    const QByteArray key = language.left(3);
    return findFirst([&](const TID3v2Text &e) { return e.Language() == key; });
}

TID3v2Text *TID3v2TextList::FindLyrics(const QString &lyrics) const
{
    return findFirst([&](const TID3v2Text &e) { return e.Text() == lyrics; });
}

void TID3v2TextList::SortContentDescriptor()
{
    sortByText([](const TID3v2Text &e) { return e.ContentDescriptor(); });
}

void TID3v2TextList::SortLanguage()
{
    sortByText([](const TID3v2Text &e) { return QString::fromLatin1(e.Language()); });
}

void TID3v2TextList::SortLyrics()
{
    sortByText([](const TID3v2Text &e) { return e.Text(); });
}

// ---- TID3v2Picture -------------------------------------------------------------------------

TID3v2Picture::TID3v2Picture(TID3v2PictureList *list)
    : m_list(list)
{ }

TTagID3v2 &TID3v2Picture::OwnerTag() const
{
    return ownerOf(m_list);
}

QString TID3v2Picture::historyKey(const char *field) const
{
    // The key follows the entry's place in its list, so after a move or sort the same picture
    // records under another index. For example, the third picture's description records as
    // "Img2Desc".
    const qsizetype index = m_list ? m_list->IndexOf(this) : -1;
    return QStringLiteral("Img") + QString::number(index) + QLatin1StringView(field);
}

void TID3v2Picture::SetDescription(const QString &value)
{
    // OwnerTag() throws before anything is recorded, so an entry with no owner keeps its old
    // value.
    OwnerTag().RecordChange(historyKey("Desc"), m_description, value);
    m_description = value;
}

void TID3v2Picture::SetMimeType(const QString &value)
{
    OwnerTag().RecordChange(historyKey("Mime"), m_mimeType, value);
    m_mimeType = value;
}

void TID3v2Picture::SetPictureType(quint8 value)
{
    OwnerTag().RecordChange(historyKey("Type"), QString::number(m_pictureType), QString::number(value));
    m_pictureType = value;
}

QByteArray TID3v2Picture::PictureData() const
{
    // No path means the bytes are in memory and are returned without touching a file.
    if (m_source.path.isEmpty())
        return m_data;
    QFile file(m_source.path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_source.offset))
        return {};
    // Reads exactly m_dataSize bytes at the stored offset, then compares size and sample rather
    // than the whole image.
    QByteArray bytes = file.read(m_dataSize);
    // A file changed by someone else since it was read no longer holds these bytes.
    if (bytes.size() != qsizetype(m_dataSize) || sampleOf(bytes) != m_source.sample)
        return {};
    return bytes;
}

void TID3v2Picture::SetPictureData(const QByteArray &bytes)
{
    m_source = {};
    m_data = bytes;
    m_dataSize = quint32(bytes.size());
}

void TID3v2Picture::ClearPicture()
{
    SetPictureData({});
}

void TID3v2Picture::LoadFromFile(const QString &fileName)
{
    // Cleared first, so a file that cannot be opened leaves the picture empty rather than holding
    // the old image.
    ClearPicture();
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly))
        SetPictureData(file.readAll());
}

bool TID3v2Picture::ToStream(QIODevice &stream) const
{
    const QByteArray bytes = PictureData();
    return stream.write(bytes) == bytes.size();
}

qsizetype TID3v2Picture::loadFields(QByteArrayView body)
{
    requireOwnerTag(m_list);
    if (body.isEmpty())
        return -1;
    const quint8 encoding = quint8(body[0]);
    if (encoding > 3)
        return -1;
    // The MIME type is 8-bit text ended by a single zero byte, whatever the encoding byte says.
    const qsizetype mimeEnd = body.indexOf('\0', 1);
    // At least one byte must follow the MIME terminator, because the picture type byte is read
    // from it.
    if (mimeEnd < 0 || mimeEnd + 1 >= body.size())
        return -1;
    // For example, "\0image/png\0\x03" puts the terminator at 10, the type at 11 and the
    // description from 12 on.
    const qsizetype descriptionStart = mimeEnd + 2;
    const qsizetype terminator = FindTerminator(body, descriptionStart, encoding);
    if (terminator < 0)
        return -1;
    m_mimeType = CodePage::fromLegacy(body.sliced(1, mimeEnd - 1));
    m_pictureType = quint8(body[mimeEnd + 1]);
    m_description = ID3v2DecodeText(body.sliced(descriptionStart, terminator - descriptionStart), encoding);
    // The image bytes begin right after the description's terminator, which is one or two bytes
    // wide depending on the encoding.
    return terminator + TerminatorLength(encoding);
}

bool TID3v2Picture::LoadFromID3v2Stream(QByteArrayView body, quint8, const QString &fileName, qint64 bodyOffset)
{
    const qsizetype dataStart = loadFields(body);
    if (dataStart < 0)
        return false;
    const QByteArrayView data = body.sliced(dataStart);
    m_dataSize = quint32(data.size());
    // All three are needed for file backing: a file name, a known offset and an image of at least
    // FileBackedMinimum bytes. Otherwise the image is copied into memory.
    if (!fileName.isEmpty() && bodyOffset >= 0 && m_dataSize >= FileBackedMinimum) {
        m_data.clear();
        m_source = {fileName, bodyOffset + dataStart, sampleOf(data)};
    } else {
        m_source = {};
        m_data = data.toByteArray();
    }
    return true;
}

bool TID3v2Picture::LoadFromID3v2File(
    QByteArrayView bodyStart, quint32 bodySize, QByteArrayView bodyEnd, const QString &fileName, qint64 bodyOffset)
{
    const qsizetype dataStart = loadFields(bodyStart);
    // Fails unless the image has FileBackedMinimum bytes and both the head and the tail windows
    // are complete, so the sample is built from the same 256 and 64 bytes PictureData() will read.
    if (dataStart < 0 || qint64(bodySize) - dataStart < qint64(FileBackedMinimum)
        || bodyStart.size() < dataStart + SampleHead || bodyEnd.size() < SampleTail)
        return false;
    m_dataSize = quint32(bodySize - dataStart);
    m_data.clear();
    m_source = {fileName, bodyOffset + dataStart,
        sampleOf(m_dataSize, bodyStart.sliced(dataStart, SampleHead), bodyEnd.last(SampleTail))};
    return true;
}

void TID3v2Picture::SaveToID3v2Stream(QByteArray &out, quint8 version)
{
    requireOwnerTag(m_list);
    const quint8 encoding = ID3v2WriteEncoding(version);
    const QByteArray bytes = PictureData();
    // An in-memory picture always matches its size. Only a file-backed one whose sample no longer
    // matches comes back empty and stops the save.
    if (bytes.size() != qsizetype(m_dataSize))
        throw Exception(QStringLiteral("The picture \"%1\" can no longer be read from \"%2\": the file was changed "
                                       "by another program. Load the file again.")
                            .arg(m_description, m_source.path));
    QByteArray body;
    // The reserve is an estimate of the body size, with two bytes per description character for
    // the wider encodings.
    body.reserve(bytes.size() + m_mimeType.size() + m_description.size() * 2 + 8);
    body.append(char(encoding));
    body.append(CodePage::toLegacy(m_mimeType)).append('\0');
    body.append(char(m_pictureType));
    body.append(ID3v2EncodeText(m_description, encoding, true));
    body.append(QByteArray(TerminatorLength(encoding), '\0'));
    body.append(bytes);
    AppendID3v2Frame(out, "APIC", body, version);
}

void TID3v2Picture::RelocateData(const QString &fileName, qint64 offset)
{
    // When the bytes will not be in a file, or are too small to leave there, a file-backed picture
    // pulls them into memory, and an in-memory one stays as it is.
    if (fileName.isEmpty() || m_dataSize < FileBackedMinimum) {
        if (!m_source.path.isEmpty())
            SetPictureData(PictureData());
        return;
    }
    // The image bytes are the same after the move, so a file-backed sample is reused. Only
    // in-memory bytes are hashed now, just before they are dropped.
    const size_t sample = m_source.path.isEmpty() ? sampleOf(m_data) : m_source.sample;
    m_data.clear();
    m_source = {fileName, offset, sample};
}

void TID3v2Picture::FileMoved(const QString &fileName)
{
    // The path changes only when the old file is gone, and the stored offset is kept.
    if (!m_source.path.isEmpty() && !QFileInfo::exists(m_source.path))
        m_source.path = fileName;
}

void TID3v2Picture::Assign(const TID3v2Picture &source)
{
    m_description = source.m_description;
    m_pictureType = source.m_pictureType;
    m_mimeType = source.m_mimeType;
    m_data = source.m_data;
    m_dataSize = source.m_dataSize;
    m_source = source.m_source;
}

TID3v2PictureList::TID3v2PictureList(TTagID3v2 *tag)
    : TID3v2EntryList(tag)
{ }

TID3v2Picture *TID3v2PictureList::FindPictureTypeAndDescription(quint8 type, const QString &description) const
{
    return findFirst([&](const TID3v2Picture &e) { return e.PictureType() == type && e.Description() == description; });
}

TID3v2Picture *TID3v2PictureList::FindDescription(const QString &description) const
{
    return findFirst([&](const TID3v2Picture &e) { return e.Description() == description; });
}

TID3v2Picture *TID3v2PictureList::FindPictureType(quint8 type) const
{
    return findFirst([&](const TID3v2Picture &e) { return e.PictureType() == type; });
}

TID3v2Picture *TID3v2PictureList::FindMimeType(const QString &mimeType) const
{
    return findFirst([&](const TID3v2Picture &e) { return e.MimeType() == mimeType; });
}

void TID3v2PictureList::SortDescription()
{
    sortByText([](const TID3v2Picture &e) { return e.Description(); });
}

void TID3v2PictureList::SortPictureType()
{
    // Picture types are compared as numbers, not as text.
    std::stable_sort(m_items.begin(), m_items.end(),
        [](const auto &a, const auto &b) { return a->PictureType() < b->PictureType(); });
}

void TID3v2PictureList::SortMimeType()
{
    sortByText([](const TID3v2Picture &e) { return e.MimeType(); });
}

// ---- TID3v2UnknownData ---------------------------------------------------------------------

TID3v2UnknownData::TID3v2UnknownData(TID3v2UnknownDataList *list)
    : m_list(list)
{ }

TTagID3v2 &TID3v2UnknownData::OwnerTag() const
{
    return ownerOf(m_list);
}

void TID3v2UnknownData::SetFormatData(quint8 groupId, quint8 encryptionMethod, quint32 dataLength)
{
    m_groupId = groupId;
    m_encryptionMethod = encryptionMethod;
    m_dataLength = dataLength;
}

bool TID3v2UnknownData::LoadFromID3v2Stream(QByteArrayView body, quint8)
{
    requireOwnerTag(m_list);
    m_data = body.toByteArray();
    return true;
}

void TID3v2UnknownData::SaveToID3v2Stream(QByteArray &out, quint8 version)
{
    requireOwnerTag(m_list);
    TID3v2FrameFlags flags;
    flags.GroupingIdentity = m_flags.GroupingIdentity;
    flags.Compression = m_flags.Compression;
    flags.Encryption = m_flags.Encryption;
    // Only a compressed frame needs its data length in ID3v2.3; ID3v2.4 keeps an indicator that was
    // there and always gives one for a compressed frame.
    flags.DataLengthIndicator
        = version == 4 ? (m_flags.DataLengthIndicator || m_flags.Compression) : m_flags.Compression;
    // An uncompressed, unencrypted body is its own data length.
    const quint32 dataLength = (m_flags.Compression || m_flags.Encryption) ? m_dataLength : quint32(m_data.size());
    // Holds the bytes the format flags require, which go before the data in the order each version
    // lays down.
    QByteArray prefix;
    if (version == 4) {
        if (flags.GroupingIdentity)
            prefix.append(char(m_groupId));
        if (flags.Encryption)
            prefix.append(char(m_encryptionMethod));
        if (flags.DataLengthIndicator) {
            // ID3v2.4 writes this length in four sync-safe bytes of seven bits each, so 2^28 bytes
            // and up cannot be written.
            if (dataLength >= (1u << 28))
                throw Exception(
                    QStringLiteral("The frame \"%1\" is too large for ID3v2.4.").arg(QString::fromLatin1(m_tagName)));
            AppendSyncSafe32(prefix, dataLength);
        }
    } else {
        // ID3v2.3 order is the four-byte big-endian length first, then the encryption method, then
        // the group. ID3v2.4 puts the group first.
        if (flags.Compression)
            AppendBigEndian32(prefix, dataLength);
        if (flags.Encryption)
            prefix.append(char(m_encryptionMethod));
        if (flags.GroupingIdentity)
            prefix.append(char(m_groupId));
    }
    // Any version other than 4 is written with the ID3v2.3 flag layout.
    const quint16 bits = flags.encode(version == 4 ? 4 : 3);
    if (prefix.isEmpty()) {
        AppendID3v2Frame(out, m_tagName, m_data, version, bits);
        return;
    }
    AppendID3v2Frame(out, m_tagName, prefix + m_data, version, bits);
}

void TID3v2UnknownData::Assign(const TID3v2UnknownData &source)
{
    m_tagName = source.m_tagName;
    m_data = source.m_data;
    m_flags = source.m_flags;
    m_groupId = source.m_groupId;
    m_encryptionMethod = source.m_encryptionMethod;
    m_dataLength = source.m_dataLength;
}

TID3v2UnknownDataList::TID3v2UnknownDataList(TTagID3v2 *tag)
    : TID3v2EntryList(tag)
{ }

TID3v2UnknownData *TID3v2UnknownDataList::FindTagName(const QByteArray &name) const
{
    return findFirst([&](const TID3v2UnknownData &e) { return e.TagName() == name; });
}

TID3v2UnknownData *TID3v2UnknownDataList::FindData(const char *data) const
{
    // Compares buffer addresses, not contents, so only the entry holding that very data pointer
    // matches.
    return findFirst([&](const TID3v2UnknownData &e) { return e.Data().constData() == data; });
}

TID3v2UnknownData *TID3v2UnknownDataList::FindDataSize(quint32 size) const
{
    return findFirst([&](const TID3v2UnknownData &e) { return e.DataSize() == size; });
}
