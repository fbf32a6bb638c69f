// Two emulated devices on one JACK server ("QuavrintSYNC" and the server's
// "QuavrintSYNC-01"): qvn lists both and tells them apart, every device
// command takes --device N and refuses to guess without it, each device
// keeps what was synced to it; the window shows which one it is connected
// to and switches, asking first when its rows hold unsaved changes.

#include "app/QuavrintSync.h"
#include "device/DeviceSession.h"
#include "support/EmulatorProcess.h"
#include "support/JackServer.h"
#include "support/QvnFixtures.h"
#include "support/QvnProcess.h"
#include "support/ScriptedDialogs.h"
#include "tempo/TempoSlotSet.h"
#include "tempo/TempoWidget.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace QvnFixtures;

namespace {

// Slot 1 only: one run of `bars` bars 4/4 at 120 BPM, named `name`.
QByteArray setOf(const QByteArray& name, int bars)
{
    return imageV2({entry(0, 4, name, 0)}, QByteArray("\x42", 1) + char(bars) + QByteArray("\xE0\x2E", 2));
}

QvnRun qvn(const QStringList& arguments)
{
    const QvnRun run = QvnProcess::run(arguments);
    if (run.exitCode != 0)
        qInfo().noquote() << "qvn" << arguments.join(' ') << "exited with" << run.exitCode << ":" << run.err;
    return run;
}

QJsonArray devicesListed()
{
    return QvnProcess::json(QvnProcess::run({"ports", "--json"}).out).value("devices").toArray();
}

} // namespace

class TestTwoDevices : public QObject
{
    Q_OBJECT

