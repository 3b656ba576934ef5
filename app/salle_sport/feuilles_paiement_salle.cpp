/*
 * Builds two sheets for a gym member: one prepares a payment, the other lists past ones. In the
 * first, category, months and date are the shared state; a change of category or months refills
 * the amount and then the due date preview, while a change of date touches only the preview. The
 * caller collects the result through paiement(), which reads the widgets at that moment and
 * refuses a bad amount. The second sheet starts in a loading state and shows cards once remplir()
 * is called. Its buttons only emit signals carrying the payment, so printing and cancelling are
 * left to whoever listens.
 */
#include "salle_sport/feuilles_paiement_salle.h"
#include "components/vider_disposition.h"
#include "components/icone.h"
#include "plateforme/horloge.h"
#include "salle_sport/salle_sport_api.h"
#include "services/nombres.h"
#include "synchronisation/choix_date.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zolt {

using namespace salle;

FeuillePaiementSalle::FeuillePaiementSalle(QWidget* ecran, const QVariantMap& abonne, QMap<QString, QString> echeances, const QString& deviseParDefaut)
    : FeuilleBas(ecran, 0.85, QStringLiteral("FeuillePaiementSalle")), _abonne(abonne), _echeances(std::move(echeances))
{
    auto* l = new QVBoxLayout(panneau());
    auto* titre = new QLabel(QStringLiteral("Paiement — ") + abonne.value(QStringLiteral("nom")).toString(), panneau());
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    l->addWidget(titre);
    auto* puces = new QHBoxLayout;
    // A button group is exclusive by default, so checking one category releases the previous one.
    _categories = new QButtonGroup(this);
    for (const auto& [libelle, cat] : QList<QPair<QString, QString>>{{"Accès salle", "ACCES"}, {"Coaching", "COACHING"}, {"Journalier (1 jour)", "JOUR"}}) {
        auto* b = new QPushButton(libelle, panneau());
        b->setObjectName(QStringLiteral("categorie_") + cat);
        b->setCheckable(true);
        // The code travels with the button as a property, so the click handler and
        // choisirCategorie() don't depend on the displayed label, which can be reworded freely.
        b->setProperty("categorie", cat);
        b->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #D1D5DB;border-radius:14px;padding:4px 12px;}"
                                        "QPushButton:checked{background:#DBEAFE;border-color:#2563EB;}"));
        _categories->addButton(b);
        puces->addWidget(b);
    }
    puces->addStretch();
    l->addLayout(puces);
    auto* form = new QFormLayout;
    auto* ligneMontant = new QHBoxLayout;
    _montant = new QLineEdit(panneau());
    _montant->setObjectName(QStringLiteral("Montant"));
    _montant->setAccessibleName(QStringLiteral("Montant"));
    _montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _devise = new QComboBox(panneau());
    _devise->setObjectName(QStringLiteral("Devise"));
    _devise->setAccessibleName(QStringLiteral("Devise"));
    _devise->addItems({QStringLiteral("FC"), QStringLiteral("USD"), QStringLiteral("FCFA"), QStringLiteral("EURO")});
    const QString d = abonne.value(QStringLiteral("devise")).toString();
    // The member's own currency wins, then the default one. findText() gives -1 for a currency
    // outside the list, and qMax turns that into 0, so the box falls back to FC instead of having
    // no selection.
    _devise->setCurrentIndex(qMax(0, _devise->findText(d.isEmpty() ? deviseParDefaut : d)));
    ligneMontant->addWidget(_montant, 2);
    ligneMontant->addWidget(new QLabel(QStringLiteral("Devise"), panneau()));
    ligneMontant->addWidget(_devise, 1);
    form->addRow(QStringLiteral("Montant"), ligneMontant);
    _mode = new QComboBox(panneau());
    _mode->setObjectName(QStringLiteral("Mode de paiement"));
    _mode->setAccessibleName(QStringLiteral("Mode de paiement"));
    _mode->addItems({QStringLiteral("Cash"), QStringLiteral("Banque"), QStringLiteral("MPESA"), QStringLiteral("Orange Money"), QStringLiteral("Airtel Money"),
                     QStringLiteral("AfriMoney")});
    form->addRow(QStringLiteral("Mode de paiement"), _mode);
    // The stepper sits in a widget of its own so that choisirCategorie() can hide its buttons and
    // count in one call.
    _ligneMois = new QWidget(panneau());
    auto* lm = new QHBoxLayout(_ligneMois);
    lm->setContentsMargins(0, 0, 0, 0);
    _moins = new QPushButton(QStringLiteral("−"), _ligneMois);
    _moins->setObjectName(QStringLiteral("moinsMois"));
    _moins->setAccessibleName(QStringLiteral("Un mois de moins"));
    _nbMois = new QLabel(_ligneMois);
    _nbMois->setObjectName(QStringLiteral("nombreMois"));
    _nbMois->setAlignment(Qt::AlignCenter);
    _nbMois->setMinimumWidth(70);
    _plus = new QPushButton(QStringLiteral("+"), _ligneMois);
    _plus->setObjectName(QStringLiteral("plusMois"));
    _plus->setAccessibleName(QStringLiteral("Un mois de plus"));
    lm->addWidget(_moins);
    lm->addWidget(_nbMois);
    lm->addWidget(_plus);
    lm->addStretch();
    form->addRow(QStringLiteral("Nombre de mois payés"), _ligneMois);
    _jour = new QPushButton(panneau());
    _jour->setObjectName(QStringLiteral("Date de paiement"));
    _jour->setAccessibleName(QStringLiteral("Date de paiement"));
    form->addRow(QStringLiteral("Date de paiement"), _jour);
    l->addLayout(form);
    _apercu = new QLabel(panneau());
    _apercu->setObjectName(QStringLiteral("apercuEcheance"));
    _apercu->setStyleSheet(QStringLiteral("font-weight:bold;"));
    _note = new QLabel(panneau());
    _note->setObjectName(QStringLiteral("noteEcheance"));
    _note->setWordWrap(true);
    l->addWidget(_apercu);
    l->addWidget(_note);
    _encaisser = new QPushButton(QStringLiteral("Encaisser"), panneau());
    _encaisser->setObjectName(QStringLiteral("Encaisser"));
    _encaisser->setMinimumHeight(40);
    _encaisser->setStyleSheet(QStringLiteral("QPushButton{background:#16A34A;color:white;font-weight:bold;border-radius:8px;}"));
    l->addWidget(_encaisser);
    l->addStretch();

    // buttonClicked comes from clicks and not from setChecked(), so choisirCategorie() can set the
    // buttons itself without being called again.
    connect(_categories, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* b) { choisirCategorie(b->property("categorie").toString()); });
    connect(_moins, &QPushButton::clicked, this, [this] { setMois(_mois - 1); });
    connect(_plus, &QPushButton::clicked, this, [this] { setMois(_mois + 1); });
    // The sheet can be destroyed while the date picker is awaited. The QPointer lives in the
    // coroutine and turns null in that case, so it must be tested after co_await before any member
    // is used.
    connect(_jour, &QPushButton::clicked, this, [this]() -> QCoro::Task<> {
        QPointer<FeuillePaiementSalle> moi(this);
        const QString aide = QStringLiteral("Date de paiement");
        const QDate initiale = _date.date(), premier(2020, 1, 1), dernier(2100, 1, 1);
        const auto d = co_await choisirDate(this, aide, initiale, premier, dernier);
        // Only the day is replaced, the time of day is kept: a sheet opened at 14:30 and moved to
        // 3 March gives 3 March 14:30. Nothing changes when the picker returns no date.
        if (moi && d) setDate(QDateTime(*d, _date.time()));
    });
    _date = QDateTime();
    // These two calls come last because they write to the labels, buttons and amount field created
    // above. The date goes first: majApercu() does nothing without a valid one, and
    // choisirCategorie() ends by refreshing the preview.
    setDate(Horloge::maintenant());
    choisirCategorie(QStringLiteral("ACCES"));
}

