#pragma once
#include "restaurant/caisse_resto.h"
#include "restaurant/tickets_resto.h"
#include "services/api_http.h"
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <memory>
#include <QHash>
#include <QMap>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt::restaurant {

// The till keeps its tables, waiters and open carts on the server when the preference
// `internet_only` is "oui" (read afresh at every call).
bool estEnLigne();

// The message of a server that did not answer.
QString messageConnexion();

// The till's server script: `idm` and `id_suc` from the preferences, then the caller's fields;
// 20 s. The answer object when HTTP 200 brought one, else nothing (the reason on the console).
// Reads go through the shared poster's single retry; `unique` posts are never sent twice.
QCoro::Task<std::optional<QJsonObject>> apiResto(ChampsFormulaire champs, bool unique = false);

// Online counterparts of the local operations. Each throws RefusResto with the text to show:
// the connection message when no answer came, else the server's `message` or "Erreur serveur".
namespace en_ligne {
QCoro::Task<Lignes> tables();
QCoro::Task<Lignes> lignes(QString tableid);
QCoro::Task<QMap<QString, double>> totauxParTable(QStringList tableids);
// The table's open cart per product (`get_stats_table`): quantity, amount with tax before the
// discount, discount. Nothing when no answer came (the figures shown stay); an answer that is not
// a success gives no figures. Never throws.
QCoro::Task<std::optional<QHash<qint64, ChiffresProduit>>> chiffresTable(QString tableid);
// One product's figures on the table (`get_montant_produit`), all 0 when no successful answer
// came. Never throws.
QCoro::Task<ChiffresProduit> chiffresProduit(qint64 idProduit, QString tableid);
QCoro::Task<> ajouterUnite(QVariantMap produit, QString tableid, QString serveur);
QCoro::Task<> modifierLigne(qint64 idProduit, Panier::Modification m, QString tableid, QString serveur);
QCoro::Task<> purger(QString tableid);
QCoro::Task<> ajouterTable(QString nom);
QCoro::Task<> renommerTable(QString id, QString nom);
QCoro::Task<> supprimerTable(QString id);
QCoro::Task<> donnerServeur(QString id, QString serveur);
// The last waiters received and when: a list younger than 120 s is used without asking.
struct CacheServeurs {
    QStringList noms;
    QDateTime recu;
    bool valable(const QDateTime& maintenant) const;
    // The waiters of the answer, kept with the time; none when the answer is not usable.
    QStringList retenir(const std::optional<QJsonObject>& reponse, const QDateTime& maintenant);
};
QCoro::Task<QStringList> serveurs(std::shared_ptr<CacheServeurs> cache);

// The table's sale under the invoice number its open lines keep until recorded. The request is
// kept in the preferences until the server answers, and sent again as it was first (same
// invoice number) by the next checkout of that table, so that a lost answer gives one sale.
QCoro::Task<ResultatEncaissement> encaisser(Encaissement e);
// The checkout of the table still waiting for the server's answer, when there is one.
bool encaissementEnAttente(const QString& tableid);

// The table's pending units of the kind, with the line keys and units the ticket carries.
QCoro::Task<CommandeTicket> preparerTicket(Ticket genre, QString tableid, QString nomTable, QString serveur, bool emporter);
// Lowers on the server the units the printed ticket carried, once by its key. A marking the
// server did not confirm stays in the preferences and is sent first at the next ticket.
QCoro::Task<> marquerTicket(CommandeTicket t);
QCoro::Task<> renvoyerMarquages();
}

// Points earned by a bill of this total when the merchant counts points by amount; nothing when
// it counts them by product (then the lines decide).
std::optional<double> pointsParMontant(double totalTtc);

// The figures of lines the till shows in the main currency (local and online lines alike).
TotauxTable totauxDe(const Lignes& lignes, const QString& devisePrincipale, double taux);
}
