// How the utility starts: its command line, the backup given on it, the
// debug log's file, and --help and --version of the three programs, which
// need no display.
#include "app/QuavrintSync.h"
#include "app/StartupOptions.h"
#include "common/FileAccess.h"
#include "common/Log.h"
#include "common/Version.h"
#include "support/ScriptedDialogs.h"
#include "support/TempoFiles.h"
#include "tempo/TempoSlotWidget.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

// QTest keeps its table columns by meta type, so the enum has to be declared as one before
// addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(StartupOptions::Action)

namespace {

// QVN_BIN_DIR must name the build folder; the relative part may hold subfolders, as tools/qvn/qvn
// does.
QString binary(const QString& relative)
{
    return QDir(qEnvironmentVariable("QVN_BIN_DIR")).filePath(relative);
}

// A file that cannot be opened gives an empty string, so a missing log shows up as a failed
// comparison with the expected text.
QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    // A backup is expected only together with Action::Run: --help drops the file name beside it,
    // and two names are an error that leaves none.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<StartupOptions::Action>("action");
        QTest::addColumn<QString>("backup");
        QTest::addColumn<bool>("verbose");

        using A = StartupOptions::Action;
        QTest::newRow("nothing") << QStringList() << A::Run << QString() << false;
        QTest::newRow("a backup") << QStringList{"set.qvn"} << A::Run << "set.qvn" << false;
        // The URL is turned into a local path, so %20 becomes a space.
        QTest::newRow("a backup as a file URL") << QStringList{"file:///tmp/my%20set.qvn"} << A::Run
                                                << "/tmp/my set.qvn" << false;
        // Read as a URL, the # would start a fragment and cut the name to /tmp/a; a plain path
        // must come through whole.
        QTest::newRow("a name with a hash is a path") << QStringList{"/tmp/a#b.qvn"} << A::Run << "/tmp/a#b.qvn"
                                                      << false;
        // The literal is split because the e of "et" is a hex digit and would be read as part of
        // the escape. The byte FF cannot occur in UTF-8, yet the parser must hand the decoded name
        // back unchanged.
        const QString noUtf8 = FileAccess::decodeName("s\xff" "et.qvn");
        QTest::newRow("a name that is no UTF-8") << QStringList{noUtf8} << A::Run << noUtf8 << false;
        QTest::newRow("-v") << QStringList{"-v", "set.qvn"} << A::Run << "set.qvn" << true;
        QTest::newRow("--verbose") << QStringList{"--verbose"} << A::Run << QString() << true;
        QTest::newRow("--help") << QStringList{"--help", "set.qvn"} << A::Help << QString() << false;
        QTest::newRow("-h") << QStringList{"-h"} << A::Help << QString() << false;
        QTest::newRow("--version") << QStringList{"--version"} << A::Version << QString() << false;
        QTest::newRow("an unknown option") << QStringList{"--bogus"} << A::Error << QString() << false;
        QTest::newRow("two backups") << QStringList{"a.qvn", "b.qvn"} << A::Error << QString() << false;
        // After -- even a known option counts as a file name, hence Run and not Version.
        QTest::newRow("a name after -- is a file") << QStringList{"--", "--version"} << A::Run << "--version"
                                                   << false;
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(StartupOptions::Action, action);
        QFETCH(QString, backup);
        QFETCH(bool, verbose);

