#pragma once

#include <QDialog>
#include <functional>

class AppContext;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// 数据恢复: puts a chosen backup in the place of the working database.
class RestoreDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RestoreDialog(AppContext &ctx, QWidget *parent = nullptr);

    // What the file button asks; an empty answer is a cancelled dialog. Tests answer themselves.
    using FileChooser = std::function<QString(QWidget *parent, const QString &start)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    void restore();
    void chooseFile();

Q_SIGNALS:
    // The connection was closed and opened again: every window reads its data anew.
    void databaseReopened();

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext &m_ctx;
    FileChooser m_chooseFile;
    QLabel *m_lastTime = nullptr;
    QLineEdit *m_file = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_restoreButton = nullptr;
};
