/*
 * Reads a .xls or .xlsx workbook into sheets of display text. read() picks the reader by file
 * suffix: .xls goes through FreeXL cell by cell, and .xlsx through minizip, one package part at a
 * time. For .xlsx, the sheet list comes first, then the shared strings, then the date flags of the
 * cell styles, then each sheet's rows. Every part is unpacked through a ZipEntry that charges one
 * shared Budget, so the limits hold for the workbook as a whole. Raw rows of both formats pass
 * through toSheet(), and every size refusal begins with TooLarge, which is how isTooLarge()
 * recognises it.
 */
#include "platform/sheet/sheetreader.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <cmath>
#include <freexl.h>
#include <minizip/unzip.h>

namespace
{

// %1 takes the path, %2 the reason.
const QString Unreadable = QStringLiteral("无法读取文件“%1”：%2");

// A cell of only whitespace counts as empty, so rows of blanks are dropped too.
bool rowIsEmpty(const QStringList &row)
{
    for (const QString &cell : row)
        if (!cell.trimmed().isEmpty())
            return false;
    return true;
}

// What one workbook may unpack to. A zip of a few MB can hold an XML part of gigabytes (a sheet of
// one cell repeated compresses a thousandfold), so the parts are read as a stream and every byte
// unpacked, every cell kept and every character kept is counted against these, far above any
// product or customer list the imports are made for, and low enough that reading any file stays
// well under 200 MB of memory.
constexpr qint64 MaxUnpackedBytes = qint64(100) << 20;
constexpr qint64 MaxCells = 1'000'000;
constexpr qint64 MaxKeptChars = qint64(16) << 20;
// The XML reader keeps one text or one tag whole in memory; a cell holds at most 32,767
// characters, so nothing real comes near a megabyte between two '<'.
constexpr qint64 MaxBytesBetweenTags = qint64(1) << 20;

// Every size refusal starts with this text, and isTooLarge() tests only for the prefix, so
// changing it or building size messages any other way breaks that test.
const QString TooLarge = QStringLiteral("表格过大");

QString tooLarge(const QString &path, const QString &why)
{
    return TooLarge + QStringLiteral("：文件“%1”%2，不能导入。请把它分成几个较小的文件再导入。")
                          .arg(QDir::toNativeSeparators(path), why);
}

// ---- .xls -----------------------------------------------------------------------------------

class XlsHandle
{
public:
    // Closing here covers every early return of readXls, failures included.
    ~XlsHandle()
    {
        if (handle)
            freexl_close(handle);
    }
    const void *handle = nullptr;
};

// Reads every worksheet in workbook order; any unreadable sheet, size or cell fails the whole
// workbook.
Result<Workbook> readXls(const QString &path)
{
    XlsHandle xls;
    const QByteArray native = QFile::encodeName(path);
    if (freexl_open(native.constData(), &xls.handle) != FREEXL_OK)
        return Status::failure(Unreadable.arg(path, QStringLiteral("不是有效的 Excel 97-2003 (.xls) 文件")));
    unsigned int sheetCount = 0;
    if (freexl_get_info(xls.handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK)
        return Status::failure(Unreadable.arg(path, QStringLiteral("读不出工作表")));
    Workbook book;
    qint64 cells = 0;
    for (unsigned int s = 0; s < sheetCount; ++s) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(xls.handle, static_cast<unsigned short>(s), &name) != FREEXL_OK ||
            freexl_select_active_worksheet(xls.handle, static_cast<unsigned short>(s)) != FREEXL_OK)
            return Status::failure(Unreadable.arg(path, QStringLiteral("读不出第%1个工作表").arg(s + 1)));
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(xls.handle, &rows, &columns) != FREEXL_OK)
            return Status::failure(Unreadable.arg(path, QStringLiteral("读不出工作表的大小")));
        // The count is cumulative and comes from the declared dimensions, before any cell is read:
        // two sheets of 1000 rows by 400 columns reach 800,000, and a third of 1000 by 300 would
        // reach 1,100,000 and be refused.
        cells += qint64(rows) * columns;
        if (cells > MaxCells)
            return Status::failure(
                tooLarge(path, QStringLiteral("超过 %1 万个单元格").arg(MaxCells / 10000)));
        QList<QStringList> raw;
        raw.reserve(int(rows));
        for (unsigned int r = 0; r < rows; ++r) {
            QStringList cells;
            cells.reserve(columns);
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(xls.handle, r, c, &v) != FREEXL_OK)
                    return Status::failure(
                        Unreadable.arg(path, QStringLiteral("第%1行第%2列读不出").arg(r + 1).arg(c + 1)));
                // The library hands dates and times over as text already, and they are kept as
                // given; any other cell type becomes an empty cell.
                switch (v.type) {
                case FREEXL_CELL_INT:
                    cells << QString::number(v.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    cells << SheetReader::numberText(v.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    cells << QString::fromUtf8(v.value.text_value);
                    break;
                default:
                    cells << QString();
                }
            }
            raw << cells;
        }
        book.sheets << SheetReader::toSheet(QString::fromUtf8(name), std::move(raw));
    }
    return book;
}

