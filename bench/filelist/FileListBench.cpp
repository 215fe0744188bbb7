// The folder-loading benchmark program, run by bench/filelist.sh.
//   filelist_bench make DIR   writes the tree of 10,000 tagged audio files (always the same bytes)
//   filelist_bench bare DIR   the bare reader: opens every audio file, reads its first 4 KiB and
//                             its last 128 bytes, closes it; prints how many files it read
//   filelist_bench load DIR   times the recursive load of DIR by TTaggedFileList, waiting and in
//                             the background (medians of 5 rounds)
//   filelist_bench cancel DIR starts a background load of DIR, cancels it once half the files are
//                             listed and reports how long the cancel took to take effect and the
//                             longest the owning thread went without handling its timer meanwhile
//
// The tree: 50 artist folders of 10 album folders of 20 tracks. Album slots 0-13 of every 20 are
// MP3 (70%), 14-16 FLAC (15%), 17-18 Ogg Vorbis (10%), 19 WAV (5%). MP3 files carry an ID3v2.3 or
// ID3v2.4 tag (alternating) written by TTagID3v2 and an ID3v1.1 record written by TTagID3v1; the
// even MP3 slots (half of the MP3 files) have a front cover of 60-120 KB. FLAC and Ogg files carry
// Vorbis comments, WAV files a LIST INFO chunk.
#include "AudioFiles.h"
#include "platform/MessageHooks.h"

#include "tags/TaggedFileList.h"
#include "tags/TaggedFileListEvents.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int Artists = 50;
constexpr int AlbumsPerArtist = 10;
constexpr int TracksPerAlbum = 20;

// A small fixed generator, so that every run writes the same tree on every machine.
class Random
{
public:
    explicit Random(quint64 seed)
        : m_state(seed)
    { }
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int below(int bound) { return int(next() % quint64(bound)); }
    QByteArray bytes(qsizetype count)
    {
        QByteArray result(count, Qt::Uninitialized);
        for (qsizetype i = 0; i < count; ++i)
            result[i] = char(next() >> 56);
        return result;
    }

private:
    quint64 m_state;
};

enum class Kind { Mp3, Flac, Ogg, Wav };

Kind kindOfSlot(int slot)
{
    if (slot < 14)
        return Kind::Mp3;
    if (slot < 17)
        return Kind::Flac;
    if (slot < 19)
        return Kind::Ogg;
    return Kind::Wav;
}

struct Genre
{
    const char *name;
    quint8 id3v1Index;
};
constexpr std::array<Genre, 6> Genres
    = {{{"Rock", 17}, {"Jazz", 8}, {"Pop", 13}, {"Classical", 32}, {"Electronic", 52}, {"Folk", 80}}};

const std::array<const char *, 8> Words
    = {"Nordlicht", "Harbour", "Señora", "Mørke", "Velvet", "Ça va", "Ember", "Żuraw"};

struct Track
{
    QString title;
    QString artist;
    QString album;
    QString comment;
    quint32 year;
    quint32 number;
    Genre genre;
    bool asciiOnly;
};

Track trackAt(int artist, int album, int number, bool asciiOnly)
{
    Random random(quint64(artist) << 32 | quint64(album) << 16 | quint64(number));
    auto word = [&]() {
        const char *w = Words[size_t(random.below(int(Words.size())))];
        return asciiOnly ? QString::fromUtf8(w).normalized(QString::NormalizationForm_KD).toLatin1().replace('?', "")
                         : QString::fromUtf8(w);
    };
    Track track;
    track.artist = QStringLiteral("%1 Ensemble %2").arg(word()).arg(artist);
    track.album = QStringLiteral("%1 of %2 (%3)").arg(word(), word()).arg(album);
    track.title = QStringLiteral("%1 %2 %3").arg(word(), word()).arg(number);
    track.comment = QStringLiteral("Session take %1").arg(random.below(1000));
    track.year = quint32(1965 + (artist * 7 + album * 3) % 58);
    track.number = quint32(number);
    track.genre = Genres[size_t((artist + album) % int(Genres.size()))];
    track.asciiOnly = asciiOnly;
    return track;
}

