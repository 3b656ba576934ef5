// A save asked from the keyboard while a long write (an import, an inventory's validation) holds
// the database: the window waits in place, drops the user's keys, and says why; Orca speaks it
// while the wait holds, since its user hears nothing else happen. Once the long write ends, the
// save is made, once. The case's own code is held in the save's wait: what it checks there runs
// in a call posted as the wait begins (posted calls go through the wait, timers do not).
#include "clients/client_formulaire.h"
#include "clients/gestion_clients.h"
#include "clients/gestion_clients_state.h"
#include "tresorerie/gestion_compte.h"
#include "secteur_sous_orca.h"
#include "services/ecriture_en_fond.h"
#include "services/ecriture_longue.h"
#include <QAccessible>
#include <QDialog>
#include <QFileInfo>
#include <QProcess>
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

// The reader's « press » on `bouton`, asked over the accessibility bus by a client of its own
// while the wait turns (presser_atspi.py). True when the program answered that nothing was done
// (or offered no press) and the button never went down.
bool rienParLeBus(QAbstractButton* bouton)
{
    QAccessibleInterface* a = bouton ? QAccessible::queryAccessibleInterface(bouton) : nullptr;
    if (!a) return false;
    int pressions = 0;
    const QMetaObject::Connection c = QObject::connect(bouton, &QAbstractButton::pressed, [&] { ++pressions; });
    QProcess client;
    const QString script = QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("presser_atspi.py"));
    client.start(QStringLiteral("/usr/bin/python3"), {script, QString::number(QCoreApplication::applicationPid()), a->text(QAccessible::Name)});
    bool fini = client.waitForStarted();
    // Its questions are answered by this loop: it is never waited for without turning it.
    if (fini) fini = attendreDansLAttente([&] { return client.waitForFinished(0) || client.state() == QProcess::NotRunning; });
    if (!fini) client.kill();
    client.waitForFinished();
    QObject::disconnect(c);
    return fini && client.exitStatus() == QProcess::NormalExit && client.exitCode() == 2 && pressions == 0;
}

// The window's visible button of that accessible name (the navigator's « Retour »).
QAbstractButton* boutonVisible(QWidget* dans, const QString& nom)
{
    for (auto* b : dans->findChildren<QAbstractButton*>()) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
        if (b->isVisible() && a && a->text(QAccessible::Name) == nom) return b;
    }
    return nullptr;
}

// A screen whose save is pressed: opened, filled in with `valeur`, up to its save button.
struct EnregistrementAttendu {
    const char* nom;
    const char* table;
    const char* colonne;   // where `valeur` lands
    std::function<QAbstractButton*(Fenetre&, const QString& valeur)> remplir;
};

class OrcaAttenteSurPlace : public OrcaEntend {
protected:
    static int lignes(const EnregistrementAttendu& c, const QString& valeur)
    {
        return DatabaseService::instance()
            .db()
            .scalaire(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(QLatin1String(c.table), QLatin1String(c.colonne)), {valeur})
            .toInt();
    }
    // Typed keys would each go to Orca first, as the Space below does: a field's text is set.
    static QLineEdit* remplir(QWidget* dans, const char* champ, const QString& texte)
    {
        auto* l = trouver<QLineEdit>(dans, QString::fromUtf8(champ));
        if (l) l->setText(texte);
        return l;
    }
};

