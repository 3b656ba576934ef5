// The parent's receipts: grouping by invoice number, totals per currency, the emoji filter and
// the file name, then the list and the A4 receipt against the demo server's school rows.
#include "ecole/parent_recus_screen.h"
#include "outils_impression.h"
#include "outils_parents.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QPushButton>

namespace zolt::test {
namespace {

// Builds one payment row as the server would send it. A null `facture` leaves the key out
// altogether, while an empty one would still be written. `plus` is applied last and
// QJsonObject::insert replaces an existing key, so it can override the basic fields as well as add
// new ones.
QJsonObject ligneRecu(const QString& facture, const QString& produit, const QJsonValue& pv, const QString& devise, const QJsonObject& plus = {})
{
    QJsonObject o{{"produit", produit}, {"pv", pv}, {"devise", devise}};
    if (!facture.isNull()) o.insert("facture", facture);
    for (auto it = plus.begin(); it != plus.end(); ++it) o.insert(it.key(), it.value());
    return o;
}

TEST(RecusParentCalculs, LignesRegroupeesParNumeroDansLOrdreDeLeurPremiereApparition)
{
    // F2 is split around F1 on purpose: a grouping that merely joined neighbouring rows would give
    // F2 twice. The rows also mix number and text amounts, a blank `sys`, and `paye_par_parent` as
    // the number 1, the text "1" and the text "2".
    const QJsonArray data{ligneRecu("F2", "Frais Scolaire", 100, "USD", {{"sys", "  "}, {"date_operation", "2026-03-01"}, {"paye_par_parent", 1}, {"mode_paiement", "M-Pesa"}}),
                          ligneRecu("F1", "Tenue", "1500", "FC", {{"sys", "2026-02-01 10:00"}, {"paye_par_parent", "2"}}),
                          ligneRecu("F2", "Tenue", "abc", "USD"),
                          ligneRecu("F2", "Transport", 20.5, "FC"),
                          ligneRecu({}, "Sans numéro", 5, "USD"),
                          ligneRecu({}, "Sans numéro 2", 7, "USD", {{"paye_par_parent", "1"}})};
    const QList<RecuParent> r = recus_parent::regrouper(data);
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0].facture, "F2");
    EXPECT_EQ(r[0].lignes.size(), 3);
    EXPECT_EQ(r[0].lignes[2].value("produit").toString(), "Transport");
    EXPECT_TRUE(r[0].payeParParent);
    // `sys` holds two spaces on the first row, so it counts as empty and the date comes from
    // `date_operation`. F1 below has a real `sys`, which is shown as received, time included.
    EXPECT_EQ(r[0].texteDate(), "2026-03-01");
    EXPECT_EQ(r[0].mode, "M-Pesa");
    // The amount "abc" counts as zero: USD is 100 + 0 and FC is 20.5, each printed with two
    // decimals. USD stays ahead of FC as in the rows, although FC would come first alphabetically.
    EXPECT_EQ(recus_parent::texteTotaux(recus_parent::totaux(r[0].lignes, "pv")), "100.00 USD + 20.50 FC");
    EXPECT_EQ(r[1].facture, "F1");
    // A flag of "2" does not count as paid by the parent; 1 does, as F2 shows.
    EXPECT_FALSE(r[1].payeParParent);
    EXPECT_EQ(r[1].texteDate(), "2026-02-01 10:00");
    EXPECT_EQ(recus_parent::texteTotaux(recus_parent::totaux(r[1].lignes, "pv")), "1500.00 FC");
    // Rows without a number are not dropped: they share a single receipt whose number is the empty
    // string.
    EXPECT_EQ(r[2].facture, "");
    EXPECT_EQ(r[2].lignes.size(), 2);
    EXPECT_FALSE(r[2].payeParParent) << "the flag is read on the first line only";
}

