#pragma once

#include "common/Dialogs.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <functional>
#include <mutex>

// Answers the program's message boxes and file dialogs in tests and records
// every prompt. Information boxes are answered OK; questions and file dialogs
// take the scripted answers in order, and one that nobody scripted fails the
// running test and is answered Cancel. Each answer lets the event loop run
// once, as a real modal box would.
class ScriptedDialogs : public Dialogs::Handler
{
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Questions, whatever their buttons say: true for OK or the accepting one.
    void answerQuestion(bool ok);
    void answerSave(Dialogs::SaveChoice choice);
    // A null or empty path cancels the dialog.
    void answerFile(const QString& path);
    // Runs `action` while the next prompt is open, as events that arrive
    // meanwhile would run under a real modal box.
    void whileNextPromptIsOpen(std::function<void()> action);

    QList<Dialogs::Prompt> prompts() const;
    // The texts of the message boxes (questions to save included), in order.
    QStringList texts() const;
    int pendingAnswers() const;
    void clear();

    Dialogs::Answer answer(const Dialogs::Prompt& prompt) override;

private:
    mutable std::mutex mLock;
    std::deque<Dialogs::Answer> mAnswers;
    std::function<void()> mWhileOpen;
    QList<Dialogs::Prompt> mPrompts;
    Dialogs::Handler* mPrevious;
};
