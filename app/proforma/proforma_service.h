#pragma once
#include "services/api_http.h"
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>
#include <stdexcept>

class QWidget;

namespace zolt {

class SqliteDb;
class Transaction;

namespace proforma {

// Every number read from a server answer or a row: a real unchanged, an integer as a real, a
// decimal text with a point parsed, anything else 0.
double nombre(const QVariant& v);
double nombre(const QJsonValue& v);
// A real in its shortest form with at least one decimal ("2.0", "2.5").
QString reelCourt(double v);
// A quantity as the builder writes it: whole as its digits ("3"), else its shortest form.
QString quantiteCourte(double v);
// The key of a new line, customer or supplier: the second, then four random capital letters,
// so that two rows made within one second stay apart.
QString nouvelleCle();

// Who is working: read once from the preferences.
struct Portee {
    QString id;       // the user, who stands in `facture` while a pro-forma is built
    QString nom;
    QString email;
    QString idm;
    QString idsuc;
    bool enLigne = false;
    static Portee courante();
    // The identity fields as a recording sends and writes them ("no" when unset).
    QString idOuNo() const { return id.isEmpty() ? QStringLiteral("no") : id; }
};

// A product's figures in the pro-forma being built.
struct Figures {
    double totalCount = 0;
    double remise = 0;
    double totalMontant = 0;
    QString nature;
};

// A line's figures after a tap or after the modify dialog, the same on the device and on the
// server.
struct CalculLigne {
    double qte = 0;
    double pv = 0;
    double totPa = 0;
    double totPv = 0;
    double tva = 0;
    double remise = 0;
};
// A tap on a product whose line holds `ancienne` units: one unit more, its totals from the
// product's own prices and tax rate (an empty one counts 0).
CalculLigne calculTap(const QVariantMap& produit, double ancienne);
// The modify dialog: quantity, discount per unit and price as typed.
CalculLigne calculModification(const QVariantMap& produit, double qte, double remiseUnitaire, double pv);
// Figures per product of a pro-forma's open lines (sum of quantities, discounts, amounts).
QHash<qint64, Figures> figuresParProduit(const QList<QVariantMap>& lignes);
// Amount of lines: sale totals plus taxes (the builder's total).
double totalOuvert(const QList<QVariantMap>& lignes);

// A failed call of the pro-forma script, with the message the screens show.
class ErreurProforma : public std::runtime_error {
public:
    explicit ErreurProforma(const QString& m) : std::runtime_error(m.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// One request to the pro-forma script, never sent twice. The answer object when its status is
// "success"; a JSON array comes back under "data" with "liste" true. Throws ErreurProforma with
// "HTTP <code>", the answer's message or "Erreur API", or the network's own error.
QCoro::Task<QJsonObject> appelerApi(QString action, ChampsFormulaire champs, bool accepterListe = true);

// The table check and rebuild of the builder, in one transaction; the preference is set after
// the commit. False on failure (written to the console).
bool checkAnddproforma();

// A loaded pro-forma: its lines (nature, produit, qte, pv, total), discount and tax sums.
struct FactureChargee {
    QList<QVariantMap> lignes;
    double remise = 0;
    double tva = 0;
    double totalHt() const;
    double totalTtc() const { return totalHt() - remise + tva; }
};
QCoro::Task<FactureChargee> chargerFacture(QString facture, QString idm, QString idsuc, bool enLigne);

// A product as the builder lists it: the fields it reads, each with the type it was stored or
// sent with (a card writes a real and a text differently).
struct ProduitListe {
    QVariant id, produit, barcode, pa, pv, qte, tva, nature, idCategorie;
    // The record the recordings and the dialog read.
    QVariantMap enMap() const;
    static ProduitListe depuis(const QVariantMap& m);
};

// A history entry.
struct EntreeHistorique {
    QString numero;
    QString tiers;   // customer or supplier
    QString date;
    double total = 0;
};

class LectureDirecte;
// History entries from grouped rows (number, name, date, the group's total) that come in number
// order: each entry takes the total of all its number's groups.
QList<EntreeHistorique> entreesParNumero(LectureDirecte& lignes);

// The local store of the pro-formas, on the open database.
namespace local {
int compter(const Portee& p);
QHash<qint64, Figures> figures(const Portee& p);
double total(const Portee& p);
// The branch's listed products (status 0), in the table's order.
QList<ProduitListe> produits(const Portee& p);
// A tap: adds one unit to the user's open line of the product, or makes that line.
void ajouter(const Portee& p, const QVariantMap& produit);
// The modify dialog's values on the user's open line of the product (made when missing).
// False when the product is gone.
bool modifier(const Portee& p, qint64 idProduit, const QString& nom, double qte, double remiseUnitaire, double pv,
              const QString& nature);
// The user's open lines of quantity 0 leave the pro-forma (marked deleted, to be uploaded).
int retirerZeros(const Portee& p);
QList<QVariantMap> lignesOuvertes(const Portee& p);
QList<QVariantMap> rechercherClients(const Portee& p, const QString& texte);
bool numeroPris(const Portee& p, const QString& facture);
// Numbers the user's open lines and records a new customer, in one transaction. Throws on a
// database failure (nothing written).
void valider(const Portee& p, const QString& client, const QString& tel, const QString& detail, const QString& facture,
             const QString& devise);
QList<EntreeHistorique> historique(const Portee& p);
int supprimer(const Portee& p, const QString& facture);
}

// The hand-over to the print screen, written after a successful validation.
void ecrireRemise(const QString& facture, const QString& client, const QString& tel, const QString& detail,
                  const QString& devise);

// The online figures of a recording's answer.
struct ResultatAction {
    std::optional<Figures> figures;
    std::optional<int> count;
    double total = 0;
};
ResultatAction lireResultat(const QJsonObject& reponse, const QString& nature);

// Posts the branch's pending pro-forma lines to the batch script and marks those acknowledged
// (only rows still as sent). Shows the success message over the screen when it is still there.
QCoro::Task<> envoiProformas(QPointer<QWidget> ecran);
}
}
