// The background folder load and the signals a view follows the list by.
#include "AudioFixtures.h"
#include "TaggedFileListFixture.h"
#include "common/TestSupport.h"
#include "platform/Exceptions.h"
#include "platform/MessageHooks.h"
#include "tags/TaggedFileListEvents.h"
#include "tags/TaggedFileLoad.h"
#include "tags/id3v1/TagID3v1.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace AudioFixtures;

namespace {

class TaggedFileListAsyncTest : public TaggedFileListTest
{
protected:
    TaggedFileListAsyncTest()
    {
        static int argc = 1;
        static char name[] = "tags_file_tests";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

    // Runs the event loop until the running load has finished.
    void waitForLoad(TTaggedFileList &list)
    {
        QEventLoop loop;
        QObject::connect(list.Events(), &TTaggedFileListEvents::LoadFinished, &loop, &QEventLoop::quit);
        if (list.Loading())
            loop.exec();
    }

    // Everything a load shows: the progress calls, the files (with how they were reached) and the
    // problems.
    QStringList watchLoad(const std::function<void()> &load)
    {
        QStringList seen;
        m_list.OnTagLoadProgress = [&](int current, int max, const QString &name) {
            seen << QStringLiteral("%1/%2 %3").arg(current).arg(max).arg(name);
        };
        load();
        waitForLoad(m_list);
        m_list.OnTagLoadProgress = nullptr;
        for (int i = 0; i < m_list.Count(); ++i)
            seen << m_list.Item(i).Filename() + (m_list.Item(i).ReachedThroughLink() ? " (linked)" : "") + u' '
                    + m_list.Item(i).TagID3v2().GetTitle();
        return seen + m_list.LoadProblems();
    }

    // The ranges FilesAdded gave, joined: "0-4" for five single additions in order.
    static QString addedRange(const QSignalSpy &added)
    {
        int next = 0;
        for (const QList<QVariant> &signal : added) {
            if (signal.at(0).toInt() != next)
                return QStringLiteral("gap at %1").arg(next);
            next = signal.at(1).toInt() + 1;
        }
        return QStringLiteral("0-%1").arg(next - 1);
    }
};

// The background load lists what the waiting load lists, in the same order, with the same
// progress calls and the same problems: files of several types, a file reached through a link,
// another name of the same file, and a link to a file that cannot be read.
TEST_F(TaggedFileListAsyncTest, DeliversWhatTheWaitingLoadDelivers)
{
    const QByteArray dir = QFile::encodeName(m_dir.path());
    const TestSupport::NativeTreeRemover removeAll {dir};
    auto song = [](const QByteArray &title) { return id3v23Tag({{"TIT2", title}}) + mpegFrames(); };
    make(QStringLiteral("d/b.mp3"), song("B"));
    make(QStringLiteral("d/a.ogg"), "OggS nothing");
    make(QStringLiteral("d/c.wav"), waveFile("c"));
    make(QStringLiteral("d/sub/e.mp3"), song("E"));
    make(QStringLiteral("real.mp3"), song("Real"));
    ASSERT_EQ(::symlink("../real.mp3", dir + "/d/link.mp3"), 0);
    ASSERT_EQ(::symlink("e.mp3", dir + "/d/sub/again.mp3"), 0);
    TestSupport::writeNativeFile(dir + "/caf\xE9.mp3", song("Cafe"));
    ASSERT_EQ(::symlink("../caf\xE9.mp3", dir + "/d/bad.mp3"), 0);
    MessageHooks::TScopedHooks quiet({[](MessageHooks::TMessageKind, const QString &) {}, {}, {}});
    m_list.Recursive = true;
    const QString folder = m_dir.filePath(QStringLiteral("d"));

    const QStringList waiting = watchLoad([&] { m_list.LoadFromPath(folder); });
    ASSERT_EQ(m_list.Count(), 5); // b, real (linked), e (linked: again.mp3 comes first), a, c
    ASSERT_EQ(m_list.LoadProblems().size(), 1);
    for (const unsigned threads : {1u, 3u}) {
        m_list.LoadThreads = threads;
        EXPECT_EQ(watchLoad([&] { m_list.StartLoadFromPath(folder); }), waiting) << threads;
    }
    const QString mask = folder + QStringLiteral("/*.mp3");
    EXPECT_EQ(
        watchLoad([&] { m_list.StartLoadFromFilemask(mask); }), watchLoad([&] { m_list.LoadFromFilemask(mask); }));
}

// A question about unknown artist data runs a nested event loop in the window (a message box): the
// files read meanwhile wait until it is answered, so the questions and the files come in the
// order the waiting load gives them, and none joins the list under an open question.
TEST_F(TaggedFileListAsyncTest, FilesWaitWhileAQuestionIsOpen)
{
    for (int i = 0; i < 30; ++i) {
        const QByteArray artist = "Artist " + QByteArray::number(i);
        make(QStringLiteral("%1.mp3").arg(i, 2, 10, QLatin1Char('0')),
            id3v23Tag({{"TPE1", artist}, {"WOAR", "http://x.example/" + artist}}) + mpegFrames());
    }
    auto load = [&](const std::function<void()> &start) {
        QStringList asked;
        m_list.OnUnknownArtistURLDetected = [&](const QString &, const QString &, const QString &artist, bool &) {
            const int listed = m_list.Count();
            QEventLoop box;
            QTimer::singleShot(2, &box, &QEventLoop::quit);
            box.exec();
            EXPECT_EQ(m_list.Count(), listed) << artist.toStdString();
            asked << QStringLiteral("%1 asked with %2 listed").arg(artist).arg(listed);
        };
        start();
        waitForLoad(m_list);
        return asked + names();
    };
    const QStringList waiting = load([&] { m_list.LoadFromPath(m_dir.path()); });
    ASSERT_EQ(waiting.size(), 60);
    EXPECT_EQ(load([&] { m_list.StartLoadFromPath(m_dir.path()); }), waiting);
}

// A load cancelled midway keeps a consistent list: exactly the files handed over, in list order, a
// prefix of the full load, each read, none twice, each announced once; nothing joins afterwards.
TEST_F(TaggedFileListAsyncTest, CancelledMidwayKeepsAPrefixOfTheFullLoad)
{
    constexpr int Files = 3000;
    for (int i = 0; i < Files; ++i)
        make(QStringLiteral("d%1/%2.mp3").arg(i % 10).arg(i, 4, 10, QLatin1Char('0')),
            id3v23Tag({{"TIT2", "T" + QByteArray::number(i)}}) + mpegFrames(1));
    m_list.Recursive = true;
    m_list.LoadFromPath(m_dir.path());
    ASSERT_EQ(m_list.Count(), Files);
    const QStringList full = names();

    // Cancelled from a view's slot as the 1000th file is added, and from the progress handler as
    // the 1000th file comes (that file then stays out).
    for (const bool fromProgress : {false, true}) {
        SCOPED_TRACE(fromProgress ? "from progress" : "from added");
        QSignalSpy added(m_list.Events(), &TTaggedFileListEvents::FilesAdded);
        QSignalSpy finished(m_list.Events(), &TTaggedFileListEvents::LoadFinished);
        QMetaObject::Connection cancelOnAdd;
        if (fromProgress) {
            m_list.OnTagLoadProgress = [&](int current, int, const QString &) {
                if (current == 999)
                    m_list.CancelLoad();
            };
        } else {
            cancelOnAdd = QObject::connect(m_list.Events(), &TTaggedFileListEvents::FilesAdded, [&](int, int last) {
                if (last == 999)
                    m_list.CancelLoad();
            });
        }
        m_list.LoadThreads = 4;
        m_list.StartLoadFromPath(m_dir.path());
        waitForLoad(m_list);
        QObject::disconnect(cancelOnAdd);
        m_list.OnTagLoadProgress = nullptr;
        // Whatever the threads had read and posted before the cancel is dropped, not listed.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();

        ASSERT_EQ(finished.size(), 1);
        EXPECT_TRUE(finished.first().at(0).toBool());
        EXPECT_FALSE(m_list.Loading());
        ASSERT_EQ(m_list.Count(), fromProgress ? 999 : 1000);
        EXPECT_EQ(names(), full.mid(0, m_list.Count()));
        EXPECT_EQ(addedRange(added), QStringLiteral("0-%1").arg(m_list.Count() - 1));
        QSet<QString> distinct;
        for (int i = 0; i < m_list.Count(); ++i) {
            const TTaggedFile &file = m_list.Item(i);
            distinct.insert(file.Filename());
            EXPECT_TRUE(file.ReadError().isEmpty()) << i;
            EXPECT_EQ(file.TagID3v2().GetTitle(), QStringLiteral("T%1").arg(file.FilenameOnly().left(4).toInt())) << i;
        }
        EXPECT_EQ(distinct.size(), m_list.Count());
    }
    // The list takes the next load at once.
    m_list.StartLoadFromPath(m_dir.path());
    waitForLoad(m_list);
    EXPECT_EQ(names(), full);
}

// What a load hands over, as lines.
class RecordingReceiver : public TLoadReceiver
{
public:
    QStringList calls;
    void SearchProblems(const QStringList &problems) override { calls << "problems " + problems.join(u','); }
    void FileRead(TLoadedFile file) override { calls << QStringLiteral("%1/%2").arg(file.index).arg(file.total); }
    void RunDone(int total) override { calls << QStringLiteral("done %1").arg(total); }
};

// A stop asked for before the walk begins is not lost when the finder starts: the walk ends at
// its first folder, before it meets anything it would report.
TEST_F(TaggedFileListAsyncTest, AStopBeforeTheWalkEndsItAtOnce)
{
    const QByteArray dir = QFile::encodeName(m_dir.path());
    const TestSupport::NativeTreeRemover removeAll {dir};
    make(QStringLiteral("a.mp3"));
    TestSupport::writeNativeFile(dir + "/caf\xE9.mp3", mpegFrames());
    const TLoadRequest request {m_dir.path() + QStringLiteral("/*"), m_dir.path() + u'/', true, 2, true, &m_list};

    RecordingReceiver all;
    EXPECT_TRUE(RunLoad(request, all));
    ASSERT_EQ(all.calls.size(), 6);
    EXPECT_TRUE(all.calls.first().startsWith("problems ")) << all.calls.first().toStdString();
    EXPECT_EQ(all.calls.mid(1), QStringList({"0/1", "done 1", "done 0", "done 0", "done 0"}));

    std::stop_source stop;
    stop.request_stop();
    RecordingReceiver none;
    EXPECT_FALSE(RunLoad(request, none, stop.get_token()));
    EXPECT_EQ(none.calls, QStringList());
}

// A load can be stopped or dropped at any moment, even before its search is under way: nothing is
// listed twice and nothing is left running or dangling (the sanitizer build runs this too).
TEST_F(TaggedFileListAsyncTest, CancelOrDestroyAtOnce)
{
    for (int i = 0; i < 300; ++i)
        make(QStringLiteral("d%1/%2.mp3").arg(i % 30).arg(i));
    for (int round = 0; round < 5; ++round) {
        m_list.Recursive = true;
        m_list.StartLoadFromPath(m_dir.path());
        EXPECT_TRUE(m_list.Loading());
        m_list.CancelLoad();
        EXPECT_FALSE(m_list.Loading());
        QCoreApplication::processEvents();
        const int kept = m_list.Count();
        EXPECT_LE(kept, 300);
        QCoreApplication::processEvents();
        EXPECT_EQ(m_list.Count(), kept);

        auto dropped = std::make_unique<TTaggedFileList>(m_databases.path());
        dropped->Recursive = true;
        dropped->StartLoadFromPath(m_dir.path());
        dropped.reset();
        QCoreApplication::processEvents();
    }
}

// The signals a view follows: files added, cleared, changed (by the list's own edits, a save and an
// announced edit), re-ordered, saved with their outcome; while a background load runs, what would
// change the list under it is refused.
TEST_F(TaggedFileListAsyncTest, SignalsTellAViewWhatChanged)
{
    for (const char *name : {"c.mp3", "a.mp3", "b.mp3", "d.mp3"})
        make(QString::fromLatin1(name));
    TTaggedFileListEvents &events = *m_list.Events();
    QSignalSpy added(&events, &TTaggedFileListEvents::FilesAdded);
    QSignalSpy cleared(&events, &TTaggedFileListEvents::FilesCleared);
    QSignalSpy changed(&events, &TTaggedFileListEvents::FilesChanged);
    QSignalSpy reordered(&events, &TTaggedFileListEvents::FilesReordered);
    QSignalSpy saveProgress(&events, &TTaggedFileListEvents::SaveProgress);
    QSignalSpy saved(&events, &TTaggedFileListEvents::FileSaved);
    QSignalSpy loadProgress(&events, &TTaggedFileListEvents::LoadProgress);
    QSignalSpy finished(&events, &TTaggedFileListEvents::LoadFinished);
    auto taken = [](QSignalSpy &spy) {
        QStringList lines;
        for (const QList<QVariant> &signal : spy) {
            QStringList arguments;
            for (const QVariant &argument : signal)
                arguments << argument.toString();
            lines << arguments.join(u' ');
        }
        spy.clear();
        return lines;
    };

    m_list.LoadFromPath(m_dir.path());
    EXPECT_EQ(taken(cleared).size(), 1);
    EXPECT_EQ(taken(added), QStringList({"0 0", "1 1", "2 2", "3 3"}));
    EXPECT_EQ(taken(loadProgress).size(), 4 + 1 + 1 + 1 + 1);
    EXPECT_EQ(taken(finished), QStringList({"false"}));

    m_list.SortFilename();
    EXPECT_EQ(taken(reordered).size(), 1);
    EXPECT_EQ(names(), QStringList({"a.mp3", "b.mp3", "c.mp3", "d.mp3"}));

    m_list.OnTaggedFileSelect = [](int index, bool &selected) { selected = index != 2; };
    m_list.SetID3v1Field(qdfArtist, QStringLiteral("X"), true);
    EXPECT_EQ(taken(changed), QStringList({"0 1", "3 3"}));
    m_list.NotifyFileChanged(2);
    EXPECT_EQ(taken(changed), QStringList({"2 2"}));
    onlyTrackCounts();
    m_list.AutoCorrect();
    EXPECT_EQ(taken(changed), QStringList({"0 3"}));

    // Three of the four files changed; the file of the last one is gone, so its save fails.
    for (int i = 0; i < 4; ++i)
        m_list.Item(i).TagID3v1().SetTitle(QStringLiteral("Saved"));
    for (int i = 0; i < 4; ++i)
        m_list.Item(i).TagID3v1().SetChanged(i != 1);
    ASSERT_TRUE(QFile::remove(m_dir.filePath(QStringLiteral("d.mp3"))));
    m_list.SaveChanges();
    const QString dir = m_dir.path() + u'/';
    EXPECT_EQ(taken(saveProgress),
        QStringList(
            {"0 4 " + dir + "a.mp3", "1 4 " + dir + "b.mp3", "2 4 " + dir + "c.mp3", "3 4 " + dir + "d.mp3", "4 4 "}));
    EXPECT_EQ(taken(changed), QStringList({"0 0", "2 2", "3 3"}));
    const QStringList outcomes = taken(saved);
    ASSERT_EQ(outcomes.size(), 4);
    EXPECT_EQ(outcomes.mid(0, 3), QStringList({"0 true ", "1 true ", "2 true "}));
    EXPECT_TRUE(outcomes[3].startsWith("3 false ID3v1: ")) << outcomes[3].toStdString();
    EXPECT_EQ(m_list.Item(3).Errors().join(u'\n'), outcomes[3].mid(QStringLiteral("3 false ").size()));
    EXPECT_TRUE(taken(loadProgress).isEmpty()); // a save is no load

    // While a background load runs, the list refuses changes under it.
    m_list.StartLoadFromPath(m_dir.path());
    for (const auto &change :
        std::initializer_list<std::function<void()>> {[&] { m_list.Clear(); }, [&] { m_list.SaveChanges(); },
            [&] { m_list.SortFilename(); }, [&] { m_list.Add(); }, [&] { m_list.LoadFromPath(m_dir.path()); },
            [&] { m_list.StartLoadFromPath(m_dir.path()); }, [&] { m_list.RemoveEmptyFolders(); }})
        EXPECT_THROW(change(), Exception);
    waitForLoad(m_list);
    EXPECT_EQ(names(), QStringList({"a.mp3", "b.mp3", "c.mp3"}));
    EXPECT_EQ(taken(finished), QStringList({"false"}));
    m_list.Add();
    EXPECT_EQ(taken(added).last(), QStringLiteral("3 3"));
    m_list.Clear();
    EXPECT_EQ(taken(cleared).size(), 2); // the load's and this one
}

// A handler may cancel the load it is called from, but the delivery it runs in still holds the
// file in hand: what would change the list (emptying it, a new load) is refused until the
// delivery has returned, so nothing is freed under it and no file of the cancelled load joins the
// next one.
TEST_F(TaggedFileListAsyncTest, ChangesFromInsideADeliveryAreRefusedEvenAfterACancel)
{
    for (int i = 0; i < 10; ++i) {
        const QByteArray artist = "Artist " + QByteArray::number(i);
        make(QStringLiteral("a/%1.mp3").arg(i, 2, 10, QLatin1Char('0')),
            id3v23Tag({{"TPE1", artist}, {"WOAR", "http://x.example/" + artist}}) + mpegFrames());
    }
    for (const char *name : {"b/x.mp3", "b/y.mp3"})
        make(QString::fromLatin1(name));
    const QString a = m_dir.filePath(QStringLiteral("a"));
    const QString b = m_dir.filePath(QStringLiteral("b"));
    auto tryChange = [&](const std::function<void()> &change) {
        try {
            change();
            return false;
        } catch (const Exception &) {
            return true;
        }
    };
    struct Case
    {
        const char *name;
        // Installs the handler that cancels and changes the list; returns its connection, if any.
        std::function<QMetaObject::Connection(bool &refused)> arm;
        int kept;
    };
    const Case cases[] = {
        {"a view empties the list as the sixth file is added",
            [&](bool &refused) {
                return QObject::connect(m_list.Events(), &TTaggedFileListEvents::FilesAdded, [&](int, int last) {
                    if (last == 5) {
                        m_list.CancelLoad();
                        refused = tryChange([&] { m_list.Clear(); });
                    }
                });
            },
            6},
        {"the progress handler opens another folder before the fourth file",
            [&](bool &refused) {
                m_list.OnTagLoadProgress = [&](int current, int, const QString &) {
                    if (current == 3) {
                        m_list.CancelLoad();
                        refused = tryChange([&] { m_list.StartLoadFromPath(b); });
                    }
                };
                return QMetaObject::Connection();
            },
            3},
        {"a view opens another folder on the progress signal",
            [&](bool &refused) {
                return QObject::connect(m_list.Events(), &TTaggedFileListEvents::LoadProgress, [&](int current) {
                    if (current == 3) {
                        m_list.CancelLoad();
                        refused = tryChange([&] { m_list.StartLoadFromPath(b); });
                    }
                });
            },
            3},
        {"the user cancels and empties the list while asked about the sixth file",
            [&](bool &refused) {
                m_list.OnUnknownArtistURLDetected
                    = [&](const QString &, const QString &, const QString &artist, bool &) {
                          if (artist == QStringLiteral("Artist 5")) {
                              m_list.CancelLoad();
                              refused = tryChange([&] { m_list.Clear(); });
                          }
                      };
                return QMetaObject::Connection();
            },
            6},
    };
    QStringList full;
    for (int i = 0; i < 10; ++i)
        full << QStringLiteral("a/%1.mp3").arg(i, 2, 10, QLatin1Char('0'));
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        bool refused = false;
        const QMetaObject::Connection connection = test.arm(refused);
        m_list.StartLoadFromPath(a);
        waitForLoad(m_list);
        QCoreApplication::processEvents();
        QObject::disconnect(connection);
        m_list.OnTagLoadProgress = nullptr;
        m_list.OnUnknownArtistURLDetected = nullptr;

        EXPECT_TRUE(refused);
        EXPECT_FALSE(m_list.Loading());
        EXPECT_EQ(names(), full.mid(0, test.kept));
        // Once the delivery has returned, the list takes the next load.
        m_list.StartLoadFromPath(b);
        waitForLoad(m_list);
        EXPECT_EQ(names(), QStringList({"b/x.mp3", "b/y.mp3"}));
    }
}

// A save runs through the listed files by index: a slot of its signals that would empty, sort or
// reload the list is refused, and the save goes on over the same files.
TEST_F(TaggedFileListAsyncTest, ASaveRefusesChangesToTheListFromItsSignals)
{
    for (const char *name : {"c.mp3", "a.mp3", "b.mp3", "d.mp3"})
        make(QString::fromLatin1(name));
    m_list.LoadFromPath(m_dir.path());
    const QStringList listed = names();
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"Clear", [&] { m_list.Clear(); }},
        {"Sort", [&] { m_list.SortFilename(); }},
        {"Add", [&] { m_list.Add(); }},
        {"AutoCorrect", [&] { m_list.AutoCorrect(); }},
        {"StartLoadFromPath", [&] { m_list.StartLoadFromPath(m_dir.path()); }},
        {"SaveChanges", [&] { m_list.SaveChanges(); }},
    };
    for (const auto &[operation, change] : changes) {
        SCOPED_TRACE(operation);
        for (int i = 0; i < m_list.Count(); ++i)
            m_list.Item(i).TagID3v1().SetTitle(QStringLiteral("Saved ") + QLatin1StringView(operation));
        QString refusal;
        const QMetaObject::Connection connection = QObject::connect(
            m_list.Events(), &TTaggedFileListEvents::SaveProgress, [&](int current, int, const QString &) {
                if (current != 1)
                    return;
                try {
                    change();
                } catch (const Exception &error) {
                    refusal = error.message();
                }
            });
        QSignalSpy saved(m_list.Events(), &TTaggedFileListEvents::FileSaved);
        m_list.SaveChanges();
        QObject::disconnect(connection);

        EXPECT_EQ(refusal,
            QStringLiteral("TTaggedFileList.%1: not possible while the files are being saved.")
                .arg(QLatin1StringView(operation)));
        EXPECT_EQ(names(), listed);
        ASSERT_EQ(saved.size(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(saved[i].at(0).toInt(), i);
            EXPECT_TRUE(saved[i].at(1).toBool()) << i;
            EXPECT_FALSE(m_list.Item(i).TagOrFileChanged()) << i;
        }
    }
    m_list.Clear();
    EXPECT_EQ(m_list.Count(), 0);
}

