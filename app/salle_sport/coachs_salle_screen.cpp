/*
 * Shows the coaches of a gym branch in two tabs, the register and the attendance, with an entry
 * sheet, QR codes and PDF reports. _charges holds the whole loaded list and _affiches the part the
 * search keeps: loading fills the first, _applyFilter derives the second and afficher draws it. A
 * save or deletion that succeeds loads the list again instead of patching it. Attendance is left
 * to a PanneauPresences, which reads _charges through a callback. The screen can be closed while a
 * coroutine waits, so each one that touches the screen after waiting first checks a QPointer to
 * it.
 */
#include "salle_sport/coachs_salle_screen.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/liste_adaptative.h"
#include "components/logo.h"
#include "ecrans_secteur/dialogues_secteur.h"
#include "impression/options_rapport.h"
#include "plateforme/horloge.h"
#include "salle_sport/coachs_salle.h"
#include "salle_sport/presences_salle.h"
#include <QToolButton>
#include "salle_sport/rapports_abonnes_salle.h"
#include "salle_sport/rapports_coachs_salle.h"
#include "salle_sport/ui_salle.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <functional>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zolt {

using namespace salle;

namespace {
// An absent key gives an empty text, so callers treat missing and empty fields alike.
QString champCoach(const QVariantMap& c, const char* cle) { return c.value(QString::fromLatin1(cle)).toString(); }

// A "PDF / Partager" button beside "Fermer" that closes the QR dialog first.
void ajouterBoutonPdf(QDialog* d, std::function<void()> partager)
{
    auto* pdf = new QPushButton(QStringLiteral("PDF / Partager"), d);
    pdf->setObjectName(QStringLiteral("PDF / Partager"));
    poserIcone(pdf, QStringLiteral("picture_as_pdf"));
    // The dialog must already own a widget named boutonsQr that has a layout, since the button is
    // added to it.
    d->findChild<QWidget*>(QStringLiteral("boutonsQr"))->layout()->addWidget(pdf);
    // The dialog is the connection's context, so the link ends with it. It is accepted before the
    // callback runs, so that sharing does not start under an open modal dialog.
    QObject::connect(pdf, &QPushButton::clicked, d, [d, partager] {
        d->accept();
        partager();
    });
}
}