// Brings the buttons, the month stepper and the amount in line with a category, whether it comes
// from a click or from code. The month count goes back to 1 on each call, so choosing the same
// category again also resets the months and the amount.
void FeuillePaiementSalle::choisirCategorie(const QString& categorie)
{
    _categorie = categorie;
    for (QAbstractButton* b : _categories->buttons()) b->setChecked(b->property("categorie").toString() == categorie);
    _mois = 1;
    _ligneMois->setVisible(categorie != QLatin1String("JOUR"));
    // A day pass has no monthly price and recalculer() leaves its amount alone, so without this
    // the price of the previous category would stay in the field.
    if (categorie == QLatin1String("JOUR")) _montant->clear();
    setMois(1);
}

// Keeps the count between 1 and 36, so 0 becomes 1 and 40 becomes 36, and disables the button that
// would step past a bound. In the monthly categories the amount is then recomputed, which replaces
// whatever the user had typed; for a day pass the typed amount stays.
void FeuillePaiementSalle::setMois(int n)
{
    _mois = qBound(1, n, 36);
    _nbMois->setText(QString::number(_mois) + QStringLiteral(" mois"));
    _moins->setEnabled(_mois >= 2);
    _plus->setEnabled(_mois <= 35);
    recalculer();
}

// Refreshes the preview without going through recalculer(), so an amount typed by hand survives a
// change of date.
void FeuillePaiementSalle::setDate(const QDateTime& d)
{
    _date = d;
    _jour->setText(d.date().toString(QStringLiteral("yyyy-MM-dd")));
    majApercu();
}

