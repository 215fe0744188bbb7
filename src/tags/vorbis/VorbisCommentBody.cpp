/*
 * Reads and writes the body of a Vorbis comment block (a vendor string, then a count of comments,
 * each preceded by its byte length as a little-endian 32-bit number) and maps its comments to and
 * from the editor's NAME=value lines. parse walks the block with a cursor that checks every
 * length, and render writes the same layout back. lines folds repeated names and empty values into
 * one line per name. withLines compares those lines with the wanted ones by case-folded name and
 * rebuilds only the comments of names whose value differs, copying every other comment byte for
 * byte.
 */
#include "VorbisCommentBody.h"

#include "platform/NameValueList.h"

#include <QHash>
#include <QSet>

#include <vector>

namespace {

// The caller must make sure four bytes exist at `at`; takeLength does this through take(4). The
// bytes 05 00 00 00 give 5.
quint32 le32(QByteArrayView bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 | quint32(quint8(bytes[at + 2])) << 16
        | quint32(quint8(bytes[at + 3])) << 24;
}

void appendLe32(QByteArray &out, quint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((value >> shift) & 0xFF));
}

// Names ignore case; field names are ASCII by definition.
QString keyOf(QStringView name)
{
    return name.toString().toCaseFolded();
}

struct SplitComment
{
    QByteArrayView name;
    QByteArrayView value;
};

std::optional<SplitComment> split(QByteArrayView comment)
{
    const qsizetype at = comment.indexOf('=');
    // With no "=", indexOf gives -1, and a leading "=" gives 0 (an empty name); lines skips both
    // kinds and withLines copies them unchanged.
    if (at <= 0)
        return std::nullopt; // not NAME=value
    return SplitComment {comment.first(at), comment.sliced(at + 1)};
}

// Upper-cases the ASCII letters only, as field names are ASCII by definition.
QByteArray asciiUpper(QByteArrayView bytes)
{
    QByteArray upper(bytes.data(), bytes.size());
    for (char &c : upper)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return upper;
}

} // namespace

std::optional<TVorbisCommentBody> TVorbisCommentBody::parse(QByteArrayView block, qsizetype *used)
{
    qsizetype at = 0;
    // The bound is written as a subtraction so that a huge count cannot overflow; on failure the
    // cursor stays where it was.
    auto take = [&](qsizetype count) -> std::optional<QByteArrayView> {
        if (count < 0 || count > block.size() - at)
            return std::nullopt;
        const QByteArrayView part = block.sliced(at, count);
        at += count;
        return part;
    };
    auto takeLength = [&]() -> std::optional<qsizetype> {
        const auto bytes = take(4);
        if (!bytes)
            return std::nullopt;
        // A length can be up to 4294967295; the next take refuses any length that runs past the
        // block.
        return qsizetype(le32(*bytes, 0));
    };

    const auto vendorLength = takeLength();
    // Each read runs only when the one before it succeeded, so any failure reaches the count check
    // as nullopt.
    const auto vendor = vendorLength ? take(*vendorLength) : std::nullopt;
    const auto count = vendor ? takeLength() : std::nullopt;
    // Every comment takes at least its 4-byte length, so a count the block cannot hold is false.
    if (!count || *count > (block.size() - at) / 4)
        return std::nullopt;
    TVorbisCommentBody body;
    // The dereference is sound here because a count is only read after the vendor was read.
    body.vendor = vendor->toByteArray();
    body.comments.reserve(*count);
    for (qsizetype i = 0; i < *count; ++i) {
        const auto length = takeLength();
        const auto comment = length ? take(*length) : std::nullopt;
        if (!comment)
            return std::nullopt;
        body.comments.append(comment->toByteArray());
    }
    // For an Ogg Vorbis block, `at` now points at the framing bit.
    if (used)
        *used = at;
    return body;
}

