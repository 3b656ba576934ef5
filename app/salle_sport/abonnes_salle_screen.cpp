/*
 * Shows a gym's members with the state of their due dates, and lets the user add, edit, delete,
 * charge and report on them. _fetch() fills _charges and _echeances, _applyFilter() derives
 * _affiches from _charges and the search text, and afficher() draws _affiches as cards or table
 * rows. Row actions meet in _onAbonneAction(), which opens a sheet, a dialog or another screen.
 * Saving, deleting or charging ends in a new _fetch(), so the list follows the database and not
 * the form. The work runs in coroutines that may outlive the screen, hence the QPointer tests
 * after their waits.
 */
#include "salle_sport/abonnes_salle_screen.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/liste_adaptative.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "salle_sport/feuilles_paiement_salle.h"
#include "salle_sport/puce_echeance.h"
#include "salle_sport/ui_salle.h"
#include "salle_sport/rapports_abonnes_salle.h"
#include "impression/options_rapport.h"
#include <QDialog>
#include <QListWidget>
#include "salle_sport/salle_sport_api.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using namespace salle;

namespace {
// A key missing from the row gives an empty string, so callers test for emptiness and not for
// presence.
QString champAbonne(const QVariantMap& a, const char* cle) { return a.value(QString::fromLatin1(cle)).toString(); }
// Only the exact text "oui" counts, which is what FeuilleAbonne::valeurs() writes for a ticked
// box; "non", an empty value or "Oui" all mean not coached.
bool estCoache(const QVariantMap& a) { return champAbonne(a, "coaching") == QLatin1String("oui"); }
}

// An empty map means a new member: the title and button text change and the fields stay blank
// apart from the currency. The sheet saves nothing itself; the screen connects to its button and
// reads valeurs().
FeuilleAbonne::FeuilleAbonne(QWidget* ecran, const QVariantMap& abonne, const QString& deviseParDefaut)
    : FeuilleBas(ecran, 0.85, QStringLiteral("FeuilleAbonne"))
{
    const bool edition = !abonne.isEmpty();
    auto* l = new QVBoxLayout(panneau());
    auto* titre = new QLabel(edition ? QStringLiteral("Modifier l'abonné") : QStringLiteral("Nouvel abonné"), panneau());
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    l->addWidget(titre);
    auto* form = new QFormLayout;
    _nom = champFormulaire(panneau(), QStringLiteral("Nom complet *"));
    form->addRow(QStringLiteral("Nom complet *"), _nom);
    _tel = champFormulaire(panneau(), QStringLiteral("Téléphone"));
    _tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    form->addRow(QStringLiteral("Téléphone"), _tel);
    auto* ligne = new QHBoxLayout;
    _sexe = choixSexe(panneau());
    _devise = choixDevise(panneau());
    ligne->addWidget(_sexe, 1);
    ligne->addWidget(new QLabel(QStringLiteral("Devise"), panneau()));
    ligne->addWidget(_devise, 1);
    form->addRow(QStringLiteral("Sexe"), ligne);
    _adresse = champFormulaire(panneau(), QStringLiteral("Adresse"));
    form->addRow(QStringLiteral("Adresse"), _adresse);
    _profession = new QComboBox(panneau());
    _profession->setObjectName(QStringLiteral("Profession"));
    _profession->setAccessibleName(QStringLiteral("Profession"));
    // The blank first entry lets the profession stay unset. It also makes index 0 a non-match when
    // a stored profession is looked up below.
    _profession->addItem(QString());
    _profession->addItems(professions());
    form->addRow(QStringLiteral("Profession"), _profession);
    _precision = champFormulaire(panneau(), QStringLiteral("Préciser la profession"));
    // The label is kept in a member because hiding a field does not hide its label in the form;
    // montrer has to switch both. The coaching fee's label is kept for the same reason.
    _lPrecision = new QLabel(QStringLiteral("Préciser la profession"), panneau());
    form->addRow(_lPrecision, _precision);
    _acces = champFormulaire(panneau(), QStringLiteral("Frais d'accès mensuel"));
    _acces->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    form->addRow(QStringLiteral("Frais d'accès mensuel"), _acces);
    _coaching = new QCheckBox(QStringLiteral("Coaching personnalisé"), panneau());
    _coaching->setObjectName(QStringLiteral("Coaching personnalisé"));
    form->addRow(QString(), _coaching);
    _coachingMontant = champFormulaire(panneau(), QStringLiteral("Frais coaching mensuel"));
    _coachingMontant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _lCoachingMontant = new QLabel(QStringLiteral("Frais coaching mensuel"), panneau());
    form->addRow(_lCoachingMontant, _coachingMontant);
    l->addLayout(form);
    _valider = new QPushButton(edition ? QStringLiteral("Enregistrer") : QStringLiteral("Ajouter"), panneau());
    _valider->setObjectName(QStringLiteral("validerAbonne"));
    _valider->setMinimumHeight(40);
    l->addWidget(_valider);
    l->addStretch();

    // Shows the two optional rows only when they apply: the free text for the profession "Autre",
    // the coaching fee for a ticked box. Hiding a row does not clear it, so a fee typed before the
    // box was unticked is still there when it is ticked again.
    const auto montrer = [this] {
        const bool autre = _profession->currentText() == QLatin1String("Autre");
        _precision->setVisible(autre);
        _lPrecision->setVisible(autre);
        _coachingMontant->setVisible(_coaching->isChecked());
        _lCoachingMontant->setVisible(_coaching->isChecked());
    };
    connect(_profession, &QComboBox::currentIndexChanged, this, montrer);
    connect(_coaching, &QCheckBox::toggled, this, montrer);

    // The currency is taken from the member, then from the screen's default, then "FC". findText()
    // gives -1 for a currency that is not in the list, and qMax turns that into 0, the first
    // entry.
    const QString devise = edition && !champAbonne(abonne, "devise").isEmpty() ? champAbonne(abonne, "devise") : deviseParDefaut;
    _devise->setCurrentIndex(qMax(0, _devise->findText(devise.isEmpty() ? QStringLiteral("FC") : devise)));
    if (edition) {
        _nom->setText(champAbonne(abonne, "nom"));
        _tel->setText(champAbonne(abonne, "telephone"));
        // Index 1 must be the entry whose data is "F", since valeurs() saves the entry's data and
        // this line reads it back by position. Any other stored value selects index 0.
        _sexe->setCurrentIndex(champAbonne(abonne, "sexe") == QLatin1String("F") ? 1 : 0);
        _adresse->setText(champAbonne(abonne, "adresse"));
        const QString prof = champAbonne(abonne, "profession");
        if (!prof.isEmpty()) {
            // A profession that is not in the list was typed by hand: it goes back into the free
            // text with the last entry selected. That entry has to be "Autre", because the free
            // text is shown and read only with that choice. The test is i > 0 since -1 means not
            // found and 0 is the blank entry.
            const int i = _profession->findText(prof);
            if (i > 0) _profession->setCurrentIndex(i);
            else {
                _profession->setCurrentIndex(_profession->count() - 1);
                _precision->setText(prof);
            }
        }
        _acces->setText(montantAffiche(SalleSportApi::nombre(abonne.value(QStringLiteral("montant_acces")))));
        _coachingMontant->setText(montantAffiche(SalleSportApi::nombre(abonne.value(QStringLiteral("montant_coaching")))));
        _coaching->setChecked(estCoache(abonne));
    }
    // Needed even though the signals are connected: a new member changes neither the profession
    // nor the box, so no signal would fire and the optional rows would stay visible.
    montrer();
    _nom->setFocus();
}