// ---- .xlsx ----------------------------------------------------------------------------------

class Budget
{
public:
    // All three counters share one reason: the first limit passed is the one reported, and once
    // any limit is passed every spend returns false, while the counters keep growing.
    bool spendUnpacked(qint64 bytes) { return spend(m_unpacked, bytes, MaxUnpackedBytes, tooManyBytes()); }
    bool spendCells(qint64 cells) { return spend(m_cells, cells, MaxCells, tooManyCells()); }
    bool spendText(qint64 chars) { return spend(m_chars, chars, MaxKeptChars, tooMuchText()); }
    // Sets the reason without any counter, so exceeded() turns true at once.
    void refuseRun() { m_exceeded = QStringLiteral("有一个单元格的内容超过 1 MB"); }
    bool exceeded() const { return !m_exceeded.isEmpty(); }
    const QString &why() const { return m_exceeded; }

private:
    static QString tooManyBytes() { return QStringLiteral("解压后超过 %1 MB").arg(MaxUnpackedBytes >> 20); }
    static QString tooManyCells() { return QStringLiteral("超过 %1 万个单元格").arg(MaxCells / 10000); }
    static QString tooMuchText() { return QStringLiteral("文字超过 %1 万字").arg(MaxKeptChars / 10000); }
    bool spend(qint64 &used, qint64 more, qint64 limit, const QString &why)
    {
        used += more;
        if (used > limit && m_exceeded.isEmpty())
            m_exceeded = why;
        return m_exceeded.isEmpty();
    }

    qint64 m_unpacked = 0;
    qint64 m_cells = 0;
    qint64 m_chars = 0;
    QString m_exceeded;
};

// An open .xlsx package. minizip reads it: the same zip library libxlsxwriter writes with, so the
// program carries one copy of its symbols (a second, bundled copy in the process would take the
// writer's calls and crash it).
class ZipArchive
{
public:
    // The handle is null when the file is no readable zip, and readXlsx checks isOpen() before
    // reading anything.
    explicit ZipArchive(const QString &path) : m_file(unzOpen64(QFile::encodeName(path).constData())) {}
    ~ZipArchive()
    {
        if (m_file)
            unzClose(m_file);
    }
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;
    bool isOpen() const { return m_file != nullptr; }
    unzFile handle() const { return m_file; }

private:
    unzFile m_file;
};

// One part of the package unpacked as it is read, in the XML reader's own chunks. Its size is
// counted against the budget from the zip directory, before any of it is unpacked: minizip never
// unpacks a part past the size the directory gives.
class ZipEntry : public QIODevice
{
public:
    // minizip has one current part per handle, so each ZipEntry must be finished or destroyed
    // before the next one is opened on the same archive; the archive and the budget must outlive
    // it.
    ZipEntry(ZipArchive &zip, Budget &budget) : m_zip(zip.handle()), m_budget(budget) {}
    ~ZipEntry() override
    {
        if (m_unzipping)
            unzCloseCurrentFile(m_zip);
    }

