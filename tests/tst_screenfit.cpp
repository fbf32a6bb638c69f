// The window and a slot's view on a laptop's screen (1366 × 768; CTest runs
// the suite at 100 % and at twice the scale): both open within the screen,
// the view over the window, and no text of the window is cut, with larger
// desktop fonts and in German as well.
#include "app/QuavrintSync.h"
#include "app/Translations.h"
#include "support/ScriptedDialogs.h"
#include "support/TempoFiles.h"
#include "tempo/TempoSlotSet.h"
#include "tempo/TempoSlotView.h"
#include "tempo/TempoSlotWidget.h"
#include "tempo/TempoWidget.h"
#include "transfer/TransferInManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

bool scaled()
{
    return qApp->devicePixelRatio() > 1.0;
}

// The device's maps: long names, and a slot of each state.
TempoMapImage deviceMaps()
{
    using namespace TempoFiles;
    const QByteArray bytes = image(nineSlots({{0, record(fullItems(200), "Opening night")},
                                              {3, record(fullItems(40), "Verse groove", true, 2)},
                                              {8, record(fullItems(3), "Encore")}}));
    auto buffer = QSharedPointer<TransferBuffer>::create();
    buffer->append(reinterpret_cast<const std::uint8_t*>(bytes.constData()), int(bytes.size()));
    return buffer;
}

// Visible texts narrower than they need: a label or button squeezed below
// what its text takes.
QStringList cutTexts(const QWidget& window)
{
    QStringList cut;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        const auto* label = qobject_cast<const QLabel*>(widget);
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        if ((!label || label->text().isEmpty() || label->wordWrap()) && (!button || button->text().isEmpty()))
            continue;
        const QSize need = widget->minimumSizeHint();
        if (widget->width() < need.width() || widget->height() < need.height())
            cut << QStringLiteral("%1 \"%2\": %3 × %4 of %5 × %6")
                       .arg(widget->objectName(), label ? label->text() : button->text())
                       .arg(widget->width())
                       .arg(widget->height())
                       .arg(need.width())
                       .arg(need.height());
    }
    return cut;
}

void expectWithinScreen(const QWidget& window)
{
    const QRect screen = window.screen()->availableGeometry();
    QVERIFY2(screen.contains(window.frameGeometry()),
             qPrintable(QStringLiteral("%1 at %2,%3 %4 × %5 is not within %6 × %7")
                            .arg(window.objectName())
                            .arg(window.frameGeometry().x())
                            .arg(window.frameGeometry().y())
                            .arg(window.frameGeometry().width())
                            .arg(window.frameGeometry().height())
                            .arg(screen.width())
                            .arg(screen.height())));
}

} // namespace

class ScreenFitTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QApplication::primaryScreen()->size() * QApplication::primaryScreen()->devicePixelRatio(),
                 QSize(1366, 768));
        mFont = QApplication::font();
    }

    void cleanup()
    {
        QApplication::setFont(mFont);
        Translations::install(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void windowFits_data()
    {
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<QString>("language");
        QTest::newRow("desktop font") << 0 << "en";
        QTest::newRow("desktop font, German") << 0 << "de";
        // At twice the scale the screen holds the desktop's usual font.
        if (!scaled()) {
            QTest::newRow("11 pt") << 11 << "en";
            QTest::newRow("11 pt, German") << 11 << "de";
            QTest::newRow("13 pt") << 13 << "en";
            QTest::newRow("13 pt, German") << 13 << "de";
        }
    }

    void windowFits()
    {
        QFETCH(int, pointSize);
        QFETCH(QString, language);
        if (pointSize > 0) {
            QFont font = mFont;
            font.setPointSize(pointSize);
            QApplication::setFont(font);
        }
        Translations::install(QLocale(language));
        ScriptedDialogs dialogs;
        QuavrintSync window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.QVNBootMode(false);
        emit TransferInManager::instance()->sigTempoMapReceived(deviceMaps());
        QCoreApplication::processEvents();
        expectWithinScreen(window);
        const QStringList cut = cutTexts(window);
        QVERIFY2(cut.isEmpty(), qPrintable("texts cut:\n  " + cut.join("\n  ")));
        // Where the screen holds all nine rows, none is scrolled away.
        if (!scaled()) {
            auto* rows = window.findChild<QScrollArea*>("rowsArea");
            QVERIFY(rows);
            QCOMPARE(rows->verticalScrollBar()->maximum(), 0);
        }

        // A slot's view opens over the window, within the screen.
        auto* row = window.findChild<TempoSlotWidget*>("slot1");
        TempoSlotView* view = TempoSlotView::showFor(row);
        QVERIFY(view);
        QVERIFY(QTest::qWaitForWindowExposed(view));
        expectWithinScreen(*view);
        QVERIFY(window.frameGeometry().contains(view->frameGeometry().center()));
        view->close();
    }

private:
    QFont mFont;
};

QTEST_MAIN(ScreenFitTest)
#include "tst_screenfit.moc"
