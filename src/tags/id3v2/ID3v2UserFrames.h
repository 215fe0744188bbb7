#pragma once

#include <QList>
#include <QString>

#include <initializer_list>

// One "TXXX" or "WXXX" frame: its description and its value (a text or a URL).
struct ID3v2UserFrame
{
    QString description;
    QString value;
    // Read from a frame with no text at all (most readers skip such a frame): while description
    // and value stay empty it is written back so.
    bool bare = false;
    bool operator==(const ID3v2UserFrame &) const = default;
};

// The user text or user URL frames of a tag in file order. Description and value stay apart, so
// any character ("=" included) can be part of either. Looking a description up ignores letter
// case and finds the first frame of that description; later ones are reachable by index only.
class ID3v2UserFrameList
{
public:
    ID3v2UserFrameList() = default;
    ID3v2UserFrameList(std::initializer_list<ID3v2UserFrame> frames)
        : m_frames(frames)
    { }

    qsizetype size() const { return m_frames.size(); }
    bool isEmpty() const { return m_frames.isEmpty(); }
    const ID3v2UserFrame &at(qsizetype index) const { return m_frames.at(index); }
    ID3v2UserFrame &operator[](qsizetype index) { return m_frames[index]; }
    auto begin() const { return m_frames.cbegin(); }
    auto end() const { return m_frames.cend(); }
    auto begin() { return m_frames.begin(); }
    auto end() { return m_frames.end(); }

    void append(const QString &description, const QString &value, bool bare = false)
    {
        m_frames.append({description, value, bare});
    }
    void removeAt(qsizetype index) { m_frames.removeAt(index); }
    void clear() { m_frames.clear(); }

    // Index of the first frame of that description, or -1.
    qsizetype indexOf(QStringView description) const;
    // The value of the first frame of that description, or the empty text.
    QString value(QStringView description) const;
    // Replaces the first frame of that description (taking the description as given), appends one
    // when there is none, and deletes the first one when `value` is empty. Returns the frame's
    // index, or -1 when none remains.
    qsizetype setValue(const QString &description, const QString &value);
    // Keeps only the frames that `other` holds with the same value for their description.
    void keepCommonWith(const ID3v2UserFrameList &other);

    bool operator==(const ID3v2UserFrameList &) const = default;

private:
    QList<ID3v2UserFrame> m_frames;
};
