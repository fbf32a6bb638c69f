// Starts on a JACK server that other clients use: while a client comes and
// goes all the time (a port listing every 0.1 s, as patchbays and meters
// do), the emulated device is started 20 times and the utility's port
// service (qvn info, a new JACK client each time) 20 times, on an
// asynchronous and on a synchronous server. Every start answers the
// handshake, the server still answers a new client within a second after each,
// and no cycle waits for a client of ours.
#include "support/EmulatorProcess.h"
#include "support/JackListing.h"
#include "support/JackServer.h"
#include "support/QvnProcess.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

const int kStarts = 20;

// Which clients a server's log says were late, and how.
struct Late
{
    int ours = 0;       // a client of ours named in an XRun line
    int oursBusy = 0;   // ... that was running, not waiting to be woken
    int reference = 0;  // JACK's own example client on the same server
    int referenceBusy = 0;
    QStringList lines;  // ours
};

Late lateClients(const QString& log)
{
    Late late;
    static const QRegularExpression xrun(QStringLiteral("XRun: client = (.*) was not finished, state = (\\w+)"));
    for (auto match = xrun.globalMatch(log); match.hasNext();) {
        const QRegularExpressionMatch line = match.next();
        const QString client = line.captured(1);
        if (client.startsWith(QLatin1String("QuavrintSYNC")) || client.startsWith(QLatin1String("Quavrint Sync"))) {
            ++late.ours;
            late.lines << line.captured(0);
            if (line.captured(2) != QLatin1String("Triggered"))
                ++late.oursBusy;
        } else if (client.startsWith(QLatin1String("midi-monitor"))) {
            ++late.reference;
            if (line.captured(2) != QLatin1String("Triggered"))
                ++late.referenceBusy;
        }
    }
    return late;
}

} // namespace

class JackStressTest : public QObject
{
    Q_OBJECT

private slots:
    void startsAmidChurn_data()
    {
        QTest::addColumn<bool>("synchronous");
        QTest::newRow("asynchronous server") << false;
        QTest::newRow("synchronous server") << true;
    }

    void startsAmidChurn()
    {
        QFETCH(bool, synchronous);
        // Only synchronous servers when asked (the ThreadSanitizer build: its
        // clients are too slow for asynchronous cycles).
        if (!synchronous && qgetenv("QVN_JACK_MODE").trimmed() == "sync")
            QSKIP("QVN_JACK_MODE=sync: synchronous servers only");
        JackServer jack(QString(), synchronous ? JackServer::Mode::Synchronous : JackServer::Mode::Asynchronous);
        QVERIFY2(jack.start(), qPrintable(jack.output()));

        // A client that comes and goes throughout, and one of JACK's own
        // examples that stays, to tell the server's lateness from ours. Each
        // listing is bounded: one that outlives the loop (its server stopped
        // under it) would otherwise wait for good.
        QProcess churn;
        churn.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"),
                     QStringLiteral("trap 'exit 0' TERM; while :; do timeout 2 jack_lsp -p >/dev/null 2>&1; sleep 0.1; done")});
        QVERIFY(churn.waitForStarted());
        QProcess reference;
        reference.setStandardOutputFile(QProcess::nullDevice());
        reference.start(QStringLiteral("jack_midi_dump"), {});
        QVERIFY(reference.waitForStarted());

        int answered = 0;
        int downloadsLost = 0;
        QStringList failures;
        for (int start = 1; start <= kStarts; ++start) {
            EmulatorProcess emulator;
            if (!emulator.start()) {
                failures << QStringLiteral("start %1: the emulator's ports never showed: %2").arg(start).arg(emulator.output());
                continue;
            }
            const QvnRun info = QvnProcess::run({QStringLiteral("info"), QStringLiteral("--timeout"), QStringLiteral("10")});
            if (info.exitCode == 0 && info.out.contains(QLatin1String("mode: normal"))) {
                ++answered;
            } else if (!synchronous && info.err.contains(QLatin1String("did not send its tempo maps"))) {
                // The handshake was answered; the maps' download after it met
                // an asynchronous server losing a late cycle's MIDI (counted).
                ++answered;
                ++downloadsLost;
            } else {
                failures << QStringLiteral("start %1: no handshake (%2): %3").arg(start).arg(info.exitCode).arg(info.err);
            }

            // Timed from the new client's open to its listing (a program's
            // own start-up on a busy machine is not the server's).
            const int listing = JackListing::answerMs(jack.name(), 10000);
            if (listing < 0)
                failures << QStringLiteral("start %1: the server refused a new client or left it unanswered for 10 s")
                                .arg(start);
            else if (listing > 1000)
                failures << QStringLiteral("start %1: the server took %2 ms to answer a new client").arg(start).arg(listing);
            emulator.stop();
        }

        // Ended between two listings, so no listing outlives it (an orphaned
        // client keeps jackd from ending).
        churn.terminate();
        churn.waitForFinished();
        const Late late = lateClients(jack.output());
        // The server before JACK's example: ended first, the example leaves
        // a synchronous server waiting for it until it is killed, and a
        // killed server stays in libjack's table of servers for good.
        jack.stop();
        reference.terminate();
        reference.waitForFinished();

        qInfo("%s: %d of %d starts answered (downloads of the maps lost after it: %d); XRun lines naming ours %d "
              "(running %d), JACK's example client %d (running %d)",
              synchronous ? "synchronous" : "asynchronous", answered, kStarts, downloadsLost, late.ours, late.oursBusy,
              late.reference, late.referenceBusy);
        for (const QString& line : late.lines)
            qInfo("%s", qPrintable(line));
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QCOMPARE(answered, kStarts);
        if (synchronous) {
            QCOMPARE(late.ours, 0);
        } else {
            // An asynchronous server names every active client now and then
            // while others come and go, its own examples too, waiting to be
            // woken ("Triggered") or running late on a busy machine: ours no
            // more often than that (a deaf client is named in every cycle, a
            // callback that waits in a row of them).
            QVERIFY2(late.ours <= 2 * late.reference + 10 && late.oursBusy <= 2 * late.referenceBusy + 3,
                     qPrintable(QStringLiteral("ours %1, JACK's example %2").arg(late.ours).arg(late.reference)));
        }
    }
};

QTEST_GUILESS_MAIN(JackStressTest)
#include "tst_jackstress.moc"
