// The tenants' screens driven through their widgets, locally and online: the list, the form, the
// detail with rent in instalments, deposits, regularisation, cancellation, receipts and reports.
#include "components/liste_adaptative.h"
#include "hotel/documents_locataire.h"
#include "hotel/hotel_locataire_detail_screen.h"
#include "hotel/hotel_locataires_screen.h"
#include "hotel/locataires_mois.h"
#include "outils_hotel.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include "plateforme/dossiers.h"
#include "services/nombres.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

using namespace zolt;
using namespace zolt::test;

namespace {
// Amounts on labels and in PDF text are spaced with U+202F or U+00A0. Turning both into plain
// spaces lets a literal such as "150,00 FC" match. The text is taken by value, so the caller's
// string keeps its own spacing.
QString plat(QString t)
{
    t.replace(QChar(0x202F), ' ').replace(QChar(0xA0), ' ');
    return t;
}

// Every test runs twice, GetParam() being false for local and true for online. Tests prepare data
// through h, without the screens, then open one screen and drive it by the object names of its
// widgets. Since the widgets work asynchronously, each action is followed by a wait on the
// screen's state before anything is read.
class EcransLocataires : public HotelDeuxModes {
protected:
    // Each opening helper replaces this window, so a test must not keep using a screen from an
    // earlier opening.
    std::unique_ptr<Fenetre> f;
    HotelService h;
    void SetUp() override
    {
        HotelDeuxModes::SetUp();
        // The unpaid counts depend on this fixed date: with March 2025 as the current month, a
        // lease from January 2025 without any payment owes three months.
        Horloge::fixer(QDateTime::fromString("2025-03-12T10:00:00", Qt::ISODate));
        // The tests run as an administrator unless they change the role, which they must do before
        // opening a screen. The two names below are looked for in the titles of the generated
        // documents.
        prefs().setString("role", "ADMIN");
        prefs().setString("entreprise", "Hôtel Lac Kivu");
        prefs().setString("nomsuccursale", "Goma");
    }
    void TearDown() override
    {
        // The window and its screens go first, so that none of them is still alive while the base
        // class undoes its set-up.
        f.reset();
        HotelDeuxModes::TearDown();
    }
    // The width decides the layout: cards at 819, a table at 820 and above. The wait is only an
    // EXPECT, so the screen is returned even when loading did not finish in time.
    HotelLocatairesScreen* ouvrirListe(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new HotelLocatairesScreen;
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return !e->chargement(); }));
        return e;
    }
    HotelLocataireDetailScreen* ouvrirDetail(const QString& iu)
    {
        f = std::make_unique<Fenetre>(1366, 800);
        QVariantMap loc;
        // The detail screen is built from a full tenant row, so the row is looked up by its key. A
        // key that is not in the list leaves the map empty, and the screen opens on that empty
        // map.
        for (const auto& l : attendre(h.getLocataires()))
            if (l.value("iu") == iu) loc = l;
        auto* e = new HotelLocataireDetailScreen(loc);
        f->nav->push(e);
        // Both conditions are needed: loading must be over and no operation may still be counted
        // in occupe(), or the first figures read could be stale.
        EXPECT_TRUE(attendreQue([e] { return !e->chargement() && e->occupe() == 0; }));
        return e;
    }
    QWidget* feuille(const QString& nom)
    {
        // The result of the wait is not checked here. When the sheet does not appear in time the
        // function returns null, which is why callers assert on the pointer before using it.
        attendreQue([&] { return f->superpose(nom) != nullptr; });
        return f->superpose(nom);
    }
    // The whole window, with the sheet laid over the screen when one is open.
    void capture(QWidget*, const QString& nom)
    {
        // Pending layout and paint events are run first, otherwise the image could show the state
        // before the last action.
        QCoreApplication::processEvents();
        // Images go to the folder in ZOLT_CAPTURES, or to the test's own folder when it is unset.
        // The suffix keeps the online run from overwriting the local run's images.
        f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(nom + (GetParam() ? "_enligne.png" : ".png")));
    }
    // Answers the format dialog, then closes the action dialog; returns the document's text.
    QString recu(bool rouleau)
    {
        // Receipts ask for a paper format before the document dialog appears, so the two dialogs
        // have to be answered in this order. Documents that do not ask for a format go straight to
        // documentFerme().
        EXPECT_TRUE(attendreQue([] { return dialogue("DialogueFormatRecu") != nullptr; }));
        cliquer(dialogue("DialogueFormatRecu"), rouleau ? "formatThermique" : "formatA4");
        return documentFerme();
    }
    QString documentFerme()
    {
        EXPECT_TRUE(attendreQue([] { return dialogue("DialogueDocumentGenere") != nullptr; }));
        // QDir::Time sorts the newest file first, so after several receipts in one test the first
        // entry is the latest document. With no PDF at all the text returned is empty and
        // dernierPdf keeps its previous bytes.
        const QStringList avant = QDir(Dossiers::temporaire()).entryList({"*.pdf"}, QDir::Files, QDir::Time);
        cliquer(dialogue("DialogueDocumentGenere"), "docFermer");
        if (avant.isEmpty()) return {};
        QFile fichier(QDir(Dossiers::temporaire()).filePath(avant.first()));
        fichier.open(QIODevice::ReadOnly);
        dernierPdf = fichier.readAll();
        return plat(pdftotext(dernierPdf));
    }
    // Raw bytes of the last document read, kept because the extracted text says nothing of the
    // page size. A 58 mm roll is 58 / 25.4 × 72 = 164.4 points wide.
    QByteArray dernierPdf;
    // Saves a tenant at 150 FC a month and returns its key. The start date sets how many months
    // are owed on 12 March 2025: one from 2025-03-01, three from 2025-01-01, four from 2024-12-01.
    QString creer(double garantie, const QString& debut = "2025-01-01")
    {
        return attendre(h.saveLocataire({{"nom", "Kabila Jean"}, {"tel", "0990000002"}, {"loyer_mensuel", 150.0}, {"devise", "FC"},
                                         {"date_debut_bail", debut}, {"bien", "A1 (studio)"}, {"jour_echeance", 5}},
                                        garantie));
    }
};
}

