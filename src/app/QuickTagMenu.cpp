/*
 * Drives the tag panel's context menu and the actions behind it: Add submenus for ID3v2 frames and
 * Vorbis fields, removal of the focused entry, and adding, retyping and removing pictures. Prepare
 * sets what is enabled for the focused row each time the menu opens. Every change works on the
 * shown file, and when that is the multi-selection summary, also on the selected files. After a
 * change the panel's rows follow the lists, their texts are refreshed and the file list is
 * notified. An added entry starts as "New" with an editor open; m_pending tracks it until the edit
 * ends or the model resets, and an entry left unedited is taken out again.
 */
#include "QuickTagMenu.h"

#include "FileView.h"
#include "ImageDialog.h"
#include "MainActions.h"
#include "MainWindow.h"
#include "QuickTagDelegate.h"
#include "QuickTagHelper.h"
#include "QuickTagModel.h"

#include "platform/NameValueList.h"
#include "tags/DisplayTables.h"
#include "tags/TaggedFile.h"
#include "tags/TaggedFileList.h"
#include "tags/id3v2/ID3v2Tables.h"
#include "tags/id3v2/TagID3v2.h"
#include "tags/vorbis/TagVorbis.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QDebug>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSet>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <exception>

namespace {

// The value a new entry holds until it is edited; endPendingAdd treats an entry still holding it
// as one where nothing was entered.
const QString NewValue = QStringLiteral("New");

// `description`, or with " (n)" added when a picture of one of the files has it already.
QString uniqueDescription(const QList<TTaggedFile *> &files, const QString &description)
{
    // Looks through every picture of every file; for example, with "Cover" taken the loop tries
    // "Cover (2)", then "Cover (3)", until no file has the text.
    auto taken = [&files](const QString &text) {
        for (const TTaggedFile *file : files)
            for (const auto &picture : file->TagID3v2().Pictures())
                if (picture->Description() == text)
                    return true;
        return false;
    };
    QString unique = description;
    // Each try is built from the original description, so "Cover (2)" is followed by "Cover (3)",
    // never by "Cover (2) (3)".
    for (int n = 2; taken(unique); ++n)
        unique = QStringLiteral("%1 (%2)").arg(description).arg(n);
    return unique;
}

// An MP3 file counts even without a tag, because AddImageFiles creates the tag when it adds a
// picture.
bool canHoldID3v2(const TTaggedFile &file)
{
    return file.TagID3v2().TagExists() || file.HasMP3Extension();
}

// The value of `key` in the list of `category`, empty when it is not there.
QString entryValue(const TTaggedFile &file, int category, const QString &key)
{
    // Only the three categories addEntry creates are looked up; any other category reads as empty,
    // which endPendingAdd treats as nothing entered.
    switch (category) {
    case qdcID3v2Strings:
        return NameValueList::value(file.TagID3v2().StringTags(), key);
    case qdcID3v2URLs:
        return NameValueList::value(file.TagID3v2().URLTags(), key);
    case qdcVorbisComments:
        return NameValueList::value(file.TagVorbis().StringTags(), key);
    default:
        return {};
    }
}

} // namespace

TQuickTagMenu::TQuickTagMenu(TformMain &window, QTreeView &view, TQuickTagModel &model, const TMainActions &actions)
    : QObject(&view)
    , m_window(window)
    , m_view(view)
    , m_model(model)
    , m_actions(actions)
{
    // The menu is a child of the view, and so is this object, so both are destroyed with the view.
    m_popup = new QMenu(&view);
    m_popup->setObjectName(QStringLiteral("popupQuick"));
    buildMenus();
    // Enabled states are set afresh each time the menu opens, so they match the row focused at
    // that moment.
    connect(m_popup, &QMenu::aboutToShow, this, &TQuickTagMenu::Prepare);
    view.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&view, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // A right click selects the row under it first.
        const QModelIndex row = m_view.indexAt(at);
        // A click on empty space keeps the current row, and the menu still opens.
        if (row.isValid())
            m_view.selectionModel()->setCurrentIndex(
                row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_popup->popup(m_view.viewport()->mapToGlobal(at));
    });
    connect(actions["aQuickRemoveSelected"], &QAction::triggered, this, &TQuickTagMenu::RemoveSelected);
    connect(actions["aImageRemove"], &QAction::triggered, this, &TQuickTagMenu::RemoveImage);
    connect(actions["aImageAddNew"], &QAction::triggered, this, [this] { AddImageFiles({}); });
    connect(actions["aImageChangeType"], &QAction::triggered, this, &TQuickTagMenu::ChangeImageType);
    // The rows of a pending addition go with a rebuild; so does what it refers to.
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Without an addition in progress, a reset needs nothing from here.
        if (!m_pending.active)
            return;
        // The view drops the editor unheard; an entry of a file still listed goes with it. The
        // rebuild makes the rows, from the lists as they are then.
        if (m_pending.file == &MultiSelectionTaggedFile() || m_window.FileList().IndexOf(m_pending.file) >= 0)
            endPendingAdd(false);
        // Needed when the file is no longer listed and endPendingAdd was skipped; it also stops
        // the editor's later destroyed signal from ending the addition a second time.
        m_pending.active = false;
        QObject::disconnect(m_pending.closed);
    });
    // Delete keys and language changes reach the view itself, while paints and drag-and-drop
    // events reach its viewport, so both are filtered.
    view.installEventFilter(this);
    view.viewport()->setAcceptDrops(true);
    view.viewport()->installEventFilter(this);
}

