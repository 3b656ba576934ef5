/*
 * Lists the exits of workers over a chosen period and lets the user record one, close it with a
 * return time, delete it or export the list as a PDF. Data is read and written through the server
 * when _enLigne is set and in the local database otherwise. Period changes and successful writes
 * lead back to _load(), which refills _sorties and calls afficher() to rebuild the view from it.
 * The operations are coroutines, so the screen can be destroyed while one of them waits; a
 * QPointer to it is tested before the members are used again. _enCours counts the operations under
 * way.
 */
#include "personnel/sorties_travailleur_screen.h"
#include "ecrans_secteur/outils_ecrans.h"
#include "components/barre_message.h"
#include "components/dialogue_rapport_genere.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/liste_adaptative.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "impression/lire_pdf.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/iu_util.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/preferences_service.h"
#include <qcoro/qcorosignal.h>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using namespace personnel;
using namespace outils_ecrans;

namespace {
QString champS(const QVariantMap& m, const char* cle) { return m.value(QString::fromLatin1(cle)).toString(); }
// An exit is open as long as it has no return time: a missing key, a null and blanks all count as
// none. The status chip, the return button, the return column and the report depend on this test,
// not on the stored statut.
bool ouverte(const QVariantMap& s) { return champS(s, "heure_retour").trimmed().isEmpty(); }
// Only a null or invalid value gives the dash; an empty text comes back as it is.
QString ouTiretS(const QVariant& v, const QString& tiret = QStringLiteral("—")) { return v.isNull() || !v.isValid() ? tiret : v.toString(); }

QLabel* puceStatut(const QVariantMap& s, QWidget* parent)
{
    const bool enCours = ouverte(s);
    auto* l = new QLabel(enCours ? QStringLiteral("En cours") : QStringLiteral("Revenu"), parent);
    l->setObjectName(QStringLiteral("statutSortie"));
    l->setStyleSheet(enCours ? QStringLiteral("color:#E65100;background:#FFF3E0;border-radius:8px;padding:2px 8px;")
                             : QStringLiteral("color:#2E7D32;background:#E8F5E9;border-radius:8px;padding:2px 8px;"));
    return l;
}

// Asks for a time, starting from the given one, without blocking: open() returns at once and the
// coroutine resumes when the dialog emits finished. Gives the time chosen with OK, and nothing
// when the dialog ends in another way.
QCoro::Task<std::optional<QTime>> choisirHeure(QWidget* parent, QTime depart)
{
    auto* d = new QDialog(parent);
    d->setObjectName(QStringLiteral("choixHeureRetour"));
    d->setWindowTitle(QStringLiteral("Heure de retour"));
    auto* v = new QVBoxLayout(d);
    auto* t = new QTimeEdit(depart, d);
    t->setObjectName(QStringLiteral("heure"));
    t->setDisplayFormat(QStringLiteral("HH:mm"));
    v->addWidget(t);
    auto* b = new QDialogButtonBox(d);
    b->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("Annuler"));
    b->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("OK"));
    v->addWidget(b);
    QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
    d->open();
    // The parent can be destroyed during the wait and take the dialog and its time field with it,
    // so both are touched only while this guard holds.
    QPointer<QDialog> garde(d);
    const int r = co_await qCoro(d, &QDialog::finished);
    std::optional<QTime> choix;
    // The field belongs to the dialog, so its time is read before the dialog is scheduled for
    // deletion.
    if (garde && r == QDialog::Accepted) choix = t->time();
    if (garde) garde->deleteLater();
    co_return choix;
}
}

