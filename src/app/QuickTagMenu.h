#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QTreeView;
class TMainActions;
class TQuickTagModel;
class TTaggedFile;
class TformMain;

// What the tag panel (`vstQuick`) does beyond showing and editing values: its pop-up menu
// `popupQuick` with the frames and fields to add, Remove (also the Delete key), removing a
// picture, and image files dropped on it. Changes go to the panel's current file, and to every
// selected file where the window's selection stands for several.
class TQuickTagMenu : public QObject
{
    Q_OBJECT

public:
    TQuickTagMenu(TformMain &window, QTreeView &view, TQuickTagModel &model, const TMainActions &actions);

    QMenu &Popup() const { return *m_popup; }

    // Brings the menu up to date with the current file and the focused row, as when it opens.
    void Prepare();
    // Adds frame `id` (a text or URL frame) with "New" to the current file's ID3v2 tag and edits
    // it; an edit cancelled or left at "New" takes the frame away again.
    void AddID3v2Frame(const QString &id);
    // The same for Vorbis field `name`.
    void AddVorbisField(const QString &name);
    // Removes the focused entry from every selected file.
    void RemoveSelected();
    // Removes the focused picture, and every other one with its description and type, from every
    // selected file.
    void RemoveImage();
    // Adds the image files, in name order, as pictures of the current file (and of every selected
    // file), each through the image dialog, where the user sets its description and type (no
    // names: one dialog that starts empty). A current file that cannot hold an ID3v2 tag is
    // refused with a message. Returns how many pictures were added to the current file.
    int AddImageFiles(const QStringList &fileNames);
    // Changes the description and type of the focused picture through the image dialog; for the
    // summary of several files, of each selected file's picture with the description and type the
    // picture had. True when the user said OK.
    bool ChangeImageType();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TPendingAdd
    {
        TTaggedFile *file = nullptr;
        int category = -1;
        QString key;
        bool changedBefore = false;
        qsizetype historyBefore = 0;
        QPointer<QWidget> editor;
        // Known by address also after it is gone.
        QWidget *editorAddress = nullptr;
        bool active = false;
        QMetaObject::Connection closed;
    };

    void buildMenus();
    bool editing() const;
    TTaggedFile *currentFile() const;
    QList<TTaggedFile *> selectedFiles() const;
    // The files a change of the current file also goes to: the selected files when it stands for
    // several.
    QList<TTaggedFile *> alsoChanged(TTaggedFile &current) const;
    void notifyChanged(const QList<TTaggedFile *> &files);
    // Adds `key` = "New" in `category` of the current file, selects its row and edits its value.
    void addEntry(int category, const QString &key);
    void editEnded(QWidget *editor);
    // Takes the pending entry away again unless it got a value of its own; `rowsFollow` lets the
    // panel's rows follow at once (not during a rebuild).
    void endPendingAdd(bool rowsFollow);
    void warn(const QString &text);

    TformMain &m_window;
    QTreeView &m_view;
    TQuickTagModel &m_model;
    const TMainActions &m_actions;
    QMenu *m_popup = nullptr;
    QMenu *m_addID3v2 = nullptr;
    QMenu *m_addVorbis = nullptr;
    QList<QAction *> m_frameItems;
    QList<QAction *> m_fieldItems;
    TPendingAdd m_pending;
};
