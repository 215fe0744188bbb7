#include "FileFinder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// --- TSearchRec ----------------------------------------------------------------------------------

TSearchRec::TSearchRec(const QByteArray &nativeFolder, const QString &name, bool isFolder, bool isSymLink)
    : Name(name)
    , IsFolder(isFolder)
    , IsHidden(name.startsWith(u'.'))
    , IsSymLink(isSymLink)
    , m_nativeFolder(nativeFolder)
{ }

void TSearchRec::lookUp() const
{
    if (m_lookedUp)
        return;
    m_lookedUp = true;
    const QByteArray path = m_nativeFolder + QFile::encodeName(Name);
    struct stat st;
    if (Name.isEmpty() || ::stat(path.constData(), &st) != 0)
        return;
    m_size = st.st_size;
    m_modifiedMSecs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    m_readOnly = ::access(path.constData(), W_OK) != 0;
}

qint64 TSearchRec::Size() const
{
    lookUp();
    return m_size;
}

QDateTime TSearchRec::Time() const
{
    lookUp();
    return m_modifiedMSecs < 0 ? QDateTime() : QDateTime::fromMSecsSinceEpoch(m_modifiedMSecs);
}

bool TSearchRec::IsReadOnly() const
{
    lookUp();
    return m_readOnly;
}

// --- masks ---------------------------------------------------------------------------------------

namespace {

// The kernel's and the running system's folders: a recursive search never enters them.
bool isSystemFolder(const QString &path, bool isLink)
{
    static const QStringList systemFolders
        = {QStringLiteral("/proc"), QStringLiteral("/sys"), QStringLiteral("/dev"), QStringLiteral("/run")};
    const QString real = isLink ? QFileInfo(path).canonicalFilePath() : QDir::cleanPath(path);
    return systemFolders.contains(real);
}

// A name mask with "*" and "?", matched ignoring case.
class NameMask
{
public:
    explicit NameMask(const QString &mask)
    {
        if (mask == QLatin1String("*") || mask == QLatin1String("*.*")) {
            m_kind = Kind::All;
        } else if (mask.startsWith(u'*') && !QStringView(mask).sliced(1).contains(u'*') && !mask.contains(u'?')) {
            m_kind = Kind::Suffix;
            m_text = mask.sliced(1);
        } else if (!mask.contains(u'*') && !mask.contains(u'?')) {
            m_kind = Kind::Exact;
            m_text = mask;
        } else {
            m_kind = Kind::Pattern;
            m_text = mask.toCaseFolded();
        }
    }

    bool matches(const QString &name) const
    {
        switch (m_kind) {
        case Kind::All:
            return true;
        case Kind::Suffix:
            return name.endsWith(m_text, Qt::CaseInsensitive);
        case Kind::Exact:
            return !m_text.isEmpty() && name.compare(m_text, Qt::CaseInsensitive) == 0;
        case Kind::Pattern:
            return wildcardMatch(m_text, name.toCaseFolded());
        }
        return false;
    }

private:
    enum class Kind { All, Suffix, Exact, Pattern };

    // Greedy match with backtracking to the last "*": linear in practice, never exponential.
    static bool wildcardMatch(QStringView pattern, QStringView name)
    {
        qsizetype p = 0, n = 0, star = -1, resume = 0;
        while (n < name.size()) {
            if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
                ++p;
                ++n;
            } else if (p < pattern.size() && pattern[p] == u'*') {
                star = p++;
                resume = n;
            } else if (star >= 0) {
                p = star + 1;
                n = ++resume;
            } else {
                return false;
            }
        }
        while (p < pattern.size() && pattern[p] == u'*')
            ++p;
        return p == pattern.size();
    }

    Kind m_kind;
    QString m_text;
};

struct Entry
{
    QString name;
    // Where the entry's native name starts in the folder's name buffer.
    qsizetype nativeOffset;
    unsigned char type;
    quint64 inode;
    // False when `name` does not encode back to the native name (bytes that are not UTF-8).
    bool exactName;
};

// One text for name masks that match the same names, as NameMask matches them.
QString sameNamesKey(const QString &namePart)
{
    return namePart == QLatin1String("*.*") ? QStringLiteral("*") : namePart.toCaseFolded();
}

// Folder part of a mask, with its final "/" ("" for a mask without one).
QString folderPart(const QString &mask)
{
    return mask.left(mask.lastIndexOf(u'/') + 1);
}

