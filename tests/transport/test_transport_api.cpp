// The online transport client: the fields it sends, how it judges answers, and the demo
// script's generic rows with its refusals.
#include "outils_transport.h"
#include "services/api_http.h"
#include <QJsonDocument>

using namespace zolt;
using namespace zolt::test;

namespace {
using Champs = QList<QPair<QString, QString>>;

// Both helpers post the same bare "lister" request. The answer prepared with forcer decides the
// result, so the table and merchant that a real listing would name are left out. One helper is for
// answers expected to succeed, the other for those expected to fail.
class TransportApiTest : public TransportTest {
protected:
    // Waits for the post to finish and hands back the decoded body. Use it only for answers the
    // client accepts; for the others refus gives the error text.
    QVariantMap reponse(const demo::Reponse& r)
    {
        serveur().forcer(TransportApi::script, r);
        return attendre(TransportApi::post(champsDe("action", QStringLiteral("lister"))));
    }
    // Goes through erreurDe, which gives the failure as text. An empty result means that the post
    // succeeded, so a test expecting a failure must check for a non-empty text or an exact
    // message.
    QString refus(const demo::Reponse& r)
    {
        serveur().forcer(TransportApi::script, r);
        return erreurDe(TransportApi::post(champsDe("action", QStringLiteral("lister"))));
    }
};
}

// Compares the names as ordered lists, so moving a field fails the test just as dropping one does.
TEST_F(TransportApiTest, ListerEtModifierEnvoientLeursChampsDansLOrdre)
{
    struct Cas {
        const char* nom;
        Champs obtenus;
        QStringList noms;
    };
    // QVariantMap sorts by key, so "id_suc" comes before "status" in the JSON text below although
    // it is written second here.
    const QVariantMap filtre{{"status", "0"}, {"id_suc", "S1"}};
    // Optional fields are left out rather than sent empty. With no sort column the direction
    // "desc" is dropped too, a limit of 0 sends no limit, and an update with neither iu nor id
    // goes straight from idm to champs.
    const Cas cas[] = {
        {"tri et limite", TransportApi::champsLister("M1", "nom", "asc", "bus", filtre, 3), {"action", "table", "idm", "where", "order_by", "order_dir", "limit"}},
        {"sans tri malgré le sens", TransportApi::champsLister("M1", "", "desc", "bus", filtre, 0), {"action", "table", "idm", "where"}},
        {"iu puis id", TransportApi::champsUpdate({{"status", "1"}}, "M1", "bus", "7", "B1"), {"action", "table", "idm", "iu", "id", "champs"}},
        {"ni iu ni id", TransportApi::champsUpdate({{"status", "1"}}, "M1", "bus", "", ""), {"action", "table", "idm", "champs"}},
    };
    for (const Cas& c : cas) {
        QStringList noms;
        for (const auto& p : c.obtenus) noms << p.first;
        EXPECT_EQ(noms, c.noms) << c.nom;
    }
    const Champs l = TransportApi::champsLister("M1", "nom", "asc", "bus", filtre, 3);
    // Index 3 is "where" and index 6 is "limit" in the seven-name list checked above. Both travel
    // as text: the filter as compact JSON, the limit 3 as "3".
    EXPECT_EQ(l.at(3).second, R"({"id_suc":"S1","status":"0"})");
    EXPECT_EQ(l.at(6).second, "3");
    // Values keep their JSON types in the row objects.
    EXPECT_EQ(TransportApi::json({{"km_retour", 1234.5}, {"status", "1"}}), R"({"km_retour":1234.5,"status":"1"})");
}

