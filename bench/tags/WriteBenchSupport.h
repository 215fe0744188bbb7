#pragma once

// What the tag writers' benchmarks share: timed passes over a folder of files, the bare durable
// copy a rewrite is measured against, and the comparison of medians.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace WriteBench {

constexpr int FileCount = 1000;

// FileCount files named 0000.<suffix>... in `dir`, with the content `content` gives for the index.
inline QStringList makeFolder(const QString &dir, const char *suffix, const std::function<QByteArray(int)> &content)
{
    QStringList paths;
    for (int i = 0; i < FileCount; ++i) {
        const QString path
            = QStringLiteral("%1/%2.%3").arg(dir).arg(i, 4, 10, QLatin1Char('0')).arg(QLatin1StringView(suffix));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content(i)) < 0) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(path));
            std::exit(1);
        }
        paths.append(path);
    }
    return paths;
}

inline std::vector<qint64> sizesOf(const QStringList &paths)
{
    std::vector<qint64> sizes;
    for (const QString &path : paths)
        sizes.push_back(QFileInfo(path).size());
    return sizes;
}

// One timed pass over all files. Dirty pages of earlier passes are written out first, so that
// their writeback is not charged to this pass.
inline double filesPerSecond(const QStringList &paths, const std::function<bool(const QString &)> &work)
{
    ::sync();
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : paths) {
        if (!work(path)) {
            std::fprintf(stderr, "failed: %s\n", qPrintable(path));
            std::exit(1);
        }
    }
    return paths.size() / (double(timer.nsecsElapsed()) / 1e9);
}

// What any writer must do for a change that does not fit, at the least: copy the whole file into
// a new one beside it, make the copy durable and rename it over the original.
inline bool bareDurableCopy(const QString &path)
{
    static std::vector<char> buffer(1 << 20);
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temp = target + ".copy";
    const int in = ::open(target.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = out >= 0;
    while (ok) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = ::write(out, buffer.data(), size_t(got)) == got;
    }
    ::close(in);
    ok = ok && ::fdatasync(out) == 0;
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    return ok && ::rename(temp.constData(), target.constData()) == 0;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A pair of passes in an order that alternates with the round, so that neither side always runs
// on a file system the other has just disturbed.
inline void timePair(int round, const std::function<double()> &first, const std::function<double()> &second,
    std::vector<double> &firstResults, std::vector<double> &secondResults)
{
    if (round % 2 == 0) {
        firstResults.push_back(first());
        secondResults.push_back(second());
    } else {
        secondResults.push_back(second());
        firstResults.push_back(first());
    }
}

inline void expectSizes(const QStringList &paths, const std::vector<qint64> &before, bool grown, const char *what)
{
    const std::vector<qint64> after = sizesOf(paths);
    for (size_t i = 0; i < after.size(); ++i) {
        if (grown ? after[i] <= before[i] : after[i] != before[i]) {
            std::fprintf(
                stderr, "%s: %s did not %s\n", what, qPrintable(paths[qsizetype(i)]), grown ? "grow" : "keep its size");
            std::exit(1);
        }
    }
}

} // namespace WriteBench