// One sheet serves both creation and editing: an empty coach map means a new one. The fields are
// built first, then filled from the coach, and the visibility of the precision field is settled
// last.
FeuilleCoach::FeuilleCoach(QWidget* ecran, const QVariantMap& coach, const QString& deviseParDefaut)
    : FeuilleBas(ecran, 0.85, QStringLiteral("FeuilleCoach"))
{
    const bool edition = !coach.isEmpty();
    auto* l = new QVBoxLayout(panneau());
    auto* titre = new QLabel(edition ? QStringLiteral("Modifier le coach") : QStringLiteral("Nouveau coach"), panneau());
    titre->setObjectName(QStringLiteral("titreFeuille"));
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    l->addWidget(titre);
    auto* form = new QFormLayout;
    _nom = champFormulaire(panneau(), QStringLiteral("Nom complet *"));
    form->addRow(QStringLiteral("Nom complet *"), _nom);
    _tel = champFormulaire(panneau(), QStringLiteral("Téléphone"));
    // The hint only steers on-screen keyboards; it does not check what is typed.
    _tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    form->addRow(QStringLiteral("Téléphone"), _tel);
    auto* ligne = new QHBoxLayout;
    _sexe = choixSexe(panneau());
    _embauche = new QDateEdit(panneau());
    _embauche->setObjectName(QStringLiteral("Embauché le"));
    _embauche->setAccessibleName(QStringLiteral("Embauché le"));
    _embauche->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    _embauche->setCalendarPopup(true);
    // The editor keeps its value within these two days, whatever date it is given below.
    _embauche->setDateRange(QDate(2010, 1, 1), QDate(2100, 1, 1));
    ligne->addWidget(_sexe, 1);
    ligne->addWidget(new QLabel(QStringLiteral("Embauché le"), panneau()));
    ligne->addWidget(_embauche, 1);
    form->addRow(QStringLiteral("Sexe"), ligne);
    _specialite = new QComboBox(panneau());
    _specialite->setObjectName(QStringLiteral("Spécialité"));
    _specialite->setAccessibleName(QStringLiteral("Spécialité"));
    // The blank first entry stands for no speciality. It is saved as an empty text, and it is why
    // a real match further down has an index above 0.
    _specialite->addItem(QString());
    _specialite->addItems(specialites());
    form->addRow(QStringLiteral("Spécialité"), _specialite);
    _precision = champFormulaire(panneau(), QStringLiteral("Préciser la spécialité"));
    // Kept as a member because it has to be hidden and shown together with its field.
    _lPrecision = new QLabel(QStringLiteral("Préciser la spécialité"), panneau());
    form->addRow(_lPrecision, _precision);
    _adresse = champFormulaire(panneau(), QStringLiteral("Adresse"));
    form->addRow(QStringLiteral("Adresse"), _adresse);
    auto* ligneSalaire = new QHBoxLayout;
    _salaire = champFormulaire(panneau(), QStringLiteral("Salaire mensuel"));
    _salaire->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _devise = choixDevise(panneau());
    ligneSalaire->addWidget(_salaire, 2);
    ligneSalaire->addWidget(new QLabel(QStringLiteral("Devise"), panneau()));
    ligneSalaire->addWidget(_devise, 1);
    form->addRow(QStringLiteral("Salaire mensuel"), ligneSalaire);
    _actif = new QCheckBox(QStringLiteral("Coach actif"), panneau());
    _actif->setObjectName(QStringLiteral("Coach actif"));
    form->addRow(QString(), _actif);
    l->addLayout(form);
    // Nothing is connected here: _showCoachForm handles the click, as it owns the messages and the
    // save.
    _valider = new QPushButton(edition ? QStringLiteral("Enregistrer") : QStringLiteral("Ajouter"), panneau());
    _valider->setObjectName(QStringLiteral("validerCoach"));
    _valider->setMinimumHeight(40);
    l->addWidget(_valider);
    l->addStretch();

    // The free text field is only of use when "Autre" is chosen, so it and its label follow the
    // choice.
    const auto montrer = [this] {
        const bool autre = _specialite->currentText() == QLatin1String("Autre");
        _precision->setVisible(autre);
        _lPrecision->setVisible(autre);
    };
    connect(_specialite, &QComboBox::currentIndexChanged, this, montrer);
    // A coach's own currency wins over the default, so editing a salary does not silently change
    // its currency.
    const QString devise = edition && !champCoach(coach, "devise").isEmpty() ? champCoach(coach, "devise") : deviseParDefaut;
    // findText returns -1 for a currency that is not offered, and qMax turns that into 0, the
    // first entry.
    _devise->setCurrentIndex(qMax(0, _devise->findText(devise)));
    const QDate embauche = QDate::fromString(champCoach(coach, "date_embauche"), QStringLiteral("yyyy-MM-dd"));
    // A missing or unreadable hire date falls back to today by the application's clock.
    _embauche->setDate(embauche.isValid() ? embauche : Horloge::maintenant().date());
    // A new coach starts active; an existing one follows the same rule as the list.
    _actif->setChecked(!edition || coachActif(coach));
    if (edition) {
        _nom->setText(champCoach(coach, "nom"));
        _tel->setText(champCoach(coach, "telephone"));
        // Counts on choixSexe putting "F" at index 1. Every other stored value, an empty one
        // included, selects index 0.
        _sexe->setCurrentIndex(champCoach(coach, "sexe") == QLatin1String("F") ? 1 : 0);
        _adresse->setText(champCoach(coach, "adresse"));
        const QString spe = champCoach(coach, "specialite");
        if (!spe.isEmpty()) {
            // A listed speciality is selected directly. One typed by hand, say "Zumba", gives -1
            // and goes to the other branch, where "Autre" is selected and the text is put back in
            // the precision field.
            const int i = _specialite->findText(spe);
            if (i > 0) _specialite->setCurrentIndex(i);
            else {
                // "Autre" is reached as the last entry: the blank and the twelve specialities make
                // 13 entries, so index 12.
                _specialite->setCurrentIndex(_specialite->count() - 1);
                _precision->setText(spe);
            }
        }
        // The salary is shown formatted and read back by lireSaisieMontant on saving, even when
        // untouched, so the two formats must stay compatible.
        _salaire->setText(montantAffiche(SalleSportApi::nombre(coach.value(QStringLiteral("montant_salaire")))));
    }
    // Called once by hand, because a new coach leaves the combo box at index 0 and no change
    // signal is sent.
    montrer();
    _nom->setFocus();
}

