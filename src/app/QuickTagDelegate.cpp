#include "QuickTagDelegate.h"

#include "QuickTagEditors.h"
#include "QuickTagHelper.h"
#include "QuickTagModel.h"
#include "TypingFilter.h"

#include "platform/NameValueList.h"
#include "tags/DisplayTables.h"
#include "tags/Genres.h"
#include "tags/TaggedFile.h"
#include "tags/id3v2/ID3v2Entries.h"
#include "tags/id3v2/TagID3v2.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDebug>
#include <QEvent>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>

namespace {

// The picker's calendar in the colours of the desktop's window and buttons, with black text: the
// month on the window colour, the title bar on the buttons' shadow, the days of the months
// around it in the buttons' face colour.
void colourCalendar(QCalendarWidget &calendar)
{
    QPalette palette = calendar.palette();
    const QColor window = palette.color(QPalette::Window);
    const QColor face = palette.color(QPalette::Button);
    palette.setColor(QPalette::Base, window);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            palette.setColor(group, role, Qt::black);
    // The calendar draws the trailing days with the disabled text colour.
    palette.setColor(QPalette::Disabled, QPalette::Text, face);
    calendar.setPalette(palette);
    if (auto *title = calendar.findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar"))) {
        QPalette bar = title->palette();
        bar.setColor(QPalette::Window, palette.color(QPalette::Dark));
        bar.setColor(QPalette::WindowText, Qt::black);
        bar.setColor(QPalette::ButtonText, Qt::black);
        title->setPalette(bar);
        title->setAutoFillBackground(true);
    }
}

// "image/jpg" is the usual misspelling, which every reader takes for JPEG: it is no wrong type.
bool sameMimeType(const QString &stored, const QString &truth)
{
    if (stored.compare(truth, Qt::CaseInsensitive) == 0)
        return true;
    return truth == QLatin1StringView("image/jpeg") && stored.compare(u"image/jpg", Qt::CaseInsensitive) == 0;
}

// Decodes run in a pool of their own: Qt scales and converts large images on the global pool and
// waits for it on the GUI thread, which decodes of several megabytes there would hold up.
Q_GLOBAL_STATIC(QThreadPool, decodePool)

} // namespace

QThreadPool &TQuickPictureCache::DecodePool()
{
    static const bool sized = [] {
        decodePool()->setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
        return true;
    }();
    Q_UNUSED(sized);
    return *decodePool();
}

QString TQuickPictureCache::MimeTypeOfFormat(const QByteArray &format)
{
    const QByteArray name = format.toLower();
    if (name == "jpeg" || name == "jpg")
        return QStringLiteral("image/jpeg");
    if (name == "png" || name == "gif" || name == "bmp")
        return QStringLiteral("image/") + QString::fromLatin1(name);
    return {};
}

TQuickPictureCache::TQuickPictureCache()
    : m_watchers(std::make_unique<QObject>())
{ }

TQuickPictureCache::~TQuickPictureCache() = default;

bool TQuickPictureCache::fits(const Entry &entry, const TID3v2Picture &picture) const
{
    return entry.dataSize == picture.PictureDataSize() && entry.pictureType == picture.PictureType()
        && entry.description == picture.Description();
}

TQuickPictureCache::Decoded TQuickPictureCache::decode(const QByteArray &bytes, const QSize &size)
{
    Decoded result;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    result.format = reader.format();
    result.image = reader.read();
    // A large cover is kept at a size a panel can show, not at the size of the scan.
    if (result.image.width() > MaxDecodedSide || result.image.height() > MaxDecodedSide)
        result.image
            = result.image.scaled(MaxDecodedSide, MaxDecodedSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!result.image.isNull() && !size.isEmpty())
        result.scaled = result.image.scaled(
            result.image.size().scaled(size, Qt::KeepAspectRatio), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return result;
}

void TQuickPictureCache::startDecode(const TID3v2Picture &picture, Entry &entry, const QSize &size)
{
    entry.request = ++m_lastRequest;
    auto *watcher = new QFutureWatcher<Decoded>(m_watchers.get());
    const TID3v2Picture *key = &picture;
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [this, watcher, key, request = entry.request] {
        watcher->deleteLater();
        finished(key, request, watcher->result());
    });
    // The worker gets a copy of the bytes and nothing of the tag, which may be gone by the time it ends.
    watcher->setFuture(QtConcurrent::run(&DecodePool(), &TQuickPictureCache::decode, picture.PictureData(), size));
}

