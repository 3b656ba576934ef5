// What Orca, the screen reader people use on this desktop, says at the moments its user waits
// for a word: a screen opened from the keyboard, a refusal, each state of a mobile-money
// payment. Our own listener (lecteur_atspi.py) hears every change the bridge sends; Orca speaks
// only some of them (it ignores a label whose text changes, for one): these cases read what it
// said, from its debug file. They run in the bridge slices (pont.sh), with Orca beside the
// program; without Orca installed they are skipped.
#include "arbre_accessible.h"
#include "components/feuille_bas.h"
#include "components/registre_ecrans.h"
#include "epargne_credit/operations_screen.h"
#include "orca_entendu.h"
#include "paiement_au_pas.h"
#include "paiement_mobile_lu.h"
#include "scripts_epargne_credit.h"
#include "secteur_sous_orca.h"
#include "serveur_demo.h"
#include "services/passerelle_mobile_money.h"
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

namespace zolt::test {
namespace {

// A screen opened from its home with the keyboard is said by its title, the keyboard moves into
// it, and closed, the keyboard is back on the button that opened it.
struct EcranAuClavier {
    const char* secteur;
    const char* accueil;
    const char* bouton;
    const char* route;
    const char* titre;
};

class OrcaEcranAuClavier : public OrcaEntend, public testing::WithParamInterface<EcranAuClavier> {};

TEST_P(OrcaEcranAuClavier, SonTitreEstDitEtLeClavierYEntre)
{
    const EcranAuClavier& c = GetParam();
    ouvrirSecteur(QString::fromUtf8(c.secteur));
    for (int i = 0; i < 3 && c.route == std::string("AbonnesSalleScreen"); ++i)
        ligne("abonnes_salle", {{"iu", QStringLiteral("A%1").arg(i)}, {"nom", QStringLiteral("Membre %1").arg(4800 + i)},
                                {"telephone", QStringLiteral("0820%1").arg(i)}, {"montant_acces", 15000}});
    fenetreActive();
    pont::surEcran(QString::fromUtf8(c.accueil));
    f->nav->push(creerEcran(QString::fromUtf8(c.accueil)));
    QAbstractButton* b = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (b = bouton(QString::fromUtf8(c.bouton))) != nullptr; }, orca::plafondMs)) << c.bouton;
    focaliser(b);
    const int depuis = int(orca::paroles().size());
    pont::surEcran(QString::fromUtf8(c.route));
    QTest::keyClick(b, Qt::Key_Space);
    ASSERT_TRUE(attendreQue([&] { return f->route() == QString::fromUtf8(c.route); }, orca::plafondMs)) << f->route().toStdString();
    // A screen that fills sends Orca a burst of events, which a busy machine makes it read
    // slowly: it says the screen once it has read them.
    EXPECT_TRUE(orca::attendreParole(QString::fromUtf8(c.titre), depuis)) << "Orca n'a pas dit « " << c.titre << " » ; il a dit : " << orca::ditDepuis(depuis).toStdString();
    QWidget* clavier = QApplication::focusWidget();
    EXPECT_TRUE(clavier && (clavier == f->courant() || f->courant()->isAncestorOf(clavier))) << "le clavier est resté hors du nouvel écran";
    // Its first Tab reaches one of its controls.
    // (A key goes to Orca first, through the bridge, and reaches the window after.)
    QTest::keyClick(f->fenetre.get(), Qt::Key_Tab);
    EXPECT_TRUE(attendreQue([&] {
        QWidget* w = QApplication::focusWidget();
        return w && f->courant()->isAncestorOf(w);
    }, orca::plafondMs)) << "Tab quitte le nouvel écran";
    orca::attendreSilence();
    for (const QString& p : orca::paroles().mid(depuis)) {
        EXPECT_FALSE(p.contains(QString::fromUtf8(c.route))) << "nom interne dit : " << p.toStdString();
        // The stack of screens holding it is no place of its own: said, it is a bare role.
        EXPECT_NE(p, QStringLiteral("layered pane")) << "Orca dit le conteneur des écrans";
    }

    // On a busy machine Orca sometimes misses the first return while it still reads the screen
    // that closes (it has read the return without saying the button): the screen is opened and
    // closed once more, and Orca must say the button then.
    int retour = 0;
    bool ditRetour = false;
    for (int essai = 0; essai < 2 && !ditRetour; ++essai) {
        if (essai > 0) {
            QTest::keyClick(b, Qt::Key_Space);
            attendreQue([&] { return f->route() == QString::fromUtf8(c.route); }, orca::plafondMs);
            orca::attendreSilence();
        }
        retour = int(orca::paroles().size());
        f->nav->pop();
        ditRetour = orca::laisserDire(QString::fromUtf8(c.bouton), retour);
    }
    EXPECT_TRUE(ditRetour) << "revenu à l'accueil, Orca a dit : " << orca::ditDepuis(retour).toStdString();
    EXPECT_EQ(QApplication::focusWidget(), b) << "le clavier n'est pas revenu sur « " << c.bouton << " »";
}

