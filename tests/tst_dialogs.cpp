// The dialog seam: who answers a prompt. An installed handler first, else
// the standard handler (the Qt dialogs of the utility's application object),
// else nobody: the prompt is logged and refused, never left hanging.
#include "common/Dialogs.h"
#include "support/LogCapture.h"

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

private slots:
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
