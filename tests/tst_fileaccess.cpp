// File names byte for byte: names that are no UTF-8 survive the trip from
// the file system into a QString and back, and open.
#include "common/FileAccess.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

class FileAccessTest : public QObject
{
    Q_OBJECT

private slots:
    void names_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("escaped"); // bytes held as U+DC80 + byte
        QTest::newRow("ASCII") << QByteArray("song.take2.mid") << 0;
        QTest::newRow("UTF-8") << QByteArray("Caf\xc3\xa9 \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x8e\xb5.mid") << 0;
        QTest::newRow("a byte that is no UTF-8") << QByteArray("s\xffong.mid") << 1;
        QTest::newRow("Latin-1") << QByteArray("caf\xe9.mid") << 1;
        // The literal is split because b is a hex digit and would otherwise be read as part of the
        // escape \xaf.
        QTest::newRow("an overlong slash") << QByteArray("a\xc0\xaf" "b") << 2;
        // These bytes would encode U+D800. Each of the three is held separately, not the sequence
        // as a whole.
        QTest::newRow("a surrogate in UTF-8") << QByteArray("\xed\xa0\x80.qvn") << 3;
        QTest::newRow("a cut sequence") << QByteArray("\xe6\x9d") << 2;
        // Would be U+110000, one past the last code point, so all four bytes are escaped.
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << 4;
    }
    void names()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, escaped);
        const QString name = FileAccess::decodeName(bytes);
        QCOMPARE(FileAccess::encodeName(name), bytes);
        int held = 0;
        // The range has 128 units, one for each byte from 0x80 to 0xFF. The note in the UTF-8 row
        // does not count: its low surrogate is 0xDFB5.
        for (const QChar c : name)
            held += c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF ? 1 : 0;
        QCOMPARE(held, escaped);
        if (escaped == 0)
            QCOMPARE(name, QString::fromUtf8(bytes));
        const QString shown = FileAccess::displayName(name);
        // Each held byte becomes one replacement character, since a lone surrogate cannot be
        // written as UTF-8.
        QCOMPARE(shown.count(QChar::ReplacementCharacter), escaped);
        QVERIFY(shown.toUtf8().isValidUtf8());
    }

    void aNameThatIsNoUtf8Opens()
    {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.path()) + "/s\xffong.mid";
        // Created through the system call, so the name on disk has exactly these bytes whatever Qt
        // would make of them. O_EXCL makes the call fail if the file already exists.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "MThd", 4), ssize_t(4));
        ::close(fd);
        const QString name = FileAccess::decodeName(path);
        QVERIFY(FileAccess::exists(name));
        QCOMPARE(FileAccess::readProblem(name), QString());
        QFile file;
        QVERIFY(FileAccess::openForReading(file, name));
        QCOMPARE(file.readAll(), QByteArray("MThd"));
        // What Qt's own decoding makes of the name does not open.
        QVERIFY(!QFile::exists(QFile::decodeName(path)));
        ::unlink(path.constData());
    }

    void commandLineKeepsTheBytes()
    {
        // Arrays rather than literals, because argv needs writable strings; the null at the end is
        // not counted in the 2 passed below.
        char program[] = "qvn";
        char name[] = "s\xffong.mid";
        char* argv[] = {program, name, nullptr};
        const QStringList arguments = FileAccess::commandLine(2, argv);
        QCOMPARE(arguments.size(), 2);
        QCOMPARE(FileAccess::encodeName(arguments[1]), QByteArray(name));
    }
};

// File names need no display, so a main() without a GUI is enough.
QTEST_GUILESS_MAIN(FileAccessTest)
#include "tst_fileaccess.moc"
