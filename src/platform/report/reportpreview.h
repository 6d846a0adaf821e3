#pragma once

#include "platform/report/renderedpage.h"

#include <QDialog>

class Messenger;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

// The preview window of built pages: page navigation, zoom, printing through the system print
// dialog and export to PDF. Messages go through the messenger it is given.
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    ReportPreview(RenderedDocument doc, Messenger &messenger, QWidget *parent = nullptr);

    int currentPage() const { return m_page; }
    double zoom() const { return m_zoom; }
    void showPage(int index);
    void setZoom(double zoom);

    // The PDF export behind the button, without its file dialog.
    bool exportTo(const QString &path);
    // The file name the export proposes ("送货单2024030017.pdf"); "报表.pdf" when none is set.
    void setExportFileName(const QString &name) { m_exportName = name; }
    // Where the export dialog opens: that name in the user's documents folder.
    QString suggestedExportPath() const;
    // Whether the pages were printed or exported while the window was open.
    bool wasOutput() const { return m_output; }

private:
    void render();
    void printWithDialog();
    void exportWithDialog();

    RenderedDocument m_doc;
    QString m_exportName;
    Messenger &m_messenger;
    int m_page = 0;
    bool m_output = false;
    double m_zoom = 1.0;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_view = nullptr;
    QLabel *m_pageLabel = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QPushButton *m_first = nullptr;
    QPushButton *m_prev = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_last = nullptr;
};
