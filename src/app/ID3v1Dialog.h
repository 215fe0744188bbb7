#pragma once

#include "tags/TagTypes.h"

#include <QDialog>
#include <QStringList>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TMessageTable;
class TTagBase;
class TTaggedFile;
class TTaggedFileList;

// The values of the multi-file ID3v1 edit, each field with its Apply flag and the values the
// selected files have, by TQuickDataField.
struct TID3v1EditValues
{
    QString title;
    QString artist;
    QString album;
    QString comment;
    quint32 year = 0;
    quint32 trackNo = 0;
    quint8 genre = 12; // "Other"
    std::array<bool, QuickDataFieldCount> apply {};
    std::array<QStringList, QuickDataFieldCount> choices {};
};

// The ID3v1 dialog: the seven fields of one file's ID3v1 tag, or the fields chosen with their
// Apply boxes for many files. The key filters keep each field to what the tag can hold.
class TformEditID3v1 : public QDialog
{
    Q_OBJECT

public:
    explicit TformEditID3v1(QWidget *parent = nullptr);

    // Single-file mode: shows the tag and, on OK, writes all seven values back to it.
    bool EditTag(TTagBase &tag);
    // Multiple mode: shows `values` and, on OK, writes the user's back with the Apply flags.
    bool EditMultiple(TID3v1EditValues &values);

    // A number field as it is stored: an empty text or one that is no number is 0.
    static quint32 NumberOf(const QString &text);

private:
    struct TField
    {
        TQuickDataField field;
        const char *label;
        const char *name;
    };
    void setMultiple(bool multiple);
    QLineEdit *lineOf(TQuickDataField field) const;

    std::array<QComboBox *, QuickDataFieldCount> m_combos {}; // the text fields and Genre
    std::array<QCheckBox *, QuickDataFieldCount> m_apply {};
    QLineEdit *m_track = nullptr;
};

// Edit ID3v1 on the selected files: the error message without a selection, the tag of one file,
// or the chosen fields of many. Only files that have an ID3v1 tag or are MP3 files are edited; the
// others are left out and the user is told when none is left. Returns the files the edit reached,
// empty when it was cancelled.
QList<TTaggedFile *> EditID3v1OfSelection(QWidget &window, TformEditID3v1 &dialog, TTaggedFileList &list,
    const QList<TTaggedFile *> &selected, const TMessageTable &messages);
