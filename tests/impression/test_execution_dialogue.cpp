#include <gtest/gtest.h>

#include "fixture.h"
#include "impression/ui_impression.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

using namespace zolt;

namespace {

// Runs the wait in a task that records its result, then drives the dialog as a screen would.
struct AttenteDialogue {
    int resultat = -99;
    int reprises = 0;
    QCoro::Task<> lancer(QDialog* d)
    {
        resultat = co_await executerDialogue(d);
        ++reprises;
    }
};

class ExecutionDialogue : public ZoltTest {};

TEST_F(ExecutionDialogue, UnDialogueDetruitApresSaReponseNeRelancePasLAttente)
{
    struct Cas {
        const char* nom;
        bool accepter;
        int attendu;
    };
    for (const Cas& c : {Cas{"accepte", true, QDialog::Accepted}, Cas{"refuse", false, QDialog::Rejected}}) {
        SCOPED_TRACE(c.nom);
        QWidget fenetre;
        auto* d = new QDialog(&fenetre);
        AttenteDialogue attente;
        auto tache = attente.lancer(d);
        c.accepter ? d->accept() : d->reject();
        // The screen often deletes its dialog right after reading the answer.
        delete d;
        QCoreApplication::processEvents();
        EXPECT_EQ(attente.resultat, c.attendu);
        EXPECT_EQ(attente.reprises, 1);
    }
}

TEST_F(ExecutionDialogue, UnDialogueDetruitSansReponseRendMoinsUn)
{
    QWidget fenetre;
    QPointer<QDialog> d = new QDialog(&fenetre);
    AttenteDialogue attente;
    auto tache = attente.lancer(d);
    delete d.data();
    QCoreApplication::processEvents();
    EXPECT_EQ(attente.resultat, -1);
    EXPECT_EQ(attente.reprises, 1);
}
}