std::string nomEcranAuClavier(const testing::TestParamInfo<EcranAuClavier>& info) { return info.param.route; }

INSTANTIATE_TEST_SUITE_P(Accueils, OrcaEcranAuClavier,
                         testing::Values(EcranAuClavier{"SALLE DE SPORT", "DashboardSalleSportScreen", "Abonnés", "AbonnesSalleScreen", "Abonnés"},
                                         EcranAuClavier{"PARKING", "DashboardParkingScreen", "Entrée / Sortie", "ParkingLiveScreen", "Parking en direct"},
                                         EcranAuClavier{"PARKING", "DashboardParkingScreen", "Tarifs", "ParkingTarifsScreen", "Grille tarifaire"}),
                         nomEcranAuClavier);

// A savings deposit refused: Orca says why at once, and the keyboard stays where it was.
TEST_F(OrcaEntend, UnDepotRefuseEstDitSansQuitterLeFormulaire)
{
    ouvrirSecteur(QStringLiteral("EPARGNE ET CREDIT"));
    for (const auto& [table, l] : QList<QPair<QString, QVariantMap>>{
             {"produit_epargne", {{"produit", "Epargne libre"}, {"iu", "PE1"}, {"pourcentage_retrait", 2}, {"pourcentage_dat", 3}, {"frequence_interet", "Mensuelle"}}},
             {"membres_epargne", {{"nom", "Mado"}, {"postnom", "Kasa"}, {"prenom", "Lunda"}, {"iu", "MB1"}, {"type_membre", "Particulier"}}}}) {
        QVariantMap r = l;
        r.insert("idm", "M1");
        r.insert("id_suc", "S1");
        r.insert("status", "0");
        ligne(table, r);
        demo::epargne::ajouterLigneEpargne(serveur(), table, r);
    }
    fenetreActive();
    pont::surEcran(QStringLiteral("OperationsScreen"));
    auto* e = qobject_cast<OperationsScreen*>(creerEcran("OperationsScreen", {{"membreIu", "MB1"}, {"membreTelephone", "0990001122"},
                                                                              {"membreNomComplet", "Mado Kasa Lunda"}, {"membreType", "Particulier"},
                                                                              {"secteurCompte", "EPARGNE ET CREDIT"}, {"membreIdSuc", "S1"},
                                                                              {"membreSuccursale", "Agence Centre"}}));
    ASSERT_NE(e, nullptr);
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([&] { return !e->state()._chargement && e->state()._typeOperationController; }));
    cliquer(e, "boutonNouvelleOperation");
    ASSERT_TRUE(attendreQue([&] { return e->feuilleOperation() != nullptr; }));
    FeuilleBas* feuille = e->feuilleOperation();
    const auto choisirDans = [&](const QString& champ, const QString& dialogueNom, const QString& choix) {
        QWidget* c = trouverPartout<QLineEdit>(champ);
        ASSERT_NE(c, nullptr) << champ.toStdString();
        QTest::mouseClick(c, Qt::LeftButton);
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>(dialogueNom)) != nullptr; })) << dialogueNom.toStdString();
        toucherLigne(d->findChild<QListWidget*>(), choix);
        patienter(10);
    };
    choisirDans("champType", "dialogueType", "Epargne");
    choisirDans("champProduit", "dialogueProduit", "Epargne libre");
    choisirDans("champDevise", "dialogueDevise", "FC");
    ASSERT_TRUE(pont::rendreActive(f->fenetre.get()));
    orca::attendreSilence();
    const struct {
        const char* montant;
        const char* dit;
    } cas[] = {{"", "Veuillez remplir tous les champs !"}, {"-5", "Montant invalide ! Le montant ne peut pas être négatif."}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.montant);
        for (BarreMessage* m : BarreMessage::visibles(f->fenetre.get())) m->hide();
        auto* montant = trouver<QLineEdit>(feuille, "champMontant");
        ASSERT_NE(montant, nullptr);
        montant->setText(QString::fromUtf8(c.montant));
        // Tab to the record button, then Space, once Orca has said where the keyboard is.
        auto* enregistrer = trouver<QAbstractButton>(feuille, "boutonEnregistrer");
        ASSERT_NE(enregistrer, nullptr);
        allerA(enregistrer);
        const int depuis = int(orca::paroles().size());
        QTest::keyClick(enregistrer, Qt::Key_Space);
        EXPECT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8(c.dit)); }, orca::plafondMs)) << f->messages().join(" | ").toStdString();
        // The message's bar goes after a few seconds: the program's timers wait while Orca is let
        // say it, so that it stays on screen however late this run's Orca is.
        EXPECT_TRUE(orca::laisserDire(QString::fromUtf8(c.dit), depuis, QEventLoop::X11ExcludeTimers))
            << "Orca n'a pas dit « " << c.dit << " » ; il a dit : " << orca::ditDepuis(depuis).toStdString();
        EXPECT_EQ(QApplication::focusWidget(), enregistrer) << "le message a pris le clavier";
        EXPECT_TRUE(feuille->isVisible());
    }
}

