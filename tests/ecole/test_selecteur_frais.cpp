// The fee picker of the payment sheet: the learner's dues of the year with what is paid and what
// remains, or every fee of the school; settled lines refused; the rules that decide which fee
// types concern a learner.
#include "ecole/apprenants_screen.h"
#include "ecole/inscription_ecole_service.h"
#include "ecole/selecteur_frais.h"
#include "outils_ecole.h"
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace zolt::test {
namespace {

TEST(FraisConcerne, PublicEtPorteeDeClasses)
{
    struct Cas {
        const char* publicCible;
        const char* portee;
        const char* classe;
        bool nouveau, strict, attendu;
    };
    const QSet<QString> alias{QStringLiteral("6B"), QStringLiteral("Sixième B")};
    for (const Cas& c : {Cas{"", "", "6B", false, true, true}, Cas{"nouveaux", "", "6B", false, false, false},
                         Cas{" Nouveaux ", "", "6B", true, false, true}, Cas{"anciens", "", "6B", true, false, false},
                         Cas{"", "5A, 6B", "6B", false, true, true}, Cas{"", "5A, Sixième B", "6B", false, true, true},
                         Cas{"", "5A", "6B", false, false, false}, Cas{"", " , ", "6B", false, true, true},
                         Cas{"", "5A", "", false, false, true}, Cas{"", "5A", "NO", false, true, false}}) {
        const QVariantMap type{{"public_cible", c.publicCible}, {"portee_classes", c.portee}};
        EXPECT_EQ(InscriptionEcoleService::fraisConcerne(type, QString::fromUtf8(c.classe).isEmpty() ? QSet<QString>() : alias,
                                                         QString::fromUtf8(c.classe), c.nouveau, c.strict),
                  c.attendu)
            << c.publicCible << " | " << c.portee << " | " << c.classe;
    }
}

TEST(FiltrerBareme, GardeLesFraisScolairesPayesEtConcernes)
{
    const Lignes types{{{"code", "NOUV"}, {"public_cible", "nouveaux"}}, {{"code", "LABO"}, {"portee_classes", "5A"}}, {{"code", "BUS"}}};
    QVariantList bareme;
    for (const char* c : {"FRSC", "NOUV", "LABO", "BUS", "VIEUX", "", "PAYE"}) bareme << QVariantMap{{"code", c}, {"montant", 10}};
    QHash<QString, double> payes{{QStringLiteral("PAYE"), 5}, {QStringLiteral("LABO"), 0}};
    auto codes = [](const QVariantList& l) {
        QStringList r;
        for (const QVariant& v : l) r << v.toMap().value("code").toString();
        return r;
    };
    EXPECT_EQ(codes(InscriptionEcoleService::filtrerBaremeAffichage(bareme, {QStringLiteral("6B")}, QStringLiteral("6B"), types, false, payes, true)),
              QStringList({"FRSC", "BUS", "PAYE"}));
    EXPECT_EQ(codes(InscriptionEcoleService::filtrerBaremeAffichage(bareme, {QStringLiteral("6B")}, QStringLiteral("6B"), types, true, payes, false)),
              QStringList({"FRSC", "NOUV", "BUS", "VIEUX", "PAYE"}));
}

class SelecteurFraisTest : public AvecEcole, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        AvecEcole::SetUp();
        prefs().setString("annee", "2025-2026");
        prefs().setString("devise", "USD");
        semerReference(QStringLiteral("classes"), QStringLiteral("Sixième B"), QStringLiteral("6B"));
        semer(QStringLiteral("fraisAutres"), {{"code", "TRANS"}, {"nom", "Transport"}, {"montant", 50.0}, {"devise", "USD"}});
        semer(QStringLiteral("fraisAutres"), {{"code", "NOUV"}, {"nom", "Dossier"}, {"montant", 20.0}, {"public_cible", "nouveaux"}});
        semer(QStringLiteral("fraisAutres"), {{"code", "UNIF"}, {"nom", "Uniforme"}, {"montant", 30.0}, {"devise", "FC"}, {"portee_classes", "Sixième B"}});
        semerApprenant("M1", "Kabila", "Jean", {{"classe", "6B"}, {"tot_frais", 500.0}});
        enLigne(GetParam());
    }

    void payer(const QString& code, double pv, const QString& devise, const QString& annee = QStringLiteral("2025-2026"))
    {
        semer(QStringLiteral("ventes"), {{"barcode", "M1"}, {"id_categorie", code}, {"pv", pv}, {"tot_pv", pv}, {"devise", devise},
                                         {"operation", annee}, {"nature", "PAIEMENT FRAIS"}, {"date_operation", "2025-10-01"}});
    }

    QVariantMap apprenant() { return QVariantMap{{"code", "M1"}, {"classe", "6B"}, {"tot_frais", 500.0}}; }

    static QStringList textes(QListWidget* l)
    {
        QStringList r;
        for (int i = 0; i < l->count(); ++i) r << l->item(i)->text();
        return r;
    }
};

