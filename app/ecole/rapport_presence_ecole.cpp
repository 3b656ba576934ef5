/*
 * Lets the user pick a class, a school year and dates, then builds one of two PDF reports: the
 * attendance of one day or an analysis over a period. Rows come either from the server script or
 * from the local tables, under the same keys, so the table code after the fetch is shared by both
 * sources. The constructor builds the widgets and starts the loading of years, timetables,
 * holidays and classes, which the count of working days and the labels then use. While a report is
 * being made a busy flag keeps the generate button disabled, and redessiner() carries the state to
 * the widgets. The coroutines that touch the screen after a wait first check that it still exists.
 */
#include "ecole/rapport_presence_ecole.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "ecole/ecole_data_service.h"
#include "ecole/outils_ecrans_ecole.h"
#include "ecole/rapport_ecole.h"
#include "ecole/section_option_classe_selector.h"
#include "ecole/terms.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

namespace {

QString txtRap(const QVariantMap& l, const char* c) { return texteOuVide(l.value(QLatin1String(c))); }

QString prefRap(const char* cle, const QString& repli = {})
{
    return PreferencesService::instance().getString(QString::fromLatin1(cle)).value_or(repli);
}

// A whole number from a number (truncated) or a text; anything else is 0.
int entierRap(const QVariant& v)
{
    // A double is cut here because toInt() gives 0 on a text such as "12.5"; 12.9 becomes 12 and
    // -12.9 becomes -12.
    if (v.typeId() == QMetaType::Double) return int(v.toDouble());
    return texteOuVide(v).trimmed().toInt();
}

// "no" stands for an unset name part, as on the server.
QString nomApprenant(const QVariantMap& a)
{
    // Unset parts are dropped before joining, so "Kalo", "no", "Ami" gives "Kalo Ami" without a
    // double space.
    QStringList parties;
    for (const char* c : {"nom", "postnom", "prenom"})
        if (const QString n = txtRap(a, c).trimmed(); !n.isEmpty() && n != QLatin1String("no")) parties << n;
    return parties.join(QLatin1Char(' '));
}

// The local roster sets "ancien" to 1 for a learner known only through attendance rows of the
// class; the suffix tells him apart from those on its current list.
QString nomAffiche(const QVariantMap& l)
{
    return txtRap(l, "nom_complet") + (txtRap(l, "ancien") == QLatin1String("1") ? QStringLiteral(" (hist.)") : QString());
}
}

QString RapportPresenceEcoleScreen::duree(int minutes, bool plus)
{
    // The sign is taken apart from the digits, otherwise the hours and the minutes would each
    // carry it. -75 gives "-1h15", 75 gives "+1h15" with plus and "1h15" without, and 0 gives
    // "0h00" in both cases.
    const int a = std::abs(minutes);
    QString signe;
    if (minutes < 0) signe = QStringLiteral("-");
    if (minutes > 0 && plus) signe = QStringLiteral("+");
    return signe + QString::number(a / 60) + QLatin1Char('h') + QString::number(a % 60).rightJustified(2, QLatin1Char('0'));
}

