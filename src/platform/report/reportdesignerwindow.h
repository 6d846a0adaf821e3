#pragma once

#include "platform/report/designautosave.h"
#include "platform/report/designerhost.h"
#include "platform/report/reportdesigndocument.h"
#include "platform/ui/settlingdialog.h"

#include <QTimer>
#include <optional>

class DesignCanvas;
class DesignPropertyPanel;
class Messenger;
class QAction;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class QToolBar;

// The report designer "报表设计": a template on its page with the scanned form behind it, a
// toolbar, the bands on the left and the properties of the selection on the right. It knows
// nothing of what the template prints: the opener (DesignerHost) saves it and fills the preview.
// Opened modally with exec(). A safety copy is kept while it is open and offered back when the
// same template is opened after a crash; closing with unsaved changes asks first.
class ReportDesignerWindow : public SettlingDialog
{
    Q_OBJECT
public:
    ReportDesignerWindow(const ReportTemplate &tpl, DesignerHost host, Messenger &messenger,
                         QWidget *parent = nullptr);

    ReportDesignDocument &document() { return m_doc; }
    DesignCanvas *canvas() const { return m_canvas; }

    // "保存": checks that the template reads back, then hands it to the host. True when stored.
    bool save();
    void preview();
    void editPageSetup();
    // The scanned form from a picture file; very large scans are reduced to keep templates small.
    bool loadBackground(const QString &path);
    void setZoom(double zoom);

protected:
    bool settlePending() override;
    void showEvent(QShowEvent *event) override;

private:
    QAction *action(const QString &name, const QString &text, const std::function<void()> &slot);
    QPushButton *button(const QString &name, const QString &text);
    QToolBar *buildMainToolBar();
    void addObjectTools(QToolBar *bar);
    QToolBar *buildArrangeToolBar();
    QWidget *buildPropertyPanel();
    QWidget *buildSidePanel();
    QWidget *buildBandPanel();
    QWidget *buildBackgroundPanel();
    void layOut(QToolBar *main, QToolBar *arrange, QWidget *left, QWidget *properties);
    void connectDocument();
    void offerAutosave();
    void refreshBands();
    void refreshBackground();
    void refreshTitle();
    void refreshStatus(QPointF mm);
    void addBand(ReportBand::Type type);
    void removeBand();
    void reportFailure(const Status &status);

    ReportDesignDocument m_doc;
    DesignerHost m_host;
    Messenger &m_messenger;
    std::optional<DesignAutosave> m_autosave;
    QTimer m_autosaveTimer;
    bool m_refreshing = false;
    bool m_zoomChosen = false;

    DesignCanvas *m_canvas = nullptr;
    QScrollArea *m_scroll = nullptr;
    DesignPropertyPanel *m_properties = nullptr;
    QListWidget *m_bands = nullptr;
    QDoubleSpinBox *m_bandHeight = nullptr;
    QComboBox *m_dataset = nullptr;
    QDoubleSpinBox *m_backgroundX = nullptr;
    QDoubleSpinBox *m_backgroundY = nullptr;
    QDoubleSpinBox *m_backgroundScale = nullptr;
    QComboBox *m_zoom = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_cursor = nullptr;
    QList<QAction *> m_tools;
};
