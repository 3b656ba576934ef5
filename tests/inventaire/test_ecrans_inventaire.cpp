// The inventory sessions and count screens, and the stock lots screen, driven as the user does;
// their PDFs read back as text.
#include "inventaire/inventaire_comptage_screen.h"
#include "inventaire/inventaire_screen.h"
#include "inventaire/stock_lots_screen.h"
#include "outils_inventaire_tests.h"
#include "components/barre_message.h"
#include "components/navigateur.h"
#include "services/auto_sync_service.h"
#include "services/ecriture_par_lots.h"
#include "services/stock_service.h"
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QScopeGuard>
#include "import_par_lots.h"
#include <QSemaphore>
#include <QTimer>
#include <atomic>
#include <memory>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>
#include <algorithm>

using namespace zolt;

namespace {

class EcransInventaire : public test::AvecInventaire {
protected:
    template <typename T, typename... A>
    T* ouvrir(int largeur, A&&... args)
    {
        if (!f) f = std::make_unique<test::Fenetre>(largeur, 800);
        auto* e = new T(std::forward<A>(args)...);
        f->nav->push(e);
        return e;
    }
    static QStringList cartes(QStandardItemModel* m)
    {
        QStringList l;
        for (int i = 0; i < m->rowCount(); ++i) l << m->item(i)->data(Qt::AccessibleTextRole).toString();
        return l;
    }
    QDialog* dialogueOuvert(const QString& nom)
    {
        QDialog* d = nullptr;
        EXPECT_TRUE(attendreQue([&] { return (d = test::dialogue<QDialog>(nom)) != nullptr; })) << nom.toStdString();
        return d;
    }
    // A session of two products of 10, Eau (111) counted at 8 and Riz (222) not yet, on its count
    // screen once its page and its count are loaded; nullptr when they did not load.
    InventaireComptageScreen* comptageEauEtRiz(QString& code)
    {
        produit("Eau", "111", 10);
        produit("Riz", "222", 10);
        code = attendre(InventaireService().creer("2026-12-15", "S1", ""));
        attendre(InventaireService().sauverLigne(code, "111", "S1", "Eau", 8, 2, 10));
        auto* c = ouvrir<InventaireComptageScreen>(1366, code, QString("S1"));
        if (!attendreQue([&] { return c->nombreProduits() == 2 && c->comptes().size() == 1 && !c->chargementEnCours(); })) return nullptr;
        return c;
    }
    std::unique_ptr<test::Fenetre> f;
};

TEST_F(EcransInventaire, ASessionIsOpenedCountedAndValidated)
{
    bdd().insert("succursal", {{"idm", "M1"}, {"id_suc", "S1"}, {"nom_succursal", "Principale"}});
    bdd().insert("succursal", {{"idm", "M1"}, {"id_suc", "S2"}, {"nom_succursal", "Dépôt Nord"}});
    produit("Eau minérale", "111", 10);
    produit("Riz", "222", 4);
    produit("Sel", "333", 2.5);
    auto* liste = ouvrir<InventaireScreen>(1366);
    ASSERT_TRUE(attendreQue([&] { return !liste->chargement(); }));
    EXPECT_EQ(test::trouver<QLabel>(liste, "texteVide")->text(), "Aucun inventaire pour le moment.\nLancez votre premier comptage physique !");
    photo(f->fenetre.get(), "inventaires_vide_1366");

    test::cliquer(liste, "nouvelInventaire");
    QDialog* d = dialogueOuvert("DialogueNouvelInventaire");
    ASSERT_NE(d, nullptr);
    auto* succ = test::trouver<QComboBox>(d, "succursale");
    EXPECT_EQ(succ->currentText(), "Principale");
    EXPECT_EQ(succ->count(), 2);
    test::saisir(d, "note", "  Mensuel  ");
    photo(d, "inventaire_nouveau");
    test::cliquer(d, "commencer");
    ASSERT_TRUE(attendreQue([&] { return qobject_cast<InventaireComptageScreen*>(f->courant()) != nullptr; }));
    auto* comptage = qobject_cast<InventaireComptageScreen*>(f->courant());
    ASSERT_TRUE(attendreQue([&] { return comptage->nombreProduits() == 3 && !comptage->chargementEnCours(); }));
    EXPECT_TRUE(comptage->finAtteinte());
    EXPECT_EQ(test::trouver<QLabel>(comptage, "resume")->text(), "Comptés: 0   Écarts: 0");

    // Nothing counted yet: the validation only warns.
    test::cliquer(comptage, "valider");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Comptez au moins un produit avant de valider"); }));

    // Counts: a comma decimal, an exact count, letters (nothing saved).
    test::saisir(comptage, "compte_111", "7,5");
    test::saisir(comptage, "compte_222", "4");
    test::saisir(comptage, "compte_333", "abc");
    ASSERT_TRUE(attendreQue([&] { return comptage->comptes().size() == 2; }));
    // The letters' own save has run, saying why it saved nothing.
    ASSERT_TRUE(attendreQue([&] {
        const QStringList m = f->messages();
        return std::any_of(m.cbegin(), m.cend(), [](const QString& t) { return t.startsWith(QStringLiteral("Compté : ")); });
    })) << f->messages().join("|").toStdString();
    EXPECT_EQ(comptage->comptes().size(), 2);
    EXPECT_DOUBLE_EQ(comptage->comptes().value("111").value("stock_compte").toDouble(), 7.5);
    EXPECT_EQ(test::trouver<QLabel>(test::trouver(comptage, "produit_111"), "detail")->text(), "Théorique: 10   Écart: -2.50");
    EXPECT_EQ(test::trouver<QLabel>(test::trouver(comptage, "produit_222"), "detail")->text(), "Théorique: 4   Écart: +0");
    EXPECT_EQ(test::trouver<QLabel>(comptage, "resume")->text(), "Comptés: 2   Écarts: 1");
    photo(f->fenetre.get(), "comptage_1366");
    f->fenetre->resize(420, 800);
    f->nav->resize(420, 800);
    photo(f->fenetre.get(), "comptage_420");

    // A count typed just before the validation is part of it.
    test::saisir(comptage, "compte_333", "3");
    test::cliquer(comptage, "valider");
    QDialog* confirmation = dialogueOuvert("DialogueValiderInventaire");
    ASSERT_NE(confirmation, nullptr);
    EXPECT_TRUE(test::trouver<QLabel>(confirmation, "texteConfirmation")->text().startsWith("3 produit(s) compté(s), 2 écart(s).\n\n"));
    test::cliquer(confirmation, "confirmer");
    ASSERT_TRUE(attendreQue([&] { return f->courant() == liste; }));
    EXPECT_TRUE(f->aAffiche("Inventaire validé : 2 écart(s) ajusté(s).")) << f->messages().join("|").toStdString();
    EXPECT_DOUBLE_EQ(stockLocal("111"), 7.5);
    EXPECT_DOUBLE_EQ(stockLocal("333"), 3);

    ASSERT_TRUE(attendreQue([&] { return !liste->chargement() && liste->modele()->rowCount() == 1; }));
    EXPECT_EQ(cartes(liste->modele()).value(0), "2026-12-15 — Principale, 3 produit(s), 2 écart(s) — Mensuel, Rapport PDF");
    photo(f->fenetre.get(), "inventaires_420");
    f->fenetre->resize(1366, 800);
    f->nav->resize(1366, 800);
    photo(f->fenetre.get(), "inventaires_1366");

    // The filter knows the state words.
    const struct { const char* texte; int n; } filtres[] = {{"terminé", 1}, {"valide", 1}, {"en cours", 0}, {"principale", 1}, {"kasa", 1}};
    for (const auto& c : filtres) {
        test::saisir(liste, "recherche", QString::fromUtf8(c.texte));
        EXPECT_EQ(liste->modele()->rowCount(), c.n) << c.texte;
    }
    test::saisir(liste, "recherche", "en cours");
    EXPECT_EQ(test::trouver<QLabel>(liste, "texteVide")->text(), "Aucun inventaire ne correspond à la recherche.");
    test::saisir(liste, "recherche", "");

    // A validated session offers its report.
    liste->ouvrir(liste->sessions().first());
    QDialog* rapport = dialogueOuvert("DialogueRapportGenere");
    ASSERT_NE(rapport, nullptr);
    rapport->reject();
}

TEST_F(EcransInventaire, SessionReportReadsAsText)
{
    const QVariantMap session = {{"code", "INV1765"}, {"date_operation", "2026-12-14"}, {"user", "Kasa Mbuyi"}, {"note", " "}};
    const Lignes lignes = {{{"produit", "Eau"}, {"stock_theorique", 10}, {"stock_compte", 7.5}, {"pa", 2}},
                           {{"produit", "Riz"}, {"stock_theorique", 4}, {"stock_compte", 4}, {"pa", 3}},
                           {{"produit", "Sel"}, {"stock_theorique", 0}, {"stock_compte", 5}, {"pa", 1.5}}};
    const QByteArray pdf = InventaireScreen::rapportPdf(session, lignes, "Boutique Kasa", "Principale",
                                                        QDateTime(QDate(2026, 12, 15), QTime(10, 5)));
    const QString t = textePdf(pdf);
    EXPECT_TRUE(taillePage(pdf).contains("(A4)")) << taillePage(pdf).toStdString();
    for (const char* attendu : {"Boutique Kasa", "Principale", "RAPPORT D'INVENTAIRE PHYSIQUE", "Code: INV1765", "Agent: Kasa Mbuyi",
                                "Genere le: 15/12/2026 10:05", "Produits comptes: 3", "Ecarts: 2", "Valorisation ecarts: 2.50"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains("Note:"));
    EXPECT_TRUE(t.contains(QRegularExpression("Eau\\s+10\\s+7.50\\s+-2.50\\s+-5")));
    EXPECT_TRUE(t.contains(QRegularExpression("Riz\\s+4\\s+4\\s+0\\s+0\\s*\\n")));
    EXPECT_TRUE(t.contains(QRegularExpression("Sel\\s+0\\s+5\\s+\\+5\\s+7.50")));
}

TEST_F(EcransInventaire, ReportOfASessionWithoutLinesFails)
{
    bdd().insert("inventaires", {{"code", "INV9"}, {"idm", "M1"}, {"id_suc", "S1"}, {"statut", "valide"}, {"date_operation", "2026-12-01"},
                                 {"status", "0"}, {"iu", "INV9"}});
    auto* liste = ouvrir<InventaireScreen>(1366);
    ASSERT_TRUE(attendreQue([&] { return !liste->chargement() && liste->modele()->rowCount() == 1; }));
    // Without branch names, the card shows the branch id.
    EXPECT_TRUE(cartes(liste->modele()).value(0).startsWith("2026-12-01 — S1, 0 produit(s), 0 écart(s)"));
    liste->ouvrir(liste->sessions().first());
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Erreur PDF: Exception: Aucune ligne comptée pour cette session"); }))
        << f->messages().join("|").toStdString();
    EXPECT_EQ(test::dialogue<QDialog>("DialogueRapportGenere"), nullptr);
}

TEST_F(EcransInventaire, CountTypedBeforeLeavingIsStillSaved)
{
    produit("Eau", "111", 10);
    const QString code = attendre(InventaireService().creer("2026-12-15", "S1", ""));
    auto* comptage = ouvrir<InventaireComptageScreen>(1366, code, QString("S1"));
    ASSERT_TRUE(attendreQue([&] { return comptage->nombreProduits() == 1; }));
    test::saisir(comptage, "compte_111", "8");
    f->nav->pop();
    ASSERT_TRUE(attendreQue([&] { return attendre(InventaireService().lignes(code, "S1")).contains("111"); }));
    // Reopened, the saved count is in its field.
    auto* encore = ouvrir<InventaireComptageScreen>(1366, code, QString("S1"));
    ASSERT_TRUE(attendreQue([&] { return encore->nombreProduits() == 1; }));
    EXPECT_EQ(test::trouver<QLineEdit>(encore, "compte_111")->text(), "8");
    EXPECT_EQ(test::trouver<QLabel>(encore, "resume")->text(), "Comptés: 1   Écarts: 1");
}

TEST_F(EcransInventaire, StockLotsPagesAndLots)
{
    for (int i = 0; i < 120; ++i) produit(QString("Produit %1").arg(i, 3, 10, QChar('0')), QString("B%1").arg(i), i == 0 ? 10 : 0);
    mouvement("B0", "Entree", 6, {{"numero_lot", "L1"}, {"date_expiration", "2026-12-15"}});
    mouvement("B0", "Entree", 1, {{"numero_lot", "L2"}, {"date_expiration", "2026-12-12"}});
    mouvement("B0", "Entree", 2, {{"numero_lot", "L3"}, {"date_expiration", "2027-06-30"}});
    auto* e = ouvrir<StockLotsScreen>(1366);
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    EXPECT_EQ(e->textePager(), "Page 1 / 3  —  120 produits");
    EXPECT_TRUE(e->pagerVisible());
    QStandardItem* premier = e->modele()->item(0, 0);
    ASSERT_TRUE(attendreQue([&] { return premier->rowCount() == 4; }));
    QStringList lots;
    for (int i = 0; i < premier->rowCount(); ++i)
        lots << premier->child(i, 0)->text().replace('\n', " | ") + " = " + premier->child(i, 1)->text();
    lots.sort();
    EXPECT_EQ(lots, QStringList({"Lot L1 | Exp. 2026-12-15 — 0 j restants = 6", "Lot L2 | Expiré le 2026-12-12 (3 j) = 1",
                                 "Lot L3 | Exp. 2027-06-30 — 197 j restants = 2", "Sans lot = 1"}));
    EXPECT_EQ(e->modele()->item(0, 1)->text(), "10");
    qobject_cast<QTreeView*>(test::trouver(e, "listeLots"))->expandAll();
    photo(f->fenetre.get(), "stock_lots_1366");
    f->fenetre->resize(420, 800);
    f->nav->resize(420, 800);
    photo(f->fenetre.get(), "stock_lots_420");

    test::cliquer(e, "pageSuivante");
    test::cliquer(e, "pageSuivante");
    ASSERT_TRUE(attendreQue([&] { return !e->chargement() && e->pageCourante() == 2; }));
    EXPECT_EQ(e->produits().size(), 20);
    EXPECT_EQ(e->textePager(), "Page 3 / 3  —  120 produits");
    test::saisir(e, "recherche", "produit 00");
    ASSERT_TRUE(attendreQue([&] { return !e->chargement() && e->nombreProduits() == 10; }));
    EXPECT_EQ(e->pageCourante(), 0);
    EXPECT_FALSE(e->pagerVisible());

    QHash<QString, Lignes> parCode;
    parCode.insert("B0", {{{"numero_lot", "L2"}, {"date_expiration", "2026-12-12"}, {"restant", 1}},
                          {{"numero_lot", ""}, {"date_expiration", ""}, {"restant", 1234.5}},
                          {{"numero_lot", "L9"}, {"date_expiration", "31/12/2026"}, {"restant", 2}}});
    const QByteArray pdf = StockLotsScreen::rapportPdf({{{"produit", "Produit 000"}, {"barcode", "B0"}, {"qte", 1237.5}},
                                                        {{"produit", "Produit 001"}, {"barcode", "B1"}, {"qte", 0}}},
                                                       parCode, "Principale", QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    const QString t = textePdf(pdf);
    EXPECT_TRUE(taillePage(pdf).contains("(A4)")) << taillePage(pdf).toStdString();
    for (const char* attendu : {"STOCK PAR LOTS", "Succursale : Principale\\s+—\\s+15/12/2026 10:00", "Produit 000\\s+—\\s+Stock: 1 237,5\\s+—\\s+B0",
                                "Produit 001\\s+—\\s+Stock: 0\\s+—\\s+B1\\s+Aucun lot restant", "Lot\\s+Expiration\\s+Jours restants\\s+Solde"})
        EXPECT_TRUE(t.contains(QRegularExpression(QString::fromUtf8(attendu)))) << attendu << "\n" << t.toStdString();
    EXPECT_TRUE(t.contains(QRegularExpression("L2\\s+2026-12-12\\s+Expire \\(3 j\\)\\s+1\\s*\\n")));
    EXPECT_TRUE(t.contains(QRegularExpression("Sans lot\\s+-\\s+-\\s+1 234,5\\s*\\n")));
    EXPECT_TRUE(t.contains(QRegularExpression("L9\\s+31/12/2026\\s+-\\s+2\\s*\\n")));
}

}

namespace {
TEST_F(EcransInventaire, StockLotsOnlineAsksTheServerForPagesAndLots)
{
    enLigne();
    produitServeur("Lait", "L", 9);
    produitServeur("Coupe", "C", 0, {{"nature", "Service"}});
    demo::stock::enregistrerMouvement(serveur(), QJsonObject{{"iu", "E1"}, {"operation", "Entree"}, {"qte", 5}, {"idm", "M1"},
                                                             {"id_suc", "S1"}, {"barcode", "L"}, {"numero_lot", "A"},
                                                             {"date_expiration", "2027-01-14"}});
    auto* e = ouvrir<StockLotsScreen>(1366);
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    ASSERT_EQ(e->produits().size(), 1);
    EXPECT_EQ(e->produits()[0].value("produit").toString(), "Lait");
    QStandardItem* lait = e->modele()->item(0, 0);
    ASSERT_TRUE(attendreQue([&] { return lait->rowCount() == 2 && lait->child(0, 0)->text().startsWith("Lot A"); }));
    EXPECT_EQ(lait->child(0, 0)->text(), "Lot A\nExp. 2027-01-14 — 30 j restants");
    EXPECT_EQ(lait->child(0, 1)->text(), "5");
    EXPECT_EQ(lait->child(1, 0)->text(), "Sans lot");
    EXPECT_EQ(lait->child(1, 1)->text(), "9");
}

// A long count opened makes the cards that fill its view, whatever the products it holds (a
// screen reader is sent an event for every widget that shows); scrolled to its end, it makes the
// next cards, then asks for the next page, until every product has its card.
TEST_F(EcransInventaire, UnLongComptageNeFaitQueLesCartesDeSaVue)
{
    int widgetsCourt = -1;
    int produits = 0;
    for (const int total : {60, 400}) {
        SCOPED_TRACE(QStringLiteral("%1 produits").arg(total).toStdString());
        for (++produits; produits <= total; ++produits)
            produit(QStringLiteral("Produit %1").arg(produits, 4, 10, QLatin1Char('0')), QStringLiteral("60%1").arg(produits, 6, 10, QLatin1Char('0')), 5);
        --produits;
        f.reset();
        auto* c = ouvrir<InventaireComptageScreen>(1366, QStringLiteral("INV%1").arg(total), QStringLiteral("S1"));
        auto* zone = test::trouver<QScrollArea>(c, "listeProduits");
        ASSERT_TRUE(attendreQue([&] { return c->nombreProduits() == InventaireService::taillePage && !c->chargementEnCours(); }));
        ASSERT_TRUE(attendreQue([&] { return zone->widget()->height() > zone->viewport()->height(); }));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_LE(c->cartesConstruites(), InventaireComptageScreen::lotCartes * 2) << "plus de cartes que la vue n'en montre";
        EXPECT_EQ(int(zone->widget()->findChildren<QLineEdit*>().size()), c->cartesConstruites());
        const int n = int(c->findChildren<QWidget*>().size());
        if (widgetsCourt < 0) widgetsCourt = n;
        else EXPECT_EQ(n, widgetsCourt) << "le nombre de widgets suit le nombre de produits";
        if (total != 60) continue;
        // Scrolled to its end again and again: every product gets its card, the last one included.
        for (int tour = 0; tour < 40 && c->cartesConstruites() < total; ++tour) {
            const int avant = c->cartesConstruites();
            QScrollBar* barre = zone->verticalScrollBar();
            const int fond = barre->maximum();
            barre->setValue(fond);
            ASSERT_TRUE(attendreQue([&] { return c->cartesConstruites() > avant; })) << "tour " << tour << ", " << avant << " cartes";
            // The new cards laid out: the end moves down, where the next scroll goes.
            ASSERT_TRUE(attendreQue([&] { return barre->maximum() > fond; })) << "tour " << tour;
        }
        EXPECT_EQ(c->nombreProduits(), total);
        EXPECT_EQ(c->cartesConstruites(), total);
        EXPECT_NE(test::trouver<QLineEdit>(c, "compte_60000060"), nullptr);
    }
}
}

namespace {
// In a narrow window a large stock and its gap are read whole: the name is what gets cut.
TEST_F(EcransInventaire, UnGrandEcartSeLitEnEntierDansUneFenetreEtroite)
{
    const QString nom = QStringLiteral("Huile de palme raffinée en bidon de vingt litres, qualité supérieure");
    produit(nom, "777", 1234567.25);
    for (const int largeur : {420, 360}) {
        SCOPED_TRACE(largeur);
        f.reset();
        auto* c = ouvrir<InventaireComptageScreen>(largeur, QStringLiteral("INVL%1").arg(largeur), QStringLiteral("S1"));
        ASSERT_TRUE(attendreQue([&] { return c->nombreProduits() == 1 && !c->chargementEnCours(); }));
        test::saisir(c, "compte_777", "3,5");
        ASSERT_TRUE(attendreQue([&] { return c->comptes().size() == 1; }));
        QWidget* carte = test::trouver(c, "produit_777");
        auto* detail = test::trouver<QLabel>(carte, "detail");
        auto* titre = test::trouver<QLabel>(carte, "nom");
        auto* champ = test::trouver<QLineEdit>(carte, "compte_777");
        ASSERT_TRUE(attendreQue([&] { return detail->isVisible() && detail->width() > 0; }));
        EXPECT_EQ(detail->text(), "Théorique: 1234567.25   Écart: -1234563.75");
        EXPECT_GE(detail->contentsRect().width(), detail->fontMetrics().horizontalAdvance(detail->text()));
        // The name, cut, shares its line with the count field and says itself whole on hovering.
        EXPECT_LT(titre->contentsRect().width(), titre->fontMetrics().horizontalAdvance(nom));
        EXPECT_LE(titre->geometry().right(), champ->geometry().left());
        EXPECT_EQ(titre->toolTip(), nom);
        EXPECT_LE(carte->geometry().right(), c->zoneListe()->viewport()->width());
        photo(f->fenetre.get(), QStringLiteral("comptage_grand_ecart_%1").arg(largeur));
    }
}
}

namespace {
// Counts the paint events a widget receives.
class Peintures : public QObject {
public:
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++n;
        return false;
    }
};

// The validation of a long count runs in a worker: while it writes, the window goes on answering
// (a timer ticks, the screen repaints) and its progress reaches the bar beside the waiting button;
// what it wrote is seen batch by batch, a batch whole at its commit and not before; the counts
// then hold as they would have on the window's own thread. Its batches are counted in lines and
// the worker is held half-way through its lines, in its fourth batch, so that nothing depends on
// how fast it goes.
TEST_F(EcransInventaire, LaValidationLaisseLaFenetreRepondreEtMontreOuElleEnEst)
{
    constexpr int total = 400;
    constexpr int lignesParLot = 50;
    EcritureParLots::fixerUnitesParLot(lignesParLot);
    const QString code = attendre(InventaireService().creer("2026-12-15", "S1", ""));
    bdd().transaction([&](Transaction& t) {
        for (int i = 0; i < total; ++i)
            t.insert("produits", {{"produit", QStringLiteral("Produit %1").arg(i, 4, 10, QLatin1Char('0'))}, {"barcode", QStringLiteral("70%1").arg(i, 6, 10, QLatin1Char('0'))},
                                  {"pa", 2.0}, {"pv", 3.0}, {"qte", 10.0}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"nature", "Produit"}, {"etat", "ok"}});
    });
    for (int i = 0; i < total; ++i)
        attendre(InventaireService().sauverLigne(code, QStringLiteral("70%1").arg(i, 6, 10, QLatin1Char('0')), "S1", "P", 10 + i % 3, 2, 10));

    struct Barriere {
        std::atomic<int> vues{0};
        std::atomic<bool> atteinte{false};
        QSemaphore libre;
    };
    auto b = std::make_shared<Barriere>();
    SqliteDb::observerPas([b](const PasInstruction& m) {
        // The check of each line that it was not adjusted yet: the worker stops at the middle one.
        if (!m.sql.contains(QLatin1String("AND num = ?"))) return;
        if (++b->vues == total / 2) {
            b->atteinte = true;
            b->libre.acquire();
        }
    });
    auto liberer = qScopeGuard([b] {
        b->libre.release(1);
        SqliteDb::observerPas({});
    });

    auto* comptage = ouvrir<InventaireComptageScreen>(1366, code, QString("S1"));
    ASSERT_TRUE(attendreQue([&] { return comptage->nombreProduits() == InventaireService::taillePage && !comptage->chargementEnCours(); }));
    auto* barre = test::trouver<QProgressBar>(comptage, "validationEnCours");
    auto* bouton = test::trouver<QPushButton>(comptage, "valider");
    Peintures peintures;
    barre->installEventFilter(&peintures);
    test::cliquer(comptage, "valider");
    QDialog* confirmation = dialogueOuvert("DialogueValiderInventaire");
    ASSERT_NE(confirmation, nullptr);
    test::cliquer(confirmation, "confirmer");
    ASSERT_TRUE(attendreQue([&] { return b->atteinte.load(); }));

    int tics = 0;
    QTimer minuterie;
    QObject::connect(&minuterie, &QTimer::timeout, [&] { ++tics; });
    minuterie.start(0);
    const int peintAvant = peintures.n;
    barre->update();
    ASSERT_TRUE(attendreQue([&] { return tics >= 3 && peintures.n > peintAvant && barre->value() > 0; }))
        << tics << " tics, " << peintures.n - peintAvant << " peintures, barre à " << barre->value();
    EXPECT_TRUE(comptage->validationEnCours());
    EXPECT_EQ(barre->maximum(), total);
    EXPECT_LT(barre->value(), total);
    EXPECT_TRUE(barre->isVisible());
    EXPECT_FALSE(bouton->isEnabled());
    EXPECT_EQ(bouton->text(), "Veuillez patienter…");
    EXPECT_FALSE(test::trouver<QLineEdit>(comptage, "recherche")->isEnabled());
    // The uploads are not held back: their writes wait for one batch at most.
    EXPECT_EQ(AutoSyncService::pausesOuvertes(), 0);
    photo(f->fenetre.get(), "comptage_validation_1366");
    // The batches committed before the held line are seen whole; nothing of the batch in
    // progress is, though its lines before the held one are written in it. Every line whose
    // count differs from its theoretical 10 moves.
    constexpr int lignesFaites = total / 2 - 1;
    constexpr int lotsFaits = lignesFaites / lignesParLot;
    static_assert(lotsFaits == 3 && lignesFaites % lignesParLot != 0, "held in its fourth batch, some of its lines written");
    int vusCommis = 0;
    for (int i = 0; i < lotsFaits * lignesParLot; ++i) vusCommis += i % 3 != 0;
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM entre_sorties WHERE operation = 'Inventaire'").value(0).value("n").toInt(), vusCommis);

    QPointer<InventaireComptageScreen> garde(comptage);
    b->libre.release(1);
    ASSERT_TRUE(attendreQue([&] { return !garde || garde->valide(); }, 60000));
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM entre_sorties WHERE operation = 'Inventaire'").value(0).value("n").toInt(), total * 2 / 3);
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM produits p JOIN inventaire_lignes l ON l.barcode = p.barcode AND l.code = ? "
                             "WHERE ABS(p.qte - l.stock_compte) > 0.0001",
                             {code})
                  .value(0)
                  .value("n")
                  .toInt(),
              0);
    EXPECT_TRUE(f->aAffiche(QStringLiteral("Inventaire validé : %1 écart(s) ajusté(s).").arg(total * 2 / 3))) << f->messages().join("|").toStdString();
    EXPECT_EQ(AutoSyncService::pausesOuvertes(), 0);
}
}

