/*
 * Builds the session from the front end's hooks and data folder, and makes the tagged file list
 * only when FileList is first called, wiring its link and genre callbacks to shouldStore. The
 * correction switch load and save both pass through FileList, so either one can be the call that
 * makes the list. Each callback reads the policy when a proposal arrives, so
 * SetUnknownArtistPolicy also affects a list already made.
 */
#include "Session.h"

#include "platform/Registry.h"
#include "support/PathSolve.h"
#include "support/Settings.h"
#include "tags/TaggedFileList.h"

namespace {

QString withTrailingSeparator(const QString &path)
{
    // Appends "/" only when it is missing: "/x" and "/x/" both give "/x/", so DatabaseFolder can
    // concatenate directly.
    return path.endsWith(u'/') ? path : path + u'/';
}

} // namespace

TSession::TSession(TFrontEndHooks hooks, const QString &dataFolder)
    : m_messageHooks(std::move(hooks.messages))
    , m_askUnknownArtist(std::move(hooks.askUnknownArtist))
    , m_dataFolder(withTrailingSeparator(dataFolder.isEmpty() ? DefaultDataFolder() : dataFolder))
{
    ApplyLegacyCodePageSetting();
}

TSession::~TSession() = default;

QString TSession::DefaultDataFolder()
{
    return SolvePath(QStringLiteral("<$PERSONAL>/Orlenta/"));
}

QString TSession::AutomationKey()
{
    return QString::fromUtf16(OrlentaRegistryKey) + QStringLiteral("\\OpenAutomation");
}

QString TSession::DatabaseFolder() const
{
    return m_dataFolder + QStringLiteral("Databases/");
}

TTaggedFileList &TSession::FileList()
{
    if (!m_fileList) {
        m_fileList = std::make_unique<TTaggedFileList>(DatabaseFolder());
        // The callbacks capture this; the list they sit on is owned by m_fileList, so it never
        // outlives the session they point to.
        auto handler = [this](TUnknownArtistData::TKind kind) {
            return [this, kind](const QString &field, const QString &value, const QString &artist, bool &store) {
                store = shouldStore({kind, field, value, artist});
            };
        };
        m_fileList->OnUnknownArtistURLDetected = handler(TUnknownArtistData::TKind::Link);
        m_fileList->OnUnknownArtistGenreDetected = handler(TUnknownArtistData::TKind::Genre);
    }
    return *m_fileList;
}

bool TSession::LoadCorrectionSwitches()
{
    return FileList().LoadAutoCorrectSettingsFromRegistry(HKEY_CURRENT_USER, AutomationKey());
}

bool TSession::SaveCorrectionSwitches()
{
    return FileList().SaveAutoCorrectSettingsToRegistry(HKEY_CURRENT_USER, AutomationKey());
}

bool TSession::shouldStore(const TUnknownArtistData &data) const
{
    switch (m_unknownArtistPolicy) {
    case TUnknownArtistPolicy::Accept:
        return true;
    case TUnknownArtistPolicy::Ask:
        return m_askUnknownArtist && m_askUnknownArtist(data);
    case TUnknownArtistPolicy::Ignore:
        break;
    }
    return false;
}
