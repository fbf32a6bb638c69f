// Renders the main window, the window with tempo maps in its rows, the
// window in boot mode (an image chosen, firmware too old), each page on its
// own, a slot's tempo-map view, the rename field and what the rows say of the
// device into PNG files:
//   qvn-screenshots OUTDIR [--dark] [--locale NAME] [--font-size POINTS] [--suffix TEXT]
// --dark gives the application a dark palette, as a dark desktop does;
// --locale shows the texts in that language; --font-size sets the desktop's
// font to that many points, as a user with larger fonts has it; --suffix goes at the end of
// every file name (-dark, @2x). For HiDPI shots, run it with
// QT_SCALE_FACTOR=2. Under Xvfb (xvfb-run -a) the window is shown for real
// before it is grabbed.
#include "app/QuavrintSync.h"
#include "app/Translations.h"
#include "app/applicationClass.h"
#include "common/Dialogs.h"
#include "common/Log.h"
#include "common/Palettes.h"
#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareWidget.h"
#include "tempo/TempoMapStore.h"
#include "tempo/TempoRunModel.h"
#include "tempo/TempoSlotView.h"
#include "tempo/TempoSlotWidget.h"
#include "tempo/TempoWidget.h"
#include "transfer/TransferInManager.h"
#include "transfer/TransferOutManager.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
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
    const QByteArray bytes = store.image();
    image->append(reinterpret_cast<const std::uint8_t*>(bytes.constData()), int(bytes.size()));
    return image;
}

// A song as a performer would bring it: an intro, meter changes, a faster
// chorus, a ritardando.
static TempoMap songMap()
{
    struct Run
    {
        int bars, numerator, exponent, tempo;
    };
    const Run runs[] = {{4, 4, 2, 9600},  {16, 4, 2, 12000}, {8, 6, 3, 9250}, {2, 7, 3, 9250},
                        {16, 4, 2, 12600}, {1, 3, 2, 12600},  {8, 4, 2, 11000}, {4, 4, 2, 8400}};
    TempoMap map;
    for (const Run& run : runs)
        map << TempoMapItems::pack(TempoMapItems::timeSignatureByte(std::uint8_t(run.numerator), std::uint8_t(run.exponent)),
                                   std::uint8_t(run.bars), std::uint16_t(run.tempo));
    return map;
}

// The window after the device sent its maps, for the shots of the rows.
static void showWithDeviceMaps(QuavrintSync& window)
{
    window.show();
    window.QVNBootMode(false);
    emit TransferInManager::instance()->sigTempoMapReceived(sampleMaps());
}

static TempoSlotWidget* rowOf(QWidget& window, int slot)
{
    return window.findChild<TempoSlotWidget*>(QStringLiteral("slot%1").arg(slot + 1));
}

// The rename field open on slot 2, with a name the device cuts and one
// character it cannot keep.
static bool renameFieldShot(const QDir& dir)
{
    QuavrintSync window;
    showWithDeviceMaps(window);
    TempoSlotWidget* row = rowOf(window, 1);
    row->startRename();
    if (auto* edit = window.findChild<QLineEdit*>(QStringLiteral("nameEdit")))
        edit->setText(QStringLiteral("Verse groove \u2013 long mix"));
    return save(window, dir, QStringLiteral("rename-field"));
}

// What the rows say of the device: most "on device", slot 2 renamed since
// ("changed"), slot 4 filled here ("not on device").
static bool rowStatesShot(const QDir& dir)
{
    QuavrintSync window;
    showWithDeviceMaps(window);
    TempoWidget* page = window.findChild<TempoWidget*>();
    page->slotSet()->setName(1, QStringLiteral("Verse (short)"));
    page->slotSet()->fill(3, songMap(), QStringLiteral("New song"));
    return save(window, dir, QStringLiteral("row-states"));
}