// The HTTP code does not settle the outcome: a 500 with status "success" passes, while an error
// body sent without a failing code is refused.
TEST_F(TransportApiTest, LeCorpsSeulDecideDuSuccesEtDuMessage)
{
    EXPECT_EQ(reponse(demo::Reponse::json({{"status", "success"}, {"n", 2}})).value("n").toInt(), 2);
    // An HTTP error whose body says success is a success.
    EXPECT_EQ(reponse(demo::Reponse::json({{"status", "success"}}, 500)).value("status").toString(), "success");
    struct Cas {
        demo::Reponse r;
        const char* attendu;
    };
    // An error without a message falls back to "Erreur serveur"; one with a message shows the
    // server's own words. An array or a bare string is valid JSON but not an object, so it is
    // invalid rather than unreadable.
    const Cas cas[] = {
        {demo::Reponse::json({{"status", "error"}}), "Erreur serveur"},
        {demo::Reponse::json({{"status", "error"}, {"message", "Table non autorisée"}}, 500), "Table non autorisée"},
        {demo::Reponse::brut("[1,2]", "application/json"), "Réponse invalide"},
        {demo::Reponse::brut("\"ok\"", "application/json"), "Réponse invalide"},
    };
    // The expected texts hold accents in plain char arrays, hence fromUtf8 before the comparison.
    for (const Cas& c : cas) EXPECT_EQ(refus(c.r), QString::fromUtf8(c.attendu));
    // A body that is not JSON fails with the reading error, not as a refusal.
    const QString illisible = refus(demo::Reponse::brut("<html>502</html>", "text/html", 502));
    // Only the start of the message is checked, so the detail that follows it may vary.
    EXPECT_TRUE(illisible.startsWith("Réponse illisible")) << illisible.toStdString();
    // A cut connection fails too, and the post is not sent again.
    serveur().oublierRequetes();
    // The seven posts made above went to the same script. The record was emptied just before, so
    // the count of 1 that follows belongs to this cut request alone and a silent retry would make
    // it 2.
    EXPECT_FALSE(refus(demo::Reponse::coupure()).isEmpty());
    EXPECT_EQ(serveur().requetesVers(TransportApi::script).size(), 1);
}

// These two readers treat odd input differently: liste throws on a value of the wrong shape, while
// nombre turns what it cannot read into 0.
TEST_F(TransportApiTest, ListeEtNombreLisentLesValeursDesReponses)
{
    // A missing value and a JSON null, which Qt carries as a QVariant holding nullptr, both read
    // as an empty list and not as an error.
    EXPECT_TRUE(TransportApi::liste(QVariant()).isEmpty());
    EXPECT_TRUE(TransportApi::liste(QVariant::fromValue(nullptr)).isEmpty());
    EXPECT_EQ(TransportApi::liste(QVariantList{QVariantMap{{"a", 1}}}).size(), 1);
    // Text in place of a list is refused, and so is a list holding something other than row
    // objects, such as the number 1 on the next line.
    EXPECT_THROW(TransportApi::liste(QString("x")), ErreurTransport);
    EXPECT_THROW(TransportApi::liste(QVariantList{1}), ErreurTransport);
    // Numbers may arrive as JSON numbers or as text with a decimal point. "12,5" gives 0 and not
    // 12.5 or 12, so a decimal comma must be converted before it reaches this function.
    const QList<QPair<QVariant, double>> nombres{{3, 3.0}, {QString("7"), 7.0}, {QString("12.5"), 12.5}, {QString("12,5"), 0.0},
                                                 {QVariant(), 0.0}, {QString("abc"), 0.0}, {2.25, 2.25}};
    for (const auto& [v, attendu] : nombres) EXPECT_DOUBLE_EQ(TransportApi::nombre(v), attendu) << v.toString().toStdString();
}

