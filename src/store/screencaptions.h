#pragma once

#include "platform/core/status.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// The screen captions kept in the one row of setlm: new names for twelve header fields of the
// delivery note, and for the product grid of the entry tab which columns show and their titles.
class ScreenCaptions
{
public:
    // One place a header name goes, inside the window part named `scope`. A field label is the
    // label beside the widget named `widget`; a grid title is the title of column `field` of the
    // grid named `widget`.
    struct Target {
        enum class Kind { FieldLabel, GridTitle };
        Kind kind;
        QString scope;
        QString widget;
        QString field;
        QString standard; // the text shown when no new name is stored
    };
    struct Header {
        QString column;  // setlm column
        QString caption; // row caption in the caption dialog
        QList<Target> targets;
    };
    struct ProductColumn {
        QString column;  // setlm yes/no column, also the entry grid's field
        QString caption; // check box caption in the caption dialog
    };

    // The twelve header names, in the order they are applied.
    static const QList<Header> &headers();
    // The seventeen product-grid columns; each has its title column `column` + "s".
    static const QList<ProductColumn> &productColumns();

    static Result<ScreenCaptions> load(const QSqlDatabase &db);
    // Stores every name, flag and title in one transaction.
    Status save(const QSqlDatabase &db) const;

    QString headerName(const QString &column) const { return m_names.value(column); }
    void setHeaderName(const QString &column, const QString &name) { m_names.insert(column, name); }
    // What a target shows: the stored name when it is not blank, else the target's standard text.
    QString textFor(const Header &header, const Target &target) const;

    bool isShown(const QString &column) const { return m_shown.value(column, true); }
    void setShown(const QString &column, bool shown) { m_shown.insert(column, shown); }
    QString title(const QString &column) const { return m_titles.value(column); }
    void setTitle(const QString &column, const QString &title) { m_titles.insert(column, title); }

private:
    QHash<QString, QString> m_names;
    QHash<QString, bool> m_shown;
    QHash<QString, QString> m_titles;
};