RapportPresenceEcoleScreen::RapportPresenceEcoleScreen(QWidget* parent)
    : EcranModule(QStringLiteral("RapportPresenceEcoleScreen"), QStringLiteral("Rapports de présence"), parent),
      _donnees(std::make_shared<EcoleDataService>())
{
    // Read once so that the three dates come from the same instant, even around midnight. The
    // default period counts 31 days, today included.
    const QDateTime maintenant = Horloge::maintenant();
    _jour = maintenant.date();
    _debut = maintenant.date().addDays(-30);
    _fin = maintenant.date();
    _idm = prefRap("idm");
    _idsuc = prefRap("idsuc");
    // Only "oui" selects the server; an absent preference means the local tables.
    _online = prefRap("internet_only", QStringLiteral("non")) == QLatin1String("oui");
    _heureDebut = prefRap("ecole_heure_debut", QStringLiteral("08:00"));
    _heureFin = prefRap("ecole_heure_fin", QStringLiteral("16:00"));
    _samedi = prefRap("ecole_samedi_ouvre") == QLatin1String("oui");
    _annee = prefRap("annee");
    // Must come before the widgets are built, since labels such as Terms::anneeScolaire() are read
    // from Terms during construction.
    Terms::setSecteur(prefRap("secteur"));

    auto* modes = new QHBoxLayout;
    auto* groupe = new QButtonGroup(this);
    auto* parJour = new QRadioButton(QStringLiteral("Par jour"), this);
    parJour->setObjectName(QStringLiteral("modeParJour"));
    auto* analyse = new QRadioButton(QStringLiteral("Analyse période"), this);
    analyse->setObjectName(QStringLiteral("modeAnalyse"));
    // The button ids are the values of _mode that redessiner() and the generate button test.
    groupe->addButton(parJour, 0);
    groupe->addButton(analyse, 1);
    // setChecked() does not emit idClicked, so choisirMode() does not run here, before the widgets
    // it redraws exist.
    parJour->setChecked(true);
    connect(groupe, &QButtonGroup::idClicked, this, [this](int m) { choisirMode(m); });
    modes->addWidget(parJour);
    modes->addWidget(analyse);
    modes->addStretch();
    corps()->insertLayout(0, modes);
    // Only the third choice, the class, is used. A cleared choice becomes an empty text, which
    // both reports refuse with a message.
    corps()->insertWidget(1, new SectionOptionClasseSelector(
                                 [this](SectionOptionClasseSelector::Choix, SectionOptionClasseSelector::Choix, SectionOptionClasseSelector::Choix c) {
                                     choisirClasse(c.value_or(QString()));
                                 },
                                 true, {}, {}, {}, this));
    _choixAnnee = new QComboBox(this);
    _choixAnnee->setObjectName(QStringLiteral("choixAnneeRapport"));
    _choixAnnee->setAccessibleName(Terms::anneeScolaire() + QStringLiteral(" du rapport"));
    // activated fires on a user's choice only. The setCurrentIndex() of redessiner() therefore
    // never writes back into _annee, even when it selects nothing.
    connect(_choixAnnee, &QComboBox::activated, this, [this](int i) { _annee = _choixAnnee->itemText(i); });
    _libelleAnnee = new QLabel(_choixAnnee->accessibleName(), this);
    _libelleAnnee->setBuddy(_choixAnnee);
    auto* ligneAnnee = new QHBoxLayout;
    ligneAnnee->addWidget(_libelleAnnee);
    ligneAnnee->addWidget(_choixAnnee, 1);
    corps()->insertLayout(2, ligneAnnee);
    // The buttons start without text: redessiner() writes the label with the current date. The
    // last argument picks the date to change, 0 for the day, 1 for the start and 2 for the end.
    auto boite = [this](const QString& libelle, const QString& nom, int quelle) {
        auto* b = boutonEcole(QString(), nom, this);
        // Announced as it shows ("Date : …"), the label as its description.
        b->setAccessibleDescription(libelle);
        b->setIcon(icone(QStringLiteral("calendar_today"), QColor(0x0D, 0x47, 0xA1)));
        connect(b, &QPushButton::clicked, this, [this, quelle] {
            // Points at a member, so the date callback writes straight into the screen and
            // redessiner() then shows the new value.
            QDate* cible = quelle == 0 ? &_jour : quelle == 1 ? &_debut : &_fin;
            choisirDateEcole(this, *cible, QDate(2020, 1, 1), [this, cible](QDate j) {
                *cible = j;
                redessiner();
            });
        });
        return b;
    };
    _jourBouton = boite(QStringLiteral("Date"), QStringLiteral("dateJour"), 0);
    _debutBouton = boite(QStringLiteral("Date de début"), QStringLiteral("dateDebut"), 1);
    _finBouton = boite(QStringLiteral("Date de fin"), QStringLiteral("dateFin"), 2);
    auto* dates = new QHBoxLayout;
    dates->addWidget(_jourBouton);
    dates->addWidget(_debutBouton);
    dates->addWidget(_finBouton);
    corps()->insertLayout(3, dates);
    _generer = boutonEcole(QString(), QStringLiteral("genererRapport"), this);
    _generer->setIcon(icone(QStringLiteral("picture_as_pdf"), QColor(0xc6, 0x28, 0x28)));
    connect(_generer, &QPushButton::clicked, this, [this] {
        // The mode is read at the click, so one button serves both reports. The returned tasks are
        // dropped on purpose: a QCoro task starts at once and runs on without its handle.
        if (_mode == 0)
            _genererParJour();
        else
            _genererAnalyse();
    });
    corps()->insertWidget(4, _generer);
    redessiner();
    // Kept last: the task runs at once up to its first real wait, and what it does at the end
    // needs every widget in place.
    _init();
}

