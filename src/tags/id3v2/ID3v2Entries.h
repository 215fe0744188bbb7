#pragma once

#include "ID3v2Support.h"
#include "tags/Lifetime.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <memory>
#include <vector>

class QIODevice;
class TTagID3v2;

// An owning, ordered collection of frame entries that belong to one tag. Entries are heap objects,
// so a reference stays valid while other entries are added or removed.
template <typename T>
class TID3v2EntryList
{
public:
    explicit TID3v2EntryList(TTagID3v2 *tag)
        : m_tag(tag)
    { }
    TID3v2EntryList(const TID3v2EntryList &) = delete;
    TID3v2EntryList &operator=(const TID3v2EntryList &) = delete;

    // A new empty entry at the end.
    T &Add()
    {
        m_items.push_back(std::make_unique<T>(static_cast<typename T::List *>(this)));
        return *m_items.back();
    }
    qsizetype Count() const { return qsizetype(m_items.size()); }
    T &Items(qsizetype index) { return *m_items.at(size_t(index)); }
    const T &Items(qsizetype index) const { return *m_items.at(size_t(index)); }
    void Delete(qsizetype index) { m_items.erase(m_items.begin() + index); }
    // Moves the entry at `from` to `to`, the entries between shifting by one.
    void Move(qsizetype from, qsizetype to)
    {
        auto entry = std::move(m_items.at(size_t(from)));
        m_items.erase(m_items.begin() + from);
        m_items.insert(m_items.begin() + std::clamp<qsizetype>(to, 0, Count()), std::move(entry));
    }
    void Clear() { m_items.clear(); }
    qsizetype IndexOf(const T *entry) const
    {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].get() == entry)
                return qsizetype(i);
        return -1;
    }
    TTagID3v2 *Tag() const { return m_tag; }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

protected:
    template <typename Key>
    T *findFirst(Key key) const
    {
        for (const auto &item : m_items)
            if (key(*item))
                return item.get();
        return nullptr;
    }
    // Sorts by a text key ignoring letter case in the user's locale, after the 8-bit conversion.
    template <typename Key>
    void sortByText(Key key);

    std::vector<std::unique_ptr<T>> m_items;
    TTagID3v2 *m_tag;
};

class TID3v2TextList;
class TID3v2PictureList;
class TID3v2UnknownDataList;

// The owner checks every entry kind shares; the messages name the picture class for all three.
[[noreturn]] void ThrowEntryWithoutOwner(bool hasList);

// One comment ("COMM") or unsynchronised lyrics ("USLT") frame.
class TID3v2Text
{
public:
    using List = TID3v2TextList;
    explicit TID3v2Text(TID3v2TextList *list = nullptr);

    const QString &ContentDescriptor() const { return m_contentDescriptor; }
    void SetContentDescriptor(const QString &value) { m_contentDescriptor = value; }
    // At most three 8-bit characters, as read or set.
    const QByteArray &Language() const { return m_language; }
    void SetLanguage(const QByteArray &value) { m_language = value.left(3); }
    const QString &Text() const { return m_text; }
    void SetText(const QString &value) { m_text = value; }
    const TID3v2FrameFlags &Flags() const { return m_flags; }
    void SetFlags(const TID3v2FrameFlags &flags) { m_flags = flags; }

    // Text with line breaks made CR LF when it uses only one kind of break.
    QString TextCRLF() const;

    // Reads a frame body; false when it cannot be parsed (the caller keeps it as unknown data).
    bool LoadFromID3v2Stream(QByteArrayView body, quint8 version);
    // Appends the whole frame (header and body) in the owning tag's layout.
    void SaveToID3v2Stream(QByteArray &out, quint8 version);
    void Assign(const TID3v2Text &source);