TEST_P(SelecteurFraisTest, LesDusDeLAnneeCouranteAvecPayeEtResteEtLeBaremeComplete)
{
    semer(QStringLiteral("inscriptions_ecole"), {{"iu", "INS1"}, {"matricule", "M1"}, {"annee_scolaire", "2025-2026"}, {"classe", "6B"},
                                                 {"type_inscription", "reinscription"}, {"source", "saisie"}});
    // The same fee paid in two currencies adds up; another year's payment does not count.
    payer("TRANS", 30, "USD");
    payer("TRANS", 20, "FC");
    payer("FRSC", 100, "USD");
    payer("FRSC", 400, "USD", "2024-2025");
    const DonneesFrais d = attendre(chargerDonneesFrais(apprenant(), QString()));
    ASSERT_EQ(d.dus.size(), 3);   // the fee for new learners is left out
    Fenetre f(1366, 800);
    QList<ChoixFrais> choix;
    auto* s = new SelecteurFrais(f.fenetre.get(), d, [&](const ChoixFrais& c) { choix << c; });
    s->show();
    EXPECT_FALSE(s->tousLesFrais());
    EXPECT_EQ(trouver<QLabel>(s, "sousTitreFrais")->text(), "Frais dus pour 2025-2026");
    const QStringList t = textes(trouver<QListWidget>(s, "listeFrais"));
    EXPECT_EQ(t[0], "FRSC - Frais scolaire\nDû 500.00USD   •   Payé 100.00   •   Reste 400.00");
    EXPECT_EQ(t[1], "TRANS - Transport\nDû 50.00USD   •   Payé 50.00   •   Reste 0.00");
    EXPECT_EQ(t[2], "UNIF - Uniforme\nDû 30.00FC   •   Payé 0.00   •   Reste 30.00");
    EXPECT_TRUE(trouver<QListWidget>(s, "listeFrais")->item(1)->font().strikeOut());
    // Each row is announced with every line it shows, and a settled one says so.
    const auto annonce = [s](int rang) { return trouver<QListWidget>(s, "listeFrais")->item(rang)->data(Qt::AccessibleTextRole).toString(); };
    EXPECT_EQ(annonce(0), "FRSC - Frais scolaire. Dû 500.00USD   •   Payé 100.00   •   Reste 400.00");
    EXPECT_EQ(annonce(1), "TRANS - Transport. Dû 50.00USD   •   Payé 50.00   •   Reste 0.00 (soldé)");
    // A settled line is refused and the picker stays.
    s->toucher(1);
    EXPECT_TRUE(f.aAffiche("« Transport » est déjà soldé (reste 0.00USD). Aucun paiement à effectuer."));
    EXPECT_TRUE(choix.isEmpty());
    s->toucher(2);
    ASSERT_EQ(choix.size(), 1);
    EXPECT_EQ(choix[0].code, "UNIF");
    EXPECT_EQ(choix[0].devise, "FC");
    EXPECT_DOUBLE_EQ(choix[0].montant.value_or(-1), 30);
    // The completed scale is kept on the enrolment.
    InscriptionEcoleService ins;
    const auto i = attendre(ins.getInscription(QStringLiteral("2025-2026"), QStringLiteral("M1")));
    ASSERT_TRUE(i.has_value());
    EXPECT_EQ(InscriptionEcoleService::decoderBareme(i->value("frais_detail").toString()).size(), 3);
    EXPECT_EQ(i->value("source").toString(), "saisie");
}

