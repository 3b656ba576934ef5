// The members register: chips, search, the form's writes, deletion, online exchanges.
#include "outils_salle.h"
#include "salle_sport/abonnes_salle_screen.h"
#include "salle_sport/feuilles_paiement_salle.h"
#include "salle_sport/puce_echeance.h"
#include "salle_sport/salle_sport_api.h"
#include "components/liste_adaptative.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>

using namespace zolt;
using namespace zolt::test;

namespace {
// Holds the window the screen under test lives in, and finds the sheets and dialogs that screen
// opens.
class AbonnesSalle : public SalleTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        // The window and its screens are destroyed before the base fixture is torn down and the
        // clock released.
        f.reset();
        SalleTest::TearDown();
    }
    // Builds a new window and returns once the first load has ended. Assigning f destroys the
    // previous window, so a screen pointer from an earlier call must not be used after this one.
    AbonnesSalleScreen* ouvrir(bool coaching = false, int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new AbonnesSalleScreen(coaching);
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return !e->chargement(); }));
        return e;
    }
    // Names in the order the screen displays them, so comparing with a list checks filter and sort
    // together.
    static QStringList noms(AbonnesSalleScreen* e)
    {
        QStringList l;
        for (const QVariant& v : e->affiches()) l << v.toMap().value("nom").toString();
        return l;
    }
    // Polls for the member sheet, since it may not be there as soon as the action returns. The
    // result is null if none appears in time, hence the ASSERT_NE in the callers.
    FeuilleAbonne* feuille()
    {
        FeuilleAbonne* s = nullptr;
        attendreQue([&] { return (s = f->superpose<FeuilleAbonne>("FeuilleAbonne")) != nullptr; });
        return s;
    }
    // Fields are found by object name, which is their label, star included for the required name.
    // The name must match exactly, because the result is used without a null test.
    static void remplir(QWidget* s, const QString& champ, const QString& valeur) { s->findChild<QLineEdit*>(champ)->setText(valeur); }
    // Looks among the top-level widgets because the confirmation is a window of its own, not an
    // overlay inside f. It returns void, as ASSERT_TRUE requires of the function it leaves. The
    // argument is the object name of the button to press.
    void confirmerSuppression(const QString& bouton)
    {
        QMessageBox* q = nullptr;
        ASSERT_TRUE(attendreQue([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "confirmationSuppression" && w->isVisible()) q = qobject_cast<QMessageBox*>(w);
            return q != nullptr;
        }));
        q->findChild<QPushButton*>(bouton)->click();
    }
    // Does not filter on status, so a deleted member's row can still be read.
    Lignes local(const QString& iu) { return bdd().rawQuery("SELECT * FROM abonnes_salle WHERE iu = ?", {iu}); }
};
}

// Checks the wording of the chips around each threshold, in local and online mode.
TEST_F(AbonnesSalle, PucesSelonLesJoursRestants)
{
    struct Cas {
        QString nom;
        bool coache;
        QList<QPair<QString, int>> echeances;   // category, days from today
        QStringList attendu;
    };
    // Three days left reads "J-3" while four reads "4 j"; zero is "expire ce jour" and a past date
    // counts the days since. With several rows of one category the latest date wins: -10 and 12
    // give "12 j". The Salle chip shows even with no subscription, Coaching is expected for
    // coached members, and Jour appears for the member who has day passes.
    const QList<Cas> cas{
        {"Aucun", false, {}, {"Salle : —"}},
        {"AucunCoache", true, {}, {"Salle : —", "Coaching : —"}},
        {"CeJour", false, {{"ACCES", 0}}, {"Salle : expire ce jour"}},
        {"Trois", true, {{"ACCES", 3}, {"COACHING", 4}}, {"Salle : J-3", "Coaching : 4 j"}},
        {"Hier", false, {{"ACCES", -1}}, {"Salle : expiré (1 j)"}},
        {"Jour", false, {{"JOUR", 0}, {"JOUR", -1}}, {"Salle : —", "Jour : expire ce jour"}},
        {"DernierePlusTard", false, {{"ACCES", -10}, {"ACCES", 12}}, {"Salle : 12 j"}},
    };
    int n = 0;
    for (const auto& c : cas) {
        // The name doubles as the member's key, which is what the subscriptions below refer to in
        // iu_abonne.
        abonne(c.nom, c.nom, {}, {{"coaching", c.coache ? "oui" : "non"}});
        for (const auto& [cat, j] : c.echeances)
            ajouter("abonnements_salle", {{"iu", QStringLiteral("AB%1").arg(++n)}, {"iu_abonne", c.nom}, {"categorie", cat}, {"date_echeance", jour(j)}});
    }
    // A deleted subscription with 30 days left: if it were counted, "Hier" would read "30 j"
    // instead of "expiré (1 j)".
    ajouter("abonnements_salle", {{"iu", "ABX"}, {"iu_abonne", "Hier"}, {"categorie", "ACCES"}, {"date_echeance", jour(30)}, {"status", "1"}});
    // The rows went to both stores, so both modes must give the same chips.
    for (bool online : {false, true}) {
        enLigne(online);
        auto* e = ouvrir();
        // Checked before the lookup by name, so a member missing from the list is reported here
        // and not as a wrong chip.
        ASSERT_EQ(e->affiches().size(), cas.size());
        for (const auto& c : cas) {
            QVariantMap a;
            for (const QVariant& v : e->affiches())
                if (v.toMap().value("nom") == c.nom) a = v.toMap();
            EXPECT_EQ(e->puces(a), c.attendu) << c.nom.toStdString() << " online=" << online;
        }
    }
}

