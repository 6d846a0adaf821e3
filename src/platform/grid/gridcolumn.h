#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

// How one field of a model is shown in a DataGrid. Setters return the column so that a
// column list reads as one expression per column:
//   GridColumn("数量").tint().footerSum().decimals(2)
class GridColumn
{
public:
    enum class Footer { None, Sum, Text };

    GridColumn() = default;
    explicit GridColumn(QString field, QString title = {}, int width = 80);

    const QString &field() const { return m_field; }
    // "纸板|单价" shows two title lines; neighbouring columns with the same upper line share
    // one group title over them. A title without "|" fills both lines.
    const QString &title() const { return m_title; }
    QString upperTitle() const;
    QString lowerTitle() const;
    bool hasTwoLines() const { return m_title.contains(QLatin1Char('|')); }
    int width() const { return m_width; }
    bool isHidden() const { return m_hidden; }
    bool isReadOnly() const { return m_readOnly; }
    bool isSortable() const { return m_sortable; }
    // Invalid when the column has no tint of its own.
    QColor tintColor() const { return m_tint; }
    bool isCheckBox() const { return m_checkBox; }
    const QStringList &pickList() const { return m_pickList; }
    bool hasEllipsis() const { return m_ellipsis; }
    // -1: numbers shown as stored (up to 15 significant digits).
    int decimals() const { return m_decimals; }
    Footer footer() const { return m_footer; }
    const QString &footerText() const { return m_footerText; }

    GridColumn &title(QString t);
    GridColumn &width(int w);
    GridColumn &hidden(bool on = true);
    GridColumn &readOnly(bool on = true);
    GridColumn &sortable(bool on = true);
    GridColumn &tint(QColor colour = defaultTint());
    // Yes/no column stored as 0/1: a tick box, toggled by a click or the space bar.
    GridColumn &checkBox(bool on = true);
    // Editable drop-down in the cell; free text stays allowed.
    GridColumn &pickList(QStringList values);
    // A "…" button in the cell editor; DataGrid::ellipsisClicked tells the program.
    GridColumn &ellipsis(bool on = true);
    GridColumn &decimals(int d);
    // The footer value comes from the program (the grid's footer source).
    GridColumn &footerSum();
    GridColumn &footerText(QString text);

    static QColor defaultTint() { return QColor(0xFF, 0xFF, 0xE1); }

private:
    QString m_field;
    QString m_title;
    int m_width = 80;
    bool m_hidden = false;
    bool m_readOnly = false;
    bool m_sortable = true;
    QColor m_tint;
    bool m_checkBox = false;
    QStringList m_pickList;
    bool m_ellipsis = false;
    int m_decimals = -1;
    Footer m_footer = Footer::None;
    QString m_footerText;
};
