#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class TFileView;

// The quick filter above the file view: the text box `edFilter` narrows the view to the files
// whose name, path, title, artist or album contain the text; the label says "n of m files".
class TFileFilterBar : public QWidget
{
    Q_OBJECT

public:
    explicit TFileFilterBar(TFileView &view, QWidget *parent = nullptr);

    QLineEdit *Edit() const { return m_edit; }

private:
    void showCount(int matching, int total);

    QLineEdit *m_edit;
    QLabel *m_count;
};
