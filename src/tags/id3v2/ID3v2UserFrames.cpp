/*
 * Finds, sets and filters user frames by description, ignoring letter case; value and setValue
 * both go through indexOf, so they only ever touch the first matching frame.
 */
#include "ID3v2UserFrames.h"

qsizetype ID3v2UserFrameList::indexOf(QStringView description) const
{
    for (qsizetype i = 0; i < m_frames.size(); ++i)
        if (QStringView(m_frames.at(i).description).compare(description, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString ID3v2UserFrameList::value(QStringView description) const
{
    const qsizetype index = indexOf(description);
    return index < 0 ? QString() : m_frames.at(index).value;
}

qsizetype ID3v2UserFrameList::setValue(const QString &description, const QString &value)
{
    const qsizetype index = indexOf(description);
    // An empty value deletes the frame, and -1 is returned even when there was none to delete.
    if (value.isEmpty()) {
        if (index >= 0)
            m_frames.removeAt(index);
        return -1;
    }
    if (index >= 0) {
        // The stored description takes the caller's spelling, and bare falls back to false.
        m_frames[index] = {description, value};
        return index;
    }
    m_frames.append({description, value});
    return m_frames.size() - 1;
}

void ID3v2UserFrameList::keepCommonWith(const ID3v2UserFrameList &other)
{
    m_frames.removeIf([&other](const ID3v2UserFrame &frame) {
        const qsizetype index = other.indexOf(frame.description);
        // Descriptions match ignoring case, but values must match exactly; only the first frame of
        // that description in `other` is compared.
        return index < 0 || other.at(index).value != frame.value;
    });
}
