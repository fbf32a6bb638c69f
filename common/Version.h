#pragma once

#include <QString>

// The project's version, set once in CMake (project(... VERSION ...)) and
// handed to every program as QVN_VERSION.
#ifndef QVN_VERSION
#error "QVN_VERSION is defined by the build"
#endif

inline QString projectVersion()
{
    return QStringLiteral(QVN_VERSION);
}