    // Opens the part `name`; a missing optional part opens as an empty one.
    Status openPart(const QString &name, bool required = true)
    {
        m_name = name;
        // Case 2: names compared ignoring case, as Excel itself does.
        if (unzLocateFile(m_zip, name.toUtf8().constData(), 2) != UNZ_OK) {
            if (required)
                return Status::failure(QStringLiteral("缺少 %1").arg(name));
            // The empty device returns 0 from readData, so the XML reader finds no elements, and
            // finish() succeeds without looking at XML errors.
            m_empty = true;
            open(QIODevice::ReadOnly);
            return Status::success();
        }
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return Status::failure(QStringLiteral("%1 打不开").arg(name));
        // Clamping keeps a huge declared size inside qint64 while still exceeding the limit; the
        // size is charged before any byte is unpacked.
        if (!m_budget.spendUnpacked(
                qint64(std::min<quint64>(info.uncompressed_size, quint64(MaxUnpackedBytes) + 1))))
            return Status::failure(m_budget.why());
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            return Status::failure(QStringLiteral("%1 打不开").arg(name));
        m_unzipping = true;
        open(QIODevice::ReadOnly);
        return Status::success();
    }

    // Sequential, so QXmlStreamReader only reads forward and never seeks.
    bool isSequential() const override { return true; }

    // Ends reading the part: fails when the budget ran out, the part is damaged (its checksum is
    // tested when it was read to the end) or `xml` found it no well-formed XML.
    Status finish(const QXmlStreamReader &xml)
    {
        if (m_empty) {
            QIODevice::close();
            return Status::success();
        }
        // The checksum is only checked at close, so damage shows up here, not during reading.
        if (m_unzipping && unzCloseCurrentFile(m_zip) == UNZ_CRCERROR && m_error.isEmpty())
            m_error = QStringLiteral("%1 已损坏").arg(m_name);
        m_unzipping = false;
        QIODevice::close();
        // The budget is checked first: when a limit stops reading, the XML reader sees a cut-off
        // document, and reporting the budget reason is what lets readXlsx give the size message
        // instead of an XML error.
        if (m_budget.exceeded())
            return Status::failure(m_budget.why());
        if (!m_error.isEmpty())
            return Status::failure(m_error);
        if (xml.hasError())
            return Status::failure(QStringLiteral("%1 有误：%2").arg(m_name, xml.errorString()));
        return Status::success();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Returning -1 once a limit is hit or the part is damaged ends the XML reader's input.
        if (m_empty || !m_unzipping || m_budget.exceeded() || !m_error.isEmpty())
            return m_empty ? 0 : -1;
        // Chunks are capped at 1 MB, because the length passed to unzReadCurrentFile is unsigned.
        const int n = unzReadCurrentFile(m_zip, data, unsigned(std::min<qint64>(maxSize, 1 << 20)));
        if (n < 0) {
            m_error = QStringLiteral("%1 已损坏").arg(m_name);
            return -1;
        }
        // m_sinceTag carries over between chunks, so a run split across two reads is still counted
        // whole: 1 MB plus one byte without a '<' is refused.
        for (qint64 i = 0; i < n; ++i) {
            if (data[i] == '<')
                m_sinceTag = 0;
            else if (++m_sinceTag > MaxBytesBetweenTags) {
                m_budget.refuseRun();
                return -1;
            }
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    unzFile m_zip;
    Budget &m_budget;
    QString m_name;
    QString m_error;
    qint64 m_sinceTag = 0;
    bool m_unzipping = false;
    bool m_empty = false;
};

// The text of a <si> or <is>: all its <t> runs, without the phonetic guide runs (<rPh>). Runs
// that add up past what a cell can hold stop the reading.
QString richText(QXmlStreamReader &xml, Budget &budget)
{
    // The element's own name is remembered so the loop stops at its matching end tag; the phonetic
    // counter skips <t> inside nested <rPh>.
    const QString element = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0) {
                text += xml.readElementText();
                if (text.size() > MaxBytesBetweenTags) {
                    budget.refuseRun();
                    return {};
                }
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == element)
                break;
        }
    }
    return text;
}

// The strings keep their file order, which is the index that cells with t="s" use. Each string is
// charged as one cell and its characters only once.
Result<QStringList> sharedStrings(ZipArchive &zip, Budget &budget)
{
    ZipEntry part(zip, budget);
    if (Status s = part.openPart(QStringLiteral("xl/sharedStrings.xml"), false); !s)
        return s;
    QStringList out;
    QXmlStreamReader xml(&part);
    // The loop stops as soon as any limit is passed; finish() then turns that into the failure.
    while (!xml.atEnd() && !budget.exceeded()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si")) {
            out << richText(xml, budget);
            budget.spendCells(1);
            budget.spendText(out.constLast().size());
        }
    }
    if (Status s = part.finish(xml); !s)
        return s;
    return out;
}