// Fills the amount with the member's monthly price for the category times the months: a price of
// 20000 over 3 months gives 60000. A day pass skips this step and only has its preview refreshed.
void FeuillePaiementSalle::recalculer()
{
    if (_categorie != QLatin1String("JOUR")) {
        const double mensuel = SalleSportApi::nombre(_abonne.value(_categorie == QLatin1String("COACHING") ? QStringLiteral("montant_coaching")
                                                                                                       : QStringLiteral("montant_acces")));
        _montant->setText(montantAffiche(mensuel * _mois));
    }
    majApercu();
}

// Shows the due date that the current category, date and months would give, starting from the
// member's present due date in that category. It only writes labels and can be called as often as
// needed.
void FeuillePaiementSalle::majApercu()
{
    if (!_date.isValid()) return;
    const QString e = echeancePaiement(echeanceActuelle(), _categorie, _date, _mois).toString(QStringLiteral("yyyy-MM-dd"));
    if (_categorie == QLatin1String("JOUR")) {
        _apercu->setText(QStringLiteral("Valable le ") + e + QStringLiteral(" uniquement"));
        _note->setText(QStringLiteral("Accès du jour : l'abonnement prend fin dès le lendemain."));
        _note->setStyleSheet(QStringLiteral("color:#C2410C;"));
        _note->show();
        return;
    }
    _apercu->setText(QStringLiteral("Nouvelle échéance : ") + e);
    // The first ten characters are the day, so a stored value with a time after it still parses. A
    // member with no due date in this category gives an invalid date, and the note stays hidden.
    const QDate actuelle = QDate::fromString(echeanceActuelle().left(10), QStringLiteral("yyyy-MM-dd"));
    // The present due date counts from midnight. Due on 20 March and paid on 10 March, the
    // remaining days are announced as kept; due on 10 March and paid that day at 14:30, midnight
    // is already past and no note appears. This test only drives the note, the date shown comes
    // from echeancePaiement().
    const bool garde = actuelle.isValid() && QDateTime(actuelle, QTime(0, 0)) > _date;
    _note->setText(garde ? QStringLiteral("Jours restants conservés (prolongé depuis le ") + echeanceActuelle().left(10) + QStringLiteral(").") : QString());
    _note->setStyleSheet(QStringLiteral("color:#16A34A;"));
    _note->setVisible(garde);
}