TEST_F(OrcaAttenteSurPlace, UnEnregistrementAuClavierQuiAttendDitPourquoiEtSeFaitUneFois)
{
    ouvrirSecteur(QStringLiteral("VENTE EN GROS ET DETAIL"));
    const QString texte = EcritureLongue::texteAttenteSurPlace();
    const EnregistrementAttendu cas[] = {
        // A form laid over the window.
        {"client", "clients", "client",
         [](Fenetre& f, const QString& valeur) -> QAbstractButton* {
             auto* e = new GestionClients;
             pont::surEcran(QStringLiteral("GestionClients"));
             f.nav->push(e);
             if (!attendreQue([e] { return !e->etat().loading; }, orca::plafondMs)) return nullptr;
             cliquer(e, "ajouterClient");
             if (!e->formulaire() || !remplir(e->formulaire(), "nomClient", valeur)) return nullptr;
             return trouver<QAbstractButton>(e->formulaire(), "enregistrer");
         }},
        // A dialog of its own, which closes as it is accepted, the write following.
        {"compte de trésorerie", "compte_tresorerie", "compte",
         [](Fenetre& f, const QString& valeur) -> QAbstractButton* {
             auto* e = new GestionCompteScreen;
             pont::surEcran(QStringLiteral("GestionCompteScreen"));
             f.nav->push(e);
             if (!attendreQue([e] { return e->ouvert() && !e->chargement(); }, orca::plafondMs)) return nullptr;
             e->ajouterParDialogue();
             QDialog* d = nullptr;
             if (!attendreQue([&] { return (d = dialogue<QDialog>("dialogueNouveauCompte")) != nullptr; }, orca::plafondMs)) return nullptr;
             if (!remplir(d, "nomCompte", valeur) || !pont::rendreActive(d)) return nullptr;
             orca::attendreSilence();
             return trouver<QAbstractButton>(d, "Enregistrer");
         }},
    };
    // The desktop's width, and the narrow window the customers' screen is laid out for.
    for (const EnregistrementAttendu& c : cas)
        for (const int largeur : {1366, 420}) {
            SCOPED_TRACE(std::string(c.nom) + " " + std::to_string(largeur));
            fenetreActive(largeur);
            const QString valeur = QStringLiteral("Lukaku %1").arg(largeur);
            QAbstractButton* enregistrer = c.remplir(*f, valeur);
            ASSERT_NE(enregistrer, nullptr);
            allerA(enregistrer);
            ASSERT_EQ(QApplication::focusWidget(), enregistrer);

            QSemaphore feu;
            bool fini = false;
            executerEnBoucle(ecritureRetenue(&feu), [&](std::exception_ptr) { fini = true; });
            ASSERT_TRUE(EcritureLongue::enCours());

            bool attendait = false, barre = false, ditDansLAttente = false, toucheVue = false, rienParLeBusVu = false;
            const int depuis = int(orca::paroles().size());
            QPointer<QAbstractButton> bouton(enregistrer);
            QMetaObject::Connection connexion = QObject::connect(&EcritureLongue::instance(), &EcritureLongue::attenteSurPlaceCommencee, f->fenetre.get(), [&] {
                // Runs once the wait has begun (its event loop turning).
                QMetaObject::invokeMethod(
                    f->fenetre.get(),
                    [&] {
                        attendait = EcritureLongue::attenteSurPlace();
                        barre = f->aAffiche(texte);
                        // The window as its user sees it then.
                        const QString captures = qEnvironmentVariable("ZOLT_CAPTURES", dossier());
                        f->fenetre->grab().save(QDir(captures).filePath(QStringLiteral("attente_sur_place_%1_%2.png").arg(QString::fromUtf8(c.table)).arg(largeur)));
                        ditDansLAttente = orca::attendreParole(texte, depuis, orca::plafondMs, commeLAttente);
                        // Space again, as a user who heard nothing happen presses: the window gets
                        // it back from the bridge, and drops it. (A dialog's button is gone with it.)
                        if (bouton && bouton->isVisible()) {
                            ToucheRecue recue(bouton);
                            QTest::keyClick(bouton, Qt::Key_Space);
                            toucheVue = attendreDansLAttente([&] { return recue.relachees > 0; });
                        } else {
                            toucheVue = true;
                        }
                        // The reader's own « press » over the bus, on the save and on the way
                        // back to the last screen: neither is done.
                        rienParLeBusVu = (!bouton || !bouton->isVisible() || rienParLeBus(bouton))
                                         && rienParLeBus(boutonVisible(f->fenetre.get(), QStringLiteral("Retour")));
                        feu.release();
                    },
                    Qt::QueuedConnection);
            });
            // Pressed from the keyboard: the key goes to Orca first, and reaches the button after.
            QTest::keyClick(enregistrer, Qt::Key_Space);
            const bool tout = attendreQue([&] { return fini && !EcritureLongue::attenteSurPlace(); }, orca::plafondMs);
            QObject::disconnect(connexion);
            if (!tout) feu.release();
            ASSERT_TRUE(tout) << "l'écriture longue ne s'est pas terminée";
            ASSERT_TRUE(attendait) << "l'enregistrement n'a pas attendu la fin de l'écriture longue";
            EXPECT_TRUE(barre) << f->messages().join(" | ").toStdString();
            EXPECT_TRUE(ditDansLAttente) << "Orca n'a pas dit « " << texte.toStdString() << " » pendant l'attente ; il a dit : "
                                         << orca::ditDepuis(depuis).toStdString();
            EXPECT_TRUE(toucheVue) << "la seconde pression n'est pas revenue à la fenêtre";
            EXPECT_TRUE(rienParLeBusVu) << "une action « appuyer » du lecteur a été faite pendant l'attente";
            // The save, made once the long write ended: one row, not two.
            EXPECT_TRUE(attendreQue([&] { return lignes(c, valeur) > 0; }, orca::plafondMs));
            patienter(50);
            EXPECT_EQ(lignes(c, valeur), 1);
            orca::attendreSilence();
        }
}
}
}
