// The tax script of the demo server and the tax records' keys: a payment key stored once, another
// payment under a known key refused (by the script and by the background upload), the register
// actions, and the totals the home reads.
#include "fixture_taxes.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "taxes/outils_taxes.h"
#include <QJsonArray>
#include <QJsonDocument>

using namespace zolt;
using namespace zolt::test;

namespace {

// Gives the cases below two helpers. One sends a form to the tax script and hands back its JSON
// answer, the other builds a complete payment form. The cases then compare the answers with the
// rows the demo server has stored.
class ServeurTaxes : public TaxesTest {
protected:
    // Checks that the answer is JSON but not that it reports success, so a case can read the
    // "error" status and message of a refusal. The check is an EXPECT, so r.json is returned even
    // when it fails.
    QJsonObject appel(const ChampsFormulaire& champs)
    {
        const ReponseApi r = attendre(ApiHttp::instance().post("/zolt/mob/api_taxes_mobile.php", champs));
        EXPECT_TRUE(r.jsonValide);
        return r.json;
    }
    // Fixes every field except the key, the amount and the status. Two calls with the same iu and
    // different amounts therefore describe two payments that clash on the amount alone. The amount
    // is text, so "1500.0" and "1500" can both be sent as written.
    static ChampsFormulaire paiement(const QString& iu, const QString& montant, const QString& status = "0")
    {
        return champsDe("action", QStringLiteral("save_operation"), "date_operation", QStringLiteral("2026-12-18"), "heure", QStringLiteral("10:00"),
                        "libelle_taxes", QStringLiteral("Étalage"), "iu_libelle_taxes", QStringLiteral("L1"), "iu_service_taxes", QStringLiteral("S1"),
                        "nom_service", QStringLiteral("Marché"), "idm", QStringLiteral("M1"), "id_suc", QStringLiteral("S1"), "montant", montant, "devise",
                        QStringLiteral("FC"), "user", QStringLiteral("agent@mairie.cd"), "nom_user", QStringLiteral("Kalala"), "mode_paiement",
                        QStringLiteral("Cash"), "iu", iu, "code_contribuable", QString(), "nom_contribuable", QString(), "tel_contribuable", QString(),
                        "status", status);
    }
};

TEST_F(ServeurTaxes, APaymentKeyIsStoredOnceAndAnotherPaymentUnderItIsRefused)
{
    EXPECT_EQ(appel(paiement("20261218100000", "1500.0")).value("status").toString(), "success");
    // The same payment sent again (a retry) is acknowledged without a second row.
    EXPECT_EQ(appel(paiement("20261218100000", "1500")).value("status").toString(), "success");
    // An ASSERT, because the rest of the case makes sense only with exactly one row stored.
    ASSERT_EQ(auServeur("operations_paiement_taxes").size(), 1);
    // Another device's payment under the same key is refused and changes nothing.
    const QJsonObject refus = appel(paiement("20261218100000", "2000.0"));
    EXPECT_EQ(refus.value("status").toString(), "error");
    EXPECT_FALSE(refus.value("message").toString().isEmpty());
    const auto lignes = auServeur("operations_paiement_taxes");
    ASSERT_EQ(lignes.size(), 1);
    // The stored text is still that of the first call. Neither the retry written "1500" nor the
    // refused 2000.0 replaced it.
    EXPECT_EQ(lignes.first().value("montant").toString(), "1500.0");
}

TEST_F(ServeurTaxes, TheUploadKeepsAsideAPaymentWhoseKeyAnotherPaymentHolds)
{
    // The server holds 1500.0 under this key before the batch arrives, so the batch's first row
    // (2000) clashes and its second has a new key.
    appel(paiement("20261218100000", "1500.0"));
    // _lid is the number by which the answer names a row: 1 for the clashing payment, 2 for the
    // new one. The amounts are JSON numbers here, not text as in the form.
    const QJsonArray lot{QJsonObject{{"_lid", 1}, {"iu", "20261218100000"}, {"idm", "M1"}, {"montant", 2000}, {"devise", "FC"}, {"date_operation", "2026-12-18"},
                                     {"heure", "10:00"}, {"user", "agent@mairie.cd"}, {"status", "0"}},
                         QJsonObject{{"_lid", 2}, {"iu", "20261218100001"}, {"idm", "M1"}, {"montant", 700}, {"devise", "USD"}, {"date_operation", "2026-12-18"},
                                     {"heure", "10:00"}, {"user", "agent@mairie.cd"}, {"status", "0"}}};
    // The whole batch travels as compact JSON text in the single form field "data".
    const ReponseApi r = attendre(ApiHttp::instance().post(
        "/zolt/mob/api_auto_sync.php", champsDe("action", QStringLiteral("sync_operations_paiement_taxes"), "idm", QStringLiteral("M1"), "data",
                                                QString::fromUtf8(QJsonDocument(lot).toJson(QJsonDocument::Compact)))));
    // A refused row does not fail the request. The answer as a whole succeeds and sorts the rows
    // into "acked" and "rejected".
    ASSERT_TRUE(r.succes()) << r.corps.toStdString();
    EXPECT_EQ(r.json.value("acked").toArray(), QJsonArray({2}));
    ASSERT_EQ(r.json.value("rejected").toArray().size(), 1);
    EXPECT_EQ(r.json.value("rejected").toArray().first().toObject().value("_lid").toInt(), 1);
    const auto lignes = auServeur("operations_paiement_taxes");
    // Two rows: the payment already held and the batch's second one. The check on the first row
    // relies on rows coming back with the earlier one first.
    ASSERT_EQ(lignes.size(), 2);
    EXPECT_EQ(lignes.first().value("montant").toString(), "1500.0");
}

TEST_F(ServeurTaxes, RegistersSaveByKeyDeleteByStatusAndSearchLiveTaxpayers)
{
    // Both saves carry iu S1, so the second renames the service instead of adding another. The
    // list must then give one row named "Marchés".
    appel(champsDe("action", QStringLiteral("save_service"), "idm", QStringLiteral("M1"), "iu", QStringLiteral("S1"), "nom_service", QStringLiteral("Marché")));
    appel(champsDe("action", QStringLiteral("save_service"), "idm", QStringLiteral("M1"), "iu", QStringLiteral("S1"), "nom_service", QStringLiteral("Marchés")));
    // Saved for branch S2 but listed below for S1, where it must still appear: the list of labels
    // is not narrowed to the branch asked for.
    appel(champsDe("action", QStringLiteral("save_libelle"), "idm", QStringLiteral("M1"), "id_suc", QStringLiteral("S2"), "iu", QStringLiteral("L1"), "libelle",
                   QStringLiteral("Étalage"), "iu_service_taxe", QStringLiteral("S1"), "montant", QStringLiteral("12.5"), "devise", QStringLiteral("USD")));
    const QJsonArray services = appel(champsDe("action", QStringLiteral("list_services"), "idm", QStringLiteral("M1"))).value("data").toArray();
    ASSERT_EQ(services.size(), 1);
    EXPECT_EQ(services.first().toObject().value("nom_service").toString(), "Marchés");
    const QJsonArray libelles = appel(champsDe("action", QStringLiteral("list_libelles"), "idm", QStringLiteral("M1"), "id_suc", QStringLiteral("S1"))).value("data").toArray();
    ASSERT_EQ(libelles.size(), 1);
    // The label was saved with the service's key and no service name, so the name in the list is
    // looked up from the service and follows its renaming.
    EXPECT_EQ(libelles.first().toObject().value("nom_service").toString(), "Marchés");

    for (const auto& [iu, nom, code, tel] : QList<std::tuple<QString, QString, QString, QString>>{
             {"C1", "Mbuyi Kasongo", "K-01", "0811"}, {"C2", "Ilunga", "K-02", "0822"}, {"C3", "Tshala", "K-03", "0833"}})
        appel(champsDe("action", QStringLiteral("save_contribuable"), "idm", QStringLiteral("M1"), "id_suc", QStringLiteral("S1"), "iu", iu, "nom_contribuable", nom,
                       "categorie", QString(), "code_contribuable", code, "telephone", tel, "adresse", QString()));
    // The key C4 is new but the code K-01 belongs to C1, so the refusal rests on the code and not
    // on the key.
    const QJsonObject doublon = appel(champsDe("action", QStringLiteral("save_contribuable"), "idm", QStringLiteral("M1"), "id_suc", QStringLiteral("S1"), "iu",
                                               QStringLiteral("C4"), "nom_contribuable", QStringLiteral("Autre"), "categorie", QString(), "code_contribuable",
                                               QStringLiteral("K-01"), "telephone", QString(), "adresse", QString()));
    EXPECT_EQ(doublon.value("message").toString(), QString::fromUtf8("Code contribuable déjà utilisé"));
    // Deleted before the searches, so that both "k-0", which K-03 would match, and "Tshala" show
    // that deleted taxpayers are left out.
    appel(champsDe("action", QStringLiteral("delete_contribuable"), "idm", QStringLiteral("M1"), "iu", QStringLiteral("C3")));
    struct Cas {
        const char* q;
        QStringList noms;
    };
    // In turn: part of a code, a name in another case, a telephone number, a text too short to
    // search, and a deleted taxpayer's name. "k" finds nothing although "Kasongo" and the codes
    // contain it.
    for (const Cas& c : QList<Cas>{{"k-0", {"Mbuyi Kasongo", "Ilunga"}}, {"MBUYI", {"Mbuyi Kasongo"}}, {"0822", {"Ilunga"}}, {"k", {}}, {"Tshala", {}}}) {
        SCOPED_TRACE(c.q);
        QStringList noms;
        for (const auto& v : appel(champsDe("action", QStringLiteral("search_contribuable"), "idm", QStringLiteral("M1"), "q", QString::fromUtf8(c.q))).value("data").toArray())
            noms << v.toObject().value("nom_contribuable").toString();
        // The lists are compared in order, so "k-0" must give Mbuyi Kasongo before Ilunga.
        EXPECT_EQ(noms, c.noms);
    }
    // A deleted row stays, marked deleted.
    bool supprime = false;
    for (const auto& o : auServeur("contribuables")) supprime = supprime || (o.value("iu").toString() == "C3" && o.value("status").toString() == "1");
    EXPECT_TRUE(supprime);
}

TEST_F(ServeurTaxes, TotalsCountPerCurrencyForTheBranchPeriodAndUser)
{
    // Holds the fields in which the payments differ; the others come from paiement().
    struct P {
        const char* iu;
        const char* montant;
        const char* devise;
        const char* date;
        const char* suc;
        const char* user;
    };
    // Payment 2 has no currency and must count as FC. Payment 4 falls before the period that
    // starts on 2026-12-01, so its 999 must show up in no total.
    for (const P& p : QList<P>{{"1", "100", "FC", "2026-12-18", "S1", "a@m.cd"},
                               {"2", "50.5", "", "2026-12-18", "S2", "b@m.cd"},
                               {"3", "10", "USD", "2026-12-17", "S1", "a@m.cd"},
                               {"4", "999", "FC", "2026-11-30", "S1", "a@m.cd"}}) {
        ChampsFormulaire c = paiement(QString::fromLatin1(p.iu), QString::fromLatin1(p.montant));
        // The bindings are references, so the assignments change the form itself. Without the &
        // they would change copies and all four payments would go out with the default currency,
        // date, branch and user.
        for (auto& [k, v] : c) {
            if (k == "devise") v = QString::fromLatin1(p.devise);
            if (k == "date_operation") v = QString::fromLatin1(p.date);
            if (k == "id_suc") v = QString::fromLatin1(p.suc);
            if (k == "user") v = QString::fromLatin1(p.user);
        }
        appel(c);
    }
    // An empty branch or user means no filter on it. Amounts are added per currency, so two
    // entries for the same currency in one answer would still give a single sum.
    const auto totaux = [&](const QString& suc, const QString& user) {
        QMap<QString, double> t;
        for (const auto& v : appel(champsDe("action", QStringLiteral("totaux_periode"), "idm", QStringLiteral("M1"), "id_suc", suc, "date_from",
                                            QStringLiteral("2026-12-01"), "date_to", QStringLiteral("2026-12-18"), "user_filter", user))
                                 .value("data")
                                 .toArray())
            t[v.toObject().value("devise").toString()] += v.toObject().value("total").toDouble();
        return t;
    };
    // FC is 100 + 50.5 = 150.5, payment 2 counting as FC. Payments 1 and 2 are dated on date_to
    // itself, so the last day is included.
    EXPECT_EQ(totaux("", ""), (QMap<QString, double>{{"FC", 150.5}, {"USD", 10}}));
    EXPECT_EQ(totaux("S1", ""), (QMap<QString, double>{{"FC", 100}, {"USD", 10}}));
    // A currency without payments is absent from the map, not present with 0.
    EXPECT_EQ(totaux("", "b@m.cd"), (QMap<QString, double>{{"FC", 50.5}}));
    const QJsonObject rapport = appel(champsDe("action", QStringLiteral("rapport_user"), "idm", QStringLiteral("M1"), "date_from", QStringLiteral("2026-12-17"),
                                               "date_to", QStringLiteral("2026-12-18"), "user_filter", QStringLiteral("a@m.cd")));
    // Payments 1 and 3, dated on the two bounds of the period, so both days count. Payment 2 is
    // another user's and payment 4 is too old.
    EXPECT_EQ(rapport.value("details").toArray().size(), 2);
}

TEST_F(ServeurTaxes, AKeyThisDeviceHoldsMovesToTheNextFreeSecond)
{
    // The key reads as a date and time down to the second: 20261218100000 is 2026-12-18 at
    // 10:00:00.
    EXPECT_EQ(taxes::nouvelleCle("services_taxes"), "20261218100000");
    DatabaseService::instance().insert("libelles_taxes", {{"libelle", "A"}, {"iu", "20261218100000"}, {"idm", "M1"}});
    DatabaseService::instance().insert("libelles_taxes", {{"libelle", "B"}, {"iu", "20261218100001"}, {"idm", "M1"}});
    // The rows just inserted hold seconds 00 and 01, so the first free key ends in 02.
    EXPECT_EQ(taxes::nouvelleCle("libelles_taxes"), "20261218100002");
    // A key given out in this run is not given again within the second.
    EXPECT_EQ(taxes::nouvelleCle("libelles_taxes"), "20261218100003");
}

TEST(NombresTaxes, DecimalTextsAndReaders)
{
    // A whole number keeps one decimal ("100.0"), and a large one is written in full, without
    // exponent or rounding.
    for (const auto& [v, t] : QList<QPair<double, QString>>{{100, "100.0"}, {12.5, "12.5"}, {0, "0.0"}, {0.1, "0.1"}, {1234567.25, "1234567.25"}})
        EXPECT_EQ(taxes::decimal(v), t) << v;
    // A decimal comma makes the whole text unreadable and gives 0, not 12.
    EXPECT_DOUBLE_EQ(taxes::nombre(QVariant("12,5")), 0) << "rows carry a decimal point";
    EXPECT_DOUBLE_EQ(taxes::nombre(QVariant(" 12.5 ")), 12.5);
    EXPECT_DOUBLE_EQ(taxes::nombre(QVariant(3.25)), 3.25);
    // A row or an answer that carries no finite number is no sum to collect.
    for (const QVariant& v : {QVariant("inf"), QVariant("-inf"), QVariant("nan"), QVariant("1e400"), QVariant(qInf()), QVariant(qQNaN())})
        EXPECT_DOUBLE_EQ(taxes::nombre(v), 0) << v.toString().toStdString();
    EXPECT_DOUBLE_EQ(taxes::nombre(QVariant()), 0);
    EXPECT_EQ(taxes::devise(QVariant()), "FC");
    EXPECT_EQ(taxes::devise(QVariant("USD")), "USD");
}
}