// Gives the values to save, or nothing at the first field refused, with the reason in *message.
// The pointer must be valid, and it is written only on a refusal. The checks go in the order name,
// access fee, coaching fee, so one message is given at a time.
std::optional<QVariantMap> FeuilleAbonne::valeurs(QString* message) const
{
    if (_nom->text().trimmed().isEmpty()) {
        *message = QStringLiteral("Le nom est obligatoire.");
        return std::nullopt;
    }
    const bool autre = _profession->currentText() == QLatin1String("Autre");
    // Both fees are money of the chosen currency; an empty fee is none (0). The message names the
    // field, since the coaching fee may be hidden while the switch is off.
    const QString devise = _devise->currentText();
    const nombres::Saisie acces = nombres::lireSaisieMontant(_acces->text(), devise, {.videVautZero = true});
    if (!acces) {
        *message = QStringLiteral("Frais d'accès mensuel : ") + acces.erreur;
        return std::nullopt;
    }
    const nombres::Saisie coaching = nombres::lireSaisieMontant(_coachingMontant->text(), devise, {.videVautZero = true});
    if (!coaching) {
        *message = QStringLiteral("Frais coaching mensuel : ") + coaching.erreur;
        return std::nullopt;
    }
    // The keys are the ones the constructor reads, so a saved member opens again with the same
    // fields. The member's "iu" is not among them: the screen passes it to _saveAbonne()
    // separately. With "Autre" the typed text is stored, not the word "Autre".
    return QVariantMap{{"nom", _nom->text().trimmed()},
                       {"telephone", _tel->text().trimmed()},
                       {"sexe", _sexe->currentData().toString()},
                       {"adresse", _adresse->text().trimmed()},
                       {"profession", autre ? _precision->text().trimmed() : _profession->currentText()},
                       {"coaching", _coaching->isChecked() ? QStringLiteral("oui") : QStringLiteral("non")},
                       {"montant_acces", acces.valeur},
                       {"montant_coaching", coaching.valeur},
                       {"devise", _devise->currentText()}};
}

// ---------------------------------------------------------------------------------------------

