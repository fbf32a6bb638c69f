// The dialog seam: who answers a prompt. An installed handler first, else
// the standard handler (the Qt dialogs of the utility's application object),
// else nobody: the prompt is logged and refused, never left hanging.
#include "common/Dialogs.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Answers every prompt with `accepted` and the path "chosen.mid".
class FixedAnswer : public Dialogs::Handler
{
public:
    explicit FixedAnswer(bool accepted)
        : mAccepted(accepted)
    {
    }
    Dialogs::Answer answer(const Dialogs::Prompt& prompt) override
    {
        prompts << prompt.text + prompt.caption;
        Dialogs::Answer answer;
        answer.accepted = mAccepted;
        answer.path = QStringLiteral("chosen.mid");
        return answer;
    }
    QStringList prompts;

private:
    bool mAccepted;
};

} // namespace

class DialogsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir mHome;

    QString home(const QString& relative) const { return QDir(mHome.path()).filePath(relative); }

private slots:
    void initTestCase()
    {
        // The user's folders, made up: the documents folder is $HOME/Documents.
        QVERIFY(mHome.isValid());
        qputenv("HOME", QFile::encodeName(mHome.path()));
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(QDir(mHome.path()).mkpath("Documents"));
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), home("Documents"));
    }

    // First: the dialogs of the run before it chose nothing.
    void fileDialogsStartInTheFolderLastUsed()
    {
        ScriptedDialogs dialogs;
        const auto open = [](const QString& dir = QString()) {
            return Dialogs::openFileName(nullptr, QStringLiteral("Open MIDI File"), dir, QString());
        };
        const auto startedIn = [&dialogs] { return dialogs.prompts().last().startDir; };
        QVERIFY(QDir(mHome.path()).mkpath("songs"));
        QVERIFY(QDir(mHome.path()).mkpath("sets"));

        dialogs.answerFile(home("songs/Opener.mid"));
        QCOMPARE(open(), home("songs/Opener.mid"));
        QCOMPARE(startedIn(), home("Documents"));
        QVERIFY(dialogs.prompts().last().dir.isEmpty());

        // Open and save share the folder; a cancelled dialog leaves it.
        dialogs.answerFile(QString());
        QVERIFY(Dialogs::saveFileName(nullptr, QStringLiteral("Save TempoMap File"), QString(), QString()).isNull());
        QCOMPARE(startedIn(), home("songs"));
        dialogs.answerFile(QString());
        open();
        QCOMPARE(startedIn(), home("songs"));

        // A folder the caller names is where the dialog opens; a name alone
        // goes into the folder last used.
        dialogs.answerFile(home("sets/live.qvn"));
        open(home("sets"));
        QCOMPARE(startedIn(), home("sets"));
        dialogs.answerFile(QString());
        Dialogs::saveFileName(nullptr, QStringLiteral("Save TempoMap File"), QStringLiteral("Untitled.qvn"), QString());
        QCOMPARE(startedIn(), home("sets/Untitled.qvn"));

        // A folder removed since: the documents folder, else home.
        QVERIFY(QDir(home("sets")).removeRecursively());
        dialogs.answerFile(QString());
        open();
        QCOMPARE(startedIn(), home("Documents"));
        QVERIFY(QDir(home("Documents")).removeRecursively());
        dialogs.answerFile(QString());
        open();
        QCOMPARE(startedIn(), mHome.path());
        QCOMPARE(dialogs.pendingAnswers(), 0);
    }

    void nobodyToAnswerRefuses()
    {
        LogCapture log;
        QVERIFY(!Dialogs::question(nullptr, QStringLiteral("Are you sure you want to clear all tempo maps?")));
        QVERIFY(Dialogs::openFileName(nullptr, QStringLiteral("Open MIDI File"), QString(), QString()).isNull());
        Dialogs::information(nullptr, QStringLiteral("QVN transfer timed out"));
        QCOMPARE(log.startingWith(QStringLiteral("Dialogs: nobody to answer, refused:")),
                 (QStringList{"Dialogs: nobody to answer, refused: Are you sure you want to clear all tempo maps?",
                              "Dialogs: nobody to answer, refused: Open MIDI File",
                              "Dialogs: nobody to answer, refused: QVN transfer timed out"}));
    }

    void anInstalledHandlerGoesBeforeTheStandardOne()
    {
        FixedAnswer standard(true);
        FixedAnswer scripted(false);
        QCOMPARE(Dialogs::setStandardHandler(&standard), nullptr);
        QCOMPARE(Dialogs::openFileName(nullptr, QStringLiteral("Open MIDI File"), QString(), QString()),
                 QStringLiteral("chosen.mid"));

        QCOMPARE(Dialogs::setHandler(&scripted), nullptr);
        QVERIFY(!Dialogs::question(nullptr, QStringLiteral("Sure?")));
        QVERIFY(Dialogs::saveFileName(nullptr, QStringLiteral("Save TempoMap File"), QString(), QString()).isNull());
        QCOMPARE(scripted.prompts, (QStringList{"Sure?", "Save TempoMap File"}));

        // Without it the standard handler answers again.
        QCOMPARE(Dialogs::setHandler(nullptr), &scripted);
        QVERIFY(Dialogs::question(nullptr, QStringLiteral("Sure?")));
        QCOMPARE(standard.prompts, (QStringList{"Open MIDI File", "Sure?"}));
        QCOMPARE(Dialogs::setStandardHandler(nullptr), &standard);
    }
};

QTEST_GUILESS_MAIN(DialogsTest)
#include "tst_dialogs.moc"
