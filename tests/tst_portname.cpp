// The names the menus show and the ports the device is found on, for the
// names each back end gives (recorded from ALSA, JACK, a2j, PipeWire's JACK
// and WinMM).
#include "midi/PortName.h"

#include <QTest>

// QFETCH and addColumn carry values in a QVariant, which takes an enum of another library only
// once it is declared as a metatype.
Q_DECLARE_METATYPE(RtMidi::Api)

class PortNameTest : public QObject
{
    Q_OBJECT

private slots:
    void names_data()
    {
        QTest::addColumn<RtMidi::Api>("api");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<uint>("port");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("isDevice");

        const auto alsa = RtMidi::LINUX_ALSA;
        const auto jack = RtMidi::UNIX_JACK;
        QTest::newRow("ALSA USB device") << alsa << "QuavrintSYNC:QuavrintSYNC MIDI 1 24:0" << 1u
                                         << "QuavrintSYNC MIDI 1" << true;
        QTest::newRow("ALSA USB device, other session") << alsa << "QuavrintSYNC:QuavrintSYNC MIDI 1 28:0" << 1u
                                                        << "QuavrintSYNC MIDI 1" << true;
        QTest::newRow("ALSA emulator") << alsa << "QuavrintSYNC:QuavrintSYNC 128:0" << 2u << "QuavrintSYNC" << true;
        QTest::newRow("ALSA through port") << alsa << "Midi Through:Midi Through Port-0 14:0" << 0u
                                           << "Midi Through Port-0" << false;
        QTest::newRow("ALSA port named apart from its client")
            << alsa << "FLUID Synth (1234):Synth input port (1234:0) 130:0" << 3u
            << "FLUID Synth (1234):Synth input port (1234:0)" << false;
        QTest::newRow("ALSA our own input") << alsa << "Quavrint Sync:Quavrint Sync In 129:0" << 4u
                                            << "Quavrint Sync In" << false;
        QTest::newRow("ALSA longer device name") << alsa << "QuavrintSYNC2:QuavrintSYNC2 MIDI 1 25:0" << 1u
                                                 << "QuavrintSYNC2 MIDI 1" << false;
        QTest::newRow("ALSA case differs") << alsa << "quavrintsync:quavrintsync MIDI 1 24:0" << 1u
                                           << "quavrintsync MIDI 1" << false;
        QTest::newRow("JACK emulator input") << jack << "QuavrintSYNC:QuavrintSYNC" << 0u << "QuavrintSYNC" << true;
        QTest::newRow("JACK emulator, both ports on one client") << jack << "QuavrintSYNC:QuavrintSYNC in" << 1u
                                                                 << "QuavrintSYNC in" << true;
        QTest::newRow("JACK emulator output, second client") << jack << "QuavrintSYNC-01:QuavrintSYNC" << 0u
                                                             << "QuavrintSYNC" << true;
        QTest::newRow("JACK third client") << jack << "QuavrintSYNC-02:QuavrintSYNC" << 1u << "QuavrintSYNC" << true;
        QTest::newRow("JACK system port") << jack << "system:midi_capture_1" << 0u << "system:midi_capture_1"
                                          << false;
        QTest::newRow("JACK our own output") << jack << "Quavrint Sync Out:Quavrint Sync Out" << 1u
                                             << "Quavrint Sync Out" << false;
        QTest::newRow("JACK a2j bridge of the USB device")
            << jack << "a2j:QuavrintSYNC [24] (capture): QuavrintSYNC MIDI 1" << 0u << "QuavrintSYNC MIDI 1"
            << true;
        QTest::newRow("JACK a2j bridge, playback") << jack << "a2j:QuavrintSYNC [24] (playback): QuavrintSYNC MIDI 1"
                                                   << 0u << "QuavrintSYNC MIDI 1" << true;
        QTest::newRow("JACK a2j through port") << jack << "a2j:Midi Through [14] (capture): Midi Through Port-0"
                                               << 0u << "Midi Through Port-0" << false;
        QTest::newRow("PipeWire bridge of the USB device")
            << jack << "Midi-Bridge:QuavrintSYNC:(capture_0) QuavrintSYNC MIDI 1" << 0u << "QuavrintSYNC MIDI 1"
            << true;
        QTest::newRow("PipeWire bridge, playback")
            << jack << "Midi-Bridge:QuavrintSYNC:(playback_0) QuavrintSYNC MIDI 1" << 2u << "QuavrintSYNC MIDI 1"
            << true;
        QTest::newRow("PipeWire bridge with the client's number")
            << jack << "Midi-Bridge:QuavrintSYNC 24:(capture_0) QuavrintSYNC MIDI 1" << 0u << "QuavrintSYNC MIDI 1"
            << true;
        QTest::newRow("PipeWire bridge, playback, other session")
            << jack << "Midi-Bridge:QuavrintSYNC 28:(playback_0) QuavrintSYNC MIDI 1" << 1u << "QuavrintSYNC MIDI 1"
            << true;
        QTest::newRow("PipeWire bridge, second port of the device")
            << jack << "Midi-Bridge:QuavrintSYNC 24:(capture_1) QuavrintSYNC MIDI 2" << 1u << "QuavrintSYNC MIDI 2"
            << true;
        QTest::newRow("PipeWire through port") << jack << "Midi-Bridge:Midi Through 14:(capture_0) Midi Through Port-0"
                                               << 0u << "Midi Through Port-0" << false;
        QTest::newRow("PipeWire port named apart from its client")
            << jack << "Midi-Bridge:FLUID Synth (1234) 130:(playback_0) Synth input port (1234:0)" << 3u
            << "FLUID Synth (1234):Synth input port (1234:0)" << false;
        QTest::newRow("PipeWire longer device name")
            << jack << "Midi-Bridge:QuavrintSYNC2 25:(capture_0) QuavrintSYNC2 MIDI 1" << 1u << "QuavrintSYNC2 MIDI 1"
            << false;
        QTest::newRow("PipeWire bridge's port of another form, as it is")
            << jack << "Midi-Bridge:QuavrintSYNC MIDI 1" << 0u << "Midi-Bridge:QuavrintSYNC MIDI 1" << false;
        QTest::newRow("WinMM device") << RtMidi::WINDOWS_MM << "QuavrintSYNC 1" << 1u << "QuavrintSYNC" << true;
        QTest::newRow("WinMM name ending in another number") << RtMidi::WINDOWS_MM << "USB MIDI 2 0" << 0u
                                                             << "USB MIDI 2" << false;
        QTest::newRow("CoreMIDI device") << RtMidi::MACOSX_CORE << "QuavrintSYNC" << 0u << "QuavrintSYNC" << true;
        QTest::newRow("unreadable name") << jack << "" << 0u << "" << false;
    }