TEST(RecusParentCalculs, FiltreDesEmojisEtNomDeFichier)
{
    // Each pair is an input and its filtered text. The hard cases are symbols made of several code
    // points: the keycap must lose its two trailing marks but keep the digit 1, and the family
    // must lose the joiners between its members. Accented letters stay, and the gaps left behind
    // shrink to one space, with none at either end.
    const std::vector<std::pair<QString, QString>> emojis = {
        {QStringLiteral("\U0001F1E8\U0001F1E9  École"), QStringLiteral("École")},
        {QStringLiteral("Complexe \U0001F3EB Lumière"), QStringLiteral("Complexe Lumière")},
        {QStringLiteral("Tél ☎ 1️⃣ ok"), QStringLiteral("Tél 1 ok")},
        {QStringLiteral("Famille 👨‍👩‍👧 Kabila → fin ■"), QStringLiteral("Famille Kabila fin")},
        {QStringLiteral("  Éléonore   Ngoy\t\t"), QStringLiteral("Éléonore Ngoy")},
    };
    for (const auto& [texte, attendu] : emojis) EXPECT_EQ(recus_parent::sansEmoji(texte), attendu) << texte.toStdString();

    // Replacement is one for one: the six characters of "../../" become six underscores, so no
    // separator or parent folder survives in the name. The accented ç is replaced too, unlike in
    // the emoji filter, and an empty number stays empty.
    const std::vector<std::pair<QString, QString>> racines = {
        {"FS20260301100000", "FS20260301100000"},
        {"../../etc/passwd", "______etc_passwd"},
        {"FS 12/3", "FS_12_3"},
        {QStringLiteral("Reçu:7"), "Re_u_7"},
        {"", ""},
    };
    for (const auto& [facture, attendu] : racines) EXPECT_EQ(recus_parent::racineFichier(facture), attendu) << facture.toStdString();
    // 300 letters are cut to 80, which bounds the length of the file name built from the number.
    EXPECT_EQ(recus_parent::racineFichier(QString(300, 'A')).size(), 80);
}

// The PDF of a receipt built from fixed data: texts, page size, sections present or left out.
TEST(RecusParentCalculs, LeRecuA4MontreCeQuiAEtePayeEtLaSituation)
{
    DocumentRecuParent d;
    d.ecole = {{"entreprise", QStringLiteral("\U0001F1E8\U0001F1E9  École Lumière")}, {"adresse", "Av. du Lac 12"}, {"telephone", "0990000000"}};
    // The section is a single space and must be skipped, so that the class line reads "1ère A -
    // Latin" with no empty part between the dashes.
    d.apprenant = {{"matricule", "250101000001"}, {"nom_complet", "Kabila Junior"}, {"section", " "}, {"optiona", "Latin"}};
    d.classeEnfant = "1ère A";
    d.recu = recus_parent::regrouper({ligneRecu("FS77", "Frais Scolaire", 100, "USD", {{"operation", "2025-2026"}, {"paye_par_parent", "1"}, {"sys", "2026-03-01 09:15"}}),
                                      ligneRecu("FS77", "Tenue", "1500", "FC")})
                 .first();
    // The totals are worked out from due and paid: 300 + 40 = 340 due, 100 paid, 240 left. The
    // first row's `solde` of 999 disagrees on purpose, to show that it does not enter the total.
    d.situation = {QJsonObject{{"libelle", "Frais Scolaire"}, {"du", 300}, {"paye", 100}, {"solde", 999}, {"devise", "USD"}},
                   QJsonObject{{"libelle", "Cantine"}, {"du", 0}, {"paye", "0"}, {"devise", "USD"}},
                   QJsonObject{{"libelle", "Tenue"}, {"du", 40}, {"paye", 0}, {"devise", "USD"}}};
    d.genereLe = QDateTime(QDate(2026, 3, 20), QTime(10, 5));
    const QByteArray pdf = recus_parent::construirePdf(d);
    // A4 is 210 x 297 mm, that is 595.28 x 841.89 points; one point of rounding is allowed.
    EXPECT_NEAR(taillePagePdf(pdf).width(), 595.28, 1);
    EXPECT_NEAR(taillePagePdf(pdf).height(), 841.89, 1);
    // simplified() turns line breaks and runs of spaces into single spaces, so the phrases below
    // match however the extraction lays out the lines.
    const QString t = pdftotext(pdf).simplified();
    // The row names no payment mode, so the parent's online payment is labelled "Mobile Money".
    // The missing payer's name is printed as a dash rather than dropping the line.
    for (const char* attendu : {"École Lumière", "Av. du Lac 12", "Tel : 0990000000", "REÇU DE PAIEMENT", "Reçu N° : FS77", "Date & heure : 2026-03-01 09:15",
                                "Année scolaire : 2025-2026", "Payé par Mobile Money (en ligne, par le parent)", "Nom : Kabila Junior",
                                "Matricule : 250101000001", "Classe : 1ère A - Latin", "DÉTAIL DU PAIEMENT", "Total payé (ce reçu) : 100.00 USD",
                                "Total payé (ce reçu) : 1500.00 FC", "SITUATION DES FRAIS - ANNÉE 2025-2026",
                                "Total USD : Dû 340.00 - Payé 100.00 - Solde 240.00", "Payé par le parent/tuteur : -",
                                "Reçu généré électroniquement le 20/03/2026 à 10:05 via l'Espace Parent ZOLT."})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains("Cantine")) << "a row with nothing due and nothing paid is left out";
    EXPECT_TRUE(t.contains("999.00")) << "the row's own balance is printed as sent";

    // Paid at the school, no year, no name, no situation left.
    d.ecole = {};
    // The receipt's own fields change here while its first row still holds the flag "1" and the
    // year. The texts below therefore have to follow the receipt, not its rows.
    d.recu.payeParParent = false;
    d.recu.operation.clear();
    // Since a row with zero due and zero paid is left out, this list ends up empty and the whole
    // section, title included, must vanish.
    d.situation = {QJsonObject{{"libelle", "Cantine"}, {"du", 0}, {"paye", 0}, {"devise", "USD"}}};
    const QString t2 = pdftotext(recus_parent::construirePdf(d)).simplified();
    EXPECT_TRUE(t2.contains("ETABLISSEMENT SCOLAIRE")) << t2.toStdString();
    EXPECT_TRUE(t2.contains(QStringLiteral("Paiement encaissé à l'établissement"))) << t2.toStdString();
    EXPECT_FALSE(t2.contains(QStringLiteral("—"))) << "no mode, no dash";
    EXPECT_TRUE(t2.contains(QStringLiteral("Encaissé par l'établissement")));
    for (const char* absent : {"Tel :", "Année scolaire", "SITUATION DES FRAIS", "Payé par le parent"})
        EXPECT_FALSE(t2.contains(QString::fromUtf8(absent))) << absent << "\n" << t2.toStdString();
}

