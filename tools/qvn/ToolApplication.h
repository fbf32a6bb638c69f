#pragma once

#include <QCoreApplication>

// The tool's application object: no window system is needed, and, as in the
// utility, an exception that escapes an event handler or slot is dropped
// with a log line instead of ending the program.
class ToolApplication : public QCoreApplication
{
    Q_OBJECT

public:
    ToolApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