    TTagID3v2 &OwnerTag() const;
    // Expires when this object is destroyed.
    std::weak_ptr<const void> LifetimeToken() const { return m_lifetime.Token(); }
    const TLifetime &Lifetime() const { return m_lifetime; }

private:
    TLifetime m_lifetime;
    TID3v2TextList *m_list;
    QString m_contentDescriptor;
    QByteArray m_language;
    QString m_text;
    TID3v2FrameFlags m_flags;
};

class TID3v2TextList : public TID3v2EntryList<TID3v2Text>
{
public:
    TID3v2TextList(const QByteArray &tagField, TTagID3v2 *tag);
    const QByteArray &TagField() const { return m_tagField; }

    TID3v2Text *FindContentDescriptor(const QString &descriptor) const;
    // Compares at most the first three characters of `language`.
    TID3v2Text *FindLanguage(const QByteArray &language) const;
    TID3v2Text *FindLyrics(const QString &lyrics) const;
    void SortContentDescriptor();
    void SortLanguage();
    void SortLyrics();

private:
    QByteArray m_tagField;
};

// One attached picture ("APIC").
//
// The image bytes of a picture read from a file are not kept in memory, nor even read when the tag
// is: the entry remembers where they lie in the file (offset, size, and a hash of their first and
// last bytes to recognise them by) and reads them when asked.
// A folder of thousands of files with covers thus costs a few dozen bytes per picture instead of
// the image. Small pictures, pictures of unsynchronised tags and pictures set by the program are
// held in memory.
class TID3v2Picture
{
public:
    using List = TID3v2PictureList;
    explicit TID3v2Picture(TID3v2PictureList *list = nullptr);

    const QString &Description() const { return m_description; }
    const QString &MimeType() const { return m_mimeType; }
    quint8 PictureType() const { return m_pictureType; }
    // These record a history line in the owning tag (key "Img<index>Desc" etc.) and do not flag
    // the tag as changed: the caller does.
    void SetDescription(const QString &value);
    void SetMimeType(const QString &value);
    void SetPictureType(quint8 value);
    const TID3v2FrameFlags &Flags() const { return m_flags; }
    void SetFlags(const TID3v2FrameFlags &flags) { m_flags = flags; }

    // The image bytes, read back from the file when they are not held in memory. Empty when the
    // file has changed under the tag since it was read.
    QByteArray PictureData() const;
    quint32 PictureDataSize() const { return m_dataSize; }
    void SetPictureData(const QByteArray &bytes);
    // Whether the bytes are in memory (and not only referenced in the file).
    bool PictureDataInMemory() const { return m_source.path.isEmpty(); }

    void ClearPicture();
    // Clears, then loads every byte of the file when it exists.
    void LoadFromFile(const QString &fileName);
    bool ToStream(QIODevice &stream) const;

    // `fileName`/`bodyOffset` say where `body` lies in a file, for reading the image bytes back
    // later; an empty name keeps them in memory.
    bool LoadFromID3v2Stream(QByteArrayView body, quint8 version, const QString &fileName = {}, qint64 bodyOffset = -1);
    // A picture whose image bytes stay unread in the file: `bodyStart` is the start of the frame
    // body (at least the fields and the image's first 256 bytes), `bodyEnd` its last 64 bytes or
    // more, and the whole body of `bodySize` bytes begins at `bodyOffset` in `fileName`. False
    // (nothing kept) when the fields do not end in `bodyStart` or the image is too small to be
    // left in the file.
    bool LoadFromID3v2File(
        QByteArrayView bodyStart, quint32 bodySize, QByteArrayView bodyEnd, const QString &fileName, qint64 bodyOffset);
    void SaveToID3v2Stream(QByteArray &out, quint8 version);
    void Assign(const TID3v2Picture &source);

    // After a save: the bytes now lie at `offset` in `fileName` (an empty name keeps them here).
    void RelocateData(const QString &fileName, qint64 offset);
    // After the file was renamed or moved: bytes read back from a file that is no longer there
    // are read from `fileName` (same place in the file).
    void FileMoved(const QString &fileName);

