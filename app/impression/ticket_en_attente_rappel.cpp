/*
 * Finds the note left by a receipt print that never ended and asks, over the given screen, whether
 * the paper came out. The coroutine runs past its first test once per run, reads the merchant's
 * idm to look the note up, then waits on the dialog. Either answer removes the note; a request to
 * reprint also pushes the reprint screen and waits until it is destroyed.
 */
#include "impression/ticket_en_attente_rappel.h"
#include "components/icone.h"
#include "factures/imprimer_ventes_encore_screen.h"
#include "impression/ui_impression.h"
#include "components/navigateur.h"
#include "impression/ticket_en_attente.h"
#include "services/preferences_service.h"
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt {
namespace {
// Lives in memory only, so a restart clears it and a note still in the store is offered again.
bool dejaPropose = false;

// Starts at 1 because a dialog closed with Escape gives 0 and a destroyed one gives -1, so neither
// can pass for an answer.
enum Reponse { sorti = 1, reimprimer = 2 };

QDialog* creerDialogue(QWidget* parent, const TicketEnAttente& t)
{
    auto* d = new QDialog(parent);
    d->setObjectName(QStringLiteral("TicketNonImprimeDialog"));
    d->setWindowTitle(QStringLiteral("Ticket non imprimé"));
    auto* l = new QVBoxLayout(d);
    auto* titre = etiquette(QStringLiteral("Ticket non imprimé"), d, QStringLiteral("titreTicketNonImprime"));
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    titre->setFont(f);
    l->addWidget(titre);
    QString texte = QStringLiteral("La vente, elle, est enregistrée. ZOLT s'est fermé pendant l'impression du ticket de la facture n° ") + t.numero;
    if (!t.client.isEmpty()) texte += QStringLiteral(" (") + t.client + QLatin1Char(')');
    texte += QStringLiteral(" : il n'est peut-être pas sorti.");
    l->addWidget(etiquette(texte, d, QStringLiteral("texteTicketNonImprime")));
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* sortiB = bouton(QStringLiteral("Il est sorti"), d, QStringLiteral("boutonIlEstSorti"));
    sortiB->setFlat(true);
    auto* reimp = bouton(QStringLiteral("Réimprimer"), d, QStringLiteral("boutonReimprimer"));
    poserIcone(reimp, QStringLiteral("print"));
    reimp->setDefault(true);
    boutons->addWidget(sortiB);
    boutons->addWidget(reimp);
    l->addLayout(boutons);
    QObject::connect(sortiB, &QPushButton::clicked, d, [d] { d->done(sorti); });
    QObject::connect(reimp, &QPushButton::clicked, d, [d] { d->done(reimprimer); });
    return d;
}
}

void reinitialiserTicketPropose() { dejaPropose = false; }

QCoro::Task<> proposerTicketEnAttente(QWidget* contexte)
{
    // Once per run, even when there is nothing to offer.
    if (dejaPropose) co_return;
    // Set before the first wait, so a second call made while the dialog is open returns at once.
    dejaPropose = true;
    // The screen can be destroyed during the wait below; the guarded pointer then turns null and
    // is tested again before use.
    QPointer<QWidget> ecran = contexte;
    QString idm;
    try {
        idm = PreferencesService::instance().init().texte(QStringLiteral("idm"));
    } catch (...) {
        // The flag is already set, so a failed read of the preferences also uses up this run's
        // question.
        co_return;
    }
    const auto ticket = ticketEnAttente(idm);
    if (!ticket || !ecran) co_return;

    // The parent is the window, not the screen, so the dialog survives its screen being closed; if
    // the window goes, garde turns null and nothing is deleted twice.
    QDialog* dialogue = creerDialogue(ecran->window(), *ticket);
    QPointer<QDialog> garde = dialogue;
    const int reponse = co_await executerDialogue(dialogue);
    if (garde) garde->deleteLater();
    // Dismissed without an answer: the note stays and the question comes back at the next start.
    if (reponse != sorti && reponse != reimprimer) co_return;
    // The local copy in ticket stays valid after the stored note is gone, and the reprint below
    // reads its fields from there.
    retirerTicketEnAttente(idm);
    if (reponse != reimprimer || !ecran) co_return;
    Navigateur* nav = navigateurDe(ecran);
    if (!nav) co_return;
    auto* duplicata = new ImprimerVentesEncoreScreen(ticket->numero, ticket->date, ticket->client);
    QPointer<QWidget> ouvert = duplicata;
    nav->push(duplicata);
    // Null when the push has already destroyed the screen, in which case there is nothing to wait
    // for.
    if (ouvert) co_await attendreDestruction(duplicata);
}
}
