#pragma once

#include <QHash>
#include <QRectF>
#include <QWidget>

// The cheque form drawn as it prints, with the window's boxes laid on it: each box keeps its
// place on the form (in millimetres) whatever size the window has.
class ChequeCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit ChequeCanvas(QWidget *parent = nullptr);

    // Lays `box` (a child of the canvas) on the form at `mm`.
    void place(QWidget *box, const QRectF &mm);
    // The form's rect in widget pixels.
    QRectF formRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutBoxes();

    QHash<QWidget *, QRectF> m_boxes;
};