// The slot view while a run's tempo is being typed, its editor open in the table.
static bool shotSlotViewEditing(const QDir& dir)
{
    TempoWidget page;
    auto* row = page.findChild<TempoSlotWidget*>(QStringLiteral("slot3"));
    page.slotSet()->fill(row->slotID(), songMap(), QStringLiteral("Opener"));
    page.show();
    TempoSlotView* view = TempoSlotView::showFor(row);
    auto* table = view->findChild<QTableView*>(QStringLiteral("runTable"));
    const QModelIndex tempo = table->model()->index(4, TempoRunModel::TempoColumn);
    table->setCurrentIndex(tempo);
    table->edit(tempo);
    if (auto* editor = table->viewport()->findChild<QDoubleSpinBox*>()) {
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("132"));
    }
    return save(*view, dir, QStringLiteral("slot-view-editing"));
}

namespace {

// Answers the prompts of a shot: questions OK, a file dialog with `file`.
class ShotDialogs : public Dialogs::Handler
{
public:
    explicit ShotDialogs(const QString& file)
        : mFile(file)
        , mPrevious(Dialogs::setHandler(this))
    {
    }
    ~ShotDialogs() override { Dialogs::setHandler(mPrevious); }
    Dialogs::Answer answer(const Dialogs::Prompt& prompt) override
    {
        Dialogs::Answer answer;
        answer.accepted = true;
        if (prompt.kind == Dialogs::Kind::OpenFile)
            answer.path = mFile;
        return answer;
    }

private:
    QString mFile;
    Dialogs::Handler* mPrevious;
};

// A firmware image file of `dataBytes` bytes of data.
QByteArray firmwareImage(int dataBytes)
{
    QByteArray data(dataBytes, '\0');
    for (int i = 0; i < dataBytes; ++i)
        data[i] = char(i * 7);
    const std::uint32_t crc = FirmwareImage::imageCrc(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                                      std::size_t(data.size()));
    QByteArray header("quavrint");
    for (int shift = 0; shift < 32; shift += 8)
        header += char((crc >> shift) & 0xFF);
    header += QByteArray(4, '\0');
    return header + data;
}

} // namespace

// The device in boot mode with firmware too old for the tempo maps, and an
// image chosen: the firmware page in the window says both.
static bool shootFirmwarePage(const QDir& dir)
{
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("quavrint-sync-1.02.00.bin"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(firmwareImage(38 * 1024 + 200)) < 0)
        return false;
    file.close();

    ShotDialogs dialogs(path);
    QuavrintSync window;
    window.show();
    // As the device's answers tell it.
    TransferOutManager* out = TransferOutManager::instance();
    emit out->sigQVNConnected(true);
    emit out->sigQVNBootMode(true);
    emit out->setFirmwareVersionStr(QStringLiteral("1.01.02"));
    QTest::qWait(50);
    auto* page = window.findChild<FirmwareWidget*>(QStringLiteral("mFirmware"));
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("mLoadButton")), Qt::LeftButton);
    // No device takes it: the image stays held for "Update".
    out->abortTransfer(QStringLiteral("not sent: a picture"));
    QTest::qWait(50);
    return save(window, dir, QStringLiteral("window-firmware"));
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
            // Texts and numbers both, as on a desktop in that language.
            QLocale::setDefault(QLocale(args[i + 1]));
            Translations::install(QLocale(args[i + 1]));
        } else if (args[i] == QLatin1String("--font-size")) {
            QFont font = QApplication::font();
            font.setPointSize(args[i + 1].toInt());
            QApplication::setFont(font);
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
    ok &= shootFirmwarePage(dir);
    {
        TempoWidget page;
        ok &= save(page, dir, QStringLiteral("tempo-page"));
    }
    {
        FirmwareWidget page;
        ok &= save(page, dir, QStringLiteral("firmware-page"));
    }
    {
        // A song dropped on slot 3, not yet synced, with a count-in of 2.
        TempoWidget page;
        auto* row = page.findChild<TempoSlotWidget*>(QStringLiteral("slot3"));
        page.slotSet()->fill(row->slotID(), songMap(), QStringLiteral("Opener"));
        row->setMarked(true);
        row->setCountInAndLoop(0x02);
        page.show();
        ok &= save(*TempoSlotView::showFor(row), dir, QStringLiteral("slot-view"));
    }
    ok &= renameFieldShot(dir);
    ok &= rowStatesShot(dir);
    ok &= shotSlotViewEditing(dir);
    return ok ? 0 : 1;
}
