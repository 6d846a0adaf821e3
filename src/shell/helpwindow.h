#pragma once

#include <QDialog>

class QTextBrowser;

// The user guide shipped inside the program (a Chinese HTML page), shown in a window of its own
// that stays open beside the main window.
class HelpWindow : public QDialog
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    // Where the guide lives among the program's resources.
    static QString guideUrl() { return QStringLiteral("qrc:/help/guide.html"); }
    QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser;
};