TEST_F(AbonnesSalle, RechercheEtModeCoaching)
{
    // The lower-case name tests the sort: a case-sensitive order would put "amani Kasa" after
    // "Chance".
    abonne("A1", "amani Kasa", "0812 060 111", {{"coaching", "oui"}});
    abonne("A2", "Bahati", "0970000006");
    abonne("A3", "Chance", "0991111111", {{"coaching", "oui"}});
    abonne("A4", "Autre branche", "060", {{"id_suc", "S2"}});
    abonne("A5", "Parti", "060", {{"status", "1"}});
    struct Cas {
        bool coaching;
        QString recherche;
        QStringList attendu;
    };
    // "06" finds amani through "0812 060 111" and Bahati through the last digits of "0970000006".
    // A4 and A5 also hold "060", but another branch and a deleted status keep them out. "  AMANI "
    // needs both trimming and case folding. "bahati" finds nobody in coaching mode, since that
    // member is not coached.
    const QList<Cas> cas{{false, "", {"amani Kasa", "Bahati", "Chance"}},
                         {false, "06", {"amani Kasa", "Bahati"}},
                         {false, "  AMANI ", {"amani Kasa"}},
                         {true, "", {"amani Kasa", "Chance"}},
                         {true, "bahati", {}},
                         {false, "zzz", {}}};
    for (const auto& c : cas) {
        auto* e = ouvrir(c.coaching);
        e->recherche()->setText(c.recherche);
        EXPECT_EQ(noms(e), c.attendu) << c.recherche.toStdString();
        if (c.attendu.isEmpty()) EXPECT_EQ(e->findChild<QLabel*>("videAbonnes")->text(), "Aucun abonné.");
    }
}