TEST_P(EcransLocataires, UnNouveauLocataireSaisiDansLeFormulaireApparaitEnCartesOuEnTable)
{
    // 819 is the last width that shows cards; the resize to 820 further down crosses the limit.
    auto* e = ouvrirListe(819);
    EXPECT_TRUE(trouver<QLabel>(e, "aucunLocataire")->isVisible());
    EXPECT_FALSE(trouver<QWidget>(e, "rapportSituation")->isEnabled());
    cliquer(e, "ajouterLocataire");
    QWidget* form = feuille("formulaireLocataire");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(trouver<QLabel>(form, "titreFeuille")->text(), "Nouveau locataire");
    EXPECT_EQ(trouver<QLineEdit>(form, "jourEcheance")->text(), "1");
    // A blank name keeps the form open; an amount that does not read is refused with its reason.
    saisir(form, "nomLocataire", "   ");
    cliquer(form, "enregistrerLocataire");
    // A refused save produces no event to wait for, so events run for a short while and the very
    // same sheet must still be open afterwards.
    patienter(50);
    EXPECT_EQ(f->superpose("formulaireLocataire"), form);
    // The surrounding spaces are there to be trimmed: the saved name is checked below without
    // them.
    saisir(form, "nomLocataire", " Kabila Jean ");
    saisir(form, "loyerLocataire", "1e3");
    cliquer(form, "enregistrerLocataire");
    patienter(50);
    EXPECT_EQ(f->superpose("formulaireLocataire"), form);
    // The reason is taken from the same parser the form relies on, so a change in its wording does
    // not break this test.
    EXPECT_EQ(trouver<QLabel>(form, "erreurLocataire")->text(), "Montant invalide : " + nombres::lireSaisie("1e3").erreur);
    saisir(form, "loyerLocataire", "150");
    saisir(form, "garantieLocataire", "300");
    // 300 / 150 = 2 months. The line follows the typing, before anything is saved.
    EXPECT_EQ(plat(trouver<QLabel>(form, "ligneGarantie")->text()), "Garantie ≈ 2 mois (150,00 FC / mois)");
    // The lease start comes from the month picker; the day is dropped.
    QTest::mouseClick(trouver<QLineEdit>(form, "moisDebut"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([] { return dialogue("DialogueMoisDebut") != nullptr; }));
    trouver<QDateEdit>(dialogue("DialogueMoisDebut"), "choixMois")->setDate(QDate(2025, 1, 20));
    cliquer(dialogue("DialogueMoisDebut"), "validerMois");
    ASSERT_TRUE(attendreQue([form] { return trouver<QLineEdit>(form, "moisDebut")->text() == "2025-01"; }));
    capture(e, "locataire_formulaire_819");
    cliquer(form, "enregistrerLocataire");
    // The list reloads by itself after the save; the size is tested together with chargement() so
    // that a half-loaded list is not read.
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && e->locataires().size() == 1; }));
    const QVariantMap l = e->locataires().first();
    EXPECT_EQ(l.value("nom"), "Kabila Jean");
    EXPECT_EQ(l.value("date_debut_bail"), "2025-01-01");
    EXPECT_DOUBLE_EQ(e->solde(l.value("iu").toString()), 300);
    // January to March have no row: three unpaid months.
    EXPECT_EQ(e->impayes(l.value("iu").toString()), 3);
    EXPECT_FALSE(e->liste()->enTable());
    EXPECT_TRUE(trouver<QWidget>(e, "rapportSituation")->isEnabled());
    const auto* sous = e->liste()->vueCartes()->findChild<QLabel*>("sousTitreCarte");
    ASSERT_NE(sous, nullptr);
    // The leading dash stands for the property, which was left blank in the form.
    EXPECT_EQ(plat(sous->text()), "- · Loyer 150,00 FC\nGarantie : 300,00 FC  ·  ⚠ 3 mois impayé(s)");
    capture(e, "locataires_819");
    f->fenetre->resize(820, 800);
    // The navigator is resized along with the window, so that the list really gets the new width
    // and switches at 820.
    f->nav->setGeometry(0, 0, 820, 800);
    ASSERT_TRUE(attendreQue([e] { return e->liste()->enTable(); }));
    capture(e, "locataires_820");
    f->fenetre->resize(1366, 800);
    f->nav->setGeometry(0, 0, 1366, 800);
    capture(e, "locataires_1366");

    // The situation report of all tenants: one line, in the tenant's currency.
    cliquer(e, "rapportSituation");
    ASSERT_TRUE(attendreQue([] { return dialogue("DialogueRapportGenere") != nullptr; }));
    // The name filter leaves other PDFs out of the count, and exactly one match shows that one
    // click made one report.
    const QStringList avant = QDir(Dossiers::temporaire()).entryList({"situation_locataires_*.pdf"}, QDir::Files, QDir::Time);
    ASSERT_EQ(avant.size(), 1);
    dialogue("DialogueRapportGenere")->close();
    QFile fichier(QDir(Dossiers::temporaire()).filePath(avant.first()));
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
    const QString t = plat(pdftotext(fichier.readAll()));
    EXPECT_TRUE(t.contains("Situation des locataires - Hôtel Lac Kivu")) << t.toStdString();
    // #, name, property, rent, deposit, unpaid months, arrears, status, currency.
    EXPECT_TRUE(QRegularExpression("1\\s+Kabila Jean\\s+-\\s+150,00\\s+300,00\\s+3\\s+450,00\\s+actif\\s+FC").match(t).hasMatch())
        << t.toStdString();
}