// Seeds one learner with two receipts, fixes the clock and logs the parent in, so each test starts
// with a screen that can load. `matricule` must stay equal to the one in `enfant`: the sales are
// stored under the first and the screen is opened with the second.
class RecusParent : public EspaceParent {
protected:
    const QString matricule = QStringLiteral("250101000001");
    QVariantMap enfant{{"nom_complet", "Kabila Junior"}, {"matricule", "250101000001"}, {"classe_nom", "1ère A"}, {"idm", "M77"}};

    void SetUp() override
    {
        EspaceParent::SetUp();
        Horloge::fixer(QDateTime(QDate(2026, 3, 20), QTime(10, 0)));
        semerApprenant("M77", matricule, "Kabila", {{"tel_tutaire", telParent}, {"tutaire", "Papa Kabila"}});
        // The year's name equals the `operation` of the sales, and it is the value the screen
        // later sends as `annee`.
        semerLigne("anneescolaire", "M77", {{"iu", "A2"}, {"nom", "2025-2026"}, {"idm", "M77"}, {"id_suc", "S1"}, {"status", "0"}});
        semerLigne("fraisAutres", "M77", {{"iu", "F1"}, {"code", "TEN"}, {"nom", "Tenue"}, {"montant", 40}, {"idm", "M77"}, {"id_suc", "S1"}, {"status", "0"}});
        // Stores one sale line with USD and Cash as defaults; `plus` is inserted last and may
        // replace them, as V3 does with its mode.
        const auto vente = [&](const char* iu, const char* facture, const char* cat, const char* produit, double pv, const char* date, const QJsonObject& plus = {}) {
            QJsonObject v{{"iu", iu}, {"facture", facture}, {"barcode", matricule}, {"id_categorie", cat}, {"produit", produit}, {"operation", "2025-2026"},
                          {"tot_pv", pv}, {"devise", "USD"}, {"mode_paiement", "Cash"}, {"date_operation", date}, {"idm", "M77"}, {"id_suc", "S1"}, {"status", "0"}};
            for (auto it = plus.begin(); it != plus.end(); ++it) v.insert(it.key(), it.value());
            semerLigne("ventes", "M77", v);
        };
        // V1 and V2 share a number and become one receipt of 100 + 15 = 115. V3 has a number full
        // of path characters to exercise the file name, and is the one sale with a transaction id;
        // its receipt is expected to read as paid online by the parent.
        vente("V1", "FS1", "FRSC", "Frais Scolaire", 100, "2026-01-10 08:00:00");
        vente("V2", "FS1", "TEN", "Tenue", 15, "2026-01-10 08:00:00");
        vente("V3", "FS2/../x", "FRSC", "Frais Scolaire", 50, "2026-02-10 08:00:00", {{"transaction_id", "T9"}, {"mode_paiement", "M-Pesa"}});
        connecter(telParent);
    }