// Follows one member through the form: refused entry, creation, editing, cancelled then confirmed
// deletion, with the stored row read back after each step.
TEST_F(AbonnesSalle, AjoutModificationEtSuppressionEnLocal)
{
    // Tied to "X" for now, because the member's key is not known until the form creates it; the
    // row is moved to that member before the deletion.
    ajouter("abonnements_salle", {{"iu", "PAY1"}, {"iu_abonne", "X"}, {"date_echeance", jour(3)}});
    auto* e = ouvrir();
    e->findChild<QPushButton*>("ajouterAbonne")->click();
    auto* s = feuille();
    ASSERT_NE(s, nullptr);
    // No name: the sheet stays and says why.
    remplir(s, "Nom complet *", "   ");
    // Three spaces count as an empty name, so the value must be trimmed before it is tested.
    s->valider()->click();
    EXPECT_TRUE(f->aAffiche("Le nom est obligatoire."));
    EXPECT_FALSE(s->estFermee());
    remplir(s, "Nom complet *", "  Zawadi Neema ");
    remplir(s, "Téléphone", " 0990 ");
    // Index 1 is the entry stored as "F", as checked below.
    s->findChild<QComboBox*>("Sexe")->setCurrentIndex(1);
    // Choosing "Autre" makes the free text the stored value: the row holds "Danseuse", not
    // "Autre".
    s->findChild<QComboBox*>("Profession")->setCurrentText("Autre");
    remplir(s, "Préciser la profession", " Danseuse ");
    remplir(s, "Frais d'accès mensuel", "15 000,50");
    s->findChild<QCheckBox*>("Coaching personnalisé")->setChecked(true);
    // An empty fee is none; letters are refused (test_saisie_montants).
    remplir(s, "Frais coaching mensuel", "");
    s->valider()->click();
    ASSERT_TRUE(attendreQue([&] { return noms(e) == QStringList{"Zawadi Neema"}; }));
    EXPECT_TRUE(f->aAffiche("Abonné ajouté."));
    const QVariantMap a = e->affiches().first().toMap();
    const QString iu = a.value("iu").toString();
    EXPECT_EQ(iu.size(), 12);
    const QVariantMap l = local(iu).value(0);
    // The QR token is the member's own key, here and in the online request.
    EXPECT_EQ(l["qr_token"].toString(), iu);
    EXPECT_EQ(l["telephone"].toString(), "0990");
    EXPECT_EQ(l["sexe"].toString(), "F");
    EXPECT_EQ(l["profession"].toString(), "Danseuse");
    EXPECT_EQ(l["coaching"].toString(), "oui");
    // "15 000,50" was typed with a grouping space and a decimal comma, and must be stored as the
    // number 15000.5.
    EXPECT_DOUBLE_EQ(l["montant_acces"].toDouble(), 15000.5);
    EXPECT_DOUBLE_EQ(l["montant_coaching"].toDouble(), 0);
    EXPECT_EQ(l["devise"].toString(), "FC");
    // Both dates come from the fixed clock, which is why they can be compared as exact text.
    EXPECT_EQ(l["date_inscription"].toString(), "2026-12-18");
    EXPECT_EQ(l["date_creation"].toString(), "2026-12-18 10:00:00");
    EXPECT_EQ(l["etat"].toString(), "no");
    EXPECT_EQ(l["id_suc"].toString(), "S1");

    // Editing: the stored profession reopens under "Autre", an untouched grouped fee stays whole.
    bdd().rawUpdate("UPDATE abonnes_salle SET montant_acces = 15000, etat = 'ok' WHERE iu = ?", {iu});
    // Reloads so that the sheet opens on the row just altered in the database rather than on the
    // map already displayed.
    e->_fetch();
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    e->_onAbonneAction("Modifier", e->affiches().first().toMap());
    s = feuille();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->findChild<QComboBox*>("Profession")->currentText(), "Autre");
    EXPECT_EQ(s->findChild<QLineEdit*>("Préciser la profession")->text(), "Danseuse");
    // U+202F is the narrow no-break space used to group thousands. The field shows 15000 as
    // grouped text with two decimals, and saving must read that same text back.
    EXPECT_EQ(s->findChild<QLineEdit*>("Frais d'accès mensuel")->text(), "15" + QString(QChar(0x202F)) + "000,00");
    EXPECT_EQ(s->valider()->text(), "Enregistrer");
    remplir(s, "Téléphone", "0811");
    s->valider()->click();
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Abonné modifié."); }));
    // Only the telephone was touched, so the fee has gone from number to text and back; a parser
    // that stopped at the group separator would store 15.
    EXPECT_DOUBLE_EQ(local(iu).value(0)["montant_acces"].toDouble(), 15000);
    EXPECT_EQ(local(iu).value(0)["telephone"].toString(), "0811");
    // The row was set to 'ok' before the edit, so finding "no" proves that saving resets etat.
    EXPECT_EQ(local(iu).value(0)["etat"].toString(), "no");

    // Deleting: cancelled first, then confirmed; the payments stay.
    bdd().rawUpdate("UPDATE abonnements_salle SET iu_abonne = ?", {iu});
    e->_onAbonneAction("Supprimer", e->affiches().first().toMap());
    confirmerSuppression("Annuler");
    // Leaves time for an unwanted deletion to reach the database; without the pause the next check
    // could pass too early.
    patienter(50);
    EXPECT_EQ(local(iu).value(0)["status"].toString(), "0");
    e->_onAbonneAction("Supprimer", e->affiches().first().toMap());
    confirmerSuppression("Supprimer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Abonné supprimé."); }));
    // Deletion marks the row with status "1" and keeps it in the table.
    EXPECT_EQ(local(iu).value(0)["status"].toString(), "1");
    EXPECT_TRUE(attendreQue([&] { return e->affiches().isEmpty(); }));
    EXPECT_EQ(bdd().rawQuery("SELECT status FROM abonnements_salle WHERE iu = 'PAY1'").value(0)["status"].toString(), "0");
}