AbonnesSalleScreen::AbonnesSalleScreen(bool coachingSeulement, QWidget* parent)
    : EcranModule(QStringLiteral("AbonnesSalleScreen"), coachingSeulement ? QStringLiteral("Abonnés coaching") : QStringLiteral("Abonnés"), parent),
      _coachingSeulement(coachingSeulement)
{
    // The context is read once here and handed to the later database calls; a change made while
    // the screen is open is not seen by it.
    _ctx = ContexteSalle::lire();
    _devise = prefs().texte(QStringLiteral("devise"));
    if (_devise.isEmpty()) _devise = QStringLiteral("FC");
    auto* rapports = new QToolButton(this);
    rapports->setObjectName(QStringLiteral("Rapports PDF"));
    rapports->setAccessibleName(QStringLiteral("Rapports PDF"));
    rapports->setToolTip(QStringLiteral("Rapports PDF"));
    rapports->setAutoRaise(true);
    poserIcone(rapports, QStringLiteral("picture_as_pdf"), Qt::white);
    connect(rapports, &QToolButton::clicked, this, &AbonnesSalleScreen::_chooseReport);
    ajouterAction(rapports);
    ajouterAction(new Logo(32, this));

    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("rechercheAbonnes"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher (nom, téléphone)"));
    _recherche->setAccessibleName(QStringLiteral("Rechercher (nom, téléphone)"));
    effacementNomme(_recherche, QStringLiteral("Effacer la recherche"));
    // Filters on every change of the text. This works on the members already in memory, so typing
    // costs no database read.
    connect(_recherche, &QLineEdit::textChanged, this, &AbonnesSalleScreen::_applyFilter);
    auto* haut = new QHBoxLayout;
    haut->setContentsMargins(12, 8, 12, 0);
    haut->addWidget(_recherche);
    corps()->addLayout(haut);
    _progres = new QProgressBar(this);
    // A range of 0 to 0 makes Qt draw a busy bar without a percentage, as the length of the load
    // is not known.
    _progres->setRange(0, 0);
    _progres->setMaximumHeight(3);
    _progres->setTextVisible(false);
    _progres->hide();
    corps()->addWidget(_progres);

    _pile = new QStackedWidget(this);
    // The order of insertion matters: the empty text is page 0 and the list is page 1, and
    // afficher() selects them by these numbers.
    _vide = new QLabel(_pile);
    _vide->setObjectName(QStringLiteral("videAbonnes"));
    _vide->setAlignment(Qt::AlignCenter);
    _pile->addWidget(_vide);
    _liste = new ListeAdaptative(900, QStringLiteral("listeAbonnes"), _pile);
    _liste->setAppretTable([](QWidget* table) { table->setMinimumWidth(900); });
    // The floating button covers the bottom 76 pixels (56 high, 20 from the edge); 80 lets the
    // last row scroll clear of it.
    _liste->setMargeBas(80);
    _pile->addWidget(_liste);
    corps()->addWidget(_pile, 1);

    // The button is a child of the screen but in no layout, so that it can float over the list;
    // placerAjouter() sets its position.
    _ajouter = new QPushButton(this);
    _ajouter->setObjectName(QStringLiteral("ajouterAbonne"));
    _ajouter->setAccessibleName(QStringLiteral("Nouvel abonné"));
    _ajouter->setToolTip(QStringLiteral("Nouvel abonné"));
    poserIcone(_ajouter, QStringLiteral("person_add"), Qt::white);
    _ajouter->setFixedSize(56, 56);
    // The radius is half of the fixed size of 56, which makes the button a circle. The two numbers
    // have to change together.
    _ajouter->setStyleSheet(QStringLiteral("QPushButton{background:#2563EB;border-radius:28px;}"));
    connect(_ajouter, &QPushButton::clicked, this, [this] { _showAbonneForm(); });
    afficher();
    // The task is not awaited: the coroutine starts at once and goes on from the event loop, so
    // the constructor returns before the members are loaded.
    _fetch();
}

void AbonnesSalleScreen::dire(const QString& m, const QColor& couleur) { BarreMessage::afficher(this, m, couleur); }

// Days are counted from the application clock's date, not from a stored number, so a chip is right
// for the day on which it is built. No value means that no day count could be given, and it is
// drawn as the neutral chip.
std::optional<int> AbonnesSalleScreen::_daysLeft(const QString& echeance) { return joursRestants(echeance, Horloge::maintenant().date()); }

// Reads the members, then their due dates, and only then publishes the members. The old rows stay
// on screen during the load, and a failure keeps them too, with a message in the bar.
QCoro::Task<> AbonnesSalleScreen::_fetch()
{
    // The user can close the screen during a wait. After each co_await this pointer must be tested
    // before a member is touched, and a new wait added here needs the same test.
    QPointer<AbonnesSalleScreen> moi(this);
    _chargement = true;
    _progres->show();
    afficher();
    QList<AbonneSalle> lignes;
    try {
        lignes = co_await chargerRegistre(_ctx);
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        // Both error paths have to clear the flag and hide the bar; otherwise the screen would
        // look busy for good and an empty list would stay without its text.
        _chargement = false;
        _progres->hide();
        dire(messageEchecBase(e, QStringLiteral("Les abonnés n'ont pas pu être chargés.")), BarreMessage::rouge());
        afficher();
        co_return;
    } catch (const std::exception& e) {
        const QString m = QString::fromUtf8(e.what());
        if (!moi) co_return;
        _chargement = false;
        _progres->hide();
        dire(QStringLiteral("Erreur de chargement : ") + m, BarreMessage::rouge());
        afficher();
        co_return;
    }
    if (!moi) co_return;
    // Read while _chargement is still true, so _loadEcheances() does not redraw by itself: new
    // dates and new members appear together in the _applyFilter() below.
    co_await _loadEcheances();
    if (!moi) co_return;
    _charges = lignes;
    _chargement = false;
    _progres->hide();
    _applyFilter();
}

// Refreshes the due dates alone. _fetch() uses it as its second step, and _deletePaiement() calls
// it by itself, since removing a payment can change the dates but not the members' details.
QCoro::Task<> AbonnesSalleScreen::_loadEcheances()
{
    QPointer<AbonnesSalleScreen> moi(this);
    try {
        const EcheancesResume r = co_await chargerEcheances(_ctx);
        if (moi) _echeances = r;
    } catch (const std::exception&) {
        // The chips keep the previous summary.
    }
    // Draws only when called on its own; inside _fetch() the flag is set and the caller draws
    // later.
    if (moi && !_chargement) afficher();
}

QVariantList AbonnesSalleScreen::affiches() const
{
    QVariantList l;
    for (const AbonneSalle& a : _affiches) l << QVariant(a.versMap());
    return l;
}

// Rebuilds _affiches from the full _charges each time and never narrows it in place, so clearing
// the search brings the rows back. _charges stays complete for the reports.
void AbonnesSalleScreen::_applyFilter()
{
    _affiches = filtrerAbonnes(_charges, _recherche->text(), _coachingSeulement);
    afficher();
}

// The colour follows the days left: -1 is red, 0 is the warning, 1 to 3 the hourglass, 4 and more
// green, and no value grey. The order of the tests matters, since "<= 3" alone would also take 0
// and the expired ones.
QWidget* AbonnesSalleScreen::puce(const QString& libelle, std::optional<int> jours, QWidget* parent) const
{
    QString ic = QStringLiteral("remove"), couleur = QStringLiteral("#6B7280");
    if (jours) {
        if (*jours < 0) ic = QStringLiteral("close"), couleur = QStringLiteral("#DC2626");
        else if (*jours == 0) ic = QStringLiteral("warning"), couleur = QStringLiteral("#B45309");
        else if (*jours <= 3) ic = QStringLiteral("hourglass_bottom"), couleur = QStringLiteral("#D97706");
        else ic = QStringLiteral("check_circle"), couleur = QStringLiteral("#16A34A");
    }
    return new PuceEcheance(libelle + etatEcheance(jours), ic, QColor(couleur), parent);
}

// The chips of a member as plain text, by the same rules as the card: the access chip in every
// case, coaching only for a coached member, the day pass only if the summary has a "JOUR" entry. A
// coached member without a day pass gives two texts.
QStringList AbonnesSalleScreen::puces(const QVariantMap& a) const
{
    // A member without an entry in the summary gives an empty set of dates, so the access chip is
    // still produced, from an empty date.
    const auto e = _echeances.value(champAbonne(a, "iu"));
    QStringList l{QStringLiteral("Salle") + etatEcheance(_daysLeft(e.value(QStringLiteral("ACCES"))))};
    if (estCoache(a)) l << QStringLiteral("Coaching") + etatEcheance(_daysLeft(e.value(QStringLiteral("COACHING"))));
    if (e.contains(QStringLiteral("JOUR"))) l << QStringLiteral("Jour") + etatEcheance(_daysLeft(e.value(QStringLiteral("JOUR"))));
    return l;
}

// These labels are also the action keys: _onAbonneAction() compares the same text. A label changed
// here has to be changed there, and in actionsLigne() for the ones it repeats, or the entry does
// nothing.
QStringList AbonnesSalleScreen::entreesMenu(const QVariantMap& a)
{
    QStringList l{QStringLiteral("Encaisser abonnement"), QStringLiteral("Historique des paiements"), QStringLiteral("QR du membre")};
    if (estCoache(a)) l << QStringLiteral("Tests & évolution");
    l << QStringLiteral("Modifier") << QStringLiteral("Supprimer");
    return l;
}

QWidget* AbonnesSalleScreen::boutonMenu(const QVariantMap& a, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("menuAbonne"));
    b->setAccessibleName(QStringLiteral("Actions de ") + champAbonne(a, "nom"));
    b->setAutoRaise(true);
    poserIcone(b, QStringLiteral("more_vert"));
    // The menu belongs to the button, so it is destroyed with its row when the list is rebuilt.
    auto* m = new QMenu(b);
    for (const QString& e : entreesMenu(a)) {
        QAction* act = m->addAction(e);
        act->setObjectName(e);
        // The row is captured by value: the action works on the member as it was when the row was
        // built, even if _affiches has been replaced since.
        connect(act, &QAction::triggered, this, [this, e, a] { _onAbonneAction(e, a); });
    }
    b->setMenu(m);
    ouvrirMenuAuClic(b);
    return b;
}

