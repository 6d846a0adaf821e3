#pragma once

#include "platform/core/status.h"
#include "platform/report/reporttemplate.h"

#include <QObject>
#include <QUndoStack>
#include <QVariant>
#include <functional>

// One object of the template being designed: its band and its place in that band.
struct ObjectRef {
    int band = -1;
    int index = -1;

    bool isValid() const { return band >= 0 && index >= 0; }
    bool operator==(const ObjectRef &other) const = default;
};

// A template being designed, without any window: the layout, the selected objects, and every
// change as an undoable step. The designer window turns mouse and keys into calls here.
//
// Design coordinates are millimetres from the page's top left, with the bands stacked from the top
// margin in template order (page footers included, where they stand in the template). Objects
// keep their positions relative to their band, rounded to 0.01 mm so that what is saved reads
// back exactly.
class ReportDesignDocument : public QObject
{
    Q_OBJECT
public:
    enum class Property {
        Name,
        X,
        Y,
        Width,
        Height,
        Text, // fixed text and [expressions]; for a barcode what it encodes
        Font,
        FontSize,
        Bold,
        Italic,
        HAlign, // ReportObject::HAlign as int
        VAlign, // ReportObject::VAlign as int
        Frame,  // ReportObject::FrameSide bits
        LineWidth,
        CharSpacing,
        Format,
        WordWrap,
        Visible,
        BarcodeType, // BarcodeType as int
        ShowBarcodeText,
        KeepAspect,
        Picture // QImage
    };
    enum class Align { Left, Right, Top, Bottom, HCenter, VCenter };
    enum class SameSize { Width, Height, Both };
    // The eight resize handles, clockwise from the top left.
    enum class Handle { TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

    static constexpr double FineStep = 0.1;   // mm, an arrow key
    static constexpr double CoarseStep = 1.0; // mm, an arrow key with Shift

    explicit ReportDesignDocument(ReportTemplate tpl = {}, QObject *parent = nullptr);

    const ReportTemplate &layout() const { return m_tpl; }
    QUndoStack &undoStack() { return m_undo; }
    bool isModified() const { return !m_undo.isClean(); }
    void markSaved() { m_undo.setClean(); }
    // Puts a whole template in place as one step (an autosaved design taken back, say).
    void replaceTemplate(const ReportTemplate &tpl, const QString &what);

    static QString bandCaption(ReportBand::Type type);
    static QString kindCaption(ReportObject::Kind kind);
    // Whether a property means anything for that kind of object (and so is stored for it).
    static bool applies(Property property, ReportObject::Kind kind);

    // Layout of the design view.
    double bandTop(int band) const;
    double designHeight() const;
    int bandAt(double y) const;
    QRectF designRect(ObjectRef ref) const;
    const ReportObject *object(ObjectRef ref) const;
    QList<ObjectRef> allObjects() const;
    // The topmost object under a point, `tolerance` mm around thin lines; invalid when none.
    ObjectRef objectAt(QPointF point, double tolerance = 0.5) const;
    QList<ObjectRef> objectsIn(const QRectF &area) const;

    // Selection: the first selected object is the one others are aligned and sized to.
    const QList<ObjectRef> &selection() const { return m_selection; }
    ObjectRef current() const { return m_selection.value(0); }
    // The band new objects and pasted ones go to: the current object's, or the one last clicked.
    int currentBand() const;
    void setCurrentBand(int band);
    void select(const QList<ObjectRef> &refs);
    void toggleSelected(ObjectRef ref);
    void selectNext(bool backwards = false);

    bool snapToGrid() const { return m_snap; }
    void setSnapToGrid(bool on) { m_snap = on; }
    double gridSize() const { return m_grid; }
    void setGridSize(double mm) { m_grid = mm > 0 ? mm : m_grid; }

    // Objects. New objects get a free name ("text1", "line2", ...) and become the selection.
    ObjectRef addObject(ReportObject::Kind kind, int band, QPointF at);
    void deleteSelection();
    // Keys: moves the selection by `delta` mm (no snapping), or changes its size.
    void moveSelection(QPointF delta);
    void resizeSelection(QSizeF delta);
    // Mouse: one step from begin to end however many moves lie between; snapped when the grid is on.
    void beginDrag();
    void dragMove(QPointF totalDelta);
    void dragResize(Handle handle, QPointF totalDelta);
    void endDrag();
    bool isDragging() const { return m_dragging; }
    void align(Align how);
    void makeSameSize(SameSize how);
    // The selection as template XML, for the clipboard.
    QString copySelection() const;
    // Objects from clipboard text into the current band, 2 mm right of and below where they were.
    Status paste(const QString &text);

    // Sets a property on every selected object it applies to. The name only on one object.
    Status setProperty(Property property, const QVariant &value);
    QVariant property(Property property) const; // of the current object

    // Bands.
    Status addBand(ReportBand::Type type, double height, const QString &dataset, int at);
    void removeBand(int band);
    void moveBand(int band, int delta);
    Status setBandHeight(int band, double height);
    Status setBandDataset(int band, const QString &dataset);

    Status setPage(const PageSetup &page);
    void setBackground(const QImage &picture);
    void setBackgroundOffset(QPointF offset);
    Status setBackgroundScale(double scale);

    // The template as it would be saved, written and read back: refused when what reads back is
    // not what was designed.
    Result<QByteArray> checkedBytes() const;

Q_SIGNALS:
    void changed();
    void selectionChanged();

private:
    friend class DesignStep;
    using Edit = std::function<bool(ReportTemplate &, QList<ObjectRef> &)>;

    // Applies `edit` to a copy and pushes the result as one step when anything changed. Steps with
    // the same nonempty `mergeKey` in a row become one (typing a number into a box, say).
    void change(const QString &what, const Edit &edit, const QString &mergeKey = QString());
    void restore(const ReportTemplate &tpl, const QList<ObjectRef> &selection);
    QString freeName(const ReportTemplate &tpl, const QString &base) const;

    ReportTemplate m_tpl;
    QList<ObjectRef> m_selection;
    QUndoStack m_undo;
    int m_band = 0;
    bool m_snap = true;
    double m_grid = 1.0;

    bool m_dragging = false;
    ReportTemplate m_dragStart;
};
