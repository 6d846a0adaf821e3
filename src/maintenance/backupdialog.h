#pragma once

#include <QDialog>
#include <functional>

class AppContext;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// 数据备份: a checked copy of the working database into a folder of the user's choice.
class BackupDialog : public QDialog
{
    Q_OBJECT
public:
    // `dayFolder` is the folder of this run's backup at close, proposed as the target.
    BackupDialog(AppContext &ctx, const QString &dayFolder, QWidget *parent = nullptr);

    // What the folder button asks; an empty answer is a cancelled dialog. Tests answer themselves.
    using FolderChooser = std::function<QString(QWidget *parent, const QString &start)>;
    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }

    void backup();
    void chooseFolder();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showLastBackup();

    AppContext &m_ctx;
    QString m_dayFolder;
    FolderChooser m_chooseFolder;
    QLabel *m_lastTime = nullptr;
    QPlainTextEdit *m_lastFolder = nullptr;
    QLineEdit *m_path = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_backupButton = nullptr;
};
