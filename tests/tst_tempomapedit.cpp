// A map edited by hand: what a run may hold, the run operations, a map made
// from a line, and the device's capacity while editing.
#include "app/Translations.h"
#include "tempo/TempoMapEdit.h"

#include <QLocale>

#include <QRegularExpression>
#include <QTest>

#include <functional>

namespace {

// "8:4/4:12000 4:3/4:10000": bars, time signature, tempo in hundredths.
TempoMap mapOf(const QString& text)
{
    TempoMap map;
    for (const QString& run : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList fields = run.split(QRegularExpression(QStringLiteral("[:/]")));
        const int denominator = fields[2].toInt();
        int exponent = 0;
        while ((1 << exponent) < denominator)
            ++exponent;
        map << TempoMapItems::pack(TempoMapItems::timeSignatureByte(std::uint8_t(fields[1].toInt()), std::uint8_t(exponent)),
                                   std::uint8_t(fields[0].toInt()), std::uint16_t(fields[3].toInt()));
    }
    return map;
}

QString textOf(const TempoMap& map)
{
    QStringList runs;
    for (TempoMapItem item : map)
        runs << QStringLiteral("%1:%2/%3:%4")
                    .arg(TempoMapItems::repeats(item))
                    .arg(TempoMapItems::numerator(item))
                    .arg(1 << TempoMapItems::denominatorExponent(item))
                    .arg(TempoMapItems::tempo(item));
    return runs.join(QLatin1Char(' '));
}

typedef std::function<bool(TempoMap&, QString*)> Operation;

} // namespace

Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(TempoMapEdit::Validity)