namespace {
// The statements of the program that wrote a count line, from any connection.
struct EcrituresDeLignes {
    std::shared_ptr<std::atomic<int>> n = std::make_shared<std::atomic<int>>(0);
    EcrituresDeLignes()
    {
        SqliteDb::observerPas([n = n](const PasInstruction& m) {
            const QString sql = m.sql.trimmed();
            if (sql.contains(QLatin1String("inventaire_lignes")) && (sql.startsWith("INSERT") || sql.startsWith("UPDATE"))) ++*n;
        });
    }
    ~EcrituresDeLignes() { SqliteDb::observerPas({}); }
    int operator()() const { return n->load(); }
};

// A session whose validation runs, and once validated, takes no count, whichever way one comes:
// the validating screen's disabled field set as an assistive tool sets it, a count screen of the
// session opened again, the service itself. The list shows the session under validation and does
// not open it for counting. Nothing of the refused counts reaches the lines or the stock.
TEST_F(EcransInventaire, UneSessionEnValidationOuValideeNePrendAucunComptage)
{
    bdd().insert("succursal", {{"idm", "M1"}, {"id_suc", "S1"}, {"nom_succursal", "Principale"}});
    produit("Eau", "111", 202);
    produit("Riz", "222", 10);
    InventaireService service;
    const QString code = attendre(service.creer("2026-12-15", "S1", "Mensuel"));
    attendre(service.sauverLigne(code, "111", "S1", "Eau", 202, 2, 202));
    attendre(service.sauverLigne(code, "222", "S1", "Riz", 12, 2, 10));

    // The validation's worker stops at its first line until the test lets it go.
    struct Barriere {
        std::atomic<bool> atteinte{false};
        QSemaphore libre;
    };
    auto b = std::make_shared<Barriere>();
    SqliteDb::observerPas([b](const PasInstruction& m) {
        if (!m.sql.contains(QLatin1String("AND num = ?")) || b->atteinte.exchange(true)) return;
        b->libre.acquire();
    });
    auto liberer = qScopeGuard([b] {
        b->libre.release(1);
        SqliteDb::observerPas({});
    });

    auto* liste = ouvrir<InventaireScreen>(1366);
    ASSERT_TRUE(attendreQue([&] { return !liste->chargement() && liste->modele()->rowCount() == 1; }));
    liste->ouvrir(liste->sessions().first());
    auto* comptage = qobject_cast<InventaireComptageScreen*>(f->courant());
    ASSERT_NE(comptage, nullptr);
    ASSERT_TRUE(attendreQue([&] { return comptage->nombreProduits() == 2 && !comptage->chargementEnCours(); }));
    test::cliquer(comptage, "valider");
    QDialog* confirmation = dialogueOuvert("DialogueValiderInventaire");
    ASSERT_NE(confirmation, nullptr);
    test::cliquer(confirmation, "confirmer");
    ASSERT_TRUE(attendreQue([&] { return b->atteinte.load(); }));

    // A count screen refuses a count set on its field, gives the field back its saved count and
    // says why; the service refuses it with the same words.
    const auto ecranRefuse = [&](InventaireComptageScreen* e, const QString& pourquoi) {
        auto* champ = test::trouver<QLineEdit>(e, "compte_111");
        ASSERT_NE(champ, nullptr);
        EXPECT_TRUE(champ->isReadOnly());
        const QString message = QStringLiteral("Ligne non enregistrée: Exception: ") + pourquoi;
        const int avant = int(f->messages().count(message));
        champ->setText("55");
        EXPECT_EQ(champ->text(), "202");
        EXPECT_EQ(int(f->messages().count(message)), avant + 1) << f->messages().join("|").toStdString();
        EXPECT_FALSE(e->prendComptes());
    };
    const auto serviceRefuse = [&](const QString& pourquoi) {
        try {
            attendre(InventaireService().sauverLigne(code, "111", "S1", "Eau", 55, 2, 202));
            ADD_FAILURE() << "comptage accepté";
        } catch (const ErreurInventaire& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Exception: ") + pourquoi);
        }
    };
    const auto photos = [&](const QString& nom) {
        photo(f->fenetre.get(), nom + "_1366");
        f->fenetre->resize(420, 800);
        f->nav->resize(420, 800);
        photo(f->fenetre.get(), nom + "_420");
        f->fenetre->resize(1366, 800);
        f->nav->resize(1366, 800);
    };
    // A count screen of the session opened while it stands there: read-only, and it says why.
    const auto ecranOuvert = [&](const QString& pourquoi, const QString& nomPhoto) {
        auto* e = ouvrir<InventaireComptageScreen>(1366, code, QString("S1"));
        EXPECT_TRUE(attendreQue([&] { return e->nombreProduits() == 2 && !e->chargementEnCours() && !e->prendComptes(); }));
        auto* etat = test::trouver<QLabel>(e, "etatComptage");
        EXPECT_TRUE(etat->isVisible());
        EXPECT_EQ(etat->text(), pourquoi);
        EXPECT_EQ(test::nomEntendu(etat), pourquoi);
        EXPECT_FALSE(test::trouver<QPushButton>(e, "valider")->isEnabled());
        photos(nomPhoto);
        ecranRefuse(e, pourquoi);
    };

    const QString enValidation = InventaireService::refusComptage(InventaireService::EtatSession::EnValidation);
    EXPECT_EQ(enValidation, "Cet inventaire est en cours de validation : il ne prend plus de comptage.");
    {
        SCOPED_TRACE("en validation");
        // The validating screen's own field, disabled, set by an assistive tool.
        EXPECT_FALSE(test::trouver<QLineEdit>(comptage, "compte_111")->isEnabled());
        ecranRefuse(comptage, enValidation);
        serviceRefuse(enValidation);
        // The screen left during its validation: the list shows the session under validation and
        // does not open it.
        f->nav->pop();
        ASSERT_TRUE(attendreQue([&] { return f->courant() == liste && !liste->chargement() && liste->modele()->rowCount() == 1; }));
        EXPECT_EQ(cartes(liste->modele()).value(0), "2026-12-15 — Principale, Validation en cours — Mensuel, Patientez…");
        liste->ouvrir(liste->sessions().first());
        EXPECT_EQ(f->courant(), liste);
        EXPECT_TRUE(f->aAffiche("Cet inventaire est en cours de validation : son rapport sera disponible à sa fin."));
        photos("inventaires_en_validation");
        ecranOuvert(enValidation, "comptage_en_validation");
        f->nav->pop();
    }

    b->libre.release(1);
    ASSERT_TRUE(attendreQue([&] {
        return !liste->chargement() && cartes(liste->modele()).value(0) == "2026-12-15 — Principale, 2 produit(s), 1 écart(s) — Mensuel, Rapport PDF";
    })) << cartes(liste->modele()).join("|").toStdString();
    const QString validee = InventaireService::refusComptage(InventaireService::EtatSession::Validee);
    EXPECT_EQ(validee, "Cet inventaire est validé : il ne prend plus de comptage.");
    {
        SCOPED_TRACE("validée");
        serviceRefuse(validee);
        ecranOuvert(validee, "comptage_valide");
    }
    // Nothing refused was written: the counts and the stock are the validated ones.
    EXPECT_DOUBLE_EQ(attendre(service.lignes(code, "S1")).value("111").value("stock_compte").toDouble(), 202);
    EXPECT_DOUBLE_EQ(stockLocal("111"), 202);
    EXPECT_DOUBLE_EQ(stockLocal("222"), 12);
}

// A session validated elsewhere while its count screen stood open (by another process on the same
// file, which this one is not told of): validated again from the screen, it is refused with a
// French sentence and nothing is written; the screen stays open and usable, and shows the
// session as it now stands, validated and read-only.
TEST_F(EcransInventaire, UneSessionValideeAilleursEstRefuseeEtLEcranResteUtilisable)
{
    QString code;
    auto* c = comptageEauEtRiz(code);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->prendComptes());