TEST_P(SelecteurFraisTest, SansInscriptionPourUneAnneePasseeTousLesFraisSontOfferts)
{
    payer("TRANS", 50, "USD", "2024-2025");
    const DonneesFrais d = attendre(chargerDonneesFrais(apprenant(), QStringLiteral("2024-2025")));
    EXPECT_TRUE(d.dus.isEmpty());
    Fenetre f(1366, 800);
    QList<ChoixFrais> choix;
    auto* s = new SelecteurFrais(f.fenetre.get(), d, [&](const ChoixFrais& c) { choix << c; });
    s->show();
    EXPECT_TRUE(s->tousLesFrais());
    EXPECT_EQ(trouver<QLabel>(s, "sousTitreFrais")->text(), "Tous les frais de l'établissement");
    EXPECT_EQ(trouver<QPushButton>(s, "basculeFrais")->text(), "Afficher uniquement les frais dus");
    const QStringList t = textes(trouver<QListWidget>(s, "listeFrais"));
    ASSERT_EQ(t.size(), 4);
    EXPECT_EQ(t[0], "Frais Scolaire : 500USD");
    EXPECT_TRUE(t.contains("NOUV - Dossier - Montant: 20USD"));
    const int transport = t.indexOf("TRANS - Transport - Montant: 50USD");
    ASSERT_GE(transport, 0);
    s->toucher(transport);
    EXPECT_TRUE(f.aAffiche("« Transport » est déjà soldé. Aucun paiement à effectuer."));
    s->toucher(0);
    ASSERT_EQ(choix.size(), 1);
    EXPECT_EQ(choix[0].code, "FRSC");
    EXPECT_EQ(choix[0].libelle, "Frais Scolaire");
    EXPECT_FALSE(choix[0].montant.has_value());
}

TEST_P(SelecteurFraisTest, LaFeuilleDePaiementRemplitSesChampsDepuisLeSelecteur)
{
    semer(QStringLiteral("inscriptions_ecole"), {{"iu", "INS1"}, {"matricule", "M1"}, {"annee_scolaire", "2025-2026"}, {"classe", "6B"},
                                                 {"type_inscription", "nouveau"}});
    Fenetre f(1366, 800);
    auto* e = new ApprenantsScreen;
    f.nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && !e->lignes().isEmpty(); }));
    e->showPaymentDialog(e->lignes()[0]);
    auto* d = dialogue<QDialog>(QStringLiteral("paiementFrais"));
    ASSERT_NE(d, nullptr);
    cliquer(d, QStringLiteral("choisirFrais"));
    SelecteurFrais* s = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (s = trouverPartout<SelecteurFrais>(QStringLiteral("selecteurFrais"))) != nullptr; }));
    EXPECT_TRUE(trouver<QPushButton>(d, QStringLiteral("choisirFrais"))->isEnabled());
    // A new learner owes the file fee as well.
    EXPECT_EQ(s->dus().size(), 4);
    toucherLigne(trouver<QListWidget>(s, "listeFrais"), QStringLiteral("UNIF - Uniforme"));
    EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("champCodeFrais"))->text(), QStringLiteral("UNIF"));
    EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("champFrais"))->text(), QStringLiteral("Uniforme"));
    EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("champDevise"))->text(), QStringLiteral("FC"));
    EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("champMontant"))->text(), QStringLiteral("30.00"));
    d->reject();
}

TEST_P(SelecteurFraisTest, UneBourseSurUneLigneRedessineLesDus)
{
    semer(QStringLiteral("inscriptions_ecole"), {{"iu", "INS1"}, {"matricule", "M1"}, {"annee_scolaire", "2025-2026"}, {"classe", "6B"}});
    const DonneesFrais d = attendre(chargerDonneesFrais(apprenant(), QString()));
    Fenetre f(1366, 800);
    auto* s = new SelecteurFrais(f.fenetre.get(), d, [](const ChoixFrais&) {});
    s->show();
    auto* bouton = trouver<QPushButton>(s, "remiseLigne");
    ASSERT_TRUE(bouton->isVisibleTo(s));
    trouver<QListWidget>(s, "listeFrais")->setCurrentRow(0);
    cliquer(s, "remiseLigne");
    QDialog* remise = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (remise = dialogue<QDialog>(QStringLiteral("dialogueRemise"))) != nullptr; }));
    trouver<QRadioButton>(remise, QStringLiteral("remise_pct"))->click();
    cliquer(remise, QStringLiteral("boutonAppliquer"));
    ASSERT_TRUE(attendreQue([&] { return textes(trouver<QListWidget>(s, "listeFrais")).value(0).contains("Bourse 50 %"); }));
    EXPECT_EQ(textes(trouver<QListWidget>(s, "listeFrais")).value(0),
              "FRSC - Frais scolaire\nPlein 500.00USD  •  Bourse 50 %\nDû 250.00USD   •   Payé 0.00   •   Reste 250.00");
}

INSTANTIATE_TEST_SUITE_P(Modes, SelecteurFraisTest, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? std::string("EnLigne") : std::string("Local"); });
}
}