// Runs adding, editing and deleting against the demo server, then forces its answers to see how
// failures are worded.
TEST_F(AbonnesSalle, EnLigneLeServeurTientLesAbonnesEtSesRefusSontDits)
{
    enLigne(true);
    // Has to come before the exchanges, since the recorded requests are searched further down.
    serveur().garderRequetes(20);
    auto* e = ouvrir();
    // The empty second argument means a new member; the later call passes an existing key and so
    // edits that one.
    e->_saveAbonne({{"nom", "Imani"}, {"telephone", ""}, {"sexe", "M"}, {"adresse", ""}, {"profession", ""}, {"coaching", "non"},
                    {"montant_acces", 15000.0}, {"montant_coaching", 0.0}, {"devise", "USD"}},
                   {});
    ASSERT_TRUE(attendreQue([&] { return noms(e) == QStringList{"Imani"}; }));
    const auto ajout = serveur().requetesVers(SalleSportApi::script);
    bool vu = false;
    // Loading the list uses the same script, so the add request is picked out by its action and vu
    // records that one was found.
    for (const auto& r : ajout)
        if (r.champ("action") == "add_abonne") {
            vu = true;
            // The whole amount travels as text with a decimal part, the form montantEnvoye gives
            // it.
            EXPECT_EQ(r.champ("montant_acces"), "15000.0");
            EXPECT_EQ(r.champ("qr_token"), r.champ("iu"));
            EXPECT_EQ(r.champ("id_suc"), "S1");
        }
    EXPECT_TRUE(vu);
    EXPECT_TRUE(bdd().rawQuery("SELECT 1 FROM abonnes_salle").isEmpty());   // online writes nothing locally
    const QString iu = e->affiches().first().toMap().value("iu").toString();
    e->_saveAbonne({{"nom", "Imani K."}, {"montant_acces", 20000.0}}, iu);
    ASSERT_TRUE(attendreQue([&] { return noms(e) == QStringList{"Imani K."}; }));
    EXPECT_EQ(demo::salle::lignesSalle(serveur(), "abonnes_salle", "M1").value(0)["montant_acces"].toDouble(), 20000.0);

    // A refused deletion names its failure; a refused load keeps the list.
    serveur().forcer(SalleSportApi::script, demo::Reponse::erreur("Non autorisé"));
    e->_onAbonneAction("Supprimer", e->affiches().first().toMap());
    confirmerSuppression("Supprimer");
    // The two failures are worded differently: a deletion gives its own fixed text, while a load
    // repeats the server's message.
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Erreur : Échec suppression"); }));
    e->_fetch();
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Erreur de chargement : Non autorisé"); }));
    // The failed load must leave the last good list on screen instead of emptying it.
    EXPECT_EQ(noms(e), QStringList{"Imani K."});
    serveur().forcer(SalleSportApi::script, demo::Reponse::brut("oops", "text/plain"));
    e->_fetch();
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Erreur de chargement : Réponse invalide"); }));
    // Until the forced answer is lifted each call to the script would get it, and the deletion
    // below could not succeed.
    serveur().nePlusForcer(SalleSportApi::script);
    e->_onAbonneAction("Supprimer", e->affiches().first().toMap());
    confirmerSuppression("Supprimer");
    EXPECT_TRUE(attendreQue([&] { return e->affiches().isEmpty(); }));
    // The server too keeps the row and marks it, which is why it can still be read after the list
    // is empty.
    EXPECT_EQ(demo::salle::lignesSalle(serveur(), "abonnes_salle", "M1").value(0)["status"].toString(), "1");
}

