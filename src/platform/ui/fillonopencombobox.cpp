/*
 * Runs the filler lazily: once per stale period, either when the list is opened or when fill() is
 * called directly.
 */
#include "platform/ui/fillonopencombobox.h"

FillOnOpenComboBox::FillOnOpenComboBox(QWidget *parent) : QComboBox(parent) {}

void FillOnOpenComboBox::setFiller(Filler filler)
{
    m_filler = std::move(filler);
    m_stale = true;
}

Status FillOnOpenComboBox::fill()
{
    if (!m_stale || !m_filler)
        return Status::success();
    const Result<QStringList> items = m_filler();
    // The list is cleared before the failure test, and m_stale stays true on failure, so the next
    // opening tries the read again.
    clear();
    if (!items)
        return items.status();
    m_stale = false;
    addItems(items.value());
    // No item is chosen after filling.
    setCurrentIndex(-1);
    return Status::success();
}

void FillOnOpenComboBox::showPopup()
{
    if (Status s = fill(); !s)
        Q_EMIT fillFailed(s.error());
    QComboBox::showPopup();
}