// The rows inserted first are also the ground for the refusals below: B9 must exist for the last
// case to show that a row of M2 is out of reach for M1.
TEST_F(TransportApiTest, LeScriptGardeLesLignesDuMarchandEtRefuseCeQuIlNeConnaitPas)
{
    // Insert, then the same key updates the row instead of adding one.
    attendre(TransportApi::upsert("M1", {{"iu", "B1"}, {"immatriculation", "ZZ-2"}, {"status", "0"}, {"id_suc", "S1"}}, "bus"));
    attendre(TransportApi::upsert("M1", {{"iu", "B2"}, {"immatriculation", "AA-1"}, {"status", "0"}, {"id_suc", "S1"}, {"marque", "Isuzu"}}, "bus"));
    // B1 comes back with plate MM-5 in place of ZZ-2. The listing below must then show two rows
    // for M1, with no trace of ZZ-2.
    attendre(TransportApi::upsert("M1", {{"iu", "B1"}, {"immatriculation", "MM-5"}, {"status", "0"}, {"id_suc", "S1"}}, "bus"));
    // Same status and branch as the rows of M1, so only the merchant separates it from them. Its
    // plate AB-0 would appear between AA-1 and MM-5 if the listing ignored idm.
    attendre(TransportApi::upsert("M2", {{"iu", "B9"}, {"immatriculation", "AB-0"}, {"status", "0"}, {"id_suc", "S1"}}, "bus"));
    const QVariantMap filtre{{"status", "0"}, {"id_suc", "S1"}};
    // Lists the buses of M1 through the real client and keeps only the plates, in the order
    // received. A limit of 0 means no limit.
    const auto immats = [&](const QString& sens, int limite) {
        QStringList l;
        for (const QVariant& v : attendre(TransportApi::lister("M1", "immatriculation", sens, "bus", filtre, limite))) l << v.toMap().value("immatriculation").toString();
        return l;
    };
    EXPECT_EQ(immats("asc", 0), (QStringList{"AA-1", "MM-5"}));
    // The limit applies after the sort: of AA-1 and MM-5 in descending order, the single row kept
    // is MM-5.
    EXPECT_EQ(immats("desc", 1), (QStringList{"MM-5"}));
    // A deletion is a status change, by key or by server row number.
    attendre(TransportApi::updateChamps({{"status", "1"}}, "M1", "bus", {}, "B2"));
    // B2 now has status "1" and no longer matches the filter on "0", so AA-1 leaves the list.
    EXPECT_EQ(immats("asc", 0), (QStringList{"MM-5"}));

    struct Cas {
        const char* nom;
        Champs champs;
        const char* message;
    };
    // Each case expects one exact message, which also fixes the order of the checks. In the third,
    // both the sort column and the direction are wrong and the column is reported; the fourth
    // sorts on "marque", a column B2 has, to reach the check of the direction.
    const Cas cas[] = {
        {"table étrangère", champsDe("action", QStringLiteral("lister"), "table", QStringLiteral("utilisateurs"), "idm", QStringLiteral("M1"), "where", QStringLiteral("{}")), "Table non autorisée"},
        {"colonne injectée", champsDe("action", QStringLiteral("lister"), "table", QStringLiteral("bus"), "idm", QStringLiteral("M1"), "where", QStringLiteral(R"({"1=1 OR idm":"x"})")), "Colonne inconnue : 1=1 OR idm"},
        {"colonne de tri absente", champsDe("action", QStringLiteral("lister"), "table", QStringLiteral("bus"), "idm", QStringLiteral("M1"), "where", QStringLiteral("{}"), "order_by", QStringLiteral("nom"), "order_dir", QStringLiteral("asc; DROP TABLE bus")), "Colonne de tri inconnue"},
        {"sens invalide", champsDe("action", QStringLiteral("lister"), "table", QStringLiteral("bus"), "idm", QStringLiteral("M1"), "where", QStringLiteral("{}"), "order_by", QStringLiteral("marque"), "order_dir", QStringLiteral("up")), "Sens de tri invalide"},
        {"limite en texte", champsDe("action", QStringLiteral("lister"), "table", QStringLiteral("bus"), "idm", QStringLiteral("M1"), "where", QStringLiteral("{}"), "limit", QStringLiteral("1; --")), "Limite invalide"},
        {"ligne sans clé", champsDe("action", QStringLiteral("upsert"), "table", QStringLiteral("bus"), "idm", QStringLiteral("M1"), "ligne", QStringLiteral(R"({"marque":"x"})")), "Clé iu manquante"},
        {"ligne d'un autre marchand", champsDe("action", QStringLiteral("update_champs"), "table", QStringLiteral("bus"), "idm", QStringLiteral("M1"), "iu", QStringLiteral("B9"), "champs", QStringLiteral(R"({"status":"1"})")), "Ligne introuvable"},
    };
    // The requests are built by hand and sent with post, because the typed calls would not produce
    // some of these malformed fields.
    for (const Cas& c : cas) EXPECT_EQ(erreurDe(TransportApi::post(c.champs)), QString::fromUtf8(c.message)) << c.nom;
    // The other merchant's bus is untouched.
    EXPECT_EQ(demo::transport::lignesTransport(serveur(), "bus", "M2").value(0).value("status").toString(), "0");
}