    // The other process's validation: its movement, the stock it moved, the session closed.
    mouvement("111", "Inventaire", -2, {{"num", code + "_111"}, {"iu", code + "_111"}, {"new_qte", 8}, {"pa", 2}});
    StockService::recomputeProduit(bdd().db(), "111", "S1", "M1");
    db->execute("UPDATE inventaires SET statut = 'valide', nb_produits = 1, nb_ecarts = 1, valeur_ecart = -4 WHERE code = ?", {code});
    const auto session = [&] { return bdd().rawQuery("SELECT * FROM inventaires WHERE code = ?", {code}).value(0); };
    const QVariantMap avant = session();

    test::cliquer(c, "valider");
    QDialog* confirmation = dialogueOuvert("DialogueValiderInventaire");
    ASSERT_NE(confirmation, nullptr);
    test::cliquer(confirmation, "confirmer");
    const QString refus = QStringLiteral("Erreur validation: Exception: ") + InventaireService::refusValidation();
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(refus); })) << f->messages().join("|").toStdString();
    ASSERT_TRUE(attendreQue([&] { return !c->validationEnCours() && !c->prendComptes(); }));
    EXPECT_EQ(f->courant(), c);
    EXPECT_FALSE(c->valide());
    EXPECT_EQ(session(), avant);
    EXPECT_EQ(db->scalaire("SELECT COUNT(*) FROM entre_sorties WHERE operation = 'Inventaire'").toInt(), 1);
    EXPECT_DOUBLE_EQ(stockLocal("111"), 8);
    EXPECT_DOUBLE_EQ(stockLocal("222"), 10);
    // Usable: the list and the search answer again, the fields say the session takes no count.
    auto* etat = test::trouver<QLabel>(c, "etatComptage");
    EXPECT_TRUE(etat->isVisible());
    EXPECT_EQ(etat->text(), InventaireService::refusComptage(InventaireService::EtatSession::Validee));
    EXPECT_TRUE(test::trouver<QLineEdit>(c, "recherche")->isEnabled());
    EXPECT_TRUE(c->zoneListe()->isEnabled());
    EXPECT_TRUE(test::trouver<QLineEdit>(c, "compte_222")->isReadOnly());
    EXPECT_FALSE(test::trouver<QPushButton>(c, "valider")->isEnabled());
    EXPECT_EQ(test::trouver<QPushButton>(c, "valider")->text(), "Valider l'inventaire");
    EXPECT_FALSE(test::trouver<QProgressBar>(c, "validationEnCours")->isVisible());
    photo(f->fenetre.get(), "comptage_deja_valide_1366");
}

