/*
 * Prints stored delivery notes in a chosen format. formatToUse settles which format to use and
 * checks that it can print. load reads that format's template and copy setting and keeps them in
 * m_formats, keyed by the exact format string. render fills a fresh report from the kept layout,
 * builds it and collates the copies. The render that takes a note number reads the note first and
 * then hands over to the render that takes note data. Nothing shown here removes an entry from
 * m_formats, so later renders in a format reuse the template first read for it.
 */
#include "issue/storednoterenderer.h"

#include "documents/notereportfactory.h"
#include "documents/templatestore.h"
#include "issue/noteformatfiller.h"
#include "issue/noteprintdata.h"
#include "issue/printformatservice.h"
#include "platform/report/report.h"
#include "store/appcontext.h"
#include "store/settingsrecord.h"

StoredNoteRenderer::StoredNoteRenderer(const AppContext &ctx) : m_ctx(ctx) {}

Result<QString> StoredNoteRenderer::formatToUse(const QString &format)
{
    // A name made only of spaces is not replaced by the default; it reaches the trimmed check
    // below and is refused there.
    const QString name = format.isEmpty() ? SettingsRecord::load(m_ctx.db()).defaultFormat() : format;
    if (name.trimmed().isEmpty())
        return Status::failure(QStringLiteral("没有指定打印格式，系统设置中也没有默认打印格式。"));
    if (Status s = PrintFormatService::checkPrintable(name); !s)
        return s;
    // Loading here both proves the format is stored and fills the cache, so the render that
    // follows does not read the template again.
    if (auto loaded = load(name); !loaded)
        return loaded.status();
    return name;
}

Result<const StoredNoteRenderer::Format *> StoredNoteRenderer::load(const QString &format)
{
    const auto known = m_formats.constFind(format);
    if (known != m_formats.cend())
        return &known.value();
    const std::unique_ptr<Report> report = NoteReportFactory::create();
    const Result<bool> loaded = TemplateStore(m_ctx.db()).loadInto(*report, format);
    if (!loaded)
        return loaded.status();
    // A false value is TemplateStore::loadInto finding no bytes, which covers both a missing name
    // and an empty template.
    if (!loaded.value())
        return Status::failure(QStringLiteral("找不到打印格式“%1”（或该格式是空的）。").arg(format));
    const Result<notecopies::Setting> copies = PrintFormatService(m_ctx).copies(format);
    if (!copies)
        return copies.status();
    // Only the parsed layout is kept; the report used to read the template is dropped when this
    // returns.
    return &m_formats.insert(format, Format{report->layout(), copies.value()}).value();
}

Result<RenderedDocument> StoredNoteRenderer::render(const QString &number, const QString &format,
                                                    const QString &mark)
{
    const Result<NotePrintData> data = NotePrintData::storedNote(m_ctx, number);
    if (!data)
        return data.status();
    return render(data.value(), format, mark);
}

Result<RenderedDocument> StoredNoteRenderer::render(const NotePrintData &data, const QString &format,
                                                    const QString &mark)
{
    const Result<const Format *> loaded = load(format);
    if (!loaded)
        return loaded.status();
    // Each render builds a new report, so values filled for one note never carry over into the
    // next.
    const std::unique_ptr<Report> report = NoteReportFactory::create();
    report->setToday(m_ctx.today());
    report->setLayout(loaded.value()->layout);
    NoteFormatFiller(m_ctx).fill(*report, format, data);
    // The mark is set after the filler has run, so the mark is the text that object ends up with.
    report->setText(notecopies::MarkObject, mark);
    const Result<RenderedDocument> doc = report->build();
    if (!doc)
        return doc.status();
    return notecopies::collate(doc.value(), loaded.value()->copies);
}