QString FeuillePaiementSalle::apercu() const
{
    // isVisibleTo(this) tells whether the note was hidden on purpose, even if the sheet itself is
    // not on screen yet. isVisible() would be false then and the note would be dropped from the
    // text.
    return _note->isVisibleTo(this) ? _apercu->text() + QStringLiteral(" | ") + _note->text() : _apercu->text();
}

// Reads the form into a payment without changing anything on screen. message must not be null,
// since a refusal writes through it; it is left untouched on success.
std::optional<Paiement> FeuillePaiementSalle::paiement(QString* message) const
{
    Paiement p;
    p.abonne = _abonne;
    p.categorie = _categorie;
    p.devise = _devise->currentText();
    p.mode = _mode->currentText();
    p.date = _date;
    // Money of the chosen currency, above 0: anything else (letters, « inf », more cents than the
    // currency has) keeps the dialog open with its text.
    const nombres::Saisie lu = nombres::lireSaisieMontant(_montant->text(), p.devise);
    p.montant = lu.valeur;
    p.mois = _mois;
    // Written as a negated "above 0" rather than "0 or less" so that a value that is not a number
    // is refused too.
    if (!lu || !(p.montant > 0)) {
        *message = nombres::refusAvecRaison(QStringLiteral("Montant invalide."), lu);
        return std::nullopt;
    }
    return p;
}

// ---------------------------------------------------------------------------------------------

FeuilleHistoriqueSalle::FeuilleHistoriqueSalle(QWidget* ecran, const QVariantMap& abonne, bool admin)
    : FeuilleBas(ecran, 0.7, QStringLiteral("FeuilleHistoriqueSalle")), _abonne(abonne), _admin(admin)
{
    auto* l = new QVBoxLayout(panneau());
    auto* tete = new QHBoxLayout;
    tete->addWidget(etiquetteIcone(QStringLiteral("history"), 22, QColor(0x1E3A8A), panneau()));
    auto* titre = new QLabel(QStringLiteral("Historique — ") + abonne.value(QStringLiteral("nom")).toString(), panneau());
    titre->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    tete->addWidget(titre, 1);
    l->addLayout(tete);
    // Stays visible until remplir() is called, which hides it or turns it into the "no payment"
    // text.
    _etat = new QLabel(QStringLiteral("Chargement…"), panneau());
    _etat->setObjectName(QStringLiteral("etatHistorique"));
    _etat->setAlignment(Qt::AlignCenter);
    l->addWidget(_etat);
    auto* defil = new QScrollArea(panneau());
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget(defil);
    _lignes = new QVBoxLayout(contenu);
    // This stretch must remain the last item of the layout: it pushes the cards to the top, and
    // remplir() counts on it both when clearing and when inserting.
    _lignes->addStretch();
    defil->setWidget(contenu);
    l->addWidget(defil, 1);
}

