#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QVariantMap>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QSpinBox;
class QTextEdit;
class SettingsRecord;

// Ties the boxes of a settings window to columns of the settings record: fills them from the
// record and remembers which columns the user changed, so that a save writes only those and
// closing can tell whether anything is unsaved.
class SettingsBinder : public QObject
{
    Q_OBJECT
public:
    explicit SettingsBinder(QObject *parent = nullptr) : QObject(parent) {}

    void bind(QCheckBox *box, const QString &column);
    void bind(QLineEdit *box, const QString &column);
    // Stored as text ("2"); a stored text that is not a number shows `fallback`.
    void bind(QSpinBox *box, const QString &column, int fallback);
    // Rich text kept as the user formatted it: plain text when there is no formatting, else HTML.
    void bind(QTextEdit *box, const QString &column);
    // A radio group storing the text of the chosen item; `values` in the order of the group's ids.
    void bind(QButtonGroup *group, const QString &column, const QStringList &values);

    void load(const SettingsRecord &record);
    // Marks a column changed from outside a bound box (a picture, a chosen file name).
    void set(const QString &column, const QVariant &value);
    QVariant current(const QString &column) const;

    QVariantMap changes() const { return m_changes; }
    bool isDirty() const { return !m_changes.isEmpty(); }
    void markSaved() { m_changes.clear(); }

    // The text a rich-text box stores.
    static QString storedText(const QTextEdit &box);

private:
    struct Binding {
        QString column;
        std::function<void(const QVariant &)> show;
        std::function<QVariant()> read;
    };
    void add(const QString &column, std::function<void(const QVariant &)> show,
             std::function<QVariant()> read);
    void changed(const QString &column);

    QList<Binding> m_bindings;
    QVariantMap m_loaded;
    QVariantMap m_changes;
    bool m_loading = false;
};
