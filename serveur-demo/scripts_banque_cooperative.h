#pragma once
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include <QString>
#include <QVariantMap>
#include <optional>

namespace demo::coopec {
// Tests: a member or an account put directly in the store (server field names, `id` the server's
// number), and the uploaded operation or ledger rows of a merchant.
void ajouterMembre(ServeurDemo& s, const QVariantMap& ligne);
void ajouterSolde(ServeurDemo& s, const QVariantMap& ligne);
zolt::Lignes operationsRecues(ServeurDemo& s, const QString& idm);
zolt::Lignes livreRecu(ServeurDemo& s, const QString& idm);

// The product catalogues' scripts are shared with the savings sector: the upload answers here
// when its rows are the cooperative's (named by `nom`), the credit download when the merchant's
// catalogue is the cooperative's; otherwise nothing, and the savings sector answers.
std::optional<Reponse> envoiProduitsCoopec(const Requete& r, ServeurDemo& s, const QString& champ);
std::optional<Reponse> recuperationProduitsCreditCoopec(const Requete& r, ServeurDemo& s);
// Tests: a catalogue row put in the store, and the store's rows of a merchant, by the upload's
// field ("produits_credit" or "produits_epargne").
void ajouterProduit(ServeurDemo& s, const QString& champ, const QVariantMap& ligne);
zolt::Lignes produitsRecus(ServeurDemo& s, const QString& champ, const QString& idm);
}
