/*
 * Builds and drives the form that lets an item under a contract or manages the contract already
 * running. The presence of _contrat decides the mode: it adds the closing button, the already-paid
 * field and the total after payment, and it prefills the fields. Edits flow one way: a signal
 * updates _fin or _montants through the location_contrats functions, and the labels are rewritten
 * from those. Saving and closing are coroutines that share the _occupe flag and check that the
 * form still exists after each wait. A successful save ends in a receipt, in the caller's callback
 * or in closing the sheet.
 */
#include "location/contrat_form.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/navigateur.h"
#include "impression/ui_impression.h"
#include "location/impression_location.h"
#include "location/ui_location.h"
#include "location/location_items.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/texte_valeur.h"
#include "services/transport_api.h"
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace zolt {

namespace lc = location_contrats;

namespace {
// Used for both the start and the expected end, so the two dates read alike; seconds are not
// shown.
const QString affichage = QStringLiteral("dd/MM/yyyy HH:mm");

// Keys are read as Latin-1, so they must stay plain ASCII names such as "nom_client".
QString valeur(const QVariantMap& m, const char* cle) { return texteOuVide(m.value(QString::fromLatin1(cle))); }


// The label is also set as the accessible name, because the visible text sits in a separate form
// row or wrapper that a screen reader would not tie to the field.
QLineEdit* champ(QWidget* parent, const QString& nom, const QString& libelle)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(nom);
    e->setAccessibleName(libelle);
    return e;
}

// Hidden explicitly, so showing the form does not reveal it; only _saveContrat() changes its
// visibility, according to whether the field beside it is empty.
QLabel* requis(QWidget* parent, const QString& nom)
{
    auto* l = new QLabel(QStringLiteral("Requis"), parent);
    l->setObjectName(nom);
    l->setStyleSheet(QStringLiteral("color:#D32F2F;"));
    l->hide();
    return l;
}

// The chips are checkable but belong to no button group: choisirType() is what keeps at most one
// of them checked.
QPushButton* puceChoix(const QString& texte, QWidget* parent, const QString& nom)
{
    auto* b = bouton(texte, parent, nom);
    b->setCheckable(true);
    b->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #BDBDBD;border-radius:14px;padding:4px 14px;background:white;}"
                                    "QPushButton:checked{background:#C8E6C9;border-color:#43A047;}"));
    return b;
}
}

