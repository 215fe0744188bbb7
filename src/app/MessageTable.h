#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The window's translatable messages by key, with their built-in English texts. A text is kept as
// a language file holds it ("%0D%0A" for a line break); MessageText gives it ready to show.
// QtCore only: the folder tidying and the translator use it without widgets.
class TMessageTable
{
public:
    struct TEntry
    {
        QString key;
        QString text;
    };

    // Every key with its built-in text, in table order.
    TMessageTable();

    // The text of `key` with every "%0D%0A" turned into a line break. Throws Exception for a key
    // that is not in the table (a typo in the program, not a user error).
    QString MessageText(const QString &key) const;
    // The text of `key` as stored, line breaks still encoded.
    QString RawText(const QString &key) const;
    // The translator replaces a text; an unknown key is ignored (an old language file).
    void SetRawText(const QString &key, const QString &text);

    const QList<TEntry> &Entries() const { return m_entries; }
    // The texts of a new table, in table order.
    static const QList<TEntry> &Defaults();

private:
    const TEntry &entry(const QString &key) const;

    QList<TEntry> m_entries;
};

// Fills the placeholders of a message once: "%N:s" takes argument N, "%s" the argument after the
// one used last (the first at the start), "%%" is a "%". An argument's own text is never looked
// at again, so a value holding "%1:s" stays as it is. A placeholder without an argument stays as
// written, as does a "%" that starts no placeholder.
QString FormatMessage(const QString &format, const QStringList &arguments);
