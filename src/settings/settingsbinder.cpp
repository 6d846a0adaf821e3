/*
 * Each bind call records two callbacks for one column: one puts a stored value into a widget, the
 * other reads the widget back. It also connects the widget's change signal to changed(). load()
 * fills every bound widget with m_loading set, so signals fired while filling record nothing, and
 * then starts with no changes. Later edits copy the widget's value into m_changes, and current()
 * answers from m_changes first and m_loaded second.
 */
#include "settings/settingsbinder.h"

#include "store/settingsrecord.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QSqlRecord>
#include <QTextDocument>
#include <QTextEdit>

void SettingsBinder::add(const QString &column, std::function<void(const QVariant &)> show,
                         std::function<QVariant()> read)
{
    m_bindings.append({column, std::move(show), std::move(read)});
}

void SettingsBinder::changed(const QString &column)
{
    if (m_loading)
        return;
    // Several widgets may share a column. Each one is read in bind order, and the last one wins.
    for (const Binding &b : m_bindings)
        if (b.column == column)
            m_changes.insert(column, b.read());
}

void SettingsBinder::bind(QCheckBox *box, const QString &column)
{
    add(
        column, [box](const QVariant &v) { box->setChecked(v.toInt() != 0); },
        [box] { return QVariant(box->isChecked() ? 1 : 0); });
    connect(box, &QCheckBox::toggled, this, [this, column] { changed(column); });
}

void SettingsBinder::bind(QLineEdit *box, const QString &column)
{
    add(
        column, [box](const QVariant &v) { box->setText(v.toString()); },
        [box] { return QVariant(box->text()); });
    // textEdited fires only for the user's typing, not for setText, so filling the box in code
    // never marks the column changed.
    connect(box, &QLineEdit::textEdited, this, [this, column] { changed(column); });
}

void SettingsBinder::bind(QSpinBox *box, const QString &column, int fallback)
{
    add(
        column,
        [box, fallback](const QVariant &v) {
            bool ok = false;
            // For example, a stored " 12 " shows 12, while "abc" or a null value shows fallback.
            const int n = v.toString().trimmed().toInt(&ok);
            box->setValue(ok ? n : fallback);
        },
        [box] { return QVariant(QString::number(box->value())); });
    // valueChanged also fires for setValue during load(); m_loading keeps that from counting as a
    // change.
    connect(box, &QSpinBox::valueChanged, this, [this, column] { changed(column); });
}

void SettingsBinder::bind(QTextEdit *box, const QString &column)
{
    add(
        column,
        [box](const QVariant &v) {
            const QString text = v.toString();
            if (Qt::mightBeRichText(text))
                box->setHtml(text);
            else
                box->setPlainText(text);
        },
        [box] { return QVariant(storedText(*box)); });
    connect(box, &QTextEdit::textChanged, this, [this, column] { changed(column); });
}

void SettingsBinder::bind(QButtonGroup *group, const QString &column, const QStringList &values)
{
    add(
        column,
        [group, values](const QVariant &v) {
            // For example, with values {A, B}, a stored "B" checks the button with id 1. An
            // exclusive group will not let its last checked button be unchecked, hence the toggle
            // around the loop.
            const int id = values.indexOf(v.toString().trimmed());
            // A rule this program does not know leaves every item unchosen.
            group->setExclusive(false);
            for (QAbstractButton *b : group->buttons())
                b->setChecked(group->id(b) == id);
            group->setExclusive(true);
        },
        [group, values] {
            const int id = group->checkedId();
            // With nothing checked, or an id outside values, the column reads as a null QVariant.
            return id >= 0 && id < values.size() ? QVariant(values[id]) : QVariant();
        });
    // The button turning off also fires idToggled; only the one turning on records, so each switch
    // is recorded once.
    connect(group, &QButtonGroup::idToggled, this, [this, column](int, bool on) {
        if (on)
            changed(column);
    });
}

void SettingsBinder::load(const SettingsRecord &record)
{
    m_loading = true;
    m_loaded.clear();
    for (const Binding &b : m_bindings) {
        // A column missing from the record gives an invalid QVariant. It is still kept in
        // m_loaded, so current() answers for every bound column.
        const QVariant v = record.record().value(b.column);
        m_loaded.insert(b.column, v);
        b.show(v);
    }
    m_changes.clear();
    m_loading = false;
}

void SettingsBinder::set(const QString &column, const QVariant &value)
{
    // Ignores m_loading and the bindings: the value is stored exactly as given, even for a column
    // no widget is bound to.
    m_changes.insert(column, value);
}

QVariant SettingsBinder::current(const QString &column) const
{
    return m_changes.contains(column) ? m_changes.value(column) : m_loaded.value(column);
}

QString SettingsBinder::storedText(const QTextEdit &box)
{
    // The same text without any formatting, laid out with the box's own font: when the two
    // documents agree, the user formatted nothing and plain text is what was typed.
    QTextDocument plain;
    plain.setDefaultFont(box.document()->defaultFont());
    plain.setPlainText(box.toPlainText());
    // For example, typed text with no formatting gives equal HTML and is stored as plain text.
    // Making one word bold changes the box's HTML, and then the whole HTML is stored.
    return plain.toHtml() == box.document()->toHtml() ? box.toPlainText() : box.toHtml();
}
