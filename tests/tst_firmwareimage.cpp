// The firmware image check: suffix, signature, the image checksum of the
// data, and the limits of what a transfer can carry.
#include "firmware/FirmwareImage.h"
#include "support/FirmwareFiles.h"
#include "transfer/FileManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sys/stat.h>

using FirmwareImage::Verdict;
// Lets a Verdict be stored in a QVariant, as the verdict column of check_data() needs. It has to
// stand at global scope with the full name.
Q_DECLARE_METATYPE(FirmwareImage::Verdict)

class FirmwareImageTest : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;

private slots:
    void imageCrc_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<uint>("crc");
        // The register starts at zero and is complemented at the end, so no data gives all ones.
        QTest::newRow("no bytes") << QByteArray() << 0xFFFFFFFFu;
        QTest::newRow("abc") << QByteArray("abc") << 0xFCE58C51u;
        QTest::newRow("123456789") << QByteArray("123456789") << 0xFCD74687u;
        // One byte b gives the complement of table entry b.
        QTest::newRow("table entry 1") << QByteArray(1, '\x01') << ~0x06233697u;
        QTest::newRow("table entry 128") << QByteArray(1, '\x80') << ~0x04C11DB7u;
    }
    void imageCrc()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(uint, crc);
        QCOMPARE(FirmwareImage::imageCrc(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                         std::size_t(bytes.size())),
                 crc);
    }

    void check_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Verdict>("verdict");
        // An image is a header of 16 bytes followed by the data; the checksum is stored
        // little-endian in bytes 8 to 11. The second argument fills bytes 12 to 15, which the
        // check ignores.
        const QByteArray good = FirmwareFiles::image(FirmwareFiles::dataOf(5000), 0x12345678);
        QTest::newRow("matching image") << "image.bin" << good << Verdict::Accepted;
        QTest::newRow("bytes 12-15 are free") << "image.bin" << FirmwareFiles::image(FirmwareFiles::dataOf(5000), 0xDEADBEEF)
                                              << Verdict::Accepted;
        QTest::newRow("header only: no data to send") << "image.bin" << FirmwareFiles::image(QByteArray())
                                                      << Verdict::NoData;
        // The suffix is compared with its case, so .BIN is refused although the content is good.
        QTest::newRow("upper-case suffix") << "image.BIN" << good << Verdict::WrongSuffix;
        QTest::newRow("suffix after bin") << "image.bin.txt" << good << Verdict::WrongSuffix;
        QTest::newRow("no suffix") << "image" << good << Verdict::WrongSuffix;
        // Each of the following rows starts again from the good image, so it has one fault only
        // and its verdict cannot come from another.
        QByteArray data = good;
        data[16] = char(data[16] ^ 0x01);
        QTest::newRow("first data byte changed") << "image.bin" << data << Verdict::ChecksumMismatch;
        data = good;
        data[data.size() - 1] = char(data[data.size() - 1] ^ 0x80);
        QTest::newRow("last data byte changed") << "image.bin" << data << Verdict::ChecksumMismatch;
        data = good;
        // Byte 9 lies within the stored checksum; here the data is intact and the header is wrong.
        data[9] = char(data[9] ^ 0x01);
        QTest::newRow("stored checksum changed") << "image.bin" << data << Verdict::ChecksumMismatch;
        data = good;
        data[0] = 'Q';
        QTest::newRow("signature") << "image.bin" << data << Verdict::WrongSignature;
        // Shorter than the 16 bytes of the header. The signature at its start is still intact, so
        // the length alone decides.
        QTest::newRow("10 bytes") << "image.bin" << good.left(10) << Verdict::TooShort;
        QTest::newRow("empty file") << "image.bin" << QByteArray() << Verdict::TooShort;
    }
    // Runs each case through the plain reader and through FileManager, which have to agree.
    void check()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(Verdict, verdict);
        const QString path = FirmwareFiles::write(mDir.path(), name, bytes);
        QVERIFY(!path.isEmpty());
        const FirmwareImage::Image image = FirmwareImage::read(path);
        QCOMPARE(image.report.verdict, verdict);
        QVERIFY(!FirmwareImage::describe(image.report).isEmpty());
        // What is held for the upload is exactly what was checked.
        QCOMPARE(image.bytes, verdict == Verdict::Accepted ? bytes : QByteArray());
        FileManager files;
        QCOMPARE(files.checkFirmwareImage(path), verdict == Verdict::Accepted);
        // Checking a file does not make it the source of a transfer.
        QVERIFY(!files.hasSource());
    }

    void mismatchReportsBothChecksums()
    {
        QByteArray bytes = FirmwareFiles::image(QByteArray("abc"));
        // Overwrites the stored checksum at offset 8 with the bytes 04 03 02 01, which are read
        // back as 0x01020304. The computed one stays that of "abc", as in imageCrc_data().
        qToLittleEndian<quint32>(0x01020304u, bytes.data() + 8);
        const QString path = FirmwareFiles::write(mDir.path(), "bad.bin", bytes);
        const FirmwareImage::Report report = FirmwareImage::inspect(path);
        QCOMPARE(report.stored, 0x01020304u);
        QCOMPARE(report.computed, 0xFCE58C51u);
        QCOMPARE(FirmwareImage::describe(report),
                 QStringLiteral("checksum mismatch: stored 0x01020304, computed 0xFCE58C51"));
    }

    void moreThan16384PagesIsRefused()
    {
        // Page numbers travel in 14 bits: 16384 pages of data is the most.
        const QString path = FirmwareFiles::write(mDir.path(), "huge.bin", FirmwareFiles::image(QByteArray()));
        QFile file(path);
        // Growing the file fills it with zeros, so no large buffer is needed. The size is first
        // one byte above the limit and then exactly at it, which pins down both sides of the
        // bound.
        QVERIFY(file.resize(16 + FirmwareImage::kMaxDataBytes + 1));
        QCOMPARE(FirmwareImage::check(path), Verdict::TooLarge);
        QVERIFY(file.resize(16 + FirmwareImage::kMaxDataBytes));
        // Zeros leave the checksum at that of no data, which the header holds.
        QCOMPARE(FirmwareImage::check(path), Verdict::Accepted);
    }

    // A pipe would block the reader until some program writes to it; it and
    // a folder are refused without a byte read.
    void onlyRegularFilesAreRead()
    {
        // Both names end in .bin, so the suffix cannot be the reason for the refusal.
        const QString pipe = mDir.filePath("pipe.bin");
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        const QString folder = mDir.filePath("folder.bin");
        QVERIFY(QDir().mkdir(folder));
        for (const QString& path : {pipe, folder}) {
            const FirmwareImage::Image image = FirmwareImage::read(path);
            QCOMPARE(image.report.verdict, Verdict::NotAFile);
            // The full text is compared, as this is the sentence shown for a refused file.
            QCOMPARE(FirmwareImage::refusal(image.report),
                     QStringLiteral("The file is not a QVN firmware update: it is not a regular file (a folder, a "
                                    "pipe or a device)"));
        }
    }

    // Checking another file while an image is held must not drop the held one.
    void refusedFileLeavesTheHeldImage()
    {
        FileManager files;
        const QString held = FirmwareFiles::write(mDir.path(), "held.bin", FirmwareFiles::image(FirmwareFiles::dataOf(100)));
        files.startFirmwareUpload(FirmwareImage::read(held).bytes); // no transfer manager here: only held
        QVERIFY(files.hasSource());
        // The suffix is right and the 21 bytes are more than a header, so the content is what gets
        // it refused.
        const QString bad = FirmwareFiles::write(mDir.path(), "bad.bin", QByteArray("quavrint-not-an-image"));
        QVERIFY(!files.checkFirmwareImage(bad));
        QVERIFY(files.hasSource());
    }
};

// Neither the checks nor FileManager need a window here, so the main() without a GUI is used.
QTEST_GUILESS_MAIN(FirmwareImageTest)
#include "tst_firmwareimage.moc"