// During an import (a long write of a worker, committed in short batches), a count screen shows
// its page, lays each product's opening balance once and writes a count at once, as with no
// import: nothing waits for the import's end and no line says that something does.
TEST_F(EcransInventaire, PendantUnImportLaPageSAncreEtLeComptageSEcritAussitot)
{
    for (int i = 1; i <= 5; ++i) produit(QStringLiteral("Article %1").arg(i), QStringLiteral("900%1").arg(i), 10);
    const QString code = attendre(InventaireService().creer("2026-12-15", "S1", ""));
    const auto reports = [&] {
        return bdd().rawQuery("SELECT barcode, COUNT(*) AS n FROM entre_sorties WHERE operation = 'Report initial' GROUP BY barcode");
    };
    EcrituresDeLignes ecritures;
    test::ImportParLots import;
    ASSERT_TRUE(attendreQue([&] { return import.aCommence(); }));

    auto* c = ouvrir<InventaireComptageScreen>(1366, code, QString("S1"));
    ASSERT_TRUE(attendreQue([&] { return c->nombreProduits() == 5 && !c->chargementEnCours() && reports().size() == 5; }));
    for (const auto& r : reports()) EXPECT_EQ(r.value("n").toInt(), 1) << r.value("barcode").toString().toStdString();
    auto* etat = test::trouver<QLabel>(c, "etatComptage");
    const auto detail = [&](const char* bc) { return test::trouver<QLabel>(test::trouver(c, QStringLiteral("produit_") + bc), "detail")->text(); };
    EXPECT_EQ(detail("9001"), "Théorique: 10");

    test::saisir(c, "compte_9002", "7");
    ASSERT_TRUE(attendreQue([&] { return c->comptes().contains("9002"); }));
    EXPECT_TRUE(import.enCours()) << "le comptage a attendu la fin de l'import";
    EXPECT_TRUE(etat->isHidden()) << etat->text().toStdString();
    EXPECT_EQ(detail("9002"), "Théorique: 10   Écart: -3");
    EXPECT_EQ(ecritures(), 1);
    import.terminer();
    EXPECT_FALSE(import.erreur());
    const Lignes lignes = bdd().rawQuery("SELECT stock_compte, stock_theorique FROM inventaire_lignes WHERE code = ?", {code});
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_DOUBLE_EQ(lignes[0].value("stock_compte").toDouble(), 7);
    EXPECT_DOUBLE_EQ(lignes[0].value("stock_theorique").toDouble(), 10);
}

