// The tag panel's pop-up menu, Remove, picture removal, dropped image files and the correction of a
// picture's MIME type, driven through the real window.
#include "app/FileView.h"
#include "app/ImageDialog.h"
#include "app/MainWindow.h"
#include "app/QuickTagDelegate.h"
#include "app/QuickTagHelper.h"
#include "app/QuickTagModel.h"

#include "WidgetTestSupport.h"
#include "common/TestSupport.h"
#include "platform/NameValueList.h"
#include "session/FreshSettings.h"
#include "tags/TaggedFile.h"
#include "tags/TaggedFileList.h"
#include "tags/file/AudioFixtures.h"
#include "tags/id3v2/TagID3v2.h"
#include "tags/vorbis/TagVorbis.h"
#include "tags/wav/TagWave.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDropEvent>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <stdexcept>

using namespace WidgetTestSupport;
using namespace AudioFixtures;

namespace {

// An 8 x 8 image of one colour, saved in the given format. Different colours give different bytes,
// so pictures can be told apart by their data.
QByteArray encoded(Qt::GlobalColor colour, const char *format)
{
    // The 8 x 8 size is what the image dialog reports as "8 x 8 pixels" in the change-type test.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// An APIC body: Latin-1, MIME type, picture type, description, image.
QByteArray apic(const QByteArray &mimeType, quint8 type, const QByteArray &description, const QByteArray &image)
{
    // The type is written as a single byte; in the ID3v2 standard 3 is the front cover, 4 the back
    // cover and 5 a leaflet page.
    return QByteArray(1, '\0') + mimeType + '\0' + char(type) + description + '\0' + image;
}

// The frame IDs mutagen reads from each file, or nothing when mutagen is not there.
std::optional<QList<QStringList>> mutagenFrameIds(const QStringList &files)
{
    // Exits with 77 when mutagen cannot be imported; otherwise it prints one JSON line per file,
    // in argument order, with its frame IDs sorted.
    const QString script = QStringLiteral("import json, sys\n"
                                          "try:\n"
                                          "    from mutagen.id3 import ID3\n"
                                          "except ImportError:\n"
                                          "    sys.exit(77)\n"
                                          "for name in sys.argv[1:]:\n"
                                          "    print(json.dumps(sorted(f.FrameID for f in ID3(name).values())))\n");
    QProcess python;
    // Runs python3 from its fixed path; the script is passed with -c and the files as its
    // arguments.
    python.start(QStringLiteral("/usr/bin/python3"), QStringList {QStringLiteral("-c"), script} + files);
    // A run that does not finish within 60 seconds, exits with 77 or crashes is taken as mutagen
    // not being there.
    if (!python.waitForFinished(60000) || python.exitCode() == 77 || python.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    QList<QStringList> ids;
    for (const QByteArray &line : python.readAllStandardOutput().split('\n')) {
        // Blank lines, such as the empty piece after the last newline, are skipped, so there is
        // one list per file.
        if (line.trimmed().isEmpty())
            continue;
        QStringList frames;
        for (const QJsonValue &id : QJsonDocument::fromJson(line).array())
            frames << id.toString();
        ids << frames;
    }
    return ids;
}

// Runs the real main window on fresh settings and drives the tag panel's pop-up menu, its actions,
// dropped files and picture drawing.
class QuickTagMenuTest : public FreshSettingsTest
{
protected:
    QuickTagMenuTest() { application(); }

    void write(const QString &name, const QByteArray &bytes) { TestSupport::writeFile(m_music.filePath(name), bytes); }

    // Opens the window on the music folder and waits for the load.
    void open()
    {
        // Replaces any earlier window; the window's data is kept in m_data and it opens on
        // m_music.
        m_window = std::make_unique<TformMain>(TformMain::TOptions {m_data.path(), m_music.path()});
        bool loaded = false;
        // Connected before show(), so the end of the first load is not missed.
        QObject::connect(m_window.get(), &TformMain::FolderLoaded, m_window.get(), [&loaded] { loaded = true; });
        m_window->show();
        ASSERT_TRUE(waitFor([&] { return loaded; }));
        // The tag panel and its pop-up menu, found by their object names.
        m_quick = child<QTreeView>(*m_window, "vstQuick");
        m_popup = child<QMenu>(*m_window, "popupQuick");
        ASSERT_TRUE(m_quick && m_popup);
    }

    TTaggedFile &file(const QString &name)
    {
        // Matched on "/" plus the name, so a.mp3 does not also match a file such as ba.mp3.
        for (int i = 0; i < m_window->FileList().Count(); ++i)
            if (m_window->FileList().Item(i).DiskFilename().endsWith(u'/' + name))
                return m_window->FileList().Item(i);
        QStringList listed;
        for (int i = 0; i < m_window->FileList().Count(); ++i)
            listed << m_window->FileList().Item(i).DiskFilename();
        // Throwing fails the test, and the message lists every file name so a renamed file can be
        // seen.
        throw std::runtime_error(("no file " + name + " among " + listed.join(u", ")).toStdString());
    }

    const TQuickTagModel &model() const { return m_window->QuickTagModel(); }

    // Selects the files in the file view; the panel shows them.
    void select(const QStringList &names)
    {
        // Works on the file view's selection model directly, without mouse clicks.
        TFileView &view = m_window->FileView();
        // Emptied first, so that no rebuild for an earlier selection is still on its way.
        view.selectionModel()->clearSelection();
        // The panel shows no file once the selection is empty.
        ASSERT_TRUE(waitFor([&] { return model().ShownFile() == nullptr; }));
        for (const QString &name : names)
            view.selectionModel()->select(
                view.FileModel()->IndexOfFile(&file(name)), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // One file is shown as itself; several are shown through the shared multi-selection entry.
        TTaggedFile *shown = names.size() == 1 ? &file(names.first()) : &MultiSelectionTaggedFile();
        // Waits until the panel shows the expected file and has built its rows.
        ASSERT_TRUE(waitFor([&] { return model().ShownFile() == shown && model().rowCount() > 0; }));
    }

    // The row of `category` whose Field text is `field`.
    QModelIndex row(int category, const QString &field) const
    {
        // Returns an invalid index when no row of the group has that Field text.
        const QModelIndex group = model().GroupRow(category);
        for (int i = 0; i < model().rowCount(group); ++i)
            if (model().index(i, 0, group).data().toString() == field)
                return model().index(i, 0, group);
        return {};
    }

    // Makes the row current and the only selected row, with focus in the panel, as a click on it
    // would.
    void focus(const QModelIndex &index)
    {
        m_quick->setFocus();
        m_quick->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    // Opens the pop-up menu as a right click does, and closes it again: the actions keep the state it gave them.
    void openMenu()
    {
        // Opened at a point inside the panel's viewport, mapped to screen coordinates as popup()
        // needs.
        m_popup->popup(m_quick->viewport()->mapToGlobal(QPoint(5, 5)));
        EXPECT_TRUE(waitFor([&] { return m_popup->isVisible(); }, 2000));
        // Closed without choosing anything, so tests can trigger the actions themselves.
        m_popup->hide();
    }

    // The item of "Add (ID3v2)" or "Add (Vorbis)" that adds `key`.
    QAction *addItem(const char *menu, const QString &key) const
    {
        // findChildren searches nested submenus too, so an item is found whichever submenu holds
        // it. Items are matched by the key in their data, not by their visible text.
        for (QAction *action : child<QMenu>(*m_popup, menu)->findChildren<QAction *>())
            if (action->data().toString() == key)
                return action;
        return nullptr;
    }

    // The window's actions by object name.
    QAction *action(const char *name) const { return m_window->Actions()[name]; }

    void drop(const QStringList &files)
    {
        // The files are passed as local file URLs, in the order given.
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &name : files)
            urls << QUrl::fromLocalFile(name);
        mime.setUrls(urls);
        // As a drag does: the drop goes to the widget that took the drag when it entered.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // A drop is only delivered where the enter was accepted, so both checks have to pass.
        QApplication::sendEvent(m_quick->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_quick->viewport(), &event);
        EXPECT_TRUE(event.isAccepted());
    }

    // The window's own data folder.
    QTemporaryDir m_data;
    QTemporaryDir m_music;
    // Images to drop live outside m_music, so they are not loaded as music files.
    QTemporaryDir m_images;
    // Declared after the folders, so the window is destroyed before they are removed.
    std::unique_ptr<TformMain> m_window;
    QTreeView *m_quick = nullptr;
    QMenu *m_popup = nullptr;
};

TEST_F(QuickTagMenuTest, AddItemsAreEnabledForFramesTheFileLacksAndRemoveTakesTheFocusedEntry)
{
    // A file with a text frame, the TPUB frame to be removed and a URL frame.
    write(QStringLiteral("a.mp3"),
        id3v23Tag({{"TIT2", "Alpha"}, {"TPUB", "Label"}, {"WOAR", "http://band.example/"}}) + mpegFrames());
    open();
    select({QStringLiteral("a.mp3")});
    TTagID3v2 &tag = file(QStringLiteral("a.mp3")).TagID3v2();

    openMenu();
    EXPECT_TRUE(child<QMenu>(*m_popup, "miQuickAddID3v2")->isEnabled());
    // A file without Vorbis comments cannot get one added from the panel.
    EXPECT_FALSE(child<QMenu>(*m_popup, "miQuickAddVorbis")->isEnabled()) << "the file has no Vorbis comments";
    ASSERT_NE(addItem("miQuickAddID3v2", QStringLiteral("TPUB")), nullptr);
    // The item shows the frame's readable name while its data holds the frame ID.
    EXPECT_EQ(addItem("miQuickAddID3v2", QStringLiteral("TPUB"))->text(), QStringLiteral("Publisher"));
    // Frames the file already has cannot be added again: TPUB and WOAR are disabled, TCOM, which
    // the file lacks, is enabled.
    EXPECT_FALSE(addItem("miQuickAddID3v2", QStringLiteral("TPUB"))->isEnabled());
    EXPECT_FALSE(addItem("miQuickAddID3v2", QStringLiteral("WOAR"))->isEnabled());
    EXPECT_TRUE(addItem("miQuickAddID3v2", QStringLiteral("TCOM"))->isEnabled());
    // The ID3v2 add menu is split into six submenus.
    EXPECT_EQ(child<QMenu>(*m_popup, "miQuickAddID3v2")->findChildren<QMenu *>().size(), 6);

    // Remove shows for an entry of a name=value list only; the image actions for pictures only.
    ASSERT_GT(model().rowCount(model().GroupRow(qdcStream)), 0);
    // A stream information row belongs to no name=value list.
    focus(model().index(0, 0, model().GroupRow(qdcStream)));
    openMenu();
    EXPECT_FALSE(action("aQuickRemoveSelected")->isVisible());
    EXPECT_FALSE(action("aImageRemove")->isVisible());
    const QModelIndex publisher = row(qdcID3v2Strings, QStringLiteral("Publisher"));
    ASSERT_TRUE(publisher.isValid());
    // The count before the removal, to show that exactly one row goes.
    const int strings = model().rowCount(model().GroupRow(qdcID3v2Strings));
    focus(publisher);
    openMenu();
    EXPECT_TRUE(action("aQuickRemoveSelected")->isVisible());
    EXPECT_TRUE(action("aQuickRemoveSelected")->isEnabled());
    // The entry removed is the focused one.
    action("aQuickRemoveSelected")->trigger();
    EXPECT_EQ(NameValueList::indexOfName(tag.StringTags(), u"TPUB"), -1);
    // The other frames stay as they were.
    EXPECT_EQ(NameValueList::value(tag.StringTags(), u"TIT2"), QStringLiteral("Alpha"));
    EXPECT_EQ(model().rowCount(model().GroupRow(qdcID3v2Strings)), strings - 1);
    EXPECT_TRUE(tag.Changed());
    // The menu takes its state anew each time it opens, so TPUB can be added again.
    openMenu();
    EXPECT_TRUE(addItem("miQuickAddID3v2", QStringLiteral("TPUB"))->isEnabled()) << "enabled again once removed";

    // Another language: the menus are made again, once.
    QEvent languageChange(QEvent::LanguageChange);
    QApplication::sendEvent(m_quick, &languageChange);
    // Deleted menus go through deleteLater; flushing the deferred deletes removes the old ones, so
    // the count below sees only the menus that exist now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    openMenu();
    EXPECT_EQ(m_popup->findChildren<QMenu *>(QStringLiteral("miQuickAddID3v2")).size(), 1);
    // The rebuilt menu still knows what the file holds: TIT2 is there, TPUB was removed.
    EXPECT_FALSE(addItem("miQuickAddID3v2", QStringLiteral("TIT2"))->isEnabled());
    EXPECT_TRUE(addItem("miQuickAddID3v2", QStringLiteral("TPUB"))->isEnabled());

    // The Delete key does the same.
    focus(model().index(0, 0, model().GroupRow(qdcID3v2URLs)));
    // Delete removes the focused entry, here the only URL frame.
    QTest::keyClick(m_quick, Qt::Key_Delete);
    EXPECT_TRUE(tag.URLTags().isEmpty());
    EXPECT_EQ(model().rowCount(model().GroupRow(qdcID3v2URLs)), 0);
}

TEST_F(QuickTagMenuTest, RemoveOnTwoSelectedFilesRemovesTheFrameFromBothAndIsSaved)
{
    write(QStringLiteral("a.mp3"), id3v23Tag({{"TIT2", "One"}, {"TPUB", "Label"}}) + mpegFrames());
    write(QStringLiteral("b.mp3"), id3v23Tag({{"TIT2", "Two"}, {"TPUB", "Label"}}) + mpegFrames());
    // Both files share TPUB with the same value; their titles differ.
    open();
    // Found by name now: the save renames them after their titles.
    TTaggedFile &first = file(QStringLiteral("a.mp3"));
    TTaggedFile &second = file(QStringLiteral("b.mp3"));
    select({QStringLiteral("a.mp3"), QStringLiteral("b.mp3")});
    // TIT2 differs between the files, so only TPUB is in the combined group.
    ASSERT_EQ(model().rowCount(model().GroupRow(qdcID3v2Strings)), 1) << "only the shared frame";
    focus(row(qdcID3v2Strings, QStringLiteral("Publisher")));
    openMenu();
    ASSERT_TRUE(action("aQuickRemoveSelected")->isEnabled());
    // Removing from the combined entry removes the frame from each selected file.
    action("aQuickRemoveSelected")->trigger();
    EXPECT_EQ(model().rowCount(model().GroupRow(qdcID3v2Strings)), 0);
    // Both files now have unsaved changes.
    EXPECT_TRUE(waitFor([&] { return m_window->UnsavedFileCount() == 2; }, 2000));
    ASSERT_TRUE(m_window->SaveChanges());

    // Names are taken from the references after the save, which can rename the files.
    const auto ids = mutagenFrameIds({first.DiskFilename(), second.DiskFilename()});
    if (!ids)
        GTEST_SKIP() << "python3-mutagen is not installed";
    // One list per file, in the order the names were passed.
    ASSERT_EQ(ids->size(), 2);
    for (const QStringList &frames : *ids) {
        EXPECT_FALSE(frames.contains(QStringLiteral("TPUB"))) << frames.join(u' ').toStdString();
        // Only TPUB went; the titles stay.
        EXPECT_TRUE(frames.contains(QStringLiteral("TIT2")));
    }
}

TEST_F(QuickTagMenuTest, RemoveTakesVorbisAndWaveEntriesToo)
{
    write(QStringLiteral("b.flac"), flacFile({"TITLE=Beta", "ARTIST=Band"}));
    write(QStringLiteral("w.wav"), waveFile("Song"));
    open();
    // Each pass takes one file and the group that holds its name=value entries.
    for (const auto &[name, category] : {std::pair(QStringLiteral("b.flac"), int(qdcVorbisComments)),
             std::pair(QStringLiteral("w.wav"), int(qdcWaveTags))}) {
        SCOPED_TRACE(name.toStdString());
        TTaggedFile &audio = file(name);
        // Counts the entries the tag itself holds, to compare with the panel's row count.
        auto entries = [&] {
            return category == qdcVorbisComments ? int(audio.TagVorbis().StringTags().size())
                                                 : audio.TagWave().TagCount();
        };
        select({name});
        const int before = entries();
        ASSERT_GT(before, 0);
        // The panel shows one row per entry of the tag.
        ASSERT_EQ(model().rowCount(model().GroupRow(category)), before);
        focus(model().index(0, 0, model().GroupRow(category)));
        openMenu();
        ASSERT_TRUE(action("aQuickRemoveSelected")->isVisible());
        ASSERT_TRUE(action("aQuickRemoveSelected")->isEnabled());
        action("aQuickRemoveSelected")->trigger();
        // One entry went from the tag and one row from the panel.
        EXPECT_EQ(entries(), before - 1);
        EXPECT_EQ(model().rowCount(model().GroupRow(category)), before - 1);
        // History rows are no entries to remove.
        if (model().rowCount(model().GroupRow(category + 1)) > 0) {
            focus(model().index(0, 0, model().GroupRow(category + 1)));
            openMenu();
            EXPECT_FALSE(action("aQuickRemoveSelected")->isVisible());
        }
    }
}

TEST_F(QuickTagMenuTest, AnAddedEntryWhoseEditIsCancelledOrLeftAtNewGoesAgain)
{
    // One MP3 file for ID3v2 entries and one FLAC file for a Vorbis comment.
    write(QStringLiteral("a.mp3"), id3v23Tag({{"TIT2", "Alpha"}}) + mpegFrames());
    write(QStringLiteral("b.flac"), flacFile({"TITLE=Beta"}));
    open();

    struct Case
    {
        const char *file;
        const char *menu;
        QString key;
        int category;
        QString field; // the new row's Field text
        // An int, cast back to Qt::Key when it is pressed.
        int endKey; // how the edit ends
    };
    // The URL case ends with Return on the untouched "New", the others with Escape; both must take
    // the entry away again.
    const QList<Case> cases {
        {"a.mp3", "miQuickAddID3v2", QStringLiteral("TCOM"), qdcID3v2Strings, QStringLiteral("Composer"),
            Qt::Key_Escape},
        {"a.mp3", "miQuickAddID3v2", QStringLiteral("WPAY"), qdcID3v2URLs, QStringLiteral("Payment"), Qt::Key_Return},
        {"b.flac", "miQuickAddVorbis", QStringLiteral("ARTIST"), qdcVorbisComments, QStringLiteral("Artist"),
            Qt::Key_Escape},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.key.toStdString());
        TTaggedFile &audio = file(QString::fromLatin1(test.file));
        select({QString::fromLatin1(test.file)});
        // Both tags are used through the common base class, since only Changed and ChangeHistory
        // are read.
        const TTagBase &tag
            = test.category == qdcVorbisComments ? static_cast<const TTagBase &>(audio.TagVorbis()) : audio.TagID3v2();
        // The tag's state before the add, which the end of the edit must restore exactly.
        const bool changedBefore = tag.Changed();
        const QStringList historyBefore = tag.ChangeHistory();
        const int rowsBefore = model().rowCount(model().GroupRow(test.category));
        const int unsavedBefore = m_window->UnsavedFileCount();

        openMenu();
        QAction *item = addItem(test.menu, test.key);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        // Triggering the item adds the entry and starts the edit of its value.
        item->trigger();
        // The entry is there with "New", its row selected and its value being edited.
        const QModelIndex added = row(test.category, test.field);
        ASSERT_TRUE(added.isValid());
        EXPECT_EQ(added.siblingAtColumn(TQuickTagModel::DataColumn).data().toString(), QStringLiteral("New"));
        EXPECT_EQ(m_quick->currentIndex().siblingAtColumn(0), added);
        QWidget *editor = m_quick->indexWidget(added.siblingAtColumn(TQuickTagModel::DataColumn));
        ASSERT_NE(editor, nullptr) << "no edit running";
        QTest::keyClick(editor, Qt::Key(test.endKey));

        // The row count returns to what it was before the add.
        EXPECT_TRUE(waitFor([&] { return model().rowCount(model().GroupRow(test.category)) == rowsBefore; }, 2000));
        EXPECT_FALSE(row(test.category, test.field).isValid());
        EXPECT_EQ(tag.Changed(), changedBefore);
        EXPECT_EQ(tag.ChangeHistory(), historyBefore);
        // The file's unsaved state also returns to what it was.
        EXPECT_TRUE(waitFor([&] { return m_window->UnsavedFileCount() == unsavedBefore; }, 2000));
    }

    // Another file selected while the value is edited: the panel is rebuilt, and the entry goes.
    select({QStringLiteral("a.mp3")});
    // After the cases above this tag is back to its loaded state.
    const TTagID3v2 &tag = file(QStringLiteral("a.mp3")).TagID3v2();
    const QStringList framesBefore = tag.StringTags();
    openMenu();
    addItem("miQuickAddID3v2", QStringLiteral("TCOM"))->trigger();
    // Column 1 is the value column; its editor is open on the new Composer entry.
    ASSERT_NE(m_quick->indexWidget(row(qdcID3v2Strings, QStringLiteral("Composer")).siblingAtColumn(1)), nullptr);
    // Selecting another file rebuilds the panel while the edit still runs.
    select({QStringLiteral("b.flac")});
    // The frames are exactly what they were, so the TCOM entry that was added went away with the
    // rebuild.
    EXPECT_EQ(tag.StringTags(), framesBefore);
    EXPECT_FALSE(tag.Changed());

    // A value of its own keeps the entry.
    select({QStringLiteral("a.mp3")});
    openMenu();
    addItem("miQuickAddID3v2", QStringLiteral("TEXT"))->trigger();
    // The add made the new row current, so its value editor is found on the current row.
    auto *line = qobject_cast<QLineEdit *>(m_quick->indexWidget(m_quick->currentIndex().siblingAtColumn(1)));
    ASSERT_NE(line, nullptr);
    // Selects "New" so the typed value replaces it.
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("Poet"));
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return NameValueList::value(tag.StringTags(), u"TEXT") == QStringLiteral("Poet"); }));
    // Runs the deferred deletion of the editor, so the check below sees the value after the editor
    // has been destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(NameValueList::value(tag.StringTags(), u"TEXT"), QStringLiteral("Poet"))
        << "kept once the editor is gone";
    EXPECT_TRUE(tag.Changed());
}