TEST_P(EcransLocataires, UneChambreAuTarifDeNuitNeRemplitPasLeLoyerMaisUnTarifAuMoisOui)
{
    // Neither room has a default rate, so each gets its rate through its type: 30 USD a night for
    // "chambre", 400 USD a month for "appartement".
    attendre(h.saveTarif({{"libelle", "Nuit"}, {"mode", "nuitee"}, {"prix", 30.0}, {"devise", "USD"}, {"type_chambre", "chambre"}}));
    attendre(h.saveTarif({{"libelle", "Mois"}, {"mode", "mois"}, {"prix", 400.0}, {"devise", "USD"}, {"type_chambre", "appartement"}}));
    attendre(h.saveChambre({{"numero", "101"}, {"type", "chambre"}, {"statut", "occupee"}}));
    attendre(h.saveChambre({{"numero", "B2"}, {"type", "appartement"}}));
    auto* e = ouvrirListe();
    cliquer(e, "ajouterLocataire");
    QWidget* form = feuille("formulaireLocataire");
    ASSERT_NE(form, nullptr);
    saisir(form, "nomLocataire", "Mbuyi");
    saisir(form, "loyerLocataire", "150");
    choisir(form, "chambreLocataire", "101 · chambre · occupee");
    EXPECT_EQ(trouver<QLineEdit>(form, "bienLocataire")->text(), "101 (chambre)");
    // A price per night is not a monthly rent, so the typed 150 and its currency FC both stay,
    // although the room's rate is in USD.
    EXPECT_EQ(trouver<QLineEdit>(form, "loyerLocataire")->text(), "150");
    EXPECT_EQ(trouver<QComboBox>(form, "deviseLocataire")->currentText(), "FC");
    EXPECT_EQ(trouver<QLabel>(form, "alerteChambre")->text(), "⚠ Cette chambre est déjà « occupee ».");
    choisir(form, "chambreLocataire", "B2 · appartement · libre");
    // The monthly rate replaces the typed 150, and the currency changes with it: 400 must never be
    // left labelled FC.
    EXPECT_EQ(trouver<QLineEdit>(form, "loyerLocataire")->text(), "400");
    EXPECT_EQ(trouver<QComboBox>(form, "deviseLocataire")->currentText(), "USD");
    EXPECT_TRUE(trouver<QLabel>(form, "alerteChambre")->isHidden());
    cliquer(form, "enregistrerLocataire");
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && e->locataires().size() == 1; }));
    // Saving the tenant also changes the room: it becomes occupied, and the tenant keeps its id,
    // which the deletion below relies on to free it.
    EXPECT_EQ(chambre(h, "B2").value("statut"), "occupee");
    EXPECT_EQ(e->locataires().first().value("id_chambre").toInt(), chambre(h, "B2").value("id").toInt());

    // Deleting the tenant (an administrator, whatever the case of the role) frees its room.
    cliquer(e->liste()->vueTable(), "actionsLocataire");
    QWidget* menu = feuille("actionsLocataireFeuille");
    ASSERT_NE(menu, nullptr);
    cliquer(menu, "menuSupprimer");
    ASSERT_TRUE(attendreQue([] { return dialogue("DialogueConfirmation") != nullptr; }));
    EXPECT_TRUE(trouver<QLabel>(dialogue("DialogueConfirmation"), "texteConfirmation")->text().startsWith("Supprimer « Mbuyi » ?"));
    cliquer(dialogue("DialogueConfirmation"), "accepterConfirmation");
    ASSERT_TRUE(attendreQue([this] { return f->aAffiche("Locataire supprimé."); }));
    // The message alone does not prove the list was reloaded, hence a second wait before the room
    // is read again.
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && e->locataires().isEmpty(); }));
    EXPECT_EQ(chambre(h, "B2").value("statut"), "libre");
}

