#pragma once

// A list over a temporary folder of four small real files, for the file view's tests:
//   b.mp3   ID3v1.1 and ID3v2.3 (with a MusicBrainz album artist)
//   d.mp3   no tag at all
//   a.flac  Vorbis comments only
//   c.wav   WAV INFO only
#include "WidgetTestSupport.h"

#include "common/TestSupport.h"
#include "tags/TaggedFile.h"
#include "tags/TaggedFileList.h"
#include "tags/TaggedFileListEvents.h"
#include "tags/file/AudioFixtures.h"

#include <QEventLoop>
#include <QTemporaryDir>

class FileViewFixture : public ::testing::Test
{
protected:
    FileViewFixture()
    {
        WidgetTestSupport::application();
        using namespace AudioFixtures;
        write("b.mp3",
            id3v23Tag({{"TIT2", "Beta"}, {"TPE1", "Zed"}, {"TALB", "Road"}, {"TRCK", "2"}, {"TYER", "1999"},
                {"TCON", "(17)"}, {"TXXX", QByteArray("MusicBrainz Album Artist\0Various", 32)}})
                + mpegFrames() + id3v1Record("Beta one", "Zed", "Road", 2));
        write("d.mp3", mpegFrames());
        write("a.flac",
            flacFile({"TITLE=Alpha", "ARTIST=Yam", "ALBUM=Road", "DATE=2004", "TRACKNUMBER=1", "GENRE=Jazz"}));
        write("c.wav", waveFile("Gamma"));
    }

    void write(const QString &name, const QByteArray &bytes) { TestSupport::writeFile(m_dir.filePath(name), bytes); }

    // Loads the folder, files in name order.
    void load()
    {
        m_list.LoadFromPath(m_dir.path());
        m_list.SortFilenameOnly();
    }

    void waitForLoad()
    {
        QEventLoop loop;
        QObject::connect(m_list.Events(), &TTaggedFileListEvents::LoadFinished, &loop, &QEventLoop::quit);
        if (m_list.Loading())
            loop.exec();
    }

    TTaggedFile &file(const QString &name) { return *m_list.FindFilenameOnly(name); }

    QTemporaryDir m_dir;
    QTemporaryDir m_databases;
    TTaggedFileList m_list {m_databases.path()};
};