QByteArray TVorbisCommentBody::render() const
{
    QByteArray out;
    appendLe32(out, quint32(vendor.size()));
    out += vendor;
    appendLe32(out, quint32(comments.size()));
    for (const QByteArray &comment : comments) {
        appendLe32(out, quint32(comment.size()));
        out += comment;
    }
    return out;
}

QStringList TVorbisCommentBody::lines() const
{
    // A repeated name replaces the earlier value in its place and an empty value removes the
    // field. Kept in a hash so that many comments stay cheap.
    struct Field
    {
        QString name;
        QString value;
    };
    std::vector<Field> fields;
    QHash<QString, size_t> byName;
    for (const QByteArray &comment : comments) {
        const auto parts = split(comment);
        if (!parts)
            continue;
        // Only ASCII letters are upper-cased before decoding, so the bytes of a non-ASCII name
        // pass through unchanged.
        const QString name = QString::fromUtf8(asciiUpper(parts->name));
        const QString value = QString::fromUtf8(parts->value);
        const QString key = keyOf(name);
        const auto found = byName.constFind(key);
        // An empty value drops the name from byName, but its entry stays in fields and is filtered
        // out below. A=1, a=, A=3 gives fields A=(empty), A=3, so the output is one line, A=3, in
        // the third comment's place.
        if (found != byName.cend()) {
            fields[*found].value = value;
            if (value.isEmpty())
                byName.erase(found);
        } else if (!value.isEmpty()) {
            byName.insert(key, fields.size());
            fields.push_back({name, value});
        }
    }
    QStringList result;
    result.reserve(qsizetype(fields.size()));
    for (const Field &field : fields)
        if (!field.value.isEmpty())
            result.append(field.name + u'=' + field.value);
    return result;
}

bool TVorbisCommentBody::isValidFieldName(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() > 0x7D || c == u'=')
            return false;
    return true;
}

std::optional<TVorbisCommentBody> TVorbisCommentBody::withLines(const QStringList &wanted, QString &error) const
{
    auto valuesByKey = [](const QStringList &list) {
        QHash<QString, QString> values;
        for (const QString &line : list)
            values.insert(keyOf(NameValueList::nameOf(line)), NameValueList::valueOf(line));
        return values;
    };
    // QHash::value returns an empty string for an absent key, so a missing name compares equal to
    // an empty value.
    const QHash<QString, QString> shown = valuesByKey(lines());
    const QHash<QString, QString> desired = valuesByKey(wanted);
    auto changed = [&](const QString &key) { return shown.value(key) != desired.value(key); };

    TVorbisCommentBody result;
    result.vendor = vendor;
    QSet<QString> written;
    for (const QByteArray &comment : comments) {
        const auto parts = split(comment);
        const QString key = parts ? keyOf(QString::fromUtf8(parts->name)) : QString();
        // An unchanged name keeps all its comments verbatim, duplicates included. A name whose new
        // value is empty gets no comment, which removes it.
        if (!parts || !changed(key)) {
            result.comments.append(comment);
        } else if (!written.contains(key) && !desired.value(key).isEmpty()) {
            // The first comment of a changed name takes the new value; later ones are dropped.
            result.comments.append(parts->name.toByteArray() + '=' + desired.value(key).toUtf8());
            written.insert(key);
        }
    }
    for (const QString &line : wanted) {
        const QString name = NameValueList::nameOf(line);
        const QString value = NameValueList::valueOf(line);
        const QString key = keyOf(name);
        // Names already written in place, unchanged names and empty values are skipped. Only
        // appended names are validated; comments rewritten in place reuse the name bytes that were
        // read. A wanted "Foo=bar" whose name is not shown is appended as Foo=bar, in the case
        // given.
        if (value.isEmpty() || written.contains(key) || !changed(key))
            continue;
        if (!isValidFieldName(name)) {
            error = QStringLiteral("\"%1\" is not a valid Vorbis comment name (printable ASCII without \"=\").")
                        .arg(name);
            return std::nullopt;
        }
        result.comments.append(name.toUtf8() + '=' + value.toUtf8());
        written.insert(key);
    }
    return result;
}
