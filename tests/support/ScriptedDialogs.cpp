#include "support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QTest>

ScriptedDialogs::ScriptedDialogs()
    : mPrevious(Dialogs::setHandler(this))
{
}

ScriptedDialogs::~ScriptedDialogs()
{
    Dialogs::setHandler(mPrevious);
}

void ScriptedDialogs::answerQuestion(bool ok)
{
    std::lock_guard<std::mutex> guard(mLock);
    Dialogs::Answer answer;
    answer.accepted = ok;
    mAnswers.push_back(answer);
}

void ScriptedDialogs::answerSave(Dialogs::SaveChoice choice)
{
    std::lock_guard<std::mutex> guard(mLock);
    Dialogs::Answer answer;
    answer.accepted = true;
    answer.saveChoice = choice;
    mAnswers.push_back(answer);
}

void ScriptedDialogs::answerFile(const QString& path)
{
    std::lock_guard<std::mutex> guard(mLock);
    Dialogs::Answer answer;
    // An empty path stands for a cancelled file dialog.
    answer.accepted = !path.isEmpty();
    answer.path = path;
    mAnswers.push_back(answer);
}

void ScriptedDialogs::whileNextPromptIsOpen(std::function<void()> action)
{
    std::lock_guard<std::mutex> guard(mLock);
    // Holds one action: a second call before the next prompt replaces the first.
    mWhileOpen = std::move(action);
}

QList<Dialogs::Prompt> ScriptedDialogs::prompts() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mPrompts;
}

QStringList ScriptedDialogs::texts() const
{
    std::lock_guard<std::mutex> guard(mLock);
    QStringList texts;
    for (const Dialogs::Prompt& prompt : mPrompts)
        if (prompt.kind == Dialogs::Kind::Information || prompt.kind == Dialogs::Kind::Question
            || prompt.kind == Dialogs::Kind::SaveChanges)
            texts << prompt.text;
    return texts;
}

int ScriptedDialogs::pendingAnswers() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return int(mAnswers.size());
}

void ScriptedDialogs::clear()
{
    std::lock_guard<std::mutex> guard(mLock);
    mAnswers.clear();
    mPrompts.clear();
}

Dialogs::Answer ScriptedDialogs::answer(const Dialogs::Prompt& prompt)
{
    Dialogs::Answer answer;
    bool unscripted = false;
    std::function<void()> whileOpen;
    {
        // Released before the action runs, which may call this object or open another prompt and
        // would otherwise block on the lock.
        std::lock_guard<std::mutex> guard(mLock);
        mPrompts << prompt;
        // Taken out here, so that a prompt opened by the action does not run it again.
        std::swap(whileOpen, mWhileOpen);
        if (prompt.kind == Dialogs::Kind::Information) {
            answer.accepted = true;
        } else if (mAnswers.empty()) {
            unscripted = true;
        } else {
            answer = mAnswers.front();
            mAnswers.pop_front();
        }
    }
    if (unscripted) {
        const QByteArray what = (prompt.text.isEmpty() ? prompt.caption : prompt.text).toUtf8();
        // qFail records the failure but does not leave this function: the caller still gets a
        // default answer.
        QTest::qFail(("unscripted prompt: " + what).constData(), __FILE__, __LINE__);
    }
    if (whileOpen)
        whileOpen();
    QCoreApplication::processEvents();
    return answer;
}
