/*
 * Keeps the daily attendance of a class: it merges the learners with the day's records into one
 * roster, shows a card per row and records arrivals and exits from the cards, in bulk or from a
 * scanned code. A choice of class or date leads to _loadRoster, which fills _roster; redessiner
 * then brings the widgets in line with the fields. Arrivals and exits go through _pointer, which
 * asks the server when _online is "oui" and writes the local table otherwise. Much of the work
 * runs in coroutines that can outlive the screen, hence the QPointer tests after the waits.
 */
#include "ecole/presence_ecole_screen.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "ecole/ecole_data_service.h"
#include "historique/scanner_screen.h"
#include "plateforme/journal.h"
#include "ecole/outils_ecrans_ecole.h"
#include "ecole/section_option_classe_selector.h"
#include "ecole/terms.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

namespace {

// The tests for "not recorded yet" rest on this: a row whose heure_arrivee or heure_sortie reads
// as empty text has no arrival or no exit.
QString txtPres(const QVariantMap& l, const char* c) { return texteOuVide(l.value(QLatin1String(c))); }

// An absent preference becomes an empty string, which is what the fallbacks in the constructor
// test for.
QString prefPres(const char* cle) { return PreferencesService::instance().getString(QString::fromLatin1(cle)).value_or(QString()); }

// "PRE" and the last 12 digits of the clock in microseconds.
QString _genIu() { return QStringLiteral("PRE") + QString::number(Horloge::msDepuisEpoque() * 1000).right(12); }

// A time chosen on a 24-hour clock, or nothing when the dialog is cancelled.
QDialog* dialogueHeure(QWidget* parent, const std::function<void(QString)>& choisi)
{
    // The dialog deletes itself on closing, so the pointer returned must not be kept beyond that.
    auto* d = new QDialog(parent);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("choixHeure"));
    d->setWindowTitle(QStringLiteral("Heure"));
    d->setAccessibleName(d->windowTitle());
    auto* l = new QVBoxLayout(d);
    auto* heure = new QTimeEdit(Horloge::maintenant().time(), d);
    heure->setObjectName(QStringLiteral("champHeure"));
    heure->setDisplayFormat(QStringLiteral("HH:mm"));
    heure->setAccessibleName(QStringLiteral("Heure"));
    l->addWidget(heure);
    auto* b = new QHBoxLayout;
    b->addStretch();
    auto* annuler = boutonEcole(QStringLiteral("Annuler"), QStringLiteral("boutonAnnuler"), d);
    auto* ok = boutonEcole(QStringLiteral("OK"), QStringLiteral("boutonOk"), d);
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    // The time is read before the dialog closes, and the callback runs after, so whatever it opens
    // or starts does not stack on this dialog. Cancelling never calls it. The text has two digits
    // for hours and minutes, for example "07:05".
    QObject::connect(ok, &QPushButton::clicked, d, [d, heure, choisi] {
        const QString t = heure->time().toString(QStringLiteral("HH:mm"));
        d->accept();
        choisi(t);
    });
    b->addWidget(annuler);
    b->addWidget(ok);
    l->addLayout(b);
    // open() returns at once; the answer comes only through the callback, and callers must not
    // expect a time when this function returns.
    d->open();
    return d;
}
}

// The order matters here: preferences first, then the widgets, then the first drawing. redessiner
// touches nearly all the widgets made below, so nothing may trigger it before the last of them
// exists.
PresenceEcoleScreen::PresenceEcoleScreen(QWidget* parent)
    : EcranModule(QStringLiteral("PresenceEcoleScreen"), QString(), parent), _date(Horloge::maintenant().date())
{
    _idm = prefPres("idm");
    _idsuc = prefPres("idsuc");
    // Only the exact value "oui" selects the server; an unset preference, or another value, means
    // the local database.
    _online = prefPres("internet_only");
    if (_online.isEmpty()) _online = QStringLiteral("non");
    _nom = prefPres("nom");
    _role = prefPres("role");
    // The school year is looked up under three keys, and the first that is not empty wins. It is
    // stored with new records and selects the bounds of the year card.
    _annee = prefPres("annee");
    if (_annee.isEmpty()) _annee = prefPres("annee_scolaire");
    if (_annee.isEmpty()) _annee = prefPres("anneescolaire");
    // Comes before the title, the list's accessible name and the other labels, which take their
    // words from Terms.
    Terms::setSecteur(prefPres("secteur"));
    titre()->setText(QStringLiteral("Présence des ") + Terms::etudiantsMin());
    retourAuTableauDeBord(this);

    auto* basculer = boutonOutil(nullptr, QStringLiteral("basculerFiltres"), QStringLiteral("Masquer les filtres"), QStringLiteral("filter_list"));
    connect(basculer, &QToolButton::clicked, this, [this, basculer] {
        // Whether the filters are shown is their own state (hidden or not), not whether the screen
        // is on view yet: before its first showing every child reads as invisible.
        _filtres->setHidden(!_filtres->isHidden());
        // The label names what the next press will do, so it is worked out after the toggle: once
        // the filters are hidden it reads "Afficher les filtres".
        const QString libelle = _filtres->isHidden() ? QStringLiteral("Afficher les filtres") : QStringLiteral("Masquer les filtres");
        basculer->setToolTip(libelle);
        basculer->setAccessibleName(libelle);
        redessiner();
    });
    ajouterAction(basculer);
    auto* config = boutonOutil(nullptr, QStringLiteral("configurationPresence"), QStringLiteral("Configuration présence"), QStringLiteral("settings"));
    connect(config, &QToolButton::clicked, this, [this] {
        // Without a navigator above the screen the press does nothing.
        if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("ConfigPresenceEcoleScreen")));
    });
    ajouterAction(config);
    auto* rapports = boutonOutil(nullptr, QStringLiteral("rapportsPresence"), QStringLiteral("Rapports de présence"), QStringLiteral("bar_chart"));
    connect(rapports, &QToolButton::clicked, this, [this] {
        if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("RapportPresenceEcoleScreen")));
    });
    ajouterAction(rapports);

    _filtres = new QWidget(this);
    auto* lf = new QVBoxLayout(_filtres);
    lf->setContentsMargins(0, 0, 0, 0);
    // The selector reports the three choices together. One not made arrives as nullopt and is
    // turned into an empty string, which the rest of the screen reads as "no class" or "no
    // restriction" on section or option.
    lf->addWidget(new SectionOptionClasseSelector(
        [this](SectionOptionClasseSelector::Choix s, SectionOptionClasseSelector::Choix o, SectionOptionClasseSelector::Choix c) {
            choisirClasse(s.value_or(QString()), o.value_or(QString()), c.value_or(QString()));
        },
        true, {}, {}, {}, _filtres));
    auto* ligneDate = new QHBoxLayout;
    auto* libelleDate = new QLabel(QStringLiteral("Date"), _filtres);
    _champDate = new QLineEdit(_filtres);
    _champDate->setObjectName(QStringLiteral("champDate"));
    _champDate->setAccessibleName(QStringLiteral("Date"));
    // The field only displays _date. Changes pass through choisirDate, which also reloads the
    // roster; typing here would leave the two out of step.
    _champDate->setReadOnly(true);
    libelleDate->setBuddy(_champDate);
    auto* choisirJour = boutonEcole(QStringLiteral("Choisir"), QStringLiteral("choisirDate"), _filtres);
    choisirJour->setAccessibleDescription(QStringLiteral("Choisir la date"));
    // The earliest day offered is 1 January 2020.
    connect(choisirJour, &QPushButton::clicked, this,
            [this] { choisirDateEcole(this, _date, QDate(2020, 1, 1), [this](QDate j) { choisirDate(j); }); });
    ligneDate->addWidget(libelleDate);
    ligneDate->addWidget(_champDate, 1);
    ligneDate->addWidget(choisirJour);
    lf->addLayout(ligneDate);
    auto* ligneScan = new QHBoxLayout;
    ligneScan->addWidget(new QLabel(QStringLiteral("Scan :"), _filtres));
    _scanArrivee = new QRadioButton(QStringLiteral("Arrivée"), _filtres);
    _scanArrivee->setObjectName(QStringLiteral("scanArrivee"));
    _scanSortie = new QRadioButton(QStringLiteral("Sortie"), _filtres);
    _scanSortie->setObjectName(QStringLiteral("scanSortie"));
    // Checked before the signal is connected: the slot calls redessiner, which needs widgets that
    // are only created further down.
    _scanArrivee->setChecked(true);
    // One connection serves both buttons. They share a parent and so exclude each other: choosing
    // "Sortie" unchecks "Arrivée", which fires this slot with false.
    connect(_scanArrivee, &QRadioButton::toggled, this, [this](bool oui) {
        _modeScan = oui ? QStringLiteral("arrivee") : QStringLiteral("sortie");
        redessiner();
    });
    ligneScan->addWidget(_scanArrivee);
    ligneScan->addWidget(_scanSortie);
    ligneScan->addStretch();
    lf->addLayout(ligneScan);
    _sms = new QCheckBox(QStringLiteral("Envoyer aussi un SMS au parent"), _filtres);
    _sms->setObjectName(QStringLiteral("envoyerSms"));
    _sms->setAccessibleName(_sms->text());
    // The box is read when a notice is sent, not when the attendance is recorded, so a change
    // counts from the next notice on.
    _sms->setChecked(true);
    lf->addWidget(_sms);
    auto* noteSms = new QLabel(QStringLiteral("Décoché : notification seule (gratuite)"), _filtres);
    noteSms->setStyleSheet(QStringLiteral("color:#757575;"));
    lf->addWidget(noteSms);
    // The positions from 0 to 7 given to corps() fix the order from top to bottom. The list, at 6,
    // is the one with a stretch factor and takes the spare height.
    corps()->insertWidget(0, _filtres);

    _barreMasquee = boutonEcole(QString(), QStringLiteral("filtresMasques"), this);
    _barreMasquee->setFlat(true);
    // Goes through the toggle button rather than showing the filters directly, so that its label
    // changes along with them.
    connect(_barreMasquee, &QPushButton::clicked, this, [this, basculer] { basculer->click(); });
    corps()->insertWidget(1, _barreMasquee);
    _progres = barreAttenteEcole(QStringLiteral("chargementPresence"), this, 4);
    corps()->insertWidget(2, _progres);
    _carteAnnee = new QLabel(this);
    _carteAnnee->setObjectName(QStringLiteral("carteAnnee"));
    _carteAnnee->setWordWrap(true);
    _carteAnnee->setStyleSheet(QStringLiteral("background:white;border:1px solid #e0e0e0;border-radius:8px;padding:8px;"));
    corps()->insertWidget(3, _carteAnnee);
    auto* ligneCompte = new QHBoxLayout;
    _compte = new QLabel(this);
    _compte->setObjectName(QStringLiteral("comptePresents"));
    _toutPresentBouton = boutonEcole(QStringLiteral("Tout présent"), QStringLiteral("toutPresent"), this);
    connect(_toutPresentBouton, &QPushButton::clicked, this, [this] { _toutPresent(); });
    ligneCompte->addWidget(_compte);
    ligneCompte->addStretch();
    ligneCompte->addWidget(_toutPresentBouton);
    corps()->insertLayout(4, ligneCompte);
    _vide = new QLabel(this);
    _vide->setObjectName(QStringLiteral("listeVide"));
    _vide->setAlignment(Qt::AlignCenter);
    _vide->setStyleSheet(QStringLiteral("color:#757575;"));
    corps()->insertWidget(5, _vide);
    _liste = new QListWidget(this);
    _liste->setObjectName(QStringLiteral("listePresence"));
    _liste->setAccessibleName(Terms::etudiants());
    corps()->insertWidget(6, _liste, 1);
    _scanner = boutonEcole(QString(), QStringLiteral("scanner"), this);
    _scanner->setStyleSheet(QStringLiteral("QPushButton{background:#0D47A1;color:white;padding:10px;border-radius:20px;}"));
    connect(_scanner, &QPushButton::clicked, this, [this] { _scan(); });
    corps()->insertWidget(7, _scanner, 0, Qt::AlignRight);

    // Drawn now without waiting for the calendar, since _chargerConfig redraws only if its reads
    // succeed. The screen can be used without the configuration; the year card merely stays hidden
    // as long as no bounds are known.
    redessiner();
    _chargerConfig();
}

