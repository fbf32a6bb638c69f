#include "app/Translations.h"

#include "common/Log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>
#include <QVector>

namespace Translations {

namespace {
QVector<QPointer<QTranslator>> sInstalled;

QTranslator* load(const QLocale& locale, const QString& name, const QString& folder, QStringList& loaded)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(locale, name, QStringLiteral("_"), folder)) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    sInstalled << translator;
    loaded << translator->filePath();
    return translator;
}
} // namespace

QStringList install(const QLocale& locale)
{
    for (const QPointer<QTranslator>& translator : qAsConst(sInstalled)) {
        if (translator) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    sInstalled.clear();

    QStringList loaded;
    if (!QCoreApplication::instance())
        return loaded;
    // An English system, or one whose language we have no catalogue for,
    // keeps the texts as they are written.
    const QTranslator* own = load(locale, QStringLiteral("quavrint-sync"), QStringLiteral(":/i18n"), loaded);
    if (!own)
        return loaded;
    // Qt's buttons in the language of our catalogue, which is the first of
    // the user's languages that we have.
    const QLocale language(own->language());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!load(language, QStringLiteral("qtbase"), folder, loaded))
        QVN_LOG << "Translations: no Qt catalogue for" << language.name() << "in" << folder;
    return loaded;
}

} // namespace Translations
