#pragma once
#include <QString>

namespace zolt {

// Settings of the installation, not of the signed-in merchant: read from "installation.ini" in
// the configuration folder, each with its default written once here. They survive sign-out
// because they are not preferences at all.
class ReglagesInstallation {
public:
    // The administrator password a new account starts with.
    static QString mdpAdminParDefaut();
    // The merchant whose administrator acts as the product's operator.
    static QString idmOperateur();
    // The merchant whose pro-formas are titled as plain invoices; none by default.
    static QString idmFacture();
    // Contact and support, shown by the help sheet and the e-mail warning.
    static QString emailContact();
    static QString numeroSupport();          // international form, without "+"
    static QString hoteDiscussion();         // host of the click-to-chat link
    static QString telephoneSupport();       // as shown to people
    static QString piedAide();               // footer of the help sheet ("%1" = the year)
    // The maker's web site (legal notice); empty means the product's server.
    static QString siteFabricant();

    static QString chemin();
    // Reads one setting, or its default when the file lacks it.
    static QString valeur(const QString& cle, const QString& defaut);
};
}