// Each state of a mobile-money payment is said by Orca as it comes: the wait for the customer's
// PIN, the network's check, then the success or the refusal, each as itself.
class OrcaPaiementMobile : public OrcaEntend {
protected:
    void SetUp() override
    {
        OrcaEntend::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ouvrirSecteur(QStringLiteral("SERVICE ABONNEMENT"));
        fenetreActive();
        f->nav->push(new QWidget);
        // Each state stays until Orca has said it (PaiementAuPas), the confirmed outcome too; the
        // countdown, whose end would replace it, runs out only on a hang.
        PasserelleMobileMoney::setCadences(PaiementAuPas::secondeMs, PaiementAuPas::secondeMs);
        PagePaiementMobile::retenirIssue(true);
    }
    void TearDown() override
    {
        PagePaiementMobile::retenirIssue(false);
        PasserelleMobileMoney::setCadences(5000, 1000);
        OrcaEntend::TearDown();
    }
};

TEST_F(OrcaPaiementMobile, ChaqueEtatDuPaiementEstDit)
{
    for (const paiement_lu::Cas& c : paiement_lu::cas()) {
        SCOPED_TRACE(c.nom);
        c.regler(serveur());
        const int avant = int(orca::paroles().size());
        auto ferme = std::make_shared<bool>(false);
        QPointer<PaiementMobileAbonne> page = paiement_lu::ouvrir(f->nav->courant(), [this] { return f->courant(); }, ferme);
        ASSERT_TRUE(page);
        pont::surEcran(QStringLiteral("PaiementMobileAbonne"));
        // The page is said as it opens; then the keyboard goes to its confirm button. Orca has
        // spoken both before the payment starts, as its user hears them before pressing.
        EXPECT_TRUE(orca::attendreParole(QStringLiteral("Paiement Orange Money"), avant)) << orca::ditDepuis(avant).toStdString();
        auto* confirmer = trouver<QAbstractButton>(page, "confirmerPaiement");
        ASSERT_NE(confirmer, nullptr);
        EXPECT_TRUE(allerA(confirmer).contains(QStringLiteral("CONFIRMER LE PAIEMENT"))) << orca::ditDepuis(avant).toStdString();
        PaiementAuPas auPas(serveur());
        const int depuis = int(orca::paroles().size());
        QTest::keyClick(confirmer, Qt::Key_Space);
        ASSERT_TRUE(auPas.entendre(c.etats, [&] { return page ? page->passerelle().message() : QString(); }, depuis));
        ASSERT_TRUE(attendreQue([&] { return !page || page->resultat() || (!page->passerelle().occupe() && page->passerelle().statut() != "idle"); }, orca::plafondMs));
        // A confirmed payment closes its page by itself, its outcome said; a refused one is left
        // with « ANNULER ».
        ASSERT_TRUE(page);
        if (page->resultat()) PagePaiementMobile::laisserPartir();
        else cliquer(page, "annulerPaiement");
        EXPECT_TRUE(attendreQue([&] { return *ferme; }, orca::plafondMs));
    }
}
}
}