// A validation asked for during an import runs at once, beside it, with its counts, and the
// upload passes it paused resume after it.
TEST_F(EcransInventaire, UneValidationDemandeePendantUnImportSeFaitAussitot)
{
    QString code;
    auto* c = comptageEauEtRiz(code);
    ASSERT_NE(c, nullptr);

    test::ImportParLots import;
    ASSERT_TRUE(attendreQue([&] { return import.aCommence(); }));
    test::saisir(c, "compte_222", "7");
    test::cliquer(c, "valider");
    QDialog* confirmation = dialogueOuvert("DialogueValiderInventaire");
    ASSERT_NE(confirmation, nullptr);
    test::cliquer(confirmation, "confirmer");
    QPointer<InventaireComptageScreen> garde(c);
    ASSERT_TRUE(attendreQue([&] { return !garde || garde->valide(); })) << f->messages().join("|").toStdString();
    EXPECT_TRUE(import.enCours()) << "la validation a attendu la fin de l'import";
    EXPECT_TRUE(f->aAffiche("Inventaire validé : 2 écart(s) ajusté(s).")) << f->messages().join("|").toStdString();
    EXPECT_DOUBLE_EQ(stockLocal("111"), 8);
    EXPECT_DOUBLE_EQ(stockLocal("222"), 7);
    EXPECT_EQ(AutoSyncService::pausesOuvertes(), 0);
    import.terminer();
    EXPECT_FALSE(import.erreur());
}