// A folder as a user knows it: without the final "/" (but "/" itself stays).
QString shownFolder(const QString &folder)
{
    return folder.size() > 1 && folder.endsWith(u'/') ? folder.chopped(1) : folder;
}

QString unreadableFolder(int errorNumber)
{
    return QStringLiteral("the folder cannot be read (%1); what it holds is not listed")
        .arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
}

const QString NameNotUtf8
    = QStringLiteral("the name is not valid UTF-8, so it was left alone; give it a UTF-8 name to work on it");

// Bytes a UTF-8 sequence starting with `lead` has, 0 when `lead` cannot start one.
int utf8SequenceLength(uchar lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

} // namespace

QString ShownFileName(QByteArrayView native)
{
    QString shown;
    qsizetype i = 0;
    while (i < native.size()) {
        const uchar lead = uchar(native[i]);
        const int length = utf8SequenceLength(lead);
        if (length > 0 && i + length <= native.size()) {
            const QByteArrayView sequence = native.sliced(i, length);
            const QString text = QString::fromUtf8(sequence);
            // The decoder stands in U+FFFD for broken and overlong sequences; a real U+FFFD is
            // its own three bytes.
            if (!text.contains(QChar::ReplacementCharacter) || sequence == "\xEF\xBF\xBD") {
                shown += text;
                i += length;
                continue;
            }
        }
        shown += QStringLiteral("\\x") + QString::number(lead, 16).toUpper().rightJustified(2, u'0');
        ++i;
    }
    return shown;
}

// --- TFileFinder ---------------------------------------------------------------------------------

TFileFinder::TFileFinder(QObject *parent)
    : QThread(parent)
{
    setObjectName(QStringLiteral("TFileFinder"));
}

TFileFinder::~TFileFinder()
{
    Cancel();
    wait();
}

QStringList TFileFinder::SplitMasks(const QString &text)
{
    return text.split(u';');
}

template <typename Emit>
void TFileFinder::raise(Emit emitSignal)
{
    if (QThread::currentThread() == thread())
        emitSignal();
    else
        QMetaObject::invokeMethod(this, emitSignal, Qt::BlockingQueuedConnection);
}

void TFileFinder::log(const QString &message)
{
    m_logMessage = message;
    raise([this] { emit OnLog(m_logMessage); });
}

void TFileFinder::skip(const QString &path, bool isFolder, const QString &reason)
{
    raise([this, path, isFolder, reason] { emit OnSkipped(path, isFolder, reason); });
}

void TFileFinder::run()
{
    Execute();
}

void TFileFinder::Execute()
{
    m_logging = isSignalConnected(QMetaMethod::fromSignal(&TFileFinder::OnLog));
    if (m_logging)
        log(QStringLiteral("TFileFinder.Execute.1"));
    Start();
}

void TFileFinder::Start()
{
    // Trace messages cost a text per entry: they are built only when someone listens.
    m_logging = isSignalConnected(QMetaMethod::fromSignal(&TFileFinder::OnLog));
    if (m_logging)
        log(QStringLiteral("TFileFinder.Start.0"));
    m_running = true;
    m_startTime = QDateTime::currentDateTime();
    m_fileCount = 0;
    m_folderCount = 0;
    m_cancelled = false;
    m_marks.clear();

    if (m_logging)
        log(QStringLiteral("TFileFinder.Start.1"));
    const qsizetype firstNew = m_queue.size();
    m_queue.append(m_masks);
    if (m_logging) {
        log(QStringLiteral("TFileFinder.Start.2"));
        log(QStringLiteral("TFileFinder.Start.3"));
    }
    for (qsizetype i = firstNew; i < m_queue.size(); ++i) {
        if (m_queue.at(i).endsWith(u'/'))
            m_queue[i].append(QLatin1String("*.*"));
    }
    m_baseFolder = m_queue.size() == 1 ? m_queue.first() : QString();
    m_requested = m_queue.mid(firstNew);

    while (!m_queue.isEmpty() && !m_cancelled) {
        m_currentName = m_queue.first();
        raise([this] { emit OnScanFolder(m_currentName); });
        ScanFolder(m_queue.first());
        m_queue.removeFirst();
    }

    m_endTime = QDateTime::currentDateTime();
    m_running = false;
    m_cancelled = false;
    m_marks.clear();
    m_requested.clear();
    const qint64 elapsed = m_startTime.msecsTo(m_endTime);
    raise([this, elapsed] { emit OnFinished(m_fileCount, m_folderCount, elapsed); });
}