TEST_F(QuickTagMenuTest, RemovingAPictureRemovesEveryPictureWithItsDescriptionAndType)
{
    // Three pictures share type 3; two of them also share the description "Cover". The (4,
    // "Cover") picture differs only in type.
    write(QStringLiteral("a.mp3"),
        id3v23Tag({{"TIT2", "Alpha"}, {"APIC", apic("image/png", 3, "Cover", encoded(Qt::red, "PNG"))},
            {"APIC", apic("image/png", 4, "Cover", encoded(Qt::green, "PNG"))},
            {"APIC", apic("image/png", 3, "Cover", encoded(Qt::blue, "PNG"))},
            {"APIC", apic("image/png", 3, "Other", encoded(Qt::black, "PNG"))}})
            + mpegFrames());
    open();
    select({QStringLiteral("a.mp3")});
    const TID3v2PictureList &pictures = file(QStringLiteral("a.mp3")).TagID3v2().Pictures();
    const QModelIndex images = model().GroupRow(qdcID3v2Images);
    // One row per picture.
    ASSERT_EQ(model().rowCount(images), 4);

    // The image row below the first picture row stands for the same picture.
    focus(model().index(0, 0, model().index(0, 0, images)));
    openMenu();
    EXPECT_TRUE(action("aImageRemove")->isVisible());
    EXPECT_TRUE(action("aImageAddNew")->isVisible());
    // A picture row is no name=value entry, so Remove is hidden and the image actions are shown.
    EXPECT_FALSE(action("aQuickRemoveSelected")->isVisible());
    ASSERT_TRUE(action("aImageRemove")->isEnabled());
    // Two pictures have type 3 and "Cover", and both go, though their images differ.
    action("aImageRemove")->trigger();

    // Sorted tags are on: the list is in picture type order, whatever the file had.
    QList<std::pair<int, QString>> left;
    for (const auto &picture : pictures)
        left.append({picture->PictureType(), picture->Description()});
    // Sorted, so the check does not depend on the order the tag keeps.
    std::sort(left.begin(), left.end());
    // Four pictures minus two leave (3, "Other") and (4, "Cover").
    EXPECT_EQ(left, (QList<std::pair<int, QString>> {{3, QStringLiteral("Other")}, {4, QStringLiteral("Cover")}}));
    EXPECT_EQ(model().rowCount(images), 2);
    EXPECT_TRUE(file(QStringLiteral("a.mp3")).TagID3v2().Changed());
    EXPECT_TRUE(waitFor([&] { return m_window->UnsavedFileCount() == 1; }, 2000));
}