// The widgets come first, then the connections, then the first fill. That order matters, because
// the fill writes into the fields and their handlers touch the labels, which must all exist by
// then. Pointers that belong to contract management keep their nullptr default for a new rental,
// so code that uses them tests them first.
ContratForm::ContratForm(QVariantMap item, std::optional<QVariantMap> contrat, std::function<void()> fin, QString idm, QString suc, QWidget* parent)
    : QWidget(parent), _item(std::move(item)), _contrat(std::move(contrat)), _achevement(std::move(fin)), _idm(std::move(idm)), _suc(std::move(suc))
{
    setObjectName(QStringLiteral("ContratForm"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(16, 8, 16, 12);

    auto* titre = new QLabel(gestion() ? QStringLiteral("Gestion du contrat") : QStringLiteral("Nouvelle location"), this);
    titre->setObjectName(QStringLiteral("titreContrat"));
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:18px;"));
    v->addWidget(titre);

    // The item box.
    auto* boite = new QFrame(this);
    boite->setObjectName(QStringLiteral("boiteArticle"));
    boite->setStyleSheet(QStringLiteral("#boiteArticle{background:#F5F5F5;border-radius:10px;}"));
    auto* hb = new QHBoxLayout(boite);
    auto* vb = new QVBoxLayout;
    auto* designation = new QLabel(valeur(_item, "designation"), boite);
    designation->setObjectName(QStringLiteral("designationArticle"));
    designation->setStyleSheet(QStringLiteral("font-weight:bold;"));
    designation->setWordWrap(true);
    vb->addWidget(designation);
    vb->addWidget(new QLabel(valeur(_item, "categorie"), boite));
    auto* prix = new QLabel(QStringLiteral("Prix: ") + location_items::nombreStocke(_item.value(QStringLiteral("prix_unitaire"))) + QLatin1Char(' ') + valeur(_item, "devise") + QStringLiteral(" /  ") +
                                valeur(_item, "type_tarification"),
                            boite);
    prix->setObjectName(QStringLiteral("prixArticle"));
    vb->addWidget(prix);
    hb->addLayout(vb, 1);
    // Without a contract there is nothing to close, and _cloturer stays null; occuper() relies on
    // that null to skip the button.
    if (gestion()) {
        _cloturer = bouton(QStringLiteral("Clôturer"), boite, QStringLiteral("cloturerContrat"));
        _cloturer->setStyleSheet(QStringLiteral("QPushButton{background:#D32F2F;color:white;border-radius:6px;padding:6px 14px;}"));
        hb->addWidget(_cloturer, 0, Qt::AlignVCenter);
        connect(_cloturer, &QPushButton::clicked, this, [this] { _cloturerContrat(); });
    }
    v->addWidget(boite);

    // Client type.
    auto* ligneType = new QHBoxLayout;
    ligneType->addWidget(new QLabel(QStringLiteral("Type: "), this));
    _individu = puceChoix(QStringLiteral("Individu"), this, QStringLiteral("typeIndividu"));
    _societe = puceChoix(QStringLiteral("Société"), this, QStringLiteral("typeSociete"));
    ligneType->addWidget(_individu);
    ligneType->addWidget(_societe);
    ligneType->addStretch();
    v->addLayout(ligneType);
    // A click toggles a checkable button before this handler runs. Clicking the chip already
    // selected unchecks it for a moment, and choisirType() checks it again, so the choice cannot
    // be emptied by a second click.
    connect(_individu, &QPushButton::clicked, this, [this] { choisirType(QStringLiteral("individu")); });
    connect(_societe, &QPushButton::clicked, this, [this] { choisirType(QStringLiteral("societe")); });

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    _civilite = new QComboBox(this);
    _civilite->setObjectName(QStringLiteral("champCivilite"));
    _civilite->setAccessibleName(QStringLiteral("Civilité"));
    _civilite->addItems({QStringLiteral("M."), QStringLiteral("Mme"), QStringLiteral("Mlle")});
    _libelleCivilite = new QLabel(QStringLiteral("Civilité"), this);
    form->addRow(_libelleCivilite, _civilite);

    // Puts a field and its error label in one widget so that they take a single form row. The
    // label uses no height while hidden, and both are reparented to that widget by its layout.
    const auto avecErreur = [this](QLineEdit* e, QLabel* erreur) {
        auto* w = new QWidget(this);
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(2);
        l->addWidget(e);
        l->addWidget(erreur);
        return w;
    };
    _nom = champ(this, QStringLiteral("champNom"), QStringLiteral("Nom complet *"));
    _erreurNom = requis(this, QStringLiteral("erreurNom"));
    form->addRow(QStringLiteral("Nom complet *"), avecErreur(_nom, _erreurNom));
    _tel = champ(this, QStringLiteral("champTelephone"), QStringLiteral("Téléphone"));
    _tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    form->addRow(QStringLiteral("Téléphone"), _tel);
    _adresse = champ(this, QStringLiteral("champAdresse"), QStringLiteral("Adresse"));
    form->addRow(QStringLiteral("Adresse"), _adresse);
    _piece = new QComboBox(this);
    _piece->setObjectName(QStringLiteral("champPiece"));
    _piece->setAccessibleName(QStringLiteral("Pièce d'identité"));
    // The blank first entry lets the document be left unstated. It must stay at index 0, where
    // _loadContratData() falls back when the stored text matches no entry.
    _piece->addItem(QString());
    _piece->addItems({QStringLiteral("Carte Electeur"), QStringLiteral("Passeport"), QStringLiteral("Permis")});
    form->addRow(QStringLiteral("Pièce d'identité"), _piece);
    _numeroPiece = champ(this, QStringLiteral("champNumeroPiece"), QStringLiteral("N° pièce"));
    form->addRow(QStringLiteral("N° pièce"), _numeroPiece);

    auto* trait = new QFrame(this);
    trait->setFrameShape(QFrame::HLine);
    trait->setFrameShadow(QFrame::Sunken);
    form->addRow(trait);

    QFormLayout* form2 = form;
    auto* ligneDebut = new QHBoxLayout;
    _dateDebut = new QLabel(this);
    _dateDebut->setObjectName(QStringLiteral("dateDebut"));
    ligneDebut->addWidget(_dateDebut, 1);
    auto* calendrier = boutonIcone(QStringLiteral("calendar_today"), QStringLiteral("Choisir la date de début"), this, QStringLiteral("choisirDebut"));
    ligneDebut->addWidget(calendrier);
    form2->addRow(QStringLiteral("Date de début"), ligneDebut);
    connect(calendrier, &QToolButton::clicked, this, [this] { choisirDebut(); });

    // Lower case serves the label only: a rate type "Jour" gives "Quantité (en jour) *". The end
    // date is computed from the item's value as stored.
    const QString unite = valeur(_item, "type_tarification").toLower();
    const QString libelleQuantite = QStringLiteral("Quantité (en ") + unite + QStringLiteral(") *");
    _quantite = champ(this, QStringLiteral("champQuantite"), libelleQuantite);
    _quantite->setText(QStringLiteral("1"));
    _quantite->setInputMethodHints(Qt::ImhDigitsOnly);
    _erreurQuantite = requis(this, QStringLiteral("erreurQuantite"));
    form2->addRow(libelleQuantite, avecErreur(_quantite, _erreurQuantite));
    _dateFin = new QLabel(this);
    _dateFin->setObjectName(QStringLiteral("dateFinPrevue"));
    form2->addRow(QStringLiteral("Date fin prévue"), _dateFin);
    _caution = champ(this, QStringLiteral("champCaution"), QStringLiteral("Caution"));
    _caution->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    form2->addRow(QStringLiteral("Caution"), _caution);
    _paye = champ(this, QStringLiteral("champPaye"), QStringLiteral("Montant payé maintenant"));
    _paye->setPlaceholderText(QStringLiteral("Saisissez le montant payé maintenant"));
    _paye->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    form2->addRow(QStringLiteral("Montant payé maintenant"), _paye);
    // Read-only because the sum comes from the contract; a new payment is typed in the field above
    // and added in the calculation.
    if (gestion()) {
        _dejaPayeChamp = champ(this, QStringLiteral("champDejaPaye"), QStringLiteral("Total déjà payé"));
        _dejaPayeChamp->setReadOnly(true);
        _dejaPayeChamp->setStyleSheet(QStringLiteral("background:#EEEEEE;"));
        form2->addRow(QStringLiteral("Total déjà payé"), _dejaPayeChamp);
    }
    v->addLayout(form);
    // _calculateTotal() tests this label for null, which it stays for a new rental.
    if (gestion()) {
        _totalApres = new QLabel(this);
        _totalApres->setObjectName(QStringLiteral("totalApres"));
        _totalApres->setStyleSheet(QStringLiteral("font-weight:bold;"));
        v->addWidget(_totalApres);
    }
    auto* totaux = new QHBoxLayout;
    _totalPrevu = new QLabel(this);
    _totalPrevu->setObjectName(QStringLiteral("totalPrevu"));
    _reste = new QLabel(this);
    _reste->setObjectName(QStringLiteral("reste"));
    totaux->addWidget(_totalPrevu);
    totaux->addStretch();
    totaux->addWidget(_reste);
    v->addLayout(totaux);

    auto* boutons = new QHBoxLayout;
    _enregistrer = bouton(gestion() ? QStringLiteral("Mettre à jour") : QStringLiteral("Enregistrer"), this, QStringLiteral("enregistrerContrat"));
    _enregistrer->setStyleSheet(QStringLiteral("QPushButton{background:#43A047;color:white;border-radius:6px;padding:8px;}"
                                               "QPushButton:disabled{background:#A5D6A7;}"));
    auto* annuler = bouton(QStringLiteral("Annuler"), this, QStringLiteral("annulerContrat"));
    boutons->addWidget(_enregistrer, 1);
    boutons->addWidget(annuler, 1);
    v->addLayout(boutons);
    v->addStretch();

    connect(_enregistrer, &QPushButton::clicked, this, [this] { _saveContrat(); });
    connect(annuler, &QPushButton::clicked, this, [this] { fermerFeuille(); });
    // The quantity drives both the end date and the amount due, whereas the deposit and payment
    // fields only ask for the totals.
    connect(_quantite, &QLineEdit::textChanged, this, [this] {
        _updateDateFin();
        _calculateTotal();
    });
    connect(_caution, &QLineEdit::textChanged, this, [this] { _calculateTotal(); });
    connect(_paye, &QLineEdit::textChanged, this, [this] { _calculateTotal(); });

    // initState
    _debut = Horloge::maintenant();
    // _debut already holds the current time here, so a new rental can compute its end at once, and
    // a contract whose start cannot be read keeps that time. Loading refreshes the end date
    // itself.
    if (_contrat) _loadContratData();
    else _updateDateFin();
    // Has to follow the loading, which may replace the default type; it brings the chips and the
    // title row in line with _type.
    choisirType(_type);
    _calculateTotal();
}

// The form is created without a parent and handed to the scroll area, which takes ownership. Its
// chain of parents then leads up through the scroll area and the panel to the sheet, and
// fermerFeuille() and the receipt step of _saveContrat() climb that chain to find it.
FeuilleBas* ContratForm::ouvrir(QWidget* ecran, QVariantMap item, std::optional<QVariantMap> contrat, std::function<void()> fin, QString idm, QString suc)
{
    auto* feuille = new FeuilleBas(ecran, 0.9, QStringLiteral("feuilleContrat"));
    auto* l = new QVBoxLayout(feuille->panneau());
    l->setContentsMargins(0, 12, 0, 0);
    auto* defilement = new QScrollArea(feuille->panneau());
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidget(new ContratForm(std::move(item), std::move(contrat), std::move(fin), std::move(idm), std::move(suc)));
    l->addWidget(defilement);
    feuille->ouvrir();
    return feuille;
}

// Fills the fields from the contract, with a fallback for each value that would leave the form
// unusable when empty. Writing the quantity may already fire its handler while _dejaPaye is still
// 0, so the end date and totals are computed again once everything is in place.
void ContratForm::_loadContratData()
{
    const QVariantMap& c = *_contrat;
    // An empty stored type counts as an individual.
    _type = valeur(c, "type").isEmpty() ? QStringLiteral("individu") : valeur(c, "type");
    _nom->setText(valeur(c, "nom_client"));
    _tel->setText(valeur(c, "tel"));
    _adresse->setText(valeur(c, "adresse"));
    const QString piece = valeur(c, "piece_identite");
    const int i = _piece->findText(piece);
    // findText() gives -1 for a text not in the list, which becomes index 0, the blank entry.
    // "Passeport" gives 2, after the blank and "Carte Electeur".
    _piece->setCurrentIndex(i < 0 ? 0 : i);
    _numeroPiece->setText(valeur(c, "numero_piece"));
    const int civ = _civilite->findText(valeur(c, "civilite"));
    // Here the fallback at index 0 is "M.", since this list has no blank entry.
    _civilite->setCurrentIndex(civ < 0 ? 0 : civ);
    const QDateTime debut = lc::lireDate(c.value(QStringLiteral("date_debut")));
    // Set before the quantity is written, so a handler fired by that write already computes from
    // the contract's own start.
    if (debut.isValid()) _debut = debut;
    const QString q = valeur(c, "quantite");
    // When the stored quantity is "1", the field does not change and no signal is sent; the two
    // calls at the end of the method cover that case.
    _quantite->setText(q.isEmpty() ? QStringLiteral("1") : q);
    const QString caution = valeur(c, "caution");
    _caution->setText(caution.isEmpty() ? QStringLiteral("0.0") : caution);
    // This field is for the payment being made now. What was paid before goes into _dejaPaye, so
    // the two are not counted twice.
    _paye->clear();
    _dejaPaye = TransportApi::nombre(c.value(QStringLiteral("montant_paye")));
    if (_dejaPayeChamp) _dejaPayeChamp->setText(QString::number(_dejaPaye, 'f', 2));
    _updateDateFin();
    _calculateTotal();
}

// The end is derived from the start, the quantity and the rate type and is never edited directly.
// Whatever changes one of these must call this method, or the label and finPrevue() keep the old
// date.
void ContratForm::_updateDateFin()
{
    _fin = lc::dateFinPrevue(_debut, lc::quantite(_quantite->text()), valeur(_item, "type_tarification"));
    _dateDebut->setText(_debut.toString(affichage));
    _dateFin->setText(_fin.toString(affichage));
}

void ContratForm::_calculateTotal()
{
    // The payment text is passed as typed and parsed by lc::montants(). The deposit is not among
    // the inputs, so it does not move the total or the remainder.
    _montants = lc::montants(_item.value(QStringLiteral("prix_unitaire")), lc::quantite(_quantite->text()), _dejaPaye, _paye->text());
    const QString devise = valeur(_item, "devise");
    _totalPrevu->setText(QStringLiteral("Total prévu: ") + QString::number(_montants.totalPrevu, 'f', 2) + QLatin1Char(' ') + devise);
    _reste->setText(QStringLiteral("Reste: ") + QString::number(_montants.reste, 'f', 2) + QLatin1Char(' ') + devise);
    // Red only while something is owed: a remainder of exactly 0, or below it, is shown in green.
    _reste->setStyleSheet(_montants.reste > 0 ? QStringLiteral("color:#D32F2F;font-weight:bold;") : QStringLiteral("color:#2E7D32;font-weight:bold;"));
    if (_totalApres) {
        // The plain decimal form: 150 reads "150.0", as the amount is held.
        QString t = QString::number(_montants.totalPaye, 'g', 15);
        // The 'g' format with 15 digits drops trailing zeros, so 150 arrives as "150" and gets
        // ".0", while 150.5 already has its point. A value such as 1e+15 is in exponent form,
        // where adding ".0" would spoil the number.
        if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'))) t += QStringLiteral(".0");
        _totalApres->setText(QStringLiteral("Total payé après ce paiement: ") + t + QLatin1Char(' ') + devise);
    }
}

// The way to change the start once the form is built: assigning _debut alone would leave the end
// date and its label behind.
void ContratForm::setDebut(const QDateTime& d)
{
    _debut = d;
    _updateDateFin();
    _calculateTotal();
}

// Sets both chips each time instead of relying on the one clicked, so it also serves the first
// display. The comparison is exact: any value other than "individu" hides the title and its label.
void ContratForm::choisirType(const QString& type)
{
    _type = type;
    _individu->setChecked(type == QLatin1String("individu"));
    _societe->setChecked(type == QLatin1String("societe"));
    const bool individu = type == QLatin1String("individu");
    _civilite->setVisible(individu);
    _libelleCivilite->setVisible(individu);
}

// A snapshot of the fields as typed: quantity, deposit and payment stay text, so the checks in
// location_contrats see what the user wrote. The title is included even when its combo box is
// hidden, and s.type tells whether the client is an individual.
lc::SaisieContrat ContratForm::saisie() const
{
    lc::SaisieContrat s;
    s.type = _type;
    s.civilite = _civilite->currentText();
    s.nom = _nom->text();
    s.telephone = _tel->text();
    s.adresse = _adresse->text();
    s.piece = _piece->currentText();
    s.numeroPiece = _numeroPiece->text();
    s.debut = _debut;
    s.quantite = _quantite->text();
    s.caution = _caution->text();
    s.payeMaintenant = _paye->text();
    return s;
}

// Offers a calendar and a time in one dialog and applies the result through setDebut().
QCoro::Task<> ContratForm::choisirDebut()
{
    QPointer<ContratForm> moi(this);
    const QDate aujourdhui = Horloge::maintenant().date();
    auto* choix = new QWidget;
    auto* l = new QVBoxLayout(choix);
    l->setContentsMargins(0, 0, 0, 0);
    auto* cal = new QCalendarWidget(choix);
    cal->setObjectName(QStringLiteral("calendrierDebut"));
    cal->setAccessibleName(QStringLiteral("Date de début"));
    cal->setLocale(QLocale(QLocale::French));
    // A managed contract's start usually lies before today: the calendar reaches back to it.
    cal->setMinimumDate(std::min(aujourdhui, _debut.date()));
    // 31,536,000 seconds are 365 days of 86,400, so the last day offered falls one short of the
    // same date next year when a 29 February lies between.
    cal->setMaximumDate(Horloge::maintenant().addSecs(31536000).date());
    cal->setSelectedDate(_debut.date());
    l->addWidget(cal);
    auto* heure = new QTimeEdit(_debut.time(), choix);
    heure->setObjectName(QStringLiteral("heureDebut"));
    heure->setAccessibleName(QStringLiteral("Heure de début"));
    heure->setDisplayFormat(QStringLiteral("HH:mm"));
    l->addWidget(heure);
    // The dialog's result travels as text, so date and time are written in ISO form and read back
    // with the same format below. Seconds are set to 0 because the time field shows only hours and
    // minutes: 14:35:50 is returned as 14:35:00.
    const auto choisi = co_await ui_location::choisir(this, QStringLiteral("choixDebut"), choix, [cal, heure] {
        return QDateTime(cal->selectedDate(), QTime(heure->time().hour(), heure->time().minute(), 0)).toString(Qt::ISODate);
    });
    // The form may have been destroyed while the dialog was open, so moi is tested before any
    // member is used. Without a choice the start stays as it was.
    if (!moi || !choisi) co_return;
    setDebut(QDateTime::fromString(*choisi, Qt::ISODate));
}

// Sets the flag and the buttons together: the flag stops calls made directly to the public
// coroutines, the buttons show the user that work is under way. Each occuper(true) needs its
// occuper(false) on success and on failure alike.
void ContratForm::occuper(bool oui)
{
    _occupe = oui;
    _enregistrer->setEnabled(!oui);
    if (_cloturer) _cloturer->setEnabled(!oui);
}

// Climbs to the nearest enclosing sheet and closes it. A form placed elsewhere has no such
// ancestor, and the call then does nothing.
void ContratForm::fermerFeuille()
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* f = qobject_cast<FeuilleBas*>(w)) {
            f->fermer();
            return;
        }
}

