/*
 * Draws and edits DataGrid cells by its column settings. initStyleOption takes the grid's display
 * text and background and right-aligns numbers. Tick-box columns are painted and toggled here and
 * never get an editor. Other cells get a line edit, or an editable combo box when the column has a
 * pick list; setEditorData fills it with full-precision text, and setModelData writes it back only
 * when it changed. On Enter, Tab or Backtab the event filter commits through commitEditor, which
 * reads m_refused as set by setModelData; a refused value keeps its editor and the focus.
 */
#include "platform/grid/griddelegate.h"

#include "platform/core/numbervalue.h"
#include "platform/grid/datagrid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace
{

// Builds the trailing button icon for ellipsis columns: three small dots at x = 2, 7 and 12 on row
// 11 of a transparent 16×16 pixmap.
QIcon ellipsisIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    for (int i = 0; i < 3; ++i)
        p.drawRect(2 + i * 5, 11, 1, 1);
    return QIcon(pm);
}

// The text an editor starts with: numbers in full, not in their display format.
QString editText(const QModelIndex &index)
{
    const QVariant v = index.data(Qt::EditRole);
    if (v.isNull())
        return {};
    // Fifteen significant digits hide binary noise but keep the decimals the display format may
    // drop, e.g. 0.30000000000000004 becomes "0.3" and 12.3456 stays "12.3456"; other types use
    // toString, and a null value gives empty text.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

} // namespace

// The grid is both the Qt parent, which owns the delegate, and the source of every column setting.
GridDelegate::GridDelegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void GridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant v = index.data(Qt::EditRole);
    // The grid's text replaces the model's own, while alignment is judged on the raw value, so a
    // number shown with its decimals is still right-aligned.
    option->text = m_grid->displayText(index);
    if (numbervalue::isNumber(v))
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    // An invalid colour leaves the style's default background.
    const QColor bg = m_grid->cellBackground(index);
    if (bg.isValid())
        option->backgroundBrush = bg;
}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    const GridColumn *c = m_grid->columnAt(index.column());
    if (!c || !c->isCheckBox()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The text is cleared so the 0/1 value is not drawn; the item background and selection still
    // are.
    opt.text.clear();
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    QStyleOptionButton box;
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, opt.widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, opt.widget);
    // Centres the indicator, e.g. a cell spanning x 0..99 has center().x() 49, so a 13-pixel box
    // starts at 43.
    box.rect = QRect(opt.rect.center().x() - w / 2, opt.rect.center().y() - h / 2, w, h);
    box.state = QStyle::State_Enabled;
    // Any non-zero value counts as ticked.
    box.state |= index.data(Qt::EditRole).toInt() != 0 ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, opt.widget);
}

bool GridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    const GridColumn *c = m_grid->columnAt(index.column());
    if (!c || !c->isCheckBox())
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // Returning false leaves the event unconsumed, so nothing toggles.
    if (c->isReadOnly() || m_grid->isReadOnlyGrid() || !(model->flags(index) & Qt::ItemIsEditable))
        return false;

    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *me = static_cast<QMouseEvent *>(event);
        // Only a left release inside the cell toggles, so a press followed by a drag out of the
        // cell does nothing.
        toggle = me->button() == Qt::LeftButton && option.rect.contains(me->position().toPoint());
    } else if (event->type() == QEvent::KeyPress) {
        toggle = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
    }
    if (!toggle)
        return false;
    const int now = index.data(Qt::EditRole).toInt();
    // 0 becomes 1 and any non-zero value becomes 0, e.g. 2 turns to 0.
    model->setData(index, now != 0 ? 0 : 1, Qt::EditRole);
    return true;
}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const GridColumn *c = m_grid->columnAt(index.column());
    // Returning null means no editor opens; tick boxes change only through editorEvent. A cell
    // with no GridColumn gets a plain line edit.
    if (m_grid->isReadOnlyGrid() || (c && (c->isReadOnly() || c->isCheckBox())))
        return nullptr;
    if (c && !c->pickList().isEmpty()) {
        auto *box = new QComboBox(parent);
        box->setEditable(true);
        // Free text may be typed, but it is never added to the list.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setFrame(false);
        box->addItems(c->pickList());
        return box;
    }
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    if (c && c->hasEllipsis()) {
        QAction *button = edit->addAction(ellipsisIcon(), QLineEdit::TrailingPosition);
        button->setObjectName(QStringLiteral("ellipsis"));
        // The lambda keeps copies of the index, field and grid rather than the column, and it is
        // bound to the grid as context. A row removed before the click invalidates the persistent
        // index, so no signal is sent.
        const QPersistentModelIndex at(index);
        const QString field = c->field();
        DataGrid *grid = m_grid;
        connect(button, &QAction::triggered, grid, [grid, at, field] {
            if (at.isValid())
                Q_EMIT grid->ellipsisClicked(at.row(), field);
        });
    }
    return edit;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        box->setEditText(editText(index));
        // Records the text as the box shows it after setEditText, so setModelData compares like
        // with like.
        box->setProperty("startText", box->currentText());
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        // setText also clears isModified, which setModelData uses to tell an untouched editor.
        edit->setText(editText(index));
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // Unchanged editors write nothing, so that opening a cell does not make its row dirty.
    m_refused = false;
    // A failed setData marks the refusal; an editor of any other kind leaves m_refused false.
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        if (box->currentText() != box->property("startText").toString())
            m_refused = !model->setData(index, box->currentText(), Qt::EditRole);
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        if (edit->isModified())
            m_refused = !model->setData(index, edit->text(), Qt::EditRole);
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
    }
}

bool GridDelegate::commitEditor(QWidget *editor)
{
    // commitData reaches setModelData before it returns, so m_refused is read back here;
    // m_committing makes eventFilter ignore the focus loss that happens meanwhile.
    m_committing = true;
    m_refused = false;
    Q_EMIT commitData(editor);
    m_committing = false;
    return !m_refused;
}

bool GridDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(object);
    if (editor && m_committing && (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide))
        return false; // the refusal's message box has the focus for a moment; the editor stays
    if (editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (enter || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            // A refused value stays in the cell as typed, with the focus, to be corrected.
            if (!commitEditor(editor)) {
                editor->setFocus();
                return true;
            }
            // Once committed, Tab and Backtab go to the base filter for its own handling.
            if (!enter)
                return QStyledItemDelegate::eventFilter(object, event);
            // Enter closes the editor with no hint and lets the grid choose the next editable cell
            // itself.
            Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
            m_grid->moveToNextEditable();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
