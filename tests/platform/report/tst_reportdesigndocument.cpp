/*
 * Exercises ReportDesignDocument against a two-band A4 fixture. Every test builds a fresh document
 * from the parsed fixture and edits it through selection, drag, nudge, property, band and page
 * calls. It then checks either the XML that TemplateWriter makes of the layout or the rectangles
 * of single objects. The edits and align tests are data-driven: each row carries a step lambda or
 * an encoded operation, and every edit result must also pass checkedBytes. Other tests walk the
 * undo stack back and forth, and cover clipboard names, hit testing, a saved but unprinted
 * background, refused saves and the autosave copy.
 */
#include "platform/report/designautosave.h"
#include "platform/report/report.h"
#include "platform/report/reportdesigndocument.h"
#include "platform/report/templatereader.h"
#include "platform/report/templatewriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using Doc = ReportDesignDocument;
using Steps = std::function<void(Doc &)>;
// Both declarations let Steps and ObjectRef be used as QTest data columns and read back with
// QFETCH.
Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(ObjectRef)

namespace
{

// A4, 10 mm margins. Band 0 (title, 40 mm) starts 10 mm down the page, band 1 (data) at 50 mm.
const QByteArray Fixture = R"(<report version="1">
  <page paper="A4" margins="10 10 10 10"/>
  <band type="title" height="40">
    <text name="a" x="10" y="5" w="30" h="6">甲</text>
    <text name="c" x="50" y="20" w="10" h="10">丙</text>
    <line name="rule" x="0" y="35" w="100" h="0"/>
  </band>
  <band type="data" height="8" dataset="sdbst">
    <text name="je1" x="0" y="0" w="20" h="8">[sdbst."金额"]</text>
  </band>
</report>)";

// Parses the fixture anew on each call, so align can compare an edited document with an untouched
// copy.
ReportTemplate fixture()
{
    return TemplateReader::read(Fixture).value();
}

// Serialises the current layout, so rows can look for one saved element by substring and undo
// steps can be compared as whole texts.
QString xml(const Doc &doc)
{
    return QString::fromUtf8(TemplateWriter::write(doc.layout()));
}

// References are {band index, position in that band} in the fixture's order: a, c and rule are the
// first three objects of the title band, and je1 is the first of the data band.
constexpr ObjectRef A{0, 0};
constexpr ObjectRef C{0, 1};
constexpr ObjectRef Rule{0, 2};
constexpr ObjectRef Je1{1, 0};

} // namespace

class TestReportDesignDocument : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void edits_data();
    void edits();
    void undoRedoWalksEveryStep();
    void align_data();
    void align();
    void copyPasteKeepsNamesApart();
    void bandsAndPage();
    void picking();
    void backgroundIsStoredButNotPrinted();
    void savingRefusesWhatDoesNotReadBack();
    void autosaveRoundTrip();
};

