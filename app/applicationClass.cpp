/*
 * Wraps Qt's event delivery in a try block; an exception is logged and the event reported as not
 * handled, so the event loop goes on.
 */
#include "app/applicationClass.h"

#include "common/Log.h"

#include <exception>

applicationClass::applicationClass(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool applicationClass::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        QVN_LOG << "applicationClass: exception dropped:" << e.what();
    } catch (...) {
        QVN_LOG << "applicationClass: exception dropped";
    }
    return false;
}
