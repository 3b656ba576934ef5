// Every declared screen as a screen reader meets it: opened on a merchant of a sector that shows
// it, at 1366×800, its accessibility tree read every few milliseconds while it loads and while it
// is built again (refreshed, shown again after another screen, laid out at another width), and
// no shown widget deleted at once under that reading. Then what it announces: each
// control named as it shows, each field labelled, each row's lines announced, no row action out
// of reach or active on nothing. A fault names its screen and its widget.
#include "arbre_accessible.h"
#include "components/feuille_bas.h"
#include "components/registre_ecrans.h"
#include "secteur_test.h"
#include "secteurs_ecrans.h"
#include <QAbstractButton>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <tuple>

namespace zolt::test {
namespace {

using secteurs::secteurDe;

// The screens the registry declares, built (not a stand-in).
std::vector<std::string> ecransDeclares()
{
    std::vector<std::string> r;
    for (const QString& n : RegistreEcrans::instance().noms())
        if (!RegistreEcrans::instance().estProvisoire(n)) r.push_back(n.toStdString());
    std::sort(r.begin(), r.end());
    return r;
}

// Each sheet and dialog that shows while it is followed, checked as it shows: named by a text
// it shows (a dialog by its window's title, or one of its labels).
class NomsDesFeuilles : public QObject {
public:
    NomsDesFeuilles() { qApp->installEventFilter(this); }
    ~NomsDesFeuilles() override { qApp->removeEventFilter(this); }
    QStringList defauts;
    QStringList vues;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Show) return false;
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || !(qobject_cast<FeuilleBas*>(w) || qobject_cast<QDialog*>(w))) return false;
        const QString qui = QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" « ") + w->objectName() + QStringLiteral(" »");
        vues << qui;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        const QString nom = a ? a->text(QAccessible::Name) : QString();
        if (nom.trimmed().isEmpty()) defauts << qui + QStringLiteral(" : n'est nommé par rien");
        else if (const QString d = nomHorsDeCeQuIlMontre(w); !d.isEmpty()) defauts << qui + QStringLiteral(" : ") + d;
        return false;
    }
};

class AuditAccessibilite : public SecteurTest, public testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        preparerSecteur({{"idm", "M1"}, {"idsuc", "S1"}, {"email", "agent@zolt.cd"}, {"nom", "Kasa Mbuyi"}, {"role", "Admin"},
                         {"nomsuccursale", "Principale"}, {"devise", "FC"}, {"internet_only", "non"},
                         {"secteur", secteurDe(QString::fromStdString(GetParam()))}},
                        0);
    }

    // Waits while the tree is read every few milliseconds and dialogs a screen opens are closed.
    void lireEnAttendant(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (QWidget* modal = QApplication::activeModalWidget()) {
                if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
                else modal->close();
            }
        }
    }
};

TEST_P(AuditAccessibilite, LuSansPlantageEtAnnonceCeQuIlMontre)
{
    const QString nom = QString::fromStdString(GetParam());
    f = std::make_unique<Fenetre>(1366, 800);
    SuiviSuppressions suppressions(f->nav);
    NomsDesFeuilles feuilles;
    horsBornes().clear();
    pont::surEcran(nom);
    int lectures = 0;
    QTimer lecture;
    QObject::connect(&lecture, &QTimer::timeout, [&] {
        if (QAccessibleInterface* racine = QAccessible::queryAccessibleInterface(f->fenetre.get())) lectures += parcourirArbre(racine) > 0;
        suppressions.suivre();
    });
    lecture.start(4);

    // While it loads.
    f->nav->push(creerEcran(nom));
    lireEnAttendant(700);
    QPointer<QWidget> ecran = f->courant();
    ASSERT_TRUE(ecran) << nom.toStdString();

    // While it is built again: refreshed, shown again after another screen, laid out narrower.
    for (QAbstractButton* b : ecran->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() && (b->accessibleName() == QStringLiteral("Actualiser") || b->text() == QStringLiteral("Actualiser"))) {
            // Twice: the second build replaces what the first one showed.
            for (int i = 0; i < 2; ++i) {
                b->click();
                lireEnAttendant(400);
            }
            break;
        }
    f->nav->push(new QWidget);
    lireEnAttendant(50);
    f->nav->pop();
    lireEnAttendant(300);
    f->fenetre->resize(800, 800);
    f->nav->resize(800, 800);
    lireEnAttendant(150);
    f->fenetre->resize(1366, 800);
    f->nav->resize(1366, 800);
    lireEnAttendant(300);
    lecture.stop();
    EXPECT_GT(lectures, 10) << "l'arbre de " << nom.toStdString() << " n'a pas été lu pendant le chargement";
    for (const QString& w : suppressions.defauts())
        ADD_FAILURE() << nom.toStdString() << " : " << w.toStdString() << " : supprimé aussitôt alors qu'un lecteur d'écran le lit";
    for (const QString& d : defautsAccessibles(f->fenetre.get())) ADD_FAILURE() << nom.toStdString() << " : " << d.toStdString();
    // The name a reader says as the screen comes is one of the texts it shows (or none: the
    // keyboard then goes to its first control, which is said).
    if (const QString d = ecran ? nomHorsDeCeQuIlMontre(ecran) : QString(); !d.isEmpty()) ADD_FAILURE() << nom.toStdString() << " : " << d.toStdString();
    for (const QString& d : feuilles.defauts) ADD_FAILURE() << nom.toStdString() << " : " << d.toStdString();
    for (const QString& l : pont::labelsMuets(f->fenetre.get())) ADD_FAILURE() << nom.toStdString() << " : " << l.toStdString();
    // Through the bridge: the reader's own last walk, once the screen has settled, holds each
    // label's painted text as a label's name or text.
    if (pont::actif() && pont::laisserLire(2))
        for (const QString& l : pont::labelsNonEntendus(f->fenetre.get()))
            ADD_FAILURE() << nom.toStdString() << " : " << l.toStdString() << " n'est pas lu par le lecteur d'écran";
    for (const QString& o : horsBornes())
        ADD_FAILURE() << nom.toStdString() << " : " << o.toStdString() << " répond un enfant au-delà du dernier (un lecteur d'écran qui le demande fait planter le programme)";
    suppressions.terminer();
}

