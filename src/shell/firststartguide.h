#pragma once

#include <QDialog>
#include <functional>

class AppContext;
class QComboBox;
class QLineEdit;
class SettingsRecord;

// "开始使用": shown at a start while the company has no name yet. It asks for what every note
// prints (name, address, telephone) and the numbering rule, offers the two spreadsheet imports and
// tells the road of a note. 以后再说 leaves it for the next start; once the name is stored it is
// never shown again.
class FirstStartGuide : public QDialog
{
    Q_OBJECT
public:
    // The imports run in the main window, which knows the customer tree and the products window.
    using Action = std::function<void()>;

    FirstStartGuide(AppContext &ctx, Action importCustomers, Action importProducts,
                    QWidget *parent = nullptr);

    // Whether a start with this settings record wants the guide.
    static bool wanted(const SettingsRecord &settings);

    // "保存并开始": stores the boxes; false (with the reason shown) when nothing was stored.
    bool save();

private:
    AppContext &m_ctx;
    QLineEdit *m_name;
    QLineEdit *m_address;
    QLineEdit *m_phone;
    QComboBox *m_rule;
    QLineEdit *m_prefix;
};