PresenceEcoleScreen::~PresenceEcoleScreen() = default;

// Reads timetables, holidays, vacations and years one after the other, and replaces _config only
// when the four are there, so a failure halfway never leaves a mixed calendar. A failure is
// silent: the previous configuration stays and the roll call goes on.
QCoro::Task<> PresenceEcoleScreen::_chargerConfig()
{
    QPointer<PresenceEcoleScreen> moi(this);
    EcoleDataService donnees;
    try {
        const Lignes horaires = co_await donnees.getHorairesClasse();
        const Lignes feries = co_await donnees.getJoursFeries();
        const Lignes vacances = co_await donnees.getVacancesEcole();
        const Lignes annees = co_await donnees.getAnnees();
        // One test after the last wait is enough, because the reads before it use only locals of
        // the coroutine, not members of the screen.
        if (!moi) co_return;
        _config = PresenceConfig(horaires, feries, vacances, annees);
        redessiner();
    } catch (const std::exception&) {
    }
}

// The way to the server for the roster, the recording, the deletion, the lookup of a scanned
// learner and the notice to the parent. It touches no member, so it can finish after the screen is
// gone; callers test their own pointer before going on. The fields are taken by value, because a
// coroutine may still need them after its caller has moved on.
QCoro::Task<QJsonObject> PresenceEcoleScreen::_post(ChampsFormulaire champs)
{
    co_return co_await appelScriptEcole(QStringLiteral("api_ecole_presence_mobile.php"), std::move(champs), std::chrono::seconds(20), false);
}

// The three fields are stored before the load starts, since _loadRoster copies them on entry.
// Without a class there is nothing to ask for: the roster is emptied and the list gives way to the
// invitation to choose one.
void PresenceEcoleScreen::choisirClasse(const QString& section, const QString& option, const QString& classe)
{
    _section = section;
    _option = option;
    _classe = classe;
    if (_classe.isEmpty()) {
        _roster.clear();
        redessiner();
        return;
    }
    _loadRoster();
}

// Redraws first so that the new date shows at once; the rows on view are replaced when the load
// ends. If no class is chosen, the load merely empties the roster.
void PresenceEcoleScreen::choisirDate(const QDate& date)
{
    _date = date;
    redessiner();
    _loadRoster();
}