bool isDateFormatCode(QString code)
{
    // Quoted literals, bracketed sections and backslash-escaped characters are removed before the
    // search, so "0.00\"days\"" becomes "0.00" and is no date, while "yyyy-mm-dd" is.
    code.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]|\\\\.")));
    code = code.toLower();
    for (const QChar c : code)
        if (c == QLatin1Char('y') || c == QLatin1Char('m') || c == QLatin1Char('d') ||
            c == QLatin1Char('h') || c == QLatin1Char('s'))
            return true;
    return false;
}

// These ranges of built-in format ids are taken as date or time formats; they apply only when no
// custom numFmt reuses the id.
bool isBuiltInDate(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

// For each cell style (index of cellXfs): whether it shows a date.
Result<QList<bool>> dateStyles(ZipArchive &zip, Budget &budget)
{
    ZipEntry part(zip, budget);
    if (Status s = part.openPart(QStringLiteral("xl/styles.xml"), false); !s)
        return s;
    QHash<int, bool> customDate;
    QList<bool> styles;
    QXmlStreamReader xml(&part);
    bool inCellXfs = false;
    // A numFmt must appear before the cellXfs entries that use it, or those styles fall back to
    // the built-in test. The xf elements outside cellXfs are ignored, so list position matches a
    // cell's s attribute.
    while (!xml.atEnd() && !budget.exceeded()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto attrs = xml.attributes();
            if (xml.name() == QLatin1String("numFmt"))
                customDate.insert(attrs.value(QLatin1String("numFmtId")).toInt(),
                                  isDateFormatCode(attrs.value(QLatin1String("formatCode")).toString()));
            else if (xml.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                const int id = attrs.value(QLatin1String("numFmtId")).toInt();
                styles << (customDate.contains(id) ? customDate.value(id) : isBuiltInDate(id));
                budget.spendCells(1);
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    if (Status s = part.finish(xml); !s)
        return s;
    return styles;
}

// "BC12" -> column 54 (zero based); -1 when the reference has no letters.
int columnOfReference(QStringView ref)
{
    // Letters are read until the first character that is not one, in either case, so "a1" gives 0
    // and the row digits are ignored.
    int col = 0;
    int letters = 0;
    for (const QChar c : ref) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            break;
        col = col * 26 + (u - u'A' + 1);
        ++letters;
    }
    return letters == 0 ? -1 : col - 1;
}

// The sheet's shown name and the zip path of its part.
struct SheetEntry {
    QString name;
    QString path;
};

// First maps relationship ids to part paths, then lists the sheets in workbook order with their
// paths.
Result<QList<SheetEntry>> sheetEntries(ZipArchive &zip, Budget &budget)
{
    QHash<QString, QString> targets;
    {
        ZipEntry rels(zip, budget);
        if (Status s = rels.openPart(QStringLiteral("xl/_rels/workbook.xml.rels")); !s)
            return s;
        QXmlStreamReader xml(&rels);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement &&
                xml.name() == QLatin1String("Relationship")) {
                QString target = xml.attributes().value(QLatin1String("Target")).toString();
                // A relative target is taken under xl/, so "worksheets/sheet1.xml" becomes
                // "xl/worksheets/sheet1.xml"; a leading '/' means the path is from the package
                // root.
                target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
                targets.insert(xml.attributes().value(QLatin1String("Id")).toString(), target);
            }
        }
        if (Status s = rels.finish(xml); !s)
            return s;
    }
    ZipEntry workbook(zip, budget);
    if (Status s = workbook.openPart(QStringLiteral("xl/workbook.xml")); !s)
        return s;
    QList<SheetEntry> out;
    QXmlStreamReader xml(&workbook);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("sheet")) {
            QString id;
            // The id attribute is matched by local name, so any namespace prefix on it is
            // accepted.
            for (const QXmlStreamAttribute &a : xml.attributes())
                if (a.name() == QLatin1String("id"))
                    id = a.value().toString();
            // An id missing from the relationships leaves the path empty.
            out << SheetEntry{xml.attributes().value(QLatin1String("name")).toString(), targets.value(id)};
        }
    }
    if (Status s = workbook.finish(xml); !s)
        return s;
    return out;
}

