/*
 * Holds one column's display settings. Each setter changes one setting and returns the column, so
 * that calls chain.
 */
#include "platform/grid/gridcolumn.h"

// An empty title falls back to the field name. m_field is declared first, so it is already set
// when the title is initialised.
GridColumn::GridColumn(QString field, QString title, int width)
    : m_field(std::move(field)), m_title(title.isEmpty() ? m_field : std::move(title)), m_width(width)
{
}

QString GridColumn::upperTitle() const
{
    // Gives the text before the first '|', or the whole title when there is none.
    return m_title.section(QLatin1Char('|'), 0, 0);
}

QString GridColumn::lowerTitle() const
{
    // Gives everything after the first '|', so "a|b|c" gives "b|c".
    return hasTwoLines() ? m_title.section(QLatin1Char('|'), 1) : m_title;
}

GridColumn &GridColumn::title(QString t)
{
    m_title = std::move(t);
    return *this;
}

GridColumn &GridColumn::width(int w)
{
    m_width = w;
    return *this;
}

GridColumn &GridColumn::hidden(bool on)
{
    m_hidden = on;
    return *this;
}

GridColumn &GridColumn::readOnly(bool on)
{
    m_readOnly = on;
    return *this;
}

GridColumn &GridColumn::sortable(bool on)
{
    m_sortable = on;
    return *this;
}

GridColumn &GridColumn::tint(QColor colour)
{
    m_tint = colour;
    return *this;
}

GridColumn &GridColumn::checkBox(bool on)
{
    m_checkBox = on;
    return *this;
}

GridColumn &GridColumn::pickList(QStringList values)
{
    m_pickList = std::move(values);
    return *this;
}

GridColumn &GridColumn::ellipsis(bool on)
{
    m_ellipsis = on;
    return *this;
}

GridColumn &GridColumn::decimals(int d)
{
    m_decimals = d;
    return *this;
}

GridColumn &GridColumn::footerSum()
{
    m_footer = Footer::Sum;
    return *this;
}

GridColumn &GridColumn::footerText(QString text)
{
    // Setting footer text also switches the footer kind to Text, replacing a sum.
    m_footer = Footer::Text;
    m_footerText = std::move(text);
    return *this;
}
