#pragma once

#include "common/StandardDialogs.h"

#include <QApplication>

// The application object. Its event dispatch swallows every exception that
// escapes an event handler or slot, so that no failure ends the program; the
// program's prompts are the standard Qt dialogs while it lives.
class applicationClass : public QApplication
{
    Q_OBJECT

public:
    applicationClass(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    StandardDialogs mDialogs;
};
