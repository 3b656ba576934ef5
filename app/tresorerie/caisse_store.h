#pragma once
#include "impression/usage_impression.h"
#include "services/api_http.h"
#include "services/sqlite_db.h"
#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace zolt {

// Money brought into a cash desk outside the sales (`approvisionner_caisse`) and the cash
// desks' opening balances (`solde_caisse`): the statements, the server calls and the documents
// of the cash-desk screens. No widget here.
namespace tresorerie {

inline const QString tableEntrees = QStringLiteral("approvisionner_caisse");
inline const QString tableSoldes = QStringLiteral("solde_caisse");
inline const QString scriptApprovision = QStringLiteral("/zolt/mob/api_approvision_caisse.php");
inline const QString scriptEnvoiEntrees = QStringLiteral("/zolt/mob/sync_approvisionner_caisse.php");
inline const QString scriptEnvoiSoldes = QStringLiteral("/zolt/mob/sync_solde_caisse.php");
inline const QString libellePaiementFacture = QStringLiteral("Paiement Facture");

// The signed-in user as the cash-desk screens read the preferences (each empty when missing).
struct Contexte {
    QString idm, idsuc, email, nom;
    bool enLigne = false;   // internet_only is exactly "oui"
};
Contexte lireContexte();

// The currencies a cash entry may be written in, "FC" first.
const QStringList& devises();
// The built-in cash labels, used locally and when the server's list cannot be read.
const QStringList& libellesParDefaut();

// Creates the two tables when missing, fills an empty payment mode with "Cash" once the column
// has just been added, and copies `libelle` into `nom_provenance` once per installation.
// Running it again changes nothing.
void preparerTables();

// One action of the cash entries service: the whole answer when its status is "success";
// otherwise throws its message ("Erreur API" without one), "HTTP <code>" or the network's error.
QCoro::Task<QJsonObject> appelApprovision(QString action, ChampsFormulaire champs);

// The branch's live entries, newest day first: from the server or the local table.
QCoro::Task<QList<QVariantMap>> chargerEntrees(Contexte c);
// Whether an entry passes the search (already lower-cased): description, day, amount as a real
// ("1500.0") or currency; an empty text passes everything.
bool entreeVisible(const QVariantMap& entree, const QString& recherche);

// The cash labels of the add form (the server's list online; the built-in one otherwise).
QCoro::Task<QStringList> chargerLibelles(bool enLigne);
// Earlier customers ("client") or descriptions ("nom_provenance") containing the text: at most
// five, none for an empty text or on error.
QCoro::Task<QStringList> suggestions(Contexte c, QString colonne, QString texte);

// Whether any entry, whatever its merchant, branch or status, carries that voucher number.
bool numeroUtilise(const QString& iu);
// Records an entry: online through the service, locally (with its customer when new) in one
// transaction. Throws the reason of a refusal.
QCoro::Task<> enregistrerEntree(Contexte c, QVariantMap entree);
// Deletes an entry by its id: status "1" and pending again, or the server's delete.
QCoro::Task<> supprimerEntree(Contexte c, QVariant id);

// The outcome of a manual upload, for the screen's message.
struct ResultatEnvoi {
    bool rien = false;   // nothing to send for the period
    bool envoye = false; // the server took the rows (they are marked sent)
    QString erreur;      // why not, for the console
};
// The branch's entries dated in the period that wait to go up (any status), then "ok" on those
// sent, unless changed meanwhile.
QCoro::Task<ResultatEnvoi> envoyerEntrees(QString idm, QString idsuc, QDate debut, QDate fin,
                                          std::chrono::milliseconds delai = std::chrono::seconds(30));
// The branch's pending opening balances dated in the period.
QCoro::Task<ResultatEnvoi> envoyerSoldes(QString idm, QString idsuc, QDate debut, QDate fin,
                                         std::chrono::milliseconds delai = std::chrono::seconds(30));

// The entry voucher "BON D'ENTRÉE CAISSE" of a row, on the one A4 voucher page.
QByteArray bonEntree(const QVariantMap& entree);
QCoro::Task<bool> imprimerBonEntree(QVariantMap entree);

// The top-ups report: the live entries of the branch in the period, ordered by currency then
// day (the server's order online).
QCoro::Task<QList<QVariantMap>> lignesRapportEntrees(Contexte c, QDate debut, QDate fin);
// Sums per currency in the order they first appear; no currency counts under "FC".
QList<QPair<QString, double>> totauxEntrees(const QList<QVariantMap>& lignes);
struct EnteteEntrees {
    QString entreprise, succursale, adresse, telephone, agent, moment, periode;
};
QByteArray rapportEntrees(const EnteteEntrees& entete, const QList<QVariantMap>& lignes);

// The branch's live opening balances, newest day first (always the local table).
Lignes soldesDeLaSuccursale(const QString& idm, const QString& idsuc);
// Deletes a balance: status "1", pending again.
void supprimerSolde(const QVariant& id);
}
}
