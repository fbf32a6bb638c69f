// Two devices attached at once: their ports paired by client, their names
// told apart.
#include "device/DeviceList.h"

#include <QTest>

using DeviceList::Device;
using DeviceList::Port;

Q_DECLARE_METATYPE(QVector<Port>)

namespace {

// "raw|shown" for a device port, "!raw" for another one.
QVector<Port> ports(const QStringList& lines)
{
    QVector<Port> list;
    for (const QString& line : lines) {
        Port port;
        port.index = int(list.size());
        port.device = !line.startsWith(QLatin1Char('!'));
        const QStringList parts = line.mid(port.device ? 0 : 1).split(QLatin1Char('|'));
        port.raw = parts.value(0);
        port.shown = parts.value(1, port.raw);
        list << port;
    }
    return list;
}

QStringList described(const QVector<Device>& devices)
{
    QStringList lines;
    for (int i = 0; i < devices.size(); ++i)
        lines << QStringLiteral("%1 %2>%3 [%4]")
                     .arg(DeviceList::describe(devices[i], i + 1))
                     .arg(devices[i].input)
                     .arg(devices[i].output)
                     .arg(devices[i].key);
    return lines;
}

} // namespace

class DeviceListTest : public QObject
{
    Q_OBJECT

private slots:
    void clientOf_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("client");
        QTest::newRow("jack") << "QuavrintSYNC:QuavrintSYNC out" << "QuavrintSYNC";
        QTest::newRow("jack, second client") << "QuavrintSYNC-01:QuavrintSYNC in" << "QuavrintSYNC-01";
        QTest::newRow("alsa") << "QuavrintSYNC:QuavrintSYNC MIDI 1 24:0" << "QuavrintSYNC 24";
        QTest::newRow("alsa, second client") << "QuavrintSYNC:QuavrintSYNC MIDI 1 28:0" << "QuavrintSYNC 28";
        QTest::newRow("a2j") << "a2j:QuavrintSYNC [24] (capture): QuavrintSYNC MIDI 1" << "QuavrintSYNC [24]";
        QTest::newRow("a2j playback") << "a2j:QuavrintSYNC [24] (playback): QuavrintSYNC MIDI 1"
                                      << "QuavrintSYNC [24]";
        QTest::newRow("pipewire") << "Midi-Bridge:QuavrintSYNC:(capture_0) QuavrintSYNC MIDI 1" << "QuavrintSYNC";
        QTest::newRow("pipewire, numbered") << "Midi-Bridge:QuavrintSYNC 24:(playback_0) QuavrintSYNC MIDI 1"
                                            << "QuavrintSYNC 24";
        QTest::newRow("winmm") << "QuavrintSYNC 1" << "";
    }
    void clientOf()
    {
        QFETCH(QString, raw);
        QFETCH(QString, client);
        QCOMPARE(DeviceList::clientOf(raw), client);
    }

    void pair_data()
    {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QStringList>("outputs");
        QTest::addColumn<QStringList>("devices");
        QTest::newRow("one device keeps its shown names")
            << QStringList{"!system:capture_1", "QuavrintSYNC:QuavrintSYNC out|QuavrintSYNC out"}
            << QStringList{"QuavrintSYNC:QuavrintSYNC in|QuavrintSYNC in"}
            << QStringList{"1: QuavrintSYNC out / QuavrintSYNC in 1>0 [QuavrintSYNC]"};
        QTest::newRow("two on jack read by their client")
            << QStringList{"QuavrintSYNC:QuavrintSYNC out|QuavrintSYNC out",
                           "QuavrintSYNC-01:QuavrintSYNC out|QuavrintSYNC out"}
            << QStringList{"QuavrintSYNC-01:QuavrintSYNC in|QuavrintSYNC in",
                           "QuavrintSYNC:QuavrintSYNC in|QuavrintSYNC in"}
            << QStringList{"1: QuavrintSYNC:QuavrintSYNC out / QuavrintSYNC:QuavrintSYNC in 0>1 [QuavrintSYNC]",
                           "2: QuavrintSYNC-01:QuavrintSYNC out / QuavrintSYNC-01:QuavrintSYNC in 1>0 "
                           "[QuavrintSYNC-01]"};
        QTest::newRow("two on alsa by client number")
            << QStringList{"QuavrintSYNC:QuavrintSYNC MIDI 1 28:0|QuavrintSYNC MIDI 1",
                           "QuavrintSYNC:QuavrintSYNC MIDI 1 24:0|QuavrintSYNC MIDI 1"}
            << QStringList{"QuavrintSYNC:QuavrintSYNC MIDI 1 24:0|QuavrintSYNC MIDI 1",
                           "QuavrintSYNC:QuavrintSYNC MIDI 1 28:0|QuavrintSYNC MIDI 1"}
            << QStringList{"1: QuavrintSYNC:QuavrintSYNC MIDI 1 28:0 / QuavrintSYNC:QuavrintSYNC MIDI 1 28:0 0>1 "
                           "[QuavrintSYNC 28]",
                           "2: QuavrintSYNC:QuavrintSYNC MIDI 1 24:0 / QuavrintSYNC:QuavrintSYNC MIDI 1 24:0 1>0 "
                           "[QuavrintSYNC 24]"};
        QTest::newRow("no clients: in listing order")
            << QStringList{"QuavrintSYNC 0|QuavrintSYNC", "QuavrintSYNC 1|QuavrintSYNC"}
            << QStringList{"!Synth 0", "QuavrintSYNC 1|QuavrintSYNC", "QuavrintSYNC 2|QuavrintSYNC"}
            << QStringList{"1: QuavrintSYNC 0 / QuavrintSYNC 1 0>1 []", "2: QuavrintSYNC 1 / QuavrintSYNC 2 1>2 []"};
        QTest::newRow("a device without an output is none")
            << QStringList{"QuavrintSYNC:QuavrintSYNC out|QuavrintSYNC out",
                           "QuavrintSYNC-01:QuavrintSYNC out|QuavrintSYNC out"}
            << QStringList{"QuavrintSYNC-01:QuavrintSYNC in|QuavrintSYNC in"}
            << QStringList{"1: QuavrintSYNC-01:QuavrintSYNC out / QuavrintSYNC in 1>0 [QuavrintSYNC-01]"};
        QTest::newRow("none") << QStringList{"!Synth"} << QStringList{"!Synth"} << QStringList{};
    }
    void pair()
    {
        QFETCH(QStringList, inputs);
        QFETCH(QStringList, outputs);
        QFETCH(QStringList, devices);
        QCOMPARE(described(DeviceList::pair(ports(inputs), ports(outputs))), devices);
    }
};

QTEST_GUILESS_MAIN(DeviceListTest)
#include "tst_devicelist.moc"
