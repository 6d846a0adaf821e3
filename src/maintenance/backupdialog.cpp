/*
 * A dialog that proposes a target folder each time it is shown, lets the user pick another, and
 * runs BackupService::backupTo on the GUI thread while a progress bar advances. A local database
 * proposes this run's day folder; a server connection proposes the folder remembered from its last
 * successful backup. The last backup's time and folder are read from BackupService and shown again
 * after every attempt.
 */
#include "maintenance/backupdialog.h"

#include "maintenance/backupservice.h"
#include "platform/core/userfolders.h"
#include "store/appcontext.h"
#include "store/database.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

BackupDialog::BackupDialog(AppContext &ctx, const QString &dayFolder, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_dayFolder(dayFolder)
{
    setObjectName(QStringLiteral("Tsjbk_form"));
    setWindowTitle(QStringLiteral("数据备份"));
    // The default chooser is the standard folder dialog; tests swap it through setFolderChooser.
    m_chooseFolder = [](QWidget *parent, const QString &start) {
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("选择保存路径"), start);
    };

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("上次备份时间："), this), 0, 0);
    m_lastTime = new QLabel(this);
    m_lastTime->setObjectName(QStringLiteral("lastTime"));
    grid->addWidget(m_lastTime, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("上次保存路径："), this), 1, 0, Qt::AlignTop);
    m_lastFolder = new QPlainTextEdit(this);
    m_lastFolder->setObjectName(QStringLiteral("lastFolder"));
    m_lastFolder->setReadOnly(true);
    m_lastFolder->setFixedHeight(48);
    grid->addWidget(m_lastFolder, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("数据备份保存路径:"), this), 2, 0);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("pathEdit"));
    m_path->setReadOnly(true);
    m_path->setMinimumWidth(320);
    grid->addWidget(m_path, 2, 1);
    auto *folderButton = new QToolButton(this);
    folderButton->setObjectName(QStringLiteral("folderButton"));
    folderButton->setText(QStringLiteral("..."));
    folderButton->setToolTip(QStringLiteral("选择保存路径"));
    grid->addWidget(folderButton, 2, 2);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setValue(0);

    m_backupButton = new QPushButton(QStringLiteral("备份 F2"), this);
    m_backupButton->setObjectName(QStringLiteral("backupButton"));
    auto *closeButton = new QPushButton(QStringLiteral("关闭 Esc"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    // Auto-default is turned off so that neither button becomes the default button when it gets
    // focus; the buttons are also reached through F2 and Esc.
    for (QPushButton *b : {m_backupButton, closeButton})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_backupButton);
    buttons->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);

    connect(folderButton, &QToolButton::clicked, this, &BackupDialog::chooseFolder);
    connect(m_backupButton, &QPushButton::clicked, this, &BackupDialog::backup);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(new QShortcut(QKeySequence(Qt::Key_F2), this), &QShortcut::activated, this,
            &BackupDialog::backup);
}

void BackupDialog::showEvent(QShowEvent *event)
{
    if (Database::isServer(m_ctx.connectionName)) {
        // The server's data is not on this computer, so there is no day folder of it here: the
        // folder chosen for the last backup of the server is proposed.
        const QString chosen = BackupService::serverBackupFolder();
        // The remembered folder is only proposed if it is still a directory; otherwise the field
        // is left empty, and backup refuses an empty path.
        m_path->setText(QFileInfo(chosen).isDir() ? QDir::toNativeSeparators(chosen) : QString());
    } else {
        // A folder that cannot be made is reported by the backup that needs it.
        (void)BackupService::prepareFolders(m_dayFolder).ok();
        m_path->setText(QDir::toNativeSeparators(m_dayFolder));
    }
    // The bar is reset each time the dialog is shown, so a previous run's full bar is not left on
    // screen.
    m_progress->setValue(0);
    showLastBackup();
    QDialog::showEvent(event);
}

void BackupDialog::showLastBackup()
{
    const auto last = BackupService(m_ctx).lastBackup();
    if (!last) {
        m_ctx.messenger().warn(last.error());
        return;
    }
    m_lastTime->setText(BackupService::withWeekday(last.value().time));
    m_lastFolder->setPlainText(last.value().folder);
}

void BackupDialog::chooseFolder()
{
    // The folder dialog starts in the user's documents folder when no path is set yet.
    const QString start = m_path->text().isEmpty() ? userfolders::documents() : m_path->text();
    m_path->setText(QDir::toNativeSeparators(m_chooseFolder(this, start)));
}

void BackupDialog::backup()
{
    if (m_path->text().isEmpty()) {
        m_ctx.messenger().warn(QStringLiteral("数据备份保存路径不能为空!"));
        return;
    }
    BackupService service(m_ctx);
    // The bar has one step per 64 KiB plus 2; for example, a 10 MiB file gives 160+2=162 steps.
    m_progress->setMaximum(BackupService::progressMaximum(service.workingFileSize()));
    m_progress->setValue(0);
    m_backupButton->setEnabled(false);
    const Status s = service.backupTo(QDir::fromNativeSeparators(m_path->text()), [this](int step) {
        // The step is clamped to the maximum, so a count beyond the size estimate leaves the bar
        // full rather than pushing past it.
        m_progress->setValue(std::min(step, m_progress->maximum()));
        // Only the bar is drawn: no other event may run a query meanwhile.
        m_progress->repaint();
    });
    m_backupButton->setEnabled(true);
    // The last backup is shown again after a failure too, because the copy may have been written
    // even though recording its time failed.
    showLastBackup();
    if (!s) {
        m_progress->setValue(0);
        m_ctx.messenger().warn(s.error());
        return;
    }
    m_progress->setValue(m_progress->maximum());
    // The server folder is remembered only after a successful backup, so a failed target is never
    // proposed next time.
    if (Database::isServer(m_ctx.connectionName))
        BackupService::rememberServerBackupFolder(QDir::fromNativeSeparators(m_path->text()));
    m_ctx.messenger().inform(QStringLiteral("数据备份完毕!"));
}