RapportPresenceEcoleScreen::~RapportPresenceEcoleScreen() = default;

QCoro::Task<> RapportPresenceEcoleScreen::_init()
{
    // The screen may be closed during a wait. This pointer then turns null, and it is tested
    // before members are used again.
    QPointer<RapportPresenceEcoleScreen> moi(this);
    // A copy of the shared pointer held by the coroutine itself, so the service outlives a screen
    // destroyed while one of its calls is pending.
    const std::shared_ptr<EcoleDataService> tenu = _donnees;
    EcoleDataService& donnees = *tenu;
    Lignes annees;
    // Years, settings and classes are loaded in separate blocks, so a failure in one leaves the
    // others usable and the screen still opens.
    try {
        annees = co_await donnees.getAnnees();
    } catch (const std::exception&) {
    }
    if (!moi) co_return;
    // The list is turned round for the combo box. A preferred year missing from it is added at the
    // end, so that redessiner() can find and select it.
    QStringList noms = nomsAnneesDecroissants(annees);
    std::reverse(noms.begin(), noms.end());
    if (!_annee.isEmpty() && !noms.contains(_annee)) noms << _annee;
    _annees = noms;
    try {
        // The three lists go to locals first and reach the members together. If one read throws,
        // _horaires and _config both keep their former values instead of a mix.
        const Lignes horaires = co_await donnees.getHorairesClasse();
        const Lignes feries = co_await donnees.getJoursFeries();
        const Lignes vacances = co_await donnees.getVacancesEcole();
        if (!moi) co_return;
        _horaires = horaires;
        _config = PresenceConfig(horaires, feries, vacances, annees);
    } catch (const std::exception&) {
    }
    if (!moi) co_return;
    try {
        const Lignes classes = co_await donnees.getClasses();
        if (!moi) co_return;
        _classes = classes;
    } catch (const std::exception&) {
    }
    if (!moi) co_return;
    _chargement = false;
    // The years are added once, here; later redraws only move the selection.
    _choixAnnee->addItems(_annees);
    redessiner();
}

void RapportPresenceEcoleScreen::choisirMode(int mode)
{
    _mode = mode;
    redessiner();
}

void RapportPresenceEcoleScreen::choisirClasse(const QString& classe)
{
    _classe = classe;
    // The code stands in for the label until a loaded class with that code and a name is found. If
    // several match, the last one wins as the loop does not stop.
    _libelleClasse = classe;
    for (const auto& c : std::as_const(_classes))
        if (txtRap(c, "code") == classe && !txtRap(c, "nom").isEmpty()) _libelleClasse = txtRap(c, "nom");
}

QString RapportPresenceEcoleScreen::_sucLabel() const
{
    const QString s = prefRap("nomsuccursale");
    // Without a branch name the id is shown, so id 3 reads "Succursale 3".
    return s.isEmpty() ? QStringLiteral("Succursale ") + _idsuc : s;
}