void TQuickPictureCache::finished(const TID3v2Picture *key, quint64 request, const Decoded &result)
{
    // After a rebuild, or once another picture has taken the place, nobody waits for it.
    const auto found = m_entries.find(key);
    if (found == m_entries.end() || found->request != request)
        return;
    found->request = 0;
    found->format = result.format;
    found->image = result.image;
    if (!result.scaled.isNull())
        found->scaled = QPixmap::fromImage(result.scaled);
    if (m_ready)
        m_ready();
}

bool TQuickPictureCache::Pending(const TID3v2Picture &picture) const
{
    const auto found = m_entries.constFind(&picture);
    return found != m_entries.cend() && found->request != 0 && fits(*found, picture);
}

QPixmap TQuickPictureCache::Scaled(const TID3v2Picture &picture, const QSize &size)
{
    if (size.isEmpty())
        return {};
    auto found = m_entries.find(&picture);
    // Another picture may have taken the place of one that is gone.
    if (found != m_entries.end() && !fits(*found, picture))
        found = m_entries.end();
    if (found == m_entries.end()) {
        Entry entry;
        entry.dataSize = picture.PictureDataSize();
        entry.pictureType = picture.PictureType();
        entry.description = picture.Description();
        ++m_decodes;
        found = m_entries.insert(&picture, entry);
        if (picture.PictureDataSize() > BackgroundDecodeMinimum) {
            startDecode(picture, *found, size);
            return {};
        }
        const Decoded decoded = decode(picture.PictureData(), QSize());
        found->format = decoded.format;
        found->image = decoded.image;
    }
    if (found->request != 0)
        return {};
    if (!found->mimeTypeChecked) {
        // Here rather than on the worker: the picture is known to be alive and this is the GUI thread.
        found->mimeTypeChecked = true;
        const QString truth = MimeTypeOfFormat(found->format);
        if (!found->image.isNull() && !truth.isEmpty() && !sameMimeType(picture.MimeType(), truth)) {
            // The rows reach pictures through const records, but the picture belongs to a tag the
            // panel edits anyway: it is saved with the type its bytes have.
            auto &corrected = const_cast<TID3v2Picture &>(picture);
            corrected.SetMimeType(truth);
            corrected.OwnerTag().SetChanged(true);
        }
    }
    if (found->image.isNull())
        return {};
    const QSize fitted = found->image.size().scaled(size, Qt::KeepAspectRatio);
    if (found->scaled.size() != fitted)
        found->scaled
            = QPixmap::fromImage(found->image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return found->scaled;
}

TQuickTagDelegate::TQuickTagDelegate(TQuickTagModel &model, QAbstractItemView &view, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_view(view)
{
    connect(&model, &QAbstractItemModel::modelReset, this, [this] { m_pictures.Clear(); });
    // A picture decoded on a worker thread is drawn with the next paint.
    m_pictures.SetReadyHandler([viewport = QPointer<QWidget>(view.viewport())] {
        if (viewport)
            viewport->update();
    });
    view.viewport()->installEventFilter(this);
    if (auto *tree = qobject_cast<QTreeView *>(&view))
        connect(tree->header(), &QHeaderView::sectionResized, this, [this] { widthChanged(); });
}

bool TQuickTagDelegate::isImageRow(const QModelIndex &index) const
{
    const TQuickTagRecord *record = m_model.Record(index);
    return record && record->file && record->category == qdcID3v2Images && record->sub == TQuickTagModel::ImageRow;
}

void TQuickTagDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!isImageRow(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    try {
        painter->fillRect(option.rect, option.palette.base());
        const TID3v2Picture *picture = TQuickTagHelper::Picture(*m_model.Record(index));
        if (!picture)
            return;
        const QPixmap pixmap = m_pictures.Scaled(*picture, option.rect.size());
        if (pixmap.isNull()) {
            // A frame where the picture comes once it is decoded.
            if (m_pictures.Pending(*picture)) {
                painter->setPen(option.palette.color(QPalette::Mid));
                painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
            }
            return;
        }
        QRect target(QPoint(), pixmap.size());
        target.moveCenter(option.rect.center());
        painter->drawPixmap(target, pixmap);
    } catch (const std::exception &error) {
        qWarning().noquote() << QStringLiteral("Orlenta Quickview.BeforeItemPaint: ") + QString::fromUtf8(error.what());
    }
}

bool TQuickTagDelegate::isWrappedComment(const QModelIndex &index) const
{
    const TQuickTagRecord *record = m_model.Record(index);
    return index.column() == TQuickTagModel::DataColumn && record && record->file
        && record->category == qdcID3v2Comments;
}

void TQuickTagDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (isWrappedComment(index))
        option->features |= QStyleOptionViewItem::WrapText;
}

QSize TQuickTagDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (isWrappedComment(index)) {
        // The style wraps the text in the width the option's rectangle gives.
        QStyleOptionViewItem wrapped = option;
        auto *tree = qobject_cast<const QTreeView *>(&m_view);
        const int width = tree ? tree->columnWidth(index.column()) : m_view.viewport()->width();
        wrapped.rect = QRect(0, 0, std::max(1, width), 1);
        return QStyledItemDelegate::sizeHint(wrapped, index);
    }
    if (!isImageRow(index))
        return QStyledItemDelegate::sizeHint(option, index);
    // Square: as high as the view is wide.
    const int side = std::max(1, m_view.viewport()->width());
    return {side, side};
}