void TestReportDesignDocument::edits_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("expected"); // an element of the saved XML

    // The point is in page millimetres. Taking off the 10 mm left margin and the title band's top
    // at 10 mm gives (13.4, 6.6) inside band 0, which the grid rounds to (13, 7); the new text is
    // 30 × 6 and named text1.
    QTest::newRow("new text lands on the grid")
        << Steps([](Doc &d) { d.addObject(ReportObject::Kind::Text, 0, QPointF(23.4, 16.6)); })
        << R"(<text name="text1" x="13" y="7" w="30" h="6">文本</text>)";
    // Each dragMove offset counts from where the drag began, not from the previous move. The final
    // (2.4, 0.6) puts a at (12.4, 5.6), which snaps to (12, 6), and c is shifted by the same whole
    // (2, 1) to (52, 21) rather than snapped on its own.
    QTest::newRow("drag snaps the first selected") << Steps([](Doc &d) {
        d.select({A, C});
        d.beginDrag();
        d.dragMove(QPointF(1.3, 0.2));
        d.dragMove(QPointF(2.4, 0.6));
        d.endDrag();
    }) << R"(<text name="c" x="52" y="21" w="10" h="10">丙</text>)";
    // With snapping off the raw offset is kept, so a lands on (12.43, 5.6).
    QTest::newRow("drag without the grid") << Steps([](Doc &d) {
        d.setSnapToGrid(false);
        d.select({A});
        d.beginDrag();
        d.dragMove(QPointF(2.43, 0.6));
        d.endDrag();
    }) << R"(<text name="a" x="12.43" y="5.6" w="30" h="6">甲</text>)";
    // The bottom-right handle grows the size by the offset, 30 + 4.6 and 6 + 1.2, and the grid
    // rounds it to 35 × 7 while x and y stay put.
    QTest::newRow("resize by the corner handle") << Steps([](Doc &d) {
        d.select({A});
        d.beginDrag();
        d.dragResize(Doc::Handle::BottomRight, QPointF(4.6, 1.2));
        d.endDrag();
    }) << R"(<text name="a" x="10" y="5" w="35" h="7">甲</text>)";
    // Moving the left edge 50 mm would put it at 60, past the right edge at 40, so it stops at 40
    // and the width becomes 0 instead of negative.
    QTest::newRow("left edge dragged past the right stops there") << Steps([](Doc &d) {
        d.select({A});
        d.beginDrag();
        d.dragResize(Doc::Handle::Left, QPointF(50, 0));
        d.endDrag();
    }) << R"(<text name="a" x="40" y="5" w="0" h="6">甲</text>)";
    // a starts at x 10, so only 10 of the −20 mm can be taken before it reaches the band's left
    // edge. The whole group moves by that limited amount, taking c to x 40, and by the full −1 in
    // y.
    QTest::newRow("a group stops at the band's edge") << Steps([](Doc &d) {
        d.select({A, C});
        d.moveSelection(QPointF(-20, -1));
    }) << R"(<text name="c" x="40" y="19" w="10" h="10">丙</text>)";
    // FineStep works out to 0.1 mm here. Twenty-three separate moves must still save as 12.3, and
    // key moves are not put on the grid.
    QTest::newRow("23 fine nudges are 2.3 mm") << Steps([](Doc &d) {
        d.select({A});
        for (int i = 0; i < 23; ++i)
            d.moveSelection(QPointF(Doc::FineStep, 0));
    }) << R"(<text name="a" x="12.3" y="5" w="30" h="6">甲</text>)";
    // CoarseStep adds 1 mm to the width, 30 to 31, while shrinking the 6 mm height by 10 stops at
    // 0.
    QTest::newRow("sizes by keys") << Steps([](Doc &d) {
        d.select({A});
        d.resizeSelection(QSizeF(Doc::CoarseStep, -10));
    }) << R"(<text name="a" x="10" y="5" w="31" h="0">甲</text>)";
    // Each property in the list must be accepted for a single selected text. The width 55.556 is
    // written as 55.56, and the quotes inside the field expression are escaped as &quot; in the
    // saved text.
    QTest::newRow("text properties")
        << Steps([](Doc &d) {
               d.select({A});
               for (auto [p, v] : QList<QPair<Doc::Property, QVariant>>{
                        {Doc::Property::Name, QStringLiteral("kfmc")},
                        {Doc::Property::Text, QStringLiteral("[xhbdbst.\"客户名称\"]")},
                        {Doc::Property::Font, QStringLiteral("黑体")},
                        {Doc::Property::FontSize, 12},
                        {Doc::Property::Bold, true},
                        {Doc::Property::HAlign, int(ReportObject::HAlign::Right)},
                        {Doc::Property::Frame, ReportObject::FrameBottom},
                        {Doc::Property::CharSpacing, 7},
                        {Doc::Property::Format, QStringLiteral("%2.2n")},
                        {Doc::Property::WordWrap, true},
                        {Doc::Property::Visible, false},
                        {Doc::Property::Width, 55.556}})
                   QVERIFY(d.setProperty(p, v).ok());
           })
        << R"(<text name="kfmc" x="10" y="5" w="55.56" h="6" visible="0" font="黑体" size="12" bold="1" )"
           R"(align="right" frame="bottom" wrap="1" spacing="7" format="%2.2n">[xhbdbst.&quot;客户名称&quot;]</text>)";
    // With a text and a line selected, Bold still succeeds but the line's element gains no text
    // attributes, while LineWidth lands on the line.
    QTest::newRow("text-only properties leave a line alone") << Steps([](Doc &d) {
        d.select({A, Rule});
        QVERIFY(d.setProperty(Doc::Property::Bold, true).ok());
        QVERIFY(d.setProperty(Doc::Property::LineWidth, 0.5).ok());
    }) << R"(<line name="rule" x="0" y="35" w="100" h="0" linewidth="0.5"/>)";
}

