/*
 * Wraps event delivery in a catch-all, so that a throwing handler costs only its own event, which
 * is then reported as not handled.
 */
#include "ToolApplication.h"

#include "common/Log.h"

#include <exception>

ToolApplication::ToolApplication(int& argc, char** argv)
    : QCoreApplication(argc, argv)
{
}

bool ToolApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QCoreApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        QVN_LOG << "qvn: exception dropped:" << e.what();
    } catch (...) {
        QVN_LOG << "qvn: exception dropped";
    }
    return false;
}
