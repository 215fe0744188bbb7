#pragma once

#include "platform/MessageHooks.h"

#include <QString>

#include <functional>
#include <memory>

class TTaggedFileList;

// The core a front end runs on, made once per run. It owns the data
// folder and the one file list with its artist databases there, loads and stores the correction
// switches under the settings key, installs the front end's message and question hooks for its
// lifetime and answers the unknown artist data that loads find, by the front end's policy.
class TSession
{
public:
    // What a load does with an artist link or genre the databases do not know yet.
    enum class TUnknownArtistPolicy {
        Ignore, // never stored
        Accept, // always stored
        Ask, // the front end's question decides
    };

    // One proposal of unknown artist data, as the file list raises it.
    struct TUnknownArtistData
    {
        enum class TKind { Link, Genre };
        TKind kind;
        QString field; // a URL frame identifier (WOAR) or TCON
        QString value; // the address or the genre text
        QString artist;
    };
    // True to store the proposal in its database.
    using TUnknownArtistQuestion = std::function<bool(const TUnknownArtistData &)>;

    struct TFrontEndHooks
    {
        MessageHooks::THooks messages {};
        // Asked under the Ask policy; without it the answer is no.
        TUnknownArtistQuestion askUnknownArtist {};
    };

    // `dataFolder` empty: DefaultDataFolder(). Applies the stored legacy code page.
    explicit TSession(TFrontEndHooks hooks, const QString &dataFolder = QString());
    ~TSession();
    TSession(const TSession &) = delete;
    TSession &operator=(const TSession &) = delete;

    // "<$PERSONAL>/Orlenta/" resolved: the Orlenta folder in the user's documents folder.
    static QString DefaultDataFolder();
    // The settings key of the correction switches, below the current user's root.
    static QString AutomationKey();

    // Always ends with "/".
    const QString &DataFolder() const { return m_dataFolder; }
    // DataFolder() + "Databases/": the artist databases and the logo folder.
    QString DatabaseFolder() const;

    // The file list, made on first use: its databases are loaded from DatabaseFolder() then, and
    // seeded there when missing. Front ends that never load a folder thus leave the data folder alone.
    TTaggedFileList &FileList();

    // From and to AutomationKey(); false when the key cannot be opened. The switches belong to the
    // file list, so these make it (and load its databases) when there is none yet.
    bool LoadCorrectionSwitches();
    bool SaveCorrectionSwitches();

    TUnknownArtistPolicy UnknownArtistPolicy() const { return m_unknownArtistPolicy; }
    void SetUnknownArtistPolicy(TUnknownArtistPolicy policy) { m_unknownArtistPolicy = policy; }

private:
    bool shouldStore(const TUnknownArtistData &data) const;

    MessageHooks::TScopedHooks m_messageHooks;
    TUnknownArtistQuestion m_askUnknownArtist;
    QString m_dataFolder;
    TUnknownArtistPolicy m_unknownArtistPolicy = TUnknownArtistPolicy::Ignore;
    std::unique_ptr<TTaggedFileList> m_fileList;
};