TEST_F(QuickTagMenuTest, TheSummaryShowsThePicturesAllFilesShareAndRemovingOneTakesItFromEach)
{
    // Front and Inlay are the same in every tagged file. Only is in a.mp3 alone. Back is in a and
    // b, while c has a type 4 "Back" with another image.
    const QByteArray front = apic("image/png", 3, "Front", encoded(Qt::red, "PNG"));
    const QByteArray inlay = apic("image/png", 3, "Inlay", encoded(Qt::green, "PNG"));
    const QByteArray only = apic("image/png", 3, "Only", encoded(Qt::blue, "PNG"));
    const QByteArray back = apic("image/png", 4, "Back", encoded(Qt::black, "PNG"));
    const QByteArray otherBack = apic("image/png", 4, "Back", encoded(Qt::white, "PNG"));
    // The shared two come in another order in the second file; the first file's order counts.
    write(QStringLiteral("a.mp3"),
        id3v23Tag({{"TIT2", "A"}, {"APIC", front}, {"APIC", only}, {"APIC", inlay}, {"APIC", back}}) + mpegFrames());
    write(QStringLiteral("b.mp3"),
        id3v23Tag({{"TIT2", "B"}, {"APIC", back}, {"APIC", inlay}, {"APIC", front}}) + mpegFrames());
    write(QStringLiteral("c.mp3"),
        id3v23Tag({{"TIT2", "C"}, {"APIC", inlay}, {"APIC", otherBack}, {"APIC", front}}) + mpegFrames());
    // A file without an ID3v2 tag has no say.
    write(QStringLiteral("d.mp3"), mpegFrames());
    open();
    // All four files are selected, so the panel shows the combined entry.
    select({QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3"), QStringLiteral("d.mp3")});

    const TID3v2PictureList &summary = MultiSelectionTaggedFile().TagID3v2().Pictures();
    QStringList shown;
    for (const auto &picture : summary)
        shown << picture->Description();
    // Only Front and Inlay are in all three tagged files with the same data: c's Back has a
    // different image and Only is in a alone. Front comes first, as in a.mp3.
    EXPECT_EQ(shown, (QStringList {QStringLiteral("Front"), QStringLiteral("Inlay")}));
    ASSERT_EQ(summary.Count(), 2);
    // The summary holds the picture data too, here the red PNG.
    EXPECT_EQ(summary.Items(0).PictureData(), encoded(Qt::red, "PNG"));
    const QModelIndex images = model().GroupRow(qdcID3v2Images);
    ASSERT_EQ(model().rowCount(images), 2);

    // Remove image on the second summary row takes "Inlay" of type 3 from every selected file.
    focus(model().index(0, 0, model().index(1, 0, images)));
    openMenu();
    ASSERT_TRUE(action("aImageRemove")->isEnabled());
    action("aImageRemove")->trigger();
    // d.mp3 is left out: it has no ID3v2 tag to change.
    for (const char *name : {"a.mp3", "b.mp3", "c.mp3"}) {
        QStringList left;
        for (const auto &picture : file(QString::fromLatin1(name)).TagID3v2().Pictures())
            left << picture->Description();
        EXPECT_FALSE(left.contains(QStringLiteral("Inlay"))) << name;
        EXPECT_TRUE(left.contains(QStringLiteral("Front"))) << name;
        // a.mp3 had four pictures and keeps three; b.mp3 and c.mp3 had three and keep two.
        EXPECT_EQ(left.size(), std::string(name) == "a.mp3" ? 3 : 2) << name;
        EXPECT_TRUE(file(QString::fromLatin1(name)).TagID3v2().Changed()) << name;
    }
    // Only Front is shared after the removal.
    EXPECT_TRUE(waitFor([&] { return model().rowCount(model().GroupRow(qdcID3v2Images)) == 1; }, 2000));
    // Three files changed; d.mp3 was not touched.
    EXPECT_TRUE(waitFor([&] { return m_window->UnsavedFileCount() == 3; }, 2000));
}

TEST_F(QuickTagMenuTest, DroppedImagesAreAddedThroughTheImageDialogByTheirContent)
{
    write(QStringLiteral("a.mp3"), id3v23Tag({{"TIT2", "Alpha"}}) + mpegFrames());
    write(QStringLiteral("c.mp3"), mpegFrames());
    write(QStringLiteral("d.flac"), flacFile({"TITLE=Delta"}));
    // Named .jpg but holding PNG data, so the saved MIME type shows the content was read, not the
    // name.
    const QString second = m_images.filePath(QStringLiteral("second.jpg"));
    const QString first = m_images.filePath(QStringLiteral("first.jpg"));
    const QString notes = m_images.filePath(QStringLiteral("notes.png"));
    TestSupport::writeFile(second, encoded(Qt::blue, "PNG"));
    TestSupport::writeFile(first, encoded(Qt::red, "PNG"));
    // Named .png but holding text.
    TestSupport::writeFile(notes, "no picture at all\n");
    open();

    // Two pictures, in name order, one dialog each, typed by their bytes whatever the name says.
    select({QStringLiteral("a.mp3")});
    const TTagID3v2 &tagged = file(QStringLiteral("a.mp3")).TagID3v2();
    QStringList shownNames;
    // The dialog is answered once per registration, so the first answer registers itself again
    // before OK to meet the second dialog.
    std::function<void(TformImageHandling &)> answer = [&](TformImageHandling &dialog) {
        shownNames << child<QLineEdit>(dialog, "editFilename")->text();
        EXPECT_EQ(child<QLineEdit>(dialog, "editDescription")->text(), QStringLiteral("New image"));
        if (shownNames.size() == 1) {
            // The front cover button sets type and description together.
            child<QPushButton>(dialog, "btnCoverFront")->click();
            answerNextDialog<TformImageHandling>(answer);
        }
        okButton(dialog)->click();
    };
    answerNextDialog<TformImageHandling>(answer);
    drop({second, first});
    ASSERT_TRUE(waitFor([&] { return tagged.Pictures().Count() == 2; }, 5000));
    // Dropped as second, first but shown as first.jpg, then second.jpg: name order.
    EXPECT_EQ(shownNames, QStringList({first, second}));
    EXPECT_EQ(tagged.Pictures().Items(0).PictureData(), encoded(Qt::red, "PNG"));
    // The first picture has the front cover's type; the second keeps type 0 and the default
    // description.
    EXPECT_EQ(tagged.Pictures().Items(0).PictureType(), 3);
    EXPECT_EQ(tagged.Pictures().Items(0).Description(), QStringLiteral("Cover (front)"));
    EXPECT_EQ(tagged.Pictures().Items(1).PictureData(), encoded(Qt::blue, "PNG"));
    EXPECT_EQ(tagged.Pictures().Items(1).PictureType(), 0);
    EXPECT_EQ(tagged.Pictures().Items(1).Description(), QStringLiteral("New image"));
    for (const auto &picture : tagged.Pictures())
        EXPECT_EQ(picture->MimeType(), QStringLiteral("image/png"));
    EXPECT_EQ(model().rowCount(model().GroupRow(qdcID3v2Images)), 2);
    EXPECT_TRUE(waitFor([&] { return m_window->UnsavedFileCount() == 1; }, 2000));

    // A file that is no image: the dialog says why and offers no OK; Cancel changes nothing.
    bool offeredOk = true;
    QString reason;
    // The dialog's state is read, and then it is closed with reject, the same as Cancel.
    answerNextDialog<TformImageHandling>([&](TformImageHandling &dialog) {
        offeredOk = okButton(dialog)->isEnabled();
        reason = child<QLabel>(dialog, "labelImageInfo")->text();
        dialog.reject();
    });
    drop({notes});
    // The reason is only set when the dialog has run, so this also waits for it.
    ASSERT_TRUE(waitFor([&] { return !reason.isEmpty(); }, 5000));
    EXPECT_FALSE(offeredOk);
    EXPECT_TRUE(reason.contains(QStringLiteral("no JPEG, PNG, GIF or BMP"))) << reason.toStdString();
    // The two pictures from before are all the tag holds.
    EXPECT_EQ(tagged.Pictures().Count(), 2);

    // The same description again is made unique: a tag holds one picture per description.
    answerNextDialog<TformImageHandling>([](TformImageHandling &dialog) { okButton(dialog)->click(); });
    drop({first});
    ASSERT_TRUE(waitFor([&] { return tagged.Pictures().Count() == 3; }, 5000));
    // The tag already has "New image", so the third picture gets "New image (2)".
    EXPECT_EQ(tagged.Pictures().Items(2).Description(), QStringLiteral("New image (2)"));

    // An MP3 file without a tag gets one, and the panel its ID3v2 groups.
    select({QStringLiteral("c.mp3")});
    // A file without an ID3v2 tag shows no ID3v2 groups.
    EXPECT_FALSE(model().GroupRow(qdcID3v2Images).isValid());
    answerNextDialog<TformImageHandling>([](TformImageHandling &dialog) { okButton(dialog)->click(); });
    drop({first});
    ASSERT_TRUE(waitFor(
        [&] {
            const QModelIndex images = model().GroupRow(qdcID3v2Images);
            return images.isValid() && model().rowCount(images) == 1;
        },
        5000));
    // The drop made the tag, not just the picture.
    EXPECT_TRUE(file(QStringLiteral("c.mp3")).TagID3v2().TagExists());
    // The other ID3v2 groups appear with it.
    EXPECT_TRUE(model().GroupRow(qdcID3v2Strings).isValid());

    // With several files selected, each that can hold an ID3v2 tag gets the picture, read once:
    // the file changing after OK makes no difference between them.
    select({QStringLiteral("a.mp3"), QStringLiteral("c.mp3"), QStringLiteral("d.flac")});
    answerNextDialog<TformImageHandling>([&](TformImageHandling &dialog) {
        okButton(dialog)->click();
        // The file is gone once OK is clicked, but both MP3 files still receive its blue picture.
        QFile::remove(second);
    });
    drop({second});
    // a.mp3 had three pictures and gets a fourth; c.mp3 had one and gets a second.
    ASSERT_TRUE(waitFor([&] { return tagged.Pictures().Count() == 4; }, 5000));
    ASSERT_EQ(file(QStringLiteral("c.mp3")).TagID3v2().Pictures().Count(), 2);
    EXPECT_EQ(file(QStringLiteral("c.mp3")).TagID3v2().Pictures().Items(1).PictureData(), encoded(Qt::blue, "PNG"));
    // The FLAC file in the selection gets no picture and no ID3v2 tag.
    EXPECT_EQ(file(QStringLiteral("d.flac")).TagID3v2().Pictures().Count(), 0);
    EXPECT_FALSE(file(QStringLiteral("d.flac")).TagID3v2().TagExists());

    // A FLAC file cannot take an ID3v2 picture: refused with a message, before any dialog.
    select({QStringLiteral("d.flac")});
    QString seen;
    // The message box is answered with OK, and its text is kept.
    answerNextBox(QMessageBox::Ok, &seen);
    drop({first});
    ASSERT_TRUE(waitFor([&] { return !seen.isEmpty(); }, 5000));
    // The message names the file that was refused.
    EXPECT_TRUE(seen.contains(QStringLiteral("d.flac"))) << seen.toStdString();
    EXPECT_FALSE(file(QStringLiteral("d.flac")).TagID3v2().TagExists());
    EXPECT_EQ(file(QStringLiteral("d.flac")).TagID3v2().Pictures().Count(), 0);
}

TEST_F(QuickTagMenuTest, ChangeImageTypeShowsThePictureAndChangesTheSamePictureOfEachSelectedFile)
{
    // Type 3 with the description "Front".
    const QByteArray front = apic("image/png", 3, "Front", encoded(Qt::red, "PNG"));
    // Same description, another type: not the same picture.
    const QByteArray frontLeaflet = apic("image/png", 5, "Front", encoded(Qt::green, "PNG"));
    // a.mp3 holds both pictures; b.mp3 only the type 3 one.
    write(QStringLiteral("a.mp3"), id3v23Tag({{"TIT2", "A"}, {"APIC", front}, {"APIC", frontLeaflet}}) + mpegFrames());
    write(QStringLiteral("b.mp3"), id3v23Tag({{"TIT2", "B"}, {"APIC", front}}) + mpegFrames());
    open();
    select({QStringLiteral("a.mp3"), QStringLiteral("b.mp3")});
    const QModelIndex images = model().GroupRow(qdcID3v2Images);
    // Only the type 3 "Front" picture is in both files.
    ASSERT_EQ(model().rowCount(images), 1);
    focus(model().index(0, 0, model().index(0, 0, images)));
    openMenu();
    ASSERT_TRUE(action("aImageChangeType")->isEnabled());

    bool nameReadOnly = false;
    bool previewShown = false;
    QString info;
    answerNextDialog<TformImageHandling>([&](TformImageHandling &dialog) {
        nameReadOnly = child<QLineEdit>(dialog, "editFilename")->isReadOnly();
        previewShown = !child<QLabel>(dialog, "imgPreview")->pixmap().isNull();
        info = child<QLabel>(dialog, "labelImageInfo")->text();
        // The type combo's index equals the picture's type number here: 3 for this picture.
        EXPECT_EQ(child<QComboBox>(dialog, "cbType")->currentIndex(), 3);
        // The button sets type 4 together with a description, so the description is set only
        // afterwards.
        child<QPushButton>(dialog, "btnCoverBack")->click();
        child<QLineEdit>(dialog, "editDescription")->setText(QStringLiteral("Back side"));
        okButton(dialog)->click();
    });
    action("aImageChangeType")->trigger();
    EXPECT_TRUE(nameReadOnly);
    EXPECT_TRUE(previewShown);
    // The info begins with the picture's size, taken from the 8 x 8 image data.
    EXPECT_TRUE(info.startsWith(QStringLiteral("8 x 8 pixels"))) << info.toStdString();
    // One change of type reached both selected files.
    ASSERT_TRUE(waitFor([&] { return m_window->UnsavedFileCount() == 2; }, 2000));
    // The corrections of the load may have given the files other names.
    TTaggedFile &fileA = file(QStringLiteral("a.mp3"));
    TTaggedFile &fileB = file(QStringLiteral("b.mp3"));
    ASSERT_TRUE(m_window->SaveChanges());

    const QString pictures = QStringLiteral("import json, sys\nfrom mutagen.id3 import ID3\n"
                                            "print(json.dumps([[p.type, p.desc, p.mime] for p in "
                                            "ID3(sys.argv[1]).getall('APIC')]))");
    // mutagen reads each picture's type, description and MIME type.
    const QJsonDocument a = mutagenReads(pictures, fileA.DiskFilename());
    if (a.isNull())
        GTEST_SKIP() << "python3-mutagen is not installed";
    EXPECT_EQ(
        a.array(), QJsonDocument::fromJson(R"([[4, "Back side", "image/png"], [5, "Front", "image/png"]])").array());
    EXPECT_EQ(mutagenReads(pictures, fileB.DiskFilename()).array(),
        QJsonDocument::fromJson(R"([[4, "Back side", "image/png"]])").array());
}

TEST_F(QuickTagMenuTest, APictureWithTheWrongMimeTypeIsDrawnAndGetsTheTrueOne)
{
    // The cache alone: the stored type is corrected once, a right one left alone.
    TTagID3v2 tag;
    // Stored as image/bmp while its bytes are JPEG.
    TID3v2Picture &wrong = tag.Pictures().Add();
    wrong.SetMimeType(QStringLiteral("image/bmp"));
    wrong.SetPictureData(encoded(Qt::red, "JPEG"));
    TID3v2Picture &right = tag.Pictures().Add();
    right.SetMimeType(QStringLiteral("image/png"));
    right.SetPictureData(encoded(Qt::red, "PNG"));
    // The flag is cleared after the pictures are built, so the checks below see only what the
    // cache does.
    tag.SetChanged(false);
    TQuickPictureCache cache;
    // A picture with the right MIME type is drawn and leaves the tag unchanged.
    EXPECT_FALSE(cache.Scaled(right, QSize(16, 16)).isNull());
    EXPECT_FALSE(tag.Changed());
    EXPECT_FALSE(cache.Scaled(wrong, QSize(16, 16)).isNull());
    // Drawing the mislabelled picture stored the type its bytes have.
    EXPECT_EQ(wrong.MimeType(), QStringLiteral("image/jpeg"));
    // The correction marks the tag changed, so it can be saved.
    EXPECT_TRUE(tag.Changed());

    // In the window the file turns changed.
    write(QStringLiteral("a.mp3"),
        id3v23Tag({{"TIT2", "Alpha"}, {"APIC", apic("image/bmp", 3, "Cover", encoded(Qt::red, "JPEG"))}})
            + mpegFrames());
    open();
    // Stream information is turned off before the file is selected, so the panel is built without
    // it.
    m_window->Actions()["aViewStreamInfo"]->setChecked(false);
    select({QStringLiteral("a.mp3")});
    const TTagID3v2 &stored = file(QStringLiteral("a.mp3")).TagID3v2();
    const QModelIndex image = model().index(0, 0, model().index(0, 0, model().GroupRow(qdcID3v2Images)));
    ASSERT_TRUE(image.isValid());
    // Scrolls the picture's image row into view.
    m_quick->scrollTo(image);
    // grab() paints the viewport, which draws the picture and so triggers the correction.
    m_quick->viewport()->grab();
    EXPECT_EQ(stored.Pictures().Items(0).MimeType(), QStringLiteral("image/jpeg"));
    EXPECT_TRUE(stored.Changed());
    // The correction counts as an unsaved change of the file.
    EXPECT_TRUE(waitFor([&] { return m_window->UnsavedFileCount() == 1; }, 2000));
}

} // namespace
