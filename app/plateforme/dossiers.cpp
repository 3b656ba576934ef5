/*
 * Builds the program's folder paths from the environment on each call, so a changed variable takes
 * effect at once.
 */
#include "plateforme/dossiers.h"
#include <QDir>
#include <QStandardPaths>

namespace zolt {
namespace {
QString base(const char* variable, const QString& repli)
{
    // An empty variable counts as unset: with home /home/a and no XDG_DATA_HOME, donnees() gives
    // /home/a/.local/share/zolt.
    const QString valeur = qEnvironmentVariable(variable);
    return valeur.isEmpty() ? QDir::homePath() + repli : valeur;
}
}

QString Dossiers::donnees() { return base("XDG_DATA_HOME", "/.local/share") + "/zolt"; }
QString Dossiers::basesDeDonnees() { return donnees() + "/databases"; }
QString Dossiers::configuration() { return base("XDG_CONFIG_HOME", "/.config") + "/zolt"; }
QString Dossiers::norvanta() { return donnees() + "/Norvanta"; }

QString Dossiers::documents()
{
    const QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return d.isEmpty() ? QDir::homePath() : d;
}

QString Dossiers::temporaire() { return QDir::tempPath(); }

QString Dossiers::assurer(const QString& dossier)
{
    // mkpath also creates missing parents and accepts an existing folder, so repeated calls do no
    // harm.
    QDir().mkpath(dossier);
    return dossier;
}
}