QWidget* AbonnesSalleScreen::actionsLigne(const QVariantMap& a, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    // Each pair is the short text on the button and the full action name that _onAbonneAction()
    // knows; only the second decides what happens.
    for (const auto& [libelle, action] : QList<QPair<QString, QString>>{{"Encaisser", "Encaisser abonnement"}, {"Historique", "Historique des paiements"}, {"QR", "QR du membre"}}) {
        auto* b = new QPushButton(libelle, w);
        b->setObjectName(libelle);
        b->setAccessibleName(libelle + QLatin1Char(' ') + champAbonne(a, "nom"));
        // The lambda takes its own copy of the action, since the list of pairs lives only as long
        // as the loop.
        connect(b, &QPushButton::clicked, this, [this, action = action, a] { _onAbonneAction(action, a); });
        l->addWidget(b);
    }
    l->addWidget(boutonMenu(a, w));
    return w;
}

// Redraws the whole list from _affiches and _echeances. It is cheap to reason about but keeps no
// row: whatever changes either of them must call it again for the change to show.
void AbonnesSalleScreen::afficher()
{
    if (_affiches.isEmpty()) {
        // Left blank during a load, so that "Aucun abonné." is not claimed before the answer is
        // known. A search that matches nobody ends with the same text.
        _vide->setText(_chargement ? QString() : QStringLiteral("Aucun abonné."));
        _pile->setCurrentIndex(0);
    } else {
        // Looks a category's date up when a row is built. It goes through this and not through a
        // copy, so a row built later by scrolling uses the summary held at that moment, unlike the
        // member rows copied below.
        const auto e = [this](const QVariantMap& a, const char* cat) { return _daysLeft(_echeances.value(champAbonne(a, "iu")).value(QString::fromLatin1(cat))); };
        // The list builds its rows as it scrolls: the builders keep their own copy of the rows.
        const QList<AbonneSalle> affiches = _affiches;
        _liste->remplir(
            int(affiches.size()),
            [this, e, affiches](int i, QWidget* parent) -> QWidget* {
                const QVariantMap a = affiches.at(i).versMap();
                auto* carte = new QFrame(parent);
                carte->setObjectName(QStringLiteral("carteAbonne"));
                // The card carries its member as a property: eventFilter() receives only the
                // widget and reads the member back from it. The object name set above is what the
                // filter recognises.
                carte->setProperty("abonne", a);
                carte->setCursor(Qt::PointingHandCursor);
                carte->installEventFilter(this);
                // The selector by name keeps the border and background on the card itself; without
                // it they would spread to the labels inside.
                carte->setStyleSheet(QStringLiteral("#carteAbonne{background:white;border:1px solid #E5E7EB;border-radius:10px;}"));
                auto* l = new QHBoxLayout(carte);
                const QString nom = champAbonne(a, "nom");
                // The avatar shows the first letter after trimming, so " awa" gives "A" and a
                // blank name gives "?".
                auto* avatar = new QLabel(nom.trimmed().isEmpty() ? QStringLiteral("?") : nom.trimmed().left(1).toUpper(), carte);
                avatar->setFixedSize(40, 40);
                avatar->setAlignment(Qt::AlignCenter);
                avatar->setStyleSheet(QStringLiteral("background:#DBEAFE;color:#1E3A8A;border-radius:20px;font-weight:bold;"));
                l->addWidget(avatar);
                auto* textes = new QVBoxLayout;
                auto* ligneNom = new QHBoxLayout;
                auto* n = new QLabel(nom, carte);
                n->setStyleSheet(QStringLiteral("font-weight:bold;"));
                ligneNom->addWidget(n);
                if (estCoache(a)) {
                    auto* badge = new QLabel(QStringLiteral("Coaching"), carte);
                    badge->setStyleSheet(QStringLiteral("background:#FEF3C7;color:#92400E;border-radius:8px;padding:0 6px;font-size:10px;"));
                    ligneNom->addWidget(badge);
                }
                ligneNom->addStretch();
                textes->addLayout(ligneNom);
                const QString tel = champAbonne(a, "telephone");
                textes->addWidget(new QLabel(tel.isEmpty() ? QStringLiteral("Sans téléphone") : tel, carte));
                auto* lp = new QHBoxLayout;
                lp->addWidget(puce(QStringLiteral("Salle"), e(a, "ACCES"), carte));
                if (estCoache(a)) lp->addWidget(puce(QStringLiteral("Coaching"), e(a, "COACHING"), carte));
                if (_echeances.value(champAbonne(a, "iu")).contains(QStringLiteral("JOUR"))) lp->addWidget(puce(QStringLiteral("Jour"), e(a, "JOUR"), carte));
                lp->addStretch();
                textes->addLayout(lp);
                l->addLayout(textes, 1);
                // The button handles its own clicks, so opening the menu does not also open the
                // payment sheet of the card under it.
                l->addWidget(boutonMenu(a, carte));
                return carte;
            },
            {QStringLiteral("Nom"), QStringLiteral("Téléphone"), QStringLiteral("Profession"), QStringLiteral("Accès"), QStringLiteral("Coaching"),
             QStringLiteral("Actions")},
            [this, e, affiches](int i, QWidget* parent) -> QList<QWidget*> {
                const QVariantMap a = affiches.at(i).versMap();
                auto* nom = new QLabel(champAbonne(a, "nom"), parent);
                nom->setStyleSheet(QStringLiteral("font-weight:600;"));
                // One widget for each of the six headers above, in the same order. The table has
                // no day pass column, and a member who is not coached gets a dash so that the
                // columns stay aligned.
                return {nom, new QLabel(champAbonne(a, "telephone"), parent), new QLabel(champAbonne(a, "profession"), parent),
                        puce(QStringLiteral("Salle"), e(a, "ACCES"), parent),
                        estCoache(a) ? puce(QStringLiteral("Coaching"), e(a, "COACHING"), parent) : new QLabel(QStringLiteral("—"), parent),
                        actionsLigne(a, parent)};
            });
        _pile->setCurrentIndex(1);
    }
    // Done for the empty page as well, because the button must be on top of whichever page is
    // shown.
    placerAjouter();
}