TEST_P(EcransLocataires, SansRoleAdminNiSuppressionNiAnnulation)
{
    prefs().setString("role", "Caissier");
    const QString iu = creer(100);
    // The three amounts are the part from the deposit, the amount due and the cash paid: here 0,
    // 150 and 150, which settles January.
    attendre(h.ajouterTrancheLoyer("Kabila Jean", "", "FC", iu, "Cash", 0, 150, 150, "2025-01"));
    auto* e = ouvrirListe();
    cliquer(e->liste()->vueTable(), "actionsLocataire");
    QWidget* menu = feuille("actionsLocataireFeuille");
    ASSERT_NE(menu, nullptr);
    // The delete entry is absent, not merely disabled, while the entry that opens the detail is
    // still offered.
    EXPECT_EQ(trouver<QWidget>(menu, "menuSupprimer"), nullptr);
    ASSERT_NE(trouver<QWidget>(menu, "menuOuvrirFiche"), nullptr);
    cliquer(menu, "menuOuvrirFiche");
    ASSERT_TRUE(attendreQue([this] { return f->route() == "HotelLocataireDetailScreen"; }));
    auto* d = qobject_cast<HotelLocataireDetailScreen*>(f->courant());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(attendreQue([d] { return !d->chargement() && d->occupe() == 0; }));
    // The tenant has one paid month and one opening deposit, so there are rows that could carry
    // these buttons; the rent row itself is counted just below.
    EXPECT_EQ(d->findChildren<QToolButton*>("annulerLoyer").size(), 0);
    EXPECT_EQ(d->findChildren<QToolButton*>("annulerMouvement").size(), 0);
    EXPECT_EQ(d->findChildren<QWidget*>("ligneLoyer").size(), 1);
    // Closing the detail reloads the list.
    const int avant = e->impayes(iu);
    // January is paid, which leaves February and March.
    EXPECT_EQ(avant, 2);
    // February is paid through the service, without the open screens knowing. The list's count can
    // therefore drop from 2 to 1 only if closing the detail makes it read the data again.
    attendre(h.ajouterTrancheLoyer("Kabila Jean", "", "FC", iu, "Cash", 0, 150, 150, "2025-02"));
    f->nav->pop();
    ASSERT_TRUE(attendreQue([e, iu] { return !e->chargement() && e->impayes(iu) == 1; }));
}