// Checks the input, writes the contract, then shows the outcome. Errors are turned into text
// inside the catch and displayed after it, once the form is known to exist.
QCoro::Task<> ContratForm::_saveContrat()
{
    if (_occupe) co_return;
    QPointer<ContratForm> moi(this);
    const bool nomVide = _nom->text().isEmpty(), quantiteVide = _quantite->text().isEmpty();
    // Both labels are updated before leaving, so two missing fields are marked together and a
    // field since filled loses its mark.
    _erreurNom->setVisible(nomVide);
    _erreurQuantite->setVisible(quantiteVide);
    if (nomVide || quantiteVide) co_return;
    // A quantity, a deposit or a payment that does not read: the reason, nothing written, the
    // fields as typed.
    if (const auto refus = lc::refusSaisie(saisie(), valeur(_item, "devise"))) {
        BarreMessage::afficher(this, *refus, BarreMessage::rouge());
        co_return;
    }
    // Nothing suspends between the _occupe test and this line, so a second call cannot slip in
    // between them.
    occuper(true);
    std::optional<lc::Enregistrement> fait;
    QString erreur;
    try {
        fait = co_await lc::enregistrer(_item, _contrat, saisie(), _idm, _suc);
    } catch (...) {
        erreur = ui_location::texteErreur(std::current_exception(), QStringLiteral("Le contrat n'a pas été enregistré."), QStringLiteral("Erreur: "));
    }
    // The form can be deleted during the write. Up to here only locals of the coroutine have been
    // touched; occuper() is the first use of a member after the wait.
    if (!moi) co_return;
    occuper(false);
    if (!fait) {
        journal(QStringLiteral("Erreur enregistrement contrat: ") + erreur);
        BarreMessage::afficher(this, erreur, BarreMessage::rouge());
        co_return;
    }
    // No receipt to show: the callback, when given, takes the place of closing the sheet, so the
    // form does not close it as well.
    if (!fait->recu) {
        if (_achevement) _achevement();
        else fermerFeuille();
        co_return;
    }
    // The receipt opens above the form; leaving it shows the form again as it was.
    FeuilleBas* feuille = nullptr;
    for (QWidget* w = parentWidget(); w && !feuille; w = w->parentWidget()) feuille = qobject_cast<FeuilleBas*>(w);
    auto* recu = new ImpressionLocation(*fait->recu);
    // The sheet is hidden, not closed, because closing it would end the form that must reappear
    // after the receipt.
    if (feuille) {
        feuille->hide();
        QPointer<FeuilleBas> f(feuille);
        // The sheet is the connection's context, so the connection goes away if the sheet is
        // destroyed first. The estFermee() test keeps a sheet closed in the meantime from being
        // shown again.
        connect(recu, &QObject::destroyed, feuille, [f] {
            if (f && !f->estFermee()) {
                f->show();
                f->raise();
            }
        });
    }
    // Without a root navigator the receipt, which has no parent, opens as a window of its own.
    if (auto* nav = Navigateur::racine()) nav->push(recu);
    else recu->show();
}