// Puts the button 20 pixels from the right and bottom edges: in a screen of 400 by 800 it goes to
// 324, 724. raise() keeps it above the list, which would otherwise be able to cover it.
void AbonnesSalleScreen::placerAjouter()
{
    _ajouter->move(width() - _ajouter->width() - 20, height() - _ajouter->height() - 20);
    _ajouter->raise();
}

// Turns a click on a card into its payment sheet. The position is tested because Qt sends the
// release to the widget that was pressed even if the pointer has left it: dragging off the card
// cancels. The release is consumed in both cases.
bool AbonnesSalleScreen::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease && o->objectName() == QLatin1String("carteAbonne")) {
        const auto* w = static_cast<QWidget*>(o);
        if (w->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint())) _showPaiement(o->property("abonne").toMap());
        return true;
    }
    return EcranModule::eventFilter(o, e);
}

void AbonnesSalleScreen::resizeEvent(QResizeEvent* e)
{
    EcranModule::resizeEvent(e);
    placerAjouter();
}

// Opens the form for a new member (empty map) or an existing one. The returned sheet is still
// open; the saving happens later, from its button.
FeuilleAbonne* AbonnesSalleScreen::_showAbonneForm(const QVariantMap& abonne)
{
    auto* f = new FeuilleAbonne(this, abonne, _devise);
    QPointer<FeuilleAbonne> garde(f);
    QPointer<AbonnesSalleScreen> moi(this);
    // Empty for a new member. This value, and not the form's content, tells _saveAbonne() whether
    // it adds or modifies.
    const QString iu = champAbonne(abonne, "iu");
    connect(f->valider(), &QPushButton::clicked, f, [moi, garde, iu] {
        if (!moi || !garde) return;
        QString message;
        const auto v = garde->valeurs(&message);
        // A refused value leaves the sheet open with what was typed, so the user corrects only the
        // field named in the message.
        if (!v) {
            BarreMessage::afficher(moi, message, BarreMessage::orange());
            return;
        }
        garde->fermer();
        moi->_saveAbonne(*v, iu);
    });
    f->ouvrir();
    return f;
}

