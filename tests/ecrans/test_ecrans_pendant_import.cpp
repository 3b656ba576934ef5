// The screens that write, with a worker's long write going on beside them (an import committed in
// short batches): the save is made once, the screen closed right after it goes as it goes with no
// import, a message box that a timer opens meanwhile answers the keyboard and closes, the save
// made before it is in the file, and the next screen opens and saves. Each case runs with
// and without the import: the two must behave alike.
#include "ecrans_qui_ecrivent.h"
#include "import_par_lots.h"
#include "marchand_de_test.h"
#include "navigateur_de_test.h"
#include "services/database_service.h"
#include <QElapsedTimer>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <optional>
#include <tuple>

namespace zolt::test {
namespace test_ecrans_pendant_import {

// When the user leaves the screen: right after the click that saves (the click's handler has run,
// nothing else), or once the save is in the file (what the screen does after it is still pending:
// its refresh, its message, its upload).
enum class Fermeture { DesLeClic, ApresLEcriture };

// The screens of the table, with a name a test's name can carry.
struct Ecran {
    const char* nom;
    const char* ascii;
};
const Ecran ecrans[] = {
    {"formule", "Formule"},
    {"client", "Client"},
    {"compte de trésorerie", "CompteTresorerie"},
    {"bon de commande supprimé", "BonDeCommandeSupprime"},
    {"chambre d'hôpital", "ChambreHopital"},
    {"chambre d'hôtel", "ChambreHotel"},
    {"bus", "Bus"},
    {"vente de salon", "VenteSalon"},
};

// A message box that a timer opens, as the program's reminders open theirs: in its own event loop
// (exec), so whoever presses its key must do so from inside that loop.
struct Boite {
    bool ouverte = false;
    bool fermee = false;
    bool forcee = false;   // no key closed it: the test closed it itself rather than hang
    int reponse = -1;
};

class EcransPendantImport : public AvecEcransQuiEcrivent, public ::testing::WithParamInterface<std::tuple<int, Fermeture, bool>> {
protected:
    void TearDown() override
    {
        supprimerDialoguesOuverts();
        AvecEcransQuiEcrivent::TearDown();
    }

    // Each row's state (its status, where the table has one), read through a connection of its
    // own: only what was committed counts, as after a kill.
    QMap<qint64, QString> lignes(const char* table)
    {
        SqliteDb autre;
        autre.ouvrir(DatabaseService::instance().chemin());
        const QString t = QString::fromLatin1(table);
        bool aStatus = false;
        for (const auto& c : autre.query(QStringLiteral("PRAGMA table_info(%1)").arg(t)))
            aStatus = aStatus || c.value(QStringLiteral("name")).toString() == QLatin1String("status");
        QMap<qint64, QString> r;
        for (const auto& l : autre.query(QStringLiteral("SELECT rowid AS r, %1 AS s FROM %2").arg(aStatus ? QStringLiteral("status") : QStringLiteral("''"), t)))
            r.insert(l.value(QStringLiteral("r")).toLongLong(), l.value(QStringLiteral("s")).toString());
        return r;
    }
    // How many times the screen's write is in the file: rows added, or rows whose state changed.
    static int ecritures(const QMap<qint64, QString>& avant, const QMap<qint64, QString>& apres, bool ajoute)
    {
        int n = 0;
        for (auto it = apres.cbegin(); it != apres.cend(); ++it)
            if (ajoute ? !avant.contains(it.key()) : (avant.contains(it.key()) && avant.value(it.key()) != it.value())) ++n;
        for (auto it = avant.cbegin(); it != avant.cend(); ++it)
            if (!apres.contains(it.key())) ++n;   // a row that went: a write no screen here makes
        return n;
    }