// Fifty keys made in a tight loop must still differ and increase, so uniqueness can't rest on the
// time alone.
TEST_F(AbonnesSalle, ClesStrictementCroissantesALaMemeSeconde)
{
    QStringList cles;
    for (int i = 0; i < 50; ++i) cles << salle::nouvelleCle();
    for (int i = 1; i < cles.size(); ++i) {
        EXPECT_EQ(cles.at(i).size(), 12);
        // Twelve digits overflow a 32-bit integer, hence toLongLong. It returns 0 for text that is
        // not a number, so such a key would fail the comparison as well.
        EXPECT_GT(cles.at(i).toLongLong(), cles.at(i - 1).toLongLong()) << i;
    }
}

// How the member form reads its fees is driven through the form itself, in test_saisie_montants.
TEST_F(AbonnesSalle, MontantsEnvoyes)
{
    // A whole number keeps one decimal, "15000.0", while 12.5 stays as it is.
    EXPECT_EQ(salle::montantEnvoye(15000), "15000.0");
    EXPECT_EQ(salle::montantEnvoye(12.5), "12.5");
}

// Draws the same two members at a wide and a narrow width, checking the choice of view, the
// geometry of the chips and what a tap on a card does.
TEST_F(AbonnesSalle, TableEnLargeCartesEnEtroit)
{
    abonne("A1", "Amani", "0812", {{"coaching", "oui"}, {"profession", "Comptable"}});
    // No name and no telephone, to bring out the placeholders "?" and "Sans téléphone" on the
    // card.
    abonne("A2", "", "");
    ajouter("abonnements_salle", {{"iu", "P1"}, {"iu_abonne", "A1"}, {"categorie", "ACCES"}, {"date_echeance", jour(2)}});
    for (const auto& [largeur, table] : QList<QPair<int, bool>>{{1366, true}, {600, false}}) {
        auto* e = ouvrir(false, largeur);
        // The list builds its rows once it is shown and placed, after the members are in.
        ASSERT_NE(attendreDessine<QFrame>(e->liste(), "puceEcheance"), nullptr) << largeur;
        EXPECT_EQ(e->liste()->enTable(), table) << largeur;
        // Each chip's icon stands on the line of its words, centred with them.
        const auto chips = e->findChildren<QFrame*>("puceEcheance");
        EXPECT_FALSE(chips.isEmpty()) << largeur;
        for (QFrame* c : chips) {
            // Chips not on screen are skipped, as their geometry may not have been laid out.
            if (!c->isVisible()) continue;
            auto* puce = qobject_cast<salle::PuceEcheance*>(c);
            ASSERT_NE(puce, nullptr) << largeur;
            const QRect ic = puce->rectIcone(), mots = puce->rectTexte();
            // One pixel is allowed because QRect centres are whole numbers, so an even and an odd
            // height can't always line up exactly.
            EXPECT_LE(std::abs(ic.center().y() - mots.center().y()), 1) << puce->text().toStdString();
            EXPECT_LT(ic.right(), mots.left()) << puce->text().toStdString();
            // Both inside the chip's border, the words whole.
            EXPECT_TRUE(puce->rect().adjusted(1, 1, -1, -1).contains(ic)) << puce->text().toStdString();
            // The words are held one pixel in from the left and right only; their box may use the
            // full height of the chip, unlike the icon's.
            EXPECT_TRUE(puce->rect().adjusted(1, 0, -1, 0).contains(mots)) << puce->text().toStdString();
            EXPECT_TRUE(puce->text().startsWith("Salle") || puce->text().startsWith("Coaching")) << puce->text().toStdString();
        }
        if (!table) {
            QStringList textes;
            for (auto* l : e->liste()->vueCartes()->findChildren<QLabel*>()) textes << l->text();
            EXPECT_TRUE(textes.contains("?"));
            EXPECT_TRUE(textes.contains("Sans téléphone"));
            // Tapping a card opens that member's payment dialog.
            QWidget* carte = e->liste()->vueCartes()->findChildren<QFrame*>("carteAbonne").value(1);
            // The card is taken at index 1 because the nameless member sorts first; value() gives
            // null if there are fewer than two.
            ASSERT_NE(carte, nullptr);
            QTest::mouseClick(carte, Qt::LeftButton, {}, QPoint(5, 5));
            FeuillePaiementSalle* p = nullptr;
            ASSERT_TRUE(attendreQue([&] { return (p = f->superpose<FeuillePaiementSalle>("FeuillePaiementSalle")) != nullptr; }));
            QStringList titres;
            for (auto* l : p->findChildren<QLabel*>()) titres << l->text();
            EXPECT_TRUE(titres.contains("Paiement — Amani")) << titres.join("|").toStdString();
        }
        // Saves one picture per width, such as abonnes_salle_600.png, in the folder named by
        // ZOLT_CAPTURES or, when that is unset, in the test's own.
        e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(QStringLiteral("abonnes_salle_%1.png").arg(largeur)));
    }
}

