#pragma once

#include <QWidget>

#include <span>

class QCheckBox;
class TTaggedFileList;

// The "Auto" page of the tags panel: the user's view of the file list's automatic corrections,
// and the two three-state boxes of the folder tidying (checked: do it without asking, grayed: ask
// for each file, unchecked: never). A change takes effect at the next folder load, when the
// window copies the boxes into the file list.
class TAutoOptionsPage : public QWidget
{
    Q_OBJECT

public:
    // A check box that stands for a switch of the file list.
    struct TSwitchBox
    {
        const char *name;
        bool TTaggedFileList::*setting;
    };
    // Every such box, in page order. The file list's encoder-field switch has none: it keeps its
    // stored value.
    static std::span<const TSwitchBox> SwitchBoxes();

    explicit TAutoOptionsPage(QWidget *parent = nullptr);

    void CopyToFileList(TTaggedFileList &list) const;
    void CopyFromFileList(const TTaggedFileList &list);

    Qt::CheckState FileExtLowerCase() const;
    Qt::CheckState AlbumNameFix() const;
    // The gates of the unknown-artist questions.
    bool AutoCorrectURLs() const;
    bool AutoCorrectGenres() const;

private:
    QCheckBox *box(const char *name) const;
};