void appendLE16(QByteArray &out, quint32 value)
{
    out.append(char(value & 0xFF)).append(char(value >> 8 & 0xFF));
}
void appendLE32(QByteArray &out, quint32 value)
{
    appendLE16(out, value & 0xFFFF);
    appendLE16(out, value >> 16);
}
void appendBE32(QByteArray &out, quint32 value)
{
    out.append(char(value >> 24))
        .append(char(value >> 16 & 0xFF))
        .append(char(value >> 8 & 0xFF))
        .append(char(value & 0xFF));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A JPEG-looking picture: start-of-image and a JFIF header, noise, end-of-image.
QByteArray picture(Random &random, qsizetype size)
{
    static const char head[] = "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00";
    QByteArray bytes(head, sizeof head - 1);
    bytes += random.bytes(size - bytes.size() - 2);
    bytes += "\xFF\xD9";
    return bytes;
}

// MPEG-1 Layer III frames at 128 kbit/s, 44.1 kHz, stereo (417 bytes each), the first one holding
// a Xing header with the frame count.
QByteArray mpegFrames(int count)
{
    constexpr int FrameSize = 417;
    QByteArray frames;
    for (int i = 0; i < count; ++i) {
        QByteArray frame(FrameSize, '\0');
        frame[0] = char(0xFF);
        frame[1] = char(0xFB);
        frame[2] = char(0x90);
        frame[3] = char(0x00);
        if (i == 0) {
            QByteArray xing("Xing");
            appendBE32(xing, 1); // frame count present
            appendBE32(xing, quint32(count));
            frame.replace(36, xing.size(), xing);
        }
        frames += frame;
    }
    return frames;
}

bool writeMp3(const QString &path, const Track &track, int slot, const QString &cover, Random &random)
{
    TTagID3v2 id3v2;
    id3v2.AutoChangeTagToPreferredVersion((slot + int(track.number)) % 2 ? id3v24 : id3v23);
    id3v2.SetTitle(track.title);
    id3v2.SetArtist(track.artist);
    id3v2.SetAlbum(track.album);
    id3v2.SetYear(track.year);
    id3v2.SetTrackString(QStringLiteral("%1/%2").arg(track.number).arg(TracksPerAlbum));
    id3v2.SetGenreString(QString::fromLatin1(track.genre.name));
    id3v2.UpdateStringTag(QStringLiteral("TENC"), QStringLiteral("LAME 3.100"));
    TID3v2Text &comment = id3v2.Comments().Add();
    comment.SetLanguage("eng");
    comment.SetText(track.comment);
    if (!cover.isEmpty())
        id3v2.AddPictureFromFile(3, QStringLiteral("image/jpeg"), QString(), cover);

    // The file starts as an empty tag of the size of the real one plus some padding, followed by
    // the audio; the writer then saves in place, as into a file some other program tagged.
    const qsizetype tagSize = id3v2.BuildTag().size();
    if (tagSize == 0)
        return false;
    const qsizetype extent = tagSize + 256 + random.below(1792);
    QByteArray file("ID3\x03\x00\x00", 6);
    const quint32 body = quint32(extent - 10);
    for (int shift : {21, 14, 7, 0})
        file.append(char(body >> shift & 0x7F));
    file.append(QByteArray(extent - 10, '\0'));
    file += mpegFrames(8 + random.below(8));
    if (!writeFile(path, file) || !id3v2.SaveToFile(path)) {
        std::fprintf(stderr, "ID3v2: %s\n", qPrintable(id3v2.LastError()));
        return false;
    }

    TTagID3v1 id3v1;
    id3v1.SetTitle(track.title);
    id3v1.SetArtist(track.artist);
    id3v1.SetAlbum(track.album);
    id3v1.SetYear(track.year);
    id3v1.SetComment(track.comment);
    id3v1.SetTrackNo(track.number);
    id3v1.SetGenre(track.genre.id3v1Index);
    if (!id3v1.SaveToFile(path)) {
        std::fprintf(stderr, "ID3v1: %s\n", qPrintable(id3v1.LastError()));
        return false;
    }
    return true;
}

// The Vorbis comment block shared by FLAC and Ogg Vorbis (without the Ogg framing bit).
QByteArray vorbisComments(const Track &track, const char *vendor)
{
    const QList<QByteArray> fields = {
        "TITLE=" + track.title.toUtf8(),
        "ARTIST=" + track.artist.toUtf8(),
        "ALBUM=" + track.album.toUtf8(),
        "DATE=" + QByteArray::number(track.year),
        "TRACKNUMBER=" + QByteArray::number(track.number),
        "TRACKTOTAL=" + QByteArray::number(TracksPerAlbum),
        "GENRE=" + QByteArray(track.genre.name),
        "COMMENT=" + track.comment.toUtf8(),
    };
    QByteArray block;
    appendLE32(block, quint32(std::strlen(vendor)));
    block += vendor;
    appendLE32(block, quint32(fields.size()));
    for (const QByteArray &field : fields) {
        appendLE32(block, quint32(field.size()));
        block += field;
    }
    return block;
}

QByteArray flacFile(const Track &track, Random &random)
{
    constexpr quint32 SampleRate = 44100;
    const quint64 samples = SampleRate * quint64(2 + random.below(3));
    QByteArray file("fLaC");
    auto blockHeader = [&file](int type, bool last, qsizetype length) {
        file.append(char((last ? 0x80 : 0) | type));
        file.append(char(length >> 16 & 0xFF)).append(char(length >> 8 & 0xFF)).append(char(length & 0xFF));
    };
    blockHeader(0, false, 34);
    file.append("\x10\x00\x10\x00", 4); // block sizes 4096
    file.append("\x00\x00\x0E\x00\x30\x00", 6); // frame sizes
    // 20 bits sample rate, 3 bits channels - 1, 5 bits bits per sample - 1, 36 bits samples.
    appendBE32(file, SampleRate << 12 | 1 << 9 | 15 << 4 | quint32(samples >> 32));
    appendBE32(file, quint32(samples));
    file += random.bytes(16); // MD5
    const QByteArray comments = vorbisComments(track, "reference libFLAC 1.4.2 20221022");
    blockHeader(4, false, comments.size());
    file += comments;
    blockHeader(1, true, 1024);
    file += QByteArray(1024, '\0');
    file += "\xFF\xF8";
    file += random.bytes(8190);
    return file;
}

quint32 oggCrc(const QByteArray &page)
{
    static const auto table = [] {
        std::array<quint32, 256> t {};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 r = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                r = r & 0x80000000U ? r << 1 ^ 0x04C11DB7U : r << 1;
            t[i] = r;
        }
        return t;
    }();
    quint32 crc = 0;
    for (char c : page)
        crc = crc << 8 ^ table[(crc >> 24 ^ quint8(c)) & 0xFF];
    return crc;
}