    // Opens the box from a zero timer of the window and presses `touche` on it once it shows, from
    // inside its loop. A box still open long after is closed by the test, and the case fails.
    static void ouvrirEtFermerAuClavier(QWidget* fenetre, Qt::Key touche, Boite& r)
    {
        auto* pilote = new QTimer(fenetre);
        pilote->setInterval(5);
        QElapsedTimer depuis;
        depuis.start();
        bool pressee = false;
        QObject::connect(pilote, &QTimer::timeout, pilote, [&r, touche, depuis, pressee]() mutable {
            QMessageBox* b = dialogue<QMessageBox>(QStringLiteral("boiteMinuterie"));
            if (!b) return;
            if (depuis.elapsed() > 30000) {
                r.forcee = true;
                b->done(-1);
                return;
            }
            if (pressee) return;
            pressee = true;
            QTest::keyClick(b, touche);
        });
        pilote->start();
        QTimer::singleShot(0, fenetre, [fenetre, &r] {
            QMessageBox b(QMessageBox::Information, QStringLiteral("Rappel"), QStringLiteral("Pensez à clôturer la caisse."), QMessageBox::Ok, fenetre);
            b.setObjectName(QStringLiteral("boiteMinuterie"));
            r.ouverte = true;
            r.reponse = b.exec();
            r.fermee = true;
        });
        const bool fermee = attendreQue([&r] { return r.fermee; }, 60000);
        delete pilote;
        ASSERT_TRUE(fermee);
    }
};

TEST_P(EcransPendantImport, LEcranEnregistreUneFoisSeFermeEtLaFenetreRepondCommeSansImport)
{
    const auto [indice, fermeture, avecImport] = GetParam();
    const QList<EcranQuiEcrit> cas = ecransQuiEcrivent();
    const EcranQuiEcrit* c = nullptr;
    for (const EcranQuiEcrit& x : cas)
        if (std::strcmp(x.nom, ecrans[indice].nom) == 0) c = &x;
    ASSERT_NE(c, nullptr) << ecrans[indice].nom;

    Fenetre f(1366, 800);
    // The screen below, where « Retour » leads.
    auto* dessous = new QWidget;
    dessous->setObjectName(QStringLiteral("accueil"));
    f.nav->push(dessous);
    QWidget* e = c->ouvrir(f);
    ASSERT_NE(e, nullptr);
    ASSERT_FALSE(HasFailure());
    QPointer<QWidget> ecran(e);
    const auto avant = lignes(c->table);

    std::optional<ImportParLots> import;
    if (avecImport) {
        import.emplace();
        ASSERT_TRUE(attendreQue([&] { return import->aCommence(); }));
    }
    c->ecrire(f, e);
    ASSERT_FALSE(HasFatalFailure());
    if (fermeture == Fermeture::ApresLEcriture)
        ASSERT_TRUE(attendreQue([&] { return ecritures(avant, lignes(c->table), c->ajoute) > 0; })) << "rien n'a été enregistré";
    const int lotsAuRetour = import ? import->lots() : 0;

    // « Retour »: the screen goes, with what it opened over itself (the salon's receipt after its
    // sale), while the import goes on.
    while (ecran && f.nav->indexOf(ecran) >= 0) ASSERT_TRUE(f.nav->pop());
    EXPECT_EQ(f.nav->courant(), dessous);

    // Meanwhile a timer opens a message box: it shows, and each key that answers it closes it.
    for (const Qt::Key touche : {Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(touche == Qt::Key_Escape ? "Échap" : "Entrée");
        Boite b;
        ouvrirEtFermerAuClavier(f.fenetre.get(), touche, b);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(b.ouverte);
        EXPECT_FALSE(b.forcee) << "la boîte n'a pas répondu au clavier";
        EXPECT_EQ(b.reponse, QMessageBox::Ok);
        EXPECT_EQ(dialogue<QMessageBox>(QStringLiteral("boiteMinuterie")), nullptr);
        if (import) EXPECT_TRUE(import->enCours()) << "l'import a fini avant la boîte : l'essai ne dit rien";
    }

    // What the closed screen started (its refresh, its message, its upload) runs out: the screen is
    // deleted, and the loop keeps turning while the import commits more batches, then ends.
    ASSERT_TRUE(attendreQue([&] { return !ecran; })) << "l'écran fermé n'a jamais été supprimé";
    if (import) {
        ASSERT_TRUE(attendreQue([&] { return import->lots() >= lotsAuRetour + 5; }, 60000));
        import->terminer();
        EXPECT_FALSE(import->enCours());
        EXPECT_FALSE(import->erreur());
    }
    patienter(200);

    // Made once, and in the file. A save the screen makes only on a later turn (once its dialog
    // has closed) is made or not, as with no import, but never half.
    EXPECT_EQ(ecritures(avant, lignes(c->table), c->ajoute), 1);

    // The window goes on: the next screen of the table opens and its own save is made, once.
    const EcranQuiEcrit* suivant = nullptr;
    for (const EcranQuiEcrit& x : cas)
        if (std::strcmp(x.nom, ecrans[(indice + 1) % std::size(ecrans)].nom) == 0) suivant = &x;
    ASSERT_NE(suivant, nullptr);
    SCOPED_TRACE(std::string("écran suivant : ") + suivant->nom);
    QWidget* ensuite = suivant->ouvrir(f);
    ASSERT_NE(ensuite, nullptr);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(f.nav->courant(), ensuite);
    const auto avantSuivant = lignes(suivant->table);
    suivant->ecrire(f, ensuite);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(attendreQue([&] { return ecritures(avantSuivant, lignes(suivant->table), suivant->ajoute) > 0; }));
    patienter(100);
    EXPECT_EQ(ecritures(avantSuivant, lignes(suivant->table), suivant->ajoute), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ecrans, EcransPendantImport,
    ::testing::Combine(::testing::Range(0, int(std::size(ecrans))), ::testing::Values(Fermeture::DesLeClic, Fermeture::ApresLEcriture), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<int, Fermeture, bool>>& i) {
        return std::string(ecrans[std::get<0>(i.param)].ascii) + (std::get<1>(i.param) == Fermeture::DesLeClic ? "_FermeDesLeClic" : "_FermeApresLEcriture") +
               (std::get<2>(i.param) ? "_PendantUnImport" : "_SansImport");
    });

// Every screen of the table of screens that write meets the import.
class EcransPendantImportCouverts : public AvecEcransQuiEcrivent {};
TEST_F(EcransPendantImportCouverts, ChaqueEcranQuiEcritEstEssaye)
{
    for (const EcranQuiEcrit& c : ecransQuiEcrivent()) {
        bool trouve = false;
        for (const Ecran& e : ecrans) trouve = trouve || std::strcmp(e.nom, c.nom) == 0;
        EXPECT_TRUE(trouve) << c.nom;
    }
}
}
}