// Runs one row's steps on a fresh document and prints the whole XML when the expected element is
// missing.
void TestReportDesignDocument::edits()
{
    QFETCH(Steps, steps);
    QFETCH(QString, expected);
    Doc doc(fixture());
    steps(doc);
    QVERIFY2(xml(doc).contains(expected), qPrintable(xml(doc)));
    // Whatever the steps, the result saves and reads back.
    QVERIFY(doc.checkedBytes().ok());
}

// Records the XML before and after each step, then undoes down to the first state and redoes up to
// the last, comparing every intermediate text. Each step must therefore be exactly one undo
// command, which the count of 6 confirms.
void TestReportDesignDocument::undoRedoWalksEveryStep()
{
    Doc doc(fixture());
    QStringList states{xml(doc)};
    auto step = [&](const std::function<void()> &f) {
        f();
        states << xml(doc);
    };
    // Selecting pushes no command of its own, so select plus nudge counts as one step.
    step([&] {
        doc.select({A});
        doc.moveSelection(QPointF(Doc::CoarseStep, 0));
    });
    // Five dragMove calls between beginDrag and endDrag make a single command.
    step([&] {
        doc.beginDrag();
        for (int i = 1; i <= 5; ++i)
            doc.dragMove(QPointF(i, i));
        doc.endDrag();
    });
    // The barcode goes into band 1; the next step deletes whatever the document then has selected.
    step([&] { doc.addObject(ReportObject::Kind::Barcode, 1, QPointF(60, 50)); });
    step([&] { doc.deleteSelection(); });
    // The last argument is the position among the bands, so 2 appends the summary after the data
    // band.
    step([&] { QVERIFY(doc.addBand(ReportBand::Type::Summary, 15, QString(), 2).ok()); });
    // Typing "12.5" into the size box is one step, not four.
    step([&] {
        doc.select({C});
        // Consecutive FontSize changes to the same box merge into one command, including the
        // repeated 12.
        for (double size : {1.0, 12.0, 12.0, 12.5})
            QVERIFY(doc.setProperty(Doc::Property::FontSize, size).ok());
    });
    QCOMPARE(doc.undoStack().count(), 6);
    // isModified is true here, false again once every step is undone, and false after markSaved.
    QVERIFY(doc.isModified());

    for (int i = states.size() - 2; i >= 0; --i) {
        doc.undoStack().undo();
        QCOMPARE(xml(doc), states.at(i));
    }
    QVERIFY(!doc.isModified());
    for (int i = 1; i < states.size(); ++i) {
        doc.undoStack().redo();
        QCOMPARE(xml(doc), states.at(i));
    }
    doc.markSaved();
    QVERIFY(!doc.isModified());
    // After a save the next edit of the same box is a step of its own.
    QVERIFY(doc.setProperty(Doc::Property::FontSize, 14).ok());
    QVERIFY(doc.isModified());
    // Undoing the post-save edit returns to the last recorded state, which shows it did not merge
    // into the earlier font-size command.
    doc.undoStack().undo();
    QCOMPARE(xml(doc), states.last());
}