TEST_P(EcransLocataires, LoyerEnDeuxTranchesDontUneSurLaGarantieAvecSesRecus)
{
    // A lease starting in the current month leaves a single unpaid month, so the form has only
    // 2025-03 to propose.
    const QString iu = creer(300, "2025-03-01");
    auto* e = ouvrirDetail(iu);
    EXPECT_EQ(plat(trouver<QLabel>(e, "soldeGarantie")->text()), "Solde garantie : 300,00 FC");
    EXPECT_EQ(trouver<QLabel>(e, "equivalentGarantie")->text(), "Équivalent garantie : ≈ 2 mois");
    EXPECT_EQ(trouver<QLabel>(e, "alerteImpayes")->text(), "⚠ 1 mois impayé(s)");
    capture(e, "locataire_detail_1366");

    // First instalment: 100 in cash.
    cliquer(e, "boutonLoyer");
    QWidget* form = feuille("formulaireLoyer");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(trouver<QLineEdit>(form, "periodeLoyer")->text(), "2025-03");
    EXPECT_EQ(trouver<QLineEdit>(form, "montantDu")->text(), "150.0");
    saisir(form, "ceVersement", "100");
    // 150 − 100 = 50 is what would remain after this instalment, whereas the button below still
    // offers 150, the amount owed before it.
    EXPECT_EQ(plat(trouver<QLabel>(form, "resteApres")->text()), "50,00 FC");
    EXPECT_EQ(plat(trouver<QPushButton>(form, "solderReste")->text()), "Solder le reste (150,00)");
    capture(e, "locataire_encaisser_1366");
    cliquer(form, "enregistrerVersement");
    QString t = recu(false);
    EXPECT_TRUE(t.contains("REÇU DE LOYER")) << t.toStdString();
    EXPECT_TRUE(t.contains("HÔTEL LAC KIVU"));
    EXPECT_TRUE(t.contains("Locataire : Kabila Jean"));
    EXPECT_TRUE(t.contains("Versement de ce jour")) << t.toStdString();
    EXPECT_TRUE(t.contains("Total payé (cumul)"));
    EXPECT_TRUE(t.contains("50,00 FC"));
    EXPECT_TRUE(t.contains("partiel"));
    // The screen is busy until the payment is saved and its figures are read again; the next click
    // must wait for that.
    ASSERT_TRUE(attendreQue([e] { return e->occupe() == 0; }));

    // Second: the rest from the deposit, nothing in cash; the month is settled.
    cliquer(e, "boutonLoyer");
    form = feuille("formulaireLoyer");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(plat(trouver<QLabel>(form, "dejaPaye")->text()), "100,00 FC");
    EXPECT_EQ(trouver<QLabel>(form, "titreTranches")->text(), "Tranches déjà versées (1)");
    // No cash this time: the 100 already paid and 50 from the deposit make up the 150 due. The
    // deposit falls from 300 to 250, the balance the receipt prints.
    saisir(form, "ceVersement", "0");
    saisir(form, "deductionGarantie", "50");
    cliquer(form, "enregistrerVersement");
    t = recu(true);
    EXPECT_TRUE(t.contains("Déduit de la garantie")) << t.toStdString();
    EXPECT_TRUE(t.contains("250,00 FC")) << t.toStdString();
    EXPECT_TRUE(t.contains("payé"));
    // The roll receipt is as wide as a 58 mm roll when none is configured.
    EXPECT_NEAR(taillePagePdf(dernierPdf).width(), 164.4, 0.5);
    ASSERT_TRUE(attendreQue([e] { return e->occupe() == 0; }));
    // Once nothing is owed the warning label no longer exists, so the lookup gives null rather
    // than a hidden widget.
    EXPECT_EQ(trouver<QLabel>(e, "alerteImpayes"), nullptr);
    EXPECT_DOUBLE_EQ(e->soldeGarantie(), 250);
    const QVariantMap mars = e->_loyerDe("2025-03");
    EXPECT_EQ(mars.value("statut"), "paye");
    EXPECT_EQ(hotel::tranchesDuMois(mars).size(), 2);

    // The instalment detail reprints the month as a recapitulation.
    cliquer(e, "detailMois");
    QWidget* v = feuille("feuilleVersements");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->findChildren<QWidget*>("versement").size(), 2);
    QStringList details;
    for (auto* l : v->findChildren<QLabel*>("detailVersement")) details << plat(l->text());
    // The deduction belongs to the second instalment, yet it is expected in the first entry: the
    // sheet lists the latest instalment first.
    EXPECT_TRUE(details.first().contains("dont garantie 50,00")) << details.join('|').toStdString();
    cliquer(v, "recuCumul");
    t = recu(false);
    EXPECT_TRUE(t.contains("Montant payé"));
    // This receipt sums up the whole month, so it must not single out one instalment as paid
    // today.
    EXPECT_FALSE(t.contains("Versement de ce jour"));
    ASSERT_TRUE(attendreQue([e] { return e->occupe() == 0; }));
}

