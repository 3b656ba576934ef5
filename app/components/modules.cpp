/*
 * Tries the plugin in each folder in turn, the program's own first, and returns the first root
 * object that loads.
 */
#include "components/modules.h"
#include <QCoreApplication>
#include <QPluginLoader>
#include <QStringList>

namespace zolt {

QObject* chargerModule(const QString& nom, QString* erreurs)
{
    QStringList dossiers = {QCoreApplication::applicationDirPath()};
#ifdef ZOLT_DOSSIER_MODULES
    dossiers << QStringLiteral(ZOLT_DOSSIER_MODULES);
#endif
    QStringList raisons;
    for (const QString& dossier : dossiers) {
        QPluginLoader chargeur(dossier + QLatin1Char('/') + nom);
        if (QObject* o = chargeur.instance()) return o;
        raisons << chargeur.errorString();
    }
    // Written only once every folder has failed, one reason per folder; after a success `erreurs`
    // keeps what it held.
    if (erreurs) *erreurs = raisons.join(QStringLiteral(" ; "));
    return nullptr;
}
}
