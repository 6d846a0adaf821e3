#include "platform/ui/fullwidthdigits.h"

#include <QDoubleSpinBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QSpinBox>
#include <QtTest>

class TestFullWidthDigits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void typed_data();
    void typed();
    void fromInputMethod();
};

void TestFullWidthDigits::typed_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<double>("value");
    QTest::newRow("ASCII") << "12.5" << 12.5;
    QTest::newRow("full-width") << "１２．５" << 12.5;
    QTest::newRow("full-width minus") << "－３" << -3.0;
    QTest::newRow("ideographic full stop as point") << "７。２５" << 7.25;
}

// Typed key by key, as a Chinese input method in full-width mode hands them over.
void TestFullWidthDigits::typed()
{
    QFETCH(QString, keys);
    QFETCH(double, value);
    QDoubleSpinBox box;
    box.setRange(-100, 100);
    box.setDecimals(2);
    ui::readFullWidthDigits(&box);
    box.show();
    box.setFocus();
    box.selectAll();
    // QTest::keyClicks knows ASCII only: each character goes as the key event an input method sends.
    for (const QChar c : keys) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&box, &press);
    }
    box.interpretText();
    QCOMPARE(box.value(), value);
}

// Committed by the input method as one string.
void TestFullWidthDigits::fromInputMethod()
{
    QSpinBox box;
    box.setRange(1, 65535);
    box.setValue(1);
    ui::readFullWidthDigits(&box);
    box.show();
    box.setFocus();
    box.selectAll();
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("５４３２"));
    QApplication::sendEvent(&box, &commit);
    box.interpretText();
    QCOMPARE(box.value(), 5432);
}

QTEST_MAIN(TestFullWidthDigits)
#include "tst_fullwidthdigits.moc"
