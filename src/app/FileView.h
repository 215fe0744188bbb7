#pragma once

#include "FileViewModel.h"

#include <QList>
#include <QTreeView>

class TTaggedFile;
class TTaggedFileList;

// The file the tag panel stands for: none, the one selected row's file, or the shared
// multi-selection file when more than one row is selected.
struct TCurrentTaggedFile
{
    TTaggedFile *file = nullptr;
    bool multiSelection = false;
};

// The file view (`vstFiles`): the rows of a TFileViewModel with their columns, a header whose
// clicks sort the list, the quick filter and the selection operations of the window.
class TFileView : public QTreeView
{
    Q_OBJECT

public:
    explicit TFileView(QWidget *parent = nullptr);
    ~TFileView() override;

    // Shows `list`; the view makes its model and keeps it while the list lives.
    void SetFileList(TTaggedFileList &list);
    TFileViewModel *FileModel() const { return m_model; }

    // "Path" is shown after a recursive load only.
    void SetPathColumnVisible(bool visible);

    // Sorts the list by a column as a header click does. Refused (false, nothing changes) for the
    // columns that do not sort and while the list is busy.
    bool SortFilesBy(int column, Qt::SortOrder order);
    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }

    // Selects every row shown: the files the filter lets through and the rows under those opened.
    void selectAll() override;
    // With nothing selected, the first row; with exactly one row selected, the next row on the
    // same level instead; otherwise nothing.
    void SelectNextFile();
    // The distinct files of the selected rows, in view order.
    QList<TTaggedFile *> SelectedFiles() const;
    TCurrentTaggedFile CurrentTaggedFile() const;

    // Kept for the next list given to the view too.
    void SetFilterText(const QString &text);

protected:
    void dataChanged(
        const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles = QList<int>()) override;

signals:
    // After each sort, for the window to store.
    void FilesSorted(int column, Qt::SortOrder order);
    void MatchingFileCountChanged(int matching, int total);
    void ChangedFileCountChanged(int count);

private:
    void headerClicked(int column);
    void showSortIndicator();
    // Hides the files of rows [first, last] the filter does not match and unselects them.
    void applyFilter(int first, int last);
    void unselectHiddenRows();

    TFileViewModel *m_model = nullptr;
    QString m_filterText;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