// Builds _roster for the chosen class and date. Online, the server's rows are taken as they come,
// so they must carry the keys the cards read: matricule, nom_complet, heure_arrivee and the like.
// Locally, the same shape is put together from the learners' table and the day's records.
QCoro::Task<> PresenceEcoleScreen::_loadRoster()
{
    QPointer<PresenceEcoleScreen> moi(this);
    if (_classe.isEmpty()) {
        _roster.clear();
        redessiner();
        co_return;
    }
    // Copied before the first wait, so that a choice made meanwhile cannot mix the class of one
    // request with the date of another.
    const QString classe = _classe, section = _section, option = _option, date = dateTexte(), idm = _idm, idsuc = _idsuc;
    // Numbers the loads so that a slow one cannot overwrite a newer one. If load 5 for Monday
    // answers after load 6 for Tuesday, 5 no longer equals _generation and its rows are dropped.
    const quint64 generation = ++_generation;
    // A counter rather than a flag: with two loads under way, the end of the first must not hide
    // the progress bar.
    ++_chargements;
    redessiner();
    try {
        Lignes lignes;
        if (_online == QLatin1String("oui")) {
            const QJsonObject r = co_await _post(champsDe("action", "get_presences_classe", "idm", idm, "id_suc", idsuc, "classe", classe, "section",
                                                          section, "optiona", option, "date_presence", date));
            if (!moi) co_return;
            // A reply whose "data" is missing or is not an array gives no rows, not an error.
            for (const QJsonValue& v : r.value(QStringLiteral("data")).toArray()) lignes << v.toObject().toVariantMap();
        } else {
            // From here on the local branch does not wait again: both queries run in one go, so
            // the screen cannot disappear between them.
            co_await bdd().database();
            if (!moi) co_return;
            QString sql = QStringLiteral("SELECT * FROM apprenants WHERE idm=? AND classe=? AND status='0'");
            QVariantList args{idm, classe};
            // Each condition is added together with its argument, so the placeholders and the
            // values stay in the same order. With section "A" and no option, the arguments are
            // idm, classe, "A".
            if (!section.isEmpty()) sql += QStringLiteral(" AND section=?"), args << section;
            if (!option.isEmpty()) sql += QStringLiteral(" AND optiona=?"), args << option;
            const Lignes apprenants = bdd().rawQuery(sql + QStringLiteral(" ORDER BY nom COLLATE NOCASE"), args);
            // Only live records, those of status '0'. The ascending order by id matters to the
            // loop below: a later insert for the same matricule replaces the earlier one, so of
            // ids 4 and 9 the row with 9 is kept, the same one _pointer picks with its descending
            // order.
            const Lignes records = bdd().rawQuery(QStringLiteral("SELECT * FROM presences_ecole WHERE idm=? AND classe=? AND date_presence=? AND status='0' "
                                                                 "ORDER BY id"),
                                                  {idm, classe, date});
            QHash<QString, QVariantMap> parMatricule;
            for (const auto& p : records) parMatricule.insert(txtPres(p, "matricule"), p);
            // Adds the four attendance columns to a learner's row. A learner without a record that
            // day gets an empty map here, hence null values, which the cards read as neither
            // arrived nor left.
            auto completer = [&](QVariantMap ligne, const QString& m) {
                const QVariantMap p = parMatricule.value(m);
                for (const char* c : {"heure_arrivee", "heure_sortie", "sortie_prematuree", "motif_sortie"})
                    ligne.insert(QLatin1String(c), p.value(QLatin1String(c)));
                return ligne;
            };
            // The matricules already listed. It lets the second pass add only those learners who
            // have a record but did not come out of the learners' query.
            QSet<QString> vus;
            for (const auto& a : apprenants) {
                // The learners' table calls "code" what the attendance table calls "matricule";
                // the two are joined on this value.
                const QString m = txtPres(a, "code");
                vus.insert(m);
                // "no" stands for an unset name part.
                QStringList parties;
                for (const char* c : {"nom", "postnom", "prenom"})
                    if (const QString n = txtPres(a, c).trimmed(); !n.isEmpty() && n != QLatin1String("no")) parties << n;
                // With nom "A", postnom "no" and prenom "B" the result is "A B"; blank parts leave
                // no double space.
                const QString nom = parties.join(QLatin1Char(' '));
                lignes << completer({{QStringLiteral("matricule"), m},
                                     {QStringLiteral("nom_complet"), nom},
                                     {QStringLiteral("classe"), txtPres(a, "classe")},
                                     {QStringLiteral("section"), txtPres(a, "section")},
                                     {QStringLiteral("optiona"), txtPres(a, "optiona")}},
                                    m);
            }
            // Records of learners no longer found under these filters still belong to the day's
            // history, so they are appended with the name and class kept in the record itself.
            for (const auto& p : records) {
                // A record without matricule could not be matched to a card, and a second record
                // of the same learner would show them twice.
                const QString m = txtPres(p, "matricule");
                if (m.isEmpty() || vus.contains(m)) continue;
                vus.insert(m);
                QVariantMap ligne = completer({{QStringLiteral("matricule"), m},
                                               {QStringLiteral("nom_complet"), txtPres(p, "nom_complet")},
                                               {QStringLiteral("classe"), txtPres(p, "classe")},
                                               {QStringLiteral("section"), txtPres(p, "section")},
                                               {QStringLiteral("optiona"), txtPres(p, "optiona")}},
                                              m);
                // majCarte turns this mark into the "Historique" line of the card.
                ligne.insert(QStringLiteral("ancien"), 1);
                lignes << ligne;
            }
        }
        // The rebuild asked last sets the roster.
        if (generation == _generation) _roster = lignes;
    } catch (const SqliteErreur& e) {
        // A test is needed in the handlers too: the exception may come out of a wait during which
        // the screen was destroyed.
        if (!moi) co_return;
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("La liste de présence n'a pas pu être chargée.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, QStringLiteral("Erreur chargement présence : ") + texteErreurEcole(e), BarreMessage::rouge());
    }
    // Reached after a success and after a reported failure alike. Once the screen is gone the
    // counter went with it, hence the plain co_return above.
    --_chargements;
    redessiner();
}

// Records one arrival or one exit and returns what was done: "arrivee", "sortie", or "complet"
// when nothing was written. Locally, a learner has one live row per day with two halves, and a
// call fills its own half only if that is empty. If the arrival stands at 07:30, a second arrival
// at 08:00 returns "complet" and 07:30 stays, even when there is no exit yet. Errors are not
// caught here; callers report them.
QCoro::Task<QString> PresenceEcoleScreen::_pointer(QString classe, QString matricule, QString nom, QString option, QString section, QString sens,
                                                   QString source, QString heure, QString motifSortie, bool prematuree)
{
    // A blank time means now; cards pass the time chosen in a dialog.
    QString h = heure.trimmed();
    if (h.isEmpty()) h = Horloge::maintenant().toString(QStringLiteral("HH:mm"));
    const QString date = dateTexte();
    // The flag is stored and sent as the text "oui" or "non", which majCarte compares against.
    QString drapeau = QStringLiteral("non");
    if (prematuree) drapeau = QStringLiteral("oui");
    if (_online == QLatin1String("oui")) {
        const QJsonObject r = co_await _post(champsDe("action", "pointer", "idm", _idm, "id_suc", _idsuc, "matricule", matricule, "nom_complet", nom,
                                                      "classe", classe, "section", section, "optiona", option, "annee_scolaire", _annee,
                                                      "date_presence", date, "heure", h, "sens", sens, "source", source, "user", _nom, "motif_sortie",
                                                      motifSortie, "sortie_prematuree", drapeau));
        // Online, the server decides between arrival, exit and "complet". A reply without a usable
        // "fait" counts as "complet", so no parent is notified on the strength of it.
        const QString fait = texteValeur(r.value(QStringLiteral("fait")));
        if (!r.contains(QStringLiteral("fait")) || fait.isEmpty()) co_return QStringLiteral("complet");
        co_return fait;
    }
    co_await bdd().database();
    // Anything other than "arrivee" is handled as an exit.
    const bool arrivee = sens == QLatin1String("arrivee");
    // Stays a null value when no reason was given, so the column holds NULL and not an empty text.
    QVariant motif;
    if (!motifSortie.isEmpty()) motif = motifSortie;
    // Looks for the latest live row of the day. Deleted rows have status '1' and are passed over,
    // so an attendance can be recorded afresh after its deletion. The class is not part of the
    // search: a learner keeps the same row for the day whichever class is passed in.
    const Lignes existantes = bdd().rawQuery(QStringLiteral("SELECT * FROM presences_ecole WHERE idm=? AND matricule=? AND date_presence=? AND status='0' "
                                                            "ORDER BY id DESC LIMIT 1"),
                                             {_idm, matricule, date});
    if (existantes.isEmpty()) {
        // The part common to arrival and exit. The local writes of this screen to the table,
        // insert, updates and deletion alike, put "no" in etat; a new kind of write should keep to
        // that.
        QVariantMap v{{QStringLiteral("matricule"), matricule},
                      {QStringLiteral("nom_complet"), nom},
                      {QStringLiteral("classe"), classe},
                      {QStringLiteral("section"), section},
                      {QStringLiteral("optiona"), option},
                      {QStringLiteral("annee_scolaire"), _annee},
                      {QStringLiteral("date_presence"), date},
                      {QStringLiteral("user"), _nom},
                      {QStringLiteral("idm"), _idm},
                      {QStringLiteral("id_suc"), _idsuc},
                      {QStringLiteral("status"), QStringLiteral("0")},
                      {QStringLiteral("iu"), _genIu()},
                      {QStringLiteral("etat"), QStringLiteral("no")},
                      {QStringLiteral("id_enligne"), 0},
                      {QStringLiteral("date_creation"), Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}};
        // Either branch also writes the columns of the other half, as nulls, so that half reads as
        // empty and a later call can still fill it.
        if (arrivee) {
            v.insert(QStringLiteral("heure_arrivee"), h);
            v.insert(QStringLiteral("source_arrivee"), source);
            v.insert(QStringLiteral("heure_sortie"), QVariant());
            v.insert(QStringLiteral("source_sortie"), QVariant());
            v.insert(QStringLiteral("motif_sortie"), QVariant());
            v.insert(QStringLiteral("sortie_prematuree"), QStringLiteral("non"));
        } else {
            // An exit may come first, for instance by scan with no arrival recorded. The row then
            // holds only the exit, and an arrival pointed afterwards completes it.
            v.insert(QStringLiteral("heure_sortie"), h);
            v.insert(QStringLiteral("source_sortie"), source);
            v.insert(QStringLiteral("heure_arrivee"), QVariant());
            v.insert(QStringLiteral("source_arrivee"), QVariant());
            v.insert(QStringLiteral("motif_sortie"), motif);
            v.insert(QStringLiteral("sortie_prematuree"), drapeau);
        }
        bdd().insert(QStringLiteral("presences_ecole"), v, Conflit::Remplacer);
        co_return sens;
    }
    const QVariantMap e = existantes.first();
    const QVariant id = e.value(QStringLiteral("id"));
    // Only the columns of the arrival are updated, so an exit already in the row, with its reason
    // and its flag, stays as it is.
    if (arrivee && txtPres(e, "heure_arrivee").isEmpty()) {
        bdd().update(QStringLiteral("presences_ecole"),
                     {{QStringLiteral("heure_arrivee"), h}, {QStringLiteral("source_arrivee"), source}, {QStringLiteral("etat"), QStringLiteral("no")}},
                     QStringLiteral("id=?"), {id});
        co_return QStringLiteral("arrivee");
    }
    // The reason and the early-exit flag are written together with the exit time, and since a
    // recorded exit is never rewritten here, they cannot be corrected by pointing again. The row
    // has to be deleted first.
    if (!arrivee && txtPres(e, "heure_sortie").isEmpty()) {
        bdd().update(QStringLiteral("presences_ecole"),
                     {{QStringLiteral("heure_sortie"), h},
                      {QStringLiteral("source_sortie"), source},
                      {QStringLiteral("motif_sortie"), motif},
                      {QStringLiteral("sortie_prematuree"), drapeau},
                      {QStringLiteral("etat"), QStringLiteral("no")}},
                     QStringLiteral("id=?"), {id});
        co_return QStringLiteral("sortie");
    }
    co_return QStringLiteral("complet");
}

// Records from a card, then tells the parent and reloads the list. The row and texts are taken by
// value: the roster they come from can be replaced while the call waits.
QCoro::Task<> PresenceEcoleScreen::_pointerLigne(QVariantMap ligne, QString sens, QString heure, QString motifSortie, bool prematuree)
{
    QPointer<PresenceEcoleScreen> moi(this);
    QString classe = txtPres(ligne, "classe");
    // A row that carries no class of its own is recorded under the one chosen in the filters.
    if (classe.isEmpty()) classe = _classe;
    // Keeps the progress bar up in redessiner while the recording lasts; counted, since several
    // can overlap.
    ++_enCours;
    try {
        const QString fait = co_await _pointer(classe, txtPres(ligne, "matricule"), txtPres(ligne, "nom_complet"), txtPres(ligne, "optiona"),
                                               txtPres(ligne, "section"), sens, QStringLiteral("enseignant"), heure, motifSortie, prematuree);
        if (!moi) co_return;
        // "complet" means nothing new was written, so the parent gets no notice. Otherwise the
        // notice is started without being awaited: a slow or failing notice holds up neither the
        // reload nor the outcome of the recording.
        if (fait == QLatin1String("complet"))
            BarreMessage::afficher(this, QStringLiteral("Déjà pointé (arrivée et sortie)."), BarreMessage::orange());
        else
            _notifierTuteur(fait, heure, txtPres(ligne, "matricule"));
        // The card is redrawn from what was actually stored, not from what was asked.
        co_await _loadRoster();
        if (!moi) co_return;
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        // Database errors have a handler of their own, ahead of the general one, to get a message
        // that names what was not saved.
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le pointage n'a pas été enregistré.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, QStringLiteral("Erreur : ") + texteErreurEcole(e), BarreMessage::rouge());
    }
    --_enCours;
    redessiner();
}

// Records an arrival, at the current time, for the rows that have none. Unlike the single
// recording it sends no notice to the parents.
QCoro::Task<> PresenceEcoleScreen::_toutPresent()
{
    QPointer<PresenceEcoleScreen> moi(this);
    // A separate list of copies: _roster can be replaced by another load during the waits below,
    // which would upset a loop running over it.
    Lignes absents;
    for (const auto& l : std::as_const(_roster))
        if (txtPres(l, "heure_arrivee").isEmpty()) absents << l;
    if (absents.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Toute la ") + Terms::classeMin() + QStringLiteral(" a déjà une arrivée."), BarreMessage::orange());
        co_return;
    }
    ++_enCours;
    // Shows the progress bar before the first wait, which may be long on a large class.
    redessiner();
    try {
        // One learner after another. The first error ends the loop, and the arrivals before it
        // stay recorded: if the fourth of ten fails, three are kept. Pressing again after a reload
        // takes up only the rows still without an arrival.
        for (const auto& l : std::as_const(absents)) {
            QString classe = txtPres(l, "classe");
            if (classe.isEmpty()) classe = _classe;
            co_await _pointer(classe, txtPres(l, "matricule"), txtPres(l, "nom_complet"), txtPres(l, "optiona"), txtPres(l, "section"),
                              QStringLiteral("arrivee"), QStringLiteral("enseignant"));
            if (!moi) co_return;
        }
        // A single reload after the last recording, rather than one per learner.
        co_await _loadRoster();
        if (!moi) co_return;
        BarreMessage::afficher(this, QString::number(absents.size()) + QStringLiteral(" arrivée(s) enregistrée(s)."), BarreMessage::vert());
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Les arrivées n'ont pas toutes été enregistrées.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, QStringLiteral("Erreur : ") + texteErreurEcole(e), BarreMessage::rouge());
    }
    --_enCours;
    redessiner();
}

// Asks for confirmation before removing the day's attendance of a learner. Returns null when it
// refuses, because the user is not an administrator or the row has no matricule; otherwise the
// dialog, already connected. Nothing is deleted until it is accepted.
QDialog* PresenceEcoleScreen::_deletePresenceEcole(const QVariantMap& ligne)
{
    if (!_isAdmin()) {
        BarreMessage::afficher(this, QStringLiteral("Seul un administrateur peut supprimer une présence."), BarreMessage::orange());
        return nullptr;
    }
    const QString matricule = txtPres(ligne, "matricule");
    // The deletion selects by matricule. An empty one would reach the day's live rows that have
    // none, instead of one learner's.
    if (matricule.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Suppression impossible (matricule manquant)."), BarreMessage::rouge());
        return nullptr;
    }
    QDialog* d = dialogueQuestionEcole(this, QStringLiteral("confirmationSuppressionPresence"), QStringLiteral("Supprimer la présence"),
                                       QStringLiteral("Supprimer la présence de « ") + txtPres(ligne, "nom_complet") + QStringLiteral(" » du ")
                                           + _date.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" ?"),
                                       QStringLiteral("Annuler"), QStringLiteral("Supprimer"), true);
    // Taken along with the question, so the deletion bears on the day that the question names even
    // if _date changes before the answer.
    const QString date = dateTexte();
    // A coroutine lambda that captures nothing on purpose: captures live in the closure, which can
    // vanish while the coroutine waits, whereas parameters are copied into its frame. The screen,
    // the matricule and the date therefore come in as arguments.
    auto supprimer = [](QPointer<PresenceEcoleScreen> moi, QString matricule, QString date) -> QCoro::Task<> {
        ++moi->_enCours;
        try {
            if (moi->_online == QLatin1String("oui")) {
                co_await moi->_post(champsDe("action", "delete_presence_ecole", "idm", moi->_idm, "matricule", matricule, "date_presence", date));
                if (!moi) co_return;
            } else {
                // The row is not erased but given status '1', which the queries of this screen
                // leave out. The live rows of that learner and day are changed together; if only
                // the latest were, an older one would show up again at the reload.
                bdd().update(QStringLiteral("presences_ecole"), {{QStringLiteral("status"), QStringLiteral("1")}, {QStringLiteral("etat"), QStringLiteral("no")}},
                             QStringLiteral("idm=? AND matricule=? AND date_presence=? AND status='0'"), {moi->_idm, matricule, date});
            }
            BarreMessage::afficher(moi, QStringLiteral("Présence supprimée."), BarreMessage::vert());
            co_await moi->_loadRoster();
            if (!moi) co_return;
        } catch (const SqliteErreur& e) {
            if (!moi) co_return;
            BarreMessage::afficher(moi, messageEchecBase(e, QStringLiteral("La présence n'a pas été supprimée.")), BarreMessage::rouge());
        } catch (const std::exception& e) {
            if (!moi) co_return;
            BarreMessage::afficher(moi, QStringLiteral("Erreur suppression : ") + texteErreurEcole(e), BarreMessage::rouge());
        }
        // moi was tested after each wait, so it is valid here whether the deletion succeeded or
        // was reported as failed.
        --moi->_enCours;
        moi->redessiner();
    };
    // The screen is the context object: if it is destroyed, the connection goes with it and the
    // lambda is not called.
    connect(d, &QDialog::accepted, this, [this, matricule, date, supprimer] { supprimer(this, matricule, date); });
    return d;
}