    QTemporaryDir mFiles;
    JackServer mJack;
    std::unique_ptr<EmulatorProcess> mFirst;
    std::unique_ptr<EmulatorProcess> mSecond;

    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile file(mFiles.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qWarning() << "cannot write" << file.fileName();
        return file.fileName();
    }
    QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mFiles.isValid());
        QVERIFY2(mJack.start(), qPrintable(mJack.output()));
        mFirst = std::make_unique<EmulatorProcess>();
        QVERIFY2(mFirst->start({"--tempomap", write("first.qvn", setOf("First", 4))}), qPrintable(mFirst->output()));
        QTRY_COMPARE_WITH_TIMEOUT(devicesListed().size(), 1, 15000);
        mSecond = std::make_unique<EmulatorProcess>();
        QVERIFY2(mSecond->start({"--tempomap", write("second.qvn", setOf("Second", 8))}),
                 qPrintable(mSecond->output()));
        QTRY_COMPARE_WITH_TIMEOUT(devicesListed().size(), 2, 15000);
        // The second says which name the server gave it.
        QVERIFY2(mSecond->output().contains("serving as \"QuavrintSYNC-01\""), qPrintable(mSecond->output()));
    }
    void cleanupTestCase()
    {
        mSecond.reset();
        mFirst.reset();
        mJack.stop();
    }

    void portsListBothDevicesApart()
    {
        const QJsonArray devices = devicesListed();
        QCOMPARE(devices.size(), 2);
        QStringList names;
        for (int i = 0; i < 2; ++i) {
            const QJsonObject device = devices[i].toObject();
            QCOMPARE(device.value("index").toInt(), i + 1);
            names << device.value("input").toString() << device.value("output").toString();
        }
        // Each port reads by its client; no two alike.
        QCOMPARE(names, (QStringList{"QuavrintSYNC:QuavrintSYNC out", "QuavrintSYNC:QuavrintSYNC in",
                                     "QuavrintSYNC-01:QuavrintSYNC out", "QuavrintSYNC-01:QuavrintSYNC in"}));

        const QStringList lines = QvnProcess::lines(qvn({"ports"}).out);
        QVERIFY2(lines.contains("  0 QuavrintSYNC:QuavrintSYNC out (device)"), qPrintable(lines.join('\n')));
        const int heading = int(lines.indexOf("Devices:"));
        QVERIFY(heading > 0);
        QCOMPARE(lines.mid(heading + 1),
                 (QStringList{"  1 in: QuavrintSYNC:QuavrintSYNC out, out: QuavrintSYNC:QuavrintSYNC in",
                              "  2 in: QuavrintSYNC-01:QuavrintSYNC out, out: QuavrintSYNC-01:QuavrintSYNC in"}));
    }

    void commandsRefuseToGuess_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("why");
        const QString two = "qvn %1: 2 devices are attached: choose one with --device N";
        QTest::newRow("info") << QStringList{"info"} << two.arg("info");
        QTest::newRow("backup") << QStringList{"backup", "-o", "never.qvn"} << two.arg("backup");
        QTest::newRow("sync") << QStringList{"sync", mFiles.filePath("first.qvn")} << two.arg("sync");
        QTest::newRow("clear") << QStringList{"clear", "--yes"} << two.arg("clear");
        QTest::newRow("no device 3") << QStringList{"info", "--device", "3"}
                                     << QString("qvn info: there is no device 3");
        QTest::newRow("not a number") << QStringList{"info", "--device", "one"}
                                      << QString("qvn info: there is no device one");
    }
    void commandsRefuseToGuess()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, why);
        const QvnRun run = QvnProcess::run(arguments);
        QCOMPARE(run.exitCode, 2);
        const QStringList lines = QvnProcess::lines(run.err);
        QCOMPARE(lines.value(0), why);
        QVERIFY2(lines.contains("  2 in: QuavrintSYNC-01:QuavrintSYNC out, out: QuavrintSYNC-01:QuavrintSYNC in"),
                 qPrintable(run.err));
        // Nothing reached either device, and nothing was written.
        QVERIFY(!QFile::exists("never.qvn"));
        QCOMPARE(mFirst->tempoMapImage(), setOf("First", 4));
        QCOMPARE(mSecond->tempoMapImage(), setOf("Second", 8));
        QVERIFY(mFirst->receivedMessages().isEmpty());
        QVERIFY(mSecond->receivedMessages().isEmpty());
    }

    void eachDeviceKeepsWhatWasSyncedToIt()
    {
        const QByteArray one = setOf("Alpha", 12);
        const QByteArray two = setOf("Beta", 16);
        QCOMPARE(qvn({"sync", write("one.qvn", one), "--device", "1"}).exitCode, 0);
        QCOMPARE(qvn({"sync", write("two.qvn", two), "--device", "2"}).exitCode, 0);
        QCOMPARE(mFirst->tempoMapImage().toHex(' '), one.toHex(' '));
        QCOMPARE(mSecond->tempoMapImage().toHex(' '), two.toHex(' '));

        QCOMPARE(qvn({"backup", "-o", mFiles.filePath("back1.qvn"), "--device", "1"}).exitCode, 0);
        QCOMPARE(qvn({"backup", "-o", mFiles.filePath("back2.qvn"), "--device", "2"}).exitCode, 0);
        QCOMPARE(read(mFiles.filePath("back1.qvn")).toHex(' '), one.toHex(' '));
        QCOMPARE(read(mFiles.filePath("back2.qvn")).toHex(' '), two.toHex(' '));
    }

    void theWindowSwitchesDevices()
    {
        const QByteArray one = setOf("Alpha", 12);
        const QByteArray two = setOf("Beta", 16);
        ScriptedDialogs dialogs;
        QuavrintSync window;
        window.show();
        TempoSlotSet* set = window.findChild<TempoWidget*>("mTempo")->slotSet();
        auto* choice = window.findChild<QComboBox*>("mDeviceChoice");
        QVERIFY(choice);
        QTRY_VERIFY_WITH_TIMEOUT(window.session().handshakeDone(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(set->slot(0).nameText(), QString("Alpha"), 10000);
        QVERIFY(choice->isVisible());
        QCOMPARE(choice->count(), 2);
        QCOMPARE(choice->currentIndex(), 0);
        QCOMPARE(choice->itemText(0), QString("QuavrintSYNC"));
        QCOMPARE(choice->itemText(1), QString("QuavrintSYNC-01"));

        // Unsaved rows: the switch asks, and Cancel stays.
        set->setCountIn(0, 3);
        dialogs.answerQuestion(false);
        choice->setFocus();
        QTest::keyClick(choice, Qt::Key_Down);
        QCOMPARE(dialogs.texts().size(), 1);
        QVERIFY2(dialogs.texts().first().startsWith("The tempo map rows hold changes"), qPrintable(dialogs.texts().first()));
        QCOMPARE(choice->currentIndex(), 0);
        QCOMPARE(window.session().currentDevice(), 0);

        // Without unsaved rows it switches, and the second device's maps come.
        set->setCountIn(0, 0);
        QVERIFY(!set->hasUnsavedChanges());
        QTest::keyClick(choice, Qt::Key_Down);
        QTRY_COMPARE_WITH_TIMEOUT(window.session().currentDevice(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(window.session().handshakeDone(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(set->slot(0).nameText(), QString("Beta"), 10000);
        QCOMPARE(choice->currentIndex(), 1);
        QCOMPARE(dialogs.texts().size(), 1);
        QCOMPARE(mFirst->tempoMapImage(), one);
        QCOMPARE(mSecond->tempoMapImage(), two);
    }
};

QTEST_MAIN(TestTwoDevices)
#include "tst_twodevices.moc"