void TQuickTagMenu::buildMenus()
{
    // Runs at construction and on each language change; the old submenus are released so only the
    // new ones remain in the popup.
    m_popup->clear();
    m_frameItems.clear();
    m_fieldItems.clear();
    if (m_addID3v2)
        m_addID3v2->deleteLater();
    if (m_addVorbis)
        m_addVorbis->deleteLater();

    m_addID3v2 = new QMenu(QStringLiteral("&Add (ID3v2)"), m_popup);
    m_addID3v2->setObjectName(QStringLiteral("miQuickAddID3v2"));
    const auto groupNames = CurrentDisplayTable(TDisplayTableId::ID3v2GroupNames);
    const auto frameNames = CurrentDisplayTable(TDisplayTableId::ID3v2TagInfos);
    QList<QMenu *> groups;
    // groups is indexed by group number; an entry whose group lies outside it lands directly in
    // the Add (ID3v2) menu through groups.value.
    for (int group = 0; group < ID3v2GroupCount; ++group)
        groups << m_addID3v2->addMenu(groupNames->text(group));
    const TID3v2TagInfo *infos = ID3v2TagInfos();
    // m_frameItems is filled in table order, which Prepare relies on when it pairs m_frameItems[i]
    // with infos[i].
    for (int i = 0; i < ID3v2TagInfoCount; ++i) {
        const QString id = QString::fromLatin1(infos[i].identifier);
        QAction *item = groups.value(infos[i].group, m_addID3v2)->addAction(frameNames->text(i));
        item->setData(id);
        item->setToolTip(id);
        item->setStatusTip(id);
        connect(item, &QAction::triggered, this, [this, id] { AddID3v2Frame(id); });
        m_frameItems << item;
    }
    m_popup->addMenu(m_addID3v2);

    m_addVorbis = new QMenu(QStringLiteral("Add (Vorbis)"), m_popup);
    m_addVorbis->setObjectName(QStringLiteral("miQuickAddVorbis"));
    for (const TVorbisTagInfo &info : VorbisTagInfos) {
        const QString name = QString::fromLatin1(info.Name);
        QAction *item = m_addVorbis->addAction(name);
        // Upper-cased because Prepare upper-cases the Vorbis names present, so a field already in
        // the tag is found whatever its case.
        item->setData(name.toUpper());
        item->setToolTip(QString::fromUtf8(info.Hint));
        item->setStatusTip(QString::fromUtf8(info.Hint));
        connect(item, &QAction::triggered, this, [this, name] { AddVorbisField(name); });
        m_fieldItems << item;
    }
    m_popup->addMenu(m_addVorbis);

    m_popup->addSeparator();
    m_popup->addAction(m_actions["aQuickRemoveSelected"]);
    m_popup->addSeparator();
    m_popup->addActions({m_actions["aImageAddNew"], m_actions["aImageChangeType"], m_actions["aImageRemove"]});
}

bool TQuickTagMenu::editing() const
{
    // The panel has no persistent editors: an editor on the focused row is an edit running.
    const QModelIndex current = m_view.currentIndex();
    // Checks both columns, since an edit may run in either one.
    return current.isValid()
        && (m_view.indexWidget(current.siblingAtColumn(TQuickTagModel::FieldColumn))
            || m_view.indexWidget(current.siblingAtColumn(TQuickTagModel::DataColumn)));
}

