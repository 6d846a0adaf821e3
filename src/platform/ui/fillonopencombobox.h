#pragma once

#include "platform/core/status.h"

#include <QComboBox>
#include <QStringList>
#include <functional>

// A drop-down whose items are read when its list is first opened, not when the window starts:
// lists that take a search over many rows cost nothing until somebody looks at them.
// invalidate() makes the next opening read them again.
class FillOnOpenComboBox : public QComboBox
{
    Q_OBJECT
public:
    using Filler = std::function<Result<QStringList>()>;

    explicit FillOnOpenComboBox(QWidget *parent = nullptr);

    void setFiller(Filler filler);
    void invalidate() { m_stale = true; }
    bool isStale() const { return m_stale; }
    // Reads the items now when they are stale; a failure leaves the list empty.
    Status fill();

    void showPopup() override;

Q_SIGNALS:
    void fillFailed(const QString &message);

private:
    Filler m_filler;
    bool m_stale = true;
};