// Does nothing without a contract, which also makes the later *_contrat valid. The form is marked
// busy only after the user confirms, so a refusal leaves nothing to undo.
QCoro::Task<> ContratForm::_cloturerContrat()
{
    if (_occupe || !_contrat) co_return;
    QPointer<ContratForm> moi(this);
    const bool ok = co_await ui_location::confirmer(this, QStringLiteral("confirmationCloture"), QStringLiteral("Confirmation"),
                                                    QStringLiteral("Voulez-vous vraiment clôturer ce contrat ?"), QStringLiteral("annulerCloture"),
                                                    QStringLiteral("Clôturer"), QStringLiteral("confirmerCloture"));
    if (!moi || !ok) co_return;
    occuper(true);
    QString erreur;
    // lc::cloturer() returns no value, so this flag is what separates success from failure after
    // the catch.
    bool reussi = false;
    try {
        co_await lc::cloturer(_item, *_contrat);
        reussi = true;
    } catch (...) {
        erreur = ui_location::texteErreur(std::current_exception(), QStringLiteral("Le contrat n'a pas été clôturé."), QStringLiteral("Erreur lors de la clôture: "));
    }
    if (!moi) co_return;
    occuper(false);
    if (!reussi) {
        BarreMessage::afficher(this, erreur, BarreMessage::rouge());
        co_return;
    }
    // Taken before the callback or the closing, either of which may remove the form; the success
    // message is then attached to the window and not to the form.
    QWidget* fenetre = window();
    if (_achevement) _achevement();
    else fermerFeuille();
    BarreMessage::afficher(fenetre, QStringLiteral("Clôturée avec succès"), BarreMessage::vert());
}
}
