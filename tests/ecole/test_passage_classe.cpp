#include "ecole/inscription_ecole_service.h"
#include "outils_ecole.h"
#include <QJsonArray>
#include <QJsonDocument>

namespace zolt::test {
namespace {

// A class of the closing year with its enrolments, the same locally and on the server.
class PassageClasse : public AvecEcole {
protected:
    void SetUp() override
    {
        AvecEcole::SetUp();
        for (const auto& [m, nom] : {std::pair{"M1", "Amani Grace"}, std::pair{"M2", "Bolamba Paul"}}) {
            semerApprenant(QString::fromLatin1(m), QString::fromUtf8(nom), QStringLiteral("x"),
                           {{"classe", "6A"}, {"section", "GEN"}, {"optiona", "BIO"}});
            inscrire(QString::fromLatin1(m), QStringLiteral("2024-2025"), QStringLiteral("6A"), QStringLiteral("saisie"),
                     QStringLiteral(R"([{"code":"FRSC","montant":100}])"));
        }
    }

    void inscrire(const QString& m, const QString& annee, const QString& classe, const QString& source, const QString& bareme)
    {
        semer(QStringLiteral("inscriptions_ecole"), {{"matricule", m},
                                                     {"nom_complet", m},
                                                     {"annee_scolaire", annee},
                                                     {"classe", classe},
                                                     {"section", "GEN"},
                                                     {"optiona", "BIO"},
                                                     {"statut", "inscrit"},
                                                     {"source", source},
                                                     {"frais_detail", bareme},
                                                     {"montant_paye", 40},
                                                     {"iu", "INS" + m + annee}});
        // The payments the paid total sums, in the local ledger.
        semerPaiement(m, 40, annee);
    }

    static Lignes entrees()
    {
        Lignes l;
        for (const char* m : {"M1", "M2"})
            l << QVariantMap{{"matricule", m}, {"nom_complet", m}, {"classe", "6A"}, {"section", "GEN"}, {"optiona", "BIO"}, {"statut", "inscrit"}};
        return l;
    }

    // The live enrolment of a learner in a year, where the mode keeps it.
    std::optional<QVariantMap> inscription(bool online, const QString& m, const QString& annee)
    {
        if (online) {
            for (const QJsonObject& o : demo::lignesStockees(serveur(), QStringLiteral("inscriptions_ecole"), idm))
                if (o.value("matricule").toString() == m && o.value("annee_scolaire").toString() == annee && o.value("status").toString() == "0")
                    return o.toVariantMap();
            return std::nullopt;
        }
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT * FROM inscriptions_ecole WHERE matricule=? AND annee_scolaire=? AND status='0'"), {m, annee});
        if (l.isEmpty()) return std::nullopt;
        return l.first();
    }

    QString classeFiche(bool online, const QString& m)
    {
        if (online) {
            for (const QJsonObject& o : demo::lignesStockees(serveur(), QStringLiteral("apprenants"), idm))
                if (o.value("code").toString() == m) return o.value("classe").toString();
            return {};
        }
        return bdd().rawQuery(QStringLiteral("SELECT classe FROM apprenants WHERE code=?"), {m}).value(0).value("classe").toString();
    }

