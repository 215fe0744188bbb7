/*
 * Tests a session built from front-end hooks and a data folder, which defaults to a folder in the
 * documents location. The session creates its file list on the first FileList() call, with
 * databases in a Databases folder inside the data folder. It installs its message hooks for as
 * long as it lives. When files load it applies the unknown-artist policy, asking through a
 * front-end hook when the policy says so. It saves and loads the correction switches under a fixed
 * settings key, and each test starts and ends without the shared settings file.
 */
#include "session/Session.h"
#include "FreshSettings.h"
#include "common/TestSupport.h"
#include "support/PathSolve.h"
#include "tags/TaggedFileList.h"
#include "tags/artists/ArtistDatabases.h"
#include "tags/file/AudioFixtures.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using Policy = TSession::TUnknownArtistPolicy;
using Proposal = TSession::TUnknownArtistData;

class SessionTest : public FreshSettingsTest
{
protected:
    // Each test gets a fresh data folder and a fresh music folder.
    QTemporaryDir m_data;
    QTemporaryDir m_music;
};

TEST_F(SessionTest, FileListIsMadeOnFirstUseWithTheDatabasesOfTheDataFolder)
{
    // The path has no trailing slash: DataFolder adds one, and DatabaseFolder appends Databases/.
    TSession session({}, m_data.path()); // no trailing "/"
    EXPECT_EQ(session.DataFolder(), m_data.path() + u'/');
    EXPECT_EQ(session.DatabaseFolder(), m_data.path() + QStringLiteral("/Databases/"));
    // A front end that never loads a folder leaves the data folder alone.
    EXPECT_TRUE(QDir(m_data.path()).isEmpty());

    // The first FileList() call creates the list and seeds URLs.txt and Genres.txt. Later calls
    // return the same object.
    TTaggedFileList &list = session.FileList();
    EXPECT_EQ(&list, &session.FileList());
    EXPECT_EQ(list.TagCompleteInfoPath(), session.DatabaseFolder());
    EXPECT_EQ(list.AutoAddArtistLogoPath, session.DatabaseFolder() + QStringLiteral("Bandlogo/"));
    EXPECT_TRUE(QFile::exists(session.DatabaseFolder() + QStringLiteral("URLs.txt")));
    EXPECT_TRUE(QFile::exists(session.DatabaseFolder() + QStringLiteral("Genres.txt")));
}

TEST_F(SessionTest, DefaultDataFolderIsOrlentaInTheDocumentsFolder)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The default folder ends with a slash, just as DataFolder does for a folder given without
    // one.
    EXPECT_EQ(TSession::DefaultDataFolder(), documents + QStringLiteral("/Orlenta/"));
    TSession session({});
    EXPECT_EQ(session.DataFolder(), TSession::DefaultDataFolder());
}

TEST_F(SessionTest, FrontEndHooksHoldForTheSessionsLifetime)
{
    QStringList outer;
    QStringList inner;
    // These hooks are installed before the session. The session replaces them with its own and
    // puts them back when it is destroyed.
    MessageHooks::TScopedHooks before({[&](MessageHooks::TMessageKind, const QString &text) { outer << text; },
        [&](const QString &text, bool) {
            outer << text;
            return false;
        },
        nullptr});
    {
        TSession::TFrontEndHooks hooks;
        hooks.messages.showMessage = [&](MessageHooks::TMessageKind, const QString &text) { inner << text; };
        hooks.messages.askQuestion = [&](const QString &text, bool) {
            inner << text;
            return true;
        };
        TSession session(hooks, m_data.path());
        MessageHooks::showError(QStringLiteral("during"));
        // askQuestion returns the session hook's answer, true, not the outer hook's false.
        EXPECT_TRUE(MessageHooks::askQuestion(QStringLiteral("agree?")));
    }
    MessageHooks::showError(QStringLiteral("after"));
    EXPECT_EQ(inner, (QStringList {"during", "agree?"}));
    // Only the message sent after the session ended reached the outer hooks.
    EXPECT_EQ(outer, QStringList {"after"});
}

