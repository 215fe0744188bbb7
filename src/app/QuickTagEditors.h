#pragma once

#include <QDate>
#include <QString>

#include <optional>

struct TQuickTagRecord;

// The rules of the tag panel's in-place editors, kept apart from the widgets: which editor a row
// gets, what its key filter lets through, the date the picker opens on and the values a picked
// date writes.
namespace QuickTagEditors {

enum class TEditorKind {
    None, // the row is not edited
    Text, // a line edit with the key filter below
    GenreList, // the genre names only
    GenreCombo, // the genre names or any text
    Date, // a date picker writing "TDAT", "TYER" and "TRDA"
};

// Key-filter flags: the low byte is a maximum length (0: none), enforced only together with a
// type bit.
enum TFilterFlag : quint16 {
    MaxLengthMask = 0x00FF,
    DigitsOnly = 0x0100,
    DigitsAndSlash = 0x0200,
    // A number that fits a byte (an ID3v1 track).
    AtMost255 = 0x0400,
};

struct TEditorChoice
{
    TEditorKind kind = TEditorKind::None;
    quint16 filter = 0;
    bool operator==(const TEditorChoice &) const = default;
};

// The editor for the Data column of `record`; None for rows that are not edited in place.
TEditorChoice ChooseEditor(const TQuickTagRecord &record);
// The same by category, sub-kind and entry key (frame ID for ID3v2 text frames).
TEditorChoice ChooseEditor(int category, int sub, const QString &key);

// Whether typing `typed` is let through when it makes the editor's text `resulting` (the text
// with the selection replaced by it). Control characters always pass.
bool FilterAccepts(quint16 filter, const QString &resulting, QChar typed);

// The date a "TDAT" value (ddmm) and a "TYER" value stand for; invalid when either is not a
// number or they make no date.
QDate PickerDate(const QString &tdat, const QString &tyer);

struct TDateValues
{
    QString tdat; // ddmm
    QString tyer; // yyyy
    QString trda; // the system's long date without its year
};
TDateValues DateValues(const QDate &date);

// What an edit box or combo box commits: nothing unless the user changed it and its text differs
// from the value shown when the edit started.
std::optional<QString> CommittedText(bool userChanged, const QString &text, const QString &shown);

} // namespace QuickTagEditors