// Checks the entries and returns them under the column names that tableCoachs lists as editable.
// On a refused entry it returns nothing and writes the reason to message, which must not be null;
// on success message is left as it was.
std::optional<QVariantMap> FeuilleCoach::valeurs(QString* message) const
{
    // A name made only of spaces is refused like an empty one.
    if (_nom->text().trimmed().isEmpty()) {
        *message = QStringLiteral("Le nom est obligatoire.");
        return std::nullopt;
    }
    const bool autre = _specialite->currentText() == QLatin1String("Autre");
    // The salary is money of the chosen currency; an empty field is no salary (0).
    const nombres::Saisie salaire = nombres::lireSaisieMontant(_salaire->text(), _devise->currentText(), {.videVautZero = true});
    // The reader supplies its own wording for an amount it refuses, and that wording is passed on
    // unchanged.
    if (!salaire) {
        *message = salaire.erreur;
        return std::nullopt;
    }
    // With "Autre" chosen, the typed precision is stored in place of the word "Autre"; if the
    // precision is blank, the speciality is stored empty. These texts are the ones the constructor
    // reads back when the coach is edited.
    return QVariantMap{{"nom", _nom->text().trimmed()},
                       {"telephone", _tel->text().trimmed()},
                       {"sexe", _sexe->currentData().toString()},
                       {"adresse", _adresse->text().trimmed()},
                       {"specialite", autre ? _precision->text().trimmed() : _specialite->currentText()},
                       {"date_embauche", _embauche->date().toString(QStringLiteral("yyyy-MM-dd"))},
                       {"actif", _actif->isChecked() ? QStringLiteral("oui") : QStringLiteral("non")},
                       {"montant_salaire", salaire.valeur},
                       {"devise", _devise->currentText()}};
}

