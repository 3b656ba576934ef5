// What a count held stays what it held on the server, whatever reaches it afterwards. Two devices of
// a shop (A, B) and the demo server hold « Savon »; A counts it through the inventory's service (a
// session, the product's line saved against the stock its journal holds, the validation) and sends
// the count. Then a sale the count held is deleted (its deletion's moment written as the sales
// history writes it, to the minute), or the product's code changes after A counted against a figure
// that held rows A never received one by one. Every device and the server end at the count plus the
// rows made after it.
#include "boutique_appareils.h"
#include "inventaire/inventaire_service.h"
#include "saisie_mouvement.h"
#include "services/api_http.h"
#include <cctype>
#include <ostream>

using namespace zolt;
using namespace zolt::test;

namespace compte_tenu_au_serveur {

class CompteTenuAuServeur : public BoutiqueAppareils {
protected:
    const QString bc = QStringLiteral("6100200444");
    // The code the product holds now (a change moves it).
    QString code = bc;

    // The server holds « Savon » at `qte`, and A and B have received it.
    void savonSurLesDeux(double qte) { BoutiqueAppareils::savonSurLesDeux(bc, QStringLiteral("PR-SAVON-TENU"), qte); }
    // A count of `compte` on this device, against the stock its journal holds (`montre`, as the
    // count page shows it), validated at once; its movement waits to go up.
    void compter(double compte, double montre)
    {
        InventaireService s;
        const QString session = attendre(s.creer(Horloge::maintenant().date().toString("yyyy-MM-dd"), idsuc, QString()));
        const QHash<QString, double> stocks = attendre(s.poserReports(Lignes{QVariantMap{{"barcode", code}}}, idsuc));
        ASSERT_DOUBLE_EQ(stocks.value(code, -1), montre) << "le stock que montre la page de comptage";
        attendre(s.sauverLigne(session, code, idsuc, "Savon", compte, 2.0, stocks.value(code)));
        const QVariantMap r = attendre(s.valider(session, idsuc));
        ASSERT_EQ(r.value("nb_ecarts").toInt(), 1);
        verifier(code, compte, "après la validation");
    }
    // The code changed on the server's side, as the merchant's back office changes it.
    void changerAuServeur(const QString& nouveau)
    {
        const ReponseApi r = attendre(ApiHttp::instance().post(QStringLiteral("/zolt/mob/api_produit_update.php"),
                                                               champsDe("action", "changer_barcode", "idm", idm, "ancien", code, "nouveau", nouveau)));
        ASSERT_TRUE(r.succes()) << r.message().toStdString();
        code = nouveau;
    }
    // The day's end on every device and the server, for this case's product.
    void partout(double attendu)
    {
        BoutiqueAppareils::partout(code, attendu);
        EXPECT_EQ(lignesDuServeur(code), 1) << "une ligne du produit sur le serveur";
    }
};

template <typename T>
std::string nomDeCas(const ::testing::TestParamInfo<T>& i)
{
    std::string n = i.param.nom;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

// B sells 3 of 33 at 11:00 and sends; A receives it, then counts the shelf at 11:05:10, one
// missing, and validates. The sale is deleted in the history, by B or by A, at a moment the history writes to
// the minute ("yyyy-MM-dd à HH:mm"): a deletion after the count's minute gives the 3 back on top of
// the count; one of the count's own minute, or before it, is in the count, the clerk having
// counted the shelf with the goods given back.
struct CasSuppression {
    const char* nom;
    const char* supprimePar;
    QTime moment;
    // The count is sent before the deletion is made.
    bool compteEnvoyeAvant;
    double compte;
    double attendu;
};
void PrintTo(const CasSuppression& c, std::ostream* os) { *os << c.nom; }

const CasSuppression suppressions[] = {
    {"B supprime apres la minute du compte", "B", QTime(11, 20), true, 29, 32},
    {"B supprime apres la minute du compte, le compte envoye apres", "B", QTime(11, 20), false, 29, 32},
    {"A supprime apres la minute du compte", "A", QTime(11, 6), true, 29, 32},
    {"B supprime dans la minute du compte", "B", QTime(11, 5, 40), true, 29, 29},
    {"B supprime avant le compte, que A n'a pas recu", "B", QTime(11, 3), false, 32, 32},
};

class SuppressionEtCompte : public CompteTenuAuServeur, public ::testing::WithParamInterface<CasSuppression> {};

TEST_P(SuppressionEtCompte, LaSuppressionApresLeCompteRendSurLeCompte)
{
    const CasSuppression& c = GetParam();
    savonSurLesDeux(33);
    a(11, 0);
    sur("B");
    vendreALaCaisse(bc, 3);
    passe();
    const bool avantLeCompte = c.moment < QTime(11, 5, 10);
    if (!avantLeCompte) {
        sur("A");
        recevoir();
        verifier(bc, 30, "A a reçu la vente");
    }
    const auto supprimer = [&] {
        Horloge::fixer(QDateTime(QDate(2026, 12, 15), c.moment));
        sur(QString::fromLatin1(c.supprimePar));
        supprimerVente(bc, 3);
        passe();
    };
    if (avantLeCompte) supprimer();
    a(11, 5, 10);
    sur("A");
    ASSERT_NO_FATAL_FAILURE(compter(c.compte, avantLeCompte ? 33 : 30));
    if (c.compteEnvoyeAvant) passe();
    if (!avantLeCompte) supprimer();
    partout(c.attendu);
}

INSTANTIATE_TEST_SUITE_P(Suppressions, SuppressionEtCompte, ::testing::ValuesIn(suppressions), nomDeCas<CasSuppression>);

// B types an entry of 5 at 10:30 (a movement carries its day alone), which the movement dialog
// sends; A's « Exporter » brings back the server's figure (25), not B's row. A counts 24 at 11:00
// against it and sends the count; the code then changes on the server, or not, and B sells 1 at
// 11:10. The count held B's entry by the figure it was made against: 23, whatever number the change
// gives the entry's row.
struct CasCode {
    const char* nom;
    bool change;
    // B receives the change before it sells (else it sells under the code it holds).
    bool bRecoit;
};
void PrintTo(const CasCode& c, std::ostream* os) { *os << c.nom; }

const CasCode changements[] = {
    {"sans changement de code", false, true},
    {"code change au serveur, B l'a recu", true, true},
    {"code change au serveur, B vend sous l'ancien", true, false},
};

class CodeApresLeCompte : public CompteTenuAuServeur, public ::testing::WithParamInterface<CasCode> {};

TEST_P(CodeApresLeCompte, LeChangementDeCodeLaisseAuCompteCeQuIlTenait)
{
    const CasCode& c = GetParam();
    savonSurLesDeux(20);
    a(10, 30);
    sur("B");
    {
        SaisieMouvement saisie;
        ASSERT_EQ(saisie.enregistrer(bc, "Entree", "5"), "✅ Quantité ajoutée avec succès !");
        saisie.fermer();
    }
    ASSERT_TRUE(attendreQue([&] { return bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE etat = 'no'").toInt() == 0; }));
    ASSERT_DOUBLE_EQ(figureDuServeur(bc), 25) << "le serveur a reçu l'entrée de B";

    a(10, 45);
    sur("A");
    attendre(AutoSyncService::instance().exportForce(Horloge::maintenant().date().addDays(-7), Horloge::maintenant().date()));
    verifier(bc, 25, "A tient la figure du serveur");
    ASSERT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE barcode = ? AND operation = 'Entree'", {bc}).toInt(), 0)
        << "A n'a pas reçu la ligne de B";
    a(11, 0);
    ASSERT_NO_FATAL_FAILURE(compter(24, 25));
    passe();
    EXPECT_DOUBLE_EQ(figureDuServeur(bc), 24) << "le serveur a reçu le compte de A";

    a(11, 5);
    const QString ancien = code;
    if (c.change) ASSERT_NO_FATAL_FAILURE(changerAuServeur(QStringLiteral("6100200445")));
    EXPECT_DOUBLE_EQ(figureDuServeur(code), 24) << "juste après le changement";
    a(11, 10);
    sur("B");
    if (c.bRecoit) recevoir();
    vendreALaCaisse(c.bRecoit ? code : ancien, 1);
    passe();
    partout(23);
}

INSTANTIATE_TEST_SUITE_P(Codes, CodeApresLeCompte, ::testing::ValuesIn(changements), nomDeCas<CasCode>);
// The code changes twice on the server (X then Y then Z) while a device holds a row made before
// the first change: B sells 1 of 20 at 10:00 under X and sends; X becomes Y at 10:05, A receives
// the sale under Y; Y becomes Z at 10:10; A, which has not received that, deletes the sale (or
// types an entry) under Y and sends. The row is the product's whatever code it comes under: it
// lands under Z, the product's figure moves once, and no row stays under a code no product holds.
struct CasDeuxChangements {
    const char* nom;
    bool suppression;
    double attendu;
};
void PrintTo(const CasDeuxChangements& c, std::ostream* os) { *os << c.nom; }

const CasDeuxChangements deuxChangements[] = {
    {"A supprime sous le code du milieu la vente faite avant le premier changement", true, 20},
    {"A saisit une entree sous le code du milieu", false, 21},
};

class DeuxChangementsDeCode : public CompteTenuAuServeur, public ::testing::WithParamInterface<CasDeuxChangements> {};

TEST_P(DeuxChangementsDeCode, LaLigneSousLeCodeDuMilieuVaAuProduit)
{
    const CasDeuxChangements& c = GetParam();
    savonSurLesDeux(20);
    a(10, 0);
    sur("B");
    vendreALaCaisse(bc, 1);
    passe();
    a(10, 5);
    ASSERT_NO_FATAL_FAILURE(changerAuServeur(QStringLiteral("6100200446")));
    const QString milieu = code;
    sur("A");
    recevoir();
    verifier(milieu, 19, "A a reçu le premier changement");
    a(10, 10);
    ASSERT_NO_FATAL_FAILURE(changerAuServeur(QStringLiteral("6100200447")));
    a(10, 15);
    sur("A");
    if (c.suppression) {
        supprimerVente(milieu, 1);
    } else {
        SaisieMouvement saisie;
        ASSERT_EQ(saisie.enregistrer(milieu, "Entree", "2"), "✅ Quantité ajoutée avec succès !");
        saisie.fermer();
    }
    passe();
    int sousLeMilieu = 0;
    for (const char* t : {"entre_sorties", "ventes"})
        for (const auto& l : demo::lignesStockees(serveur(), QLatin1String(t), idm))
            if (StockService::bcStr(l.value("barcode").toVariant()) == milieu) ++sousLeMilieu;
    EXPECT_EQ(sousLeMilieu, 0) << "une ligne reste sous le code que le produit a quitté";
    EXPECT_DOUBLE_EQ(figureDuServeur(code), c.attendu) << "le serveur a reçu la ligne de A";
    partout(c.attendu);
}

INSTANTIATE_TEST_SUITE_P(Changements, DeuxChangementsDeCode, ::testing::ValuesIn(deuxChangements), nomDeCas<CasDeuxChangements>);
}