    const QVariantList reinscription{QVariantMap{{"code", "REI"}, {"libelle", "Réinscription"}, {"montant", 15.0}, {"devise", "USD"}}};
};

TEST_F(PassageClasse, UnePromotionOuvreLAnneeDArriveeAvecLesFraisDeReinscriptionPuisSAnnule)
{
    for (bool online : {false, true}) {
        enLigne(online);
        InscriptionEcoleService s;
        const int n = attendre(s.passageClasse("2025-2026", "2024-2025", "5A", entrees(), reinscription, "", "", "promu"));
        EXPECT_EQ(n, 2);
        const auto depart = inscription(online, "M1", "2024-2025");
        ASSERT_TRUE(depart) << online;
        EXPECT_EQ(depart->value("statut").toString(), QStringLiteral("promu"));
        EXPECT_EQ(depart->value("source").toString(), QStringLiteral("saisie"));
        EXPECT_DOUBLE_EQ(depart->value("montant_paye").toDouble(), 40);
        const auto arrivee = inscription(online, "M1", "2025-2026");
        ASSERT_TRUE(arrivee) << online;
        EXPECT_EQ(arrivee->value("classe").toString(), QStringLiteral("5A"));
        EXPECT_EQ(arrivee->value("section").toString(), QStringLiteral("GEN"));
        EXPECT_EQ(arrivee->value("source").toString(), QStringLiteral("passage"));
        EXPECT_EQ(arrivee->value("type_inscription").toString(), QStringLiteral("reinscription"));
        EXPECT_EQ(arrivee->value("frais_detail").toString(), QStringLiteral(R"([{"code":"REI","libelle":"Réinscription","montant":15,"devise":"USD"}])"));
        EXPECT_EQ(classeFiche(online, "M1"), QStringLiteral("5A"));

        EXPECT_EQ(attendre(s.annulerPassage("2025-2026", "2024-2025", entrees())), 2);
        EXPECT_FALSE(inscription(online, "M1", "2025-2026")) << online;
        EXPECT_EQ(inscription(online, "M1", "2024-2025")->value("statut").toString(), QStringLiteral("inscrit"));
        EXPECT_EQ(classeFiche(online, "M1"), QStringLiteral("6A"));
    }
}

TEST_F(PassageClasse, LAnnulationRendLInscriptionDArriveeQuiExistaitAvant)
{
    // M1 was already enrolled in the arrival year (typed by hand, with a paid total and a scale).
    inscrire("M1", "2025-2026", "6A", "saisie", QStringLiteral(R"([{"code":"FRSC","montant":120},{"code":"REI","montant":10}])"));
    for (bool online : {false, true}) {
        enLigne(online);
        InscriptionEcoleService s;
        attendre(s.passageClasse("2025-2026", "2024-2025", "5A", entrees(), reinscription, "", "", "promu"));
        const auto pendant = inscription(online, "M1", "2025-2026");
        ASSERT_TRUE(pendant);
        // The re-enrolment line replaced the one of the same code in place.
        EXPECT_EQ(pendant->value("frais_detail").toString(),
                  QStringLiteral(R"([{"code":"FRSC","montant":120},{"code":"REI","libelle":"Réinscription","montant":15,"devise":"USD"}])"));
        EXPECT_EQ(pendant->value("classe").toString(), QStringLiteral("5A"));

        attendre(s.annulerPassage("2025-2026", "2024-2025", entrees()));
        const auto apres = inscription(online, "M1", "2025-2026");
        ASSERT_TRUE(apres) << online;   // kept: it was there before
        EXPECT_EQ(apres->value("classe").toString(), QStringLiteral("6A"));
        EXPECT_EQ(apres->value("frais_detail").toString(), QStringLiteral(R"([{"code":"FRSC","montant":120},{"code":"REI","montant":10}])"));
        EXPECT_DOUBLE_EQ(apres->value("montant_paye").toDouble(), 40);
        EXPECT_FALSE(inscription(online, "M2", "2025-2026")) << online;   // made by the promotion: removed
    }
}

TEST_F(PassageClasse, SansTraceLAnnulationNeRetireQueLesInscriptionsNeesDUnPassage)
{
    inscrire("M1", "2025-2026", "5A", "saisie", "no");
    inscrire("M2", "2025-2026", "5A", "passage", "no");
    for (bool online : {false, true}) {
        enLigne(online);
        InscriptionEcoleService s;
        attendre(s.annulerPassage("2025-2026", "2024-2025", entrees()));
        EXPECT_TRUE(inscription(online, "M1", "2025-2026")) << online;
        EXPECT_FALSE(inscription(online, "M2", "2025-2026")) << online;
    }
}

TEST_F(PassageClasse, UnePromotionLocaleQuiEchoueEnCheminNeChangeRien)
{
    // The second learner's arrival enrolment cannot be written.
    bdd().execute(QStringLiteral("CREATE TRIGGER panne BEFORE INSERT ON inscriptions_ecole WHEN NEW.matricule='M2' AND "
                                 "NEW.annee_scolaire='2025-2026' BEGIN SELECT RAISE(ABORT, 'disque plein'); END"));
    InscriptionEcoleService s;
    EXPECT_ANY_THROW(attendre(s.passageClasse("2025-2026", "2024-2025", "5A", entrees(), {}, "", "", "promu")));
    EXPECT_FALSE(inscription(false, "M1", "2025-2026"));
    EXPECT_EQ(inscription(false, "M1", "2024-2025")->value("statut").toString(), QStringLiteral("inscrit"));
    EXPECT_EQ(classeFiche(false, "M1"), QStringLiteral("6A"));
    EXPECT_TRUE(bdd().rawQuery(QStringLiteral("SELECT * FROM passages_ecole_memo")).isEmpty());
}

TEST_F(PassageClasse, LesDecisionsSansArriveeNeFermentQueLAnneeDeDepart)
{
    struct Cas {
        const char* decision;
        bool arrivee;
        const char* classeArrivee;
        const char* classeFiche;
    };
    for (const Cas& c : {Cas{"parti", false, "", "6A"}, Cas{"diplome", false, "", "6A"}, Cas{"redoublant", true, "6A", "6A"}}) {
        bdd().execute(QStringLiteral("UPDATE inscriptions_ecole SET status='1' WHERE annee_scolaire='2025-2026'"));
        InscriptionEcoleService s;
        const Lignes une{entrees().first()};
        EXPECT_EQ(attendre(s.passageClasse("2025-2026", "2024-2025", "5A", une, {}, "", "", QString::fromLatin1(c.decision))), 1);
        EXPECT_EQ(inscription(false, "M1", "2024-2025")->value("statut").toString(), QString::fromLatin1(c.decision));
        const auto a = inscription(false, "M1", "2025-2026");
        EXPECT_EQ(bool(a), c.arrivee) << c.decision;
        if (a) EXPECT_EQ(a->value("classe").toString(), QString::fromLatin1(c.classeArrivee));
        EXPECT_EQ(classeFiche(false, "M1"), QString::fromLatin1(c.classeFiche));
    }
    // A learner without matricule nor code is skipped; one with a code only is processed.
    InscriptionEcoleService s;
    const Lignes speciales{QVariantMap{{"nom_complet", "Sans"}}, QVariantMap{{"code", "M2"}, {"classe", "6A"}}};
    EXPECT_EQ(attendre(s.passageClasse("2025-2026", "2024-2025", "5A", speciales, {}, "", "", "promu")), 1);
    EXPECT_EQ(classeFiche(false, "M2"), QStringLiteral("6A"));   // no matricule: row untouched
}

TEST(FusionBareme, LesLignesAjouteesRemplacentOuSAjoutent)
{
    auto l = [](const char* code, double m) { return QVariant(QVariantMap{{"code", code}, {"montant", m}}); };
    const QVariantList base{l("FRSC", 100), l("BUL", 5), l("FRSC", 90)};
    const QVariantList ajout{l("FRSC", 50), l("REI", 15), l("", 1)};
    auto montants = [](const QVariantList& r) {
        QStringList t;
        for (const auto& v : r) t << v.toMap().value("code").toString() + "=" + QString::number(v.toMap().value("montant").toDouble());
        return t.join(',');
    };
    EXPECT_EQ(montants(InscriptionEcoleService::fusionnerBareme(base, ajout, false)), QStringLiteral("FRSC=90,BUL=5,REI=15"));
    EXPECT_EQ(montants(InscriptionEcoleService::fusionnerBareme(base, ajout, true)), QStringLiteral("FRSC=50,BUL=5,REI=15"));
}
}
}