namespace {

TEST_F(ServeurTaxes, TheUploadEngineKeepsAsideALocalPaymentWhoseKeyTheServerHoldsForAnother)
{
    // Stored through the script, so the server holds 1500.0 under the key before the device's own
    // payment of 2000 is uploaded.
    appel(paiement("20261218100000", "1500.0"));
    auto& db = DatabaseService::instance();
    for (const auto& [iu, montant] : QList<QPair<QString, double>>{{"20261218100000", 2000}, {"20261218100001", 700}})
        db.insert("operations_paiement_taxes", {{"iu", iu}, {"idm", "M1"}, {"id_suc", "S1"}, {"montant", montant}, {"devise", "FC"},
                                                {"date_operation", "2026-12-18"}, {"heure", "10:00"}, {"user", "agent@mairie.cd"}, {"status", "0"}});
    // Reads the upload flag of the device's row. first() needs the row to exist, so pass only keys
    // inserted above.
    const auto etat = [&](const QString& iu) { return requete("SELECT etat FROM operations_paiement_taxes WHERE iu = ?", {iu}).first().value("etat").toString(); };
    // The row is set aside only after this many refusals, so the pass is run that many times; with
    // fewer, the flag would not yet be "rejete".
    for (int i = 0; i < AutoSyncService::rejetsAvantQuarantaine; ++i) attendre(AutoSyncService::instance().syncNow(true, true));
    EXPECT_NE(etat("20261218100001"), "no") << "the other payment went up";
    EXPECT_EQ(etat("20261218100000"), "rejete") << "kept aside, never written over the server's";
    const auto stockes = auServeur("operations_paiement_taxes");
    // The payment of 1500 and the device's other one of 700. The refused 2000 added no row and
    // changed none.
    ASSERT_EQ(stockes.size(), 2);
    EXPECT_EQ(stockes.first().value("montant").toString(), "1500.0");
}
}
