#include "StderrDialogs.h"

#include "Console.h"

StderrDialogs::StderrDialogs(bool yes)
    : mYes(yes)
    , mPrevious(Dialogs::setHandler(this))
{
}

StderrDialogs::~StderrDialogs()
{
    // Handlers nest, so the newest must be destroyed first.
    Dialogs::setHandler(mPrevious);
}

Dialogs::Answer StderrDialogs::answer(const Dialogs::Prompt& prompt)
{
    Dialogs::Answer answer;
    switch (prompt.kind) {
    case Dialogs::Kind::Information:
        Console::err(prompt.text);
        break;
    case Dialogs::Kind::Question:
        answer.accepted = mYes;
        if (!mYes)
            Console::err(prompt.text + QStringLiteral(" Not confirmed: give --yes to go ahead."));
        break;
    case Dialogs::Kind::SaveChanges: // nothing to save on a command line: what would be lost stays
        Console::err(prompt.text);
        break;
    case Dialogs::Kind::OpenFile:
    case Dialogs::Kind::SaveFile:
        break;
    }
    return answer;
}
