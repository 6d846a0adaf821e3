#pragma once

#include "platform/core/status.h"
#include "platform/report/designerhost.h"
#include "platform/report/reporttemplate.h"

#include <QVariantMap>

#include <functional>

class AppContext;
class QWidget;

// Opens templates of the template store in the report designer: what the designer saves goes
// back to the store (one transaction), and its preview prints sample data the way the program
// fills that template.
class TemplateDesigner
{
public:
    explicit TemplateDesigner(const AppContext &ctx) : m_ctx(ctx) {}

    // The stored template of that name, read; an empty or missing one is an error to show.
    Result<ReportTemplate> load(const QString &name) const;
    // A delivery-note format: the preview prints the last stored note, or a made-up one when
    // there is none yet.
    DesignerHost noteFormatHost(const QString &name) const;
    // The label sheet: the preview prints a page of labels of `product` (a sample when empty).
    DesignerHost labelHost(const QVariantMap &product) const;
    // The sample print of a delivery-note format.
    Result<RenderedDocument> sampleNote(const QString &format, const ReportTemplate &layout) const;

    // Shows the designer modally on `layout`; true when something was saved.
    static bool exec(const AppContext &ctx, const ReportTemplate &layout, const DesignerHost &host,
                     QWidget *parent);
    // Reads the named delivery-note format and opens it; a refusal is shown.
    bool openNoteFormat(const QString &name, QWidget *parent) const;
    // Any stored template: delivery-note formats and labels with their previews, the other
    // documents' templates without one.
    bool openStored(const QString &name, QWidget *parent) const;
    // openStored as a plain function, for the windows below the note printing that offer the
    // designer (the system settings' "设计..." menu).
    static std::function<void(const QString &name, QWidget *parent)> storedOpener(const AppContext &ctx);
    // Saving into the store and the safety copy, without fields or preview: for openers that add
    // their own (the cheque layouts, say).
    DesignerHost storedHost(const QString &name) const;

private:
    const AppContext &m_ctx;
};