// Builds the entry form with the current date and time as defaults. The sheet only collects
// values: the screen connects the save button in _openForm() and reads the fields in
// _saveSortie().
FeuilleSortie::FeuilleSortie(QWidget* ecran, const QVariantList& travailleurs, const QStringList& motifs)
    : FeuilleBas(ecran, 0.7, QStringLiteral("FeuilleSortie"))
{
    auto* l = new QVBoxLayout(panneau());
    auto* titre = new QLabel(QStringLiteral("Nouvelle sortie / déplacement"), panneau());
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    l->addWidget(titre);
    auto* form = new QFormLayout;
    _travailleur = new QComboBox(panneau());
    _travailleur->setObjectName(QStringLiteral("Travailleur"));
    _travailleur->setAccessibleName(QStringLiteral("Travailleur"));
    // Each entry carries the worker's whole row as its data, so _saveSortie() gets the branch,
    // telephone and key from the selected entry without a search by name, which two workers may
    // share.
    for (const QVariant& v : travailleurs) _travailleur->addItem(v.toMap().value(QStringLiteral("nom")).toString(), v);
    form->addRow(QStringLiteral("Travailleur"), _travailleur);
    _motif = new QLineEdit(panneau());
    _motif->setObjectName(QStringLiteral("Motif"));
    _motif->setAccessibleName(QStringLiteral("Motif"));
    // The known reasons are suggestions only, and any other text can be typed. Matching ignores
    // case and looks inside the text, so "banque" also finds "Dépôt à la Banque".
    auto* suggestions = new QCompleter(motifs, _motif);
    suggestions->setCaseSensitivity(Qt::CaseInsensitive);
    suggestions->setFilterMode(Qt::MatchContains);
    _motif->setCompleter(suggestions);
    form->addRow(QStringLiteral("Motif"), _motif);
    const QDateTime maintenant = Horloge::maintenant();
    _date = new QDateEdit(maintenant.date(), panneau());
    _date->setObjectName(QStringLiteral("Date"));
    _date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    _date->setCalendarPopup(true);
    // An exit cannot be dated after today, as the clock gave it when the sheet was built.
    _date->setDateRange(QDate(2020, 1, 1), maintenant.date());
    form->addRow(QStringLiteral("Date"), _date);
    _sortie = new QTimeEdit(maintenant.time(), panneau());
    _sortie->setObjectName(QStringLiteral("Heure sortie"));
    _sortie->setDisplayFormat(QStringLiteral("HH:mm"));
    form->addRow(QStringLiteral("Heure sortie"), _sortie);
    auto* ligneRetour = new QHBoxLayout;
    _avecRetour = new QPushButton(QStringLiteral("—"), panneau());
    _avecRetour->setObjectName(QStringLiteral("Heure retour (optionnel)"));
    // The return field always holds a time, so it cannot express "no return" by itself. It stays
    // hidden until the dash button is clicked, and _retourChoisi records that click; _saveSortie()
    // reads the field only when the flag is set.
    _retour = new QTimeEdit(maintenant.time(), panneau());
    _retour->setObjectName(QStringLiteral("heureRetour"));
    _retour->setDisplayFormat(QStringLiteral("HH:mm"));
    _retour->hide();
    connect(_avecRetour, &QPushButton::clicked, this, [this] {
        _retourChoisi = true;
        _avecRetour->hide();
        _retour->show();
        _retour->setFocus();
    });
    ligneRetour->addWidget(_avecRetour);
    ligneRetour->addWidget(_retour);
    form->addRow(QStringLiteral("Heure retour (optionnel)"), ligneRetour);
    l->addLayout(form);
    _enregistrer = new QPushButton(QStringLiteral("ENREGISTRER"), panneau());
    _enregistrer->setObjectName(QStringLiteral("ENREGISTRER"));
    _enregistrer->setMinimumHeight(40);
    l->addWidget(_enregistrer);
    l->addStretch();
}

// Switches the save button between its idle and busy states. While it is disabled, a second click
// cannot send the same exit again.
void FeuilleSortie::enregistrement(bool oui)
{
    _enregistrer->setEnabled(!oui);
    _enregistrer->setText(oui ? QStringLiteral("Enregistrement…") : QStringLiteral("ENREGISTRER"));
}

// Reads the session settings once, builds the widgets, then starts the loading. The mode, the role
// and the branch are not read again later, so a change in the preferences does not affect a screen
// that is already open.
SortiesTravailleurScreen::SortiesTravailleurScreen(const QString& idSuc, const QString& libelle, bool avecSuccursale, QWidget* parent)
    : EcranModule(QStringLiteral("SortiesTravailleurScreen"), QStringLiteral("Sorties & déplacements"), parent), _libelle(libelle)
{
    _enLigne = prefs().texte(QStringLiteral("internet_only")) == QLatin1String("oui");
    _idm = prefs().texte(QStringLiteral("idm"));
    _role = prefs().texte(QStringLiteral("role"));
    // With avecSuccursale the caller's branch is taken even when it is empty; without it the
    // branch comes from the preferences.
    _idSuc = avecSuccursale ? idSuc : prefs().texte(QStringLiteral("idsuc"));
    const QDate aujourdhui = Horloge::maintenant().date();
    // The default period runs from the first of the month to today: opened on the 18th, it covers
    // the 1st to the 18th.
    _debut = QDate(aujourdhui.year(), aujourdhui.month(), 1);
    _fin = aujourdhui;

    for (const auto& [nom, icone, action] : {std::tuple{"Actualiser", "refresh", 0}, std::tuple{"Rapport PDF", "picture_as_pdf", 1}}) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromUtf8(nom));
        b->setAccessibleName(QString::fromUtf8(nom));
        b->setToolTip(QString::fromUtf8(nom));
        b->setAutoRaise(true);
        poserIcone(b, QString::fromLatin1(icone), Qt::white);
        // Copied to a plain int so that the lambda captures a value of its own and not the loop's
        // binding.
        const int a = action;
        connect(b, &QToolButton::clicked, this, [this, a] {
            if (a == 0) _load();
            else _openReport();
        });
        ajouterAction(b);
    }
    ajouterAction(new Logo(32, this));
    auto* sous = new QLabel(_libelle.isEmpty() ? QStringLiteral("Travailleurs") : _libelle, this);
    sous->setObjectName(QStringLiteral("succursaleAffichee"));
    sous->setStyleSheet(QStringLiteral("color:#6B7280;font-size:12px;"));
    corps()->addWidget(sous);
    auto* periode = new QHBoxLayout;
    // The pairs hold the addresses of the members _du and _au, so each pass creates a button and
    // stores it straight into its member. afficher() later writes the dates on both.
    for (auto [cible, nom] : {std::pair{&_du, "Du"}, std::pair{&_au, "Au"}}) {
        *cible = new QPushButton(this);
        (*cible)->setObjectName(QString::fromLatin1(nom));
        // Announced as it shows (the label and the date).
        (*cible)->setAccessibleDescription(QString::fromLatin1(nom));
        const bool debut = QLatin1String(nom) == QLatin1String("Du");
        connect(*cible, &QPushButton::clicked, this, [this, debut] {
            auto* d = new QDialog(this);
            d->setObjectName(QStringLiteral("choixDate"));
            // Nothing awaits this dialog, so it deletes itself when closed. The choice is handled
            // in the accepted slot below while the date field still exists.
            d->setAttribute(Qt::WA_DeleteOnClose);
            auto* v = new QVBoxLayout(d);
            auto* e = new QDateEdit(debut ? _debut : _fin, d);
            e->setObjectName(QStringLiteral("date"));
            e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            e->setDateRange(QDate(2020, 1, 1), QDate(2100, 1, 1));
            e->setCalendarPopup(true);
            v->addWidget(e);
            auto* b = new QDialogButtonBox(d);
            b->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("Annuler"));
            b->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("OK"));
            v->addWidget(b);
            connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
            connect(b, &QDialogButtonBox::accepted, d, [this, d, e, debut] {
                // The other bound moves when needed so that the start never passes the end. With a
                // period from the 1st to the 10th, choosing the 15th as start gives the 15th to
                // the 15th; choosing the 5th keeps the 10th as end.
                const QDate choisie = e->date();
                if (debut) setPeriode(choisie, qMax(choisie, _fin));
                else setPeriode(qMin(_debut, choisie), choisie);
                d->accept();
            });
            d->open();
        });
        periode->addWidget(*cible);
    }
    corps()->addLayout(periode);
    _progres = new QProgressBar(this);
    // An empty range makes Qt draw a busy indicator, since the progress of a load is not known.
    _progres->setRange(0, 0);
    _progres->setMaximumHeight(4);
    _progres->setTextVisible(false);
    corps()->addWidget(_progres);
    _pile = new QStackedWidget(this);
    _vide = new QLabel(QStringLiteral("🚶 Aucune sortie sur cette période"), _pile);
    _vide->setObjectName(QStringLiteral("videSorties"));
    _vide->setAlignment(Qt::AlignCenter);
    _vide->setStyleSheet(QStringLiteral("color:#9E9E9E;"));
    _liste = new ListeAdaptative(820, QStringLiteral("listeSorties"), _pile);
    _liste->setMargeBas(64);
    _pile->addWidget(_vide);
    _pile->addWidget(_liste);
    corps()->addWidget(_pile, 1);
    _nouvelle = new QPushButton(QStringLiteral("Nouvelle sortie"), this);
    _nouvelle->setObjectName(QStringLiteral("Nouvelle sortie"));
    _nouvelle->setMinimumHeight(44);
    poserIcone(_nouvelle, QStringLiteral("directions_walk"));
    connect(_nouvelle, &QPushButton::clicked, this, [this] { _openForm(); });
    corps()->addWidget(_nouvelle, 0, Qt::AlignRight);
    // This comes after all the widgets are built, because afficher() uses the period buttons, the
    // progress bar, the stack and the new-exit button without testing them. _init() must also stay
    // last: a QCoro task runs at once up to its first suspension and can reach afficher() before
    // the constructor returns.
    afficher();
    _init();
}

