#pragma once

#include "platform/core/status.h"
#include "platform/report/dataset.h"
#include "platform/report/expressionscope.h"
#include "platform/report/renderedpage.h"
#include "platform/report/reporttemplate.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QImage>
#include <QVariantMap>
#include <memory>

class QAbstractItemModel;
class QSqlQuery;

// The report engine the program prints through: one loaded template at a time, datasets bound by
// name, objects filled by name, functions the templates may call, and pages built for preview,
// printer or PDF. Opens no window.
class Report
{
public:
    // Drops the loaded template; dataset bindings and functions stay.
    void clear();
    // Loads a template (replacing the loaded one). A broken template leaves the engine empty and
    // says why in Chinese.
    Status load(const QByteArray &bytes);
    Status loadFile(const QString &path);
    // Takes a template already read (by the designer, say).
    void setLayout(ReportTemplate tpl);
    QByteArray save() const;
    bool isLoaded() const { return m_loaded; }

    ReportTemplate &layout() { return m_template; }
    const ReportTemplate &layout() const { return m_template; }

    void bindDataset(const QString &name, std::shared_ptr<Dataset> rows);
    void bindRows(const QString &name, QList<QVariantMap> rows, int currentRow = 0);
    // Reads the query's rows now; its position is the current row.
    void bindQuery(const QString &name, QSqlQuery &query);
    void bindModel(const QString &name, const QAbstractItemModel *model, int currentRow = 0);
    void unbindDataset(const QString &name);

    // The object named exactly `name`, or nullptr when the template has none.
    ReportObject *findObject(const QString &name) { return m_template.find(name); }
    bool hasObject(const QString &name) const { return m_template.find(name) != nullptr; }
    // For fillers that need every object they write: the refusal naming the absent ones
    // ("模板缺少对象 jexx、cje"), so that a bad template is reported instead of printing blanks.
    Status requireObjects(const QStringList &names) const;
    static QString missingObjectsMessage(const QStringList &missing);
    // Each setter returns false, changing nothing, when the object is absent.
    // setText prints the text as it is: brackets in a customer's name are not expressions.
    bool setText(const QString &name, const QString &text);
    // Text with [expressions], as a template holds it.
    bool setExpression(const QString &name, const QString &text);
    bool setFormat(const QString &name, const QString &format);
    bool setVisible(const QString &name, bool visible);
    bool setPicture(const QString &name, const QImage &picture);
    bool setBarcodeText(const QString &name, const QString &text);

    // Templates call it as [Name(args)]; names ignore case.
    void registerFunction(const QString &name, ReportFunction function);
    // The date [Date] prints; today's date unless set.
    void setToday(const QDate &date) { m_today = date; }

    Result<RenderedDocument> build() const;

private:
    ReportTemplate m_template;
    bool m_loaded = false;
    QHash<QString, std::shared_ptr<Dataset>> m_datasets;
    QHash<QString, ReportFunction> m_functions;
    QDate m_today;
};