// The rows of one worksheet part. Every row and cell kept, empty ones in the gaps included, is
// counted against the budget.
Result<QList<QStringList>> sheetRows(ZipArchive &zip, Budget &budget, const QString &path,
                                     const QStringList &shared, const QList<bool> &dates)
{
    ZipEntry part(zip, budget);
    if (Status s = part.openPart(path); !s)
        return s;
    QList<QStringList> rows;
    QXmlStreamReader xml(&part);
    // row points into rows and is reassigned after every growth of the list; cells before the
    // first <row> are ignored because it is still null.
    int rowIndex = -1;
    QStringList *row = nullptr;
    while (!xml.atEnd() && !budget.exceeded()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            const int r = xml.attributes().value(QLatin1String("r")).toInt();
            // The 1-based r attribute wins, and a missing one means the next row. After r=1, an
            // r=4 charges three more cells and pads rows with two empty rows.
            rowIndex = r > 0 ? r - 1 : rowIndex + 1;
            if (rowIndex >= rows.size() && !budget.spendCells(rowIndex + 1 - rows.size()))
                break;
            while (rows.size() <= rowIndex)
                rows << QStringList();
            row = &rows[rowIndex];
        } else if (xml.name() == QLatin1String("c") && row) {
            const auto attrs = xml.attributes();
            const QString type = attrs.value(QLatin1String("t")).toString();
            const int style = attrs.value(QLatin1String("s")).toInt();
            // Without a usable cell reference, the cell goes right after the row's current last
            // cell.
            int col = columnOfReference(attrs.value(QLatin1String("r")));
            if (col < 0)
                col = int(row->size());
            QString raw;
            bool haveInline = false;
            // Reads the cell's children up to </c>: <v> gives the raw value, <is> gives inline
            // text, and any other child, such as a formula, is skipped.
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement()) {
                    if (xml.name() == QLatin1String("v"))
                        raw = xml.readElementText();
                    else if (xml.name() == QLatin1String("is")) {
                        raw = richText(xml, budget);
                        haveInline = true;
                    } else
                        xml.skipCurrentElement();
                } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
                    break;
                }
            }
            QString text;
            // A shared-string index outside the table fails the sheet rather than giving an empty
            // cell.
            if (type == QLatin1String("s")) {
                const int i = raw.toInt();
                if (i < 0 || i >= shared.size())
                    return Status::failure(QStringLiteral("共享字符串编号 %1 不存在").arg(raw));
                text = shared.at(i); // shares the table's copy: no new characters kept
            } else if (type == QLatin1String("inlineStr") || haveInline || type == QLatin1String("str") ||
                       type == QLatin1String("e") || type == QLatin1String("d")) {
                text = raw;
            } else if (type == QLatin1String("b")) {
                text = raw == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (!raw.isEmpty()) {
                bool ok = false;
                const double v = raw.toDouble(&ok);
                if (!ok)
                    text = raw;
                else if (style >= 0 && style < dates.size() && dates.at(style))
                    text = SheetReader::serialDateText(v);
                else
                    text = SheetReader::numberText(v);
            }
            // Gap cells are charged too: a row of 2 cells given a cell at column 9 charges 8.
            if (col >= row->size() && !budget.spendCells(col + 1 - row->size()))
                break;
            if (type != QLatin1String("s") && !budget.spendText(text.size()))
                break;
            while (row->size() <= col)
                *row << QString();
            (*row)[col] = text;
        }
    }
    if (Status s = part.finish(xml); !s)
        return s;
    return rows;
}

// The parts are read in a fixed order, all against the one budget: sheet list, shared strings,
// date styles, then each sheet.
Result<Workbook> readXlsx(const QString &path)
{
    ZipArchive zip(path);
    if (!zip.isOpen())
        return Status::failure(Unreadable.arg(path, QStringLiteral("不是有效的 Excel (.xlsx) 文件")));
    Budget budget;
    // Every failure goes through this lambda: a passed limit gives the size message, whatever the
    // failing step reported.
    const auto refused = [&](const Status &s) {
        return Status::failure(budget.exceeded() ? tooLarge(path, budget.why())
                                                 : Unreadable.arg(path, s.error()));
    };
    const auto entries = sheetEntries(zip, budget);
    if (!entries)
        return refused(entries.status());
    const auto shared = sharedStrings(zip, budget);
    if (!shared)
        return refused(shared.status());
    const auto dates = dateStyles(zip, budget);
    if (!dates)
        return refused(dates.status());
    Workbook book;
    for (const SheetEntry &entry : entries.value()) {
        auto rows = sheetRows(zip, budget, entry.path, shared.value(), dates.value());
        if (!rows)
            return refused(budget.exceeded()
                               ? rows.status()
                               : Status::failure(QStringLiteral("%1：%2").arg(entry.name, rows.error())));
        book.sheets << SheetReader::toSheet(entry.name, std::move(rows.value()));
    }
    return book;
}

} // namespace

