/*
 * Writes rows of QVariants into a one-worksheet .xlsx through libxlsxwriter. It creates the
 * workbook, adds the worksheet, then writes each non-null cell at its row and column index, either
 * as a number or as UTF-8 text. The file itself is only written out by workbook_close. Any failure
 * ends in a Status carrying a message naming the file, sheet or cell.
 */
#include "platform/sheet/sheetwriter.h"

#include "platform/core/numbervalue.h"

#include <QFile>
#include <xlsxwriter.h>

Status SheetWriter::writeXlsx(const QString &path, const QString &sheetName, const QList<QVariantList> &rows)
{
    const QByteArray native = QFile::encodeName(path);
    lxw_workbook *book = workbook_new(native.constData());
    if (!book)
        return Status::failure(QStringLiteral("无法创建文件“%1”。").arg(path));
    // Names are cut to 31 characters, the most Excel allows a worksheet. An empty name passes
    // null, so the library picks its default name.
    const QByteArray name = sheetName.left(31).toUtf8();
    lxw_worksheet *sheet = workbook_add_worksheet(book, name.isEmpty() ? nullptr : name.constData());
    if (!sheet) {
        workbook_close(book);
        return Status::failure(QStringLiteral("无法创建工作表“%1”。").arg(sheetName));
    }
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantList &cells = rows.at(r);
        for (int c = 0; c < cells.size(); ++c) {
            const QVariant &v = cells.at(c);
            if (v.isNull())
                continue;
            lxw_error e;
            if (numbervalue::isNumber(v)) {
                e = worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), v.toDouble(), nullptr);
            } else {
                const QByteArray text = v.toString().toUtf8();
                // An empty text leaves the cell blank, as a null value does.
                if (text.isEmpty())
                    continue;
                e = worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), text.constData(), nullptr);
            }
            // Closing frees the workbook. The half-filled file is then deleted, so nothing
            // unfinished stays at path. Row and column are reported counting from 1.
            if (e != LXW_NO_ERROR) {
                workbook_close(book);
                QFile::remove(path);
                return Status::failure(QStringLiteral("写入第%1行第%2列失败：%3")
                                           .arg(r + 1)
                                           .arg(c + 1)
                                           .arg(QString::fromUtf8(lxw_strerror(e))));
            }
        }
    }
    // Saving happens here, so its failures surface only now; the file is not removed in that case.
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR)
        return Status::failure(
            QStringLiteral("无法保存文件“%1”：%2").arg(path, QString::fromUtf8(lxw_strerror(closed))));
    return Status::success();
}