    TTagID3v2 &OwnerTag() const;
    // Expires when this object is destroyed.
    std::weak_ptr<const void> LifetimeToken() const { return m_lifetime.Token(); }
    const TLifetime &Lifetime() const { return m_lifetime; }

    // Pictures smaller than this stay in memory.
    static constexpr quint32 FileBackedMinimum = 4096;

private:
    TLifetime m_lifetime;
    struct FileSource
    {
        QString path;
        qint64 offset = 0;
        size_t sample = 0;
    };
    QString historyKey(const char *field) const;
    // Reads encoding, MIME type, picture type and description; where the image bytes begin, or -1.
    qsizetype loadFields(QByteArrayView body);

    TID3v2PictureList *m_list;
    QString m_description;
    quint8 m_pictureType = 0;
    QString m_mimeType;
    TID3v2FrameFlags m_flags;
    QByteArray m_data;
    quint32 m_dataSize = 0;
    FileSource m_source;
};

class TID3v2PictureList : public TID3v2EntryList<TID3v2Picture>
{
public:
    explicit TID3v2PictureList(TTagID3v2 *tag);
    TID3v2Picture *FindPictureTypeAndDescription(quint8 type, const QString &description) const;
    TID3v2Picture *FindDescription(const QString &description) const;
    TID3v2Picture *FindPictureType(quint8 type) const;
    TID3v2Picture *FindMimeType(const QString &mimeType) const;
    void SortDescription();
    void SortPictureType();
    void SortMimeType();
};

// A frame of any other kind, kept byte for byte. Compressed or encrypted frames keep their format
// flags and the bytes that go with them (group, encryption method, data length), so that a save
// writes them back intact in either version's layout.
class TID3v2UnknownData
{
public:
    using List = TID3v2UnknownDataList;
    explicit TID3v2UnknownData(TID3v2UnknownDataList *list = nullptr);

    const QByteArray &TagName() const { return m_tagName; }
    void SetTagName(const QByteArray &name) { m_tagName = name.left(4); }
    const QByteArray &Data() const { return m_data; }
    quint32 DataSize() const { return quint32(m_data.size()); }
    void SetData(const QByteArray &data) { m_data = data; }
    const TID3v2FrameFlags &Flags() const { return m_flags; }
    void SetFlags(const TID3v2FrameFlags &flags) { m_flags = flags; }
    quint8 GroupId() const { return m_groupId; }
    quint8 EncryptionMethod() const { return m_encryptionMethod; }
    quint32 DataLength() const { return m_dataLength; }
    void SetFormatData(quint8 groupId, quint8 encryptionMethod, quint32 dataLength);

    void ClearData() { m_data.clear(); }
    // Keeps the body as it is (any unsynchronisation already removed).
    bool LoadFromID3v2Stream(QByteArrayView body, quint8 version);
    void SaveToID3v2Stream(QByteArray &out, quint8 version);
    void Assign(const TID3v2UnknownData &source);

    TTagID3v2 &OwnerTag() const;
    // Expires when this object is destroyed.
    std::weak_ptr<const void> LifetimeToken() const { return m_lifetime.Token(); }
    const TLifetime &Lifetime() const { return m_lifetime; }

private:
    TLifetime m_lifetime;
    TID3v2UnknownDataList *m_list;
    QByteArray m_tagName;
    QByteArray m_data;
    TID3v2FrameFlags m_flags;
    quint8 m_groupId = 0;
    quint8 m_encryptionMethod = 0;
    quint32 m_dataLength = 0;
};

class TID3v2UnknownDataList : public TID3v2EntryList<TID3v2UnknownData>
{
public:
    explicit TID3v2UnknownDataList(TTagID3v2 *tag);
    TID3v2UnknownData *FindTagName(const QByteArray &name) const;
    // The entry whose body is exactly this buffer.
    TID3v2UnknownData *FindData(const char *data) const;
    TID3v2UnknownData *FindDataSize(quint32 size) const;
};
