#pragma once
#include "services/envoi_table.h"
#include "services/nombres.h"
#include "services/sqlite_db.h"
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class QWidget;

namespace zolt {
class Transaction;
}

namespace zolt::hopital {

// A preference as text; `repli` when it is absent.
QString pref(const QString& cle, const QString& repli = QStringLiteral("no"));
// The merchant and the branch the hospital rows belong to ("no" when absent).
QString idm();
QString idsuc();
// Deleting a hospital row is the administrator's alone ("Admin", case counting).
bool estAdmin();

// The local date and time as 14 digits (yyyyMMddHHmmss), read from the program's clock.
QString horodatage(const QDateTime& t);
QString horodatage();
// A row key: the prefix ("P" patient, "UH" stay, "BS" closed stay, none for the others), the 14
// digits and four random characters, so two rows written in one second never share a key.
QString cleHopital(const QString& prefixe = {});
// A receipt number "FS" + 14 digits; a number the branch already holds in `ventes` moves to the
// next free second.
QString numeroRecu(Transaction& t, const QString& idsuc);

// A stored amount read as a number ("1 500,50" and 1500.5 both read 1500.5).
double montant(const QVariant& v);
// A receipt row of `ventes` for a hospital payment: one unit of `produit` at the amount, paid,
// by the signed-in user of the branch, on that day.
struct Recu {
    QString produit, idProduit, categorie, nature, facture, cle, client, telephone, mode;
    double montant = 0;
    QDate jour;
};
QVariantMap ligneRecu(const Recu& r);

// What a person typed in a field of money, in the merchant's currency (the preference `devise`),
// or of a count, read by the one reader of typed amounts: refused with its French reason when it
// is not a finite amount of that currency's cents under the bound.
nombres::Saisie montantSaisi(const QString& texte, nombres::ReglesSaisie regles = {});
// A count typed in a field (days, beds, a quantity): a whole number of 0 or more under the bound.
nombres::Saisie entierSaisi(const QString& texte, double maximum, bool videVautZero = true);
// Amounts as hospital rows and documents write them: two decimals, French grouping.
QString deuxDecimales(double v);

// The hospital documents' conversion to FC: on only when `convertir_enfc` is exactly "oui" and
// the rate (`taux`, blanks removed, comma read as a point) is above 0.
struct ConversionFc {
    bool active = false;
    double taux = 0;
    // The amount as a document prints it: converted with " FC", or stored with the currency.
    QString texte(double montant, const QString& devise) const;
};
ConversionFc conversionFc();
ConversionFc conversionFc(const QString& convertir, const QString& taux);

// The creation of one hospital table when it is missing, from the schema's definition; its log
// line says whether it existed, was created, or failed. Never throws.
void assurerTable(const QString& table);
// The indexes the hospital screens read through, given to a table assurerTable creates; an
// existing file has them from its schema steps.
void assurerIndex(SqliteDb& db, const QString& table);

// The whole-table uploads of the hospital.
namespace envois {
extern const EnvoiTable patients;
extern const EnvoiTable admissions;
extern const EnvoiTable consultations;
extern const EnvoiTable chambres;
extern const EnvoiTable medecins;
extern const EnvoiTable personnels;
extern const EnvoiTable soins;
extern const EnvoiTable factures;
extern const EnvoiTable litiges;
}

// A screen whose uploads show a busy indicator while any of them runs.
class OccupationEnvois {
public:
    virtual ~OccupationEnvois() = default;
    void debutEnvoi();
    void finEnvoi();
    bool envoiEnCours() const { return _envois > 0; }

protected:
    virtual void occupationChangee(bool occupe) = 0;

private:
    int _envois = 0;
};

// One of the hospital's uploads: the rows of the table for the signed-in merchant and branch
// that changed here and the server does not have yet (waiting for the background
// synchronisation, which writes the same rows on the server), posted as the whole-table upload
// posts its rows; on success each is marked sent as that synchronisation marks it, unless it
// changed during the request. A row received or already sent never goes again: it is this
// device's older copy, which would undo another device's change. Never throws.
QCoro::Task<ResultatEnvoi> envoyerChangements(EnvoiTable envoi, std::chrono::milliseconds delai = std::chrono::seconds(10));

// Starts an upload beside the screen's work: the busy indicator while it runs, the success
// message if the screen is still shown, the failure on the console only.
void lancerEnvoi(QWidget* ecran, OccupationEnvois* occupation, const EnvoiTable& envoi);
}
