// A save asked from the keyboard while a long write (an import, an inventory's validation) holds
// the database: the window waits in place, drops the user's keys, and says why; Orca speaks it
// while the wait holds, since its user hears nothing else happen. Once the long write ends, the
// save is made, once. The case's own code is held in the save's wait: what it checks there runs
// in a call posted as the wait begins (posted calls go through the wait, timers do not).
#include "clients/client_formulaire.h"
#include "clients/gestion_clients.h"
#include "clients/gestion_clients_state.h"
#include "secteur_sous_orca.h"
#include "services/ecriture_en_fond.h"
#include "services/ecriture_longue.h"
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSemaphore>

namespace zolt::test {
namespace {

// A long write of the worker that holds the lock until `feu` is released.
QCoro::Task<> ecritureRetenue(QSemaphore* feu)
{
    auto e = ecrireEnFond(DatabaseService::instance().chemin(), [feu](Transaction&, const RapportEcriture&) {
        feu->acquire();
        return 0;
    });
    co_await std::move(e);
}

// The key releases that reach the button, whatever drops them after: the bridge hands a key to
// the reader first and gives it back to the window later, as a posted event.
class ToucheRecue : public QObject {
public:
    explicit ToucheRecue(QObject* cible) : _cible(cible) { QCoreApplication::instance()->installEventFilter(this); }
    ~ToucheRecue() override { QCoreApplication::instance()->removeEventFilter(this); }
    int relachees = 0;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == _cible && e->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space) ++relachees;
        return false;
    }

private:
    QObject* _cible;
};

// What a nested wait lets through inside the save's own: what that wait lets through.
constexpr QEventLoop::ProcessEventsFlags commeLAttente = QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;

bool attendreDansLAttente(const std::function<bool()>& condition)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > orca::plafondMs) return false;
        QCoreApplication::processEvents(commeLAttente, 20);
    }
    return true;
}

class OrcaAttenteSurPlace : public OrcaEntend {
protected:
    static int clients(const QString& nom)
    {
        return DatabaseService::instance().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM clients WHERE client = ?"), {nom}).toInt();
    }
};

TEST_F(OrcaAttenteSurPlace, UnEnregistrementAuClavierQuiAttendDitPourquoiEtSeFaitUneFois)
{
    ouvrirSecteur(QStringLiteral("VENTE EN GROS ET DETAIL"));
    const QString texte = EcritureLongue::texteAttenteSurPlace();
    // The desktop's width, and the narrow window the customers' screen is laid out for.
    for (const int largeur : {1366, 420}) {
        SCOPED_TRACE(largeur);
        fenetreActive(largeur);
        auto* e = new GestionClients;
        pont::surEcran(QStringLiteral("GestionClients"));
        f->nav->push(e);
        ASSERT_TRUE(attendreQue([e] { return !e->etat().loading; }, orca::plafondMs));
        cliquer(e, "ajouterClient");
        ASSERT_NE(e->formulaire(), nullptr);
        const QString nom = QStringLiteral("Lukaku %1").arg(largeur);
        // Typed keys would each go to Orca first, as the Space below does: the name is set.
        auto* champNom = trouver<QLineEdit>(e->formulaire(), "nomClient");
        ASSERT_NE(champNom, nullptr);
        champNom->setText(nom);
        auto* enregistrer = trouver<QAbstractButton>(e->formulaire(), "enregistrer");
        ASSERT_NE(enregistrer, nullptr);
        allerA(enregistrer);

        QSemaphore feu;
        bool fini = false;
        executerEnBoucle(ecritureRetenue(&feu), [&](std::exception_ptr) { fini = true; });
        ASSERT_TRUE(EcritureLongue::enCours());

        bool attendait = false, barre = false, ditDansLAttente = false, toucheVue = false;
        int depuis = int(orca::paroles().size());
        QMetaObject::Connection c = QObject::connect(&EcritureLongue::instance(), &EcritureLongue::attenteSurPlaceCommencee, f->fenetre.get(), [&] {
            // Runs once the wait has begun (its event loop turning).
            QMetaObject::invokeMethod(
                f->fenetre.get(),
                [&] {
                    attendait = EcritureLongue::attenteSurPlace();
                    barre = f->aAffiche(texte);
                    // The window as its user sees it then.
                    const QString captures = qEnvironmentVariable("ZOLT_CAPTURES", dossier());
                    f->fenetre->grab().save(QDir(captures).filePath(QStringLiteral("attente_sur_place_%1.png").arg(largeur)));
                    ditDansLAttente = orca::attendreParole(texte, depuis, orca::plafondMs, commeLAttente);
                    // Space again, as a user who heard nothing happen presses: the window gets
                    // it back from the bridge, and drops it.
                    ToucheRecue recue(enregistrer);
                    QTest::keyClick(enregistrer, Qt::Key_Space);
                    toucheVue = attendreDansLAttente([&] { return recue.relachees > 0; });
                    feu.release();
                },
                Qt::QueuedConnection);
        });
        // Pressed from the keyboard: the key goes to Orca first, and reaches the button after.
        QTest::keyClick(enregistrer, Qt::Key_Space);
        const bool tout = attendreQue([&] { return fini && !EcritureLongue::attenteSurPlace(); }, orca::plafondMs);
        QObject::disconnect(c);
        if (!tout) feu.release();
        ASSERT_TRUE(tout) << "l'écriture longue ne s'est pas terminée";
        ASSERT_TRUE(attendait) << "l'enregistrement n'a pas attendu la fin de l'écriture longue";
        EXPECT_TRUE(barre) << f->messages().join(" | ").toStdString();
        EXPECT_TRUE(ditDansLAttente) << "Orca n'a pas dit « " << texte.toStdString() << " » pendant l'attente ; il a dit : "
                                     << orca::ditDepuis(depuis).toStdString();
        EXPECT_TRUE(toucheVue) << "la seconde pression n'est pas revenue à la fenêtre";
        // The save, made once the long write ended: one customer, not two.
        EXPECT_TRUE(attendreQue([&] { return clients(nom) > 0; }, orca::plafondMs));
        patienter(50);
        EXPECT_EQ(clients(nom), 1);
        orca::attendreSilence();
    }
}
}
}