std::optional<QVariantMap> RapportPresenceEcoleScreen::_profilPourClasse(const QString& classe) const
{
    // Here an empty scope names classes (none), while an absent one covers every class.
    std::optional<QVariantMap> toutes;
    // A profile that names the class wins as soon as it is met, wherever it stands; the first
    // profile open to all classes is only kept as the fallback. With a general profile A followed
    // by B for "C1, C2", class C2 gets B and class C3 gets A.
    for (const auto& p : _horaires) {
        if (txtRap(p, "status") == QLatin1String("1")) continue;
        const bool toutesClasses = !p.contains(QStringLiteral("portee")) || p.value(QStringLiteral("portee")).isNull()
                                   || txtRap(p, "portee") == QLatin1String("toutes");
        if (!toutesClasses) {
            // Pieces are trimmed so that "C1, C2" matches C2. The test for an empty class keeps it
            // from matching the empty piece of a list such as "C1,,C2".
            for (const QString& piece : txtRap(p, "classes").split(QLatin1Char(',')))
                if (!classe.isEmpty() && piece.trimmed() == classe) return p;
            // A profile limited to other classes must not fall through to the line below and
            // become the fallback.
            continue;
        }
        if (!toutes) toutes = p;
    }
    return toutes;
}

QSet<int> RapportPresenceEcoleScreen::_joursActifs(const std::optional<QVariantMap>& profil) const
{
    // A profile decides alone; the Saturday preference counts only when there is none.
    if (profil) return PresenceConfig::joursActifs(profil);
    // Days are numbered as by QDate::dayOfWeek(), from 1 for Monday to 7 for Sunday.
    QSet<int> jours{1, 2, 3, 4, 5};
    if (_samedi) jours.insert(6);
    return jours;
}

int RapportPresenceEcoleScreen::_joursOuvres(const QDate& debut, const QDate& fin) const
{
    const QSet<int> jours = _joursActifs(_profilPourClasse(_classe));
    int n = 0;
    // Both ends are counted, so a single day can give 1 and an end before the start gives 0.
    // Monday to Sunday without holidays gives 5 with the default days, 6 when Saturday is open.
    for (QDate d = debut; d.isValid() && d <= fin; d = d.addDays(1))
        if (jours.contains(d.dayOfWeek()) && !_config.estFerie(d) && !_config.estVacances(d, _annee)) ++n;
    return n;
}

QCoro::Task<QJsonObject> RapportPresenceEcoleScreen::_post(ChampsFormulaire champs)
{
    co_return co_await appelScriptEcole(QStringLiteral("api_ecole_presence_mobile.php"), std::move(champs), std::chrono::seconds(25), false);
}

QCoro::Task<Lignes> RapportPresenceEcoleScreen::_rosterClasseOffline(QString debut, QString fin)
{
    // The database must be opened before the direct queries. _analyseOffline() and
    // _genererParJour() open nothing themselves and rely on calling this method first.
    co_await bdd().database();
    Lignes r;
    // The codes already listed, so a learner appears once even if he is both on the class list and
    // in the attendance table.
    QSet<QString> vus;
    for (const auto& a : bdd().rawQuery(QStringLiteral("SELECT * FROM apprenants WHERE idm=? AND classe=? AND status='0' ORDER BY nom COLLATE NOCASE"),
                                        {_idm, _classe})) {
        vus.insert(txtRap(a, "code"));
        r << QVariantMap{{QStringLiteral("matricule"), txtRap(a, "code")}, {QStringLiteral("nom_complet"), nomApprenant(a)}, {QStringLiteral("ancien"), 0}};
    }
    // Adds those who attended in the period but are no longer on the current list, after the
    // others. The dates are compared as text, which works because yyyy-MM-dd sorts in calendar
    // order.
    for (const auto& p : bdd().rawQuery(QStringLiteral("SELECT DISTINCT matricule, nom_complet FROM presences_ecole WHERE idm=? AND classe=? AND status='0' "
                                                       "AND date_presence BETWEEN ? AND ? ORDER BY nom_complet COLLATE NOCASE"),
                                        {_idm, _classe, debut, fin})) {
        const QString m = txtRap(p, "matricule");
        // DISTINCT applies to the pair, so a learner recorded under two spellings of his name
        // comes twice; only the first in name order is kept.
        if (m.isEmpty() || vus.contains(m)) continue;
        vus.insert(m);
        r << QVariantMap{{QStringLiteral("matricule"), m}, {QStringLiteral("nom_complet"), txtRap(p, "nom_complet")}, {QStringLiteral("ancien"), 1}};
    }
    co_return r;
}

