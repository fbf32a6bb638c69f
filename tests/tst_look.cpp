// How the window looks: every text keeps a contrast of at least 4.5:1 on
// what lies behind it, on a light and on a dark desktop palette, and the
// images are sharp on a HiDPI screen. CTest runs the suite once more with
// QT_SCALE_FACTOR=2.
#include "app/QuavrintSync.h"
#include "app/Resources.h"
#include "common/Palettes.h"
#include "support/ScriptedDialogs.h"
#include "support/TempoFiles.h"
#include "tempo/TempoSlotWidget.h"
#include "tempo/TempoWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr double kMinimumContrast = 4.5;

double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb rgb)
{
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a widget's text on its background, as the window shows
// them: the window is grabbed with the text and without it, and each pixel
// the text changes is compared with what is there without it. Antialiased
// edges are lighter than the glyphs' cores, so the figure is the one that
// the best tenth of the text's pixels reach. 0 when no text was drawn.
double textContrast(QWidget& window, QWidget* widget, const std::function<void()>& hide,
                    const std::function<void()>& show)
{
    const QRect area(widget->mapTo(&window, QPoint(0, 0)), widget->size());
    const QImage with = window.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    hide();
    const QImage without = window.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    show();
    std::vector<double> ratios;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y))
                ratios.push_back(contrast(with.pixel(x, y), without.pixel(x, y)));
    if (ratios.empty())
        return 0;
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() * 9 / 10];
}

struct Measured
{
    QString what;
    double contrast;
};

// Every text of the window but the menu bar's (drawn by the desktop's
// style) and those of disabled buttons (inactive controls).
QVector<Measured> measureTexts(QWidget& window)
{
    QVector<Measured> measured;
    auto add = [&](QWidget* widget, const QString& text, const std::function<void()>& hide,
                   const std::function<void()>& show) {
        // Rows scrolled out of sight on a small screen are scrolled in.
        for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(up))
                area->ensureWidgetVisible(widget, 0, 0);
        measured.append({QStringLiteral("%1 \"%2\"").arg(widget->objectName(), text.left(40)),
                         textContrast(window, widget, hide, show)});
    };
    const QMenuBar* menu = window.findChild<QMenuBar*>();
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible() || (menu && menu->isAncestorOf(widget)))
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            const QString text = label->text();
            if (!text.trimmed().isEmpty())
                add(label, text, [=] { label->setText(QString()); }, [=] { label->setText(text); });
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            const QString text = button->text();
            if (button->isEnabled() && !text.trimmed().isEmpty())
                add(button, text, [=] { button->setText(QString()); }, [=] { button->setText(text); });
        } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
            const QString text = edit->toPlainText();
            add(edit, text, [=] { edit->setPlainText(QString()); }, [=] { edit->setPlainText(text); });
        } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                const QString text = tabs->tabText(i);
                add(tabs, text, [=] { tabs->setTabText(i, QString()); }, [=] { tabs->setTabText(i, text); });
            }
        } else if (auto* row = qobject_cast<TempoSlotWidget*>(widget)) {
            // The row draws its name into the bar of the space it takes.
            const QString name = row->slotName();
            if (!row->tempoMap().isEmpty())
                add(row->findChild<QLabel*>("slotNameLabel"), name, [=] { row->updateSlotDisplay(" "); },
                    [=] { row->updateSlotDisplay(name); });
        }
    }
    return measured;
}

// Over the capacity, the page also shows why Sync is off.
QString backupWithMaps(const QTemporaryDir& dir, bool overCapacity = false)
{
    using namespace TempoFiles;
    // A long map puts the used part of the bar under its whole name.
    const QString path = dir.filePath("maps.qvn");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(image(nineSlots({{0, record(fullItems(700), "Full show")},
                                    {4, record(fullItems(overCapacity ? 400 : 3), "Ballad")}})));
    return path;
}

void usePalette(bool dark)
{
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(dark ? Palettes::dark() : QApplication::style()->standardPalette());
}

} // namespace

class LookTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { usePalette(false); }

    void contrast_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("bootMode");
        QTest::addColumn<bool>("overCapacity");
        QTest::newRow("light palette, tempo maps") << false << false << false;
        QTest::newRow("light palette, over the capacity") << false << false << true;
        QTest::newRow("light palette, firmware page") << false << true << false;
        QTest::newRow("dark palette, tempo maps") << true << false << false;
        QTest::newRow("dark palette, over the capacity") << true << false << true;
        QTest::newRow("dark palette, firmware page") << true << true << false;
    }

    void contrast()
    {
        QFETCH(bool, dark);
        QFETCH(bool, bootMode);
        QFETCH(bool, overCapacity);
        usePalette(dark);
        QTemporaryDir dir;
        ScriptedDialogs dialogs;
        QuavrintSync window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.QVNBootMode(bootMode);
        if (!bootMode)
            QVERIFY(window.findChild<TempoWidget*>("mTempo")->openBackupFile(backupWithMaps(dir, overCapacity)));
        QCOMPARE(window.findChild<QLabel*>("mSpaceNote")->isVisible(), overCapacity);
        QCoreApplication::processEvents();

        const QVector<Measured> measured = measureTexts(window);
        QVERIFY(measured.size() >= (bootMode ? 3 : 30));
        QStringList poor;
        for (const Measured& text : measured)
            if (text.contrast < kMinimumContrast)
                poor << QStringLiteral("%1: %2:1").arg(text.what).arg(text.contrast, 0, 'f', 2);
        QVERIFY2(poor.isEmpty(), qPrintable("texts below 4.5:1:\n  " + poor.join("\n  ")));
    }

    // The firmware warning stands out in every case, not only just enough.
    void firmwareWarning_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void firmwareWarning()
    {
        QFETCH(bool, dark);
        usePalette(dark);
        ScriptedDialogs dialogs;
        QuavrintSync window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.QVNBootMode(true);
        auto* box = window.findChild<QPlainTextEdit*>("mTextBox");
        QVERIFY(box && !box->isEnabled());
        const QString text = box->toPlainText();
        const double measured =
            textContrast(window, box, [=] { box->setPlainText(QString()); }, [=] { box->setPlainText(text); });
        QVERIFY2(measured >= 7.0, qPrintable(QString::number(measured)));
    }

    // The window follows the desktop when it turns dark and back.
    void paletteChangeSwapsTheLook()
    {
        usePalette(false);
        QuavrintSync window;
        auto* central = window.findChild<QWidget*>("centralWidget");
        QVERIFY(central->styleSheet().contains("backLogo.png"));
        usePalette(true);
        QVERIFY(central->styleSheet().contains("backLogo-dark.png"));
        usePalette(false);
        QVERIFY(central->styleSheet().contains("backLogo.png"));
        QCOMPARE(central->styleSheet(), Resources::styleSheet(false));
    }

    void imagesHaveTwiceTheSize_data()
    {
        QTest::addColumn<QString>("path");
        Resources::init();
        QDirIterator images(":/images/Resources");
        int count = 0;
        while (images.hasNext()) {
            const QString path = images.next();
            if (!path.endsWith("@2x.png")) {
                QTest::newRow(qPrintable(path)) << path;
                ++count;
            }
        }
        QVERIFY(count >= 4);
    }

    void imagesHaveTwiceTheSize()
    {
        QFETCH(QString, path);
        const QImage image(path);
        const QImage twin(path.chopped(4) + "@2x.png");
        QVERIFY(!image.isNull());
        QVERIFY2(!twin.isNull(), "no @2x twin");
        QCOMPARE(twin.size(), image.size() * 2);
        const QPixmap sharp = Resources::pixmap(path, 2.0);
        QCOMPARE(sharp.devicePixelRatio(), 2.0);
        QCOMPARE(sharp.deviceIndependentSize().toSize(), image.size());
        QCOMPARE(Resources::pixmap(path, 1.0).devicePixelRatio(), 1.0);
    }

    // On a HiDPI screen (QT_SCALE_FACTOR=2) the maker's logo is drawn from
    // its @2x twin, pixel for pixel.
    void makerLogoIsSharp()
    {
        QuavrintSync window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QLabel* logo = window.findChild<QLabel*>("label");
        QVERIFY(logo);
        const QPixmap pixmap = logo->pixmap();
        QCOMPARE(pixmap.devicePixelRatio(), window.devicePixelRatioF() > 1.0 ? 2.0 : 1.0);
        QCOMPARE(pixmap.deviceIndependentSize().toSize(), QSize(145, 28));
    }
};

QTEST_MAIN(LookTest)
#include "tst_look.moc"