// An artist the databases do not know, with a link and a genre.
TEST_F(SessionTest, UnknownArtistDataIsStoredByThePolicy)
{
    using namespace AudioFixtures;
    // One file whose artist the databases do not know, with a WOAR link and a TCON genre, so each
    // storing case adds two entries.
    TestSupport::writeFile(m_music.filePath(QStringLiteral("new.mp3")),
        id3v23Tag({{"TPE1", "Newcomer"}, {"WOAR", "http://newcomer.example/"}, {"TCON", "Jazz"}}) + mpegFrames());
    const QList<Proposal> expectedQuestions {
        {Proposal::TKind::Link, QStringLiteral("WOAR"), QStringLiteral("http://newcomer.example/"),
            QStringLiteral("Newcomer")},
        {Proposal::TKind::Genre, QStringLiteral("TCON"), QStringLiteral("Jazz"), QStringLiteral("Newcomer")},
    };
    struct Case
    {
        const char *name;
        Policy policy;
        bool withQuestion;
        bool answer;
        bool stored;
    };
    // Accept stores without asking. Ask stores only on a yes, and stores nothing when no question
    // hook is set. Ignore stores nothing even with a hook that would say yes.
    const Case cases[] = {
        {"ignore", Policy::Ignore, true, true, false},
        {"accept", Policy::Accept, true, false, true},
        {"ask, yes", Policy::Ask, true, true, true},
        {"ask, no", Policy::Ask, true, false, false},
        {"ask, nobody to ask", Policy::Ask, false, true, false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QTemporaryDir data;
        QList<Proposal> asked;
        TSession::TFrontEndHooks hooks;
        if (test.withQuestion)
            hooks.askUnknownArtist = [&](const Proposal &proposal) {
                asked << proposal;
                return test.answer;
            };
        TSession session(hooks, data.path());
        session.SetUnknownArtistPolicy(test.policy);
        session.FileList().LoadFromPath(m_music.path());

        // Questions come only under Ask with a hook set: first the link, then the genre.
        const bool asks = test.policy == Policy::Ask && test.withQuestion;
        ASSERT_EQ(asked.size(), asks ? 2 : 0);
        for (qsizetype i = 0; i < asked.size(); ++i) {
            EXPECT_EQ(asked[i].kind, expectedQuestions[i].kind);
            EXPECT_EQ(asked[i].field, expectedQuestions[i].field);
            EXPECT_EQ(asked[i].value, expectedQuestions[i].value);
            EXPECT_EQ(asked[i].artist, expectedQuestions[i].artist);
        }
        // What is on disk counts: the databases are saved as soon as they change.
        TArtistLinkDatabase links;
        TArtistGenreDatabase genres;
        // New database objects load the files the session wrote.
        links.LoadFromFile(session.DatabaseFolder() + QStringLiteral("URLs.txt"));
        genres.LoadFromFile(session.DatabaseFolder() + QStringLiteral("Genres.txt"));
        EXPECT_EQ(
            links.FindFileLine(QStringLiteral("Newcomer=:WOAR:http://newcomer.example/")) != nullptr, test.stored);
        EXPECT_EQ(genres.FindArtist(QStringLiteral("Newcomer")) != nullptr, test.stored);
    }
}

TEST_F(SessionTest, CorrectionSwitchesAreStoredUnderTheAutomationKey)
{
    EXPECT_EQ(TSession::AutomationKey(), QStringLiteral("\\Software\\Brindlecote Limited\\Orlenta\\OpenAutomation"));
    {
        TSession session({}, m_data.path());
        EXPECT_FALSE(session.LoadCorrectionSwitches()); // nothing stored yet: the defaults stay
        EXPECT_TRUE(session.FileList().AutoAddMissingTag);
        session.FileList().AutoAddMissingTag = false;
        session.FileList().AutoAddTrackLength = true;
        ASSERT_TRUE(session.SaveCorrectionSwitches());
    }
    const QByteArray stored = TestSupport::readFile(settingsFile());
    // The switch that was turned off is stored as dword 0 under the automation key.
    EXPECT_TRUE(stored.contains("[HKEY_CURRENT_USER\\Software\\Brindlecote Limited\\Orlenta\\OpenAutomation]\n"
                                "\"AutoAddMissingTag\"=dword:00000000\n"))
        << stored.constData();

    // A new session reads both changed switches back from the settings file.
    TSession session({}, m_data.path());
    ASSERT_TRUE(session.LoadCorrectionSwitches());
    EXPECT_FALSE(session.FileList().AutoAddMissingTag);
    EXPECT_TRUE(session.FileList().AutoAddTrackLength);
}

} // namespace
