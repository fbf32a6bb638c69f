// Uploads over the in-process link to a device slower than the page
// time-out, which answers every copy of a page it got, late (the answers
// carry no page number, so each belongs to the page of the copies sent), and
// to a device that sends a download page unasked before every answer.
#include "support/UploadChecks.h"

#include "midi/MIDICommsFactory.h"

#include <QTest>

class LateDeviceTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { MIDICommsFactory::setMaker({}); }

    void answersBelongToTheirPage_data()
    {
        UploadChecks::addColumns();
        const auto link = EmulatedDevice::Transport::InProcess;
        for (const bool firmware : {true, false})
            for (const int delay : {2200, 3500})
                UploadChecks::addRow(link, firmware, delay);
        UploadChecks::addRow(link, true, 2200, 2);
        UploadChecks::addRow(link, false, 2200, 1);
        UploadChecks::addRow(link, true, 0, -1, true);
        UploadChecks::addRow(link, false, 0, 1, true);
    }
    void answersBelongToTheirPage() { UploadChecks::upload(); }
};

QTEST_GUILESS_MAIN(LateDeviceTest)
#include "tst_latedevice.moc"
