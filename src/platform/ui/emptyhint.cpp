/*
 * Draws a grey, centred hint over an item view's viewport while the model has no rows under the
 * root index. setEmptyHint gives each view one painter, a child named emptyHint that filters the
 * viewport's events, and replaces any earlier painter. emptyHint finds that child again to report
 * the text shown now. The text comes from a callback asked at every paint.
 */
#include "platform/ui/emptyhint.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QPainter>

namespace
{

// Paints after the view, on its viewport: the view's own painting of an empty model is just the
// background, so nothing is covered.
class EmptyHintPainter : public QObject
{
public:
    EmptyHintPainter(QAbstractItemView &view, std::function<QString()> text)
        : QObject(&view), m_view(view), m_text(std::move(text))
    {
        setObjectName(QStringLiteral("emptyHint"));
    }

    QString current() const
    {
        const QAbstractItemModel *model = m_view.model();
        // A view without a model counts as empty; an empty string here, or from the callback,
        // means no hint is drawn.
        if (model && model->rowCount(m_view.rootIndex()) > 0)
            return QString();
        return m_text();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || watched != m_view.viewport())
            return false;
        const QString text = current();
        if (text.isEmpty())
            return false;
        // The view paints itself first; the hint goes on top of its empty background.
        m_view.viewport()->removeEventFilter(this);
        QCoreApplication::sendEvent(m_view.viewport(), event);
        m_view.viewport()->installEventFilter(this);
        QPainter painter(m_view.viewport());
        painter.setPen(m_view.palette().color(QPalette::Disabled, QPalette::Text));
        // A 12-pixel margin keeps wrapped text off the edges.
        const QRect room = m_view.viewport()->rect().adjusted(12, 12, -12, -12);
        painter.drawText(room, Qt::AlignCenter | Qt::TextWordWrap, text);
        return true;
    }

private:
    QAbstractItemView &m_view;
    std::function<QString()> m_text;
};

EmptyHintPainter *painterOf(const QAbstractItemView &view)
{
    return dynamic_cast<EmptyHintPainter *>(
        view.findChild<QObject *>(QStringLiteral("emptyHint"), Qt::FindDirectChildrenOnly));
}

} // namespace

namespace ui
{

void setEmptyHint(QAbstractItemView &view, std::function<QString()> text)
{
    // Deleting the old painter also takes it off the viewport's filters, so a view never draws two
    // hints.
    delete painterOf(view);
    auto *hint = new EmptyHintPainter(view, std::move(text));
    view.viewport()->installEventFilter(hint);
    view.viewport()->update();
}

QString emptyHint(const QAbstractItemView &view)
{
    const EmptyHintPainter *hint = painterOf(view);
    return hint ? hint->current() : QString();
}

} // namespace ui