Result<Workbook> SheetReader::read(const QString &path)
{
    // A missing file is reported before the suffix is looked at.
    if (!QFileInfo::exists(path))
        return Status::failure(QStringLiteral("文件“%1”不存在。").arg(path));
    // The suffix is compared in lower case, so ".XLSX" is read like ".xlsx".
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xls"))
        return readXls(path);
    if (suffix == QLatin1String("xlsx"))
        return readXlsx(path);
    return Status::failure(QStringLiteral("只能读取 Excel 文件（.xls 或 .xlsx）：%1").arg(path));
}

// Recognises size refusals from either reader by their shared prefix.
bool SheetReader::isTooLarge(const QString &error)
{
    return error.startsWith(TooLarge);
}

QString SheetReader::numberText(double value)
{
    // Infinities and NaN give empty text.
    if (!std::isfinite(value))
        return QString();
    // Whole values below 1e18 print as integers: 42.0 gives "42".
    if (value == std::floor(value) && std::fabs(value) < 1e18)
        return QString::number(static_cast<qint64>(value));
    // Allows 15 significant digits minus those before the point, then trims zeros: 1234.5 gets 11
    // decimals, "1234.50000000000", trimmed to "1234.5"; 0.1 gets 15 decimals and ends as "0.1".
    QString text =
        QString::number(value, 'f', 15 - std::max(0, int(std::floor(std::log10(std::fabs(value)))) + 1));
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

QString SheetReader::serialDateText(double serial)
{
    // Day 60 of the 1900 system is the 29 February 1900 that never was; the epoch before it
    // is one day later.
    const QDate epoch = serial < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
    const qint64 days = static_cast<qint64>(std::floor(serial));
    // The fraction is rounded to whole seconds: 0.25 of a day is 21,600 s, printed as 06:00:00. A
    // fraction close enough to 1 rounds to the next midnight and prints the date alone.
    const qint64 seconds = std::llround((serial - double(days)) * 86400.0);
    const QDateTime at(epoch.addDays(days), QTime(0, 0));
    const QDateTime when = at.addSecs(seconds);
    if (when.time() == QTime(0, 0))
        return when.date().toString(QStringLiteral("yyyy-MM-dd"));
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The first raw row becomes the trimmed column names with trailing empty names dropped; blank rows
// are removed, and the other rows are kept as they are, so a row can hold more cells than there
// are columns. An empty raw list gives a sheet with only its name.
Sheet SheetReader::toSheet(const QString &name, QList<QStringList> raw)
{
    Sheet sheet;
    sheet.name = name;
    if (raw.isEmpty())
        return sheet;
    sheet.columns = raw.takeFirst();
    for (QString &c : sheet.columns)
        c = c.trimmed();
    while (!sheet.columns.isEmpty() && sheet.columns.last().isEmpty())
        sheet.columns.removeLast();
    for (QStringList &row : raw)
        if (!rowIsEmpty(row))
            sheet.rows << std::move(row);
    return sheet;
}

// The sheet must be named exactly like the file without its last suffix ("prices.v2.xlsx" looks
// for "prices.v2"). Failing that, FirstSheet takes the first sheet; otherwise the failure lists
// every sheet name.
Result<Sheet> SheetReader::readNamedAfterFile(const QString &path, Fallback fallback)
{
    const Result<Workbook> book = read(path);
    if (!book)
        return book.status();
    const QString wanted = QFileInfo(path).completeBaseName();
    if (const Sheet *sheet = book.value().sheet(wanted))
        return *sheet;
    if (fallback == Fallback::FirstSheet && !book.value().sheets.isEmpty())
        return book.value().sheets.first();
    return Status::failure(QStringLiteral("工作簿里没有名为“%1”的工作表（导入的工作表须与文件同名）。\n"
                                          "这个工作簿的工作表：%2")
                               .arg(wanted, book.value().sheetNames().join(QStringLiteral("、"))));
}
