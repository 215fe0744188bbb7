// The keys of `dump --json` are a public interface: scripts read them, and the README promises that
// the layout is only ever extended. This pins every key with its nesting and its JSON type.
#include "common/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

namespace {

QString typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return QStringLiteral("bool");
    case QJsonValue::Double:
        return QStringLiteral("number");
    case QJsonValue::String:
        return QStringLiteral("string");
    case QJsonValue::Array:
        return QStringLiteral("array");
    case QJsonValue::Object:
        return QStringLiteral("object");
    default:
        return QStringLiteral("null");
    }
}

// "id3v2.pictures[].mime string": object members by name, array elements as "[]".
void collectKeys(const QJsonValue &value, const QString &path, QSet<QString> &keys)
{
    auto add = [&keys](const QString &at, const QJsonValue &member) {
        keys.insert(at + u' ' + typeName(member));
        collectKeys(member, at, keys);
    };
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            add(path.isEmpty() ? it.key() : path + u'.' + it.key(), it.value());
    } else if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            add(path + QStringLiteral("[]"), element);
    }
}

// Every key, as `dump --json` prints it today. Add new keys here; never remove or retype one.
const QStringList PinnedKeys = {
    "file string",
    "id3v1 object",
    "id3v1.album string",
    "id3v1.artist string",
    "id3v1.comment string",
    "id3v1.description string",
    "id3v1.exists bool",
    "id3v1.genre number",
    "id3v1.genreString string",
    "id3v1.title string",
    "id3v1.track number",
    "id3v1.year number",
    "id3v2 object",
    "id3v2.album string",
    "id3v2.artist string",
    "id3v2.comment string",
    "id3v2.comments array",
    "id3v2.comments[] object",
    "id3v2.comments[].descriptor string",
    "id3v2.comments[].language string",
    "id3v2.comments[].text string",
    "id3v2.description string",
    "id3v2.exists bool",
    "id3v2.experimental bool",
    "id3v2.extendedHeader bool",
    "id3v2.footer bool",
    "id3v2.genre number",
    "id3v2.genreString string",
    "id3v2.lyrics array",
    "id3v2.lyrics[] object",
    "id3v2.lyrics[].descriptor string",
    "id3v2.lyrics[].language string",
    "id3v2.lyrics[].text string",
    "id3v2.pictures array",
    "id3v2.pictures[] object",
    "id3v2.pictures[].description string",
    "id3v2.pictures[].mime string",
    "id3v2.pictures[].sha256 string",
    "id3v2.pictures[].size number",
    "id3v2.pictures[].type number",
    "id3v2.stringTags array",
    "id3v2.stringTags[] array",
    "id3v2.stringTags[][] string",
    "id3v2.title string",
    "id3v2.track number",
    "id3v2.unknown array",
    "id3v2.unknown[] object",
    "id3v2.unknown[].id string",
    "id3v2.unknown[].size number",
    "id3v2.unsynchronisation bool",
    "id3v2.urlTags array",
    "id3v2.urlTags[] array",
    "id3v2.urlTags[][] string",
    "id3v2.userStringTags array",
    "id3v2.userStringTags[] array",
    "id3v2.userStringTags[][] string",
    "id3v2.userUrlTags array",
    "id3v2.userUrlTags[] array",
    "id3v2.userUrlTags[][] string",
    "id3v2.version number",
    "id3v2.year number",
    "stream array",
    "stream[] array",
    "stream[][] string",
    "vorbis object",
    "vorbis.album string",
    "vorbis.artist string",
    "vorbis.comment string",
    "vorbis.exists bool",
    "vorbis.fileFormat string",
    "vorbis.genre number",
    "vorbis.genreString string",
    "vorbis.pictures array",
    "vorbis.pictures[] object",
    "vorbis.pictures[].description string",
    "vorbis.pictures[].mime string",
    "vorbis.pictures[].sha256 string",
    "vorbis.pictures[].size number",
    "vorbis.pictures[].type number",
    "vorbis.stringTags array",
    "vorbis.stringTags[] array",
    "vorbis.stringTags[][] string",
    "vorbis.title string",
    "vorbis.track number",
    "vorbis.vendor string",
    "vorbis.year number",
    "wave object",
    "wave.album string",
    "wave.artist string",
    "wave.bitsPerSample number",
    "wave.channels number",
    "wave.coding string",
    "wave.comment string",
    "wave.entries array",
    "wave.entries[] array",
    "wave.entries[][] string",
    "wave.exists bool",
    "wave.genre number",
    "wave.genreString string",
    "wave.samplingRate number",
    "wave.title string",
    "wave.track number",
    "wave.year number",
};

// Files of every format whose tags between them fill every list of the layout.
const char *const CorpusFiles[] = {
    "mutagen/silence-44-s.mp3", // ID3v1.1 and ID3v2.3
    "music-metadata/APEv2+Lyrics3v2.mp3", // ID3v1.1 and ID3v2.3 with comment, picture, user URL
    "tinytag/id3_xxx_lang.mp3", // lyrics, user texts, frames kept as unknown
    "music-metadata/bug-unkown encoding.mp3", // URL frames
    "taglib/lowercase-fields.ogg",
    "taglib/silence-44-s.flac",
    "taglib/duplicate_tags.wav",
};

TEST(DumpJsonKeysTest, KeysOfEveryFormatAreThePinnedOnes)
{
    const auto corpus = TestSupport::corpusDir();
    if (!corpus)
        GTEST_SKIP() << "the shared corpus is not there";
    QStringList files;
    for (const char *file : CorpusFiles)
        files << *corpus + u'/' + QString::fromUtf8(file);
    const TestSupport::CliRun run = TestSupport::runCli(QStringList {"dump", "--json"} + files);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), files.size());

    const QSet<QString> pinned(PinnedKeys.begin(), PinnedKeys.end());
    QSet<QString> seen;
    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        QSet<QString> keys;
        collectKeys(QJsonDocument::fromJson(lines[i].toUtf8()).object(), QString(), keys);
        // Every file has every key outside the lists, whatever tags it holds.
        for (const QString &key : PinnedKeys)
            EXPECT_TRUE(key.contains(QStringLiteral("[]")) || keys.contains(key)) << "missing " << key.toStdString();
        for (const QString &key : keys)
            EXPECT_TRUE(pinned.contains(key)) << "not pinned: " << key.toStdString();
        seen += keys;
    }
    // The files between them show every key of the list elements too.
    for (const QString &key : PinnedKeys)
        EXPECT_TRUE(seen.contains(key)) << "no file shows " << key.toStdString();
}

} // namespace
