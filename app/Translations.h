#pragma once

#include <QLocale>
#include <QStringList>

// The program's texts in the user's language: our own catalogue, compiled
// into the program, and Qt's for the standard buttons and dialogs. English
// needs no catalogue.
namespace Translations {

// Replaces the catalogues installed before by those for `locale`; returns
// the names of the catalogues it installed.
QStringList install(const QLocale& locale);

} // namespace Translations