void TestReportDesignDocument::align_data()
{
    QTest::addColumn<QList<ObjectRef>>("selection");
    QTest::addColumn<int>("how"); // Align, or 10 + SameSize
    QTest::addColumn<ObjectRef>("moved");
    QTest::addColumn<QRectF>("rect");

    // The first selected object is the reference: a is (10, 5, 30, 6) and c is (50, 20, 10, 10).
    // Right gives c x = 40 − 10 = 30, centring across gives 25 − 5 = 20, bottom gives 11 − 10 = 1
    // and centring down gives 8 − 5 = 3. The size rows copy a's 30 × 6.
    const QList<ObjectRef> ac{A, C};
    QTest::newRow("left") << ac << int(Doc::Align::Left) << C << QRectF(10, 20, 10, 10);
    QTest::newRow("right") << ac << int(Doc::Align::Right) << C << QRectF(30, 20, 10, 10);
    QTest::newRow("centres across") << ac << int(Doc::Align::HCenter) << C << QRectF(20, 20, 10, 10);
    QTest::newRow("top") << ac << int(Doc::Align::Top) << C << QRectF(50, 5, 10, 10);
    QTest::newRow("bottom") << ac << int(Doc::Align::Bottom) << C << QRectF(50, 1, 10, 10);
    QTest::newRow("centres down") << ac << int(Doc::Align::VCenter) << C << QRectF(50, 3, 10, 10);
    QTest::newRow("same width") << ac << 10 + int(Doc::SameSize::Width) << C << QRectF(50, 20, 30, 10);
    QTest::newRow("same height") << ac << 10 + int(Doc::SameSize::Height) << C << QRectF(50, 20, 10, 6);
    QTest::newRow("same size") << ac << 10 + int(Doc::SameSize::Both) << C << QRectF(50, 20, 30, 6);
    // Tops are lined up on the page: je1 sits 50 mm down, 40 mm into the title band.
    QTest::newRow("top across bands")
        << QList<ObjectRef>{Je1, A} << int(Doc::Align::Top) << A << QRectF(10, 40, 30, 6);
}

void TestReportDesignDocument::align()
{
    QFETCH(QList<ObjectRef>, selection);
    QFETCH(int, how);
    QFETCH(ObjectRef, moved);
    QFETCH(QRectF, rect);
    Doc doc(fixture());
    doc.select(selection);
    if (how >= 10)
        doc.makeSameSize(Doc::SameSize(how - 10));
    else
        doc.align(Doc::Align(how));
    QCOMPARE(doc.object(moved)->rect, rect);
    // The reference object keeps the rectangle it has in an untouched fixture.
    QCOMPARE(doc.object(selection.first())->rect, fixture().find(doc.object(selection.first())->name)->rect);
}

void TestReportDesignDocument::copyPasteKeepsNamesApart()
{
    Doc doc(fixture());
    doc.select({Je1, Rule});
    // The copied text is the objects' XML, so it holds je1's name attribute.
    const QString clip = doc.copySelection();
    QVERIFY(clip.contains(QStringLiteral("name=\"je1\"")));
    doc.select({A});
    QVERIFY(doc.paste(clip).ok());
    // Into the current band, 2 mm off, under new names: the program fills objects by name.
    QCOMPARE(doc.selection(), (QList<ObjectRef>{{0, 3}, {0, 4}}));
    // Both copies are renamed (je1 to je2, rule to rule1), and je1's (0, 0, 20, 8) is shifted 2 mm
    // on both axes. The pasted objects follow the title band's three, and the copies become the
    // selection.
    QCOMPARE(doc.object({0, 3})->name, QStringLiteral("je2"));
    QCOMPARE(doc.object({0, 3})->rect, QRectF(2, 2, 20, 8));
    QCOMPARE(doc.object({0, 4})->name, QStringLiteral("rule1"));
    QCOMPARE(doc.object({0, 4})->text, QString());

    // Text that holds no report objects is refused with the message shown and adds nothing,
    // leaving the title band at five objects.
    const Status bad = doc.paste(QStringLiteral("客户名称"));
    QVERIFY(!bad.ok());
    QCOMPARE(bad.error(), QStringLiteral("剪贴板中没有可以粘贴的报表对象。"));
    QCOMPARE(doc.layout().bands[0].objects.size(), 5);

    QVERIFY(!doc.setProperty(Doc::Property::Name, QStringLiteral("x")).ok()); // two selected
    doc.select({{0, 3}});
    // Renaming to a name already used, a, is refused and the object keeps je2.
    const Status taken = doc.setProperty(Doc::Property::Name, QStringLiteral("a"));
    QVERIFY(!taken.ok() && taken.error().contains(QStringLiteral("名称不能重复")));
    QCOMPARE(doc.object({0, 3})->name, QStringLiteral("je2"));
}

