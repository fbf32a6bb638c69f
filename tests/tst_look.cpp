// How the window looks: every text keeps a contrast of at least 4.5:1 on
// what lies behind it, on a light and on a dark desktop palette, the rows'
// name bars and the slot's plot follow the palette (its lines at least 3:1
// on its base), and the images are sharp on a HiDPI screen. CTest runs the
// suite once more with QT_SCALE_FACTOR=2.
#include "app/QuavrintSync.h"
#include "app/Resources.h"
#include "common/Palettes.h"
#include "support/ScriptedDialogs.h"
#include "support/TempoFiles.h"
#include "tempo/TempoPlot.h"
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
            // And what the device holds of it, at the bar's right end.
            const TempoSlotWidget::DeviceState state = row->deviceState();
            if (state != TempoSlotWidget::DeviceState::Unknown)
                add(row->findChild<QLabel*>("slotNameLabel"), TempoSlotWidget::deviceStateText(state),
                    [=] { row->setDeviceState(TempoSlotWidget::DeviceState::Unknown); },
                    [=] { row->setDeviceState(state); });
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

// A dark theme whose highlight lies close to its base (1.5:1), as some
// desktops' dark schemes have it.
QPalette dimHighlight()
{
    QPalette palette = Palettes::dark();
    palette.setColor(QPalette::Highlight, QColor(40, 60, 100));
    return palette;
}

// Pixels of `image` within a small distance of `colour`.
int pixelsNear(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue()) < 30)
                ++count;
        }
    return count;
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
        if (!bootMode) {
            QVERIFY(window.findChild<TempoWidget*>("mTempo")->openBackupFile(backupWithMaps(dir, overCapacity)));
            // As a device's maps would mark them.
            window.findChild<TempoSlotWidget*>("slot1")->setDeviceState(TempoSlotWidget::DeviceState::OnDevice);
            window.findChild<TempoSlotWidget*>("slot5")->setDeviceState(TempoSlotWidget::DeviceState::NotOnDevice);
        }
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

    // The name bars are of the palette: light grey and green on a light one,
    // the dark base and a dark green on a dark one; names, marked or not, at
    // 4.5:1 on both parts.
    void nameBarsFollowThePalette_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void nameBarsFollowThePalette()
    {
        QFETCH(bool, dark);
        usePalette(dark);
        TempoWidget page;
        auto* row = page.findChild<TempoSlotWidget*>("slot1");
        page.slotSet()->fill(0, TempoFiles::fullItems(512), QStringLiteral("Half"));
        const QImage bar = row->findChild<QLabel*>("slotNameLabel")->pixmap().toImage();
        const QColor used = bar.pixelColor(1, bar.height() - 2), free = bar.pixelColor(bar.width() - 2, bar.height() - 2);
        const QColor base = QApplication::palette().color(QPalette::Base);
        QCOMPARE(Palettes::isDark(QApplication::palette()), dark);
        if (dark) {
            QCOMPARE(free, base);
            QVERIFY(used.lightness() < 128);
        } else {
            QCOMPARE(used, QColor(160, 255, 160));
            QCOMPARE(free, QColor(245, 245, 245));
        }
        const Palettes::SlotBar colours = Palettes::slotBar(QApplication::palette());
        QCOMPARE(colours.used, used);
        for (const QColor& text : {colours.text, colours.marked})
            for (const QColor& behind : {used, free})
                QVERIFY2(Palettes::contrast(text, behind) >= kMinimumContrast,
                         qPrintable(text.name() + " on " + behind.name()));
    }

    // The plot's text and lines against its base, also where the palette's
    // highlight would hardly show; the line is drawn in the colour that reads.
    void plotColours_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << QApplication::style()->standardPalette();
        QTest::newRow("dark") << Palettes::dark();
        QTest::newRow("dark, a highlight near the base") << dimHighlight();
    }
    void plotColours()
    {
        QFETCH(QPalette, palette);
        const TempoPlot::Colours colours = TempoPlot::coloursOf(palette);
        QCOMPARE(colours.base, palette.color(QPalette::Base));
        QVERIFY(Palettes::contrast(colours.text, colours.base) >= kMinimumContrast);
        QVERIFY2(Palettes::contrast(colours.line, colours.base) >= 3.0, qPrintable(colours.line.name()));
        QVERIFY2(Palettes::contrast(colours.mark, colours.base) >= 3.0, qPrintable(colours.mark.name()));
        if (Palettes::contrast(palette.color(QPalette::Highlight), colours.base) >= 3.0)
            QCOMPARE(colours.line, palette.color(QPalette::Highlight));

        TempoPlot plot;
        plot.setPalette(palette);
        plot.setMap({TempoMapItems::pack(0x42, 8, 12000), TempoMapItems::pack(0x63, 8, 9000)});
        plot.resize(600, 240);
        const QImage image = plot.grab().toImage();
        // The step line, two pixels wide across the plot.
        QVERIFY2(pixelsNear(image, colours.line) > plot.plotArea().width(),
                 qPrintable(QString::number(pixelsNear(image, colours.line))));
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