// One Ogg page holding whole packets.
QByteArray oggPage(const QList<QByteArray> &packets, quint8 type, quint64 granule, quint32 sequence)
{
    QByteArray lacing;
    QByteArray body;
    for (const QByteArray &packet : packets) {
        for (qsizetype left = packet.size(); left >= 0; left -= 255)
            lacing.append(char(left >= 255 ? 255 : left));
        body += packet;
    }
    QByteArray page("OggS");
    page.append('\0').append(char(type));
    appendLE32(page, quint32(granule));
    appendLE32(page, quint32(granule >> 32));
    appendLE32(page, 0x4F524C54); // stream serial number
    appendLE32(page, sequence);
    appendLE32(page, 0); // CRC, filled in below
    page.append(char(lacing.size()));
    page += lacing;
    page += body;
    const quint32 crc = oggCrc(page);
    QByteArray crcBytes;
    appendLE32(crcBytes, crc);
    page.replace(22, 4, crcBytes);
    return page;
}

QByteArray oggVorbisFile(const Track &track, Random &random)
{
    constexpr quint32 SampleRate = 44100;
    QByteArray identification("\x01vorbis", 7);
    appendLE32(identification, 0); // version
    identification.append(char(2));
    appendLE32(identification, SampleRate);
    appendLE32(identification, 0);
    appendLE32(identification, 128000);
    appendLE32(identification, 0);
    identification.append(char(0xB8)).append(char(1));
    const QByteArray comments = QByteArray("\x03vorbis", 7)
        + vorbisComments(track, "Xiph.Org libVorbis I 20200704 (Reducing Environment)") + QByteArray(1, char(1));
    const QByteArray setup = QByteArray("\x05vorbis", 7) + random.bytes(3000);
    QList<QByteArray> audio;
    for (int i = 0; i < 12; ++i)
        audio.append(random.bytes(200 + random.below(400)));
    const quint64 samples = SampleRate * quint64(2 + random.below(3));
    return oggPage({identification}, 0x02, 0, 0) + oggPage({comments, setup}, 0, 0, 1)
        + oggPage(audio, 0x04, samples, 2);
}