// The sheet for an exit: time, early return and reason. It returns as soon as it is open; the
// recording starts from its save button.
QDialog* PresenceEcoleScreen::_pointerSortie(const QVariantMap& ligne)
{
    auto* d = new QDialog(this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("feuilleSortie"));
    d->setWindowTitle(QStringLiteral("Sortie — ") + txtPres(ligne, "nom_complet"));
    d->setAccessibleName(d->windowTitle());
    auto* l = new QVBoxLayout(d);
    l->addWidget(new QLabel(d->windowTitle(), d));
    // Shared between the time button, which changes it, and the save button, which reads it. Both
    // run long after this function has returned, so a local variable would not do. If the user
    // does not touch it, the time at which the sheet was opened is recorded, not that of saving.
    auto heure = std::make_shared<QString>(Horloge::maintenant().toString(QStringLiteral("HH:mm")));
    auto* boutonHeure = boutonEcole(QStringLiteral("Heure de sortie : ") + *heure, QStringLiteral("heureSortie"), d);
    connect(boutonHeure, &QPushButton::clicked, d, [d, heure, boutonHeure] {
        dialogueHeure(d, [heure, boutonHeure](QString t) {
            *heure = t;
            boutonHeure->setText(QStringLiteral("Heure de sortie : ") + t);
        });
    });
    l->addWidget(boutonHeure);
    auto* prematuree = new QCheckBox(QStringLiteral("Retour prématuré"), d);
    prematuree->setObjectName(QStringLiteral("retourPremature"));
    prematuree->setAccessibleName(prematuree->text());
    l->addWidget(prematuree);
    auto* aide = new QLabel(QStringLiteral("Sortie avant l'heure normale (maladie, imprévu officiel…)"), d);
    aide->setStyleSheet(QStringLiteral("color:#757575;"));
    l->addWidget(aide);
    auto* motif = new QComboBox(d);
    motif->setObjectName(QStringLiteral("choixMotif"));
    motif->setAccessibleName(QStringLiteral("Motif"));
    motif->addItems({QStringLiteral("Maladie"), QStringLiteral("Imprévu officiel autorisé"), QStringLiteral("Rendez-vous médical"), QStringLiteral("Autre")});
    auto* precision = new QLineEdit(d);
    precision->setObjectName(QStringLiteral("precisionMotif"));
    precision->setPlaceholderText(QStringLiteral("Préciser le motif"));
    precision->setAccessibleName(QStringLiteral("Préciser le motif"));
    l->addWidget(motif);
    l->addWidget(precision);
    // One rule for the visibility of both fields: no early return, neither; early return with a
    // listed reason, only the list; early return with "Autre", the list and the free text.
    auto miseAJour = [prematuree, motif, precision] {
        motif->setVisible(prematuree->isChecked());
        precision->setVisible(prematuree->isChecked() && motif->currentText() == QStringLiteral("Autre"));
    };
    connect(prematuree, &QCheckBox::toggled, d, miseAJour);
    connect(motif, &QComboBox::currentTextChanged, d, miseAJour);
    // Run once by hand, as neither signal has fired yet: both fields start hidden.
    miseAJour();
    auto* enregistrer = boutonEcole(QStringLiteral("Enregistrer la sortie"), QStringLiteral("enregistrerSortie"), d);
    connect(enregistrer, &QPushButton::clicked, this, [this, d, ligne, heure, prematuree, motif, precision] {
        // The reason stays empty for a normal exit, even if one had been picked before the box was
        // unchecked, and _pointer then stores NULL. With "Autre" the typed text is used without
        // its outer spaces; a text left blank counts as no reason, but the exit is still marked as
        // early.
        QString raison;
        if (prematuree->isChecked())
            raison = motif->currentText() == QStringLiteral("Autre") ? precision->text().trimmed() : motif->currentText();
        const bool tot = prematuree->isChecked();
        const QString h = *heure;
        // The widgets have been read by now. After accept() the sheet is on its way to deletion,
        // so only the copies are passed on.
        d->accept();
        _pointerLigne(ligne, QStringLiteral("sortie"), h, raison, tot);
    });
    l->addWidget(enregistrer);
    d->open();
    return d;
}