// The sheet or dialog a screen's add button opens (« Ajouter… », « Nouveau… », « Nouvelle… »,
// « + »), as its user opens it: named by a text it shows.
TEST_P(AuditAccessibilite, SaFeuilleDAjoutEstNommeeParCeQuElleMontre)
{
    const QString nom = QString::fromStdString(GetParam());
    f = std::make_unique<Fenetre>(1366, 800);
    pont::surEcran(nom);
    f->nav->push(creerEcran(nom));
    lireEnAttendant(600);
    QPointer<QWidget> ecran = f->courant();
    ASSERT_TRUE(ecran) << nom.toStdString();
    QAbstractButton* ajouter = nullptr;
    for (QAbstractButton* b : ecran->findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || !b->isEnabled()) continue;
        const QString dit = sansMarques(b->text()).isEmpty() ? b->accessibleName() : sansMarques(b->text());
        if (dit.startsWith(QStringLiteral("Ajouter")) || dit.startsWith(QStringLiteral("Nouveau")) || dit.startsWith(QStringLiteral("Nouvelle")) || dit == QStringLiteral("+")) {
            ajouter = b;
            break;
        }
    }
    if (!ajouter) GTEST_SKIP() << "aucun bouton d'ajout";
    NomsDesFeuilles feuilles;
    const QString quoi = ajouter->accessibleName().isEmpty() ? sansMarques(ajouter->text()) : ajouter->accessibleName();
    ajouter->click();
    // Long enough for a sheet to be built and shown; dialogs are closed as they show.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
            else modal->close();
        }
    }
    // A button that opens a screen: named by what it shows, too.
    if (f->courant() != ecran && f->courant())
        if (const QString d = nomHorsDeCeQuIlMontre(f->courant()); !d.isEmpty()) ADD_FAILURE() << nom.toStdString() << " → « " << quoi.toStdString() << " » : " << d.toStdString();
    for (const QString& d : feuilles.defauts) ADD_FAILURE() << nom.toStdString() << " → « " << quoi.toStdString() << " » : " << d.toStdString();
    for (FeuilleBas* fb : f->fenetre->findChildren<FeuilleBas*>())
        if (fb->isVisible()) fb->fermer();
    lireEnAttendant(50);
}

std::string nomDuCas(const testing::TestParamInfo<std::string>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(Registre, AuditAccessibilite, testing::ValuesIn(ecransDeclares()), nomDuCas);
}
}

namespace zolt::test {
namespace {

// The parking home rebuilds its charts each time it shows again: going to "Entrée / Sortie" and
// back, over takings in two currencies, while the tree is read, deletes no widget under the reader.
class AccueilParkingLu : public SecteurTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        preparerSecteur({{"idm", "42"}, {"idsuc", "S1"}, {"email", "mbala@parking.cd"}, {"nom", "Mbala"}, {"role", "Admin"}, {"devise", "FC"},
                         {"secteur", "PARKING"}, {"internet_only", "non"}},
                        0);
        int n = 0;
        for (const auto& [jour, devise, montant] : {std::tuple{"2026-12-18", "FC", 3000.0}, std::tuple{"2026-12-17", "USD", 20.0}})
            DatabaseService::instance().insert("parking_encaissements", {{"date_operation", jour}, {"devise", devise}, {"montant", montant},
                                                                         {"type_operation", "ticket"}, {"idm", "42"}, {"id_suc", "S1"},
                                                                         {"iu", QStringLiteral("E%1").arg(++n)}, {"status", "0"}});
    }
};

TEST_F(AccueilParkingLu, AllerAEntreeSortieEtRevenirNeSupprimeRienSousLeLecteur)
{
    f = std::make_unique<Fenetre>(1366, 800);
    SuiviSuppressions suppressions(f->nav);
    QTimer lecture;
    QObject::connect(&lecture, &QTimer::timeout, [&] {
        parcourirArbre(QAccessible::queryAccessibleInterface(f->fenetre.get()));
        suppressions.suivre();
    });
    lecture.start(4);
    f->nav->push(creerEcran(QStringLiteral("DashboardParkingScreen")));
    // Read while it loads; its charts come from a module loaded the first time one shows.
    patienter(600);
    ASSERT_TRUE(attendreQue([&] { return !f->fenetre->findChildren<QWidget*>(QStringLiteral("vue")).isEmpty(); })) << "aucun graphique";
    for (int i = 0; i < 3; ++i) {
        cliquer(f->courant(), QStringLiteral("flottantEntreeSortie"));
        patienter(200);
        ASSERT_EQ(f->route(), QStringLiteral("ParkingLiveScreen"));
        f->nav->pop();
        patienter(400);
    }
    lecture.stop();
    for (const QString& w : suppressions.defauts()) ADD_FAILURE() << w.toStdString() << " : supprimé aussitôt alors qu'un lecteur d'écran le lit";
    suppressions.terminer();
}
}
}
