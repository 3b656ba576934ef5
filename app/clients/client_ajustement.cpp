/*
 * Builds a bottom sheet for retyping a customer's total debt and runs its save step as a coroutine
 * that waits for a yes or no dialog. A press of the save button reads the field through
 * lireDette(), and a readable amount goes on to the dialog. After a yes the sheet is told to close
 * and the new total leaves through the signal confirme; nothing is stored here, that is left to
 * whoever listens.
 */
#include "clients/client_ajustement.h"
#include "clients/client_carte.h"
#include "components/barre_message.h"
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

ClientAjustement::ClientAjustement(QWidget* ecran, const QString& client, double detteActuelle)
    : FeuilleBas(ecran, 0.6, QStringLiteral("FeuilleAjustement")), _client(client), _dette(detteActuelle)
{
    auto* lf = new QVBoxLayout(panneau());
    // Only the texts and the field scroll. The buttons are added to lf below the scroll area, so
    // they stay in view on a short sheet.
    auto* defilement = new QScrollArea(panneau());
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* corps = new QWidget;
    auto* l = new QVBoxLayout(corps);
    auto* titre = new QLabel(QStringLiteral("Ajuster la dette antérieure — ") + client, corps);
    titre->setObjectName(QStringLiteral("titreAjustement"));
    titre->setWordWrap(true);
    titre->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    l->addWidget(titre);
    auto* note = new QLabel(QStringLiteral("Réservé aux dettes antérieures (backfill). Saisissez la NOUVELLE dette totale à retenir."), corps);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color:#616161;"));
    l->addWidget(note);
    auto* actuelle = new QLabel(QStringLiteral("Dette actuelle : ") + montantCarte(detteActuelle), corps);
    actuelle->setObjectName(QStringLiteral("detteActuelle"));
    actuelle->setStyleSheet(QStringLiteral("font-weight:bold;"));
    l->addWidget(actuelle);
    auto* etiquette = new QLabel(QStringLiteral("Nouvelle dette totale"), corps);
    // The field starts with a plain dot and no grouping, 1234.5 giving 1234.50, unlike the label
    // above it, which montantCarte() writes in the French manner.
    _champ = new QLineEdit(QString::number(detteActuelle, 'f', 2), corps);
    _champ->setObjectName(QStringLiteral("nouvelleDette"));
    _champ->setAccessibleName(QStringLiteral("Nouvelle dette totale"));
    _champ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    etiquette->setBuddy(_champ);
    l->addWidget(etiquette);
    l->addWidget(_champ);
    l->addStretch();
    defilement->setWidget(corps);
    lf->addWidget(defilement, 1);
    auto* boutons = new QHBoxLayout;
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), panneau());
    annuler->setObjectName(QStringLiteral("annuler"));
    annuler->setAccessibleName(QStringLiteral("Annuler"));
    _enregistrer = new QPushButton(QStringLiteral("Enregistrer"), panneau());
    _enregistrer->setObjectName(QStringLiteral("enregistrer"));
    _enregistrer->setAccessibleName(QStringLiteral("Enregistrer"));
    _enregistrer->setMinimumHeight(40);
    _enregistrer->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;font-weight:bold;border-radius:8px;padding:0 18px;}"
                                               "QPushButton:disabled{background:#9e9e9e;}"));
    boutons->addStretch();
    boutons->addWidget(annuler);
    boutons->addWidget(_enregistrer);
    lf->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, this, [this] { fermer(); });
    // The returned task is dropped: the coroutine runs at once up to its first wait and goes on by
    // itself when the dialog finishes.
    connect(_enregistrer, &QPushButton::clicked, this, [this] { enregistrer(); });
}

nombres::Saisie ClientAjustement::lireDette(const QString& texte) { return nombres::lireSaisie(texte); }

QCoro::Task<> ClientAjustement::enregistrer()
{
    // The text is read once, before the wait, so the amount shown in the question is the very
    // amount that is sent after a yes.
    const nombres::Saisie lu = lireDette(_champ->text());
    if (!lu) {
        BarreMessage::afficher(this, QStringLiteral("Montant invalide. ") + lu.erreur, BarreMessage::neutre(), 2500);
        co_return;
    }
    const double nouvelle = lu.valeur;
    // The sheet can be destroyed while the dialog is awaited. This pointer then turns null, and it
    // is asked before any member is used after the wait.
    QPointer<ClientAjustement> moi(this);
    // One confirmation at a time.
    _enregistrer->setEnabled(false);
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("confirmerAjustement"));
    d->setWindowTitle(QStringLiteral("Confirmer l'ajustement"));
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Confirmer l'ajustement"), d);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre);
    auto* question = new QLabel(QStringLiteral("Ramener la dette de ") + montantCarte(_dette) + QStringLiteral(" à ") + montantCarte(nouvelle)
                                    + QStringLiteral(" pour ") + _client + QStringLiteral(" ?"),
                                d);
    question->setObjectName(QStringLiteral("question"));
    question->setWordWrap(true);
    l->addWidget(question);
    auto* boutons = new QHBoxLayout;
    auto* non = new QPushButton(QStringLiteral("Non"), d);
    non->setObjectName(QStringLiteral("non"));
    auto* oui = new QPushButton(QStringLiteral("Oui, appliquer"), d);
    oui->setObjectName(QStringLiteral("oui"));
    boutons->addStretch();
    boutons->addWidget(non);
    boutons->addWidget(oui);
    l->addLayout(boutons);
    connect(non, &QPushButton::clicked, d, &QDialog::reject);
    connect(oui, &QPushButton::clicked, d, &QDialog::accept);
    d->open();
    // open() returns at once, so the waiting happens here. Both buttons end in finished, as does
    // the Escape key, and only oui gives Accepted.
    const int r = co_await qCoro(d, &QDialog::finished);
    d->deleteLater();
    if (!moi) co_return;
    // Enabled again before the answer is looked at, so a refusal leaves the sheet ready for
    // another try with the field as typed.
    _enregistrer->setEnabled(true);
    if (r != QDialog::Accepted) co_return;
    // nouvelle is a local of the coroutine and outlives the closing, but the signal is sent by
    // this object, so fermer() must not destroy it on the spot.
    fermer();
    emit confirme(nouvelle);
}
}
