#pragma once

#include "platform/report/reportdesigndocument.h"

#include <QWidget>
#include <optional>

// The page of a template being designed: the scanned form behind it, the margins, the bands as
// strips with their captions in a gutter on the left, and the objects drawn by the engine's own
// painter. Selects by click (Ctrl or Shift adds), rubber band and Tab; moves and resizes by mouse
// (handles) and by the arrow keys (0.1 mm, Shift 1 mm; with Ctrl the size changes).
class DesignCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit DesignCanvas(ReportDesignDocument &doc, QWidget *parent = nullptr);

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    // The next click on the page places a new object of that kind.
    void armTool(std::optional<ReportObject::Kind> kind);
    bool isArmed() const { return m_tool.has_value(); }

    // Widget pixels and page millimetres (design coordinates).
    QPointF toMm(QPointF pixel) const;
    QPointF toPixel(QPointF mm) const;
    QRectF toPixel(const QRectF &mm) const;

    QSize sizeHint() const override;
    // The zoom at which the page's width fills `width` pixels.
    double fitWidthZoom(int width) const;

Q_SIGNALS:
    void cursorMoved(QPointF mm);
    void toolUsed();
    void editTextRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    enum class Gesture { None, Move, Resize, RubberBand };

    double pixelsPerMm() const;
    QRectF handleRect(ReportDesignDocument::Handle handle) const;
    std::optional<ReportDesignDocument::Handle> handleAt(QPointF pixel) const;
    void updateSize();

    ReportDesignDocument &m_doc;
    double m_zoom = 1.0;
    std::optional<ReportObject::Kind> m_tool;
    Gesture m_gesture = Gesture::None;
    ReportDesignDocument::Handle m_handle = ReportDesignDocument::Handle::BottomRight;
    QPointF m_pressMm;
    QPointF m_pressPixel;
    QRectF m_rubber; // pixels
    bool m_additive = false;
    bool m_moved = false;
};