// A register of 80 members by keyboard alone, as a wide table and as narrow cards: Tab reaches
// every member in order without wrapping after the first rows built, Page Down moves on by a view
// of rows and End reaches the last member; the rows are built on the way.
TEST_F(AbonnesSalle, LeClavierAtteintChaqueAbonneDuRegistre)
{
    // Padding to three digits makes the order of names the order of numbers: unpadded, "Membre 10"
    // would come before "Membre 2".
    for (int i = 1; i <= 80; ++i) abonne(QStringLiteral("K%1").arg(i), QStringLiteral("Membre %1").arg(i, 3, 10, QLatin1Char('0')), "0812");
    // Each view has its own control to follow: the payment button in the table, the actions button
    // on the cards.
    for (const auto& [largeur, bouton] : QList<QPair<int, QString>>{{1366, "Encaisser Membre "}, {600, "Actions de Membre "}}) {
        SCOPED_TRACE(largeur);
        // The control of a member's row, by the name a screen reader hears.
        const auto membre = [prefixe = bouton](const QString& numero) {
            // The predicate holds its own copy of the full name, so it stays valid after membre
            // returns.
            return [nom = prefixe + numero](QWidget* w) { return w->accessibleName() == nom; };
        };
        auto* e = ouvrir(false, largeur);
        f->fenetre->activateWindow();
        // Keyboard focus needs an active window; without it focusWidget() may be null and the key
        // presses would have no target.
        ASSERT_TRUE(QTest::qWaitForWindowActive(f->fenetre.get()));
        ASSERT_NE(attendreDessine(e->liste(), {}, membre("001")), nullptr);
        const bool table = e->liste()->enTable();
        // Precondition of the test: if all 80 rows existed at the start, reaching the last would
        // prove nothing about building them on the way.
        ASSERT_LT(e->liste()->lignesConstruites(table), 80);
        const auto focus = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName() : QString(); };
        const auto touche = [](Qt::Key k) {
            QTest::keyClick(QApplication::focusWidget(), k);
            // Lets the list react to the new focus, and build further rows, before the next key is
            // sent.
            QCoreApplication::processEvents();
        };
        auto* recherche = e->findChild<QLineEdit*>();
        ASSERT_NE(recherche, nullptr);
        recherche->setFocus(Qt::TabFocusReason);
        QStringList membres;
        // At most 420 presses: five stops for each of the 80 members plus 20 for other controls.
        // The bound ends the loop if focus gets stuck.
        for (int i = 0; i < 80 * 5 + 20 && membres.size() < 80; ++i) {
            touche(Qt::Key_Tab);
            // Coming back to the search field means Tab has wrapped round, so the rows not yet
            // built were missed.
            ASSERT_NE(QApplication::focusWidget(), recherche) << "Tab est revenu à la recherche après " << membres.size() << " membres";
            // Keeps just the number after the prefix, "Encaisser Membre 001" giving "001"; other
            // controls in the row are passed over.
            if (focus().startsWith(bouton)) membres << focus().mid(bouton.size());
        }
        ASSERT_EQ(membres.size(), 80);
        // Comparing position by position catches a member skipped, repeated or out of order, which
        // the count alone would not.
        for (int i = 0; i < 80; ++i) EXPECT_EQ(membres.at(i), QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')));

        // Again from the top: Page Down, then End.
        e = ouvrir(false, largeur);
        // The window is new, so it must be activated again. Its list also starts with few rows
        // built, whereas the Tab pass had built them all.
        f->fenetre->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f->fenetre.get()));
        QWidget* premier = attendreDessine(e->liste(), {}, membre("001"));
        ASSERT_NE(premier, nullptr);
        premier->setFocus(Qt::TabFocusReason);
        touche(Qt::Key_PageDown);
        ASSERT_TRUE(focus().startsWith(bouton)) << focus().toStdString();
        // From member 1, landing beyond 3 shows a move by a view of rows rather than by one row.
        EXPECT_GT(focus().mid(bouton.size()).toInt(), 3);
        touche(Qt::Key_End);
        EXPECT_EQ(focus(), bouton + "080");
        // Jumping to the end has to build the rows in between too, not just the last one.
        EXPECT_EQ(e->liste()->lignesConstruites(table), 80);
    }
}

