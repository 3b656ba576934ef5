// A screen's save that meets a long write (an import, an inventory's validation) waits for its
// end; a second click or key on the same button meanwhile starts nothing: one row is written,
// once the long write has ended.
#include "ecrans_qui_ecrivent.h"
#include "battement.h"
#include "components/barre_message.h"
#include "marchand_de_test.h"
#include "services/database_service.h"
#include "services/ecriture_en_fond.h"
#include "services/ecriture_longue.h"
#include <QAbstractButton>
#include <QPointer>
#include <QSemaphore>
#include <QTest>

namespace zolt::test {
namespace test_clics_pendant_attente {

class ClicsPendantAttente : public AvecEcransQuiEcrivent {
protected:
    void TearDown() override
    {
        supprimerDialoguesOuverts();
        AvecEcransQuiEcrivent::TearDown();
    }
    int lignes(const char* table) { return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(); }
    // The table as it stands: its rows and their states.
    QString etat(const char* table)
    {
        return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) || ':' || ifnull(group_concat(status), '') FROM %1").arg(QLatin1String(table))).toString();
    }
};

// A long write of the worker that holds the lock until `feu` is released.
QCoro::Task<> ecritureRetenue(QSemaphore* feu)
{
    auto e = ecrireEnFond(DatabaseService::instance().chemin(), [feu](Transaction&, const RapportEcriture&) {
        feu->acquire();
        return 0;
    });
    co_await std::move(e);
}

// The button the last click went to, before anything dropped it.
class DernierBouton : public QObject {
public:
    DernierBouton() { QCoreApplication::instance()->installEventFilter(this); }
    ~DernierBouton() override { QCoreApplication::instance()->removeEventFilter(this); }
    QPointer<QAbstractButton> bouton;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease)
            if (auto* b = qobject_cast<QAbstractButton*>(o)) bouton = b;
        return false;
    }
};

TEST_F(ClicsPendantAttente, UnSecondClicPendantQueLEnregistrementAttendNEcritRienDePlus)
{
    for (const EcranQuiEcrit& c : ecransQuiEcrivent()) {
        SCOPED_TRACE(c.nom);
        Fenetre f(1366, 800);
        QWidget* e = c.ouvrir(f);
        const int avant = lignes(c.table);
        const QString etatAvant = etat(c.table);
        QSemaphore feu;
        bool fini = false;
        executerEnBoucle(ecritureRetenue(&feu), [&](std::exception_ptr) { fini = true; });
        ASSERT_TRUE(EcritureLongue::enCours());
        DernierBouton dernier;
        int secondes = 0;
        bool dit = false;
        Battement battement([&](int tour) {
            // The screen's save waits: its button, clicked again, then pressed from the keyboard.
            if (tour == 2 && dernier.bouton) {
                ++secondes;
                QTest::mouseClick(dernier.bouton, Qt::LeftButton);
            }
            if (tour == 3 && dernier.bouton) {
                dernier.bouton->setFocus();
                QTest::keyClick(dernier.bouton, Qt::Key_Return);
                QTest::keyClick(dernier.bouton, Qt::Key_Space);
            }
            // The window says why it does not answer.
            if (tour == 4) dit = BarreMessage::textesVisibles(f.nav).contains(EcritureLongue::texteAttenteSurPlace());
            if (tour == 5) feu.release();
        });
        c.ecrire(f, e);
        ASSERT_TRUE(attendreQue([&] { return fini; }));
        EXPECT_EQ(secondes, 1) << "l'enregistrement n'a pas attendu la fin de l'écriture longue";
        EXPECT_TRUE(dit);
        // Once the save went on, the message goes.
        EXPECT_TRUE(attendreQue([&] { return !BarreMessage::textesVisibles(f.nav).contains(EcritureLongue::texteAttenteSurPlace()); }));
        ASSERT_TRUE(attendreQue([&] { return etat(c.table) != etatAvant; }));
        patienter(50);
        // One row added, or the one changed; none more.
        EXPECT_EQ(lignes(c.table), c.ajoute ? avant + 1 : avant);
        supprimerDialoguesOuverts();
    }
}
}
}