void TestReportDesignDocument::bandsAndPage()
{
    Doc doc(fixture());
    doc.select({Je1});
    // With je1 selected, a Data band at position 0 is refused.
    const Status noData = doc.addBand(ReportBand::Type::Data, 8, QString(), 0);
    QVERIFY(!noData.ok());
    // A page header inserted at position 0 shifts the title to band 1 and the data band to band 2.
    QVERIFY(doc.addBand(ReportBand::Type::PageHeader, 12, QString(), 0).ok());
    QCOMPARE(doc.current(), (ObjectRef{2, 0})); // the selection follows its band
    // bandTop is in page millimetres: the 10 mm margin plus the 12 and 40 mm of the two bands
    // above gives 62.
    QCOMPARE(doc.bandTop(2), 62.0);
    // Moving band 2 up by one puts the data band back at index 1, and the selection goes with it.
    doc.moveBand(2, -1);
    QCOMPARE(doc.layout().bands[1].type, ReportBand::Type::Data);
    QCOMPARE(doc.current(), (ObjectRef{1, 0}));
    // A negative band height is refused.
    QVERIFY(!doc.setBandHeight(1, -1).ok());
    // Removing a band takes its objects with it and drops them from the selection.
    doc.removeBand(1);
    QVERIFY(doc.selection().isEmpty());
    QCOMPARE(doc.layout().find(QStringLiteral("je1")), nullptr);

    PageSetup page = doc.layout().page;
    page.paper = PageSetup::Paper::Custom;
    page.customSize = QSizeF(180, 80);
    page.landscape = true; // a custom size is given upright: 80 × 180 turned
    page.margins = QMarginsF(5, 5, 5, 5);
    page.fitToSheet = true;
    QVERIFY(doc.setPage(page).ok());
    QCOMPARE(doc.layout().page.size(), QSizeF(80, 180));
    page.margins = QMarginsF(40, 5, 40, 5);
    // Left and right margins of 40 mm add up to the whole 80 mm width; the refused setup leaves
    // the earlier 5 mm margins in place.
    QVERIFY(!doc.setPage(page).ok());
    QCOMPARE(doc.layout().page.margins, QMarginsF(5, 5, 5, 5));
    QVERIFY(doc.checkedBytes().ok());
}

void TestReportDesignDocument::picking()
{
    Doc doc(fixture());
    // a covers 20–50 × 15–21 mm of the page; the rule is a line 45 mm down.
    QCOMPARE(doc.objectAt(QPointF(25, 18)), A);
    // The rule has no height, yet a point 0.3 mm below it still picks it.
    QCOMPARE(doc.objectAt(QPointF(30, 45.3)), Rule);
    // A point away from every object gives an invalid reference.
    QVERIFY(!doc.objectAt(QPointF(150, 100)).isValid());
    // Results come in document order. The rule counts although it runs on to x 110, past the box's
    // right side at 70. je1, whose top at 50 mm only touches the box's lower edge, is left out.
    QCOMPARE(doc.objectsIn(QRectF(QPointF(15, 14), QPointF(70, 50))), (QList<ObjectRef>{A, C, Rule}));
    doc.select({C});
    // selectNext walks the objects of all bands in order and wraps: c, rule, je1, then a; passing
    // true goes backwards, from a round to je1.
    doc.selectNext();
    QCOMPARE(doc.current(), Rule);
    doc.selectNext();
    doc.selectNext();
    QCOMPARE(doc.current(), A); // round again
    doc.selectNext(true);
    QCOMPARE(doc.current(), Je1);
    // Toggling adds a and removes je1, leaving only a.
    doc.toggleSelected(A);
    doc.toggleSelected(Je1);
    QCOMPARE(doc.selection(), QList<ObjectRef>{A});
}

