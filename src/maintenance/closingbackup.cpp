/*
 * Shows the backup at close and the wait for it to the clerk. run draws a progress dialog with no
 * cancel button, sized from the working file, while BackupService::backupAtClose copies on its own
 * thread. waitAtStart shows a busy window while another program's backup at close still holds the
 * data folder. Both windows run events only from inside BackupService's callbacks, which keeps
 * them drawn while the service polls.
 */
#include "maintenance/closingbackup.h"

#include "maintenance/backupservice.h"
#include "store/appcontext.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <algorithm>

namespace closingbackup
{

Status run(AppContext &ctx, const QString &dayFolder)
{
    BackupService service(ctx);
    QProgressDialog window(QStringLiteral("正在自动备份数据，完成后程序自动退出……"), QString(), 0,
                           BackupService::progressMaximum(service.workingFileSize()));
    window.setObjectName(QStringLiteral("closingBackup"));
    window.setWindowTitle(QStringLiteral("数据备份"));
    window.setCancelButton(nullptr);
    window.setMinimumDuration(0);
    window.setValue(0);
    // QProgressDialog ignores a value outside its range, so the step is clamped to keep a late
    // step filling the bar.
    const Status s = service.backupAtClose(dayFolder, [&](int step) {
        window.setValue(std::min(step, window.maximum()));
        QApplication::processEvents();
    });
    window.close();
    if (!s)
        QMessageBox::critical(nullptr, QStringLiteral("错误提示"), s.error());
    return s;
}

bool waitAtStart(const QString &dataDir)
{
    if (!BackupService::backupAtCloseRunning(dataDir))
        return true;
    QProgressDialog window(QStringLiteral("上次关闭程序时的自动备份还没有完成，请稍候……"),
                           QStringLiteral("退出"), 0, 0);
    window.setObjectName(QStringLiteral("waitForBackup"));
    window.setWindowTitle(QStringLiteral("数据备份"));
    window.setMinimumDuration(0);
    window.show();
    return BackupService::waitForBackupAtClose(dataDir, [&] {
        QApplication::processEvents();
        return !window.wasCanceled();
    });
}

} // namespace closingbackup
