#pragma once

#include "platform/barcode/barcodeencoder.h"
#include "platform/core/status.h"
#include "platform/report/renderedpage.h"
#include "platform/report/reporttemplate.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QVariantMap>

// The barcode label sheet of a product: the template "条码标签" from the template store (the
// shipped one when the store has none), 60 label slots on one page, slot n made of the objects
// barcoden, sjn, jen, yn and mcn. Printing N labels hides slots N+1 to 60 of a freshly loaded
// template, so every print starts from the stored layout.
class LabelSheet
{
public:
    static constexpr int Slots = 60;
    static QString templateName() { return QStringLiteral("条码标签"); }

    explicit LabelSheet(QSqlDatabase db) : m_db(std::move(db)) {}

    // The count as typed: a whole number from 1; above 60 prints 60. Empty, not a whole number or
    // below 1 is refused with the message to show.
    static Result<int> labelCount(const QString &text);
    // EAN-13 for a code that is a valid EAN-13 (13 digits, right check digit), Code 128 otherwise.
    static BarcodeType barcodeTypeFor(const QString &code);

    // The label template as stored, or the shipped one.
    Result<QByteArray> templateBytes() const;
    // The labels of `product` (its values by sp column), `count` of them.
    Result<RenderedDocument> build(const QVariantMap &product, int count) const;
    // The same from a layout being designed.
    static Result<RenderedDocument> build(const ReportTemplate &layout, const QVariantMap &product,
                                          int count);

    // The template out to a file and back into the store (one transaction). A file that is not a
    // readable template is refused.
    Status exportTemplate(const QString &path) const;
    Status importTemplate(const QString &path) const;

private:
    QSqlDatabase m_db;
};
