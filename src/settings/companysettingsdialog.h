#pragma once

#include <QByteArray>
#include <QDialog>

class AppContext;
class OptionListEditor;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QTextEdit;
class SettingsBinder;

// "系统设置" (Txhdwform): the company details (editable by a manager, read-only for others), the
// logo, the note numbering rule, the switches of the settings record and the option lists again.
class CompanySettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CompanySettingsDialog(AppContext &ctx, QWidget *parent = nullptr);
    // Both settings windows are 系统设置; the title says which one this is.
    static QString title();

    // Reads the settings record and both option lists.
    void load();
    // "确定&T": stores what changed; true when it was stored.
    bool confirm();
    // "加入标志" with the file the user chose / "删除标志".
    void addLogo(const QString &path);
    void removeLogo();
    bool hasUnsavedChanges() const;

    OptionListEditor *optionLists() const { return m_lists; }

    // Closing with unsaved changes asks whether to save them first.
    void done(int result) override;

Q_SIGNALS:
    // The settings record was stored: switches the main window follows apply again.
    void settingsSaved();
    // The numbering rule or its custom prefix changed: the shown note number is out of date.
    void numberingSaved();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void chooseLogo();
    void showLogo(const QByteArray &picture);

    AppContext &m_ctx;
    SettingsBinder *m_binder;
    QList<QLineEdit *> m_companyEdits;
    QLabel *m_logoView;
    QButtonGroup *m_rules;
    QTextEdit *m_noteRemark;
    OptionListEditor *m_lists;
};
