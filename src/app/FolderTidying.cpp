/*
 * Tidies one folder before it is loaded, in three passes on one TTidier: it offers to remove two
 * index files, renames a sub-folder's picture to its front-picture name, then lowers upper-case
 * file extensions. Each renaming pass lists the folder anew, so the extension pass sees the names
 * the picture pass made. Every failed removal or rename adds a message to one list, and the
 * remaining steps go on.
 */
#include "FolderTidying.h"

#include "MessageTable.h"
#include "platform/FileOperations.h"
#include "support/FileFinder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class TTidier
{
public:
    // The path is made absolute once, since every path below is the folder plus "/" and a name;
    // the question and the table are held by reference, so the tidier must not outlive the call
    // that made it.
    TTidier(const QString &folder, const TTidyQuestion &ask, const TMessageTable &messages)
        : m_folder(QDir(folder).absolutePath())
        , m_ask(ask)
        , m_messages(messages)
    { }

    void removeForeignIndexes()
    {
        for (const char *name : {".DS_Store", "._.DS_Store"}) {
            const QString path = m_folder + u'/' + QLatin1StringView(name);
            // Each name is checked and asked about on its own; a name that is no file there is
            // passed over without a question.
            if (!QFileInfo(path).isFile()
                || !m_ask(m_messages.MessageText(QStringLiteral("ConfirmationRemoveDSScript"))))
                continue;
            QFile file(path);
            if (!file.remove())
                m_failures << QStringLiteral("Could not remove \"%1\": %2").arg(path, file.errorString());
        }
    }

    void nameFrontPictures(Qt::CheckState rule)
    {
        if (rule == Qt::Unchecked)
            return;
        for (QString folder : entries(false)) {
            // Chopping the slashes lets "/music/Album/" give "/music/Album.jpg" and "/music/Album
            // (front).jpg".
            while (folder.endsWith(u'/'))
                folder.chop(1);
            const QString picture = folder + QStringLiteral(".jpg");
            const QString front = folder + QStringLiteral(" (front).jpg");
            if (!QFileInfo(picture).isFile() || occupied(front))
                continue;
            // Checked renames without asking; PartiallyChecked asks with both file names and
            // leaves the picture on no.
            if (rule == Qt::PartiallyChecked
                && !m_ask(FormatMessage(m_messages.MessageText(QStringLiteral("ConfirmationFileRename")),
                    {fileName(picture), fileName(front)})))
                continue;
            rename(picture, front);
        }
    }

    void lowerCaseExtensions(Qt::CheckState rule)
    {
        if (rule == Qt::Unchecked)
            return;
        for (const QString &path : entries(true)) {
            const QString name = fileName(path);
            // A leading dot marks a hidden file, not an extension; hidden files are not the
            // user's music and stay as they are.
            const qsizetype dot = name.lastIndexOf(u'.');
            // dot is -1 without a dot and 0 for a leading one; ".x.MP3" has its dot at 2 but
            // starts with a dot and stays.
            if (name.startsWith(u'.') || dot <= 0)
                continue;
            const QString extension = name.mid(dot);
            // The extension keeps its dot: "Song.MP3" gives ".MP3", which goes on, while ".mp3" or
            // ".123" already equal their lower case.
            if (extension == extension.toLower())
                continue;
            if (rule == Qt::PartiallyChecked
                && !m_ask(
                    FormatMessage(m_messages.MessageText(QStringLiteral("ConfirmationExtensionLowercase")), {name})))
                continue;
            rename(path, m_folder + u'/' + name.left(dot) + extension.toLower());
        }
    }

    const QStringList &failures() const { return m_failures; }

private:
    // The files or the sub-folders of the folder, as full paths. Names the finder cannot list
    // are the load's to report.
    QStringList entries(bool files) const
    {
        QStringList found;
        FindFiles(m_folder + QStringLiteral("/*.*"), found, files, false, false, true, !files);
        return found;
    }

    static QString fileName(const QString &path) { return QFileInfo(path).fileName(); }

    // Also a link that leads nowhere: the rename would fail on it.
    static bool occupied(const QString &path)
    {
        const QFileInfo info(path);
        // exists() follows a link and is false when it leads nowhere, which isSymLink covers.
        return info.exists() || info.isSymLink();
    }

    void rename(const QString &from, const QString &to)
    {
        QString error;
        if (!FileOperations::renameWithoutReplacing(from, to, &error))
            m_failures << QStringLiteral("Could not rename \"%1\" to \"%2\": %3").arg(from, fileName(to), error);
    }

    QString m_folder;
    const TTidyQuestion &m_ask;
    const TMessageTable &m_messages;
    QStringList m_failures;
};

} // namespace

QStringList TidyFolder(
    const QString &folder, const TFolderTidyRules &rules, const TTidyQuestion &ask, const TMessageTable &messages)
{
    TTidier tidier(folder, ask, messages);
    tidier.removeForeignIndexes();
    tidier.nameFrontPictures(rules.frontPictureNames);
    tidier.lowerCaseExtensions(rules.extensionsLowerCase);
    return tidier.failures();
}