// Messages are dropped once the screen is no longer displayed, so a late result does not raise a
// bar for a screen the user has left.
void SortiesTravailleurScreen::dire(const QString& m, const QColor& c)
{
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, m, c);
}

// Sends one action to the attendance script and returns the JSON object as a map, or throws
// ErreurPersonnel with a text meant for the user. It checks the transport only; the "status" field
// inside the answer is left to the caller. The action and the fields are taken by value so that
// they live in the coroutine across the wait.
QCoro::Task<QVariantMap> SortiesTravailleurScreen::_post(QString action, ChampsFormulaire champs, std::chrono::milliseconds delai)
{
    champs.prepend(qMakePair(QStringLiteral("action"), action));
    // The prefix of the action selects the call: "get_" goes through postLecture() and anything
    // else through postUnique(). A new action that changes data must therefore not begin with
    // "get_".
    const bool lecture = action.startsWith(QLatin1String("get_"));
    const QString script = QString::fromLatin1(scriptPresence);
    ReponseApi r;
    if (lecture) r = co_await ApiHttp::instance().postLecture(script, champs, delai);
    else r = co_await ApiHttp::postUnique(script, champs, delai);
    // Status 0 stands for no HTTP answer at all, so it is tested before the other codes and
    // reported with the transport's own error when there is one. The body is used only after a 200
    // and valid JSON.
    if (r.statutHttp == 0) throw ErreurPersonnel(r.erreur.isEmpty() ? QStringLiteral("Serveur injoignable") : r.erreur);
    if (r.statutHttp != 200) throw ErreurPersonnel(QStringLiteral("Exception: HTTP ") + QString::number(r.statutHttp));
    if (!r.jsonValide) throw ErreurPersonnel(QStringLiteral("Réponse invalide du serveur"));
    co_return r.json.toVariantMap();
}

// Loads the workers, the reasons and the exits one after the other. The first two may fail without
// a message, and the exits are loaded all the same.
QCoro::Task<> SortiesTravailleurScreen::_init()
{
    QPointer<SortiesTravailleurScreen> moi(this);
    // A counter is used and not a flag because operations nest: _load() adds its own unit, so the
    // value goes 1, 2, 1 and then 0. If the screen is gone, the return skips the decrement because
    // the member no longer exists.
    ++_enCours;
    co_await _loadTravailleurs();
    if (!moi) co_return;
    co_await _loadMotifs();
    if (!moi) co_return;
    co_await _load();
    if (!moi) co_return;
    --_enCours;
}