void TFileFinder::ScanFolder(const QString &mask)
{
    const QString prefix = QStringLiteral("TFileFinder.ScanFolder(") + mask + QStringLiteral("): ");
    if (m_logging)
        log(prefix + QStringLiteral("file scan started"));
    // An empty mask names no folder: nothing to list (the current folder is never searched).
    if (mask.isEmpty())
        return;

    const QString folder = folderPart(mask);
    const QString namePart = mask.sliced(folder.size());
    const QByteArray nativeFolder = QFile::encodeName(folder);
    const int fd = ::open(nativeFolder.isEmpty() ? "." : nativeFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // A requested folder that is not there simply holds nothing; one the walk found and
        // cannot read leaves a gap the user must hear about.
        const int error = errno;
        if (!((error == ENOENT || error == ENOTDIR) && m_requested.contains(mask)))
            skip(shownFolder(folder), true, unreadableFolder(error));
        return;
    }
    // Folders are told apart per name mask: a folder scanned for "*.mp3" still holds the "*.ogg"
    // files a second mask asks for. Masks that match the same names ("*.mp3" and "*.MP3", "*" and
    // "*.*") are one mask here, or a folder would be listed twice.
    FolderMarks &marks = m_marks[sameNamesKey(namePart)];
    struct stat folderStat;
    if (::fstat(fd, &folderStat) != 0) {
        skip(shownFolder(folder), true, unreadableFolder(errno));
        ::close(fd);
        return;
    }
    if (!marks.visited.insert({quint64(folderStat.st_dev), quint64(folderStat.st_ino)}).second) {
        ::close(fd);
        return;
    }
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        skip(shownFolder(folder), true, unreadableFolder(errno));
        ::close(fd);
        return;
    }
    // The native names of the folder, zero-terminated one after the other: one allocation, not
    // one per entry.
    QByteArray nativeNames;
    std::vector<Entry> entries;
    while (const dirent *item = ::readdir(dir)) {
        const char *name = item->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        // Only what can be a folder or a regular file is of interest.
        const unsigned char type = item->d_type;
        if (type != DT_REG && type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN)
            continue;
        const qsizetype length = qsizetype(std::strlen(name));
        const QByteArray native = QByteArray::fromRawData(name, length);
        QString decoded = QFile::decodeName(native);
        // Bytes that are not UTF-8 decode to U+FFFD; only then is the way back worth checking.
        const bool exact = !decoded.contains(QChar::ReplacementCharacter) || QFile::encodeName(decoded) == native;
        entries.push_back({std::move(decoded), nativeNames.size(), type, quint64(item->d_ino), exact});
        nativeNames.append(name, length + 1);
    }
    auto nativeName = [&](const Entry &entry) { return nativeNames.constData() + entry.nativeOffset; };
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        const int order = a.name.compare(b.name, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.name < b.name;
    });

    // Links and entries of unknown kind are looked up (following links): broken links and
    // anything that is neither a folder nor a regular file drop out.
    struct Kind
    {
        bool isFolder;
        bool isLink;
        quint64 device;
        quint64 inode;
    };
    auto kindOf = [&](const Entry &entry) -> std::optional<Kind> {
        const char *native = nativeName(entry);
        if (entry.type == DT_REG)
            return Kind {false, false, 0, 0};
        if (entry.type == DT_DIR)
            return Kind {true, false, 0, 0};
        struct stat st;
        if (::fstatat(fd, native, &st, 0) != 0)
            return std::nullopt;
        bool isLink = entry.type == DT_LNK;
        if (entry.type == DT_UNKNOWN) {
            struct stat own;
            isLink = ::fstatat(fd, native, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
        }
        if (S_ISDIR(st.st_mode))
            return Kind {true, isLink, quint64(st.st_dev), quint64(st.st_ino)};
        if (S_ISREG(st.st_mode))
            return Kind {false, isLink, 0, 0};
        return std::nullopt;
    };

    const NameMask nameMask(namePart);
    std::vector<std::optional<Kind>> kinds(entries.size());
    std::vector<bool> known(entries.size(), false);
    auto cachedKind = [&](size_t i) -> const std::optional<Kind> & {
        if (!known[i]) {
            kinds[i] = kindOf(entries[i]);
            known[i] = true;
        }
        return kinds[i];
    };

    bool stopped = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry &entry = entries[i];
        if (m_logging)
            log(prefix + QStringLiteral("file scan found ") + entry.name);
        if (m_cancelled) {
            m_running = false;
            stopped = true;
            break;
        }
        if (!nameMask.matches(entry.name))
            continue;
        const auto &kind = cachedKind(i);
        if (!kind)
            continue;
        if (!entry.exactName) {
            skip(folder + ShownFileName(nativeName(entry)), kind->isFolder, NameNotUtf8);
            continue;
        }
        const TSearchRec record(nativeFolder, entry.name, kind->isFolder, kind->isLink);
        if (kind->isFolder)
            FoundFolder(folder + entry.name, record);
        else
            FoundFile(folder + entry.name, record);
    }

    if (!stopped) {
        if (m_logging)
            log(prefix + QStringLiteral("folder scan started"));
        if (m_recursive) {
            // The real subfolders are claimed first, so that a link to a sibling is not followed
            // in its place.
            for (const Entry &entry : entries) {
                if (entry.type == DT_DIR)
                    marks.claimed.insert({quint64(folderStat.st_dev), entry.inode});
            }
            for (size_t i = 0; i < entries.size(); ++i) {
                if (m_cancelled) {
                    m_running = false;
                    break;
                }
                if (entries[i].type == DT_REG)
                    continue;
                const auto &kind = cachedKind(i);
                if (!kind || !kind->isFolder)
                    continue;
                // A folder no path can name is not entered; said once (above when it matched).
                if (!entries[i].exactName) {
                    if (!nameMask.matches(entries[i].name))
                        skip(folder + ShownFileName(nativeName(entries[i])), true, NameNotUtf8);
                    continue;
                }
                // The kernel's own trees list no music, and walking them may never end.
                if (isSystemFolder(folder + entries[i].name, kind->isLink))
                    continue;
                // A link to a folder this search has already scanned is not followed again.
                if (kind->isLink) {
                    const std::pair<quint64, quint64> target {kind->device, kind->inode};
                    if (marks.visited.count(target) || !marks.claimed.insert(target).second)
                        continue;
                }
                m_queue.append(folder + entries[i].name + u'/' + namePart);
            }
        }
    }
    ::closedir(dir);
}

