/*
 * Holds the state behind Report: one template with a loaded flag, datasets and functions keyed by
 * lower-cased name, and an optional fixed date. Loading replaces the template, and the setters
 * change its objects in place by exact name. build() hands everything to ReportBuilder, which is
 * the only way pages are made. Bindings and functions survive clear() and every reload, so one
 * binding serves each template loaded after it.
 */
#include "platform/report/report.h"

#include "platform/core/systemerror.h"
#include "platform/report/expressionevaluator.h"
#include "platform/report/listdataset.h"
#include "platform/report/modeldataset.h"
#include "platform/report/reportbuilder.h"
#include "platform/report/sqlquerydataset.h"
#include "platform/report/templatereader.h"
#include "platform/report/templatewriter.h"

#include <QFile>

void Report::clear()
{
    m_template = ReportTemplate();
    m_loaded = false;
}

Status Report::load(const QByteArray &bytes)
{
    // Clearing first means that a template that fails to read leaves the engine empty with
    // isLoaded() false, rather than keeping the previous template.
    clear();
    Result<ReportTemplate> tpl = TemplateReader::read(bytes);
    if (!tpl)
        return tpl.status();
    m_template = std::move(tpl.value());
    m_loaded = true;
    return Status::success();
}

void Report::setLayout(ReportTemplate tpl)
{
    m_template = std::move(tpl);
    m_loaded = true;
}

Status Report::loadFile(const QString &path)
{
    // Cleared before the file is opened, so a path that cannot be opened also leaves no template
    // loaded.
    clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::failure(
            QStringLiteral("无法打开报表模板文件 %1：%2").arg(path, systemerror::told(file.errorString())));
    return load(file.readAll());
}

QByteArray Report::save() const
{
    return TemplateWriter::write(m_template);
}

void Report::bindDataset(const QString &name, std::shared_ptr<Dataset> rows)
{
    // Dataset names are lower-cased, so `Orders` and `orders` bind the same slot. Binding a name
    // again replaces the earlier dataset.
    m_datasets.insert(name.toLower(), std::move(rows));
}

void Report::bindRows(const QString &name, QList<QVariantMap> rows, int currentRow)
{
    bindDataset(name, std::make_shared<ListDataset>(std::move(rows), currentRow));
}

void Report::bindQuery(const QString &name, QSqlQuery &query)
{
    bindDataset(name, std::make_shared<SqlQueryDataset>(query));
}

void Report::bindModel(const QString &name, const QAbstractItemModel *model, int currentRow)
{
    bindDataset(name, std::make_shared<ModelDataset>(model, currentRow));
}

void Report::unbindDataset(const QString &name)
{
    m_datasets.remove(name.toLower());
}

Status Report::requireObjects(const QStringList &names) const
{
    QStringList missing;
    for (const QString &name : names)
        if (!hasObject(name))
            missing << name;
    if (missing.isEmpty())
        return Status::success();
    return Status::failure(missingObjectsMessage(missing));
}

QString Report::missingObjectsMessage(const QStringList &missing)
{
    return QStringLiteral("模板缺少对象 %1").arg(missing.join(QStringLiteral("、")));
}

bool Report::setText(const QString &name, const QString &text)
{
    // literal() wraps the text so that setExpression stores it as plain text and its brackets are
    // not evaluated.
    return setExpression(name, ExpressionEvaluator::literal(text));
}

bool Report::setExpression(const QString &name, const QString &text)
{
    ReportObject *o = findObject(name);
    if (o)
        o->text = text;
    // The pointer converts to bool: true exactly when the object existed and was changed.
    return o;
}

bool Report::setFormat(const QString &name, const QString &format)
{
    ReportObject *o = findObject(name);
    if (o)
        o->format = format;
    return o;
}

bool Report::setVisible(const QString &name, bool visible)
{
    ReportObject *o = findObject(name);
    if (o)
        o->visible = visible;
    return o;
}

bool Report::setPicture(const QString &name, const QImage &picture)
{
    ReportObject *o = findObject(name);
    if (o)
        o->picture = picture;
    return o;
}

bool Report::setBarcodeText(const QString &name, const QString &text)
{
    ReportObject *o = findObject(name);
    // Uses the same literal wrapping as setText, so the barcode encodes the given characters
    // rather than an expression.
    if (o)
        o->text = ExpressionEvaluator::literal(text);
    return o;
}

void Report::registerFunction(const QString &name, ReportFunction function)
{
    m_functions.insert(name.toLower(), std::move(function));
}

Result<RenderedDocument> Report::build() const
{
    if (!m_loaded)
        return Status::failure(QStringLiteral("没有载入报表模板"));
    // Without setToday each build takes the current date at the moment it is called, so builds on
    // either side of midnight print different dates.
    return ReportBuilder::build(m_template, m_datasets, m_functions,
                                m_today.isValid() ? m_today : QDate::currentDate());
}
