/*
 * Gives each list test two fresh temporary folders, one for the audio files and one for the artist
 * databases, and helpers over the list built on them: make writes a file at any depth, names reads
 * back the listed files relative to the audio folder, onlyTrackCounts switches every other
 * correction off, and trackCounts collects each entry's ID3v2 track count. Members are built in
 * declaration order, so both folders exist before the list's constructor runs.
 */
#pragma once

#include "AudioFixtures.h"
#include "common/TestSupport.h"
#include "tags/TaggedFileList.h"
#include "tags/id3v2/TagID3v2.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A list over a temporary folder, with its databases in a folder of their own.
class TaggedFileListTest : public ::testing::Test
{
protected:
    QString make(const QString &relative, const QByteArray &bytes = AudioFixtures::mpegFrames())
    {
        const QString path = m_dir.filePath(relative);
        // mkpath creates every missing folder on the way, so a relative name such as "sub/d.MP3"
        // can be written in one call.
        QDir().mkpath(QFileInfo(path).path());
        TestSupport::writeFile(path, bytes);
        return path;
    }

    QStringList names() const
    {
        QStringList result;
        for (int i = 0; i < m_list.Count(); ++i)
            result << m_list.Item(i).Filename().mid(m_dir.path().size() + 1);
        return result;
    }

    // Every correction but the track counts off.
    void onlyTrackCounts()
    {
        m_list.AutoAddCoverArt = m_list.AutoAddArtistURLs = m_list.AutoAddArtistLogo = false;
        m_list.AutoAddMissingTag = m_list.AutoAddTaggingTime = m_list.AutoCorrectArtistGenres = false;
        m_list.AutoCorrectDatesFromAlbum = m_list.AutoCorrectEncoderField = m_list.AutoCorrectFilenameByTag = false;
        m_list.AutoCorrectURLs = m_list.AutoRemoveStrings = m_list.AutoUppercaseFirstChar = false;
    }

    QStringList trackCounts() const
    {
        QStringList counts;
        for (int i = 0; i < m_list.Count(); ++i)
            counts << QString::number(m_list.Item(i).TagID3v2().GetTrackCount());
        return counts;
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_databases;
    TTaggedFileList m_list {m_databases.path()};
};