// A second name of a listed file that is a link marks the listed entry as reached through a link,
// and the views hear of it; a waiting load that a handler ends with an exception still ends with
// LoadFinished, as every load does.
TEST_F(TaggedFileListAsyncTest, WaitingLoadTellsOfLinkedNamesAndOfItsEnd)
{
    make(QStringLiteral("a.mp3"));
    ASSERT_EQ(::symlink("a.mp3", QFile::encodeName(m_dir.filePath(QStringLiteral("b.mp3")))), 0);
    QSignalSpy changed(m_list.Events(), &TTaggedFileListEvents::FilesChanged);
    QSignalSpy failed(m_list.Events(), &TTaggedFileListEvents::LoadFailed);
    QSignalSpy finished(m_list.Events(), &TTaggedFileListEvents::LoadFinished);

    m_list.LoadFromPath(m_dir.path());
    ASSERT_EQ(names(), QStringList({"a.mp3"}));
    EXPECT_TRUE(m_list.Item(0).ReachedThroughLink());
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0], QVariantList({0, 0}));
    EXPECT_EQ(finished.size(), 1);

    finished.clear();
    m_list.OnTagLoadProgress = [](int current, int, const QString &) {
        if (current == 1)
            throw Exception(QStringLiteral("no more"));
    };
    EXPECT_THROW(m_list.LoadFromPath(m_dir.path()), Exception);
    m_list.OnTagLoadProgress = nullptr;
    EXPECT_FALSE(m_list.Loading());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished[0].at(0).toBool());
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0].at(0).toString(), QStringLiteral("The folder load stopped: no more"));
}

