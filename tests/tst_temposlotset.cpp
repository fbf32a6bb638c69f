// The slot set on its own: what marks it unsaved against the kept copy, the
// signal per changed slot, the image it writes and reads back, and the name
// a slot is shown by.
#include "support/TempoFiles.h"
#include "tempo/TempoMapStore.h"
#include "tempo/TempoSlotSet.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const TempoMapItem kFourFour = TempoMapItems::pack(0x42, 8, 12000);
const TempoMapItem kSlower = TempoMapItems::pack(0x42, 8, 10000);
const TempoMapItem kWaltz = TempoMapItems::pack(0x63, 2, 9000);

QList<int> indexes(const QSignalSpy& spy)
{
    QList<int> changed;
    for (const QList<QVariant>& arguments : spy)
        changed << arguments.at(0).toInt();
    return changed;
}

QList<int> unsavedSlots(const TempoSlotSet& set)
{
    QList<int> unsaved;
    for (int i = 0; i < TempoSlotSet::kSlotCount; ++i)
        if (set.isUnsaved(i))
            unsaved << i;
    return unsaved;
}

} // namespace

class TempoSlotSetTest : public QObject
{
    Q_OBJECT

private slots:
    // From a kept set with slot 3 filled ("Song", count-in 8, loop): what
    // each change announces, and which slots then differ from the copy.
    void changesAgainstTheKeptCopy_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QList<int>>("announced");
        QTest::addColumn<QList<int>>("unsaved");
        QTest::newRow("another map") << "map" << QList<int>{2} << QList<int>{2};
        QTest::newRow("another name") << "name" << QList<int>{2} << QList<int>{2};
        QTest::newRow("another count-in") << "count-in" << QList<int>{2} << QList<int>{2};
        QTest::newRow("loop off") << "loop" << QList<int>{2} << QList<int>{2};
        QTest::newRow("Delete") << "clear" << QList<int>{2} << QList<int>{2};
        QTest::newRow("Clear All") << "clear all" << QList<int>{2} << QList<int>{2};
        QTest::newRow("a count-in on an empty slot") << "empty count-in" << QList<int>{6} << QList<int>{6};
        QTest::newRow("two slots swapped") << "swap" << QList<int>{2, 5} << QList<int>{2, 5};
        QTest::newRow("the same map again") << "same map" << QList<int>{} << QList<int>{};
        QTest::newRow("a name that stores the same 16 bytes") << "long name" << QList<int>{} << QList<int>{};
        QTest::newRow("count-in 9 stores 8") << "count-in 9" << QList<int>{} << QList<int>{};
        QTest::newRow("a name for an empty slot") << "empty name" << QList<int>{} << QList<int>{};
        QTest::newRow("only the source file") << "source" << QList<int>{2} << QList<int>{};
        QTest::newRow("a change and back") << "and back" << QList<int>{2, 2} << QList<int>{};
        QTest::newRow("no such slot") << "slot 10" << QList<int>{} << QList<int>{};
        QTest::newRow("eight slots for nine") << "eight" << QList<int>{} << QList<int>{};
    }
    void changesAgainstTheKeptCopy()
    {
        QFETCH(QString, change);
        QFETCH(QList<int>, announced);
        QFETCH(QList<int>, unsaved);
        TempoSlotSet set;
        set.fill(2, {kFourFour, kSlower}, QStringLiteral("Sixteen bytes ok"), QStringLiteral("/songs/a.mid"));
        set.setCountIn(2, 8);
        set.setLoop(2, true);
        set.markKept();
        QVERIFY(!set.hasUnsavedChanges());
        QSignalSpy spy(&set, &TempoSlotSet::slotChanged);

        if (change == "map")
            set.setMap(2, {kWaltz});
        else if (change == "name")
            set.setName(2, QStringLiteral("Encore"));
        else if (change == "count-in")
            set.setCountIn(2, 3);
        else if (change == "loop")
            set.setLoop(2, false);
        else if (change == "clear")
            set.clearSlot(2);
        else if (change == "clear all")
            set.clearAll();
        else if (change == "empty count-in")
            set.setCountIn(6, 2);
        else if (change == "swap") {
            QVector<TempoSlot> moved = set.all();
            std::swap(moved[2], moved[5]);
            set.replaceAll(moved);
        } else if (change == "same map")
            set.setMap(2, {kFourFour, kSlower});
        else if (change == "long name")
            set.setName(2, QStringLiteral("Sixteen bytes ok, and then some more"));
        else if (change == "count-in 9")
            set.setCountIn(2, 9);
        else if (change == "empty name")
            set.setName(4, QStringLiteral("Nothing here"));
        else if (change == "source") {
            TempoSlot moved = set.slot(2);
            moved.sourceFile = QStringLiteral("/elsewhere/a.mid");
            set.setSlot(2, moved);
        } else if (change == "and back") {
            set.setLoop(2, false);
            set.setLoop(2, true);
        } else if (change == "slot 10")
            set.setMap(9, {kWaltz});
        else if (change == "eight")
            set.replaceAll(QVector<TempoSlot>(8));

        QCOMPARE(indexes(spy), announced);
        QCOMPARE(unsavedSlots(set), unsaved);
        QCOMPARE(set.hasUnsavedChanges(), !unsaved.isEmpty());
        // What the slots now hold becomes the copy.
        set.markKept();
        QVERIFY(!set.hasUnsavedChanges());
    }

    // A Sync keeps what it sent, even when the rows changed meanwhile.
    void keptAsSent()
    {
        TempoSlotSet set;
        set.fill(0, {kWaltz}, QStringLiteral("Sent"));
        const QVector<TempoSlot> sent = set.all();
        set.setCountIn(0, 4);
        set.markKept(sent);
        QCOMPARE(unsavedSlots(set), QList<int>{0});
        QCOMPARE(set.kept().at(0).name, TempoMapStore::nameField(QStringLiteral("Sent")));
    }

    // The set written into a store is the golden image byte for byte, and
    // read back it holds what it held, without source files.
    void storeRoundTrip()
    {
        TempoSlotSet set;
        set.fill(0, {kFourFour, kSlower}, QStringLiteral("Song One"), QStringLiteral("/songs/Song One.mid"));
        set.setCountIn(0, 2);
        set.setLoop(0, true);
        set.fill(2, {kWaltz}, QStringLiteral("Waltz"));

        QTemporaryDir dir;
        const QString path = dir.filePath("set.qvn");
        TempoMapStore written;
        set.writeTo(written);
        QVERIFY(written.saveToFile(path));
        QFile file(path);
        QFile golden(QString::fromLocal8Bit(qgetenv("QVN_TEST_DATA")) + "/store/example-236.qvn");
        QVERIFY(file.open(QIODevice::ReadOnly) && golden.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), golden.readAll());

        TempoMapStore loaded;
        QVERIFY(loaded.loadFromFile(path));
        TempoSlotSet back;
        QSignalSpy spy(&back, &TempoSlotSet::slotChanged);
        QVERIFY(back.readFrom(loaded));
        QCOMPARE(indexes(spy), (QList<int>{0, 2}));
        QVERIFY(back.holdsSameAs(set.all()));
        QVERIFY(back.slot(0).sourceFile.isEmpty());
        QCOMPARE(back.slot(5).name, TempoSlot::emptyName());
    }

    // A version-1 image carries no count-in or loop: the set keeps its own.
    // A store without an image changes nothing.
    void readingImages_data()
    {
        const auto stored = TempoFiles::nineSlots({{1, TempoFiles::record({kWaltz}, "Stored", true, 5)}});
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("countIn");
        QTest::addColumn<bool>("loop");
        QTest::newRow("version 2") << TempoFiles::image(stored) << true << 5 << true;
        QTest::newRow("version 1") << TempoFiles::legacyImage(stored) << true << 1 << false;
        QTest::newRow("no image") << QByteArray("QVN\x07", 4) << false << 1 << false;
    }
    void readingImages()
    {
        QFETCH(QByteArray, image);
        QFETCH(bool, taken);
        QFETCH(int, countIn);
        QFETCH(bool, loop);
        TempoSlotSet set;
        set.fill(1, {kFourFour}, QStringLiteral("Mine"));
        set.setCountIn(1, 1);
        TempoMapStore store;
        store.loadFromReceived(reinterpret_cast<const std::uint8_t*>(image.constData()), image.size());
        QCOMPARE(set.readFrom(store), taken);
        QCOMPARE(set.slot(1).map, taken ? TempoMap{kWaltz} : TempoMap{kFourFour});
        QCOMPARE(set.slot(1).nameText(), taken ? QStringLiteral("Stored") : QStringLiteral("Mine"));
        QCOMPARE(set.slot(1).countIn, countIn);
        QCOMPARE(set.slot(1).loop, loop);
    }

    // A MIDI file's base name is shown whole while the stored name is its
    // first 16 bytes; otherwise the stored name is all there is.
    void title_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("a short file name") << "/songs/Intro.mid" << "Intro" << "Intro";
        QTest::newRow("a long file name, whole")
            << "/songs/A very long name of a song.mid" << "A very long name of a song" << "A very long name of a song";
        QTest::newRow("outside Latin-1, whole") << QStringLiteral("/songs/Lied \u65E5\u672C.mid")
                                                << QStringLiteral("Lied \u65E5\u672C")
                                                << QStringLiteral("Lied \u65E5\u672C");
        QTest::newRow("renamed") << "/songs/A very long name of a song.mid" << "Opener" << "Opener";
        QTest::newRow("from the device or a backup") << "" << "A very long name of a song" << "A very long name";
    }
    void title()
    {
        QFETCH(QString, source);
        QFETCH(QString, name);
        QFETCH(QString, title);
        TempoSlotSet set;
        set.fill(0, {kWaltz}, name, source);
        QCOMPARE(set.slot(0).title(), title);
    }

    // A move shifts the slots between, each with its count-in and loop, and
    // announces only the slots that changed, as one action.
    void move_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("order"); // the slots' names top down, - for empty
        QTest::addColumn<QList<int>>("announced");
        QTest::newRow("down over two") << 0 << 3 << "B--A-----" << QList<int>{0, 1, 3};
        QTest::newRow("up over one") << 2 << 0 << "-AB------" << QList<int>{0, 1, 2};
        QTest::newRow("an empty slot down past an empty one") << 2 << 4 << "AB-------" << QList<int>{};
        QTest::newRow("onto itself") << 1 << 1 << "AB-------" << QList<int>{};
        QTest::newRow("beyond the last") << 0 << 9 << "AB-------" << QList<int>{};
    }
    void move()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, order);
        QFETCH(QList<int>, announced);
        TempoSlotSet set;
        set.fill(0, {kFourFour}, QStringLiteral("A"));
        set.setCountIn(0, 3);
        set.fill(1, {kWaltz}, QStringLiteral("B"));
        set.setLoop(1, true);
        QSignalSpy changed(&set, &TempoSlotSet::slotChanged);
        QSignalSpy ended(&set, &TempoSlotSet::actionEnded);
        set.move(from, to);
        QString names;
        for (const TempoSlot& slot : set.all())
            names += slot.isEmpty() ? QStringLiteral("-") : slot.nameText();
        QCOMPARE(names, order);
        QCOMPARE(indexes(changed), announced);
        for (const TempoSlot& slot : set.all()) {
            QCOMPARE(slot.countIn, slot.nameText() == "A" ? 3 : 0);
            QCOMPARE(slot.loop, slot.nameText() == "B");
        }
        QCOMPARE(ended.size(), from == to || to > 8 ? 0 : 1);
    }

    // Nested actions are one: the outermost that names it names it, and it
    // ends once, with the merging its name came with.
    void nestedActions()
    {
        TempoSlotSet set;
        QSignalSpy ended(&set, &TempoSlotSet::actionEnded);
        {
            const TempoSlotSet::Action outer(&set, QString());
            {
                const TempoSlotSet::Action named(&set, QStringLiteral("Change Count-in"), TempoSlotSet::Action::Merge);
                const TempoSlotSet::Action inner(&set, QStringLiteral("Inner"));
                set.setCountIn(0, 2);
                QVERIFY(set.isInAction());
            }
            set.clearAll();
            QVERIFY(ended.isEmpty());
        }
        QVERIFY(!set.isInAction());
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended[0], (QList<QVariant>{QStringLiteral("Change Count-in"), true}));
    }
};

QTEST_MAIN(TempoSlotSetTest)
#include "tst_temposlotset.moc"