// Builds the fixed parts of a card and leaves whatever depends on the row to majCarte, so a new
// card and an updated one cannot differ.
QWidget* PresenceEcoleScreen::_rosterCard(const QVariantMap& ligne)
{
    // Has no parent yet: redessiner hands it to the list, which then owns it.
    auto* carte = new QWidget;
    const QString matricule = txtPres(ligne, "matricule");
    carte->setObjectName(QStringLiteral("carte_") + matricule);
    auto* h = new QHBoxLayout(carte);
    h->setContentsMargins(6, 4, 6, 4);
    auto* marque = new QLabel(carte);
    // The object names given to the children are how majCarte finds them again; renaming one here
    // without changing it there would make it dereference null.
    marque->setObjectName(QStringLiteral("marqueCarte"));
    h->addWidget(marque);
    auto* corpsTexte = new QLabel(carte);
    corpsTexte->setObjectName(QStringLiteral("texteCarte"));
    h->addWidget(corpsTexte, 1);
    // The buttons act on the learner's row as shown when pressed: a card outlives a change of
    // date, which only updates it.
    auto* bArrivee = boutonOutil(carte, QStringLiteral("pointerArrivee"), QStringLiteral("Arrivée (heure au choix)"), QStringLiteral("login"));
    connect(bArrivee, &QToolButton::clicked, this, [this, matricule] {
        // The row is looked up at the press and then kept for the time dialog, so the recording
        // concerns the learner whose button was pressed even if the list is reloaded meanwhile.
        const QVariantMap l = ligneRoster(matricule);
        dialogueHeure(this, [this, l](QString t) { _pointerLigne(l, QStringLiteral("arrivee"), t); });
    });
    h->addWidget(bArrivee);
    auto* bSortie = boutonOutil(carte, QStringLiteral("pointerSortie"), QStringLiteral("Sortie (heure + retour prématuré)"), QStringLiteral("logout"));
    connect(bSortie, &QToolButton::clicked, this, [this, matricule] { _pointerSortie(ligneRoster(matricule)); });
    h->addWidget(bSortie);
    // The button exists only on an administrator's cards, so code that looks for it must allow for
    // null. _deletePresenceEcole checks the role again.
    if (_isAdmin()) {
        auto* bSupprimer = boutonOutil(carte, QStringLiteral("supprimerPresence"), QStringLiteral("Supprimer la présence"), QStringLiteral("delete"));
        connect(bSupprimer, &QToolButton::clicked, this, [this, matricule] { _deletePresenceEcole(ligneRoster(matricule)); });
        h->addWidget(bSupprimer);
    }
    majCarte(carte, ligne);
    return carte;
}