// A handler or slot that throws during a background load (a refused change, a question hook that
// gives up, memory running out) ends the load as failed, on the list's thread and never through
// the event loop: the files joined so far stay, the message hook shows why and the problems met,
// and the list takes the next load.
TEST_F(TaggedFileListAsyncTest, AFailingHandlerEndsTheBackgroundLoadAsFailed)
{
    const QByteArray dir = QFile::encodeName(m_dir.path());
    const TestSupport::NativeTreeRemover removeAll {dir};
    for (int i = 0; i < 6; ++i) {
        const QByteArray artist = "Artist " + QByteArray::number(i);
        make(QStringLiteral("%1.mp3").arg(i),
            id3v23Tag({{"TPE1", artist}, {"WOAR", "http://x.example/" + artist}}) + mpegFrames());
    }
    TestSupport::writeNativeFile(dir + "/caf\xE9.mp3", mpegFrames());
    QStringList shown;
    MessageHooks::TScopedHooks capture({[&](MessageHooks::TMessageKind kind, const QString &text) {
        shown << (kind == MessageHooks::TMessageKind::Error ? QStringLiteral("error ") : QStringLiteral("other "))
                + text.section(u'\n', 0, 0);
    }});
    struct Case
    {
        const char *name;
        std::function<QMetaObject::Connection()> arm;
        QString message;
    };
    auto onThirdAdded = [&](const std::function<void()> &fail) {
        return QObject::connect(m_list.Events(), &TTaggedFileListEvents::FilesAdded, [fail](int, int last) {
            if (last == 2)
                fail();
        });
    };
    const Case cases[] = {
        {"a view calls a refused operation", [&] { return onThirdAdded([&] { m_list.SortFilename(); }); },
            "The folder load stopped: TTaggedFileList.Sort: not possible while a folder is loading."},
        {"memory runs out in a view", [&] { return onThirdAdded([] { throw std::bad_alloc(); }); },
            "The folder load stopped because memory ran out."},
        {"the question hook gives up",
            [&] {
                m_list.OnUnknownArtistURLDetected
                    = [](const QString &, const QString &, const QString &artist, bool &) {
                          if (artist == QStringLiteral("Artist 2"))
                              throw Exception(QStringLiteral("no one to ask"));
                      };
                return QMetaObject::Connection();
            },
            "The folder load stopped: no one to ask"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        shown.clear();
        const QMetaObject::Connection connection = test.arm();
        QSignalSpy failed(m_list.Events(), &TTaggedFileListEvents::LoadFailed);
        QSignalSpy finished(m_list.Events(), &TTaggedFileListEvents::LoadFinished);
        m_list.StartLoadFromPath(m_dir.path());
        waitForLoad(m_list);
        QCoreApplication::processEvents();
        QObject::disconnect(connection);
        m_list.OnUnknownArtistURLDetected = nullptr;

        EXPECT_EQ(names(), QStringList({"0.mp3", "1.mp3", "2.mp3"}));
        EXPECT_FALSE(m_list.Busy());
        ASSERT_EQ(failed.size(), 1);
        EXPECT_EQ(failed[0].at(0).toString(), test.message);
        ASSERT_EQ(finished.size(), 1);
        EXPECT_FALSE(finished[0].at(0).toBool());
        EXPECT_EQ(shown, QStringList({"error " + test.message, "other Some folders or files were left out:"}));
    }
    m_list.StartLoadFromPath(m_dir.path());
    waitForLoad(m_list);
    EXPECT_EQ(m_list.Count(), 6);
}

// A load whose work fails on its own thread reaches the owner as failed (not as stopped), with the
// reason, after what it handed over before.
TEST_F(TaggedFileListAsyncTest, AFailureOnTheLoadingThreadReachesTheOwner)
{
    const std::pair<std::function<void()>, QString> failures[] = {
        {[] { throw std::runtime_error("the disk went away"); }, "The folder load stopped: the disk went away"},
        {[] { throw std::bad_alloc(); }, "The folder load stopped because memory ran out."},
    };
    for (const auto &[fail, message] : failures) {
        SCOPED_TRACE(message.toStdString());
        RecordingReceiver receiver;
        QObject context;
        QEventLoop loop;
        QStringList ends;
        TTaggedFileLoad load(
            [fail](TLoadReceiver &posting, std::stop_token) -> bool {
                posting.SearchProblems({QStringLiteral("x: gone")});
                posting.RunDone(0);
                fail();
                return true;
            },
            receiver, &context,
            [&](TLoadEnd end, const QString &failure) {
                ends << QStringLiteral("%1 %2").arg(int(end)).arg(failure);
                loop.quit();
            });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_EQ(receiver.calls, QStringList({"problems x: gone", "done 0"}));
        EXPECT_EQ(ends, QStringList({QStringLiteral("%1 %2").arg(int(TLoadEnd::Failed)).arg(message)}));
    }
}

// The reading gives way to the window's thread: it and the threads it starts run at a lower
// priority than the thread that started it.
TEST_F(TaggedFileListAsyncTest, TheLoadingThreadAndItsWorkersGiveWayToTheWindowsThread)
{
    const int callers = getpriority(PRIO_PROCESS, id_t(gettid()));
    int loading = callers;
    int worker = callers;
    RecordingReceiver receiver;
    QObject context;
    QEventLoop loop;
    TTaggedFileLoad load(
        [&](TLoadReceiver &, std::stop_token) -> bool {
            loading = getpriority(PRIO_PROCESS, id_t(gettid()));
            std::thread([&] { worker = getpriority(PRIO_PROCESS, id_t(gettid())); }).join();
            return true;
        },
        receiver, &context, [&](TLoadEnd, const QString &) { loop.quit(); });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_GT(loading, callers);
    EXPECT_EQ(worker, loading);
    EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(gettid())), callers) << "the caller's own priority stays";
}

} // namespace