void TestReportDesignDocument::backgroundIsStoredButNotPrinted()
{
    Doc doc(fixture());
    QImage scan(40, 30, QImage::Format_RGB32);
    scan.fill(Qt::gray);
    // The picture is 40 × 30 pixels, but its offset is in millimetres and its scale applies to the
    // page size.
    doc.setBackground(scan);
    doc.setBackgroundOffset(QPointF(-1.25, 3));
    // A scale of 0 is refused; 1.015 is kept and saved with the offset in the background element.
    QVERIFY(!doc.setBackgroundScale(0).ok());
    QVERIFY(doc.setBackgroundScale(1.015).ok());
    const Result<QByteArray> bytes = doc.checkedBytes();
    QVERIFY(bytes.ok());
    QVERIFY(bytes.value().contains(R"(<background x="-1.25" y="3" scale="1.015">)"));

    Report report;
    QVERIFY(report.load(bytes.value()).ok());
    // One row for the data band's dataset is enough to build a page.
    report.bindRows(QStringLiteral("sdbst"), {{{QStringLiteral("金额"), 5}}});
    const RenderedDocument built = report.build().value();
    // The background rectangle is the offset plus the A4 page size times the scale, not the
    // picture's pixel size.
    QCOMPARE(built.backgroundRect, QRectF(-1.25, 3, 210 * 1.015, 297 * 1.015));
    // The built page items are the four objects only; the background is not one of them.
    QStringList names;
    for (const PageItem &item : built.pages.at(0).items)
        names << item.name();
    QCOMPARE(names, (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("rule"),
                                 QStringLiteral("je1")}));

    // Clearing the picture drops its placing too, so that the saved text stays short and exact.
    doc.setBackground(QImage());
    QCOMPARE(doc.layout().backgroundOffset, QPointF());
    QCOMPARE(doc.layout().backgroundScale, 1.0);
    QVERIFY(doc.checkedBytes().ok());
}

void TestReportDesignDocument::savingRefusesWhatDoesNotReadBack()
{
    Doc doc(fixture());
    doc.select({A});
    // U+0001 is not allowed in XML 1.0 text. setProperty still accepts it, but checkedBytes
    // refuses the bytes, and its error carries the phrase checked below.
    QVERIFY(doc.setProperty(Doc::Property::Text, QStringLiteral("甲\x01乙")).ok());
    const Result<QByteArray> bytes = doc.checkedBytes();
    QVERIFY(!bytes.ok());
    QVERIFY2(bytes.error().contains(QStringLiteral("没有保存")), qPrintable(bytes.error()));
}

void TestReportDesignDocument::autosaveRoundTrip()
{
    QTemporaryDir dir;
    // The key holds a slash and brackets; read gives nothing before the first write.
    const DesignAutosave save(dir.path(), QStringLiteral("bbmc/02_Korvex格式(套打)"));
    QVERIFY(!save.read());
    Doc doc(fixture());
    doc.select({A});
    doc.moveSelection(QPointF(2, 0));
    QVERIFY(save.write(doc.layout()).ok());
    QVERIFY(save.write(doc.layout()).ok()); // over the previous copy
    const std::optional<ReportTemplate> back = save.read();
    QVERIFY(back);
    // The copy reads back equal to the layout, and an autosave under another key in the same
    // folder finds nothing.
    QVERIFY(*back == doc.layout());
    QVERIFY(!DesignAutosave(dir.path(), QStringLiteral("其他格式")).read());

    // discard removes the copy, and a truncated file written at the same path then reads as
    // nothing rather than as a partial template.
    save.discard();
    QVERIFY(!save.read());
    QFile broken(save.path());
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("<report version=\"1\"><band");
    broken.close();
    QVERIFY(!save.read());
}

QTEST_GUILESS_MAIN(TestReportDesignDocument)
#include "tst_reportdesigndocument.moc"