// Brings an existing card in line with its row: icon, text and which buttons can be used. It
// rewrites the whole text, so nothing is left over from the date shown before.
void PresenceEcoleScreen::majCarte(QWidget* carte, const QVariantMap& ligne)
{
    // The whole state of the card follows from these two times; a row stores no separate "present"
    // mark.
    const bool arrive = !txtPres(ligne, "heure_arrivee").isEmpty(), parti = !txtPres(ligne, "heure_sortie").isEmpty();
    carte->findChild<QLabel*>(QStringLiteral("marqueCarte"))
        ->setPixmap(icone(arrive ? QStringLiteral("check_circle") : QStringLiteral("person_outline"), arrive ? QColor(0x2e, 0x7d, 0x32) : QColor(0x9e, 0x9e, 0x9e))
                        .pixmap(28, 28));
    QString texte = txtPres(ligne, "nom_complet") + QStringLiteral("\nMat. ") + txtPres(ligne, "matricule");
    if (arrive) texte += QStringLiteral("  •  Arr. ") + txtPres(ligne, "heure_arrivee");
    if (parti) texte += QStringLiteral("  •  Sortie ") + txtPres(ligne, "heure_sortie");
    if (ligne.value(QStringLiteral("ancien")).toInt() == 1)
        texte += QStringLiteral("\nHistorique — ne figure plus dans cette ") + Terms::classeMin();
    if (txtPres(ligne, "sortie_prematuree") == QLatin1String("oui")) {
        QString alerte = QStringLiteral("\n⚠ Retour prématuré");
        // "no" stands for an unset reason here, as it does for name parts, and is not displayed.
        const QString m = txtPres(ligne, "motif_sortie");
        if (!m.isEmpty() && m != QLatin1String("no")) alerte += QStringLiteral(" — ") + m;
        texte += alerte;
    }
    carte->findChild<QLabel*>(QStringLiteral("texteCarte"))->setText(texte);
    carte->findChild<QToolButton*>(QStringLiteral("pointerArrivee"))->setEnabled(!arrive);
    // From the card an exit needs an arrival first. With an arrival at 07:30 and no exit, only the
    // exit button is enabled; with both times recorded, neither is. Scanning does not pass through
    // this rule.
    carte->findChild<QToolButton*>(QStringLiteral("pointerSortie"))->setEnabled(arrive && !parti);
    // Shown only if the row holds an arrival or an exit, that is, if there is something to delete.
    if (auto* b = carte->findChild<QToolButton*>(QStringLiteral("supprimerPresence"))) b->setVisible(arrive || parti);
}

// Returns a copy of the first row with this matricule, or an empty map when the learner has left
// the roster.
QVariantMap PresenceEcoleScreen::ligneRoster(const QString& matricule) const
{
    for (const auto& l : _roster)
        if (txtPres(l, "matricule") == matricule) return l;
    return {};
}

// Months and days from reference to fin, as one would count on a calendar. From 15 January to 10
// March 2025, m starts at 2; the anchor of 15 March lies past the end, so m falls to 1 and 15
// February to 10 March gives 23 days: {1, 23}.
std::pair<int, int> PresenceEcoleScreen::_resteCalendaire(const QDate& reference, const QDate& fin)
{
    // An end on or before the reference leaves nothing, and the code below can count on a later
    // end.
    if (fin <= reference) return {0, 0};
    // Counts months by name and ignores days, so it can be too high but is never negative: October
    // 2024 to July 2025 gives 12 + 7 - 10 = 9.
    int m = (fin.year() - reference.year()) * 12 + fin.month() - reference.month();
    // The anchor keeps the reference's day; a day beyond the month's end rolls into the next.
    auto ancre = [&](int mois) {
        // Months are added from the first of the month because addMonths shortens a day that does
        // not exist: 31 January plus one month would give 28 February. From the first nothing is
        // shortened, and the days added next can roll over, to 3 March in that case.
        const QDate premier = QDate(reference.year(), reference.month(), 1).addMonths(mois);
        return premier.addDays(reference.day() - 1);
    };
    // A short month after a long one can push the anchor past the end again: step back until it
    // is not (31 January to 1 March is 29 days, not one month and a negative count).
    QDate a = ancre(m);
    // Stops at m = 0 at the latest, where the anchor is the reference itself, which is before the
    // end.
    while (m > 0 && a > fin) {
        --m;
        a = ancre(m);
    }
    return {std::max(m, 0), std::max(int(a.daysTo(fin)), 0)};
}

// The text of the school year card: days in total, gone and left, then the time remaining. It
// comes back empty when the year has no known bounds or no working day, and redessiner then hides
// the card.
QString PresenceEcoleScreen::texteCarteAnnee() const
{
    const auto [debut, fin] = _config.bornesAnnee(_annee);
    if (!debut || !fin) return {};
    const int total = _config.joursOuvres(*debut, *fin, _classe, _annee);
    // Also guards the division below.
    if (total <= 0) return {};
    const QDate maintenant = Horloge::maintenant().date();
    // Today, brought back within the year, so that days after its end are not counted.
    QDate reference = maintenant;
    if (maintenant < *debut) reference = *debut;
    if (maintenant > *fin) reference = *fin;
    // Before the first day the count is set to 0 outright, not taken up to the reference, which
    // has been moved to the start of the year.
    const int parcourus = maintenant < *debut ? 0 : _config.joursOuvres(*debut, reference, _classe, _annee);
    // For a total of 180 with 45 gone, 135 are left and the fraction is 0.25, shown as "25%". The
    // clamps keep the figures between 0 and the total.
    const int restants = std::clamp(total - parcourus, 0, total);
    const double fraction = std::clamp(double(parcourus) / total, 0.0, 1.0);
    QString t = QStringLiteral("Année ") + _annee;
    if (!_classe.isEmpty()) t += QStringLiteral(" • ") + Terms::classe() + QLatin1Char(' ') + _classe;
    t += QStringLiteral("   ") + QString::number(std::lround(fraction * 100)) + QStringLiteral("%\n");
    t += QStringLiteral("Jours au total : ") + QString::number(total) + QStringLiteral("   Parcourus : ") + QString::number(parcourus)
         + QStringLiteral("   Restants : ") + QString::number(restants) + QLatin1Char('\n');
    // The last day counts as over from its midnight on.
    if (maintenant >= *fin) return t + QStringLiteral("Année scolaire terminée");
    if (maintenant < *debut) return t + QStringLiteral("Année pas encore commencée");
    // Past the two returns above, today lies within the year and the reference is today.
    const auto [m, d] = _resteCalendaire(reference, *fin);
    QStringList parties;
    // Months are left out when there are none, days are always given: {1, 23} reads "1 mois et 23
    // jours" and {0, 1} reads "1 jour".
    if (m > 0) parties << QString::number(m) + QStringLiteral(" mois");
    parties << QString::number(d) + QStringLiteral(" jour") + (d >= 2 ? QStringLiteral("s") : QString());
    return t + QStringLiteral("Il reste ") + parties.join(QStringLiteral(" et "));
}

