#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <vector>

class QComboBox;
class QLabel;
class QTimer;
class QTreeView;
class QWidget;
class TTaggedFile;
class TTaggedFileList;

// What the two pattern dialogs share: the files they act on, the preview table that shows what OK
// would do to each of them, and the legend of the pattern letters.
namespace PatternDialogs {

inline constexpr const char *Legend = "<A> Artist <T> Title <B> Album <G> Genre <K> Track <Y> Year";

// The files a pattern dialog acts on: the selected ones when there are any, else all.
struct TFileScope
{
    const TTaggedFileList *list = nullptr;
    QList<TTaggedFile *> files;
    bool selectedOnly = false;
};

// "Acting on the 3 selected files." and the like.
QString ScopeText(const TFileScope &scope);

// A label that shows its text as it is: patterns and file names hold "<" and ">".
QLabel *MakePlainLabel(QWidget *parent, const char *name, const QString &text = QString());

// An editable combo box of patterns whose items the user's own patterns are added to.
QComboBox *MakeFormatCombo(QWidget *parent, const QStringList &items);
// The patterns of such a combo box; setting them keeps the text being edited.
QStringList FormatItems(const QComboBox &combo);
void SetFormatItems(QComboBox &combo, const QStringList &formats);
// Adds `format` unless the list holds it already.
void AddFormatItem(QComboBox &combo, const QString &format);

// The preview's rows: what each file would become. Read-only, one row per file.
class TPreviewModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Numbered: the name was taken; Mismatch: the name does not hold all the pattern asks for.
    enum class TRowKind { Changes, Unchanged, Skipped, Numbered, Mismatch };
    struct TRow
    {
        QStringList cells;
        TRowKind kind = TRowKind::Changes;
        QString note; // in the tool tips of the row's cells too
    };

    using QAbstractTableModel::QAbstractTableModel;

    void SetRows(const QStringList &headers, std::vector<TRow> rows);
    const TRow &Row(int row) const { return m_rows.at(size_t(row)); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList m_headers;
    std::vector<TRow> m_rows;
};

// A view for the preview model, as both dialogs show it.
QTreeView *MakePreviewView(QWidget *parent, TPreviewModel *model);
// Sizes the first `columns` columns to their texts, leaving room for the last one.
void FitPreviewColumns(QTreeView &view, int columns);

} // namespace PatternDialogs