QCoro::Task<Lignes> RapportPresenceEcoleScreen::_analyseOffline()
{
    const QString debut = _debut.toString(QStringLiteral("yyyy-MM-dd")), fin = _fin.toString(QStringLiteral("yyyy-MM-dd"));
    Lignes eleves = co_await _rosterClasseOffline(debut, fin);
    const int s = PresenceConfig::minutes(_heureDebut).value_or(0), e = PresenceConfig::minutes(_heureFin).value_or(0);
    // A set of dates per learner, so two rows on the same date count as one day present.
    QHash<QString, QSet<QString>> dates;
    QHash<QString, int> arrivees, sorties;
    // Rows without a school year are kept along with those of the chosen one; rows of another year
    // are left out.
    for (const auto& p : bdd().rawQuery(QStringLiteral("SELECT matricule, date_presence, heure_arrivee, heure_sortie FROM presences_ecole WHERE idm=? AND "
                                                       "classe=? AND status='0' AND date_presence BETWEEN ? AND ? AND (annee_scolaire=? OR "
                                                       "annee_scolaire IS NULL OR annee_scolaire='')"),
                                        {_idm, _classe, debut, fin, _annee})) {
        const QString m = txtRap(p, "matricule");
        // Presence rests on a readable arrival time. A row with only a departure adds to the
        // departure gap but not to the days.
        if (const auto a = PresenceConfig::minutes(txtRap(p, "heure_arrivee"))) {
            dates[m].insert(txtRap(p, "date_presence"));
            // The gap is signed, so early arrivals offset late ones: with a start at 08:00, 08:25
            // then 07:50 add 25 and -10, for a total of 15.
            arrivees[m] += *a - s;
        }
        // Negative when leaving early: 15:30 for an end at 16:00 adds -30.
        if (const auto d = PresenceConfig::minutes(txtRap(p, "heure_sortie"))) sorties[m] += *d - e;
    }
    // The roster drives the result, so a learner without any row stays in the report with three
    // zeros.
    for (auto& l : eleves) {
        const QString m = txtRap(l, "matricule");
        l.insert(QStringLiteral("jours_present"), int(dates.value(m).size()));
        l.insert(QStringLiteral("retard_arrivee_min"), arrivees.value(m));
        l.insert(QStringLiteral("retard_sortie_min"), sorties.value(m));
    }
    co_return eleves;
}

QCoro::Task<> RapportPresenceEcoleScreen::livrer(QByteArray pdf, QString prefixe)
{
    // The copies must be taken before the arguments are moved away below. They keep the last
    // report at hand whatever the user chooses in the dialog.
    _dernierPdf = pdf;
    _dernierPrefixe = prefixe;
    co_await _showPdfOptions(this, std::move(pdf), std::move(prefixe));
}