// Puts the widgets in the state that the fields describe. It loads nothing and can be called as
// often as needed; whoever changes a field it reads must call it afterwards. Its costly part, the
// cards, is cut short when little or nothing has changed.
void PresenceEcoleScreen::redessiner()
{
    _champDate->setText(dateTexte());
    _barreMasquee->setVisible(_filtres->isHidden());
    _barreMasquee->setText(_classe.isEmpty() ? QStringLiteral("Filtres masqués — appuyez pour afficher")
                                             : Terms::classe() + QLatin1Char(' ') + _classe + QStringLiteral("  •  ") + dateTexte());
    // Loads and recordings are counted apart, and the bar stays until both counts are back to
    // zero. Notices to parents have their own counter and do not show here.
    _progres->setVisible(_chargements > 0 || _enCours > 0);
    const QString carte = texteCarteAnnee();
    _carteAnnee->setText(carte);
    _carteAnnee->setVisible(!_filtres->isHidden() && !carte.isEmpty());
    // Someone who has arrived and left again still counts as present. Historical rows are part of
    // the total too: 3 arrivals in a roster of 28 rows give "3/28 présents".
    int arrives = 0;
    for (const auto& l : std::as_const(_roster)) arrives += txtPres(l, "heure_arrivee").isEmpty() ? 0 : 1;
    // The list with its count and the empty message exclude each other on this one condition, so
    // exactly one side is shown.
    const bool avecListe = !_classe.isEmpty() && !_roster.isEmpty();
    _compte->setText(QString::number(arrives) + QLatin1Char('/') + QString::number(_roster.size()) + QStringLiteral(" présents"));
    _compte->setVisible(avecListe);
    _toutPresentBouton->setVisible(avecListe);
    // While a load is running the message stays blank, so that the screen does not claim an empty
    // class before the answer is in.
    if (_classe.isEmpty())
        _vide->setText(QStringLiteral("Choisissez une ") + Terms::classeMin() + QStringLiteral(" ou scannez un QR."));
    else
        _vide->setText(_chargements > 0 ? QString() : QStringLiteral("Aucun ") + Terms::etudiantMin() + QStringLiteral("."));
    _vide->setVisible(!avecListe);
    _liste->setVisible(avecListe);
    // The cards are built again only when the rows changed: a load redraws once as it starts,
    // with the rows still shown, and once with its own.
    if (_roster == _rosterDessine && _liste->count() == _roster.size()) return majScanner();
    // The same learners in the same order (another date of the class): each card shown is
    // updated where its row changed, without building the cards again.
    bool memes = _liste->count() == _roster.size() && _rosterDessine.size() == _roster.size();
    // Rows are compared by position, which is only valid because the sizes were found equal first.
    // The loop ends at the first difference, and an item without its card also forces a rebuild.
    for (qsizetype i = 0; memes && i < _roster.size(); ++i)
        memes = txtPres(_roster[i], "matricule") == txtPres(_rosterDessine[i], "matricule") && _liste->itemWidget(_liste->item(int(i)));
    if (memes) {
        for (qsizetype i = 0; i < _roster.size(); ++i) {
            if (_roster[i] == _rosterDessine[i]) continue;
            QListWidgetItem* item = _liste->item(int(i));
            QWidget* c = _liste->itemWidget(item);
            majCarte(c, _roster[i]);
            item->setData(Qt::AccessibleTextRole, txtPres(_roster[i], "nom_complet"));
            // The height is set again because the text can gain or lose lines, such as the one for
            // an early return.
            item->setSizeHint(c->sizeHint());
        }
        // Must follow every update of the cards: it is what the next call compares with to tell
        // which rows changed.
        _rosterDessine = _roster;
        return majScanner();
    }
    _rosterDessine = _roster;
    // The old cards go now: left to the list, each would wait as a deferred deletion and cost a
    // scan of every event the new cards post.
    for (int i = 0; i < _liste->count(); ++i) delete _liste->itemWidget(_liste->item(i));
    _liste->clear();
    for (const auto& l : std::as_const(_roster)) {
        auto* item = new QListWidgetItem(_liste);
        item->setData(Qt::AccessibleTextRole, txtPres(l, "nom_complet"));
        // The list does not size an item after the widget placed in it, so the card's size hint is
        // copied to the item; otherwise the two-line text could be cut off.
        QWidget* c = _rosterCard(l);
        item->setSizeHint(c->sizeHint());
        _liste->setItemWidget(item, c);
    }
    majScanner();
}

// Ends each path through redessiner, the early returns included, so the button names the current
// mode even when the cards were left alone.
void PresenceEcoleScreen::majScanner()
{
    _scanner->setText(QStringLiteral("Scanner (") + (_modeScan == QLatin1String("arrivee") ? QStringLiteral("Arrivée") : QStringLiteral("Sortie"))
                      + QStringLiteral(")"));
}

// Acts on the radio buttons and not on _modeScan, so the toggled slot changes the mode and redraws
// as it does for a click. Choosing the mode already active does nothing.
void PresenceEcoleScreen::choisirModeScan(bool arrivee)
{
    if (arrivee)
        _scanArrivee->setChecked(true);
    else
        _scanSortie->setChecked(true);
}

// Anything but the two recorded outcomes, "complet" in particular, reads as already recorded, and
// the time is then left out.
QString PresenceEcoleScreen::_faitLabel(const QString& fait, const QString& heure)
{
    if (fait == QLatin1String("arrivee")) return QStringLiteral("Arrivée enregistrée à ") + heure;
    if (fait == QLatin1String("sortie")) return QStringLiteral("Sortie enregistrée à ") + heure;
    return QStringLiteral("Arrivée et sortie déjà enregistrées");
}

// From the scanned code to the recording: read it, find the learner, record in the current mode,
// show the result, notify the parent. The class need not be chosen beforehand, since it comes from
// the learner found.
QCoro::Task<> PresenceEcoleScreen::_scan()
{
    QPointer<PresenceEcoleScreen> moi(this);
    const std::optional<QString> lu = co_await ScannerScreen::scanner(this);
    // A scan closed without a reading, or one that reads only spaces, ends quietly.
    if (!moi || !lu || lu->trimmed().isEmpty()) co_return;
    const QString code = lu->trimmed();
    std::optional<QVariantMap> apprenant;
    try {
        if (_online == QLatin1String("oui")) {
            const QJsonObject r = co_await _post(champsDe("action", "get_apprenant_by_matricule", "idm", _idm, "id_suc", _idsuc, "matricule", code));
            // The reply counts as a learner only if "data" is an object; an array or null leaves
            // the learner unknown.
            if (r.value(QStringLiteral("data")).isObject()) apprenant = r.value(QStringLiteral("data")).toObject().toVariantMap();
        } else {
            co_await bdd().database();
            const Lignes l = bdd().rawQuery(QStringLiteral("SELECT * FROM apprenants WHERE idm=? AND code=? AND status='0' LIMIT 1"), {_idm, code});
            if (!l.isEmpty()) apprenant = l.first();
        }
    } catch (const std::exception&) {
        // A lookup that fails ends like one that finds nobody: the same message, and nothing is
        // recorded.
        apprenant.reset();
    }
    if (!moi) co_return;
    if (!apprenant) {
        BarreMessage::afficher(this, Terms::etudiant() + QStringLiteral(" introuvable pour ce QR."), BarreMessage::orange());
        co_return;
    }
    // Rows from the learners' table hold the name in parts, so it is put together the way
    // _loadRoster does, "no" again standing for an unset part. A ready nom_complet takes
    // precedence.
    QString nom = txtPres(*apprenant, "nom_complet");
    if (nom.isEmpty()) {
        QStringList parties;
        for (const char* c : {"nom", "postnom", "prenom"})
            if (const QString n = txtPres(*apprenant, c).trimmed(); !n.isEmpty() && n != QLatin1String("no")) parties << n;
        nom = parties.join(QLatin1Char(' '));
    }
    const QString classe = txtPres(*apprenant, "classe");
    // Raised only once the learner is known, so the returns above have nothing to lower.
    ++_enCours;
    try {
        const QString fait = co_await _pointer(classe, code, nom, txtPres(*apprenant, "optiona"), txtPres(*apprenant, "section"), _modeScan,
                                               QStringLiteral("scan"));
        const QString heure = Horloge::maintenant().toString(QStringLiteral("HH:mm"));
        if (!moi) co_return;
        // The result dialog only opens here and does not block: the notice and the reload go on
        // behind it.
        _showScanResult(nom, classe, fait, heure);
        _notifierTuteur(fait, heure, code);
        // A learner of another class is recorded just the same, but the list on view does not
        // concern them and is left alone.
        if (classe == _classe) co_await _loadRoster();
        if (!moi) co_return;
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le pointage n'a pas été enregistré.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, QStringLiteral("Erreur de pointage : ") + texteErreurEcole(e), BarreMessage::rouge());
    }
    --_enCours;
    redessiner();
}

