#pragma once

// What the tag writers' benchmarks share: timed passes over a folder of files, the bare durable
// copy a rewrite is measured against, and the comparison of medians.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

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

// One writer's benchmark: `rounds` (argument 1, default 5) of saving a title into FileCount files
// of `audio KB` (argument 2, default 400) in place, against a bare in-place rewrite, and of a
// save that must grow the file, against a bare durable copy. Exits 2 when a goal is missed.
struct WriterBenchmark
{
    const char *name; // "flac", also the files' suffix and the folder's name
    const char *suffix;
    // A file with `padding` bytes of room for the tag and `audioSize` bytes of audio.
    std::function<QByteArray(int index, int padding, int audioSize)> file;
    std::function<bool(const QString &path, const QString &title)> saveTitle;
    std::function<bool(const QString &path)> bareInPlace;
    // A title that outgrows the room the last round's save left.
    std::function<QString(int round)> growingTitle;
};

inline int runWriterBenchmark(int argc, char **argv, const WriterBenchmark &bench)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int audioSize = (argc > 2 ? std::max(1, std::atoi(argv[2])) : 400) * 1024;

    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-%1-XXXXXX").arg(QLatin1StringView(bench.name)));
    QDir().mkpath(dir.filePath("pad"));
    QDir().mkpath(dir.filePath("grow"));
    const QStringList padded
        = makeFolder(dir.filePath("pad"), bench.suffix, [&](int i) { return bench.file(i, 4096, audioSize); });
    const QStringList tight
        = makeFolder(dir.filePath("grow"), bench.suffix, [&](int i) { return bench.file(i, 0, audioSize); });

    std::vector<double> inPlace, bareInPlaceRate, growing, bareCopyRate;
    for (int round = 0; round < rounds; ++round) {
        const std::vector<qint64> paddedSizes = sizesOf(padded);
        timePair(
            round,
            [&] {
                const QString title = QStringLiteral("New title %1").arg(round);
                return filesPerSecond(padded, [&](const QString &p) { return bench.saveTitle(p, title); });
            },
            [&] { return filesPerSecond(padded, bench.bareInPlace); }, inPlace, bareInPlaceRate);
        expectSizes(padded, paddedSizes, false, "in place");

        const std::vector<qint64> tightSizes = sizesOf(tight);
        timePair(
            round,
            [&] {
                const QString title = bench.growingTitle(round);
                return filesPerSecond(tight, [&](const QString &p) { return bench.saveTitle(p, title); });
            },
            [&] { return filesPerSecond(tight, bareDurableCopy); }, growing, bareCopyRate);
        expectSizes(tight, tightSizes, true, "growing");

        std::printf("round %d: in place %.0f, bare rewrite %.0f; growing %.0f, bare durable copy %.0f files/s\n",
            round + 1, inPlace.back(), bareInPlaceRate.back(), growing.back(), bareCopyRate.back());
        std::fflush(stdout);
    }

    const double a = median(inPlace), b = median(bareInPlaceRate), c = median(growing), d = median(bareCopyRate);
    std::printf("medians of %d rounds, %d files of %d KB audio each:\n", rounds, FileCount, audioSize / 1024);
    std::printf("%s save in place: %.0f files/s, bare in-place rewrite %.0f files/s (ratio %.2f, target <= 2)\n",
        bench.name, a, b, b / a);
    std::printf("%s save growing: %.0f files/s, bare durable copy %.0f files/s (ratio %.2f, target <= 1.5)\n",
        bench.name, c, d, d / c);
    return b / a <= 2 && d / c <= 1.5 ? 0 : 2;
}

} // namespace WriteBench
