#pragma once

#include "platform/report/reportdesigndocument.h"

#include <QHash>
#include <QWidget>

class Messenger;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The properties of the selected objects: name, place and size in millimetres, text or expression
// (with the caller's dataset fields and functions in a list to insert from), font, size, bold,
// alignment, frame, character spacing, display format, wrap, visible, and what barcodes and
// pictures have of their own. Every edit is one call on the document; a refusal is shown and the
// box goes back to the stored value.
class DesignPropertyPanel : public QWidget
{
    Q_OBJECT
public:
    DesignPropertyPanel(ReportDesignDocument &doc, Messenger &messenger, const QStringList &fields,
                        const QStringList &functions, QWidget *parent = nullptr);

    // Reads the current object into the boxes.
    void refresh();
    void focusText();

private:
    using P = ReportDesignDocument::Property;

    void set(P property, const QVariant &value);
    QDoubleSpinBox *number(P property, const QString &name, double min, double max, double step,
                           const QString &suffix);
    QCheckBox *check(P property, const QString &name, const QString &caption);
    QComboBox *choice(P property, const QString &name, const QStringList &items);
    void addRow(P property, const QString &label, QWidget *field);
    void addRow(P property, const QString &label, QLayout *field);
    void insertField(const QString &entry);
    void choosePicture();

    ReportDesignDocument &m_doc;
    Messenger &m_messenger;
    QFormLayout *m_form = nullptr;
    bool m_refreshing = false;
    QHash<P, QWidget *> m_editors;
    QHash<P, QList<int>> m_rows; // form rows of a property (a row may show several)
    QLabel *m_hint = nullptr;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QListWidget *m_fields = nullptr;
    QComboBox *m_font = nullptr;
    QComboBox *m_format = nullptr;
    QCheckBox *m_frame[4] = {};
    QPushButton *m_picture = nullptr;
    QStringList m_functions;
};