bool TQuickTagDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_view)
        return event->type() == QEvent::KeyPress && viewKeyPress(static_cast<QKeyEvent *>(event));
    if (watched != m_view.viewport()) {
        // An editor is a child of the viewport; the line edit of a genre combo box is one below.
        QWidget *editor = qobject_cast<QWidget *>(watched);
        while (editor && editor->parentWidget() != m_view.viewport())
            editor = editor->parentWidget();
        if (!editor)
            return QStyledItemDelegate::eventFilter(watched, event);
        if (event->type() == QEvent::KeyPress && editorKeyPress(editor, static_cast<QKeyEvent *>(event)))
            return true;
        // The base knows the editor itself only, not the line edit inside it.
        return watched == editor && QStyledItemDelegate::eventFilter(watched, event);
    }
    // The viewport is no editor: none of its events go to the editor handling of the base.
    if (event->type() == QEvent::Resize && m_view.viewport()->width() != m_lastWidth) {
        m_lastWidth = m_view.viewport()->width();
        widthChanged();
    }
    return false;
}

void TQuickTagDelegate::widthChanged()
{
    // Image rows take the width as their height; comments wrap in it.
    for (const int category : {qdcID3v2Images, qdcID3v2Comments})
        if (const QModelIndex group = m_model.GroupRow(category); group.isValid() && m_model.rowCount(group) > 0) {
            emit sizeHintChanged(QModelIndex());
            return;
        }
}

// --- In-place editors ------------------------------------------------------------------------------

namespace {

using namespace QuickTagEditors;

// Dynamic properties of the editors.
constexpr const char *LoadedProperty = "orlentaLoaded";
// A combo box: the user chose an item of its list; a date picker: the user picked a date.
constexpr const char *ChosenProperty = "orlentaChosen";
constexpr const char *StartIndexProperty = "orlentaStartIndex";
// The entry the edit began on: a row shows an entry by its position, which another entry's removal
// can give to a different one while the editor is open.
constexpr const char *EntryKeyProperty = "orlentaEntryKey";

QStringList genreNames()
{
    QStringList names;
    FillGenreNames(names);
    return names;
}

// The date picker's range; a stored date outside it opens on today.
const QDate EarliestDate(1000, 1, 1);
const QDate LatestDate(9999, 12, 31);

} // namespace

void TQuickTagDelegate::EnableEditing(TCommitHandler commit)
{
    m_commit = std::move(commit);
    m_view.installEventFilter(this);
    if (QItemSelectionModel *selection = m_view.selectionModel())
        connect(selection, &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { currentRowChanged(current); });
}

