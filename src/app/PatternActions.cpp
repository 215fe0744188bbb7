/*
 * Connects the window's two pattern actions to the renaming and file-to-tag dialogs. Both runs
 * follow the same order. First a value still being typed is committed, and a busy window is
 * refused. Then the dialog gets the file scope for its preview and is run, and the scope is
 * cleared again. Busy is checked a second time, the chosen pattern is kept in the history and
 * applied, and the list is told which files changed.
 */
#include "PatternActions.h"

#include "FileToTagDialog.h"
#include "FileView.h"
#include "MainWindow.h"
#include "QuickTagDelegate.h"
#include "RenamingDialog.h"

#include "tags/PatternOperations.h"
#include "tags/TaggedFileList.h"

#include <QAction>

namespace {

// A value being typed in the tag panel counts: the preview and the operation read the tags.
void commitTagPanelEdit(TformMain &window)
{
    // With no delegate among the window's children there is nothing to commit.
    if (auto *delegate = window.findChild<TQuickTagDelegate *>())
        delegate->CommitOpenEditor();
}

// Example: with nothing selected and 5 files loaded, the scope holds all 5 in list order and
// selectedOnly is false.
PatternDialogs::TFileScope fileScope(TformMain &window)
{
    PatternDialogs::TFileScope scope;
    TTaggedFileList &list = window.FileList();
    scope.list = &list;
    scope.files = window.FileView().SelectedFiles();
    scope.selectedOnly = !scope.files.isEmpty();
    if (!scope.selectedOnly) {
        scope.files.reserve(list.Count());
        for (int i = 0; i < list.Count(); ++i)
            scope.files.append(&list.Item(i));
    }
    return scope;
}

} // namespace

// Both dialogs and this object have the window as their Qt parent, so the window deletes them; the
// pointers here do not own them.
TPatternActions::TPatternActions(TformMain &window)
    : QObject(&window)
    , m_window(window)
    , m_renaming(new TformRenaming(&window))
    , m_fileToTag(new TformFileToTag(&window))
{
    setObjectName(QStringLiteral("patternActions"));
    // The lambdas drop triggered's checked flag and are disconnected when this object is
    // destroyed.
    connect(window.Actions()["aFileOpTagToFilename"], &QAction::triggered, this, [this] { TagToFilename(); });
    connect(window.Actions()["aFileOpFilenameToTag"], &QAction::triggered, this, [this] { FilenameToTag(); });
}

void TPatternActions::SetHistories(const QStringList &tagToFile, const QStringList &fileToTag)
{
    // An empty list leaves the dialog's current patterns in place.
    if (!tagToFile.isEmpty())
        m_renaming->SetFormats(tagToFile);
    if (!fileToTag.isEmpty())
        m_fileToTag->SetFormats(fileToTag);
}

QStringList TPatternActions::TagToFileHistory() const
{
    return m_renaming->Formats();
}

QStringList TPatternActions::FileToTagHistory() const
{
    return m_fileToTag->Formats();
}

bool TPatternActions::TagToFilename()
{
    commitTagPanelEdit(m_window);
    if (m_window.Busy())
        return false;
    const PatternDialogs::TFileScope scope = fileScope(m_window);
    TTaggedFileList &list = m_window.FileList();
    // These starting values go in by reference, and Execute writes the user's choices back into
    // them.
    QString target = list.BasePath();
    QString format = QStringLiteral("<T>");
    quint8 version = 2;
    m_renaming->SetFileScope(scope);
    const bool accepted = m_renaming->Execute(target, format, version);
    // The files the preview showed are no longer the dialog's business.
    m_renaming->SetFileScope({});
    // Checked again after the dialog returns: if the window became busy in the meantime, nothing
    // is renamed.
    if (!accepted || m_window.Busy())
        return false;
    m_renaming->AddFormat(format);
    // The plan is built from the files captured before the dialog was shown.
    const auto plan
        = PatternOperations::PlanRenames(list, scope.files, format, target, PatternOperations::TagChoice(version));
    PatternOperations::ApplyRenames(plan);
    list.NotifyFilesChanged(scope.files);
    return true;
}

bool TPatternActions::FilenameToTag()
{
    commitTagPanelEdit(m_window);
    if (m_window.Busy())
        return false;
    const PatternDialogs::TFileScope scope = fileScope(m_window);
    QString format = QStringLiteral("<T>");
    // All three tag kinds start on, and the dialog may turn them off.
    bool id3v1 = true, id3v2 = true, vorbis = true;
    m_fileToTag->SetFileScope(scope);
    const bool accepted = m_fileToTag->Execute(format, id3v1, id3v2, vorbis);
    m_fileToTag->SetFileScope({});
    if (!accepted || m_window.Busy())
        return false;
    m_fileToTag->AddFormat(format);
    PatternOperations::FillTagsFromNames(scope.files, format, id3v1, id3v2, vorbis);
    m_window.FileList().NotifyFilesChanged(scope.files);
    return true;
}