        StartupOptions options;
        QCOMPARE(options.parse(QStringList{"quavrint-sync"} + arguments), action);
        QCOMPARE(options.backupFile(), backup);
        QCOMPARE(options.verbose(), verbose);
        // Both sides are true for every action but Error, so an error text must exist exactly when
        // parsing fails.
        QCOMPARE(options.error().isEmpty(), action != StartupOptions::Action::Error);
    }

    // The same end-of-options rule as in the full parser applies: --version counts before -- and
    // not after it. The short -v means verbose and must not pass for a request for the version.
    void textOnlyArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("textOnly");
        QTest::newRow("nothing") << QStringList() << false;
        QTest::newRow("a backup") << QStringList{"set.qvn"} << false;
        QTest::newRow("--version") << QStringList{"--version"} << true;
        QTest::newRow("-h after a file") << QStringList{"set.qvn", "-h"} << true;
        QTest::newRow("--help-all") << QStringList{"--help-all"} << true;
        QTest::newRow("--version after --") << QStringList{"--", "--version"} << false;
        QTest::newRow("-v is verbose") << QStringList{"-v"} << false;
    }

    void textOnlyArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, textOnly);
        QList<QByteArray> bytes{"quavrint-sync"};
        for (const QString& argument : arguments)
            bytes << argument.toLocal8Bit();
        // The pointers are borrowed from bytes, which therefore has to be complete first and must
        // outlive the call. Unlike the array given to main, this one has no null pointer at its
        // end, so the count alone bounds it.
        QVector<char*> argv;
        for (QByteArray& argument : bytes)
            argv << argument.data();
        QCOMPARE(StartupOptions::asksForTextOnly(int(argv.size()), argv.data()), textOnly);
    }

    // The backup given on the command line fills the rows as "Load File"
    // does; one that cannot be read says so and changes nothing.
    void backupOnTheCommandLine()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath("set.qvn");
        QFile file(good);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The slot index counts from 0 and the row names from 1, so index 2 fills slot3. Its
        // record carries the three items checked after loading.
        file.write(TempoFiles::image(TempoFiles::nineSlots({{2, TempoFiles::record(TempoFiles::fullItems(3), "Opener")}})));
        // Closing writes out the buffered bytes before the window reads the file by its path.
        file.close();
        const QString damaged = dir.filePath("damaged.qvn");
        QFile bad(damaged);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // The byte after QVN is 7, the version number that the expected message names.
        bad.write("QVN\x07 not an image");
        bad.close();

        ScriptedDialogs dialogs;
        QuavrintSync window;
        const auto rows = window.findChildren<TempoSlotWidget*>();
        QCOMPARE(rows.size(), 9);
        auto row = [&](const QString& name) { return window.findChild<TempoSlotWidget*>(name); };

        QVERIFY(StartupOptions::openBackup(&window, good));
        QCOMPARE(row("slot3")->slotName(), QStringLiteral("Opener"));
        QCOMPARE(row("slot3")->tempoMap().size(), 3);
        QVERIFY(dialogs.texts().isEmpty());

        QVERIFY(!StartupOptions::openBackup(&window, damaged));
        QVERIFY(!StartupOptions::openBackup(&window, dir.filePath("missing.qvn")));
        const QString notABackup = "The file is not a Quavrint Sync tempo map backup, or it is damaged\n\n";
        // One message per failed load, in the order of the calls. The reason for the missing file
        // comes from strerror, so the check does not depend on the C library's wording.
        QCOMPARE(dialogs.texts(),
                 (QStringList{notABackup + QDir::toNativeSeparators(damaged) + ": Its version 7 is not known (1 and 2 are)",
                              notABackup + QDir::toNativeSeparators(dir.filePath("missing.qvn")) + ": "
                                  + QString::fromLocal8Bit(std::strerror(ENOENT))}));
        // Still the three items of the good file: neither failure touched the row.
        QCOMPARE(row("slot3")->tempoMap().size(), 3);
    }

    void logFilePath_data()
    {
        QTest::addColumn<QByteArray>("stateHome");
        QTest::addColumn<QString>("expected");
        const QString home = QDir::homePath();
        QTest::newRow("XDG_STATE_HOME") << QByteArray("/var/tmp/state") << "/var/tmp/state/quavrint-sync/quavrint-sync.log";
        // An empty value makes the test unset the variable, and the path falls back to
        // .local/state in the home folder.
        QTest::newRow("unset") << QByteArray() << home + "/.local/state/quavrint-sync/quavrint-sync.log";
        QTest::newRow("relative is ignored") << QByteArray("state") << home + "/.local/state/quavrint-sync/quavrint-sync.log";
    }

    void logFilePath()
    {
        QFETCH(QByteArray, stateHome);
        QFETCH(QString, expected);
        const QByteArray saved = qgetenv("XDG_STATE_HOME");
        if (stateHome.isEmpty())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", stateHome);
        const QString path = Log::defaultFilePath("quavrint-sync");
        // Written back before the comparison, because a failing QCOMPARE returns at once and would
        // leave this row's value in place for later tests.
        qputenv("XDG_STATE_HOME", saved);
        QCOMPARE(path, expected);
    }

    // The debug log and the warnings go into the file, which the next run
    // moves aside; the folder is made when missing.
    void logFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("state/quavrint-sync/quavrint-sync.log");
        // Installing null returns the current handler, and the second call puts it straight back;
        // that way it is known and can be restored at the end.
        const QtMessageHandler before = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(before);

        // The state/quavrint-sync folder does not exist yet, so this call has to make it.
        QVERIFY(Log::installFileLog(path));
        QVN_LOG << "first run:" << 1;
        // A second install in the same process plays the next run: the first log becomes
        // quavrint-sync.log.1 and a new file begins.
        QVERIFY(Log::installFileLog(path));
        QVN_LOG << "second run:" << 2;
        qWarning("a warning");
        qInstallMessageHandler(before);

        QCOMPARE(readAll(path + ".1"), QStringLiteral("first run: 1\n"));
        // Lines from QVN_LOG stand bare, while a qWarning gets a prefix.
        QCOMPARE(readAll(path), QStringLiteral("second run: 2\nwarning: a warning\n"));
        // The log is a regular file, so no folder can be made under its name and the install must
        // report failure.
        QVERIFY(!Log::installFileLog(dir.filePath("state/quavrint-sync/quavrint-sync.log/inside.log")));
    }

    // A run that logs without end keeps two files of at most the limit: the
    // newest lines, and those just before.
    void logFileIsBounded()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("quavrint-sync.log");
        const QtMessageHandler before = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(before);
        QVERIFY(Log::installFileLog(path, 100));
        for (int i = 10; i < 40; ++i)
            QVN_LOG << "line" << i << "of a flood"; // 19 bytes each
        qInstallMessageHandler(before);

        QCOMPARE(readAll(path + ".1"), QStringLiteral("line 30 of a flood\nline 31 of a flood\nline 32 of a flood\n"
                                                      "line 33 of a flood\nline 34 of a flood\n"));
        QCOMPARE(readAll(path), QStringLiteral("line 35 of a flood\nline 36 of a flood\nline 37 of a flood\n"
                                               "line 38 of a flood\nline 39 of a flood\n"));
    }

    // No display is needed to ask for help or the version.
    void programsAnswerWithoutDisplay_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("firstLine");
        const QString version = projectVersion();
        QTest::newRow("quavrint-sync --version") << "quavrint-sync" << QStringList{"--version"}
                                                 << "quavrint-sync " + version;
        QTest::newRow("quavrint-sync --help") << "quavrint-sync" << QStringList{"--help"}
                                              << "Usage: quavrint-sync [options] [FILE.qvn]";
        QTest::newRow("qvn --version") << "tools/qvn/qvn" << QStringList{"--version"} << "qvn " + version;
        QTest::newRow("quavrint-emulator --version") << "quavrint-emulator" << QStringList{"--version"}
                                                     << "quavrint-emulator " + version;
    }

    void programsAnswerWithoutDisplay()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, firstLine);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With these variables left in, the settings of the test run could hide a program that
        // connects to a display before it looks at its arguments.
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        // The language is fixed because the help line is compared word for word.
        environment.insert("LANGUAGE", "en");
        environment.insert("LC_ALL", "C.UTF-8");
        process.setProcessEnvironment(environment);
        process.start(binary(program), arguments);
        QVERIFY2(process.waitForFinished(30000), qPrintable(program));
        // An exit code means something only after a normal exit, so a crash is ruled out first.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        QString first = out.section('\n', 0, 0);
        // Help names the program as it was started.
        first.replace(binary(program), QFileInfo(program).fileName());
        QCOMPARE(first, firstLine);
    }

    // Checks two programs against each other: the image the emulator writes must be accepted by
    // qvn check-firmware.
    void sampleFirmwareIsAccepted()
    {
        QTemporaryDir dir;
        const QString image = dir.filePath("sample.bin");
        QProcess emulator;
        emulator.start(binary("quavrint-emulator"), {"--write-sample-firmware", image});
        QVERIFY(emulator.waitForFinished(30000));
        QCOMPARE(emulator.exitCode(), 0);
        QProcess check;
        check.start(binary("tools/qvn/qvn"), {"check-firmware", image});
        QVERIFY(check.waitForFinished(30000));
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());

        // A finished QProcess can be started again. The folder no/such is missing, so the image
        // cannot be written and the exit code must be 1.
        emulator.start(binary("quavrint-emulator"), {"--write-sample-firmware", dir.filePath("no/such/folder.bin")});
        QVERIFY(emulator.waitForFinished(30000));
        QCOMPARE(emulator.exitCode(), 1);
    }
};

// QuavrintSync is a window, and widgets need the application object that QTEST_MAIN creates.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
