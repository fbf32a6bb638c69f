#pragma once

#include "common/Dialogs.h"

// The tool's answer to the library's message boxes: their texts go to stderr
// as lines.
// A question is answered OK only when the command was given --yes; there is
// no file dialog in the tool, and one asked for is cancelled.
class StderrDialogs : public Dialogs::Handler
{
public:
    // Installs itself for its lifetime.
    explicit StderrDialogs(bool yes);
    ~StderrDialogs() override;

    StderrDialogs(const StderrDialogs&) = delete;
    StderrDialogs& operator=(const StderrDialogs&) = delete;

    Dialogs::Answer answer(const Dialogs::Prompt& prompt) override;

private:
    bool mYes;
    Dialogs::Handler* mPrevious;
};