void TQuickTagDelegate::CommitOpenEditor()
{
    // The view ignores both for an editor it has closed already.
    if (QWidget *editor = m_openEditor.data()) {
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

QWidget *TQuickTagDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const TQuickTagRecord *record = m_model.Record(index);
    if (!record || index.column() != TQuickTagModel::DataColumn)
        return nullptr;
    QWidget *editor = makeEditor(parent, ChooseEditor(*record));
    m_openEditor = editor;
    m_openIndex = index;
    return editor;
}

QWidget *TQuickTagDelegate::makeEditor(QWidget *parent, const QuickTagEditors::TEditorChoice &choice) const
{
    switch (choice.kind) {
    case TEditorKind::Text: {
        auto *edit = new QLineEdit(parent);
        if (const quint16 filter = choice.filter)
            TTypingFilter::Install(*edit,
                [filter](const QString &resulting, QChar typed) { return FilterAccepts(filter, resulting, typed); });
        return edit;
    }
    case TEditorKind::GenreList: {
        auto *combo = new QComboBox(parent);
        combo->addItems(genreNames());
        return combo;
    }
    case TEditorKind::GenreCombo: {
        auto *combo = new QComboBox(parent);
        combo->setEditable(true);
        // A typed genre is the value, not a new item of the list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(genreNames());
        // Completion keeps the case the user typed.
        combo->completer()->setCaseSensitivity(Qt::CaseSensitive);
        combo->lineEdit()->installEventFilter(const_cast<TQuickTagDelegate *>(this));
        connect(combo, &QComboBox::activated, combo, [combo] { combo->setProperty(ChosenProperty, true); });
        return combo;
    }
    case TEditorKind::Date: {
        auto *picker = new QDateEdit(parent);
        picker->setCalendarPopup(true);
        picker->setDateRange(EarliestDate, LatestDate);
        colourCalendar(*picker->calendarWidget());
        return picker;
    }
    case TEditorKind::None:
        break;
    }
    return nullptr;
}

void TQuickTagDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The view hands the editor its row's data again when the row changes behind it; what the
    // user typed stays.
    if (editor->property(LoadedProperty).toBool())
        return;
    const TQuickTagRecord *record = m_model.Record(index);
    if (!record)
        return;
    editor->setProperty(LoadedProperty, true);
    editor->setProperty(EntryKeyProperty, TQuickTagHelper::EntryKey(*record));
    const QString text = TQuickTagHelper::DataText(*record);
    if (auto *picker = qobject_cast<QDateEdit *>(editor)) {
        QDate date;
        if (record->file) {
            const QStringList &frames = record->file->TagID3v2().StringTags();
            date = PickerDate(NameValueList::value(frames, u"TDAT"), NameValueList::value(frames, u"TYER"));
        }
        if (!date.isValid() || date < EarliestDate || date > LatestDate)
            date = QDate::currentDate();
        picker->setDate(date);
        // From here on every date set is the user's.
        auto picked = [picker] { picker->setProperty(ChosenProperty, true); };
        connect(picker, &QDateEdit::dateChanged, picker, picked);
        connect(picker->calendarWidget(), &QCalendarWidget::clicked, picker, picked);
        connect(picker->calendarWidget(), &QCalendarWidget::activated, picker, picked);
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        if (combo->isEditable()) {
            combo->setEditText(text);
            // Typing replaces the value, as in an edit box.
            combo->lineEdit()->selectAll();
        } else {
            combo->setCurrentIndex(combo->findText(text));
            combo->setProperty(StartIndexProperty, combo->currentIndex());
        }
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        edit->setText(text);
    }
}

void TQuickTagDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    const TQuickTagRecord *record = m_model.Record(index);
    if (!record || !record->file || !m_commit)
        return;
    if (qobject_cast<QDateEdit *>(editor)) {
        commitDate(editor, index);
        return;
    }
    // The row now shows another entry than the one edited: the value is not written to it.
    if (editor->property(EntryKeyProperty).toString() != TQuickTagHelper::EntryKey(*record))
        return;
    bool changed = false;
    QString text;
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        text = combo->currentText();
        changed = combo->isEditable() ? combo->lineEdit()->isModified() || combo->property(ChosenProperty).toBool()
                                      : combo->currentIndex() != combo->property(StartIndexProperty).toInt();
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        text = edit->text();
        changed = edit->isModified();
    }
    const std::optional<QString> value = CommittedText(changed, text, TQuickTagHelper::DataText(*record));
    if (!value)
        return;
    // The commit may take rows away: the record is not read after it.
    const int category = record->category;
    const int sub = record->sub;
    const QString key = TQuickTagHelper::EntryKey(*record);
    m_commit(index, category, sub, key, *value);
}