QCoro::Task<> RapportPresenceEcoleScreen::_genererAnalyse()
{
    QPointer<RapportPresenceEcoleScreen> moi(this);
    if (_classe.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Choisissez une ") + Terms::classeMin() + QStringLiteral("."), BarreMessage::orange());
        co_return;
    }
    // Equal dates pass, giving an analysis of one day. These refusals come before the busy flag is
    // set, so they have nothing to reset.
    if (_fin < _debut) {
        BarreMessage::afficher(this, QStringLiteral("La date de fin précède la date de début."), BarreMessage::orange());
        co_return;
    }
    // Disables the button through redessiner(), so a second click cannot start another report
    // during the waits.
    _occupe = true;
    redessiner();
    try {
        Lignes lignes;
        if (_online) {
            const QJsonObject r = co_await _post(champsDe("action", "get_analyse", "idm", _idm, "id_suc", _idsuc, "classe", _classe, "date_debut",
                                                          _debut.toString(QStringLiteral("yyyy-MM-dd")), "date_fin",
                                                          _fin.toString(QStringLiteral("yyyy-MM-dd")), "heure_debut", _heureDebut, "heure_fin", _heureFin,
                                                          "annee_scolaire", _annee));
            // A reply without a "data" array yields no rows and ends in the "Aucun" message below
            // rather than in an error.
            for (const QJsonValue& v : r.value(QStringLiteral("data")).toArray()) lignes << v.toObject().toVariantMap();
        } else {
            lignes = co_await _analyseOffline();
        }
        if (!moi) co_return;
        if (lignes.isEmpty()) {
            BarreMessage::afficher(this, QStringLiteral("Aucun ") + Terms::etudiantMin() + QStringLiteral(" dans cette ") + Terms::classeMin() + QStringLiteral("."),
                                   BarreMessage::orange());
        } else {
            // One count serves all rows, as the working days depend on the class and not on the
            // learner.
            const int w = _joursOuvres(_debut, _fin);
            QList<QStringList> rangs;
            double somme = 0;
            int n = 0;
            for (const auto& l : std::as_const(lignes)) {
                const int p = entierRap(l.value(QStringLiteral("jours_present")));
                double taux = 0;
                // With no working day the rate stays 0, which avoids a division by zero. 18 days
                // present out of 20 gives 90.
                if (w >= 1) taux = p * 100.0 / w;
                somme += taux;
                // Attendance on a day that is not counted as worked can make p larger than w;
                // max() then shows 0 absences instead of a negative number. The rate is rounded
                // for display only, 2 days out of 3 showing "67%" while the sum keeps 66.67.
                rangs << QStringList{QString::number(++n), nomAffiche(l), txtRap(l, "matricule"), QString::number(w), QString::number(p),
                                     QString::number(std::max(0, w - p)), QString::number(std::lround(taux)) + QStringLiteral("%"),
                                     duree(entierRap(l.value(QStringLiteral("retard_arrivee_min"))), false),
                                     duree(entierRap(l.value(QStringLiteral("retard_sortie_min"))), false)};
            }
            const EnteteRapportEcole e = EnteteRapportEcole::lire();
            DocumentPdf doc = documentRapportEcole(true);
            _pdfTitleBar(doc, e.entreprise, _sucLabel(), QStringLiteral("Analyse presence - ") + _libelleClasse);
            QString samedi = QStringLiteral("Non");
            if (_samedi) samedi = QStringLiteral("Oui");
            // n is at least 1 here, since the empty list was handled above, so the average can be
            // divided. It is taken from the unrounded rates: 90 and 75 give "82.5%".
            _pdfInfoBlock(doc, {{QStringLiteral("Adresse"), e.adresse},
                                {QStringLiteral("Téléphone"), e.telephone},
                                {QStringLiteral("Période"), _debut.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" au ") + _fin.toString(QStringLiteral("yyyy-MM-dd"))},
                                {QStringLiteral("Jours ouvrés"), QString::number(w)},
                                {QStringLiteral("Samedi ouvré"), samedi},
                                {QStringLiteral("Taux moyen ") + Terms::classeMin(), QString::number(somme / n, 'f', 1) + QStringLiteral("%")}});
            // The cells of rangs, these nine headers and the nine weights go by position, so a new
            // column has to be added to all three at the same place.
            _pdfTable(doc, rangs,
                      {QStringLiteral("#"), QStringLiteral("Nom complet"), QStringLiteral("Matricule"), QStringLiteral("J. ouvrés"), QStringLiteral("Présents"),
                       QStringLiteral("Absents"), QStringLiteral("Taux %"), QStringLiteral("Retard arr. cumulé"), QStringLiteral("Écart sortie cumulé")},
                      8, {}, {0.5, 2.6, 1.4, 0.9, 0.9, 0.9, 0.9, 1.3, 1.3});
            const QByteArray pdf = doc.construire(QStringLiteral("Analyse presence"));
            // The busy flag stays set until the share, show or save step is over.
            co_await livrer(pdf, QStringLiteral("analyse_presence"));
            if (!moi) co_return;
        }
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("L'analyse de présence n'a pas pu être établie.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, QStringLiteral("Erreur : ") + texteErreurEcole(e), BarreMessage::rouge());
    }
    // Reached after success, an empty class or a handled error alike, so the button comes back in
    // each case. Only a destroyed screen leaves earlier.
    _occupe = false;
    redessiner();
}