// The parameters are taken by value because the coroutine goes on after the caller's lambda has
// returned; references would then point to nothing.
QCoro::Task<> AbonnesSalleScreen::_saveAbonne(QVariantMap valeurs, QString iu)
{
    QPointer<AbonnesSalleScreen> moi(this);
    try {
        co_await enregistrerAbonne(_ctx, valeurs, iu);
    } catch (const SqliteErreur& e) {
        if (moi) dire(messageEchecBase(e, QStringLiteral("L'abonné n'a pas été enregistré.")), BarreMessage::rouge());
        co_return;
    } catch (const std::exception& e) {
        const QString m = QString::fromUtf8(e.what());
        if (moi) dire(QStringLiteral("Erreur : ") + m, BarreMessage::rouge());
        co_return;
    }
    if (!moi) co_return;
    dire(iu.isEmpty() ? QStringLiteral("Abonné ajouté.") : QStringLiteral("Abonné modifié."), BarreMessage::vert());
    // The list is read again instead of being patched, so the new or changed row passes through
    // the same loading and filtering as the others.
    co_await _fetch();
}

QCoro::Task<> AbonnesSalleScreen::_deleteAbonne(QVariantMap abonne)
{
    QPointer<AbonnesSalleScreen> moi(this);
    const QString objet = QStringLiteral("confirmationSuppression"), titre = QStringLiteral("Supprimer"),
                  texte = QStringLiteral("Supprimer ") + champAbonne(abonne, "nom") + QStringLiteral(" ?");
    const bool oui = co_await confirmerSuppression(this, objet, titre, texte);
    // The screen may have gone while the question was open, so a yes alone is not enough to go on.
    if (!oui || !moi) co_return;
    try {
        const QString iu = champAbonne(abonne, "iu");
        co_await supprimerAbonne(_ctx, iu);
    } catch (const SqliteErreur& e) {
        if (moi) dire(messageEchecBase(e, QStringLiteral("L'abonné n'a pas été supprimé.")), BarreMessage::rouge());
        co_return;
    } catch (const std::exception& e) {
        const QString m = QString::fromUtf8(e.what());
        if (moi) dire(QStringLiteral("Erreur : ") + m, BarreMessage::rouge());
        co_return;
    }
    if (!moi) co_return;
    dire(QStringLiteral("Abonné supprimé."), BarreMessage::vert());
    co_await _fetch();
}

// The single entry point for the menu and the table's buttons. The action is compared by its exact
// label, and an unknown one is ignored. The saving and deleting tasks are started and not awaited.
void AbonnesSalleScreen::_onAbonneAction(const QString& action, const QVariantMap& abonne)
{
    if (action == QLatin1String("Encaisser abonnement")) _showPaiement(abonne);
    else if (action == QLatin1String("Historique des paiements")) _showHistory(abonne);
    else if (action == QLatin1String("QR du membre")) _showQr(abonne);
    else if (action == QLatin1String("Modifier")) _showAbonneForm(abonne);
    else if (action == QLatin1String("Supprimer")) _deleteAbonne(abonne);
    else if (action == QStringLiteral("Tests & évolution")) {
        // The tests screen receives the whole member row. Without a navigator around this screen
        // nothing is opened.
        if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("TestsNiveauSalleScreen"), {{QStringLiteral("abonne"), abonne}}));
    }
}
}

