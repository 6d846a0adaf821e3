#include "platform/sheet/sheetreader.h"

#include <QDate>
#include <QDateTime>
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

const QString Unreadable = QStringLiteral("无法读取文件“%1”：%2");

bool rowIsEmpty(const QStringList &row)
{
    for (const QString &cell : row)
        if (!cell.trimmed().isEmpty())
            return false;
    return true;
}

// ---- .xls -----------------------------------------------------------------------------------

class XlsHandle
{
public:
    ~XlsHandle()
    {
        if (handle)
            freexl_close(handle);
    }
    const void *handle = nullptr;
};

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
    for (unsigned int s = 0; s < sheetCount; ++s) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(xls.handle, static_cast<unsigned short>(s), &name) != FREEXL_OK ||
            freexl_select_active_worksheet(xls.handle, static_cast<unsigned short>(s)) != FREEXL_OK)
            return Status::failure(Unreadable.arg(path, QStringLiteral("读不出第%1个工作表").arg(s + 1)));
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(xls.handle, &rows, &columns) != FREEXL_OK)
            return Status::failure(Unreadable.arg(path, QStringLiteral("读不出工作表的大小")));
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

// An open .xlsx package. minizip reads it: the same zip library libxlsxwriter writes with, so the
// program carries one copy of its symbols (a second, bundled copy in the process would take the
// writer's calls and crash it).
class ZipArchive
{
public:
    explicit ZipArchive(const QString &path) : m_file(unzOpen64(QFile::encodeName(path).constData())) {}
    ~ZipArchive()
    {
        if (m_file)
            unzClose(m_file);
    }
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;
    bool isOpen() const { return m_file != nullptr; }

    Result<QByteArray> entry(const QString &name, bool required = true)
    {
        // Case 2: names compared ignoring case, as Excel itself does.
        if (unzLocateFile(m_file, name.toUtf8().constData(), 2) != UNZ_OK) {
            if (!required)
                return QByteArray();
            return Status::failure(QStringLiteral("缺少 %1").arg(name));
        }
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(m_file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(m_file) != UNZ_OK)
            return Status::failure(QStringLiteral("%1 打不开").arg(name));
        QByteArray bytes;
        bytes.reserve(qsizetype(std::min<quint64>(info.uncompressed_size, 512u << 20)));
        char buffer[65536];
        int n = 0;
        while ((n = unzReadCurrentFile(m_file, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, n);
        const int closed = unzCloseCurrentFile(m_file);
        if (n < 0 || closed != UNZ_OK)
            return Status::failure(QStringLiteral("%1 已损坏").arg(name));
        return bytes;
    }

private:
    unzFile m_file;
};

// The text of a <si> or <is>: all its <t> runs, without the phonetic guide runs (<rPh>).
QString richText(QXmlStreamReader &xml)
{
    const QString element = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == element)
                break;
        }
    }
    return text;
}

QStringList sharedStrings(const QByteArray &bytes)
{
    QStringList out;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
            out << richText(xml);
    }
    return out;
}

bool isDateFormatCode(QString code)
{
    code.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]|\\\\.")));
    code = code.toLower();
    for (const QChar c : code)
        if (c == QLatin1Char('y') || c == QLatin1Char('m') || c == QLatin1Char('d') ||
            c == QLatin1Char('h') || c == QLatin1Char('s'))
            return true;
    return false;
}

bool isBuiltInDate(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

// For each cell style (index of cellXfs): whether it shows a date.
QList<bool> dateStyles(const QByteArray &bytes)
{
    QHash<int, bool> customDate;
    QList<bool> styles;
    QXmlStreamReader xml(bytes);
    bool inCellXfs = false;
    while (!xml.atEnd()) {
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
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    return styles;
}

// "BC12" -> column 54 (zero based); -1 when the reference has no letters.
int columnOfReference(QStringView ref)
{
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

struct SheetEntry {
    QString name;
    QString path;
};

Result<QList<SheetEntry>> sheetEntries(ZipArchive &zip)
{
    const Result<QByteArray> workbook = zip.entry(QStringLiteral("xl/workbook.xml"));
    if (!workbook)
        return workbook.status();
    const Result<QByteArray> rels = zip.entry(QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!rels)
        return rels.status();
    QHash<QString, QString> targets;
    {
        QXmlStreamReader xml(rels.value());
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement &&
                xml.name() == QLatin1String("Relationship")) {
                QString target = xml.attributes().value(QLatin1String("Target")).toString();
                target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
                targets.insert(xml.attributes().value(QLatin1String("Id")).toString(), target);
            }
        }
    }
    QList<SheetEntry> out;
    QXmlStreamReader xml(workbook.value());
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("sheet")) {
            QString id;
            for (const QXmlStreamAttribute &a : xml.attributes())
                if (a.name() == QLatin1String("id"))
                    id = a.value().toString();
            out << SheetEntry{xml.attributes().value(QLatin1String("name")).toString(), targets.value(id)};
        }
    }
    if (xml.hasError())
        return Status::failure(QStringLiteral("workbook.xml 有误：%1").arg(xml.errorString()));
    return out;
}

