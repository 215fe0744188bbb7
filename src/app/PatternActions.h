#pragma once

#include <QObject>
#include <QStringList>

class TformFileToTag;
class TformMain;
class TformRenaming;

// Tag -> Filename and Filename -> Tag of the main window: owns the two pattern dialogs, runs them
// on the selected files (all files when none is selected) and keeps their pattern histories.
class TPatternActions : public QObject
{
    Q_OBJECT

public:
    // Connects the window's two actions.
    explicit TPatternActions(TformMain &window);

    TformRenaming &RenamingDialog() const { return *m_renaming; }
    TformFileToTag &FileToTagDialog() const { return *m_fileToTag; }

    // The pattern lists, stored between runs; an empty list keeps the built-in patterns.
    void SetHistories(const QStringList &tagToFile, const QStringList &fileToTag);
    QStringList TagToFileHistory() const;
    QStringList FileToTagHistory() const;

    // Each returns true when the user chose OK.
    bool TagToFilename();
    bool FilenameToTag();

private:
    TformMain &m_window;
    TformRenaming *m_renaming = nullptr;
    TformFileToTag *m_fileToTag = nullptr;
};