    void names()
    {
        QFETCH(RtMidi::Api, api);
        QFETCH(QString, raw);
        QFETCH(uint, port);
        QFETCH(QString, shown);
        QFETCH(bool, isDevice);

        QCOMPARE(PortName::shown(api, raw, port), shown);
        QCOMPARE(PortName::belongsTo(api, raw, port, PortName::kDevice), isDevice);
    }

    // What openPortsByName is given is compared whole: a name the menus show
    // finds its own port too.
    void anyShownNameFindsItsPort()
    {
        QVERIFY(PortName::belongsTo(RtMidi::LINUX_ALSA, "Midi Through:Midi Through Port-0 14:0", 0,
                                    "Midi Through Port-0"));
        QVERIFY(!PortName::belongsTo(RtMidi::LINUX_ALSA, "Midi Through:Midi Through Port-0 14:0", 0, "Midi"));
        QCOMPARE(PortName::device(RtMidi::UNIX_JACK, "QuavrintSYNC-01:QuavrintSYNC", 0), QString("QuavrintSYNC"));
        QCOMPARE(PortName::device(RtMidi::UNIX_JACK, "Midi-Bridge:QuavrintSYNC 24:(capture_0) QuavrintSYNC MIDI 1", 0),
                 QString("QuavrintSYNC"));
    }
};

// Only strings are worked on, so not even an application object is made.
QTEST_APPLESS_MAIN(PortNameTest)
#include "tst_portname.moc"
