// What the desktop learns from data/: the .qvn file type, by name and by
// content, as a MIME database built from our package sees it; and the bash
// completion of qvn, run in bash against the tool built beside the tests.
#include "support/TempoFiles.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const char* const kType = "application/x-quavrint-sync-backup";

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates the missing parent folders first, because QFile::open makes none and completion()
    // writes "sub/x.mid" into an empty folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as failure too. The file is closed when it goes out of scope, so the
    // bytes are on disk for the reader that follows.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString sourceFile(const QString& relative)
{
    // Whoever runs the test has to set QVN_SOURCE_DIR; unset, the path is resolved against the
    // working directory.
    return QDir(qEnvironmentVariable("QVN_SOURCE_DIR")).filePath(relative);
}

} // namespace

class DesktopFilesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir mShare;
    // Shared by the rows of fileType(), so each row uses a file name of its own.
    QTemporaryDir mFiles;

private slots:
    void initTestCase()
    {
        // A MIME database of our package alone; the machine's stays out.
        const QString packages = mShare.filePath("mime/packages");
        // QFile::copy makes no folders, so the target has to exist before the package is copied. A
        // failure in this function keeps the test functions from running.
        QVERIFY(QDir().mkpath(packages));
        QVERIFY(QFile::copy(sourceFile("data/com.harlund.QuavrintSync.mime.xml"),
                            packages + "/com.harlund.QuavrintSync.xml"));
        QProcess update;
        update.start("update-mime-database", {mShare.filePath("mime")});
        // waitForFinished() is also false when the tool could not be started; errorString() then
        // gives the reason.
        QVERIFY2(update.waitForFinished(60000) && update.exitCode() == 0,
                 qPrintable("update-mime-database (shared-mime-info): " + update.errorString()
                            + QString::fromLocal8Bit(update.readAllStandardError())));
        // Set before fileType() makes the first lookup. The "home" folder is never created, so no
        // types of the user's own come in.
        qputenv("XDG_DATA_DIRS", mShare.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", mShare.filePath("home").toLocal8Bit());
    }

    void fileType_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("backup");
        using namespace TempoFiles;
        const QByteArray version2 = image(nineSlots({{0, record(fullItems(2), "Song")}}));
        const QByteArray version1 = legacyImage(nineSlots({{0, record(fullItems(2), "Song")}}));
        QTest::newRow("a backup") << "set.qvn" << version2 << true;
        // These bytes are no image, so only the suffix can give the type.
        QTest::newRow("a damaged backup, by its name") << "damaged.qvn" << QByteArray("not an image") << true;
        QTest::newRow("a backup without suffix, by its content") << "set" << version2 << true;
        QTest::newRow("a version-1 backup without suffix") << "old" << version1 << true;
        QTest::newRow("another layout version is not taken") << "other" << QByteArray("QVN\x07 and more") << false;
        // The length is given because the data holds zero bytes: without it the array would end
        // after "MThd", 4 bytes instead of 14.
        QTest::newRow("a MIDI file") << "song.mid" << QByteArray("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14) << false;
    }

    void fileType()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, backup);
        const QString path = mFiles.filePath(name);
        QVERIFY(writeFile(path, bytes));
        // The default match mode looks at both name and content, so the file has to be written
        // first.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
        QCOMPARE(type.name() == QLatin1String(kType), backup);
        if (backup)
            QCOMPARE(type.comment(), QStringLiteral("Quavrint Sync tempo map backup"));
    }

    void completion_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("replies");
        QTest::newRow("commands") << "qvn c" << QStringList{"check-firmware", "clear", "convert"};
        QTest::newRow("options of qvn") << "qvn --" << QStringList{"--help", "--version"};
        QTest::newRow("MIDI files and folders") << "qvn convert " << QStringList{"B.MID", "a.mid", "sub/"};
        QTest::newRow("backups") << "qvn show " << QStringList{"c.qvn", "sub/"};
        QTest::newRow("firmware images") << "qvn check-firmware " << QStringList{"d.bin", "sub/"};
        QTest::newRow("a file in a folder") << "qvn convert sub/" << QStringList{"sub/x.mid"};
        QTest::newRow("options of a command") << "qvn pack --c" << QStringList{"--count-in"};
        QTest::newRow("an option's file") << "qvn pack -o " << QStringList{"c.qvn", "sub/"};
        QTest::newRow("a slot for --count-in") << "qvn pack --count-in " << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"};
        QTest::newRow("no files for --timeout") << "qvn info --timeout " << QStringList();
        QTest::newRow("slots of pack") << "qvn pack 1" << QStringList{"1="};
        QTest::newRow("the file of a slot") << "qvn pack 3=" << QStringList{"B.MID", "a.mid", "c.qvn", "sub/"};
        QTest::newRow("the source of export") << "qvn export " << QStringList{"B.MID", "a.mid", "c.qvn", "sub/"};
        QTest::newRow("the MIDI file export writes") << "qvn export c.qvn -o " << QStringList{"B.MID", "a.mid", "sub/"};
        QTest::newRow("the set list of pack") << "qvn pack --json " << QStringList{"f.json", "sub/"};
        QTest::newRow("a slot for --slot") << "qvn export c.qvn --slot "
                                           << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    }

    void completion()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, replies);
        QTemporaryDir dir;
        for (const char* name : {"a.mid", "B.MID", "c.qvn", "d.bin", "e.txt", "f.json", "sub/x.mid"})
            QVERIFY(writeFile(dir.filePath(QString::fromLatin1(name)), "x"));
        // As bash calls a completion: the line, the cursor, the words.
        const QString script = QStringLiteral(
            "source \"$1\"\n"
            "COMP_LINE=$2; COMP_POINT=${#2}\n"
            "read -ra COMP_WORDS <<<\"$2\"\n"
            "[[ $2 =~ [[:space:]]$ ]] && COMP_WORDS+=(\"\")\n"
            "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
            "_qvn\n"
            "printf '%s\\n' \"${COMPREPLY[@]}\" | sort\n");
        QProcess bash;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH", QDir(qEnvironmentVariable("QVN_BIN_DIR")).filePath("tools/qvn") + ":"
                                       + environment.value("PATH"));
        environment.insert("LC_ALL", "C");
        bash.setProcessEnvironment(environment);
        bash.setWorkingDirectory(dir.path());
        bash.start("bash", {"-c", script, "bash", sourceFile("data/completion/qvn"), line});
        QVERIFY(bash.waitForFinished(30000));
        QVERIFY2(bash.exitCode() == 0, bash.readAllStandardError().constData());
        QStringList got = QString::fromUtf8(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // Bash replaces only what follows '=' in "3=...".
        if (line.endsWith('='))
            for (QString& reply : got)
                reply.remove(QRegularExpression("^[1-9]="));
        replies.sort();
        QCOMPARE(got, replies);
    }
};

// The class is defined in this source file, so its moc output has to be included here, after it.
QTEST_MAIN(DesktopFilesTest)
#include "tst_desktopfiles.moc"
