#pragma once

#include <QApplication>

// The application object. Its event dispatch swallows every exception that
// escapes an event handler or slot, so that no failure ends the program.
class applicationClass : public QApplication
{
    Q_OBJECT

public:
    applicationClass(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
