/*
 * Opens the installation's INI file at each call and falls back on a built-in default; nothing is
 * cached in this class.
 */
#include "services/reglages_installation.h"
#include "plateforme/dossiers.h"
#include <QSettings>

namespace zolt {

QString ReglagesInstallation::chemin() { return Dossiers::configuration() + QStringLiteral("/installation.ini"); }

QString ReglagesInstallation::valeur(const QString& cle, const QString& defaut)
{
    QSettings s(chemin(), QSettings::IniFormat);
    // In the file, a value holding a comma must be in quotes: QSettings reads it unquoted as a
    // list, which toString() turns into an empty text, and the default would come back.
    const QString v = s.value(cle).toString();
    // An empty value counts as missing, so a setting that has a default cannot be blanked from the
    // file.
    return v.isEmpty() ? defaut : v;
}

QString ReglagesInstallation::mdpAdminParDefaut() { return valeur(QStringLiteral("mdpAdminParDefaut"), QStringLiteral("Vireo582")); }
QString ReglagesInstallation::idmOperateur() { return valeur(QStringLiteral("idmOperateur"), QStringLiteral("804215367")); }
QString ReglagesInstallation::idmFacture() { return valeur(QStringLiteral("idmFacture"), QString()); }
QString ReglagesInstallation::emailContact() { return valeur(QStringLiteral("emailContact"), QStringLiteral("contact@norvanta.com")); }
QString ReglagesInstallation::numeroSupport() { return valeur(QStringLiteral("numeroSupport"), QStringLiteral("243810000000")); }
QString ReglagesInstallation::hoteDiscussion() { return valeur(QStringLiteral("hoteDiscussion"), QStringLiteral("wa.me")); }
QString ReglagesInstallation::telephoneSupport() { return valeur(QStringLiteral("telephoneSupport"), QStringLiteral("+243 810 000 000")); }
QString ReglagesInstallation::piedAide()
{
    // Returned with %1 still in place, for the caller to fill.
    return valeur(QStringLiteral("piedAide"), QStringLiteral("© %1 Norvanta — tous droits réservés"));
}
QString ReglagesInstallation::siteFabricant() { return valeur(QStringLiteral("siteFabricant"), {}); }
}
