#pragma once

#include <QDialog>

#include <functional>

class AppContext;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QMenu;
class SettingsBinder;

// "系统设置" (TxtszForm): default print format, background picture, numbering rule and a few
// switches. Its confirm button also restarts the numbering period for the chosen rule.
class SystemSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    // Opens a stored template in the report designer; the settings know the designer only
    // through this, since it lives with the note printing above them.
    using DesignerOpener = std::function<void(const QString &templateName, QWidget *parent)>;

    SystemSettingsDialog(AppContext &ctx, DesignerOpener openDesigner, QWidget *parent = nullptr);
    // Both settings windows are 系统设置; the title says which one this is.
    static QString title();

    // Reads the settings record and the template names.
    void load();
    // "&T确定": stores the settings and the period key; true when stored.
    bool confirm();
    // The background picture the user chose; an unreadable picture changes nothing.
    void setBackground(const QString &path);
    void clearBackground();

Q_SIGNALS:
    // Stored; `background` is the picture file the main window shows now (empty: none chosen).
    void settingsSaved(const QString &background);
    // The numbering rule, its prefix and the period key were stored: the shown note number is
    // out of date.
    void numberingSaved();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void chooseBackground();

    AppContext &m_ctx;
    DesignerOpener m_openDesigner;
    SettingsBinder *m_binder;
    QComboBox *m_formats;
    QLineEdit *m_defaultFormat;
    QLineEdit *m_background;
    QButtonGroup *m_rules;
    QMenu *m_designMenu;
};
