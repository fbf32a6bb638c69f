#pragma once

#include "common/Dialogs.h"

// The standard static Qt dialogs as the answer to the program's prompts: the
// message boxes titled "Quavrint Sync" and the platform's file dialogs.
// Installed as the standard handler for its lifetime.
class StandardDialogs : public Dialogs::Handler
{
public:
    StandardDialogs();
    ~StandardDialogs() override;

    StandardDialogs(const StandardDialogs&) = delete;
    StandardDialogs& operator=(const StandardDialogs&) = delete;

    Dialogs::Answer answer(const Dialogs::Prompt& prompt) override;

private:
    Dialogs::Handler* mPrevious;
};