TTaggedFile *TQuickTagMenu::currentFile() const
{
    // The file the panel shows: one file, or the summary standing for the selected files.
    return m_model.ShownFile();
}

QList<TTaggedFile *> TQuickTagMenu::selectedFiles() const
{
    return m_window.FileView().SelectedFiles();
}

QList<TTaggedFile *> TQuickTagMenu::alsoChanged(TTaggedFile &current) const
{
    // Only the summary stands for other files; for a single shown file nothing else changes.
    return &current == &MultiSelectionTaggedFile() ? selectedFiles() : QList<TTaggedFile *>();
}

void TQuickTagMenu::notifyChanged(const QList<TTaggedFile *> &files)
{
    m_window.FileList().NotifyFilesChanged(files);
}

void TQuickTagMenu::warn(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Orlenta"), text, QMessageBox::Ok, &m_window);
    // Plain text, so a file name containing markup characters is shown as it is.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// --- The menu ------------------------------------------------------------------------------------

void TQuickTagMenu::Prepare()
{
    // While a load or a save runs, the menu offers nothing that changes the files.
    const bool idle = !m_window.Busy();
    TTaggedFile *current = currentFile();
    // The names of entries already in the shown file; the Add items for those names are disabled,
    // so a frame or field is not offered twice.
    QSet<QString> present;
    if (current) {
        if (current->TagID3v2().TagExists())
            for (const QStringList *lines : {&current->TagID3v2().StringTags(), &current->TagID3v2().URLTags()})
                for (const QString &line : *lines)
                    present.insert(NameValueList::nameOf(line));
        if (current->TagVorbis().TagExists())
            for (const QString &line : current->TagVorbis().StringTags())
                present.insert(NameValueList::nameOf(line).toUpper());
    }
    // Without a tag there is nothing to add to, so the whole submenu is off; its items are still
    // updated one by one.
    m_addID3v2->setEnabled(idle && current && current->TagID3v2().TagExists());
    const TID3v2TagInfo *infos = ID3v2TagInfos();
    for (int i = 0; i < m_frameItems.size(); ++i)
        // Only text and URL frames can be added here; the others need data of their own.
        m_frameItems[i]->setEnabled(infos[i].kind != fkOther && !present.contains(m_frameItems[i]->data().toString()));
    m_addVorbis->setEnabled(idle && current && current->TagVorbis().TagExists());
    for (QAction *item : std::as_const(m_fieldItems))
        item->setEnabled(!present.contains(item->data().toString()));

    QAction *remove = m_actions["aQuickRemoveSelected"];
    // Off unless a focused row allows it; while an editor is open the item stays visible but
    // disabled.
    remove->setEnabled(false);
    remove->setVisible(true);
    const TQuickTagRecord *focused = m_model.Record(m_view.currentIndex());
    const bool images = focused && focused->category == qdcID3v2Images;
    if (focused && !editing()) {
        const bool canRemove = focused->file && TQuickTagHelper::EntryListCategory(focused->category);
        remove->setVisible(canRemove);
        remove->setEnabled(idle && canRemove);
    }
    for (const char *image : {"aImageAddNew", "aImageChangeType", "aImageRemove"})
        m_actions[image]->setVisible(images);
    // Picture is reached only when images is true, which means focused is not null; a null result,
    // for an index outside the list, leaves Change type and Remove off.
    const bool picture = idle && images && current && TQuickTagHelper::Picture(*focused);
    m_actions["aImageRemove"]->setEnabled(picture);
    m_actions["aImageChangeType"]->setEnabled(picture);
    m_actions["aImageAddNew"]->setEnabled(idle && images && current);
}

// --- Adding a frame or field -----------------------------------------------------------------------

void TQuickTagMenu::AddID3v2Frame(const QString &id)
{
    // Text and URL frames; the user frames ("TXXX", "WXXX") need a description first.
    if (id.startsWith(u'T') && id != QLatin1StringView("TXXX"))
        addEntry(qdcID3v2Strings, id);
    else if (id.startsWith(u'W') && id != QLatin1StringView("WXXX"))
        addEntry(qdcID3v2URLs, id);
}

void TQuickTagMenu::AddVorbisField(const QString &name)
{
    addEntry(qdcVorbisComments, name.toUpper());
}

void TQuickTagMenu::addEntry(int category, const QString &key)
{
    TTaggedFile *file = currentFile();
    if (!file || m_window.Busy())
        return;
    const bool vorbis = category == qdcVorbisComments;
    TTagBase &tag = vorbis ? static_cast<TTagBase &>(file->TagVorbis()) : file->TagID3v2();
    if (!tag.TagExists())
        return;
    // The change flag and history length are taken before the entry is made, so endPendingAdd can
    // put the tag back exactly as it was.
    const bool changedBefore = tag.Changed();
    const qsizetype historyBefore = tag.ChangeHistory().size();
    // A negative index means no entry was made; otherwise it is the entry's position in its list,
    // and the loop below matches rows against it.
    const qsizetype index = category == qdcID3v2Strings ? file->TagID3v2().UpdateStringTag(key, NewValue)
        : category == qdcID3v2URLs                      ? file->TagID3v2().UpdateURLTag(key, NewValue)
                                                        : file->TagVorbis().UpdateStringTag(key, NewValue);
    if (index < 0)
        return;
    // Only the current file gets the entry; the edit that follows goes to every selected file.
    TQuickTagHelper::FollowShownLists(m_model);
    m_model.RefreshTexts();
    notifyChanged({file});
    const QModelIndex group = m_model.GroupRow(category);
    QModelIndex row;
    // Looks for the first row of the group whose record carries the new entry's index.
    for (int i = 0; i < m_model.rowCount(group) && !row.isValid(); ++i)
        if (const QModelIndex at = m_model.index(i, 0, group); m_model.Record(at)->index == index)
            row = at;
    if (!row.isValid())
        return;
    m_view.selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view.scrollTo(row);
    const QModelIndex value = row.siblingAtColumn(TQuickTagModel::DataColumn);
    // The cast reaches the public edit(index) that QAbstractItemView offers, which the view's own
    // overloads of edit hide by name.
    static_cast<QAbstractItemView &>(m_view).edit(value);
    QWidget *editor = m_view.indexWidget(value);
    // When the delegate made no editor, nothing is pending and the entry keeps "New".
    if (!editor)
        return; // no editor for the row: the entry stays, as added
    // Any earlier closeEditor connection goes first, so only one addition is ever listened for.
    QObject::disconnect(m_pending.closed);
    // The editor's address is kept separately so editEnded can still match it while the editor is
    // being destroyed.
    m_pending = {file, category, key, changedBefore, historyBefore, editor, editor, true, {}};
    // closeEditor and destroyed may both arrive for one editor; the first one ends the addition,
    // and the cleared active flag makes the second do nothing.
    m_pending.closed = connect(m_view.itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
        [this](QWidget *closed) { editEnded(closed); });
    // A view's own ending of the edit (the selection moved on) closes no editor through the
    // delegate; the editor goes all the same.
    connect(editor, &QObject::destroyed, this, [this, editor] { editEnded(editor); });
}

void TQuickTagMenu::editEnded(QWidget *editor)
{
    // Other editors closing, or a call arriving after the addition ended, are ignored.
    if (m_pending.active && editor == m_pending.editorAddress)
        endPendingAdd(true);
}

void TQuickTagMenu::endPendingAdd(bool rowsFollow)
{
    m_pending.active = false;
    QObject::disconnect(m_pending.closed);
    TTaggedFile &file = *m_pending.file;
    const QString value = entryValue(file, m_pending.category, m_pending.key);
    // Any value other than empty or "New" counts as entered, and the entry stays.
    if (!value.isEmpty() && value != NewValue)
        return;
    // Nothing was entered: the entry goes, and the tag is as it was before it came.
    TTagBase &tag
        = m_pending.category == qdcVorbisComments ? static_cast<TTagBase &>(file.TagVorbis()) : file.TagID3v2();
    if (m_pending.category == qdcID3v2Strings)
        file.TagID3v2().UpdateStringTag(m_pending.key, QString());
    else if (m_pending.category == qdcID3v2URLs)
        file.TagID3v2().UpdateURLTag(m_pending.key, QString());
    else
        file.TagVorbis().UpdateStringTag(m_pending.key, QString());
    // Drops the history lines written by the addition and by the removal above, back to the length
    // recorded before the addition.
    QStringList &history = tag.ChangeHistory();
    if (history.size() > m_pending.historyBefore)
        history.erase(history.begin() + m_pending.historyBefore, history.end());
    tag.SetChanged(m_pending.changedBefore);
    // After a model reset the rebuild makes the rows, so they are only adjusted when the edit
    // ended normally.
    if (rowsFollow) {
        TQuickTagHelper::FollowShownLists(m_model);
        m_model.RefreshTexts();
    }
    notifyChanged({&file});
}

// --- Removing ------------------------------------------------------------------------------------

void TQuickTagMenu::RemoveSelected()
{
    if (m_window.Busy())
        return;
    const QModelIndex focused = m_view.currentIndex();
    const TQuickTagRecord *record = m_model.Record(focused);
    // Only entry rows of a list category, on a shown file, with no editor open, can be removed.
    if (!record || !record->file || !currentFile() || !TQuickTagHelper::EntryListCategory(record->category)
        || editing())
        return;
    try {
        // Rows without an entry name give an empty key and nothing is removed; otherwise an empty
        // value is passed, which is how an edit removes an entry.
        const QString key = TQuickTagHelper::EntryKey(*record);
        if (!key.isEmpty())
            m_window.ApplyTagPanelEdit(focused, record->category, TQuickTagModel::EntryRow, key, QString());
    } catch (const std::exception &error) {
        // What could not be removed stays; the panel shows it.
        qWarning().noquote() << QStringLiteral("Orlenta.RemoveSelected: ") + QString::fromUtf8(error.what());
    }
}

void TQuickTagMenu::RemoveImage()
{
    if (m_window.Busy())
        return;
    TTaggedFile *current = currentFile();
    const TQuickTagRecord *record = m_model.Record(m_view.currentIndex());
    if (!current || !record || record->category != qdcID3v2Images)
        return;
    const TID3v2PictureList &pictures = current->TagID3v2().Pictures();
    if (record->index < 0 || record->index >= pictures.Count())
        return;
    // The picture is identified by its description and type, because the summary's picture and the
    // files' pictures are different objects.
    const QString description = pictures.Items(record->index).Description();
    const quint8 type = pictures.Items(record->index).PictureType();
    // The focus is cleared before the picture rows go.
    m_view.selectionModel()->clearCurrentIndex();
    current->TagID3v2().SetChanged(true);
    QList<TTaggedFile *> files {current};
    files << alsoChanged(*current);
    for (TTaggedFile *file : std::as_const(files)) {
        TID3v2PictureList &list = file->TagID3v2().Pictures();
        // Walks backwards so that deleting an item does not shift those still to be checked; every
        // matching picture of each file goes.
        for (qsizetype i = list.Count() - 1; i >= 0; --i)
            if (list.Items(i).PictureType() == type && list.Items(i).Description() == description) {
                list.Delete(i);
                file->TagID3v2().SetChanged(true);
            }
    }
    TQuickTagHelper::FollowShownLists(m_model);
    m_model.RefreshTexts();
    notifyChanged(files);
}

// --- Image files -----------------------------------------------------------------------------------

int TQuickTagMenu::AddImageFiles(const QStringList &fileNames)
{
    TTaggedFile *current = currentFile();
    if (!current || m_window.Busy())
        return 0;
    // With the summary shown, targets are the summary file plus the selected files that can hold
    // ID3v2.
    QList<TTaggedFile *> targets {current};
    for (TTaggedFile *file : alsoChanged(*current))
        if (canHoldID3v2(*file))
            targets << file;
    const bool shared = current == &MultiSelectionTaggedFile();
    // For example, a summary over three WAV files leaves targets at one entry, and the warning
    // follows.
    if ((!shared && !canHoldID3v2(*current)) || (shared && targets.size() == 1)) {
        warn(QStringLiteral("Pictures are kept in ID3v2 tags, and %1 can have none.")
                 .arg(shared ? QStringLiteral("none of the selected files") : current->FilenameOnly()));
        return 0;
    }
    // Sorted so pictures are added in name order; an empty list, as from the menu action, still
    // opens one dialog with no file name.
    QStringList sorted = fileNames;
    sorted.sort();
    if (sorted.isEmpty())
        sorted << QString();
    int added = 0;
    for (const QString &fileName : std::as_const(sorted)) {
        TImageDialogValues values;
        values.fileName = fileName;
        values.description = m_window.Messages().MessageText(QStringLiteral("TagImageNew"));
        // OK needs a readable image, so an accepted dialog always brings one; the bytes are read
        // once and go to every file alike.
        if (!ShowImageDialog(&m_window, values, nullptr, true) || !values.picture)
            continue;
        // A tag holds one picture per description: "New image" again becomes "New image (2)".
        const QString description = uniqueDescription(targets, values.description);
        for (TTaggedFile *file : std::as_const(targets)) {
            TTagID3v2 &tag = file->TagID3v2();
            tag.AddPicture(values.pictureType, values.picture->mimeType, description, values.picture->data);
            // An MP3 file without a tag gets one with the picture.
            tag.SetTagExists(true);
        }
        // Counts accepted dialogs; a cancelled dialog skips its file and the rest still run.
        ++added;
    }
    if (added > 0) {
        TQuickTagHelper::FollowShownLists(m_model);
        m_model.RefreshTexts();
        notifyChanged(targets);
    }
    return added;
}

bool TQuickTagMenu::ChangeImageType()
{
    TTaggedFile *current = currentFile();
    const TQuickTagRecord *record = m_model.Record(m_view.currentIndex());
    if (m_window.Busy() || !current || !record || record->category != qdcID3v2Images)
        return false;
    const TID3v2PictureList &pictures = current->TagID3v2().Pictures();
    if (record->index < 0 || record->index >= pictures.Count())
        return false;
    // The record belongs to the panel, which may be rebuilt while the dialog is open: keep the
    // picture itself, and find it again afterwards.
    const TID3v2Picture *picture = &pictures.Items(record->index);
    const QString oldDescription = picture->Description();
    const quint8 oldType = picture->PictureType();
    const QByteArray data = picture->PictureData();
    TImageDialogValues values;
    values.description = oldDescription;
    values.pictureType = oldType;
    if (!ShowImageDialog(&m_window, values, &data, false))
        return false;
    // The dialog is modal; if another file is shown now, or a load or save has begun, nothing is
    // changed.
    if (currentFile() != current || m_window.Busy())
        return false;
    TID3v2PictureList &now = current->TagID3v2().Pictures();
    qsizetype index = 0;
    // Searches by address; when a rebuild replaced the picture object it is not found and nothing
    // changes.
    while (index < now.Count() && &now.Items(index) != picture)
        ++index;
    if (index == now.Count())
        return false;
    auto change = [&](TID3v2Picture &target) {
        target.SetDescription(values.description);
        target.SetPictureType(values.pictureType);
        target.OwnerTag().SetChanged(true);
    };
    change(now.Items(index));
    QList<TTaggedFile *> files {current};
    // The summary's picture stands for the same picture of each selected file: the one with the
    // description and the type it had.
    for (TTaggedFile *file : alsoChanged(*current)) {
        TID3v2PictureList &list = file->TagID3v2().Pictures();
        bool changed = false;
        for (qsizetype i = 0; i < list.Count(); ++i)
            if (list.Items(i).PictureType() == oldType && list.Items(i).Description() == oldDescription) {
                change(list.Items(i));
                changed = true;
            }
        if (changed)
            files << file;
    }
    TQuickTagHelper::FollowShownLists(m_model);
    m_model.RefreshTexts();
    notifyChanged(files);
    return true;
}

// --- Events --------------------------------------------------------------------------------------

bool TQuickTagMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_view) {
        if (event->type() == QEvent::LanguageChange) {
            // The Add menus take their texts from the current display tables, so they are rebuilt
            // in the new language.
            buildMenus();
        } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete
            && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier && !editing()) {
            RemoveSelected();
            return true;
        }
        return false;
    }
    if (watched != m_view.viewport())
        return false;
    switch (event->type()) {
    case QEvent::Paint:
        // Pictures are decoded as they are drawn, and a wrong MIME type is corrected then: the
        // file view hears of the changed tag once the paint is done.
        if (TTaggedFile *shown = m_model.ShownFile();
            shown && !shown->TagID3v2().Changed() && m_model.rowCount(m_model.GroupRow(qdcID3v2Images)) > 0)
            QTimer::singleShot(0, this, [this, shown] {
                if (m_model.ShownFile() == shown && shown->TagID3v2().Changed())
                    notifyChanged({shown});
            });
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        // Any URL drag is accepted; non-local URLs are filtered out at the drop.
        if (drag->mimeData()->hasUrls()) {
            drag->acceptProposedAction();
            return true;
        }
        return false;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        QStringList files;
        for (const QUrl &url : drop->mimeData()->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
        // Accepted even when no local file was dropped, so no image dialog opens for it.
        drop->acceptProposedAction();
        // After the drop has finished: the source waits for it, and a message may follow.
        if (!files.isEmpty())
            QTimer::singleShot(0, this, [this, files] { AddImageFiles(files); });
        return true;
    }
    default:
        return false;
    }
}
