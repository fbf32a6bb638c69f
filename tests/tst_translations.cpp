// The window in the user's language: German under a German locale, the
// texts as written under any other; and a German catalogue that holds a
// finished translation of every text in the code.
#include "app/QuavrintSync.h"
#include "app/Translations.h"
#include "midi/MIDICommsFactory.h"
#include "support/RecordingComms.h"
#include "support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// "context: source" of every message of a catalogue that is not finished.
QStringList unfinished(const QString& path)
{
    // A file that cannot be opened comes back as an entry of the list, so the caller's check for
    // an empty list fails instead of passing on nothing read.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read ") + path};
    QStringList found;
    QXmlStreamReader xml(&file);
    QString context, source;
    while (!xml.atEnd()) {
        // Skips text, comments and end tags. A read error also makes atEnd() true, so broken XML
        // ends the loop rather than spinning in it.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The context's name and the message's source come before the translation in a catalogue,
        // so both are remembered here until the translation element is reached.
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // The attributes belong to the start tag and must be read before readElementText()
            // moves the reader on to the end tag. A typed translation counts as not finished
            // whatever its text: type "unfinished" on "Load File" ends the entry with "Load File"
            // (unfinished). An empty text without a type is listed with no suffix.
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            if (!type.isEmpty() || xml.readElementText().isEmpty())
                found << QStringLiteral("%1: \"%2\"%3").arg(context, source, type.isEmpty() ? QString() : " (" + type + ")");
        }
    }
    // Truncated or malformed XML adds an entry too, so messages the loop never reached cannot pass
    // for finished ones.
    if (xml.hasError())
        found << path + ": " + xml.errorString();
    return found;
}

} // namespace

class TranslationsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        Translations::install(QLocale(QLocale::English, QLocale::UnitedStates));
        MIDICommsFactory::setMaker({});
    }

    // lupdate over the code, into a copy of the catalogue: every text it
    // finds must have a finished German translation.
    void catalogueIsComplete()
    {
        const QString sources = qEnvironmentVariable("QVN_SOURCE_DIR");
        const QString lupdate = qEnvironmentVariable("QVN_LUPDATE");
        QVERIFY2(QFileInfo(lupdate).isExecutable(), qPrintable("no lupdate at " + lupdate));
        // lupdate rewrites the catalogue it is given, so it works on a copy and the source tree
        // stays as it was. The folder is deleted when dir goes out of scope.
        QTemporaryDir dir;
        const QString copy = dir.filePath("quavrint-sync_de.ts");
        QVERIFY(QFile::copy(QDir(sources).filePath("translations/quavrint-sync_de.ts"), copy));

        // With -no-obsolete, entries whose text has left the code are dropped and do not turn up
        // as unfinished. Texts new to the catalogue are added by lupdate as unfinished, which is
        // what unfinished() then finds.
        QStringList arguments{"-silent", "-locations", "none", "-no-obsolete", "-I", sources};
        // Texts in a source folder that is not named here are not checked, so a new folder with
        // translatable texts belongs in this list.
        for (const char* folder : {"app", "common", "midi", "transfer", "tempo", "firmware", "emulator"})
            arguments << QDir(sources).filePath(QString::fromLatin1(folder));
        arguments << "-ts" << copy;
        QProcess process;
        process.start(lupdate, arguments);
        // False when lupdate could not be started as well as when it runs longer than two minutes.
        QVERIFY(process.waitForFinished(120000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());

        const QStringList missing = unfinished(copy);
        QVERIFY2(missing.isEmpty(),
                 qPrintable("texts without a German translation (cmake --build BUILD --target update_translations, "
                            "then translate translations/quavrint-sync_de.ts):\n  "
                            + missing.join("\n  ")));
    }

    void window_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("loadFile");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("cancel");

        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "Tempo-Map-Lader"
                                << "QuavrintSYNC : Tempo-Map-Lader"
                                << "Die MIDI-Ports des Quavrint Sync sind nicht verbunden"
                                << "&Datei laden"
                                << "Den Quavrint Sync während der Firmware-Aktualisierung nicht unterbrechen, "
                                   "ausschalten oder abziehen."
                                << "Abbrechen";
        QTest::newRow("Austrian German") << QLocale(QLocale::German, QLocale::Austria) << "Tempo-Map-Lader"
                                         << "QuavrintSYNC : Tempo-Map-Lader"
                                         << "Die MIDI-Ports des Quavrint Sync sind nicht verbunden"
                                         << "&Datei laden"
                                         << "Den Quavrint Sync während der Firmware-Aktualisierung nicht "
                                            "unterbrechen, ausschalten oder abziehen."
                                         << "Abbrechen";
        const QString english[] = {"Tempo Map Loader", "QuavrintSYNC : Tempo Map Loader",
                                   "Quavrint Sync MIDI ports are not connected", "Load &File",
                                   "Do not interrupt, power down or unplug the Quavrint Sync during the firmware "
                                   "update process.",
                                   "Cancel"};
        for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                      QLocale(QLocale::English, QLocale::UnitedKingdom),
                                      QLocale(QLocale::French, QLocale::France), QLocale::c()})
            QTest::newRow(qPrintable(locale.name())) << locale << english[0] << english[1] << english[2]
                                                     << english[3] << english[4] << english[5];
    }

    void window()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, tab);
        QFETCH(QString, title);
        QFETCH(QString, info);
        QFETCH(QString, loadFile);
        QFETCH(QString, warning);
        QFETCH(QString, cancel);

        const QStringList loaded = Translations::install(locale);
        QCOMPARE(loaded.size(), locale.language() == QLocale::German ? 2 : 0);

        ScriptedDialogs dialogs;
        // Ports, none of them the device's, whatever MIDI this machine has.
        auto bus = std::make_shared<RecordingComms::Bus>();
        bus->present = false;
        MIDICommsFactory::setMaker(RecordingComms::maker(bus));
        QuavrintSync window;
        window.show();
        window.QVNBootMode(false);
        const auto* tabs = window.findChild<QTabWidget*>("tabWidget");
        QVERIFY(tabs);
        QCOMPARE(tabs->tabText(0), tab);
        QCOMPARE(window.windowTitle(), title);
        QCOMPARE(window.findChild<QLabel*>("mInfoLabel")->text(), info);
        const auto* page = window.findChild<QWidget*>("mTempo");
        QCOMPARE(page->findChild<QPushButton*>("mLoadButton")->text(), loadFile);
        const auto* firmware = window.findChild<QWidget*>("mFirmware");
        QCOMPARE(firmware->findChild<QPlainTextEdit*>("mTextBox")->toPlainText().section('\n', 0, 0), warning);
        // Qt's own buttons, as the message boxes show them.
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), cancel);
        // The message box title stays the product's name.
        QCOMPARE(Dialogs::title(), QStringLiteral("Quavrint Sync"));
    }
};

// Supplies main() with the application object and runs the slots. The moc output is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TranslationsTest)
#include "tst_translations.moc"