void TFileFinder::FoundFile(const QString &name, const TSearchRec &entry)
{
    QString reported = name;
    if (!m_fullPaths) {
        const QString base = folderPart(m_baseFolder);
        if (m_relativePaths && !m_baseFolder.isEmpty() && name.startsWith(base))
            reported = name.sliced(base.size());
        else
            reported = name.sliced(name.lastIndexOf(u'/') + 1);
    }
    ++m_fileCount;
    m_currentName = reported;
    m_currentSearchRecord = entry;
    raise([this] { emit OnFileFound(m_currentName, m_currentSearchRecord); });
}

void TFileFinder::FoundFolder(const QString &name, const TSearchRec &entry)
{
    ++m_folderCount;
    m_currentName = m_fullPaths ? name : name.sliced(name.lastIndexOf(u'/') + 1);
    m_currentSearchRecord = entry;
    raise([this] { emit OnFolderFound(m_currentName, m_currentSearchRecord); });
}

// --- FindFiles -----------------------------------------------------------------------------------

void FindFiles(const QStringList &masks, QStringList &list, bool files, bool relativePaths, bool recursive,
    bool fullPaths, bool folders, QStringList *skipped)
{
    TFileFinderCollector collector;
    TFileFinder finder;
    finder.SetRecursive(recursive);
    finder.SetFullPaths(fullPaths);
    finder.SetRelativePaths(relativePaths);
    if (files)
        QObject::connect(&finder, &TFileFinder::OnFileFound, &collector, &TFileFinderCollector::AddFile);
    if (folders)
        QObject::connect(&finder, &TFileFinder::OnFolderFound, &collector, &TFileFinderCollector::AddFolder);
    if (skipped)
        QObject::connect(&finder, &TFileFinder::OnSkipped, &collector, &TFileFinderCollector::AddSkipped);
    finder.SetMaskList(masks);
    finder.Start();
    list.append(collector.Files);
    list.append(collector.Folders);
    if (skipped)
        skipped->append(collector.Skipped);
}

void FindFiles(const QString &mask, QStringList &list, bool files, bool relativePaths, bool recursive, bool fullPaths,
    bool folders, QStringList *skipped)
{
    FindFiles(QStringList {mask}, list, files, relativePaths, recursive, fullPaths, folders, skipped);
}