void TQuickTagDelegate::commitDate(QWidget *editor, const QModelIndex &index) const
{
    auto *picker = static_cast<QDateEdit *>(editor);
    if (!picker->property(ChosenProperty).toBool())
        return;
    const int sub = m_model.Record(index)->sub;
    const TDateValues values = DateValues(picker->date());
    // The year and the long date are rows of their own, whose texts the panel works out anew.
    m_commit(index, qdcID3v2Strings, sub, QStringLiteral("TDAT"), values.tdat);
    m_commit(QModelIndex(), qdcID3v2Strings, sub, QStringLiteral("TYER"), values.tyer);
    m_commit(QModelIndex(), qdcID3v2Strings, sub, QStringLiteral("TRDA"), values.trda);
}

void TQuickTagDelegate::updateEditorGeometry(
    QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The cell, at least as high as the editor needs to show its text.
    QRect rect = option.rect;
    rect.setHeight(std::max(rect.height(), editor->sizeHint().height()));
    editor->setGeometry(rect);
}

bool TQuickTagDelegate::startEdit(const QModelIndex &index)
{
    const QModelIndex data = index.siblingAtColumn(TQuickTagModel::DataColumn);
    const TQuickTagRecord *record = m_model.Record(data);
    if (!record || ChooseEditor(*record).kind == TEditorKind::None)
        return false;
    // An editor still open on another row (the row was changed from outside) ends first.
    if (QWidget *open = m_openEditor.data();
        open && m_openIndex.isValid() && m_openIndex != data && m_view.indexWidget(m_openIndex) == open) {
        emit commitData(open);
        emit closeEditor(open, QAbstractItemDelegate::NoHint);
    }
    m_view.scrollTo(data);
    m_view.edit(data);
    return m_view.indexWidget(data) != nullptr;
}

void TQuickTagDelegate::currentRowChanged(const QModelIndex &current)
{
    // Group rows are not edited; a row the incremental search came to waits for F2 or Enter.
    if (!current.isValid() || !current.parent().isValid() || m_searching)
        return;
    // After the view has finished moving its selection.
    QMetaObject::invokeMethod(
        this,
        [this, row = QPersistentModelIndex(current)] {
            if (row.isValid() && m_view.currentIndex().siblingAtColumn(0) == QModelIndex(row).siblingAtColumn(0))
                startEdit(row);
        },
        Qt::QueuedConnection);
}

bool TQuickTagDelegate::viewKeyPress(QKeyEvent *event)
{
    if (!m_commit)
        return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (modifiers == Qt::NoModifier && (key == Qt::Key_F2 || key == Qt::Key_Return || key == Qt::Key_Enter))
        return startEdit(m_view.currentIndex());
    if (!event->text().isEmpty() && event->text().at(0).isPrint()
        && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        // The view searches for the typed text as it handles this key.
        m_searching = true;
        QTimer::singleShot(0, this, [this] { m_searching = false; });
    }
    return false;
}

void TQuickTagDelegate::openCalendar(QDateEdit &picker)
{
    // A press on the drop-down arrow, which the date edit finds as a combo box does.
    QStyleOptionComboBox option;
    option.initFrom(&picker);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QRect arrow = picker.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, &picker);
    const QPointF at = arrow.center();
    QMouseEvent press(QEvent::MouseButtonPress, at, picker.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&picker, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, picker.mapToGlobal(at), Qt::LeftButton, {}, {});
    QCoreApplication::sendEvent(&picker, &release);
}

bool TQuickTagDelegate::editorKeyPress(QWidget *editor, QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers
        = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
        return true;
    case Qt::Key_Escape:
        emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        return true;
    case Qt::Key_F4:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        auto *picker = qobject_cast<QDateEdit *>(editor);
        // The date edit opens its calendar on a click only; its keys are those of a combo box.
        if (picker && !picker->calendarWidget()->isVisible()
            && (event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && modifiers == Qt::AltModifier))) {
            openCalendar(*picker);
            return true;
        }
        if (event->key() == Qt::Key_F4 || modifiers != Qt::NoModifier)
            return false;
        // In an open list or calendar the keys move there.
        if (auto *combo = qobject_cast<QComboBox *>(editor); combo && combo->view()->isVisible())
            return false;
        if (picker && picker->calendarWidget()->isVisible())
            return false;
        const int key = event->key();
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        QCoreApplication::postEvent(&m_view, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
        return true;
    }
    default:
        break;
    }
    // The key filters are the line edits' validators.
    return false;
}