QCoro::Task<> RapportPresenceEcoleScreen::_genererParJour()
{
    QPointer<RapportPresenceEcoleScreen> moi(this);
    if (_classe.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Choisissez une ") + Terms::classeMin() + QStringLiteral("."), BarreMessage::orange());
        co_return;
    }
    _occupe = true;
    redessiner();
    // Fixed before the first wait, so the query, the title and the rows speak of the same date
    // even if the user picks another meanwhile.
    const QString jour = _jour.toString(QStringLiteral("yyyy-MM-dd"));
    try {
        Lignes lignes;
        if (_online) {
            const QJsonObject r = co_await _post(champsDe("action", "get_presences_classe", "idm", _idm, "id_suc", _idsuc, "classe", _classe,
                                                          "date_presence", jour, "annee_scolaire", _annee));
            for (const QJsonValue& v : r.value(QStringLiteral("data")).toArray()) lignes << v.toObject().toVariantMap();
        } else {
            // The same day as both bounds limits the added former learners to those recorded on
            // that date.
            lignes = co_await _rosterClasseOffline(jour, jour);
            QHash<QString, QVariantMap> parMatricule;
            // Rows come by rising id and insert() replaces, so the latest row of a learner wins:
            // of ids 4 and 9, the one with 9 is kept.
            for (const auto& p : bdd().rawQuery(QStringLiteral("SELECT * FROM presences_ecole WHERE idm=? AND classe=? AND date_presence=? AND "
                                                               "status='0' AND (annee_scolaire=? OR annee_scolaire IS NULL OR annee_scolaire='') ORDER BY id"),
                                                {_idm, _classe, jour, _annee}))
                parMatricule.insert(txtRap(p, "matricule"), p);
            for (auto& l : lignes) {
                // A learner without a row gets an empty map, so the four keys are still set but
                // without values, and he is shown as "Absent".
                const QVariantMap p = parMatricule.value(txtRap(l, "matricule"));
                for (const char* c : {"heure_arrivee", "heure_sortie", "sortie_prematuree", "motif_sortie"}) l.insert(QLatin1String(c), p.value(QLatin1String(c)));
            }
        }
        if (!moi) co_return;
        if (lignes.isEmpty()) {
            BarreMessage::afficher(this, QStringLiteral("Aucun ") + Terms::etudiantMin() + QStringLiteral(" dans cette ") + Terms::classeMin() + QStringLiteral("."),
                                   BarreMessage::orange());
        } else {
            // Kept as optionals: when an official hour cannot be read, its gap column shows "-"
            // instead of a figure measured from midnight.
            const auto s = PresenceConfig::minutes(_heureDebut), e = PresenceConfig::minutes(_heureFin);
            // Against 08:00, an arrival at 08:12 gives "+0h12", one at 07:45 gives "-0h15" and one
            // at 08:00 "à l'heure". A missing time gives "-".
            auto ecart = [](const QString& heure, std::optional<int> reference) {
                const auto m = PresenceConfig::minutes(heure);
                if (!m || !reference) return QStringLiteral("-");
                if (*m == *reference) return QStringLiteral("à l'heure");
                return duree(*m - *reference, true);
            };
            QList<QStringList> rangs;
            int presents = 0, n = 0;
            for (const auto& l : std::as_const(lignes)) {
                const QString arrivee = txtRap(l, "heure_arrivee"), sortie = txtRap(l, "heure_sortie");
                // Only an arrival makes a learner present; a departure alone does not count.
                if (!arrivee.isEmpty()) ++presents;
                QString premature = QStringLiteral("-");
                // The column shows the reason of an early leave. An empty one, or the "no" that
                // stands for unset, becomes a plain "Oui" so the leave itself stays visible.
                if (txtRap(l, "sortie_prematuree") == QLatin1String("oui")) {
                    premature = txtRap(l, "motif_sortie");
                    if (premature.isEmpty() || premature == QLatin1String("no")) premature = QStringLiteral("Oui");
                }
                // No conditional expressions over temporaries in a coroutine: g++ 12 destroys them twice.
                QString arriveeTexte = arrivee, sortieTexte = sortie;
                if (arrivee.isEmpty()) arriveeTexte = QStringLiteral("Absent");
                if (sortie.isEmpty()) sortieTexte = QStringLiteral("-");
                rangs << QStringList{QString::number(++n), nomAffiche(l), txtRap(l, "matricule"), arriveeTexte, ecart(arrivee, s), sortieTexte,
                                     ecart(sortie, e), premature};
            }
            const EnteteRapportEcole en = EnteteRapportEcole::lire();
            DocumentPdf doc = documentRapportEcole();
            _pdfTitleBar(doc, en.entreprise, _sucLabel(), QStringLiteral("Presence - ") + _libelleClasse + QStringLiteral(" - ") + jour);
            // The total after the slash is the number of rows in the table, so former learners
            // marked "(hist.)" are part of it.
            _pdfInfoBlock(doc, {{QStringLiteral("Adresse"), en.adresse},
                                {QStringLiteral("Téléphone"), en.telephone},
                                {QStringLiteral("Horaire officiel"), _heureDebut + QStringLiteral(" – ") + _heureFin},
                                {QStringLiteral("Présents"), QString::number(presents) + QStringLiteral(" / ") + QString::number(lignes.size())}});
            // Eight headers and eight weights, in the order of the cells put in rangs.
            _pdfTable(doc, rangs,
                      {QStringLiteral("#"), QStringLiteral("Nom complet"), QStringLiteral("Matricule"), QStringLiteral("Arrivée"), QStringLiteral("Retard arr."),
                       QStringLiteral("Sortie"), QStringLiteral("Écart sortie"), QStringLiteral("Retour prématuré")},
                      8, {}, {0.5, 2.4, 1.4, 0.9, 1.0, 0.9, 1.0, 1.5});
            const QByteArray pdf = doc.construire(QStringLiteral("Presence"));
            co_await livrer(pdf, QStringLiteral("presence_classe"));
            if (!moi) co_return;
        }
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le rapport de présence n'a pas pu être établi.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, QStringLiteral("Erreur : ") + texteErreurEcole(e), BarreMessage::rouge());
    }
    _occupe = false;
    redessiner();
}

void RapportPresenceEcoleScreen::redessiner()
{
    _choixAnnee->setVisible(!_annees.isEmpty());
    _libelleAnnee->setVisible(!_annees.isEmpty());
    // indexOf() gives -1 for a year that is not listed, which leaves the combo box without a
    // selection.
    _choixAnnee->setCurrentIndex(_annees.indexOf(_annee));
    _jourBouton->setVisible(_mode == 0);
    _debutBouton->setVisible(_mode == 1);
    _finBouton->setVisible(_mode == 1);
    _jourBouton->setText(QStringLiteral("Date : ") + _jour.toString(QStringLiteral("yyyy-MM-dd")));
    _debutBouton->setText(QStringLiteral("Date de début : ") + _debut.toString(QStringLiteral("yyyy-MM-dd")));
    _finBouton->setText(QStringLiteral("Date de fin : ") + _fin.toString(QStringLiteral("yyyy-MM-dd")));
    _generer->setText(_mode == 0 ? QStringLiteral("Générer le rapport du jour") : QStringLiteral("Générer le rapport d'analyse"));
    // Only a running report disables the button. A missing class does not, as the click then
    // explains what to choose.
    _generer->setEnabled(!_occupe);
}
}
