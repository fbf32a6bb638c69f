// Real MIDI files from a Debian package: each converts without a read error,
// and the reader finds in track 0 the same tempo and time-signature events,
// at the same ticks, as an independent reader (python3-mido) does.
#include "support/LogCapture.h"
#include "tempo/MidiFileIn.h"
#include "tempo/TempoConversion.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

namespace {

// openttd-openmsx; QVN_REAL_MIDI_DIR names another folder.
QString midiFolder()
{
    // An empty variable counts as unset.
    const QString folder = qEnvironmentVariable("QVN_REAL_MIDI_DIR");
    return folder.isEmpty() ? QStringLiteral("/usr/share/games/openttd/baseset/openmsx") : folder;
}

// Track 0's tempo and time-signature events as the reader hands them out.
QJsonArray track0Events(const QString& path)
{
    MidiFileIn reader(path);
    QJsonArray events;
    QByteArray event;
    qint64 tick = 0;
    for (;;) {
        // Each call returns the ticks since the previous event, so the running sum is the absolute
        // tick. Events that are not recorded must be added as well, or later ones would come out
        // too early.
        tick += reader.getNextEvent(event, 0);
        if (event.isEmpty())
            return events;
        // Plain char may be signed, and then 0xFF would never match.
        const auto* e = reinterpret_cast<const std::uint8_t*>(event.constData());
        // The size check comes first, so the indexes stay inside the event. Data bytes 07 A1 20
        // give 500000 microseconds per quarter note; in a time signature, a denominator byte of 3
        // gives 1 << 3 = 8.
        if (event.size() == 6 && e[0] == 0xFF && e[1] == 0x51 && e[2] == 0x03)
            events.append(QJsonArray{tick, "tempo", (e[3] << 16) | (e[4] << 8) | e[5]});
        else if (event.size() == 7 && e[0] == 0xFF && e[1] == 0x58 && e[2] == 0x04)
            events.append(QJsonArray{tick, "timesig", e[3], 1 << e[4], e[5], e[6]});
    }
}

} // namespace

// One run of the independent reader covers the whole folder up front; each file then becomes a
// data row checked against its share of that result.
class RealMidiTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QDir folder(midiFolder());
        for (const QString& name : folder.entryList({"*.mid"}, QDir::Files, QDir::Name))
            mFiles << folder.filePath(name);
        // With an empty folder track0 would have no rows to check and nothing would fail.
        QVERIFY2(mFiles.size() >= 10, qPrintable("no MIDI files in " + folder.path()
                                                     + " (Debian package openttd-openmsx)"));

        QProcess mido;
        mido.start("/usr/bin/python3", QStringList{QFINDTESTDATA("scripts/mido_track0.py")} + mFiles);
        QVERIFY(mido.waitForFinished(120000));
        QVERIFY2(mido.exitCode() == 0, mido.readAllStandardError().constData());
        // The result is keyed by the path exactly as it was passed to the script, and track0 looks
        // it up by that same string.
        mExpected = QJsonDocument::fromJson(mido.readAllStandardOutput()).object();
        // A path without a result would later read as an empty array, which a file with no such
        // events would match.
        QCOMPARE(mExpected.size(), mFiles.size());
    }

    void track0_data()
    {
        QTest::addColumn<QString>("path");
        // mFiles is already filled, since initTestCase runs before the data functions.
        for (const QString& path : mFiles)
            QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
    }
    void track0()
    {
        QFETCH(QString, path);
        // Created before the first read, so the check at the end covers the probe, the event
        // listing and the conversion.
        LogCapture log;
        QVERIFY(probeMidiFile(path));
        QCOMPARE(track0Events(path), mExpected.value(path).toArray());

        TempoMap map;
        QVERIFY(TempoConversion::mapFromFile(path, map));
        QVERIFY(!map.isEmpty());
        QVERIFY(TempoMapItems::repeats(map.first()) > 0);
        QVERIFY(!log.contains("MidiFileIn::getNextEvent: file read error!"));
    }

private:
    QStringList mFiles;
    QJsonObject mExpected;
};

QTEST_GUILESS_MAIN(RealMidiTest)
#include "tst_realmidi.moc"