Result<QList<QStringList>> sheetRows(const QByteArray &bytes, const QStringList &shared,
                                     const QList<bool> &dates)
{
    QList<QStringList> rows;
    QXmlStreamReader xml(bytes);
    int rowIndex = -1;
    QStringList *row = nullptr;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            const int r = xml.attributes().value(QLatin1String("r")).toInt();
            rowIndex = r > 0 ? r - 1 : rowIndex + 1;
            while (rows.size() <= rowIndex)
                rows << QStringList();
            row = &rows[rowIndex];
        } else if (xml.name() == QLatin1String("c") && row) {
            const auto attrs = xml.attributes();
            const QString type = attrs.value(QLatin1String("t")).toString();
            const int style = attrs.value(QLatin1String("s")).toInt();
            int col = columnOfReference(attrs.value(QLatin1String("r")));
            if (col < 0)
                col = int(row->size());
            QString raw;
            bool haveInline = false;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement()) {
                    if (xml.name() == QLatin1String("v"))
                        raw = xml.readElementText();
                    else if (xml.name() == QLatin1String("is")) {
                        raw = richText(xml);
                        haveInline = true;
                    } else
                        xml.skipCurrentElement();
                } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
                    break;
                }
            }
            QString text;
            if (type == QLatin1String("s")) {
                const int i = raw.toInt();
                if (i < 0 || i >= shared.size())
                    return Status::failure(QStringLiteral("共享字符串编号 %1 不存在").arg(raw));
                text = shared.at(i);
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
            while (row->size() <= col)
                *row << QString();
            (*row)[col] = text;
        }
    }
    if (xml.hasError())
        return Status::failure(QStringLiteral("工作表内容有误：%1").arg(xml.errorString()));
    return rows;
}

Result<Workbook> readXlsx(const QString &path)
{
    ZipArchive zip(path);
    if (!zip.isOpen())
        return Status::failure(Unreadable.arg(path, QStringLiteral("不是有效的 Excel (.xlsx) 文件")));
    const auto entries = sheetEntries(zip);
    if (!entries)
        return Status::failure(Unreadable.arg(path, entries.error()));
    const Result<QByteArray> sharedBytes = zip.entry(QStringLiteral("xl/sharedStrings.xml"), false);
    const Result<QByteArray> styleBytes = zip.entry(QStringLiteral("xl/styles.xml"), false);
    if (!sharedBytes || !styleBytes)
        return Status::failure(Unreadable.arg(path, !sharedBytes ? sharedBytes.error() : styleBytes.error()));
    const QStringList shared = sharedStrings(sharedBytes.value());
    const QList<bool> dates = dateStyles(styleBytes.value());
    Workbook book;
    for (const SheetEntry &entry : entries.value()) {
        const Result<QByteArray> bytes = zip.entry(entry.path);
        if (!bytes)
            return Status::failure(Unreadable.arg(path, bytes.error()));
        auto rows = sheetRows(bytes.value(), shared, dates);
        if (!rows)
            return Status::failure(
                Unreadable.arg(path, QStringLiteral("%1：%2").arg(entry.name, rows.error())));
        book.sheets << SheetReader::toSheet(entry.name, std::move(rows.value()));
    }
    return book;
}

} // namespace

Result<Workbook> SheetReader::read(const QString &path)
{
    if (!QFileInfo::exists(path))
        return Status::failure(QStringLiteral("文件“%1”不存在。").arg(path));
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xls"))
        return readXls(path);
    if (suffix == QLatin1String("xlsx"))
        return readXlsx(path);
    return Status::failure(QStringLiteral("只能读取 Excel 文件（.xls 或 .xlsx）：%1").arg(path));
}

QString SheetReader::numberText(double value)
{
    if (!std::isfinite(value))
        return QString();
    if (value == std::floor(value) && std::fabs(value) < 1e18)
        return QString::number(static_cast<qint64>(value));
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
    const qint64 seconds = std::llround((serial - double(days)) * 86400.0);
    const QDateTime at(epoch.addDays(days), QTime(0, 0));
    const QDateTime when = at.addSecs(seconds);
    if (when.time() == QTime(0, 0))
        return when.date().toString(QStringLiteral("yyyy-MM-dd"));
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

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