#include "ecole/passage_classe_ecole.h"
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace zolt::test {
namespace {

class AssistantPassage : public PassageClasse {
protected:
    PassageClasseScreen* ouvrir(Fenetre& f)
    {
        auto* e = new PassageClasseScreen;
        f.nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return !e->occupe(); }));
        return e;
    }
    void SetUp() override
    {
        PassageClasse::SetUp();
        prefs().setString("annee", "2024-2025");
        semerReference(QStringLiteral("anneescolaire"), QStringLiteral("2025-2026"), QStringLiteral("A25"));
        semerReference(QStringLiteral("anneescolaire"), QStringLiteral("2024-2025"), QStringLiteral("A24"));
        semer(QStringLiteral("fraisAutres"), {{"nom", "Réinscription"}, {"code", "REI"}, {"montant", 15000}, {"devise", "FC"}});
    }
};

TEST_F(AssistantPassage, UnePromotionAvecFraisDeReinscriptionPuisSonAnnulationDepuisLAssistant)
{
    for (bool online : {false, true}) {
        enLigne(online);
        Fenetre f(1366, 800);
        auto* e = ouvrir(f);
        EXPECT_EQ(e->nomsAnnees(), (QStringList{"2024-2025", "2025-2026"}));
        EXPECT_EQ(e->anneeDepart(), QStringLiteral("2024-2025"));
        EXPECT_EQ(e->anneeArrivee(), QStringLiteral("2025-2026"));
        cliquer(e, QStringLiteral("suivant"));
        EXPECT_TRUE(f.aAffiche(QStringLiteral("Chargez d'abord les apprenants.")));
        e->choisirClasseDepart("GEN", "BIO", "6A");
        cliquer(e, QStringLiteral("chargerApprenants"));
        ASSERT_TRUE(attendreQue([e] { return !e->occupe() && e->entrees().size() == 2; })) << online;
        cliquer(e, QStringLiteral("suivant"));
        EXPECT_EQ(e->etape(), 1);
        cliquer(e, QStringLiteral("suivant"));   // promoted without an arrival class
        EXPECT_TRUE(f.aAffiche(QStringLiteral("Complétez la décision (année / classe d'arrivée).")));
        e->choisirClasseArrivee("GEN", "BIO", "5A");
        trouver<QCheckBox>(e, QStringLiteral("facturerReinscription"))->setChecked(true);
        cliquer(e, QStringLiteral("chipFrais_REI"));
        EXPECT_EQ(trouver<QLineEdit>(e, QStringLiteral("champMontantReinscription"))->text(), QStringLiteral("15000"));
        cliquer(e, QStringLiteral("suivant"));
        EXPECT_EQ(e->etape(), 2);
        auto* liste = trouver<QListWidget>(e, QStringLiteral("listePassage"));
        ASSERT_EQ(liste->count(), 2);
        liste->item(1)->setCheckState(Qt::Unchecked);   // M2 stays behind
        EXPECT_EQ(trouver<QLabel>(e, QStringLiteral("titreValidation"))->text(), QStringLiteral("Apprenants (1/2)"));
        QDialog* d = e->_appliquer();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(trouver<QLabel>(d, QStringLiteral("questionDialogue"))->text(),
                  QStringLiteral("1 apprenants seront marqués promu(e)s pour 2024-2025.\n\nNouvelle inscription en 2025-2026 (classe d'arrivée "
                                 "choisie).\n\nFrais de réinscription : Réinscription 15000.0 FC — porté au barème de 2025-2026 pour ces 1 apprenants."));
        cliquer(d, QStringLiteral("boutonOui"));
        ASSERT_TRUE(attendreQue([&] { return f.aAffiche(QStringLiteral("1 apprenants traité(s).")); })) << online;
        ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
        EXPECT_TRUE(e->entrees().isEmpty());
        EXPECT_EQ(classeFiche(online, "M1"), QStringLiteral("5A"));
        EXPECT_EQ(classeFiche(online, "M2"), QStringLiteral("6A"));
        ASSERT_TRUE(inscription(online, "M1", "2025-2026"));
        EXPECT_TRUE(inscription(online, "M1", "2025-2026")->value("frais_detail").toString().contains("\"code\":\"REI\""));
        EXPECT_EQ(prefs().getString("ecole_reins_code").value_or(""), QStringLiteral("REI"));

        // Undo: the departure class again, its learners now carry their status.
        e->allerEtape(0);
        cliquer(e, QStringLiteral("chargerApprenants"));
        ASSERT_TRUE(attendreQue([e] { return !e->occupe() && e->entrees().size() == 2; }));
        EXPECT_TRUE(trouver<QListWidget>(e, QStringLiteral("listePassage"))->item(0)->text().endsWith(QStringLiteral("  •  promu")));
        e->allerEtape(2);
        trouver<QListWidget>(e, QStringLiteral("listePassage"))->item(1)->setCheckState(Qt::Unchecked);
        d = e->_annuler();
        ASSERT_NE(d, nullptr);
        cliquer(d, QStringLiteral("boutonOui"));
        ASSERT_TRUE(attendreQue([&] { return f.aAffiche(QStringLiteral("1 passage(s) annulé(s).")); })) << online;
        ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
        EXPECT_FALSE(inscription(online, "M1", "2025-2026"));
        EXPECT_EQ(classeFiche(online, "M1"), QStringLiteral("6A"));
        EXPECT_EQ(inscription(online, "M1", "2024-2025")->value("statut").toString(), QStringLiteral("inscrit"));
    }
}

