/*
 * Drives ReportDesignerWindow with real mouse and key events on its canvas and through its named
 * actions. A DesignerHost save callback captures the written bytes, and a RecordingMessenger
 * records the prompts and supplies answers set in advance. One test clicks, nudges, undoes, tabs
 * and saves. The other drops a window without closing it, as a crash would, then checks that the
 * autosave copy is offered back and removed when the changes are refused.
 */
#include "platform/report/designautosave.h"
#include "platform/report/designcanvas.h"
#include "platform/report/reportdesignerwindow.h"
#include "platform/report/templatereader.h"
#include "support/recordingmessenger.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Zero margins make band coordinates the same as page coordinates.
const QByteArray Form = R"(<report version="1">
  <page paper="custom" width="241" height="140" margins="0 0 0 0"/>
  <band type="title" height="140">
    <text name="kfmc" x="30" y="20" w="80" h="7"/>
    <text name="shdz" x="30" y="30" w="80" h="7"/>
  </band>
</report>)";

ReportTemplate form()
{
    return TemplateReader::read(Form).value();
}

// Clicks the centre of the named object's design rectangle, converted to canvas pixels by toPixel;
// a name that matches nothing clicks nowhere.
void clickObject(ReportDesignerWindow &window, const QString &name)
{
    ReportDesignDocument &doc = window.document();
    for (ObjectRef ref : doc.allObjects())
        if (doc.object(ref)->name == name)
            QTest::mouseClick(window.canvas(), Qt::LeftButton, {},
                              window.canvas()->toPixel(doc.designRect(ref)).center().toPoint());
}

} // namespace

class TestReportDesignerWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keysMoveTheClickedFieldAndSaveHandsItOver();
    void unsavedWorkComesBackAfterACrash();
};

void TestReportDesignerWindow::keysMoveTheClickedFieldAndSaveHandsItOver()
{
    RecordingMessenger messages;
    QByteArray saved;
    DesignerHost host;
    host.title = QStringLiteral("套打");
    host.save = [&](const QByteArray &bytes, const ReportTemplate &) {
        saved = bytes;
        return Status::success();
    };
    ReportDesignerWindow window(form(), host, messages);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    clickObject(window, QStringLiteral("kfmc"));
    QCOMPARE(window.document().object(window.document().current())->name, QStringLiteral("kfmc"));
    // Shift+Right moves by 1 mm, so two presses give x 32, and a plain Down moves 0.1 mm to y
    // 20.1.
    QTest::keyClick(window.canvas(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(window.canvas(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(window.canvas(), Qt::Key_Down);
    QCOMPARE(window.document().layout().find(QStringLiteral("kfmc"))->rect, QRectF(32, 20.1, 80, 7));
    QVERIFY(window.windowTitle().endsWith(QLatin1String(" *")));

    // Undo takes back only the Down nudge; the two Shift moves stay.
    window.findChild<QAction *>(QStringLiteral("undoAction"))->trigger();
    QCOMPARE(window.document().layout().find(QStringLiteral("kfmc"))->rect.topLeft(), QPointF(32, 20));
    // Tab moves the current object on to the next one, shdz.
    QTest::keyClick(window.canvas(), Qt::Key_Tab);
    QCOMPARE(window.document().object(window.document().current())->name, QStringLiteral("shdz"));

    // Saving hands the written bytes to host.save and clears the modified state, so closing raises
    // no question.
    window.findChild<QAction *>(QStringLiteral("saveAction"))->trigger();
    QVERIFY(saved.contains(R"(<text name="kfmc" x="32" y="20" w="80" h="7")"));
    QVERIFY(!window.document().isModified());
    window.close();
    QVERIFY(messages.shown().isEmpty()); // saved: closing asks nothing
}

void TestReportDesignerWindow::unsavedWorkComesBackAfterACrash()
{
    QTemporaryDir dir;
    RecordingMessenger messages;
    DesignerHost host;
    host.title = QStringLiteral("套打");
    host.autosaveKey = QStringLiteral("套打");
    host.autosaveFolder = dir.path();
    host.save = [](const QByteArray &, const ReportTemplate &) { return Status::success(); };
    // The same folder and key give the path of the window's autosave copy.
    const QString copy = DesignAutosave(dir.path(), host.autosaveKey).path();
    {
        ReportDesignerWindow crashed(form(), host, messages);
        crashed.document().select(crashed.document().allObjects().mid(0, 1));
        crashed.document().moveSelection(QPointF(2, 0));
        // The copy is written some time after the edit, so the check polls.
        QTRY_VERIFY(QFile::exists(copy));
        // Gone without closing, as in a crash: the copy stays.
    }
    QVERIFY(messages.shown().isEmpty());

    // The answer is set first because the new window asks while it is being constructed.
    messages.answer(true); // take the changes back
    ReportDesignerWindow again(form(), host, messages);
    QCOMPARE(messages.shown().size(), 1);
    QVERIFY(messages.lastText().contains(QStringLiteral("是否恢复")));
    // The restored layout has kfmc at x 32 and counts as unsaved.
    QCOMPARE(again.document().layout().find(QStringLiteral("kfmc"))->rect.x(), 32.0);
    QVERIFY(again.document().isModified());

    messages.answer(false); // "已修改，是否保存？" No: the changes and their copy go
    again.show();
    // Refusing to save lets the window close and removes the autosave copy.
    again.close();
    QVERIFY(!again.isVisible());
    QVERIFY(messages.lastText().contains(QStringLiteral("是否保存")));
    QVERIFY(!QFile::exists(copy));
}

QTEST_MAIN(TestReportDesignerWindow)
#include "tst_reportdesignerwindow.moc"