// Follows one rental from signature to return. The item, the contract and the payment are three
// separate rows, and the two script actions must keep them in step.
TEST_F(TransportApiTest, UnContratDeLocationLoueEtRendSonBien)
{
    // The contract refers to this item by the number 4, both in its id_item and in the item_id
    // field of the request, so the three values must stay equal.
    demo::transport::ajouterLigneTransport(serveur(), "loc_items", {{"id", 4}, {"iu", "IT4"}, {"designation", "Camion"}, {"etat", "DISPONIBLE"},
                                                                   {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    const QString contrat = TransportApi::json({{"iu", "K1"}, {"numero_contrat", "C-001"}, {"nom_client", "Kasa"}, {"id_item", 4}, {"statut", "en_cours"},
                                                {"total_prevu", 300.0}, {"status", "0"}, {"id_suc", "S1"}});
    // The iu "VK1" is the same in both sends below; it is what lets the second one be recognised
    // as the same payment.
    const QString vente = TransportApi::json({{"iu", "VK1"}, {"produit", "Camion"}, {"tot_pv", 100.0}, {"devise", "USD"}, {"status", "0"}, {"id_suc", "S1"}});
    // Sends the identical request twice, as a client would after losing the first answer. Both
    // must succeed, so a repeat is not an error.
    for (int envoi = 0; envoi < 2; ++envoi)
        EXPECT_TRUE(erreurDe(TransportApi::post(champsDe("action", QStringLiteral("save_contrat"), "idm", QStringLiteral("M1"), "contrat", contrat,
                                                         "item_id", QStringLiteral("4"), "item_etat", QStringLiteral("LOUE"), "occupant",
                                                         QStringLiteral("Kasa"), "vente", vente)))
                        .isEmpty());
    EXPECT_EQ(distant("loc_items").first().value("etat").toString(), "LOUE");
    EXPECT_EQ(distant("loc_items").first().value("occupant").toString(), "Kasa");
    // The payment sent twice is recorded once.
    EXPECT_EQ(distant("ventes").size(), 1);
    // These are the contract's closing values. The item's new state is not among them and is not
    // sent in the request either.
    const QString champs = TransportApi::json({{"statut", "termine"}, {"etat_retour", "BON"}, {"total_final", 320.0}});
    EXPECT_TRUE(erreurDe(TransportApi::post(champsDe("action", QStringLiteral("cloturer_contrat"), "idm", QStringLiteral("M1"), "contrat_iu",
                                                     QStringLiteral("K1"), "contrat_id", QStringLiteral("0"), "champs", champs, "item_id", QStringLiteral("4"))))
                    .isEmpty());
    // The contract is found by contrat_iu "K1", since contrat_id is "0" in the request.
    EXPECT_EQ(distant("loc_contrats").first().value("statut").toString(), "termine");
    // Closing the contract frees the item by itself: the state goes from LOUE back to DISPONIBLE
    // and the occupant is emptied.
    EXPECT_EQ(distant("loc_items").first().value("etat").toString(), "DISPONIBLE");
    EXPECT_EQ(distant("loc_items").first().value("occupant").toString(), "");
}
