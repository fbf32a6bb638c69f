// Renders the main window, the window with tempo maps in its rows, the
// window in boot mode, and each page on its own into PNG files:
//   qvn-screenshots OUTDIR [--dark] [--locale NAME] [--suffix TEXT]
// --dark gives the application a dark palette, as a dark desktop does;
// --locale shows the texts in that language; --suffix goes at the end of
// every file name (-dark, @2x). For HiDPI shots, run it with
// QT_SCALE_FACTOR=2. Under Xvfb (xvfb-run -a) the window is shown for real
// before it is grabbed.
#include "app/QuavrintSync.h"
#include "app/Translations.h"
#include "app/applicationClass.h"
#include "common/Log.h"
#include "common/Palettes.h"
#include "firmware/FirmwareWidget.h"
#include "tempo/TempoMapStore.h"
#include "tempo/TempoWidget.h"
#include "transfer/TransferInManager.h"

#include <QDir>
#include <QLocale>
#include <QPixmap>
#include <QTest>
#include <QTextStream>

namespace {
QString sSuffix;
}

static bool save(QWidget& widget, const QDir& dir, const QString& name)
{
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget))
        QTextStream(stderr) << "window not exposed; the picture may be empty\n";
    QTest::qWait(200);
    const QString path = dir.filePath(name + sSuffix + QStringLiteral(".png"));
    const bool ok = widget.grab().save(path, "PNG");
    QTextStream(ok ? stdout : stderr) << (ok ? "wrote " : "cannot write ") << path << "\n";
    return ok;
}

// A set of maps as a device might hold it: names, bars of different
// lengths, count-ins and loops.
static TempoMapImage sampleMaps()
{
    struct Sample
    {
        int slot;
        const char* name;
        int items;
        bool loop;
        int countIn;
    };
    const Sample samples[] = {{0, "Opening", 40, false, 2},   {1, "Verse groove", 120, true, 1},
                              {2, "Full show", 300, false, 4}, {4, "Ballad", 12, true, 0},
                              {6, "Drum solo", 60, true, 8},   {8, "Encore", 24, false, 2}};
    QVector<TempoSlotRecord> records(TempoMapStore::kSlotCount);
    for (TempoSlotRecord& record : records)
        record.name = TempoMapStore::nameField(QStringLiteral("empty"));
    for (const Sample& sample : samples) {
        TempoSlotRecord& record = records[sample.slot];
        for (int i = 0; i < sample.items; ++i)
            record.items << TempoMapItems::pack(i % 3 ? 0x42 : 0x63, std::uint8_t(1 + i % 16),
                                                std::uint16_t(9000 + 150 * (i % 20)));
        record.name = TempoMapStore::nameField(QString::fromLatin1(sample.name));
        record.loop = sample.loop;
        record.countIn = sample.countIn;
    }
    TempoMapStore store;
    store.buildFromSlots(records);
    auto image = QSharedPointer<TransferBuffer>::create();
    if (store.writeTemporaryFile()) {
        QFile& file = store.temporaryFile();
        file.seek(0);
        const QByteArray bytes = file.readAll();
        image->append(reinterpret_cast<const std::uint8_t*>(bytes.constData()), int(bytes.size()));
    }
    return image;
}

int main(int argc, char* argv[])
{
    Log::installPlainLines();
    applicationClass app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.removeAll(QStringLiteral("--dark"))) {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(Palettes::dark());
    }
    for (int i = 0; i + 1 < args.size();) {
        if (args[i] == QLatin1String("--locale")) {
            Translations::install(QLocale(args[i + 1]));
        } else if (args[i] == QLatin1String("--suffix")) {
            sSuffix = args[i + 1];
        } else {
            ++i;
            continue;
        }
        args.remove(i, 2);
    }
    const QString out = !args.isEmpty() ? args.constFirst() : QStringLiteral("screenshots");
    QDir().mkpath(out);
    const QDir dir(out);
    bool ok = true;
    {
        QuavrintSync window;
        ok &= save(window, dir, QStringLiteral("window"));
    }
    {
        // The device in normal mode has sent its maps.
        QuavrintSync window;
        window.show();
        window.QVNBootMode(false);
        emit TransferInManager::instance()->sigTempoMapReceived(sampleMaps());
        ok &= save(window, dir, QStringLiteral("window-tempo-maps"));
    }
    {
        // The device in boot mode: the firmware page in the window.
        QuavrintSync window;
        window.show();
        window.QVNBootMode(true);
        ok &= save(window, dir, QStringLiteral("window-firmware"));
    }
    {
        TempoWidget page;
        ok &= save(page, dir, QStringLiteral("tempo-page"));
    }
    {
        FirmwareWidget page;
        ok &= save(page, dir, QStringLiteral("firmware-page"));
    }
    return ok ? 0 : 1;
}