// Opening the register makes only the rows that fill its view, in the view it shows, however many
// members it holds: a screen reader is sent an event for every widget that shows and works through
// each before it speaks, so rows made below the view, or for the view not shown, keep it silent.
TEST_F(AbonnesSalle, UnLongRegistreNeFaitQueLesLignesDeSaVue)
{
    // Widget count of the 80-member screen for each width, kept for comparison with the
    // 2000-member one.
    QMap<int, int> widgets80;
    for (const int membres : {80, 2000}) {
        // The second round adds 81 to 2000 to the 80 already stored, so the keys stay unique and
        // the total is exactly 2000.
        for (int i = membres == 80 ? 1 : 81; i <= membres; ++i)
            abonne(QStringLiteral("L%1").arg(i), QStringLiteral("Membre %1").arg(i, 4, 10, QLatin1Char('0')), "0812");
        for (const int largeur : {1366, 600}) {
            SCOPED_TRACE(QStringLiteral("%1 membres, %2 px").arg(membres).arg(largeur).toStdString());
            auto* e = ouvrir(false, largeur);
            ListeAdaptative* liste = e->liste();
            const bool table = liste->enTable();
            EXPECT_EQ(table, largeur == 1366);
            // The scroll area of the view in use, found by its object name; the row positions
            // below are measured against its viewport.
            auto* defil = liste->findChild<QScrollArea*>(table ? "vueTable" : "vueCartes");
            ASSERT_NE(defil, nullptr);
            // Filled, and its rows laid out in the view (then the turns that would ask for more).
            ASSERT_TRUE(attendreQue([&] { return liste->lignes() == membres && defil->widget() && defil->widget()->height() > defil->viewport()->height(); }));
            // A list that went on building rows on each turn of the event loop would be caught by
            // the counts that follow.
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
            EXPECT_EQ(liste->lignesConstruites(!table), 0) << "la vue cachée est construite";
            // The rows built: those that fill the view and at most two more below it.
            QList<QWidget*> rangees;
            if (table)
                for (auto* b : defil->widget()->findChildren<QPushButton*>("Encaisser")) rangees << b;
            else
                for (auto* c : defil->widget()->findChildren<QFrame*>("carteAbonne")) rangees << c;
            // The rows found in the widget tree must agree with the list's own count, otherwise
            // the limits below would judge the wrong set.
            ASSERT_EQ(rangees.size(), liste->lignesConstruites(table));
            int dessous = 0, dedans = 0;
            for (QWidget* r : rangees) {
                // Position of the row's top edge in the viewport. A row cut by the bottom edge
                // still starts inside and counts as visible; one starting at or past the viewport
                // height counts as below.
                const int haut = r->mapTo(defil->viewport(), QPoint(0, 0)).y();
                if (haut >= defil->viewport()->height()) ++dessous;
                else ++dedans;
            }
            EXPECT_GT(dedans, 3);
            // One row below the edge shows that the view is filled to the bottom; more than two
            // would mean building beyond what is needed.
            EXPECT_GE(dessous, 1) << "la vue n'est pas remplie";
            EXPECT_LE(dessous, 2) << dedans << " rangées dans la vue";
            // Counts the widgets of the whole screen, not just the rows, so anything else made
            // once per member would show up as well.
            const int n = int(e->findChildren<QWidget*>().size());
            if (membres == 80) widgets80[largeur] = n;
            else EXPECT_EQ(n, widgets80.value(largeur)) << "le nombre de widgets suit la longueur du registre";
        }
    }
}