TEST_F(AssistantPassage, LesRefusDeLAssistantSontDitsAvantToutEcrit)
{
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    cliquer(e, QStringLiteral("chargerApprenants"));
    EXPECT_TRUE(f.aAffiche(QStringLiteral("Choisissez l'année scolaire et la classe de départ.")));
    e->choisirClasseDepart("", "", "6A");
    cliquer(e, QStringLiteral("chargerApprenants"));
    ASSERT_TRUE(attendreQue([e] { return !e->occupe() && !e->entrees().isEmpty(); }));
    struct Cas {
        const char* decision;
        const char* anneeArrivee;
        const char* classeArrivee;
        const char* message;
    };
    for (const Cas& c : {Cas{"promu", "", "", "Choisissez l'année scolaire d'arrivée."},
                         Cas{"promu", "2025-2026", "", "Choisissez la classe d'arrivée."},
                         Cas{"promu", "2024-2025", "6A", "La classe d'arrivée est identique à celle de départ."}}) {
        e->choisirDecision(QString::fromLatin1(c.decision));
        e->choisirAnneeArrivee(QString::fromLatin1(c.anneeArrivee));
        if (*c.classeArrivee) e->choisirClasseArrivee("", "", QString::fromLatin1(c.classeArrivee));
        EXPECT_EQ(e->_appliquer(), nullptr);
        EXPECT_TRUE(f.aAffiche(QString::fromUtf8(c.message))) << c.message;
    }
    // A new decision forgets the arrival class.
    e->choisirDecision("parti");
    EXPECT_TRUE(e->classeArrivee().isEmpty());
    QDialog* d = e->_appliquer();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(trouver<QLabel>(d, QStringLiteral("questionDialogue"))->text().endsWith(QStringLiteral("Aucune nouvelle inscription ne sera créée.")));
    d->reject();
    e->allerEtape(2);
    cliquer(e, QStringLiteral("toutDecocher"));
    EXPECT_EQ(e->_appliquer(), nullptr);
    EXPECT_TRUE(f.aAffiche(QStringLiteral("Aucun apprenant sélectionné.")));
}
}
}
