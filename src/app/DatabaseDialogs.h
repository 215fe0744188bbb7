#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// "Orlenta: URL properties": one entry of the artist link database.
class TformDBURL : public QDialog
{
    Q_OBJECT

public:
    explicit TformDBURL(QWidget *parent = nullptr);

    // Shows the values and, on OK, writes the user's back: the link type as the text before the
    // first "=" of the type box (a type typed without "=" as it stands). True on OK.
    bool Execute(QString &artist, QString &url, QString &linkType);

    // Selects the item that is `linkType`, or whose name part before "=" is; else shows it as typed.
    void ShowLinkType(const QString &linkType);
    // The link type the type box holds now.
    QString LinkType() const;

private:
    QLineEdit *m_artist;
    QLineEdit *m_url;
    QComboBox *m_type;
};

// "Orlenta: Genres": one entry of the artist genre database, one genre per line.
class TformDBGenres : public QDialog
{
    Q_OBJECT

public:
    explicit TformDBGenres(QWidget *parent = nullptr);

    // On OK the genres are the memo's lines without the empty ones. True on OK.
    bool Execute(QString &artist, QStringList &genres);

private:
    QLineEdit *m_artist;
    QPlainTextEdit *m_genres;
};