    void TearDown() override
    {
        // The fixed time is set through Horloge itself, not through an object that dies with the
        // fixture, so it has to be released by hand.
        Horloge::liberer();
        EspaceParent::TearDown();
    }

    // Shows the screen in the window's navigation and waits up to 30 seconds for loading to end,
    // whether in success or failure; callers then read message() to tell which. The pointer is
    // used while `f` is alive.
    ParentRecusScreen* ouvrir(Fenetre& f)
    {
        auto* p = new ParentRecusScreen(telParent, "M77", enfant);
        f.nav->push(p);
        attendreQue([&] { return !p->loading(); }, 30000);
        return p;
    }
};

TEST_F(RecusParent, ListeDesRecusPuisReimpressionEnA4)
{
    Fenetre f(1366, 800);
    ParentRecusScreen* p = ouvrir(f);
    ASSERT_TRUE(p->message().isEmpty()) << p->message().toStdString();
    const auto demandes = appels("get_recus");
    ASSERT_EQ(demandes.size(), 1);
    EXPECT_EQ(demandes[0].champ("matricule"), matricule);
    EXPECT_EQ(demandes[0].champ("idm"), "M77");
    EXPECT_EQ(demandes[0].champ("token"), attendre(ParentApi::jeton()));
    // The three lists are read in the same order, so equal positions describe the same receipt.
    // The February receipt comes first although it was seeded last.
    QStringList numeros, totaux, details;
    for (auto* l : p->findChildren<QLabel*>("numeroRecu")) numeros << l->accessibleName();
    for (auto* l : p->findChildren<QLabel*>("totalRecu")) totaux << l->text();
    for (auto* l : p->findChildren<QLabel*>("detailRecu")) details << l->text();
    EXPECT_EQ(numeros, (QStringList{"Reçu N° FS2/../x", "Reçu N° FS1"}));
    EXPECT_EQ(totaux, (QStringList{"50.00 USD", "115.00 USD"}));
    EXPECT_EQ(details, (QStringList{"2026-02-10 08:00:00   •   M-Pesa   •   1 frais", "2026-01-10 08:00:00   •   Cash   •   2 frais"}));
    f.fenetre->grab().save(QDir::temp().filePath("parent_recus_1366.png"));

    // The receipt paid online: its year's situation is asked afresh, the file name keeps no
    // folder of the number.
    const auto boutons = p->findChildren<QPushButton*>("reimprimer");
    ASSERT_EQ(boutons.size(), 2);
    boutons[0]->click();
    // The dialog is the end of the chain: situation request, PDF, file. Waiting for it lets the
    // checks below read finished results.
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("DialogueRapportGenere") != nullptr; }, 30000));
    EXPECT_EQ(dialogue<QDialog>("DialogueRapportGenere")->windowTitle(), QStringLiteral("Reçu généré"));
    // The busy flag is already down while the dialog is still open.
    EXPECT_FALSE(p->impressionEnCours());
    ASSERT_EQ(appels("get_situation_frais").size(), 1);
    EXPECT_EQ(appels("get_situation_frais")[0].champ("annee"), "2025-2026");
    const QStringList fichiers = QDir(Dossiers::temporaire()).entryList({"recu_*.pdf"}, QDir::Files);
    ASSERT_EQ(fichiers.size(), 1);
    // The four characters "/../" become four underscores, while the number printed in the PDF
    // keeps them.
    EXPECT_TRUE(fichiers[0].startsWith("recu_FS2____x_")) << fichiers[0].toStdString();
    QFile fichier(QDir(Dossiers::temporaire()).filePath(fichiers[0]));
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
    // The bytes on disk equal those in memory, so the text checks on dernierPdf() hold for the
    // saved file too.
    EXPECT_EQ(fichier.readAll(), p->dernierPdf());
    const QString t = pdftotext(p->dernierPdf()).simplified();
    // The situation covers the year, not this receipt of 50: 100 + 15 + 50 = 165 paid, and 340 -
    // 165 = 175 left.
    for (const char* attendu : {"Reçu N° : FS2/../x", "Payé par M-Pesa (en ligne, par le parent)", "Payé par le parent/tuteur : Papa Kabila",
                                "SITUATION DES FRAIS - ANNÉE 2025-2026", "Total USD : Dû 340.00 - Payé 165.00 - Solde 175.00", "Classe : 1ère A"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    dialogue<QDialog>("DialogueRapportGenere")->reject();
}

TEST_F(RecusParent, EchecsDuChargementEtDeLaSituation)
{
    // A refusal shows the server's message, or "Erreur." when it has none. A success of the wrong
    // shape is treated like a cut connection. In the `ecole` and `situation` cases `data` is
    // valid, so one malformed optional field is enough to reject the answer, though both may be
    // absent, as the empty list further down shows.
    const std::vector<EchecParent> cas = {
        {"refus", demo::Reponse::erreur("Accès refusé."), "Accès refusé."},
        {"refus sans message", demo::Reponse::json({{"status", "non"}}), "Erreur."},
        {"data absente", demo::Reponse::json({{"status", "success"}}), "Connexion impossible."},
        {"ecole non objet", demo::Reponse::json({{"status", "success"}, {"data", QJsonArray{}}, {"ecole", "x"}}), "Connexion impossible."},
        {"situation non liste", demo::Reponse::json({{"status", "success"}, {"data", QJsonArray{}}, {"situation", 3}}), "Connexion impossible."},
        {"coupure", demo::Reponse::coupure(), "Connexion impossible."},
    };
    for (const auto& c : cas) {
        // The handler keeps its own copy of the reply. Each pass registers the same action again
        // and relies on the newest handler answering.
        serveur().routeAction("/zolt/mob/api_parent_mobile.php", "get_recus", [r = c.reponse](const demo::Requete&, demo::ServeurDemo&) { return r; });
        Fenetre f(1366, 800);
        ParentRecusScreen* p = ouvrir(f);
        EXPECT_EQ(p->message(), c.message) << c.nom;
        EXPECT_EQ(trouver<QLabel>(p, "messageRecus")->text(), c.message) << c.nom;
        EXPECT_TRUE(p->findChildren<QPushButton*>("reimprimer").isEmpty()) << c.nom;
    }

    // An empty list, then a situation that fails: the receipt is built from the one received.
    serveur().routeAction("/zolt/mob/api_parent_mobile.php", "get_recus", [](const demo::Requete&, demo::ServeurDemo&) {
        return demo::Reponse::json({{"status", "success"}, {"data", QJsonArray{}}});
    });
    {
        // The inner block destroys this window before the next reply is installed. No receipts is
        // not an error: the message stays empty and a separate label says so.
        Fenetre f(1366, 800);
        ParentRecusScreen* p = ouvrir(f);
        EXPECT_TRUE(p->message().isEmpty());
        EXPECT_TRUE(p->recus().isEmpty());
        EXPECT_TRUE(trouver<QLabel>(p, "aucunRecu")->isVisible());
    }
    serveur().routeAction("/zolt/mob/api_parent_mobile.php", "get_recus", [](const demo::Requete&, demo::ServeurDemo&) {
        return demo::Reponse::json({{"status", "success"},
                                    {"situation", QJsonArray{QJsonObject{{"libelle", "Reçue avec la liste"}, {"du", 10}, {"paye", 4}, {"devise", "USD"}}}},
                                    {"data", QJsonArray{ligneRecu("R1", "Frais", 4, "USD", {{"operation", "2025-2026"}})}}});
    });
    serveur().routeAction("/zolt/mob/api_parent_mobile.php", "get_situation_frais",
                          [](const demo::Requete&, demo::ServeurDemo&) { return demo::Reponse::erreur("Non."); });
    Fenetre f(1366, 800);
    ParentRecusScreen* p = ouvrir(f);
    ASSERT_EQ(p->recus().size(), 1);
    p->_reimprimer(p->recus().first());
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("DialogueRapportGenere") != nullptr; }, 30000));
    // One request and no second try: the failure falls back at once on the situation that came
    // with the list, 10 - 4 = 6 in the total.
    EXPECT_EQ(appels("get_situation_frais").size(), 1);
    const QString t = pdftotext(p->dernierPdf()).simplified();
    EXPECT_TRUE(t.contains(QStringLiteral("Reçue avec la liste"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Total USD : Dû 10.00 - Payé 4.00 - Solde 6.00"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Nom : Kabila Junior"))) << "the child record's name when the answer has no learner";
    if (auto* d = dialogue<QDialog>("DialogueRapportGenere")) d->reject();
}
}
}