// Builds the title bar actions and both tabs, then starts the two loads without waiting for them.
// The widgets have to exist first, as the loads draw into them.
CoachsSalleScreen::CoachsSalleScreen(QWidget* parent) : EcranModule(QStringLiteral("CoachsSalleScreen"), QStringLiteral("Coachs"), parent)
{
    // The merchant, branch and mode are read once and serve the loads and writes of this screen; a
    // later change of context is not seen until the screen is opened again.
    _c = ContexteSalle::lire();
    _devise = prefs().texte(QStringLiteral("devise"));
    // Used as the default currency of the entry sheet when no preference is set.
    if (_devise.isEmpty()) _devise = QStringLiteral("FC");
    auto* qr = new QToolButton(this);
    // The object name is used again for the accessible name and the tooltip, so the three cannot
    // drift apart.
    qr->setObjectName(QStringLiteral("QR de pointage (smartphone)"));
    qr->setAccessibleName(qr->objectName());
    qr->setToolTip(qr->objectName());
    qr->setAutoRaise(true);
    poserIcone(qr, QStringLiteral("qr_code_2"), Qt::white);
    connect(qr, &QToolButton::clicked, this, &CoachsSalleScreen::_showCoachWebQr);
    ajouterAction(qr);
    auto* rapports = new QToolButton(this);
    rapports->setObjectName(QStringLiteral("Rapports"));
    rapports->setAccessibleName(rapports->objectName());
    rapports->setToolTip(rapports->objectName());
    rapports->setAutoRaise(true);
    poserIcone(rapports, QStringLiteral("picture_as_pdf"), Qt::white);
    auto* menu = new QMenu(rapports);
    menu->setObjectName(QStringLiteral("menuRapports"));
    connect(menu->addAction(QStringLiteral("Liste des coachs")), &QAction::triggered, this, &CoachsSalleScreen::_reportCoachs);
    connect(menu->addAction(QStringLiteral("Présences des coachs (période)")), &QAction::triggered, this, &CoachsSalleScreen::_reportPresencesCoach);
    rapports->setMenu(menu);
    ouvrirMenuAuClic(rapports);
    ajouterAction(rapports);
    ajouterAction(new Logo(32, this));
    // A spacer at the head of the base layout would share the height with the tabs. takeAt hands
    // the item over to the caller, hence the delete.
    if (corps()->count() > 0 && corps()->itemAt(0)->spacerItem()) delete corps()->takeAt(0);
    _onglets = new QTabWidget(this);
    _onglets->setObjectName(QStringLiteral("ongletsCoachs"));
    corps()->addWidget(_onglets, 1);

    auto* pageCoachs = new QWidget(_onglets);
    auto* lc = new QVBoxLayout(pageCoachs);
    _recherche = champFormulaire(pageCoachs, QStringLiteral("rechercheCoachs"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher (nom, téléphone, spécialité)"));
    _recherche->setAccessibleName(_recherche->placeholderText());
    effacementNomme(_recherche, QStringLiteral("Effacer la recherche"));
    // Typing filters the list already in memory; nothing is read again from the database or the
    // server.
    connect(_recherche, &QLineEdit::textChanged, this, &CoachsSalleScreen::_applyFilter);
    lc->addWidget(_recherche);
    // afficher draws through this frame, so it must be set before the first call to it.
    _cadre = cadreListe(this, lc, 820, QStringLiteral("videCoachs"), QStringLiteral("listeCoachs"));
    auto* ajouter = new QPushButton(QStringLiteral("Nouveau coach"), pageCoachs);
    ajouter->setObjectName(QStringLiteral("Nouveau coach"));
    poserIcone(ajouter, QStringLiteral("person_add"));
    // Called without a coach, which opens the sheet for a new one.
    connect(ajouter, &QPushButton::clicked, this, [this] { _showCoachForm(); });
    lc->addWidget(ajouter, 0, Qt::AlignRight);
    _onglets->addTab(pageCoachs, icone(QStringLiteral("sports")), QStringLiteral("Coachs"));

    auto* pagePresences = new QWidget(_onglets);
    auto* lp = new QVBoxLayout(pagePresences);
    auto* aide = new QFrame(pagePresences);
    aide->setObjectName(QStringLiteral("aidePointageCoach"));
    aide->setStyleSheet(QStringLiteral("QFrame#aidePointageCoach{background:#EFF6FF;border-radius:6px;} QLabel{color:#1E3A8A;}"));
    auto* ha = new QHBoxLayout(aide);
    auto* texteAide = new QLabel(QStringLiteral("Scan du QR coach, QR salle (smartphone) ou pointage manuel."), aide);
    texteAide->setWordWrap(true);
    ha->addWidget(texteAide, 1);
    auto* qrSalle = new QPushButton(QStringLiteral("QR salle"), aide);
    qrSalle->setObjectName(QStringLiteral("QR salle"));
    poserIcone(qrSalle, QStringLiteral("qr_code_2"));
    connect(qrSalle, &QPushButton::clicked, this, &CoachsSalleScreen::_showCoachWebQr);
    ha->addWidget(qrSalle);
    auto* manuel = new QPushButton(QStringLiteral("Manuel"), aide);
    manuel->setObjectName(QStringLiteral("Manuel"));
    poserIcone(manuel, QStringLiteral("how_to_reg"));
    connect(manuel, &QPushButton::clicked, this, [this] { _manualCheckin(); });
    ha->addWidget(manuel);
    lp->addWidget(aide);
    // The attendance panel is driven by this configuration: the table it works on, its wording and
    // the source recorded for a scan.
    ConfigPresences config;
    config.table = pointageCoachs();
    config.nomParDefaut = QStringLiteral("Coach");
    config.videJour = QStringLiteral("Aucune présence coach ce jour.");
    config.titreFeuille = QStringLiteral("Pointer un coach");
    config.videFeuille = QStringLiteral("Aucun coach.");
    config.sourceScan = QStringLiteral("qr_coach");
    config.aucunQr = QStringLiteral("Aucun coach ne correspond à ce QR.");
    // The line under a coach's name is the speciality, or the telephone when there is none.
    config.sousTitre = [](const QVariantMap& c) {
        const QString spe = champCoach(c, "specialite");
        return spe.isEmpty() ? champCoach(c, "telephone") : spe;
    };
    // The panel gets a function rather than a copy of the list, so it sees the coaches of the
    // latest load. It reads _charges and not _affiches: a search typed in the first tab must not
    // hide coaches from the attendance tab.
    _presences = new PanneauPresences(config, _c, [this] { return _charges; }, this);
    lp->addWidget(_presences, 1);
    auto* scanner = new QPushButton(QStringLiteral("Scanner un coach"), pagePresences);
    scanner->setObjectName(QStringLiteral("Scanner un coach"));
    scanner->setMinimumHeight(40);
    poserIcone(scanner, QStringLiteral("qr_code_scanner"));
    connect(scanner, &QPushButton::clicked, this, &CoachsSalleScreen::_scanCoach);
    lp->addWidget(scanner, 0, Qt::AlignRight);
    _onglets->addTab(pagePresences, icone(QStringLiteral("fact_check")), QStringLiteral("Présences"));

    afficher();
    // QCoro tasks start at once and run on when the returned task is dropped, so both loads go
    // ahead side by side. Each has to report its own errors, since nobody awaits it here.
    _fetchCoachs();
    _loadPresences();
}

// Shows a message on this screen, or drops it when ecranToujoursAffiche answers no, as may happen
// at the end of a long wait.
void CoachsSalleScreen::dire(const QString& m, const QColor& couleur)
{
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, m, couleur);
}

// Loads the register again and redraws. The outcome is kept in locals while waiting and reaches
// the members only once the screen is known to be alive.
QCoro::Task<> CoachsSalleScreen::_fetchCoachs()
{
    QPointer<CoachsSalleScreen> moi(this);
    TacheEnCours o(this, &_enCours);
    _chargement = true;
    // Draws the loading state before the first wait.
    afficher();
    QString erreur;
    QVariantList lignes;
    try {
        lignes = co_await chargerCoachs(_c);
    } catch (const SqliteErreur& e) {
        // Database errors get their wording from messageEchecBase; other exceptions, in the next
        // handler, show their own text.
        erreur = messageEchecBase(e, QStringLiteral("Les coachs n'ont pas pu être chargés."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur de chargement : ") + QString::fromUtf8(e.what());
    }
    // Must come before any member is touched: the screen may have been destroyed during the wait.
    if (!moi) co_return;
    _chargement = false;
    // A failed load keeps the coaches already shown; a successful one replaces them, even with an
    // empty list.
    if (erreur.isEmpty()) _charges = lignes;
    else dire(erreur, BarreMessage::rouge());
    // Filters with the search text as it is now, which may have been typed during the load.
    _applyFilter();
}

// Always starts from the full list, so shortening the query brings back coaches hidden before.
void CoachsSalleScreen::_applyFilter()
{
    _affiches = filtrerCoachs(_charges, _recherche->text());
    afficher();
}

// Draws _affiches as cards or as table rows; the list widget gets one builder for each form and
// calls it with a row index.
void CoachsSalleScreen::afficher()
{
    // Nothing is left to draw when the frame answers false, having been told of the loading and
    // empty states.
    if (!_cadre.montrer(_chargement, _affiches.isEmpty(), QStringLiteral("Aucun coach enregistré."))) return;
    // The builders hold their own copy of the rows. The row count and the indexes therefore keep
    // agreeing even if _affiches changes before a builder is called; Qt shares the data, so the
    // copy is cheap.
    const QVariantList lignes = _affiches;
    // The builders reach the screen through this pointer and leave out its buttons if it is gone.
    QPointer<CoachsSalleScreen> moi(this);
    _cadre.liste->remplir(
        int(lignes.size()),
        [lignes, moi](int i, QWidget* parent) -> QWidget* {
            const QVariantMap c = lignes.at(i).toMap();
            auto* carte = new QFrame(parent);
            carte->setObjectName(QStringLiteral("carteCoach"));
            carte->setAccessibleName(champCoach(c, "nom"));
            auto* h = new QHBoxLayout(carte);
            const QString nom = champCoach(c, "nom");
            // The badge shows the first letter in capitals, "M" for "marie", and a question mark
            // for an empty name.
            auto* badge = new QLabel(nom.isEmpty() ? QStringLiteral("?") : nom.left(1).toUpper(), carte);
            badge->setFixedSize(36, 36);
            badge->setAlignment(Qt::AlignCenter);
            // The radius is half of the 36 pixel side, which makes the badge a circle.
            badge->setStyleSheet(QStringLiteral("background:#DBEAFE;border-radius:18px;font-weight:bold;"));
            h->addWidget(badge);
            auto* v = new QVBoxLayout;
            // The label may carry markup for the inactive mark, so the name is escaped: a "<" in
            // it must not be read as a tag.
            auto* t = new QLabel(nom.toHtmlEscaped() + (coachActif(c) ? QString() : QStringLiteral(" <small style='color:#6B7280'>Inactif</small>")), carte);
            v->addWidget(t);
            // The speciality line is left out when empty, whereas a missing telephone is stated in
            // words just below.
            if (!champCoach(c, "specialite").isEmpty()) v->addWidget(new QLabel(champCoach(c, "specialite"), carte));
            v->addWidget(new QLabel(champCoach(c, "telephone").isEmpty() ? QStringLiteral("Sans téléphone") : champCoach(c, "telephone"), carte));
            h->addLayout(v, 1);
            if (moi) h->addWidget(moi->boutonsCoach(c, carte));
            return carte;
        },
        {QStringLiteral("Nom"), QStringLiteral("Téléphone"), QStringLiteral("Spécialité"), QStringLiteral("Sexe"), QStringLiteral("Embauché le"),
         QStringLiteral("Statut"), QStringLiteral("Actions")},
        [lignes, moi](int i, QWidget* parent) {
            const QVariantMap c = lignes.at(i).toMap();
            auto* statut = new QLabel(coachActif(c) ? QStringLiteral("Actif") : QStringLiteral("Inactif"), parent);
            statut->setObjectName(QStringLiteral("statutCoach"));
            statut->setStyleSheet(coachActif(c) ? QStringLiteral("color:#16A34A;") : QStringLiteral("color:#6B7280;"));
            // The widgets must follow the order of the seven column headings above. Any sex other
            // than "F" shows as "M", in line with the entry sheet, which selects index 0 for it.
            QList<QWidget*> l{new QLabel(champCoach(c, "nom"), parent), new QLabel(champCoach(c, "telephone"), parent),
                              new QLabel(champCoach(c, "specialite"), parent),
                              new QLabel(champCoach(c, "sexe") == QLatin1String("F") ? QStringLiteral("F") : QStringLiteral("M"), parent),
                              new QLabel(champCoach(c, "date_embauche"), parent), statut};
            // An empty widget stands in for the buttons when the screen is gone, so the row still
            // has seven cells.
            l << (moi ? moi->boutonsCoach(c, parent) : new QWidget(parent));
            return l;
        });
}

// Builds the four action buttons of one coach, for the card and for the table row alike.
QWidget* CoachsSalleScreen::boutonsCoach(const QVariantMap& coach, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    const QString nom = champCoach(coach, "nom");
    // The text is at once the label, the object name and the key that the click handler compares.
    // Renaming an action here means changing the comparison below as well.
    for (const QString& action : {QStringLiteral("Pointer"), QStringLiteral("QR"), QStringLiteral("Modifier"), QStringLiteral("Supprimer")}) {
        auto* b = new QPushButton(action, w);
        b->setObjectName(action);
        // The coach's name is added so that a screen reader can tell the rows apart, for instance
        // "Modifier Awa".
        b->setAccessibleName(action + QLatin1Char(' ') + nom);
        // The coach is captured by copy, so the button keeps working on its own row after the list
        // is reloaded. The last branch deletes: a new action needs its own test before it, or it
        // would end up there.
        connect(b, &QPushButton::clicked, this, [this, action, coach] {
            if (action == QLatin1String("Pointer")) _addPresence(coach, QStringLiteral("manuel"));
            else if (action == QLatin1String("QR")) _showQr(coach);
            else if (action == QLatin1String("Modifier")) _showCoachForm(coach);
            else _deleteCoach(coach);
        });
        l->addWidget(b);
    }
    return w;
}

// Opens the entry sheet, empty or filled with the given coach, and returns it without waiting for
// the user.
FeuilleCoach* CoachsSalleScreen::_showCoachForm(const QVariantMap& edit)
{
    auto* f = new FeuilleCoach(this, edit, _devise);
    QPointer<FeuilleCoach> garde(f);
    QPointer<CoachsSalleScreen> moi(this);
    // Empty for a new coach. This key alone decides later between adding and modifying, both in
    // the write and in the messages.
    const QString iu = champCoach(edit, "iu");
    // The sheet is the connection's context and both pointers are guarded, so a late click on a
    // closed sheet or screen does nothing.
    connect(f->valider(), &QPushButton::clicked, f, [moi, garde, iu] {
        if (!moi || !garde) return;
        QString message;
        const auto v = garde->valeurs(&message);
        if (!v) {
            // The sheet stays open on a refused entry, so what was typed is kept for correction.
            moi->dire(message, BarreMessage::orange());
            return;
        }
        // The values have already been read into v, so the sheet can close before the save starts.
        // The result of the save is then told on the screen.
        garde->fermer();
        moi->_saveCoach(*v, iu);
    });
    f->ouvrir();
    return f;
}

// Writes the coach, then reloads the list. The arguments are taken by value because the click
// handler that supplies them returns while the write is still waiting.
QCoro::Task<> CoachsSalleScreen::_saveCoach(QVariantMap valeurs, QString iu)
{
    QPointer<CoachsSalleScreen> moi(this);
    TacheEnCours o(this, &_enCours);
    QString erreur;
    try {
        co_await enregistrerCoach(_c, valeurs, iu);
    } catch (const SqliteErreur& e) {
        // The wording follows the key: an empty one was an addition, any other a change.
        erreur = messageEchecBase(e, iu.isEmpty() ? QStringLiteral("Le coach n'a pas été ajouté.") : QStringLiteral("Le coach n'a pas été modifié."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur : ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        dire(erreur, BarreMessage::rouge());
        co_return;
    }
    dire(iu.isEmpty() ? QStringLiteral("Coach ajouté.") : QStringLiteral("Coach modifié."), BarreMessage::vert());
    // Reading the list again shows the key and flags given during the write and puts the coach in
    // the right place by name.
    co_await _fetchCoachs();
}

// Asks for confirmation, marks the coach deleted and reloads the list. The coach is taken by
// value, as the button that holds the original may be rebuilt while the question is open.
QCoro::Task<> CoachsSalleScreen::_deleteCoach(QVariantMap coach)
{
    QPointer<CoachsSalleScreen> moi(this);
    TacheEnCours o(this, &_enCours);
    // Named before the co_await rather than built inside it, for the g++ 12 reason noted in
    // accueil_salle_sport.cpp.
    const QString objet = QStringLiteral("confirmationSuppression"), titre = QStringLiteral("Supprimer"),
                  texte = QStringLiteral("Supprimer le coach ") + champCoach(coach, "nom") + QStringLiteral(" ?");
    const bool oui = co_await confirmerSuppression(this, objet, titre, texte);
    // A refusal ends here without a message, and so does a screen closed while the question was
    // open.
    if (!oui || !moi) co_return;
    QString erreur;
    try {
        const QString iu = champCoach(coach, "iu");
        co_await supprimerCoach(_c, iu);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Le coach n'a pas été supprimé."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur : ") + QString::fromUtf8(e.what());
    }
    // Checked a second time because the deletion is a new wait.
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        dire(erreur, BarreMessage::rouge());
        co_return;
    }
    dire(QStringLiteral("Coach supprimé."), BarreMessage::vert());
    co_await _fetchCoachs();
}

// Shows the coach's personal QR code, the one scanned at the gym to record attendance, with a
// button to share it as a PDF.
QDialog* CoachsSalleScreen::_showQr(const QVariantMap& coach)
{
    const QString nom = champCoach(coach, "nom"), valeur = valeurQr(coach);
    QDialog* d = dialogueQr(this, QStringLiteral("dialogueQrCoach"), nom, valeur, 210, QStringLiteral("QR du coach — à scanner pour enregistrer sa présence."));
    // The value and name are copied into the callback because it runs later, after this method has
    // returned.
    ajouterBoutonPdf(d, [moi = QPointer<CoachsSalleScreen>(this), valeur, nom] {
        if (moi) moi->_shareQrPdf(valeur, nom);
    });
    d->setModal(true);
    // open returns at once, unlike exec, so the caller receives the dialog while it is still
    // shown.
    d->open();
    return d;
}

// This and the next four methods pass straight on to the panel, which holds the attendance state.
// The source tells how the attendance was taken: the button of a coach's row passes "manuel".
QCoro::Task<> CoachsSalleScreen::_addPresence(QVariantMap coach, QString source) { return _presences->pointer(coach, source); }

QCoro::Task<> CoachsSalleScreen::_loadPresences() { return _presences->charger(); }

QCoro::Task<> CoachsSalleScreen::_pickDate() { return _presences->choisirJour(); }

FeuilleBas* CoachsSalleScreen::_manualCheckin() { return _presences->pointageManuel(); }

QCoro::Task<> CoachsSalleScreen::_scanCoach() { return _presences->scanner(); }

// Shows the QR code that coaches scan with their own phone. The address in it needs the check-in
// key of the branch, which has to be obtained first.
QCoro::Task<> CoachsSalleScreen::_showCoachWebQr()
{
    QPointer<CoachsSalleScreen> moi(this);
    const ContexteSalle c = _c;
    const std::optional<QByteArray> cle = co_await pointage::cle(c);
    if (!moi) co_return;
    // Without the key no usable address can be built, so the dialog is not opened at all.
    if (!cle) {
        dire(QStringLiteral("Clé de pointage indisponible : vérifiez la connexion."), BarreMessage::rouge());
        co_return;
    }
    QDialog* d = dialogueQr(this, QStringLiteral("dialogueQrCoachs"), QStringLiteral("QR de pointage coach"), adresseCoachs(c, *cle), 230,
                            QStringLiteral("Le coach scanne ce QR avec son smartphone\npuis saisit son numéro pour enregistrer sa présence."));
    // A copy for the button: the key is a local of this coroutine and is gone by the time the user
    // clicks.
    const QString adresse = adresseCoachs(c, *cle);
    ajouterBoutonPdf(d, [moi, adresse] {
        if (moi) moi->_shareCoachWebQrPdf(adresse);
    });
    d->setModal(true);
    d->open();
}

// Builds the sheet for one coach's QR code and offers it. The document is complete before the
// wait, so nothing is read from the screen afterwards.
QCoro::Task<> CoachsSalleScreen::_shareQrPdf(QString token, QString nom)
{
    const QByteArray pdf = feuilleQr(EnteteSalle::lire(), QStringLiteral("QR du coach"), nom, token,
                                     QStringLiteral("À scanner pour enregistrer la présence du coach."));
    const QString prefixe = QStringLiteral("qr_coach");
    co_await proposerRapportPdf(this, pdf, prefixe);
}

// The counterpart for the gym's own QR code: a poster with instructions for all coaches instead of
// a sheet with one name.
QCoro::Task<> CoachsSalleScreen::_shareCoachWebQrPdf(QString adresse)
{
    const QByteArray pdf = afficheQr(EnteteSalle::lire(), QStringLiteral("Pointage des coachs"), QStringLiteral("Scannez pour pointer votre présence"), adresse,
                                     QStringLiteral("Coach : ouvrez l'appareil photo de votre smartphone, scannez ce QR, puis saisissez votre numéro "
                                                    "de téléphone pour enregistrer votre présence du jour."));
    const QString prefixe = QStringLiteral("qr_pointage_coach");
    co_await proposerRapportPdf(this, pdf, prefixe);
}

// Lists every loaded coach, inactive ones included, whatever the search currently shows.
QCoro::Task<> CoachsSalleScreen::_reportCoachs()
{
    if (_charges.isEmpty()) {
        dire(QStringLiteral("Aucun coach à lister."), BarreMessage::orange());
        co_return;
    }
    // Read once, so the report's content and its document carry the same day even around midnight.
    const QDate aujourdhui = Horloge::maintenant().date();
    const EnteteSalle e = EnteteSalle::lire();
    const QByteArray pdf = documentRapport(e, rapportCoachs(e, _charges, aujourdhui), aujourdhui);
    const QString prefixe = QStringLiteral("coachs_liste");
    co_await proposerRapportPdf(this, pdf, prefixe);
}

// Loads the attendance records of the coaches between two days for the period report, apart from
// the day shown in the panel.
QCoro::Task<QVariantList> CoachsSalleScreen::_fetchPresencesRange(QDate debut, QDate fin)
{
    // The arguments are named locals, so they live in the coroutine for the whole wait.
    const ContexteSalle c = _c;
    const TablePointage t = pointageCoachs();
    co_return co_await chargerPointages(c, t, debut, fin, std::chrono::seconds(20));
}

// Asks for a period, loads its attendance, sums it up per coach and offers the PDF. Each step can
// end the method early: a cancelled choice ends it silently, while an error or an empty period is
// told to the user.
QCoro::Task<> CoachsSalleScreen::_reportPresencesCoach()
{
    QPointer<CoachsSalleScreen> moi(this);
    TacheEnCours o(this, &_enCours);
    const QDate aujourdhui = Horloge::maintenant().date();
    // The proposed period is 30 days with both ends included: on 30 June it starts on 1 June. The
    // calendars accept days from 2020 to the start of 2100.
    const QDate premier(2020, 1, 1), dernier(2100, 1, 1), debutPropose = aujourdhui.addDays(-29);
    const auto periode = co_await choisirPeriodeCalendriers(this, debutPropose, aujourdhui, premier, dernier);
    // The screen is checked before the answer is used; no period means the choice was cancelled.
    if (!moi || !periode) co_return;
    QString erreur;
    QVariantList lignes;
    try {
        lignes = co_await _fetchPresencesRange(periode->first, periode->second);
    } catch (const SqliteErreur& ex) {
        erreur = messageEchecBase(ex, QStringLiteral("Les présences des coachs n'ont pas pu être chargées."));
    } catch (const std::exception& ex) {
        erreur = QStringLiteral("Erreur : ") + QString::fromUtf8(ex.what());
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        dire(erreur, BarreMessage::rouge());
        co_return;
    }
    const QList<ResumeCoach> resume = resumerPresencesCoachs(lignes);
    // Stops before a document without any line is made.
    if (resume.isEmpty()) {
        dire(QStringLiteral("Aucune présence coach sur la période."), BarreMessage::orange());
        co_return;
    }
    const EnteteSalle e = EnteteSalle::lire();
    // The period printed is the one chosen, while the document's day is the one read before the
    // calendars opened.
    const QByteArray pdf = documentRapport(e, rapportPresencesCoachs(e, resume, periode->first, periode->second), aujourdhui);
    const QString prefixe = QStringLiteral("presences_coachs");
    co_await proposerRapportPdf(this, pdf, prefixe);
}
}