QByteArray wavFile(const Track &track, Random &random)
{
    QByteArray info("INFO");
    auto entry = [&info](const char *id, const QByteArray &text) {
        QByteArray value = text + '\0';
        info += id;
        appendLE32(info, quint32(value.size()));
        if (value.size() % 2)
            value.append('\0');
        info += value;
    };
    entry("INAM", track.title.toLatin1());
    entry("IART", track.artist.toLatin1());
    entry("IPRD", track.album.toLatin1());
    entry("ICRD", QByteArray::number(track.year));
    entry("IGNR", track.genre.name);
    entry("ICMT", track.comment.toLatin1());
    entry("itrk", QByteArray::number(track.number));
    entry("IPRT", QByteArray::number(track.number)); // where TagLib looks for the track

    const QByteArray samples = random.bytes(44100);
    QByteArray body("WAVE");
    body += "fmt ";
    appendLE32(body, 16);
    appendLE16(body, 1); // PCM
    appendLE16(body, 2);
    appendLE32(body, 44100);
    appendLE32(body, 44100 * 4);
    appendLE16(body, 4);
    appendLE16(body, 16);
    body += "LIST";
    appendLE32(body, quint32(info.size()));
    body += info;
    body += "data";
    appendLE32(body, quint32(samples.size()));
    body += samples;
    QByteArray file("RIFF");
    appendLE32(file, quint32(body.size()));
    return file + body;
}

int makeTree(const QString &root)
{
    QDir dir(root);
    const QString covers = dir.filePath(QStringLiteral(".covers"));
    if (!dir.mkpath(covers))
        return 1;
    int written = 0;
    for (int artist = 0; artist < Artists; ++artist) {
        for (int album = 0; album < AlbumsPerArtist; ++album) {
            const int slot = (artist * AlbumsPerArtist + album) % 20;
            const Kind kind = kindOfSlot(slot);
            Random random(quint64(artist * AlbumsPerArtist + album) * 7919 + 17);
            const Track first = trackAt(artist, album, 1, kind == Kind::Wav);
            const QString folder
                = QStringLiteral("%1/%2/%3")
                      .arg(root, first.artist, QStringLiteral("%1 - %2").arg(first.year).arg(first.album));
            if (!dir.mkpath(folder))
                return 1;
            QString cover;
            if (kind == Kind::Mp3 && slot % 2 == 0) {
                cover = QStringLiteral("%1/%2-%3.jpg").arg(covers).arg(artist).arg(album);
                if (!writeFile(cover, picture(random, 60 * 1024 + random.below(60 * 1024 + 1))))
                    return 1;
            }
            for (int number = 1; number <= TracksPerAlbum; ++number) {
                Track track = trackAt(artist, album, number, kind == Kind::Wav);
                track.artist = first.artist;
                track.album = first.album;
                track.year = first.year;
                const QString base
                    = QStringLiteral("%1/%2 %3").arg(folder).arg(number, 2, 10, QLatin1Char('0')).arg(track.title);
                bool ok = false;
                switch (kind) {
                case Kind::Mp3:
                    ok = writeMp3(base + QStringLiteral(".mp3"), track, slot, cover, random);
                    break;
                case Kind::Flac:
                    ok = writeFile(base + QStringLiteral(".flac"), flacFile(track, random));
                    break;
                case Kind::Ogg:
                    ok = writeFile(base + QStringLiteral(".ogg"), oggVorbisFile(track, random));
                    break;
                case Kind::Wav:
                    ok = writeFile(base + QStringLiteral(".wav"), wavFile(track, random));
                    break;
                }
                if (!ok) {
                    std::fprintf(stderr, "could not write %s\n", qPrintable(base));
                    return 1;
                }
                ++written;
            }
        }
    }
    QDir(covers).removeRecursively();
    std::printf("%d\n", written);
    return 0;
}

// What any reader of a folder of tagged files must at least do: open each file, read the start
// (where ID3v2, FLAC, Ogg and RIFF headers are) and the end (where ID3v1 is), close it.
int bareRead(const char *root)
{
    int read = 0;
    char head[4096];
    char tail[128];
    for (const std::string &path : FileListBench::audioFiles(root)) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info;
        if (::fstat(fd, &info) == 0 && ::read(fd, head, sizeof head) > 0
            && ::pread(fd, tail, sizeof tail, info.st_size > 128 ? info.st_size - 128 : 0) > 0)
            ++read;
        ::close(fd);
    }
    std::printf("%d\n", read);
    return 0;
}

// A list as the window makes it, its databases in a folder of their own, loading recursively and
// answering no questions.
struct BenchList
{
    QTemporaryDir databases;
    TTaggedFileList list {databases.path()};