// A database failure on an inventory screen reads as what was not done and why, in French: never
// SQLite's text nor the statement.
TEST_F(EcransInventaire, UnEchecDeLaBaseSeLitEnFrancais)
{
    produit("Eau", "111", 10);
    const QString code = attendre(InventaireService().creer("2026-12-15", "S1", ""));
    const QString valeurRefusee =
        QStringLiteral("Une valeur a été refusée (déjà enregistrée, manquante ou invalide) : vérifiez la saisie, puis réessayez.");
    struct Cas {
        const char* nom;
        const char* table;
        std::function<void()> faire;
        QString message;
    };
    InventaireComptageScreen* comptage = nullptr;
    const QList<Cas> cas{
        {"création", "inventaires",
         [&] {
             auto* liste = ouvrir<InventaireScreen>(1366);
             ASSERT_TRUE(attendreQue([&] { return !liste->chargement(); }));
             test::cliquer(liste, "nouvelInventaire");
             QDialog* d = dialogueOuvert("DialogueNouvelInventaire");
             ASSERT_NE(d, nullptr);
             test::cliquer(d, "commencer");
         },
         QStringLiteral("Erreur: ") + valeurRefusee},
        {"comptage", "inventaire_lignes",
         [&] {
             comptage = ouvrir<InventaireComptageScreen>(1366, code, QString("S1"));
             ASSERT_TRUE(attendreQue([&] { return comptage->nombreProduits() == 1 && !comptage->chargementEnCours(); }));
             test::saisir(comptage, "compte_111", "8");
         },
         QStringLiteral("Ligne non enregistrée: ") + valeurRefusee},
        {"validation", "entre_sorties",
         [&] {
             attendre(InventaireService().sauverLigne(code, "111", "S1", "Eau", 8, 2, 10));
             comptage = ouvrir<InventaireComptageScreen>(1366, code, QString("S1"));
             ASSERT_TRUE(attendreQue([&] { return comptage->comptes().size() == 1 && !comptage->chargementEnCours(); }));
             test::cliquer(comptage, "valider");
             QDialog* d = dialogueOuvert("DialogueValiderInventaire");
             ASSERT_NE(d, nullptr);
             test::cliquer(d, "confirmer");
         },
         QStringLiteral("Erreur validation: ") + valeurRefusee},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        db->exec(QStringLiteral("CREATE TRIGGER refus_essai BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'refus du banc'); END").arg(c.table));
        c.faire();
        EXPECT_TRUE(attendreQue([&] { return f->aAffiche(c.message); })) << f->messages().join("|").toStdString();
        for (const QString& m : f->messages())
            for (const char* technique : {"INSERT", "refus du banc", "constraint", "inventaire_lignes", "entre_sorties", "Exception"})
                EXPECT_FALSE(m.contains(QLatin1String(technique))) << m.toStdString();
        db->exec("DROP TRIGGER refus_essai");
        f.reset();
    }
    // The refused validation left the session open.
    EXPECT_EQ(bdd().rawQuery("SELECT statut FROM inventaires WHERE code = ?", {code}).value(0).value("statut").toString(), "en_cours");
}
}