// Fills the list offered by the entry form. On any failure the previous list stays, and if it is
// empty the new-exit button stays disabled.
QCoro::Task<> SortiesTravailleurScreen::_loadTravailleurs()
{
    QPointer<SortiesTravailleurScreen> moi(this);
    QVariantList l;
    try {
        if (_enLigne) {
            const QVariantMap r = co_await _post(QStringLiteral("get_travailleurs"), champsDe("idm", _idm, "id_suc", _idSuc));
            if (r.value(QStringLiteral("status")).toString() != QLatin1String("success")) co_return;
            l = donnees(r);
        } else {
            co_await DatabaseService::instance().init();
            for (const auto& t : requeteSuccursale(QStringLiteral("SELECT iu, nom, telephone, fonction, id_suc FROM travailleurs WHERE idm=? AND status=0"), _idm,
                                                   _idSuc, QStringLiteral(" ORDER BY nom")))
                l << QVariant(t);
        }
    } catch (const std::exception&) {
        co_return;
    }
    // The result is built in a local list and assigned only after this test, because the screen
    // may have been destroyed during the waits above.
    if (!moi) co_return;
    _travailleurs = l;
    afficher();
}

// Fills the suggestions of the entry form. A failure is silent and keeps the previous ones, since
// the reason can still be typed by hand.
QCoro::Task<> SortiesTravailleurScreen::_loadMotifs()
{
    QPointer<SortiesTravailleurScreen> moi(this);
    QStringList l;
    try {
        if (_enLigne) {
            const QVariantMap r = co_await _post(QStringLiteral("get_motifs"), champsDe("idm", _idm));
            if (r.value(QStringLiteral("status")).toString() != QLatin1String("success")) co_return;
            for (const QVariant& v : r.value(QStringLiteral("data")).toList()) l << v.toString();
        } else {
            co_await DatabaseService::instance().init();
            // The query filters neither on the branch nor on status, so reasons used in another
            // branch or on a deleted exit are suggested as well.
            for (const auto& m : bdd().rawQuery(QStringLiteral("SELECT DISTINCT motif FROM sorties_travailleur WHERE idm=? AND motif<>'' ORDER BY motif"), {_idm}))
                if (!m.value(QStringLiteral("motif")).toString().isEmpty()) l << m.value(QStringLiteral("motif")).toString();
        }
    } catch (const std::exception&) {
        co_return;
    }
    if (!moi) co_return;
    _motifs = l;
}