// Shows the outcome of a scan, in green when something was recorded and in orange when it already
// was, and offers to go straight on to the next one.
QDialog* PresenceEcoleScreen::_showScanResult(const QString& nom, const QString& classe, const QString& fait, const QString& heure)
{
    const bool fait_ = fait != QLatin1String("complet");
    auto* d = new QDialog(this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("resultatScan"));
    d->setWindowTitle(nom);
    d->setAccessibleName(nom);
    auto* l = new QVBoxLayout(d);
    auto* marque = new QLabel(d);
    marque->setPixmap(icone(fait_ ? QStringLiteral("check_circle") : QStringLiteral("info"), fait_ ? QColor(0x2e, 0x7d, 0x32) : QColor(0xef, 0x6c, 0x00))
                          .pixmap(72, 72));
    marque->setAlignment(Qt::AlignCenter);
    l->addWidget(marque);
    // The label is in rich text because of the bold tags, so the name is escaped: a "<" in it
    // would otherwise be read as markup.
    auto* titre = new QLabel(QStringLiteral("<b>") + nom.toHtmlEscaped() + QStringLiteral("</b>"), d);
    titre->setAlignment(Qt::AlignCenter);
    l->addWidget(titre);
    if (!classe.isEmpty()) {
        auto* c = new QLabel(Terms::classe() + QStringLiteral(" : ") + classe, d);
        c->setAlignment(Qt::AlignCenter);
        c->setStyleSheet(QStringLiteral("color:#757575;"));
        l->addWidget(c);
    }
    auto* resultat = new QLabel(_faitLabel(fait, heure), d);
    resultat->setObjectName(QStringLiteral("texteResultat"));
    resultat->setAlignment(Qt::AlignCenter);
    resultat->setStyleSheet(fait_ ? QStringLiteral("color:#2e7d32;") : QStringLiteral("color:#ef6c00;"));
    l->addWidget(resultat);
    auto* b = new QHBoxLayout;
    auto* fermer = boutonEcole(QStringLiteral("Fermer"), QStringLiteral("boutonFermer"), d);
    auto* suivant = boutonEcole(QStringLiteral("Scanner suivant"), QStringLiteral("scannerSuivant"), d);
    suivant->setIcon(icone(QStringLiteral("qr_code_scanner"), QColor(0x0D, 0x47, 0xA1)));
    connect(fermer, &QPushButton::clicked, d, &QDialog::accept);
    // Closes this result before scanning again, so that a run of scans does not pile up dialogs.
    // The screen is the context, because the new scan outlives the dialog.
    connect(suivant, &QPushButton::clicked, this, [this, d] {
        d->accept();
        _scan();
    });
    b->addWidget(fermer);
    b->addWidget(suivant);
    l->addLayout(b);
    d->open();
    return d;
}

// Turns the server's account of a notice into a sentence, or returns nothing when neither an SMS
// nor a push went out, which leaves the caller to say so. With sms true, push 2 and solde 40 it
// gives "Parent notifié par SMS + notification (reste 40 SMS)."
std::optional<QString> PresenceEcoleScreen::texteNotification(const QJsonObject& notif)
{
    const bool sms = notif.value(QStringLiteral("sms")).toBool();
    const QJsonValue p = notif.value(QStringLiteral("push"));
    // The count is accepted as a number or as text, so 2 and " 2 " are the same; anything
    // unreadable gives 0, taken as no push.
    const int push = p.isDouble() ? p.toInt() : p.toString().trimmed().toInt();
    if (!sms && push <= 0) return std::nullopt;
    QString t = QStringLiteral("Parent notifié");
    if (sms) t += QStringLiteral(" par SMS");
    if (sms && push > 0) t += QStringLiteral(" +");
    if (push > 0) t += QStringLiteral(" notification");
    if (sms) {
        const QJsonValue solde = notif.value(QStringLiteral("solde"));
        // The balance is shown as "?" when the server gives none, so the sentence does not pretend
        // it is zero.
        QString reste = QStringLiteral("?");
        if (!solde.isUndefined() && !solde.isNull()) reste = solde.isDouble() ? QString::number(solde.toDouble()) : solde.toString();
        t += QStringLiteral(" (reste ") + reste + QStringLiteral(" SMS)");
    }
    return t + QStringLiteral(".");
}

// Asks the server to tell the parent about an arrival or exit just recorded. The callers do not
// await it, so it handles its own errors. It goes to the server even when the attendance itself
// was written locally.
QCoro::Task<> PresenceEcoleScreen::_notifierTuteur(QString fait, QString heure, QString matricule)
{
    // Lets only real recordings through: _scan calls this for "complet" as well, and relies on
    // this test to send nothing.
    if ((fait != QLatin1String("arrivee") && fait != QLatin1String("sortie")) || matricule.isEmpty()) co_return;
    QPointer<PresenceEcoleScreen> moi(this);
    QString sms = QStringLiteral("0");
    // Unchecked, the request still goes out with "0", for a notification without SMS.
    if (_sms->isChecked()) sms = QStringLiteral("1");
    QString h = heure.trimmed();
    if (h.isEmpty()) h = Horloge::maintenant().toString(QStringLiteral("HH:mm"));
    ++_notices;
    try {
        const QJsonObject r = co_await _post(champsDe("action", "notifier_presence", "idm", _idm, "id_suc", _idsuc, "matricule", matricule, "fait", fait,
                                                      "heure", h, "date_presence", dateTexte(), "envoyer_sms", sms));
        const QJsonValue notif = r.value(QStringLiteral("notif"));
        // The journal gets the "notif" part if there is one, otherwise the whole reply, so an
        // unexpected answer can still be looked into.
        QJsonObject trace = r;
        if (notif.isObject()) trace = notif.toObject();
        journal(QStringLiteral("PRESENCE ▶ NOTIF: ") + QString::fromUtf8(QJsonDocument(trace).toJson(QJsonDocument::Compact)));
        // The journal line above is written even if the screen has been closed; the message needs
        // a living screen to appear on.
        if (moi && notif.isObject()) {
            if (const auto t = texteNotification(notif.toObject())) {
                BarreMessage::afficher(this, *t, BarreMessage::vert());
            } else {
                // Nothing was sent: the server's own explanation is shown if it gave one, else a
                // general sentence.
                QString m = texteValeur(notif.toObject().value(QStringLiteral("message")));
                if (!notif.toObject().contains(QStringLiteral("message")) || m.isEmpty()) m = QStringLiteral("Parent non notifié.");
                BarreMessage::afficher(this, m, BarreMessage::orange());
            }
        }
    } catch (const std::exception& e) {
        // A failure goes to the journal only. The attendance is already recorded by then, and an
        // error on screen could be taken to mean that it was not.
        journal(QStringLiteral("PRESENCE ▶ NOTIF: ") + texteErreurEcole(e));
    }
    // No earlier return covers a closed screen in this coroutine, so the test is made here before
    // the counter is touched.
    if (moi) --_notices;
}
}
