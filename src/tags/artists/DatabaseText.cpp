/*
 * Reads and writes the artist databases' line files and orders their lines. readLines loads the
 * whole file, picks a decoding from its byte-order mark (or leaves it to CodePage when there is
 * none), and splits the text on any of the three line breaks. writeLines always writes UTF-16 LE
 * with a mark and CR LF breaks. compareText, sameText and the two sorts give the case-insensitive
 * idea of equal text that the databases share.
 */
#include "DatabaseText.h"

#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"

#include <QCollator>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace DatabaseText {

namespace {

QString decodeStrict(QByteArrayView bytes, QStringConverter::Encoding encoding, const QString &fileName)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // An odd byte count in UTF-16 leaves half a code unit over, so it counts as a decoding error
    // along with the decoder's own error flag.
    const bool oddUtf16 = encoding != QStringConverter::Utf8 && bytes.size() % 2 != 0;
    if (decoder.hasError() || oddUtf16)
        throw Exception(QStringLiteral("The text of \"%1\" cannot be decoded.").arg(fileName));
    return text;
}

QString decodeFile(const QByteArray &bytes, const QString &fileName)
{
    // The mark is sliced off before decoding, so it never shows up as a character at the start of
    // the first line; "EF BB BF 61" decodes to "a".
    if (bytes.startsWith("\xFF\xFE"))
        return decodeStrict(QByteArrayView(bytes).sliced(2), QStringConverter::Utf16LE, fileName);
    if (bytes.startsWith("\xFE\xFF"))
        return decodeStrict(QByteArrayView(bytes).sliced(2), QStringConverter::Utf16BE, fileName);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decodeStrict(QByteArrayView(bytes).sliced(3), QStringConverter::Utf8, fileName);
    return CodePage::fromUtf8OrLegacy(bytes);
}

} // namespace

QStringList readLines(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open \"%1\": %2").arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("Cannot read \"%1\": %2").arg(fileName, file.errorString()));

    const QString text = decodeFile(bytes, fileName);
    QStringList lines;
    qsizetype start = 0;
    // Trace of "a\r\nb\rc\n": the CR at 1 ends "a" and its LF is skipped; the CR at 4 ends "b";
    // the LF at 6 ends "c". start is then the text size, so no empty line follows. An empty file
    // gives an empty list.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // The last line has no break after it, so the loop never appended it.
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

void writeLines(const QString &fileName, const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    // The mark comes first so that readLines takes its UTF-16 LE branch when the file is read
    // back.
    QByteArray bytes("\xFF\xFE", 2);
    QStringEncoder encoder(QStringConverter::Utf16LE);
    bytes += encoder.encode(text);

    QString reason;
    if (!AtomicFile::write(fileName, bytes, &reason))
        throw Exception(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, reason));
}

int compareText(const QString &a, const QString &b)
{
    // One collator for the whole run: building one costs more than many comparisons.
    static const QCollator collator(QLocale::system());
    // Both sides are case-folded before collation, so texts that differ only in letter case
    // compare as 0. The static collator keeps the locale that was current at the first call.
    return collator.compare(a.toCaseFolded(), b.toCaseFolded());
}

bool sameText(const QString &a, const QString &b)
{
    // The same case folding as toCaseFolded, a character at a time, without folded copies: the
    // corrections ask this for every database entry and file.
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

void sortText(QStringList &lines)
{
    // stable_sort keeps lines that compareText calls equal in their input order; sortTextUnique
    // relies on this to keep the first case variant.
    std::stable_sort(
        lines.begin(), lines.end(), [](const QString &a, const QString &b) { return compareText(a, b) < 0; });
}

void sortTextUnique(QStringList &lines)
{
    sortText(lines);
    QStringList unique;
    // Duplicates are judged by their case-folded text, not by compareText. For "ABBA", "abba",
    // "Abba" only "ABBA", the first after the stable sort, stays.
    QSet<QString> seen;
    for (const QString &line : std::as_const(lines)) {
        if (!seen.contains(line.toCaseFolded())) {
            seen.insert(line.toCaseFolded());
            unique.append(line);
        }
    }
    lines = unique;
}

} // namespace DatabaseText