namespace zolt {

// Read from the preferences at each call and compared without case, so "Admin" counts as well as
// "admin". An empty role is not an administrator.
bool AbonnesSalleScreen::_isAdmin() const { return prefs().texte(QStringLiteral("role")).toLower() == QLatin1String("admin"); }

FeuillePaiementSalle* AbonnesSalleScreen::_showPaiement(const QVariantMap& abonne)
{
    // The sheet gets the member's own due dates from the loaded summary, an empty set if there is
    // none, so it shows what was known at the last load.
    auto* f = new FeuillePaiementSalle(this, abonne, _echeances.value(champAbonne(abonne, "iu")), _devise);
    QPointer<FeuillePaiementSalle> garde(f);
    QPointer<AbonnesSalleScreen> moi(this);
    // Not a coroutine: the sheet closes here and takes this connection with it, so whatever waits
    // must live in the screen's own coroutine.
    connect(f->encaisser(), &QPushButton::clicked, f, [moi, garde] {
        if (!moi || !garde) return;
        QString message;
        const auto p = garde->paiement(&message);
        if (!p) {
            BarreMessage::afficher(moi, message, BarreMessage::orange());
            return;
        }
        garde->fermer();
        moi->_encaisser(*p);
    });
    f->ouvrir();
    return f;
}

QCoro::Task<> AbonnesSalleScreen::_encaisser(Paiement p)
{
    QPointer<AbonnesSalleScreen> moi(this);
    // A mobile payment has to be confirmed before it is recorded; a refusal ends here without
    // reaching _persistPaiement(). Other modes go straight to the recording.
    if (modeMobile(p.mode)) {
        const bool confirme = co_await collecterMobile(this, p);
        if (!confirme || !moi) co_return;
    }
    co_await _persistPaiement(p);
}

// The result says whether the payment was recorded, not whether the receipt was shown: it is true
// even if the screen was closed during the write, and false only when the write threw.
QCoro::Task<bool> AbonnesSalleScreen::_persistPaiement(Paiement p)
{
    QPointer<AbonnesSalleScreen> moi(this);
    // Taken before the wait, from the summary the user was looking at. It is empty when the member
    // has no date in this category.
    const QString actuelle = _echeances.value(champAbonne(p.abonne, "iu")).value(p.categorie);
    QVariantMap recu;
    try {
        recu = co_await enregistrerPaiement(_ctx, p, actuelle);
    } catch (const SqliteErreur& e) {
        if (moi) dire(messageEchecBase(e, QStringLiteral("Le paiement n'a pas été enregistré.")), BarreMessage::rouge());
        co_return false;
    } catch (const std::exception& e) {
        const QString m = QString::fromUtf8(e.what());
        if (moi) dire(QStringLiteral("Erreur d'encaissement : ") + m, BarreMessage::rouge());
        co_return false;
    }
    if (!moi) co_return true;
    dire(QStringLiteral("Paiement enregistré ✔"), BarreMessage::vert());
    // The list is reloaded before the receipt opens, so the new due date is already there when the
    // user comes back from it.
    co_await _fetch();
    if (!moi) co_return true;
    if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("ImprimerAbonnementSalle"), {{QStringLiteral("recu"), recu}}));
    co_return true;
}

FeuilleHistoriqueSalle* AbonnesSalleScreen::_showHistory(const QVariantMap& abonne)
{
    // The administrator right is passed in when the sheet opens; _deletePaiement() tests it again
    // at the time of the action.
    auto* f = new FeuilleHistoriqueSalle(this, abonne, _isAdmin());
    QPointer<FeuilleHistoriqueSalle> garde(f);
    QPointer<AbonnesSalleScreen> moi(this);
    connect(f, &FeuilleHistoriqueSalle::reimprimer, this, [this, abonne](const QVariantMap& p) { _reimprimer(p, abonne); });
    connect(f, &FeuilleHistoriqueSalle::supprimer, this, [this, garde, abonne](const QVariantMap& p) { _deletePaiement(p, garde, abonne); });
    f->ouvrir();
    // The lambda captures nothing and receives its data as parameters: these are copied into the
    // coroutine, while captures would die with the temporary lambda at the first wait. It depends
    // on the sheet alone, so it can finish after the screen has gone.
    [](QPointer<FeuilleHistoriqueSalle> garde, ContexteSalle c, QString iu) -> QCoro::Task<> {
        try {
            const QVariantList l = co_await chargerPaiements(c, iu);
            if (garde) garde->remplir(l);
        } catch (const std::exception&) {
            // The sheet keeps its loading line.
        }
    }(garde, _ctx, champAbonne(abonne, "iu"));
    return f;
}

QCoro::Task<> AbonnesSalleScreen::_deletePaiement(QVariantMap paiement, QPointer<FeuilleHistoriqueSalle> feuille, QVariantMap abonne)
{
    // The rule is enforced here and not only by what the sheet offers, before the user is asked
    // anything.
    if (!_isAdmin()) co_return;
    QPointer<AbonnesSalleScreen> moi(this);
    const QString objet = QStringLiteral("confirmationPaiement"), titre = QStringLiteral("Supprimer ce paiement"),
                  texte = QStringLiteral("Le paiement et l'encaissement associé seront annulés. Continuer ?");
    const bool oui = co_await confirmerSuppression(this, objet, titre, texte);
    if (!oui || !moi) co_return;
    try {
        co_await annulerPaiement(_ctx, paiement);
    } catch (const SqliteErreur& e) {
        if (moi) dire(messageEchecBase(e, QStringLiteral("Le paiement n'a pas été supprimé.")), BarreMessage::rouge());
        co_return;
    } catch (const std::exception& e) {
        const QString m = QString::fromUtf8(e.what());
        if (moi) dire(QStringLiteral("Erreur : ") + m, BarreMessage::rouge());
        co_return;
    }
    if (!moi) co_return;
    // The payment is already cancelled at this point, so a failed reading of the history is
    // ignored: the sheet keeps its old lines, and the success message is still shown below. The
    // sheet may also have been closed meanwhile, hence its own test.
    try {
        const QString iu = champAbonne(abonne, "iu");
        const QVariantList l = co_await chargerPaiements(_ctx, iu);
        if (feuille) feuille->remplir(l);
    } catch (const std::exception&) {
    }
    if (!moi) co_return;
    // A removed payment can move a due date back, so the chips are refreshed; _loadEcheances()
    // redraws them itself here unless a load is running.
    co_await _loadEcheances();
    if (moi) dire(QStringLiteral("Paiement supprimé."), BarreMessage::vert());
}

