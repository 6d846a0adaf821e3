/*
 * Puts a chosen backup in the place of the working database. Each time it is shown, the dialog
 * fills the last backup time and a suggested file from BackupService's record. restore asks for
 * confirmation and hands the file to RestoreService while the bar follows its steps. It then emits
 * databaseReopened whether or not the restore worked. The file chooser is a replaceable function,
 * so the flow runs without a real file dialog.
 */
#include "maintenance/restoredialog.h"

#include "maintenance/backupservice.h"
#include "maintenance/restoreservice.h"
#include "maintenance/serverdump.h"
#include "platform/core/userfolders.h"
#include "platform/sql/sqldialect.h"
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
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

RestoreDialog::RestoreDialog(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Tsjhf_form"));
    setWindowTitle(QStringLiteral("数据恢复"));
    // The default chooser; setFileChooser replaces it, and an empty answer counts as a cancelled
    // dialog.
    m_chooseFile = [](QWidget *parent, const QString &start) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("数据恢复"), start);
    };

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("上次备份时间："), this), 0, 0);
    m_lastTime = new QLabel(this);
    m_lastTime->setObjectName(QStringLiteral("lastTime"));
    grid->addWidget(m_lastTime, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("数据保存路径："), this), 1, 0);
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("fileEdit"));
    m_file->setReadOnly(true);
    m_file->setMinimumWidth(360);
    grid->addWidget(m_file, 1, 1);
    auto *fileButton = new QToolButton(this);
    fileButton->setObjectName(QStringLiteral("fileButton"));
    fileButton->setText(QStringLiteral("..."));
    grid->addWidget(fileButton, 1, 2);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setValue(0);

    m_restoreButton = new QPushButton(QStringLiteral("恢复 F2"), this);
    m_restoreButton->setObjectName(QStringLiteral("restoreButton"));
    auto *closeButton = new QPushButton(QStringLiteral("关闭 Esc"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    // Without auto-default, Enter in the dialog cannot start a restore; only a click or F2 does.
    for (QPushButton *b : {m_restoreButton, closeButton})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_restoreButton);
    buttons->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);

    connect(fileButton, &QToolButton::clicked, this, &RestoreDialog::chooseFile);
    connect(m_restoreButton, &QPushButton::clicked, this, &RestoreDialog::restore);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(new QShortcut(QKeySequence(Qt::Key_F2), this), &QShortcut::activated, this,
            &RestoreDialog::restore);
}

void RestoreDialog::showEvent(QShowEvent *event)
{
    m_progress->setValue(0);
    m_file->clear();
    m_lastTime->clear();
    // The fields are reset on every show, so a reopened dialog never keeps an old path or
    // progress. A failed read of the record only warns, and the dialog still opens with empty
    // fields.
    if (const auto last = BackupService(m_ctx).lastBackup(); !last) {
        m_ctx.messenger().warn(last.error());
    } else {
        m_lastTime->setText(BackupService::withWeekday(last.value().time));
        // The suggestion is the recorded folder joined with the server dump's name on a server and
        // the database file name otherwise. Nothing is suggested when no folder was recorded.
        if (!last.value().folder.isEmpty())
            m_file->setText(QDir::toNativeSeparators(
                QDir(QDir::fromNativeSeparators(last.value().folder))
                    .filePath(QString::fromLatin1((Database::isServer(m_ctx.connectionName))
                                                      ? serverdump::FileName
                                                      : Database::FileName))));
    }
    QDialog::showEvent(event);
}

void RestoreDialog::chooseFile()
{
    // The chooser starts in the folder of the current text, or in Documents when the field is
    // empty.
    const QString start =
        m_file->text().isEmpty() ? userfolders::documents() : QFileInfo(m_file->text()).absolutePath();
    // A cancelled chooser returns an empty path, which empties the field; restore then stops with
    // its empty-path warning.
    m_file->setText(QDir::toNativeSeparators(m_chooseFile(this, start)));
}

void RestoreDialog::restore()
{
    if (m_file->text().isEmpty()) {
        m_ctx.messenger().warn(QStringLiteral("数据保存路径不能为空!"), QStringLiteral("提示信息"));
        return;
    }
    const bool server = Database::isServer(m_ctx.connectionName);
    const QString question =
        server ? QStringLiteral(
                     "您是否确定恢复备份资料吗?\n服务器上所有人的数据（每一台电脑的开单员正在用的数据）"
                     "都将被这个备份替换，备份之后输入的资料都会没有。")
               : QStringLiteral("您是否确定恢复备份资料吗?");
    if (!m_ctx.messenger().ask(QStringLiteral("提示信息"), question))
        return;
    const QString file = QDir::fromNativeSeparators(m_file->text());
    // The bar's range follows the chosen file's size, for example 1 MiB gives 16 steps of 64 KiB
    // plus two, a maximum of 18.
    m_progress->setMaximum(BackupService::progressMaximum(QFileInfo(file).size()));
    m_progress->setValue(0);
    // Disabled for the whole run, so a click cannot start a second restore while the callback
    // repaints.
    m_restoreButton->setEnabled(false);
    RestoreService service(m_ctx);
    // The remembered server backup folder is used for the safety dump only when it still exists.
    // Otherwise RestoreService puts the dump beside the chosen backup.
    if (server && QFileInfo(BackupService::serverBackupFolder()).isDir())
        service.setServerSafetyFolder(BackupService::serverBackupFolder());
    const auto restored = service.restoreFrom(file, [this](int step) {
        m_progress->setValue(std::min(step, m_progress->maximum()));
        // Only the bar is drawn: no other event may run a query meanwhile.
        m_progress->repaint();
    });
    m_restoreButton->setEnabled(true);
    // Even a failed exchange may have closed and opened the connection again.
    Q_EMIT databaseReopened();
    // On failure the bar goes back to zero, so it does not look finished beside the warning.
    if (!restored) {
        m_progress->setValue(0);
        m_ctx.messenger().warn(restored.error());
        return;
    }
    m_progress->setValue(m_progress->maximum());
    m_ctx.messenger().inform(QStringLiteral("数据恢复完毕!"));
}
