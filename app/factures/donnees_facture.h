#pragma once
#include "factures/facture_context.h"
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>
#include <array>
#include <qcoro/qcorotask.h>

namespace zolt {

class DatabaseService;

// Sums of one currency of an invoice.
struct SommesDevise {
    double ht = 0, remise = 0, tva = 0;
    double apresRemise() const { return ht - remise; }
    double ttc() const { return ht - remise + tva; }
};

// The currencies of an invoice's lines: the distinct upper-cased codes (empty ones left out)
// in the order the lines first show them, and the sums per code (the empty code included).
struct DevisesFacture {
    QStringList devises;
    QList<QPair<QString, SommesDevise>> sommes;
    bool plusieurs() const { return devises.size() > 1; }
    bool contient(const QString& code) const { return devises.contains(code); }
    static DevisesFacture de(const QList<QVariantMap>& lignes, const char* cleTotal = "total");
};

// Everything a receipt document prints, read once per document: the settings of the sale,
// the invoice context and the customer's unpaid invoices.
struct DonneesFacture {
    QVariantMap preferences;   // the store's texts at the time of the build
    FactureContext contexte;
    QList<QVariantMap> impayes;
    QList<QPair<QString, std::array<double, 3>>> sommesImpayes;   // code → total, payé, reste
    DevisesFacture devises;
    double taux = 2300;
    bool convertir = false;   // a USD-only invoice printed in FC
    QString maintenant;       // "yyyy-MM-dd H:m:s"
    QImage logo;

    QString p(const char* cle, const QString& defaut = {}) const;
    bool oui(const char* cle) const { return p(cle) == QLatin1String("oui"); }
    // A text size setting in points; the default when unreadable.
    double taille(const char* cle, double defaut) const;
    QString secteur() const { return p("secteur"); }
    // The mark of the amounts: empty with several currencies, "FC" when converting, "$" for
    // a USD invoice (the account's currency when the lines carry none), else "FC".
    QString deviseAffichage() const;
    // "$" for a USD line (unless converting), else "FC".
    QString marqueLigne(const QString& codeLigne) const;
    // An amount in USD × rate when converting.
    double converti(double v) const { return convertir ? v * taux : v; }
    // The learner and class words of the sector.
    QString motEtudiant() const;
    QString motClasse() const;
};

// Reads the settings, loads the invoice context (from the server in online-only mode) and the
// unpaid invoices (a failure there is ignored). Errors of the context load reach the caller.
QCoro::Task<DonneesFacture> chargerDonneesFacture(DatabaseService& db, bool enLigne, QImage logo);
// The context load of the receipt screen with the keys from the settings.
QCoro::Task<FactureContext> chargerContexteFacture(DatabaseService& db, bool enLigne);
}
