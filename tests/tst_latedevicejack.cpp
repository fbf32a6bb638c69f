// The late and the unasking device of tst_latedevice as quavrint-emulator on
// a JACK server: a few of its cases over the real transport.
#include "support/EmulatedDevice.h"
#include "support/UploadChecks.h"

#include <QTest>

class LateDeviceJackTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { EmulatedDevice::stopJack(); }

    void answersBelongToTheirPage_data()
    {
        UploadChecks::addColumns();
        const auto jack = EmulatedDevice::Transport::Jack;
        UploadChecks::addRow(jack, false, 2200);
        UploadChecks::addRow(jack, true, 3500);
        UploadChecks::addRow(jack, true, 2200, 2);
        UploadChecks::addRow(jack, true, 0, -1, true);
    }
    void answersBelongToTheirPage() { UploadChecks::upload(); }
};

QTEST_GUILESS_MAIN(LateDeviceJackTest)
#include "tst_latedevicejack.moc"