    BenchList() { list.Recursive = true; }
    // Runs the event loop until the background load has finished.
    void waitForLoad()
    {
        QEventLoop loop;
        QObject::connect(list.Events(), &TTaggedFileListEvents::LoadFinished, &loop, &QEventLoop::quit);
        if (list.Loading())
            loop.exec();
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

int timeLoads(const QString &root)
{
    constexpr int Rounds = 5;
    std::vector<double> waiting;
    std::vector<double> background;
    for (int round = 0; round < Rounds; ++round) {
        // Fresh lists: emptying the last load's files is no part of the next load.
        BenchList first;
        QElapsedTimer timer;
        timer.start();
        first.list.LoadFromPath(root);
        waiting.push_back(msSince(timer));
        BenchList second;
        timer.restart();
        second.list.StartLoadFromPath(root);
        second.waitForLoad();
        background.push_back(msSince(timer));
        if (second.list.Count() != first.list.Count()) {
            std::fprintf(stderr, "the background load listed %d files, the waiting one %d\n", second.list.Count(),
                first.list.Count());
            return 1;
        }
    }
    std::printf("load: medians of %d rounds: waiting %.1f ms, background %.1f ms\n", Rounds, median(waiting),
        median(background));
    return 0;
}

int timeCancel(const QString &root)
{
    constexpr int Rounds = 5;
    int total = 0;
    {
        BenchList bench;
        bench.list.LoadFromPath(root);
        total = bench.list.Count();
    }
    std::vector<double> cancels;
    std::vector<double> stalls;
    for (int round = 0; round < Rounds; ++round) {
        BenchList bench;
        // The user: looks every millisecond and cancels once half the files are listed.
        QTimer user;
        user.setInterval(1);
        QElapsedTimer sinceTick;
        double longestStall = 0;
        double cancelTook = -1;
        int listedAtCancel = 0;
        QObject::connect(&user, &QTimer::timeout, [&] {
            longestStall = std::max(longestStall, msSince(sinceTick));
            sinceTick.restart();
            if (bench.list.Count() < total / 2 || !bench.list.Loading())
                return;
            listedAtCancel = bench.list.Count();
            QElapsedTimer cancel;
            cancel.start();
            bench.list.CancelLoad();
            cancelTook = msSince(cancel);
        });
        bench.list.StartLoadFromPath(root);
        sinceTick.start();
        user.start();
        bench.waitForLoad();
        user.stop();
        if (cancelTook < 0 || bench.list.Count() != listedAtCancel || listedAtCancel >= total) {
            std::fprintf(stderr, "round %d: the load was not cancelled midway (%d of %d files listed)\n", round,
                bench.list.Count(), total);
            return 1;
        }
        std::printf("round %d: cancelled with %d of %d files listed; the cancel took %.2f ms; longest stall of the "
                    "owning thread %.1f ms\n",
            round, listedAtCancel, total, cancelTook, longestStall);
        cancels.push_back(cancelTook);
        stalls.push_back(longestStall);
    }
    std::printf("cancel: median %.2f ms, at most %.2f ms (goal <= 50 ms); longest stall median %.1f ms\n",
        median(cancels), *std::max_element(cancels.begin(), cancels.end()), median(stalls));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "make") == 0) {
        // The tree's names hold letters the ID3v1 code page lacks on purpose: its "?" warnings
        // would only drown the benchmark's output.
        const MessageHooks::TScopedHooks quiet(
            {.showMessage = [](MessageHooks::TMessageKind kind, const QString &text) {
                if (kind != MessageHooks::TMessageKind::Warning)
                    std::fprintf(stderr, "%s\n", qPrintable(text));
            }});
        return makeTree(QFile::decodeName(argv[2]));
    }
    if (argc == 3 && std::strcmp(argv[1], "bare") == 0)
        return bareRead(argv[2]);
    if (argc == 3 && (std::strcmp(argv[1], "load") == 0 || std::strcmp(argv[1], "cancel") == 0)) {
        const QCoreApplication application(argc, argv);
        const QString root = QFile::decodeName(argv[2]);
        const MessageHooks::TScopedHooks quiet({.showMessage = [](MessageHooks::TMessageKind, const QString &) {}});
        return std::strcmp(argv[1], "load") == 0 ? timeLoads(root) : timeCancel(root);
    }
    std::fprintf(stderr, "usage: filelist_bench make DIR | bare DIR | load DIR | cancel DIR\n");
    return 2;
}