namespace zolt::test {
namespace {

// A row's buttons are said with their row: « Modifier » alone says not which tariff it edits.
TEST_F(OrcaEntend, LesBoutonsDUneRangeeDisentLeurRangee)
{
    ouvrirSecteur(QStringLiteral("PARKING"));
    ligne("parking_tarifs", {{"iu", "TR1"}, {"libelle", "Voiture journée"}, {"type_vehicule", "Voiture"}, {"mode", "forfait"}, {"prix", 3000},
                             {"devise", "FC"}, {"unite", "jour"}});
    fenetreActive();
    pont::surEcran(QStringLiteral("ParkingTarifsScreen"));
    f->nav->push(creerEcran(QStringLiteral("ParkingTarifsScreen")));
    orca::attendreSilence();
    for (const char* action : {"Modifier", "Supprimer"}) {
        QAbstractButton* b = nullptr;
        // Found as its user finds it: by what it says (its tooltip, its name), an icon showing no text.
        ASSERT_TRUE(attendreQue([&] {
            for (QAbstractButton* c : f->courant()->findChildren<QAbstractButton*>())
                if (c->isVisible() && (c->toolTip() == QString::fromUtf8(action) || c->accessibleName().startsWith(QString::fromUtf8(action)))) b = c;
            return b != nullptr;
        })) << action;
        const QString dit = allerA(b);
        EXPECT_TRUE(dit.contains(QStringLiteral("Voiture journée"))) << action << " : Orca a dit : " << dit.toStdString();
    }
}

// A home's figure card, reached with Tab, is said with its figure, not as a bare « frame ».
TEST_F(OrcaEntend, UneCarteDeChiffresDitSonChiffre)
{
    ouvrirSecteur(QStringLiteral("TRANSPORT ET LOGISTIQUE"));
    fenetreActive();
    pont::surEcran(QStringLiteral("TransportLogistiqueDashboard"));
    f->nav->push(creerEcran(QStringLiteral("TransportLogistiqueDashboard")));
    // Its figures read: the card's « … » is gone.
    ASSERT_TRUE(attendreQue([&] {
        auto* attente = f->courant()->findChild<QWidget*>(QStringLiteral("attente_Ventes"));
        return attente && attente->isHidden();
    }));
    orca::attendreSilence();
    const int depuis = int(orca::paroles().size());
    QString dit;
    QSet<QWidget*> atteints;
    for (int i = 0; i < 80 && dit.isEmpty(); ++i) {
        // Round the whole home once: back on a control already reached, Tab has reached them all.
        if (QWidget* w = QApplication::focusWidget(); w && i > 0 && atteints.contains(w)) break;
        atteints.insert(QApplication::focusWidget());
        // One Tab at a time, each said before the next, as its user listens.
        const int avant = int(orca::paroles().size());
        QWidget* ici = QApplication::focusWidget();
        QTest::keyClick(ici ? ici : f->fenetre.get(), Qt::Key_Tab);
        // A key goes to Orca first, through the bridge, and reaches the window after: the focus
        // moves late, then Orca says where it is.
        attendreQue([&] { return QApplication::focusWidget() != ici; }, orca::plafondMs);
        orca::laisserDire(nomAccessible(QApplication::focusWidget()), avant);
        for (const QString& p : orca::paroles().mid(depuis))
            if (p.contains(QStringLiteral("Ventes / Entrées"))) dit = p;
    }
    ASSERT_FALSE(dit.isEmpty()) << "Tab n'atteint pas la carte « Ventes / Entrées » ; Orca a dit : " << orca::ditDepuis(depuis).toStdString();
    EXPECT_TRUE(dit.contains(QRegularExpression(QStringLiteral("\\d")))) << "la carte est dite sans son chiffre : " << dit.toStdString();
}

// A combo box is said with its label and the value it shows.
TEST_F(OrcaPaiementMobile, UneListeDeroulanteDitSaValeur)
{
    const int avant = int(orca::paroles().size());
    auto ferme = std::make_shared<bool>(false);
    PaiementMobileAbonne* page = paiement_lu::ouvrir(f->nav->courant(), [this] { return f->courant(); }, ferme);
    ASSERT_TRUE(page);
    EXPECT_TRUE(orca::attendreParole(QStringLiteral("Paiement Orange Money"), avant)) << orca::ditDepuis(avant).toStdString();
    QComboBox* devise = nullptr;
    for (QComboBox* c : page->findChildren<QComboBox*>())
        if (c->isVisible() && c->accessibleName() == QStringLiteral("Devise")) devise = c;
    ASSERT_NE(devise, nullptr);
    ASSERT_FALSE(devise->currentText().isEmpty());
    const QString dit = allerA(devise);
    EXPECT_TRUE(dit.contains(QStringLiteral("Devise"))) << "le libellé n'est pas dit ; Orca a dit : " << dit.toStdString();
    EXPECT_TRUE(dit.contains(devise->currentText())) << "la valeur « " << devise->currentText().toStdString() << " » n'est pas dite ; Orca a dit : " << dit.toStdString();
    cliquer(page, "annulerPaiement");
    attendreQue([&] { return *ferme; });
}
}
}