class TempoMapEditTest : public QObject
{
    Q_OBJECT

private slots:
    // What a time-signature field takes as it is typed: Partial lets the
    // typing go on, Invalid refuses the key.
    void timeSignatureAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TempoMapEdit::Validity>("validity");
        QTest::addColumn<int>("numerator");
        QTest::addColumn<int>("exponent");
        using V = TempoMapEdit::Validity;
        QTest::newRow("4/4") << "4/4" << V::Valid << 4 << 2;
        QTest::newRow("7/8 with blanks") << " 7 / 8 " << V::Valid << 7 << 3;
        QTest::newRow("the largest: 15/32768") << "15/32768" << V::Valid << 15 << 15;
        QTest::newRow("a whole note: 3/1") << "3/1" << V::Valid << 3 << 0;
        QTest::newRow("nothing yet") << "" << V::Partial << 0 << 0;
        QTest::newRow("a numerator") << "12" << V::Partial << 0 << 0;
        QTest::newRow("a slash") << "6/" << V::Partial << 0 << 0;
        QTest::newRow("3 begins 32") << "5/3" << V::Partial << 0 << 0;
        QTest::newRow("numerator 16") << "16/4" << V::Invalid << 0 << 0;
        QTest::newRow("numerator 0") << "0/4" << V::Invalid << 0 << 0;
        QTest::newRow("denominator 3/7") << "3/7" << V::Invalid << 0 << 0;
        QTest::newRow("denominator 65536") << "4/65536" << V::Invalid << 0 << 0;
        QTest::newRow("a leading zero") << "4/04" << V::Invalid << 0 << 0;
        QTest::newRow("a letter") << "4/x" << V::Invalid << 0 << 0;
    }
    void timeSignatureAsTyped()
    {
        QFETCH(QString, text);
        QFETCH(TempoMapEdit::Validity, validity);
        QFETCH(int, numerator);
        QFETCH(int, exponent);
        int gotNumerator = 0, gotExponent = 0;
        QCOMPARE(TempoMapEdit::checkTimeSignature(text, &gotNumerator, &gotExponent), validity);
        QCOMPARE(gotNumerator, numerator);
        QCOMPARE(gotExponent, exponent);
    }

    void tempoAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tempo");
        QTest::newRow("120") << "120" << 12000;
        QTest::newRow("one decimal") << "92.5" << 9250;
        QTest::newRow("two decimals") << "131.25" << 13125;
        QTest::newRow("the slowest") << "0.01" << 1;
        QTest::newRow("the fastest") << "655.35" << 65535;
        QTest::newRow("past 16 bits") << "655.36" << 0;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("three decimals") << "120.125" << 0;
        QTest::newRow("negative") << "-120" << 0;
        QTest::newRow("no number") << "fast" << 0;
    }
    void tempoAsWritten()
    {
        QFETCH(QString, text);
        QFETCH(int, tempo);
        QCOMPARE(TempoMapEdit::tempoOf(text), tempo);
    }

    // Each operation on "8 bars 4/4 at 120, 3 bars 7/8 at 132"; a refused
    // one leaves the map as it was and says why.
    void runOperations_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("reason");
        const QString two = QStringLiteral("8:4/4:12000 3:7/8:13200");
        using E = TempoMapEdit;
        QTest::newRow("bars") << two << Operation([](TempoMap& m, QString* r) { return E::setBars(m, 1, 255, r); })
                              << "8:4/4:12000 255:7/8:13200" << "";
        QTest::newRow("bars 256")
            << two << Operation([](TempoMap& m, QString* r) { return E::setBars(m, 1, 256, r); }) << two
            << "A run has 1 to 255 bars; a longer one takes several runs";
        QTest::newRow("bars 0") << two << Operation([](TempoMap& m, QString* r) { return E::setBars(m, 0, 0, r); })
                                << two << "A run has 1 to 255 bars; a longer one takes several runs";
        QTest::newRow("time signature")
            << two << Operation([](TempoMap& m, QString* r) { return E::setTimeSignature(m, 0, 15, 4, r); })
            << "8:15/16:12000 3:7/8:13200" << "";
        QTest::newRow("numerator 16")
            << two << Operation([](TempoMap& m, QString* r) { return E::setTimeSignature(m, 0, 16, 2, r); }) << two
            << "A time signature has 1 to 15 beats of a note value of 1, 2, 4, 8 … 32768";
        QTest::newRow("tempo") << two << Operation([](TempoMap& m, QString* r) { return E::setTempo(m, 1, 65535, r); })
                               << "8:4/4:12000 3:7/8:65535" << "";
        QTest::newRow("tempo 0") << two << Operation([](TempoMap& m, QString* r) { return E::setTempo(m, 1, 0, r); })
                                 << two << "A tempo lies between 0.01 and 655.35 BPM, with at most two decimals";
        QTest::newRow("a run that is not there")
            << two << Operation([](TempoMap& m, QString* r) { return E::setTempo(m, 2, 12000, r); }) << two
            << "There is no run 3";
        QTest::newRow("insert after the first")
            << two << Operation([](TempoMap& m, QString* r) { return E::insertRun(m, 0, r); })
            << "8:4/4:12000 1:4/4:12000 3:7/8:13200" << "";
        QTest::newRow("insert after the last")
            << two << Operation([](TempoMap& m, QString* r) { return E::insertRun(m, 1, r); })
            << "8:4/4:12000 3:7/8:13200 1:7/8:13200" << "";
        QTest::newRow("insert into nothing")
            << "" << Operation([](TempoMap& m, QString* r) { return E::insertRun(m, -1, r); }) << "1:4/4:12000" << "";
        QTest::newRow("split an odd run")
            << two << Operation([](TempoMap& m, QString* r) { return E::splitRun(m, 1, r); })
            << "8:4/4:12000 2:7/8:13200 1:7/8:13200" << "";
        QTest::newRow("split an even run")
            << two << Operation([](TempoMap& m, QString* r) { return E::splitRun(m, 0, r); })
            << "4:4/4:12000 4:4/4:12000 3:7/8:13200" << "";
        QTest::newRow("split one bar")
            << "1:4/4:12000" << Operation([](TempoMap& m, QString* r) { return E::splitRun(m, 0, r); })
            << "1:4/4:12000" << "A run of less than two bars cannot be split";
        QTest::newRow("split less than a bar")
            << "0:4/4:12000" << Operation([](TempoMap& m, QString* r) { return E::splitRun(m, 0, r); })
            << "0:4/4:12000" << "A run of less than two bars cannot be split";
        QTest::newRow("delete") << two << Operation([](TempoMap& m, QString* r) { return E::deleteRun(m, 0, r); })
                                << "3:7/8:13200" << "";
        QTest::newRow("delete the only run")
            << "3:7/8:13200" << Operation([](TempoMap& m, QString* r) { return E::deleteRun(m, 0, r); })
            << "3:7/8:13200" << "A map keeps at least one run: Delete on the row empties the slot";
    }
    void runOperations()
    {
        QFETCH(QString, before);
        QFETCH(Operation, operation);
        QFETCH(QString, after);
        QFETCH(QString, reason);
        TempoMap map = mapOf(before);
        QString why;
        QCOMPARE(operation(map, &why), reason.isEmpty());
        QCOMPARE(textOf(map), after);
        QCOMPARE(why, reason);
    }

    void mapFromALine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("map");
        QTest::addColumn<QString>("reason");
        QTest::newRow("two parts") << "32 bars 4/4 at 120, then 16 bars 7/8 at 132" << "32:4/4:12000 16:7/8:13200"
                                   << "";
        QTest::newRow("carried on, any case, semicolons")
            << "4 BARS 3/4 @ 96.5; 1 bar; then 2 bars at 100 bpm; 8 6/8" << "4:3/4:9650 1:3/4:9650 2:3/4:10000 8:6/8:10000"
            << "";
        QTest::newRow("bars alone: 4/4 at 120") << "12" << "12:4/4:12000" << "";
        QTest::newRow("a tempo in bpm without at") << "2 bars 5/4 140bpm" << "2:5/4:14000" << "";
        QTest::newRow("a decimal comma") << "4 bars at 92,5, 2 bars at 96,25" << "4:4/4:9250 2:4/4:9625" << "";
        QTest::newRow("a comma without a blank after a tempo")
            << "4 bars at 120,16 bars" << "" << "Part 1 (“4 bars at 120.16 bars”) is not of the form “32 bars 4/4 at 120, then 16 bars 7/8 at 132”";
        QTest::newRow("600 bars take three items")
            << "600 bars 4/4 at 120" << "255:4/4:12000 255:4/4:12000 90:4/4:12000" << "";
        QTest::newRow("nothing") << " , then " << ""
                                 << "Nothing to make a map of: write for example “32 bars 4/4 at 120, then 16 bars 7/8 at 132”";
        QTest::newRow("not a part") << "32 bars, four bars" << ""
                                    << "Part 2 (“four bars”) is not of the form “32 bars 4/4 at 120, then 16 bars 7/8 at 132”";
        QTest::newRow("no bars") << "0 bars 4/4" << "" << "Part 1 (“0 bars 4/4”): a part has 1 to 261120 bars";
        QTest::newRow("more bars than the device holds")
            << "261121 bars" << "" << "Part 1 (“261121 bars”): a part has 1 to 261120 bars";
        QTest::newRow("a time signature it cannot store")
            << "4 bars, 2 bars 17/8" << ""
            << "Part 2 (“2 bars 17/8”): A time signature has 1 to 15 beats of a note value of 1, 2, 4, 8 … 32768";
        QTest::newRow("a tempo it cannot store")
            << "4 bars at 700" << ""
            << "Part 1 (“4 bars at 700”): A tempo lies between 0.01 and 655.35 BPM, with at most two decimals";
    }
    void mapFromALine()
    {
        QFETCH(QString, line);
        QFETCH(QString, map);
        QFETCH(QString, reason);
        const TempoMap before = mapOf(QStringLiteral("1:4/4:6000"));
        TempoMap made = before;
        QString why;
        QCOMPARE(TempoMapEdit::parse(line, made, &why), reason.isEmpty());
        QCOMPARE(why, reason);
        QCOMPARE(textOf(made), reason.isEmpty() ? map : textOf(before));
    }

    // The example the user is shown in German makes the map the English one
    // makes; the English words still work.
    void aLineInTheUsersLanguage()
    {
        const QString english = TempoMapEdit::example();
        Translations::install(QLocale(QLocale::German, QLocale::Germany));
        const QString german = TempoMapEdit::example();
        QVERIFY(german != english);
        TempoMap fromGerman, fromEnglish, mixed;
        QVERIFY(TempoMapEdit::parse(german, fromGerman));
        QVERIFY(TempoMapEdit::parse(english, fromEnglish));
        QVERIFY(TempoMapEdit::parse(QStringLiteral("32 Takte 4/4 at 120, dann 16 bars 7/8 bei 132"), mixed));
        Translations::install(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(textOf(fromGerman), QStringLiteral("32:4/4:12000 16:7/8:13200"));
        QCOMPARE(fromEnglish, fromGerman);
        QCOMPARE(mixed, fromGerman);
    }

    // A set at 4088 of 4096 bytes: two items more fit, three do not; an edit
    // that adds none fits even above the capacity.
    void capacityWhileEditing_data()
    {
        QTest::addColumn<qint64>("setBytes");
        QTest::addColumn<int>("itemsBefore");
        QTest::addColumn<int>("itemsAfter");
        QTest::addColumn<QString>("reason");
        QTest::newRow("two more fit") << qint64(4088) << 3 << 5 << "";
        QTest::newRow("three more do not")
            << qint64(4088) << 3 << 6
            << "The device holds 4096 bytes of tempo maps: with this change the slots would take 4100, 4 bytes too many";
        QTest::newRow("fewer, above the capacity") << qint64(5000) << 3 << 2 << "";
        QTest::newRow("as many, above the capacity") << qint64(5000) << 3 << 3 << "";
        QTest::newRow("one more, above the capacity")
            << qint64(5000) << 3 << 4
            << "The device holds 4096 bytes of tempo maps: with this change the slots would take 5004, 908 bytes too many";
    }
    void capacityWhileEditing()
    {
        QFETCH(qint64, setBytes);
        QFETCH(int, itemsBefore);
        QFETCH(int, itemsAfter);
        QFETCH(QString, reason);
        QString why;
        QCOMPARE(TempoMapEdit::fitsCapacity(setBytes, TempoMap(itemsBefore), TempoMap(itemsAfter), 4096, &why),
                 reason.isEmpty());
        QCOMPARE(why, reason);
    }
};

QTEST_GUILESS_MAIN(TempoMapEditTest)
#include "tst_tempomapedit.moc"
