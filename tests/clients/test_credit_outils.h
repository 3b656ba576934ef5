#pragma once
// One credit fixture for both back ends: the same rows go into the local tables or into the
// demo server's store, and the same questions read them back, so that a case table runs
// unchanged in local and online mode and must give the same figures.
#include "fixture.h"
#include "plateforme/horloge.h"
#include "scripts_sync.h"
#include "services/credit_service.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QJsonObject>
#include <gtest/gtest.h>

namespace zolt::test {

class CreditFixture : public ZoltTest, public ::testing::WithParamInterface<bool> {
public:
    bool enLigne() const { return GetParam(); }

    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        Horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
        auto& p = prefs();
        p.setString("idm", "M1");
        p.setString("idsuc", "S1");
        p.setString("nom", "Kasa Mbuyi");
        p.setString("email", "kasa@boutique.cd");
        p.setString("devise", "FC");
        p.setString("taux", "2300");
        p.setString("internet_only", enLigne() ? "oui" : "non");
    }
    void TearDown() override
    {
        Horloge::liberer();
        CreditService::delaiServeurMs = 25'000;
        ZoltTest::TearDown();
    }

    // The case's own values over the usual ones; an invalid value leaves the column out.
    static void fusionner(QVariantMap& l, const QVariantMap& autres)
    {
        for (auto it = autres.cbegin(); it != autres.cend(); ++it) {
            if (it.value().isValid()) l[it.key()] = it.value();
            else l.remove(it.key());
        }
    }

    // A row of `table` where this mode keeps it; returns its key.
    QString ajouter(const QString& table, QVariantMap l)
    {
        const QString iu = l.value("iu").toString().isEmpty() ? QString("T%1").arg(++_rangs) : l.value("iu").toString();
        l["iu"] = iu;
        l.insert("idm", l.value("idm", "M1"));
        if (enLigne()) {
            demo::stockerLignes(serveur(), table, l.value("idm").toString(), {QJsonObject::fromVariantMap(l)});
        } else {
            bdd().insert(table, l);
        }
        return iu;
    }
    // A credit line of an invoice: amount `tot_pv` in `devise`, status '5' unless told.
    QString vente(const QString& client, const QString& facture, double totPv, const QString& date = "2026-12-01",
                  const QVariantMap& autres = {})
    {
        QVariantMap l = {{"client", client},   {"facture", facture}, {"tot_pv", totPv}, {"tva", 0.0},   {"remise", 0.0},
                         {"status", "5"},      {"devise", "FC"},     {"date_operation", date},          {"id_suc", "S1"},
                         {"delete_time", "no"}, {"produit", "Article"}, {"qte", 1.0},   {"pv", totPv}};
        fusionner(l, autres);
        return ajouter("ventes", l);
    }
    QString ticket(const QString& client, const QString& facture, double montant, const QVariantMap& autres = {})
    {
        QVariantMap l = {{"client", client}, {"facture", facture}, {"montant", montant}, {"devise", "FC"},
                         {"status", "0"},    {"id_suc", "S1"},     {"date_operation", "2026-12-02"}};
        fusionner(l, autres);
        return ajouter("journaliers", l);
    }
    QString client(const QString& nom, double montant, double paye, double restant)
    {
        return ajouter("clients", {{"client", nom}, {"tel", "0810000000"}, {"id_suc", "S1"}, {"montant", montant}, {"montant_paye", paye},
                                   {"montant_restant", restant}, {"status_commande", restant > 0 ? "encours" : "clos"}, {"devise", "FC"}});
    }

    // Rows of a table as this mode keeps them.
    Lignes lignes(const QString& table)
    {
        if (!enLigne()) return bdd().rawQuery(QString("SELECT * FROM %1 ORDER BY id").arg(table));
        Lignes r;
        for (const QJsonObject& o : demo::lignesStockees(serveur(), table, "M1")) r << o.toVariantMap();
        return r;
    }
    Lignes tickets(const QString& client)
    {
        Lignes r;
        for (const auto& l : lignes("journaliers"))
            if (texteOuVide(l.value("client")) == client) r << l;
        return r;
    }
    QVariantMap ligne(const QString& table, const QString& iu)
    {
        for (const auto& l : lignes(table))
            if (texteOuVide(l.value("iu")) == iu) return l;
        return {};
    }
    QString statut(const QString& iuVente) { return texteOuVide(ligne("ventes", iuVente).value("status")); }
    QVariantMap cache(const QString& iuClient) { return ligne("clients", iuClient); }

    template <typename T>
    T attendre(QCoro::Task<T>&& t)
    {
        return ZoltTest::attendre(std::move(t));
    }
    void attendre(QCoro::Task<>&& t) { ZoltTest::attendre(std::move(t)); }

    int _rangs = 0;
};

inline std::string nomMode(const ::testing::TestParamInfo<bool>& i) { return i.param ? "EnLigne" : "Local"; }
}
