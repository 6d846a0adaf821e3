/*
 * Builds the help dialog: a text browser loaded from guideUrl() sits above one close button, and
 * that button's reject role ends the dialog. The window has a maximize button but no context-help
 * button. It asks for 760 × 620 through the screen-fitting helper.
 */
#include "shell/helpwindow.h"

#include "platform/ui/screenfit.h"
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(QStringLiteral("帮助 - 使用说明"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("helpText"));
    // With external opening off, a clicked link is not handed to the desktop; the browser keeps
    // its navigation inside its own view.
    m_browser->setOpenExternalLinks(false);
    m_browser->setSource(QUrl(guideUrl()));

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *close = buttons->addButton(QStringLiteral("关闭&X"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_browser, 1);
    layout->addWidget(buttons);
    ui::resizeWithinScreen(*this, QSize(760, 620));
}