TEST_P(EcransLocataires, RestitutionRegularisationAnnulationEtRapports)
{
    const QString iu = creer(300, "2024-12-01");
    // December part-paid, the rest untouched.
    attendre(h.ajouterTrancheLoyer("Kabila Jean", "", "FC", iu, "Cash", 0, 150, 60, "2024-12"));
    auto* e = ouvrirDetail(iu);

    // A refund through the till, with its receipt.
    cliquer(e, "boutonGarantie");
    QWidget* g = feuille("formulaireGarantie");
    ASSERT_NE(g, nullptr);
    choisir(g, "typeMouvement", "Restitution (-)");
    EXPECT_EQ(trouver<QLabel>(g, "libelleModeGarantie")->text(), "Mode de paiement (sortie caisse)");
    // An amount that cannot be read leaves the sheet open, so the same sheet can then be filled in
    // correctly and saved.
    saisir(g, "montantMouvement", "abc");
    cliquer(g, "enregistrerMouvement");
    patienter(50);
    EXPECT_EQ(f->superpose("formulaireGarantie"), g);
    saisir(g, "montantMouvement", "100");
    saisir(g, "motifMouvement", "Départ partiel");
    cliquer(g, "enregistrerMouvement");
    QString t = recu(false);
    EXPECT_TRUE(t.contains("Restitution")) << t.toStdString();
    EXPECT_TRUE(t.contains("Nouveau solde de garantie"));
    // 300 − 100 = 200, the same balance the screen shows once it is idle again.
    EXPECT_TRUE(t.contains("200,00 FC"));
    ASSERT_TRUE(attendreQue([e] { return e->occupe() == 0; }));
    EXPECT_DOUBLE_EQ(e->soldeGarantie(), 200);

    // Regularisation: the part-paid month cannot be ticked; the others can.
    cliquer(e, "boutonRegulariser");
    QWidget* r = feuille("formulaireRegularisation");
    ASSERT_NE(r, nullptr);
    auto* dec = trouver<QCheckBox>(r, "mois_2024-12");
    ASSERT_NE(dec, nullptr);
    // December already holds 60 in cash. Marking it paid in full would overwrite that record, so
    // its box is disabled.
    EXPECT_FALSE(dec->isEnabled());
    EXPECT_TRUE(dec->text().endsWith("partiel"));
    // Ticking everything selects January to March and must skip the disabled December. With March
    // unticked by hand, two months remain, the count given in the message.
    cliquer(r, "toutCocher");
    trouver<QCheckBox>(r, "mois_2025-03")->setChecked(false);
    capture(e, "locataire_regulariser_1366");
    cliquer(r, "enregistrerMoisPayes");
    ASSERT_TRUE(attendreQue([this] { return f->aAffiche("2 mois marqué(s) payé(s)."); }));
    ASSERT_TRUE(attendreQue([e] { return e->occupe() == 0; }));
    EXPECT_DOUBLE_EQ(hotel::reel(e->_loyerDe("2024-12").value("montant_paye")), 60);
    EXPECT_EQ(e->_loyerDe("2025-01").value("statut"), "paye");
    QStringList impayes;
    for (const auto& m : e->_moisImpayes()) impayes << m.value("periode").toString();
    // December is still listed because 90 of its 150 is owed, and March because it was unticked.
    // The oldest month comes first.
    EXPECT_EQ(impayes, QStringList({"2024-12", "2025-03"}));

    // Cancelling January (an administrator) brings it back as unpaid in full.
    QToolButton* annuler = nullptr;
    // All rent rows share the same object names, so January is recognised by its title and the
    // button is searched for inside that row only.
    for (auto* ligne : e->findChildren<QWidget*>("ligneLoyer"))
        if (ligne->findChild<QLabel*>("titreLoyer")->text().startsWith("2025-01")) annuler = ligne->findChild<QToolButton*>("annulerLoyer");
    ASSERT_NE(annuler, nullptr);
    QTest::mouseClick(annuler, Qt::LeftButton);
    ASSERT_TRUE(attendreQue([] { return dialogue("DialogueConfirmation") != nullptr; }));
    EXPECT_EQ(trouver<QLabel>(dialogue("DialogueConfirmation"), "texteConfirmation")->text(),
              "Annuler le loyer 2025-01 ? (Action réservée à l'Admin.)");
    cliquer(dialogue("DialogueConfirmation"), "accepterConfirmation");
    ASSERT_TRUE(attendreQue([this] { return f->aAffiche("Opération annulée."); }));
    // A cancelled month no longer has a visible rent row, so the lookup returns an empty map; that
    // is what makes the month count as unpaid again.
    ASSERT_TRUE(attendreQue([e] { return e->occupe() == 0 && e->_loyerDe("2025-01").isEmpty(); }));
    // December, January and March; February stays regularised.
    EXPECT_EQ(e->_moisImpayes().size(), 3);

    // The tenant's situation and rent history.
    cliquer(e, "situationPdf");
    // The situation report opens no format dialog, so its document is read directly instead of
    // through recu().
    t = documentFerme();
    EXPECT_TRUE(t.contains("SITUATION DU LOCATAIRE")) << t.toStdString();
    EXPECT_TRUE(t.contains("Détail des mois impayés"));
    EXPECT_TRUE(t.contains("Mouvements de garantie"));
    EXPECT_TRUE(t.contains("restitution"));
    ASSERT_TRUE(attendreQue([e] { return e->occupe() == 0; }));
    cliquer(e, "boutonHistorique");
    ASSERT_TRUE(attendreQue([] { return dialogue("DialogueHistoriqueLoyers") != nullptr; }));
    // A reversed range gives the same report.
    trouver<QDateEdit>(dialogue("DialogueHistoriqueLoyers"), "historiqueDu")->setDate(QDate(2025, 3, 1));
    trouver<QDateEdit>(dialogue("DialogueHistoriqueLoyers"), "historiqueAu")->setDate(QDate(2024, 12, 1));
    cliquer(dialogue("DialogueHistoriqueLoyers"), "genererHistorique");
    t = documentFerme();
    // The bounds were entered as March 2025 to December 2024; the report puts them in order and
    // keeps only their months.
    EXPECT_TRUE(t.contains("2024-12 → 2025-03")) << t.toStdString();
    EXPECT_TRUE(t.contains("HISTORIQUE DES LOYERS"));
    EXPECT_TRUE(t.contains("Total dû"));
    // Waiting until the screen is idle also keeps the test from closing the window in the middle
    // of an operation.
    ASSERT_TRUE(attendreQue([e] { return e->occupe() == 0; }));
    capture(e, "locataire_detail_fin_1366");
}

// Bool() yields false and true, which name the two runs Local and EnLigne.
INSTANTIATE_TEST_SUITE_P(Modes, EcransLocataires, ::testing::Bool(), [](const auto& i) { return i.param ? "EnLigne" : "Local"; });