void AbonnesSalleScreen::_reimprimer(const QVariantMap& paiement, const QVariantMap& abonne)
{
    // The receipt is rebuilt from the stored payment and the member, then goes to the same
    // printing screen as a new payment. Nothing is recorded again by this method.
    const QVariantMap recu = recuDePaiement(paiement, abonne, prefs().texte(QStringLiteral("nom")));
    if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("ImprimerAbonnementSalle"), {{QStringLiteral("recu"), recu}}));
}

QDialog* AbonnesSalleScreen::_showQr(const QVariantMap& abonne)
{
    const QString nom = champAbonne(abonne, "nom"), valeur = salle::valeurQr(abonne);
    QDialog* d = salle::dialogueQr(this, QStringLiteral("dialogueQrAbonne"), nom, valeur, 210,
                                   QStringLiteral("QR personnel — à scanner à l'accueil (modèle A)."));
    auto* pdf = new QPushButton(QStringLiteral("PDF / Partager"), d);
    pdf->setObjectName(QStringLiteral("PDF / Partager"));
    poserIcone(pdf, QStringLiteral("picture_as_pdf"));
    // The dialog built by dialogueQr() must contain a widget named "boutonsQr" that has a layout;
    // renaming it there breaks this line.
    d->findChild<QWidget*>(QStringLiteral("boutonsQr"))->layout()->addWidget(pdf);
    QPointer<AbonnesSalleScreen> moi(this);
    connect(pdf, &QPushButton::clicked, d, [d, moi, valeur, nom] {
        // The dialog closes first, so that the PDF is offered over the screen and not over a
        // dialog on its way out.
        d->accept();
        if (moi) moi->_shareQrPdf(valeur, nom);
    });
    d->setModal(true);
    // open() returns at once, without an event loop of its own, so the caller gets the dialog
    // while it is still shown.
    d->open();
    return d;
}

QCoro::Task<> AbonnesSalleScreen::_shareQrPdf(QString valeur, QString nom)
{
    const QByteArray pdf = salle::feuilleQrAbonne(salle::EnteteSalle::lire(), nom, valeur);
    const QString prefixe = QStringLiteral("qr_abonne");
    // Nothing of the screen is used after this wait, so no QPointer is kept; a line added below
    // that touches a member would need one.
    co_await proposerRapportPdf(this, pdf, prefixe);
}

FeuilleBas* AbonnesSalleScreen::_chooseReport()
{
    auto* f = new FeuilleBas(this, 0.45, QStringLiteral("choixRapport"));
    QListWidget* l = f->listeTitree(QStringLiteral("Quel rapport générer ?"), QStringLiteral("rapportsSalle"));
    struct Entree {
        const char* genre;
        QString titre, sousTitre, icone, couleur;
    };
    // The first value of each entry is the key given to _generateReport(), which also uses it in
    // the file name; the titles are only for display and can change freely.
    const QList<Entree> entrees{{"actifs", QStringLiteral("Abonnés actifs"), {}, QStringLiteral("verified_user"), QStringLiteral("#16A34A")},
                                {"expires", QStringLiteral("Abonnements expirés"), {}, QStringLiteral("cancel"), QStringLiteral("#DC2626")},
                                {"bientot", QStringLiteral("Expirent dans moins de 3 jours"), QStringLiteral("Accès salle ou coaching"),
                                 QStringLiteral("hourglass_bottom"), QStringLiteral("#D97706")}};
    for (const Entree& e : entrees) {
        auto* it = new QListWidgetItem(icone(e.icone, QColor(e.couleur)), e.sousTitre.isEmpty() ? e.titre : e.titre + QLatin1Char('\n') + e.sousTitre, l);
        it->setData(Qt::UserRole, QString::fromLatin1(e.genre));
        // Gives assistive tools the title alone, without the line break and subtitle that the
        // visible text may hold.
        it->setData(Qt::AccessibleTextRole, e.titre);
    }
    QPointer<AbonnesSalleScreen> moi(this);
    connect(l, &QListWidget::itemClicked, f, [f, moi](QListWidgetItem* it) {
        // Copied before the sheet closes, because the item belongs to the list inside the sheet.
        const QString genre = it->data(Qt::UserRole).toString();
        f->fermer();
        if (moi) moi->_generateReport(genre);
    });
    f->ouvrir();
    return f;
}

// Builds the report from the members and dates in memory, without a database read, so it reflects
// the last load.
QCoro::Task<> AbonnesSalleScreen::_generateReport(QString genre)
{
    // Every loaded member counts, whatever the search or the coached-only view shows.
    const salle::RapportSalle r = salle::rapportAbonnes(genre, _charges, _echeances, Horloge::maintenant().date());
    // An empty report stops here with a message, so no PDF without lines is offered.
    if (r.lignes.isEmpty()) {
        dire(QStringLiteral("Aucune donnée pour ce rapport."), BarreMessage::orange());
        co_return;
    }
    const QByteArray pdf = salle::documentRapport(salle::EnteteSalle::lire(), r, Horloge::maintenant().date());
    // The key becomes part of the prefix: "actifs" gives "salle_actifs".
    const QString prefixe = QStringLiteral("salle_") + genre;
    co_await proposerRapportPdf(this, pdf, prefixe);
}
}