// Reads the exits of the current period and redraws, first in the loading state and then with the
// result. This is the only place that fills _sorties, so the other operations call it after a
// successful write instead of editing the list.
QCoro::Task<> SortiesTravailleurScreen::_load()
{
    QPointer<SortiesTravailleurScreen> moi(this);
    ++_enCours;
    _loading = true;
    afficher();
    // Dates are compared as text in the local query, which works because yyyy-MM-dd sorts in
    // calendar order. Both bounds are included. They are taken before the wait, so this request
    // keeps its own period even if the user picks another one meanwhile.
    const QString debut = _debut.toString(QStringLiteral("yyyy-MM-dd")), fin = _fin.toString(QStringLiteral("yyyy-MM-dd"));
    QVariantList l;
    QString erreur;
    try {
        if (_enLigne) {
            const QVariantMap r = co_await _post(QStringLiteral("get_sorties_travailleur"),
                                                 champsDe("idm", _idm, "id_suc", _idSuc, "date_debut", debut, "date_fin", fin), std::chrono::seconds(25));
            exigerSucces(r, QStringLiteral("Erreur serveur"), QStringLiteral("Exception: "));
            l = donnees(r);
        } else {
            co_await DatabaseService::instance().init();
            // Only rows with status 0 are listed; _deleteSortie() sets it to 1 instead of removing
            // the row. The newest exits come first, and the report keeps this order.
            for (const auto& s : requeteSuccursale(QStringLiteral("SELECT * FROM sorties_travailleur WHERE idm=? AND status=0"), _idm, _idSuc,
                                                   QStringLiteral(" AND date_sortie>=? AND date_sortie<=? ORDER BY date_sortie DESC, heure_sortie DESC"),
                                                   {debut, fin}))
                l << QVariant(s);
        }
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Les sorties n'ont pas pu être chargées."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur de chargement : ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    // Rows are replaced only on success. After an error the previous ones stay in _sorties and the
    // message explains why nothing new appeared.
    if (erreur.isEmpty()) _sorties = l;
    else dire(erreur, BarreMessage::rouge());
    _loading = false;
    --_enCours;
    afficher();
}

// Sets both bounds before the reload, so that _load() never sees a half-changed period. It does
// not check their order; the date buttons pass them already ordered.
void SortiesTravailleurScreen::setPeriode(const QDate& debut, const QDate& fin)
{
    _debut = debut;
    _fin = fin;
    _load();
}

// Redraws everything that depends on the state: the period, the loading bar, the new-exit button
// and the list. It can be called at any time after construction and changes none of the data.
void SortiesTravailleurScreen::afficher()
{
    _du->setText(QStringLiteral("Du\n") + _debut.toString(QStringLiteral("dd/MM/yyyy")));
    _au->setText(QStringLiteral("Au\n") + _fin.toString(QStringLiteral("dd/MM/yyyy")));
    // An exit needs a worker, so the button waits for _loadTravailleurs() to bring at least one.
    _nouvelle->setEnabled(!_travailleurs.isEmpty());
    _progres->setVisible(_loading);
    if (_sorties.isEmpty()) {
        _pile->setCurrentWidget(_vide);
        // While a load is running the page stays blank, so that the screen does not announce an
        // empty period before the answer is known.
        _vide->setVisible(!_loading);
        return;
    }
    _pile->setCurrentWidget(_liste);
    // The row builders hold this copy, so they index a list that a later load cannot shorten under
    // them. Qt shares the data until one side changes, so the copy is cheap.
    const QVariantList lignes = _sorties;
    const bool admin = _role == QLatin1String("Admin");
    QPointer<SortiesTravailleurScreen> moi(this);
    // Builds the buttons of one exit for both layouts. An open exit gets the return button and an
    // administrator gets the delete button. The last argument asks for a dash when neither
    // applies: the table needs something in that column, while the card leaves the space empty.
    const auto actions = [moi, admin](const QVariantMap& s, QWidget* parent, bool tiret) -> QWidget* {
        auto* w = new QWidget(parent);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        if (ouverte(s)) {
            auto* b = new QPushButton(QStringLiteral("Enregistrer le retour"), w);
            b->setObjectName(QStringLiteral("Enregistrer le retour"));
            QObject::connect(b, &QPushButton::clicked, b, [moi, s, b] {
                if (!moi) return;
                // The coroutine lambda captures nothing and takes its data as parameters, which
                // are copied into the coroutine. Captures would live in the temporary closure,
                // which is destroyed at the first suspension. The time dialog gets the screen as
                // parent, not the button, because a redraw may replace the button while the dialog
                // is open.
                [](QPointer<SortiesTravailleurScreen> ecran, QVariantMap sortie, QWidget* parent) -> QCoro::Task<> {
                    const std::optional<QTime> t = co_await choisirHeure(parent, Horloge::maintenant().time());
                    if (!ecran || !t) co_return;
                    co_await ecran->_cloturer(sortie, t->toString(QStringLiteral("HH:mm")));
                }(moi, s, moi);
            });
            h->addWidget(b);
        }
        if (admin) {
            auto* b = new QToolButton(w);
            b->setObjectName(QStringLiteral("Supprimer"));
            b->setToolTip(QStringLiteral("Supprimer"));
            poserIcone(b, QStringLiteral("delete"), QColor(0xE5, 0x39, 0x35));
            QObject::connect(b, &QToolButton::clicked, b, [moi, s] {
                if (moi) moi->_deleteSortie(s);
            });
            h->addWidget(b);
        }
        if (!ouverte(s) && !admin && tiret) h->addWidget(new QLabel(QStringLiteral("—"), w));
        return w;
    };
    // Gives the list two renderings of the same rows: a card builder, then the headings with a
    // builder of table cells. The eight cells must stay in the order of the eight headings.
    _liste->remplir(
        int(lignes.size()),
        [lignes, actions](int i, QWidget* parent) -> QWidget* {
            const QVariantMap s = lignes.at(i).toMap();
            auto* carte = new QFrame(parent);
            carte->setObjectName(QStringLiteral("carteSortie"));
            carte->setFrameShape(QFrame::StyledPanel);
            auto* v = new QVBoxLayout(carte);
            auto* haut = new QHBoxLayout;
            const QString nom = champS(s, "nom_travailleur").trimmed();
            // A blank name gives "?" in the round badge; otherwise it shows the first letter in
            // upper case.
            auto* badge = new QLabel(nom.isEmpty() ? QStringLiteral("?") : nom.left(1).toUpper(), carte);
            badge->setFixedSize(32, 32);
            badge->setAlignment(Qt::AlignCenter);
            badge->setStyleSheet(QStringLiteral("background:#E3E8F2;border-radius:16px;font-weight:bold;"));
            haut->addWidget(badge);
            // The bold tags make the label read its text as HTML, so the name is escaped: a "<" or
            // "&" in it shows as typed.
            haut->addWidget(new QLabel(QStringLiteral("<b>") + nom.toHtmlEscaped() + QStringLiteral("</b>"), carte), 1);
            haut->addWidget(puceStatut(s, carte));
            v->addLayout(haut);
            v->addWidget(new QLabel(ouTiretS(s.value(QStringLiteral("motif"))), carte));
            v->addWidget(new QLabel(champS(s, "date_sortie") + QStringLiteral("  ·  Sortie ") + ouTiretS(s.value(QStringLiteral("heure_sortie"))) +
                                        QStringLiteral("  ·  Retour ") + (ouverte(s) ? QStringLiteral("—") : champS(s, "heure_retour")),
                                    carte));
            v->addWidget(actions(s, carte, false));
            return carte;
        },
        {QStringLiteral("N°"), QStringLiteral("Date"), QStringLiteral("Travailleur"), QStringLiteral("Motif"), QStringLiteral("Sortie"), QStringLiteral("Retour"),
         QStringLiteral("Statut"), QStringLiteral("Action")},
        [lignes, actions](int i, QWidget* parent) {
            const QVariantMap s = lignes.at(i).toMap();
            auto* motif = new QLabel(ouTiretS(s.value(QStringLiteral("motif"))), parent);
            motif->setMaximumWidth(260);
            return QList<QWidget*>{new QLabel(QString::number(i + 1), parent),
                                   new QLabel(champS(s, "date_sortie"), parent),
                                   new QLabel(ouTiretS(s.value(QStringLiteral("nom_travailleur")), QStringLiteral("Travailleur")), parent),
                                   motif,
                                   new QLabel(ouTiretS(s.value(QStringLiteral("heure_sortie"))), parent),
                                   new QLabel(ouverte(s) ? QStringLiteral("—") : champS(s, "heure_retour"), parent),
                                   puceStatut(s, parent),
                                   actions(s, parent, true)};
        });
}

// Opens the entry sheet over the screen and returns it, or returns null when no worker is loaded.
// The workers and reasons are handed over as they are now, so a later reload does not reach an
// open sheet.
FeuilleSortie* SortiesTravailleurScreen::_openForm()
{
    if (_travailleurs.isEmpty()) return nullptr;
    auto* f = new FeuilleSortie(this, _travailleurs, _motifs);
    QPointer<FeuilleSortie> garde(f);
    QPointer<SortiesTravailleurScreen> moi(this);
    // The sheet is the context object, so the connection ends with it. Both pointers are guarded
    // because the save outlives the click.
    connect(f->enregistrer(), &QPushButton::clicked, f, [moi, garde] {
        if (moi && garde) moi->_saveSortie(garde);
    });
    f->ouvrir();
    return f;
}

// Checks the entry, stores it, then closes the sheet and reloads. On failure the sheet stays open
// with what was typed, so the user can correct it and try again.
QCoro::Task<> SortiesTravailleurScreen::_saveSortie(QPointer<FeuilleSortie> feuille)
{
    QPointer<SortiesTravailleurScreen> moi(this);
    if (!feuille || feuille->travailleur()->currentIndex() < 0) co_return;
    const QString motif = feuille->motif()->text().trimmed();
    if (motif.isEmpty()) {
        dire(QStringLiteral("Veuillez indiquer le motif."), BarreMessage::orange());
        co_return;
    }
    // The fields are all copied before the first wait, because the sheet can be closed while the
    // save is running.
    const QVariantMap t = feuille->travailleur()->currentData().toMap();
    const QString date = feuille->date()->date().toString(QStringLiteral("yyyy-MM-dd")), sortie = feuille->sortie()->time().toString(QStringLiteral("HH:mm")),
                  retour = feuille->retourChoisi() ? feuille->retour()->time().toString(QStringLiteral("HH:mm")) : QString();
    // The exit goes to the worker's own branch when the row names one, and to the screen's branch
    // otherwise. This matters when the screen has no branch of its own and shows workers from
    // several.
    const QString idSuc = t.value(QStringLiteral("id_suc")).toString().isEmpty() ? _idSuc : t.value(QStringLiteral("id_suc")).toString();
    const QString nom = t.value(QStringLiteral("nom")).toString(), iuT = t.value(QStringLiteral("iu")).toString(), tel = t.value(QStringLiteral("telephone")).toString();
    // From here on, an ending that leaves the sheet open has to call this again with false, or the
    // button stays disabled.
    feuille->enregistrement(true);
    ++_enCours;
    QString erreur;
    try {
        if (_enLigne) {
            const QVariantMap r = co_await _post(QStringLiteral("add_sortie_manuelle"),
                                                 champsDe("idm", _idm, "id_suc", idSuc, "iu_travailleur", iuT, "nom_travailleur", nom, "telephone", tel, "date_sortie",
                                                          date, "heure_sortie", sortie, "heure_retour", retour, "motif", motif));
            exigerSucces(r, QStringLiteral("Erreur serveur"));
        } else {
            co_await DatabaseService::instance().init();
            // In local mode an exit is accepted only if the worker has a recorded arrival on the
            // same date. A row without an arrival time does not count. The exception skips the
            // insert and its text reaches the user through the handler below.
            if (bdd().rawQuery(QStringLiteral("SELECT 1 FROM presences_travailleur WHERE idm=? AND iu_travailleur=? AND date_presence=? AND status='0' AND "
                                              "heure_arrivee IS NOT NULL AND heure_arrivee<>'' LIMIT 1"),
                               {_idm, iuT, date})
                    .isEmpty())
                throw ErreurPersonnel((nom.isEmpty() ? QStringLiteral("Le travailleur") : nom) +
                                      QStringLiteral(" doit d'abord enregistrer sa présence d'arrivée du jour avant de pouvoir enregistrer une sortie ou un retour."));
            const QDateTime maintenant = Horloge::maintenant();
            // Two exits recorded within one second must not share a key.
            const QString iu = QStringLiteral("STZ") + _idm + maintenant.toString(QStringLiteral("yyyyMMddHHmmss")) + rand4();
            // Here statut tells whether a return was given: "sortie" without one, "complet" with
            // one, which is also what _cloturer() sets later. The separate column status is "0",
            // without which _load() would not list the row.
            bdd().insert(QStringLiteral("sorties_travailleur"),
                         {{"iu_travailleur", iuT}, {"nom_travailleur", nom}, {"telephone", tel}, {"date_sortie", date}, {"motif", motif}, {"heure_sortie", sortie},
                          {"heure_retour", retour}, {"source", "manuel"}, {"statut", retour.isEmpty() ? "sortie" : "complet"}, {"idm", _idm}, {"id_suc", idSuc},
                          {"status", "0"}, {"iu", iu}, {"etat", "no"}, {"date_creation", maintenant.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}},
                         Conflit::Remplacer);
        }
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("La sortie n'a pas été enregistrée."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur : ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        if (feuille) feuille->enregistrement(false);
        dire(erreur, BarreMessage::rouge());
        --_enCours;
        co_return;
    }
    if (feuille) feuille->fermer();
    dire(QStringLiteral("Sortie enregistrée"), BarreMessage::vert());
    // The reasons are read again first, so that a reason just typed for the first time is
    // suggested in the next sheet.
    co_await _loadMotifs();
    if (!moi) co_return;
    co_await _load();
    if (!moi) co_return;
    --_enCours;
}

// Writes the return time of an open exit, then reloads so that its chip and buttons change. The
// row and the time are taken by value because the widget that started the call may disappear
// during the wait.
QCoro::Task<> SortiesTravailleurScreen::_cloturer(QVariantMap sortie, QString heure)
{
    QPointer<SortiesTravailleurScreen> moi(this);
    ++_enCours;
    QString erreur;
    try {
        if (_enLigne) {
            const QVariantMap r = co_await _post(QStringLiteral("cloturer_sortie"), champsDe("idm", _idm, "iu", champS(sortie, "iu"), "heure_retour", heure));
            exigerSucces(r, QStringLiteral("Erreur serveur"), QStringLiteral("Exception: "));
        } else {
            // The row is matched on both its key and idm. As in the other local writes here, etat
            // is set to "no" together with the change.
            bdd().rawUpdate(QStringLiteral("UPDATE sorties_travailleur SET heure_retour=?, statut='complet', etat='no' WHERE iu=? AND idm=?"),
                            {heure, champS(sortie, "iu"), _idm});
        }
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Le retour n'a pas été enregistré."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur : ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (erreur.isEmpty()) {
        dire(QStringLiteral("Retour enregistré"), BarreMessage::vert());
        co_await _load();
        if (!moi) co_return;
    } else {
        dire(erreur, BarreMessage::rouge());
    }
    --_enCours;
}

// Deletes an exit after a confirmation. The role and the key are checked before the question is
// asked, so the user is not asked to confirm something that would then be refused.
QCoro::Task<> SortiesTravailleurScreen::_deleteSortie(QVariantMap sortie)
{
    QPointer<SortiesTravailleurScreen> moi(this);
    // The delete button is already hidden from other roles; this test keeps the rule for any other
    // caller of the method.
    if (_role != QLatin1String("Admin")) {
        dire(QStringLiteral("Seul un administrateur peut supprimer une sortie."), BarreMessage::orange());
        co_return;
    }
    // Without a key the request could not tell which exit is meant.
    if (champS(sortie, "iu").isEmpty()) {
        dire(QStringLiteral("Suppression impossible (identifiant manquant)."), BarreMessage::rouge());
        co_return;
    }
    ++_enCours;
    const QString texte = QStringLiteral("Supprimer la sortie de « ") + ouTiretS(sortie.value(QStringLiteral("nom_travailleur")), QStringLiteral("ce travailleur")) +
                          QStringLiteral(" » du ") + champS(sortie, "date_sortie") + QStringLiteral(" ?");
    // The counter was raised before the question, so the operation counts as under way while the
    // dialog is open. Answering no goes straight to the decrement at the end.
    const bool oui = co_await confirmer(this, QStringLiteral("confirmationSuppressionSortie"), QStringLiteral("Supprimer la sortie"), texte,
                                        QStringLiteral("Annuler"), QStringLiteral("Supprimer"));
    if (!moi) co_return;
    if (oui) {
        QString erreur;
        try {
            if (_enLigne) {
                const QVariantMap r = co_await _post(QStringLiteral("delete_sortie"), champsDe("idm", _idm, "iu", champS(sortie, "iu")));
                exigerSucces(r, QStringLiteral("Échec de la suppression"));
            } else {
                // The local row is kept and only marked with status "1", which takes it out of the
                // query in _load(). Its reason stays available to _loadMotifs().
                bdd().update(QStringLiteral("sorties_travailleur"), {{QStringLiteral("status"), QStringLiteral("1")}, {QStringLiteral("etat"), QStringLiteral("no")}},
                             QStringLiteral("iu=? AND idm=?"), {champS(sortie, "iu"), _idm});
            }
        } catch (const SqliteErreur& e) {
            erreur = messageEchecBase(e, QStringLiteral("La sortie n'a pas été supprimée."));
        } catch (const std::exception& e) {
            erreur = QStringLiteral("Erreur suppression : ") + QString::fromUtf8(e.what());
        }
        if (!moi) co_return;
        if (erreur.isEmpty()) {
            dire(QStringLiteral("Sortie supprimée."), BarreMessage::vert());
            co_await _load();
            if (!moi) co_return;
        } else {
            dire(erreur, BarreMessage::rouge());
        }
    }
    --_enCours;
}

// Prints the exits already on the screen, without a new query, into a temporary PDF, then asks
// whether to share, show or save it. An empty list ends with a message and no file.
QCoro::Task<> SortiesTravailleurScreen::_openReport()
{
    QPointer<SortiesTravailleurScreen> moi(this);
    if (_sorties.isEmpty()) {
        dire(QStringLiteral("Aucune donnée à exporter sur cette période."), BarreMessage::orange());
        co_return;
    }
    ++_enCours;
    const QString entreprise = prefs().texte(QStringLiteral("entreprise")), agent = prefs().texte(QStringLiteral("nom"));
    // The size is A4 in points with the long side first, so the page is landscape; the last value
    // is 20.
    DocumentPdf doc(FormatPdf::points(841.89, 595.28, 20));
    doc.setPiedDePage(QStringLiteral("ZOLT par Norvanta   -   Page {page}/{pages}"), 8);
    ColonnePdf entete;
    entete.texte(entreprise.isEmpty() ? QStringLiteral("ZOLT") : entreprise, {18, true, Qt::AlignHCenter, Qt::white});
    entete.espace(3);
    entete.texte(QStringLiteral("SORTIES & DÉPLACEMENTS DES TRAVAILLEURS"), {12, true, Qt::AlignHCenter, Qt::white});
    StyleCadre bande;
    bande.trait = QColor();
    bande.fond = QColor(0x00, 0x20, 0x60);
    bande.rayon = 6;
    bande.marge = 12;
    doc.cadre(entete, bande);
    doc.espace(8);
    doc.texte(QStringLiteral("Période : du ") + _debut.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" au ") + _fin.toString(QStringLiteral("dd/MM/yyyy")) +
                  QStringLiteral("     Succursale : ") + (_libelle.isEmpty() ? QStringLiteral("Toutes") : _libelle) + QStringLiteral("     Agent : ") + agent +
                  QStringLiteral("     ") + Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
              {9});
    doc.espace(8);
    TableauPdf t;
    const double poids[] = {0.5, 1.4, 2.4, 3.0, 1.0, 1.0, 1.2};
    const char* titres[] = {"N°", "Date", "Travailleur", "Motif", "Sortie", "Retour", "Statut"};
    // Both arrays above must keep seven entries in the order of the cells below. The number, the
    // two times and the status are centred; the date, the name and the reason are left-aligned.
    for (int i = 0; i < 7; ++i)
        t.colonnes.append({QString::fromUtf8(titres[i]), poids[i], (i == 0 || i >= 4) ? Qt::AlignHCenter : Qt::AlignLeft});
    int n = 0;
    for (const QVariant& v : _sorties) {
        const QVariantMap s = v.toMap();
        // The counter is raised before use, so rows are numbered from 1 and after the loop it
        // holds the number of exits printed in the total. Missing values show a plain hyphen here
        // instead of the long dash of the screen.
        t.lignes << QStringList{QString::number(++n), champS(s, "date_sortie"), ouTiretS(s.value(QStringLiteral("nom_travailleur")), QStringLiteral("-")),
                                ouTiretS(s.value(QStringLiteral("motif")), QStringLiteral("-")), ouTiretS(s.value(QStringLiteral("heure_sortie")), QStringLiteral("-")),
                                ouverte(s) ? QStringLiteral("-") : champS(s, "heure_retour"), ouverte(s) ? QStringLiteral("En cours") : QStringLiteral("Revenu")};
    }
    t.entete = {9, true, Qt::AlignHCenter | Qt::AlignVCenter, Qt::white};
    t.corps = {9};
    t.fondEntete = QColor(0x00, 0x20, 0x60);
    t.traits = TableauPdf::Traits::Grille;
    t.couleurTraits = QColor(0xBD, 0xBD, 0xBD);
    t.fondAlterne = QColor(0xF5, 0xF5, 0xF5);
    t.hauteurEntete = 24;
    t.marge = 5;
    t.repeterEntete = true;
    doc.tableau(t);
    doc.espace(8);
    doc.texte(QStringLiteral("Total : %1 sortie(s)").arg(n), {10, true});
    const QByteArray pdf = doc.construire(QStringLiteral("Sorties & déplacements"));
    // The milliseconds in the name keep successive reports apart, so a new one does not overwrite
    // a file that a viewer may still have open.
    const QString chemin = Dossiers::temporaire() + QStringLiteral("/sorties_travailleur_") + QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".pdf");
    QFile f(chemin);
    // A file that cannot be opened or takes fewer bytes than the document has is reported and goes
    // no further.
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size()) {
        dire(QStringLiteral("Erreur : ") + f.errorString(), BarreMessage::rouge());
        --_enCours;
        co_return;
    }
    f.close();
    _dernierRapport = chemin;
    // If the user has left the screen, the question is not asked. The file is already written and
    // its path stays in _dernierRapport.
    if (!ecranToujoursAffiche(this)) {
        --_enCours;
        co_return;
    }
    const ChoixRapport choix = co_await demanderActionRapport(this);
    // The question may stay open for a long time, so the screen is tested again before the
    // navigator or a message uses it.
    if (!moi) co_return;
    if (choix == ChoixRapport::Partager) {
        partagerFichier(chemin, QString());
    } else if (choix == ChoixRapport::Afficher) {
        if (auto* nav = navigateurDe(this)) nav->push(new LirePDF(chemin));
    } else if (choix == ChoixRapport::Sauvegarder) {
        const QString dossier = Dossiers::norvanta();
        const QString cible = dossier + QStringLiteral("/sorties_") + Horloge::maintenant().toString(QStringLiteral("yyMMdd_HHmmss")) + QStringLiteral(".pdf");
        // QFile::copy() refuses to overwrite, so a file of the same name, possible when two saves
        // fall in the same second, is removed first. The temporary file is kept, and
        // _dernierRapport moves to the saved copy only once the copy has succeeded.
        QFile::remove(cible);
        if (QDir().mkpath(dossier) && QFile::copy(chemin, cible)) {
            _dernierRapport = cible;
            if (auto* nav = navigateurDe(this)) nav->push(new LirePDF(cible));
        } else {
            dire(QStringLiteral("Erreur sauvegarde : copie impossible vers ") + cible, BarreMessage::rouge());
        }
    }
    --_enCours;
}
}