// Replaces the whole list, so it can be called again after a payment is added or cancelled. The
// cards follow the order of the given list, without sorting.
void FeuilleHistoriqueSalle::remplir(const QVariantList& paiements)
{
    // Stops at one item to spare the final stretch. takeAt() hands over the layout item, which is
    // deleted here, but deleting it does not delete its widget, hence the separate call for the
    // card.
    while (_lignes->count() > 1) {
        QLayoutItem* it = _lignes->takeAt(0);
        retirerPlusTard(it->widget());
        delete it;
    }
    _etat->setText(paiements.isEmpty() ? QStringLiteral("Aucun paiement enregistré.") : QString());
    _etat->setVisible(paiements.isEmpty());
    for (const QVariant& v : paiements) {
        const QVariantMap p = v.toMap();
        // Any category other than COACHING, a day pass included, gets the icon and label of gym
        // access.
        const bool coaching = p.value(QStringLiteral("categorie")).toString() == QLatin1String("COACHING");
        auto* carte = new QFrame(_lignes->parentWidget());
        carte->setObjectName(QStringLiteral("cartePaiement"));
        carte->setStyleSheet(QStringLiteral("#cartePaiement{background:white;border:1px solid #E5E7EB;border-radius:10px;}"));
        auto* lc = new QHBoxLayout(carte);
        auto* ic = etiquetteIcone(coaching ? QStringLiteral("fitness_center") : QStringLiteral("meeting_room"), 22,
                                  coaching ? QColor(0xC2410C) : QColor(0x1D4ED8), carte);
        ic->setFixedSize(40, 40);
        ic->setAlignment(Qt::AlignCenter);
        ic->setStyleSheet(coaching ? QStringLiteral("background:#FFEDD5;border-radius:8px;") : QStringLiteral("background:#DBEAFE;border-radius:8px;"));
        lc->addWidget(ic);
        auto* textes = new QVBoxLayout;
        // The object name given to each line is what cartes() searches for; a label added to the
        // card without it would not appear there.
        const auto ligne = [&](const QString& t, const QString& style = {}) {
            auto* lab = new QLabel(t, carte);
            lab->setObjectName(QStringLiteral("lignePaiement"));
            lab->setStyleSheet(style);
            textes->addWidget(lab);
        };
        ligne(coaching ? QStringLiteral("Coaching") : QStringLiteral("Accès salle"), QStringLiteral("font-weight:bold;"));
        ligne(montantAffiche(SalleSportApi::nombre(p.value(QStringLiteral("montant")))) + QLatin1Char(' ') + p.value(QStringLiteral("devise")).toString());
        ligne(QStringLiteral("Payé le ") + p.value(QStringLiteral("date_paiement")).toString() + QStringLiteral(" · ") + p.value(QStringLiteral("mode_paiement")).toString());
        const QString e = p.value(QStringLiteral("date_echeance")).toString();
        ligne(QStringLiteral("Échéance : ") + (e.isEmpty() ? QStringLiteral("—") : e));
        lc->addLayout(textes, 1);
        auto* boutons = new QVBoxLayout;
        // The card's buttons say the payment they act on, as the first two lines show it.
        const QString paiement = (coaching ? QStringLiteral("Coaching") : QStringLiteral("Accès salle")) + QLatin1Char(' ') +
                                 montantAffiche(SalleSportApi::nombre(p.value(QStringLiteral("montant")))) + QLatin1Char(' ') +
                                 p.value(QStringLiteral("devise")).toString();
        auto* reimp = new QPushButton(QStringLiteral("Réimprimer le reçu"), carte);
        reimp->setObjectName(QStringLiteral("Réimprimer le reçu"));
        reimp->setAccessibleName(QStringLiteral("Réimprimer le reçu ") + paiement);
        // The payment is captured by value because p ends with this turn of the loop, long before
        // the click.
        connect(reimp, &QPushButton::clicked, this, [this, p] { emit reimprimer(p); });
        boutons->addWidget(reimp);
        // The button exists only for an administrator. A click removes nothing here: the card
        // stays until the listener calls remplir() with a new list.
        if (_admin) {
            auto* sup = new QPushButton(QStringLiteral("Supprimer"), carte);
            sup->setObjectName(QStringLiteral("Supprimer"));
            sup->setAccessibleName(QStringLiteral("Supprimer ") + paiement);
            sup->setStyleSheet(QStringLiteral("color:#DC2626;"));
            connect(sup, &QPushButton::clicked, this, [this, p] { emit supprimer(p); });
            boutons->addWidget(sup);
        }
        lc->addLayout(boutons);
        // Inserts just before the stretch: at index 0 for the first card, 1 for the second, and so
        // on.
        _lignes->insertWidget(_lignes->count() - 1, carte);
    }
}

// Children are found in the order they were created, so the cards and their lines come out as
// displayed. The icon and the buttons are left out, as they don't carry the searched name.
QStringList FeuilleHistoriqueSalle::cartes() const
{
    QStringList l;
    for (auto* c : panneau()->findChildren<QFrame*>(QStringLiteral("cartePaiement"))) {
        QStringList t;
        for (auto* lab : c->findChildren<QLabel*>(QStringLiteral("lignePaiement"))) t << lab->text();
        l << t.join(QStringLiteral(" | "));
    }
    return l;
}
}
