/*
 * Builds a pupil's school history, year by year, and shows it in a dialog with PDF export.
 * ParcoursEleve gathers enrolments, payments, fee scales and attendance: _charger must finish
 * before _calculerStats, because the latter reads the years, the current year and the presence
 * configuration that _charger stores. ParcoursEleveSheet owns that object, shows a busy bar while
 * it loads, then builds its tabs twice: once with the fees, once more with the attendance figures.
 * The screen tables and both PDF documents take their fee rows from the same helper, so amounts,
 * balances and currency totals agree. Exports are coroutines that may outlive the dialog, which
 * deletes itself on close.
 */
#include "ecole/parcours_eleve_ecole.h"
#include "components/vider_disposition.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "ecole/ecole_data_service.h"
#include "ecole/inscription_ecole_service.h"
#include "ecole/outils_ecrans_ecole.h"
#include "ecole/rapport_ecole.h"
#include "ecole/terms.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

namespace {

// Reads a map field as text through texteOuVide; the code below treats an empty result as a
// missing value.
QString sP(const QVariantMap& l, const char* c) { return texteOuVide(l.value(QLatin1String(c))); }

// A preference that is not set reads as an empty string, so callers can compare or bind it
// directly.
QString prefParcours(const char* cle) { return PreferencesService::instance().getString(QString::fromLatin1(cle)).value_or(QString()); }

// Besides the empty string, the words "no" and "inconnu" stand for a missing value in pupil data
// and are kept off the screen and the record sheet.
bool valeurAffichable(const QString& v) { return !v.isEmpty() && v != QLatin1String("no") && v != QLatin1String("inconnu"); }
}

// Only prepares the identity and the two services; no year is available until _charger has run.
ParcoursEleve::ParcoursEleve(QVariantMap apprenant)
    : _apprenant(std::move(apprenant)), _donnees(std::make_shared<EcoleDataService>()), _inscriptions(std::make_unique<InscriptionEcoleService>())
{
    _matricule = sP(_apprenant, "code");
    QStringList noms;
    // Skips the missing parts so that the join leaves no double space: "A", "no" and "B" give "A
    // B".
    for (const char* c : {"nom", "postnom", "prenom"})
        if (const QString n = sP(_apprenant, c); !n.isEmpty() && n != QLatin1String("no")) noms << n;
    _nomComplet = noms.join(QLatin1Char(' '));
}

// Defined here, where InscriptionEcoleService is a complete type, because unique_ptr needs the
// full type to delete it.
ParcoursEleve::~ParcoursEleve() = default;

// Only the exact value "oui" turns this on; an unset preference means false. When it is true, the
// local attendance count is skipped in _charger and its line is left out of the fee statement.
bool ParcoursEleve::online() const { return prefParcours("internet_only") == QLatin1String("oui"); }

// Reads the reference data, then the pupil's enrolments and payments, and merges them into one
// AnneeParcours per school year. No exception derived from std::exception leaves it: a failure
// ends up as text in _erreur, which the sheet shows instead of the tabs. _annees is assigned at
// the very end, so a failure midway never exposes a half-built list.
QCoro::Task<> ParcoursEleve::_charger()
{
    // The coroutine frame holds its own shared reference, so the data service stays alive across
    // each co_await even if the member lets go of it.
    const std::shared_ptr<EcoleDataService> tenu = _donnees;
    EcoleDataService& donnees = *tenu;
    InscriptionEcoleService& inscriptions = *_inscriptions;
    try {
        // Both services are refreshed before the first read, and the current year is taken after
        // that.
        inscriptions.refresh();
        donnees.refresh();
        _anneeCourante = inscriptions.anneeCourante();
        const Lignes classes = co_await donnees.getClasses();
        const Lignes sections = co_await donnees.getSections();
        const Lignes options = co_await donnees.getOptions();
        const Lignes types = co_await donnees.getFrais();
        // Code-to-name tables, used later by nomRef to turn the codes stored on an enrolment into
        // readable names.
        for (const auto& l : classes) _classes.insert(sP(l, "code"), sP(l, "nom"));
        for (const auto& l : sections) _sections.insert(sP(l, "code"), sP(l, "nom"));
        for (const auto& l : options) _options.insert(sP(l, "code"), sP(l, "nom"));
        // The presence configuration has its own try block: if one of these four reads fails, the
        // statistics work with a default configuration and the fees still load.
        try {
            const Lignes horaires = co_await donnees.getHorairesClasse();
            const Lignes feries = co_await donnees.getJoursFeries();
            const Lignes vacances = co_await donnees.getVacancesEcole();
            const Lignes annees = co_await donnees.getAnnees();
            _config = PresenceConfig(horaires, feries, vacances, annees);
        } catch (const std::exception&) {
            _config = PresenceConfig();
        }
        const Lignes ins = co_await inscriptions.getInscriptions(QString(), _matricule);
        const Lignes paiements = co_await donnees.getPaiementsEleve(_matricule);

        // Payments by year and fee code, newest first.
        struct Paye {
            QString libelle, devise;
            double total = 0;
        };
        // First key is the school year, second the fee code. A QHash has no useful order, so
        // ordreCodes remembers for each year the order in which the codes were first met.
        QHash<QString, QHash<QString, Paye>> payes;
        QHash<QString, QStringList> ordreCodes;
        for (const auto& p : paiements) {
            const QString st = sP(p, "status"), annee = sP(p, "operation"), code = sP(p, "id_categorie");
            // A payment counts when its status is zero, which may arrive as "0" or "0.0" depending
            // on how the number was turned into text. Without a year or a fee code it cannot be
            // placed in a row, so it is skipped.
            if ((st != QLatin1String("0") && st != QLatin1String("0.0")) || annee.isEmpty() || code.isEmpty()) continue;
            auto& parCode = payes[annee];
            if (!parCode.contains(code)) {
                // Starts at zero because the amount is added just below for the first payment as
                // well as the later ones. Label and currency come from the first payment met for
                // this code.
                parCode.insert(code, Paye{sP(p, "produit"), sP(p, "devise"), 0});
                ordreCodes[annee] << code;
            }
            Paye& e = parCode[code];
            e.total += EcoleDataService::_d(p.value(QStringLiteral("pv")));
            // Older payments only fill a label or currency that is still empty; they never replace
            // one already found.
            if (e.libelle.isEmpty()) e.libelle = sP(p, "produit");
            if (e.devise.isEmpty()) e.devise = sP(p, "devise");
        }

        QHash<QString, int> jours;
        // Counts distinct dates, so several rows on one day make one day of presence, and leaves
        // out rows without an arrival time. This is a secondary figure: if the query fails, the
        // counts are cleared and the loading goes on.
        if (!online()) {
            try {
                for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT annee_scolaire, COUNT(DISTINCT date_presence) n FROM presences_ecole WHERE idm=? "
                                                                   "AND matricule=? AND status='0' AND COALESCE(heure_arrivee,'')<>'' "
                                                                   "GROUP BY annee_scolaire"),
                                                    {prefParcours("idm"), _matricule}))
                    jours.insert(sP(l, "annee_scolaire"), sP(l, "n").toInt());
            } catch (const std::exception&) {
                jours.clear();
            }
        }

        // The years shown are the union of enrolment years and payment years, so a year with
        // payments but no enrolment still gets a tab.
        QStringList noms;
        for (const auto& i : ins)
            if (const QString a = sP(i, "annee_scolaire"); !a.isEmpty() && !noms.contains(a)) noms << a;
        for (auto it = payes.cbegin(); it != payes.cend(); ++it)
            if (!noms.contains(it.key())) noms << it.key();
        // Descending text order puts a year such as 2024-2025 before 2023-2024. The tabs and the
        // labels kept by _totalGeneral both depend on this order.
        std::sort(noms.begin(), noms.end(), std::greater<QString>());

        QList<AnneeParcours> resultat;
        for (const QString& annee : std::as_const(noms)) {
            QVariantMap inscription;
            for (const auto& i : ins)
                if (sP(i, "annee_scolaire") == annee) {
                    // The first enrolment of the year wins. When there is none the map stays empty
                    // and the fields read from it below are empty too.
                    inscription = i;
                    break;
                }
            double frais = EcoleDataService::_d(inscription.value(QStringLiteral("frais_total")));
            // The total on the pupil's own record is used for the current year alone; a past year
            // without a stored total stays at zero rather than borrowing today's figure.
            if (frais <= 0 && annee == _anneeCourante) frais = EcoleDataService::_d(_apprenant.value(QStringLiteral("tot_frais")));
            if (frais <= 0) frais = 0;
            Lignes typesAnnee;
            // The present fee types are handed to baremeAnnee for the current year only. Past
            // years get an empty list, so that today's fees are not applied to them.
            bool avecTypes = annee == _anneeCourante;
            if (avecTypes) typesAnnee = types;
            const QVariantList bareme = co_await inscriptions.baremeAnnee(annee, typesAnnee, _matricule, frais);
            QString classe = sP(inscription, "classe");
            // The pupil's present class stands in for a missing one while the fees are filtered.
            // It is not stored: a.classe below keeps the enrolment's own value, even when empty.
            if (classe.isEmpty()) classe = sP(_apprenant, "classe");
            const bool nouveau = sP(inscription, "type_inscription") == QLatin1String("nouveau");
            const QSet<QString> alias = co_await inscriptions.aliasClasse(classe);
            const QHash<QString, Paye> payeAnnee = payes.value(annee);
            // The filter takes plain totals by code, so the labels and currencies are dropped here
            // and looked up again in payeAnnee further down.
            QHash<QString, double> payeParCode;
            for (auto it = payeAnnee.cbegin(); it != payeAnnee.cend(); ++it) payeParCode.insert(it.key(), it->total);
            const QVariantList affichees = InscriptionEcoleService::filtrerBaremeAffichage(bareme, alias, classe, types, nouveau, payeParCode, false);
            AnneeParcours a;
            a.annee = annee;
            QSet<QString> utilises;
            for (const QVariant& v : affichees) {
                const QVariantMap l = v.toMap();
                const QString code = sP(l, "code");
                // A code gives one row at most. If the scale lists it twice the first entry is
                // kept, otherwise the same payment would show in two rows and be counted twice in
                // the totals.
                if (code.isEmpty() || utilises.contains(code)) continue;
                utilises.insert(code);
                LigneFraisParcours f;
                f.code = code;
                f.libelle = sP(l, "libelle");
                if (f.libelle.isEmpty()) f.libelle = code;
                f.montant = EcoleDataService::_d(l.value(QStringLiteral("montant")));
                // A fee with no payment yet gets zero, which leaves its full amount as the
                // balance.
                f.paye = payeParCode.value(code, 0);
                f.devise = sP(l, "devise");
                if (f.devise.isEmpty()) f.devise = payeAnnee.value(code).devise;
                a.lignes << f;
            }
            // Payments whose code has no row yet are added after the scale, in the order they were
            // met. Their montant is left unset, which the tables show as a dash instead of a
            // balance. With 50 paid on such a code, the row shows 50 paid and no amount due.
            for (const QString& code : ordreCodes.value(annee)) {
                if (utilises.contains(code)) continue;
                LigneFraisParcours f;
                f.code = code;
                f.libelle = payeAnnee.value(code).libelle;
                if (f.libelle.isEmpty()) f.libelle = code;
                f.paye = payeAnnee.value(code).total;
                f.devise = payeAnnee.value(code).devise;
                a.lignes << f;
            }
            a.classe = sP(inscription, "classe");
            a.section = sP(inscription, "section");
            a.optiona = sP(inscription, "optiona");
            a.statut = sP(inscription, "statut");
            // An empty status becomes "inscrit", which statutAffiche then shows as in progress or
            // not closed, depending on the year.
            if (a.statut.isEmpty()) a.statut = QStringLiteral("inscrit");
            a.typeInscription = sP(inscription, "type_inscription");
            a.joursPresence = jours.value(annee, 0);
            // Tests the scale before filtering: a year whose scale exists but has no row to
            // display still counts as recorded, and gets no warning note.
            a.baremeEnregistre = !bareme.isEmpty();
            resultat << a;
        }
        _annees = resultat;
    } catch (const SqliteErreur& e) {
        // Database errors are caught ahead of the general case so that they get their own message.
        _erreur = messageEchecBase(e, QStringLiteral("Le parcours n'a pas pu être chargé."));
    } catch (const std::exception& e) {
        _erreur = QStringLiteral("Erreur : ") + texteErreurEcole(e);
    }
    // Reached after success and after a caught failure alike, so the loading state always ends.
    _chargement = false;
}

// Combines the attendance rate with the average delay in minutes, where under 6 counts as
// punctual. With 100 working days, 92 present and a delay of 4, the rate is 0.92 and the result
// "Régulier et ponctuel"; a delay of 8 gives "Régulier". With 75 present the same delays give
// "Ponctuel" and "Assez régulier". Below 0.7 the delay no longer matters.
QString ParcoursEleve::mentionPour(int joursOuvres, int presents, int retardMoyen)
{
    // Without working days there is no rate to compute, and this return also prevents a division
    // by zero.
    if (joursOuvres <= 0) return QStringLiteral("—");
    const double taux = double(presents) / joursOuvres;
    const bool ponctuel = retardMoyen < 6;
    if (taux >= 0.9) return ponctuel ? QStringLiteral("Régulier et ponctuel") : QStringLiteral("Régulier");
    if (taux >= 0.7) return ponctuel ? QStringLiteral("Ponctuel") : QStringLiteral("Assez régulier");
    return QStringLiteral("Irrégulier");
}

// Works out the attendance figures for each loaded year from the local database. It runs without
// suspending, so the caller waits for all the queries. The results are collected in a local map
// and published together at the end.
void ParcoursEleve::_calculerStats()
{
    const QString idm = prefParcours("idm"), idsuc = prefParcours("idsuc");
    QHash<QString, StatsPresence> stats;
    for (const AnneeParcours& a : std::as_const(_annees)) {
        StatsPresence s;
        try {
            const Lignes lignes = bdd().rawQuery(QStringLiteral("SELECT date_presence, heure_arrivee FROM presences_ecole WHERE idm=? AND matricule=? "
                                                                "AND annee_scolaire=? AND status='0'"),
                                                 {idm, _matricule, a.annee});
            // The class's first and last attendance of the year, each read from the end of an
            // index rather than over the class's rows of every year.
            const QString bornes = QStringLiteral("FROM presences_ecole WHERE idm=?1 AND id_suc=?2 AND classe=?3 AND annee_scolaire=?4 AND status='0'");
            // The numbered placeholders appear in both subqueries, so four bound values serve the
            // two of them.
            const Lignes periode = bdd().rawQuery(QStringLiteral("SELECT (SELECT MIN(date_presence) ") + bornes + QStringLiteral(") d, (SELECT MAX(date_presence) ")
                                                      + bornes + QStringLiteral(") f"),
                                                  {idm, idsuc, a.classe, a.annee});
            // The configured start of the year comes first, with the class's first attendance as
            // the fallback. The end begins as the class's last attendance and is adjusted below.
            // If either date is still invalid, the year keeps its default figures.
            const auto [borneDebut, borneFin] = _config.bornesAnnee(a.annee);
            QDate debut = borneDebut.value_or(QDate::fromString(sP(periode.value(0), "d"), Qt::ISODate));
            QDate fin = QDate::fromString(sP(periode.value(0), "f"), Qt::ISODate);
            // A finished year runs to its configured end when there is one, even if the last
            // attendance came earlier.
            if (a.annee != _anneeCourante && borneFin) fin = *borneFin;
            if (debut.isValid() && fin.isValid()) {
                if (a.annee == _anneeCourante) {
                    // The current year is counted up to today, but not past its configured end.
                    // With a last attendance on 10 March, an end on 30 June and today 14 March,
                    // the period stops on 14 March; on 5 July it stops on 30 June. An attendance
                    // later than that date is kept as the end.
                    QDate aujourdhui = Horloge::maintenant().date();
                    if (borneFin && *borneFin < aujourdhui) aujourdhui = *borneFin;
                    if (aujourdhui > fin) fin = aujourdhui;
                }
                s.joursOuvres = _config.joursOuvres(debut, fin, a.classe, a.annee);
                const auto profil = _config.profilPourClasse(a.classe);
                QSet<QString> dates;
                QList<int> retards;
                for (const auto& l : lignes) {
                    const QString arrivee = sP(l, "heure_arrivee");
                    // A row without an arrival time is not a presence; the text "null" is treated
                    // like an empty one.
                    if (arrivee.isEmpty() || arrivee == QLatin1String("null")) continue;
                    const QString date = sP(l, "date_presence");
                    // The set counts a date once however many rows it has, while the delay list
                    // takes one entry per readable arrival time.
                    dates.insert(date);
                    if (const auto m = PresenceConfig::minutes(arrivee)) {
                        const QDate d = QDate::fromString(date, Qt::ISODate);
                        // The weekday is passed when the date can be read, because the expected
                        // start may differ by day; otherwise startMinJour receives an empty
                        // optional. An arrival at minute 460 against a start at 450 adds a delay
                        // of 10.
                        std::optional<int> jour;
                        if (d.isValid()) jour = d.dayOfWeek();
                        retards << *m - PresenceConfig::startMinJour(profil, jour);
                    }
                }
                s.presents = int(dates.size());
                // Presences can exceed the working days, for instance when attendance was taken on
                // a holiday: 20 days and 22 presences give 0 absences, not -2. The upper bound is
                // kept at zero or more because std::clamp requires its low bound not to exceed the
                // high one.
                s.absents = std::clamp(s.joursOuvres - s.presents, 0, std::max(s.joursOuvres, 0));
                if (!retards.isEmpty()) {
                    double somme = 0;
                    // An early arrival counts as zero and does not offset a late one. Delays of
                    // -10, 4 and 9 add up to 13, and 13 / 3 rounds to 4.
                    for (int r : std::as_const(retards)) somme += std::max(r, 0);
                    s.retardMoyen = int(std::round(somme / retards.size()));
                }
                s.mention = mentionPour(s.joursOuvres, s.presents, s.retardMoyen);
            }
        } catch (const std::exception&) {
            // A failure costs this year its figures and nothing more: partial values are dropped
            // and the loop moves on to the next year.
            s = StatsPresence();
        }
        stats.insert(a.annee, s);
    }
    _stats = stats;
    // Set after _stats is in place; blocPresence tests it to choose between the waiting text and
    // the figures.
    _statsCalculees = true;
}

// Adds up the fee rows of all years. Rows merge when both code and currency match, since amounts
// in different currencies cannot be summed. A fee with 100 due and 40 paid in one year, then no
// known amount and 25 paid in another, gives 100 due, 65 paid and 2 years.
QList<LigneFraisParcours> ParcoursEleve::_totalGeneral() const
{
    QList<LigneFraisParcours> r;
    QHash<QString, int> index;
    for (const AnneeParcours& a : _annees)
        for (const LigneFraisParcours& l : a.lignes) {
            const QString cle = l.code + QLatin1Char('|') + l.devise;
            if (!index.contains(cle)) {
                index.insert(cle, int(r.size()));
                // The first row met is copied whole, so the label comes from the most recent year
                // that has the fee. The year count is set to 1 here because _charger does not fill
                // it.
                r << l;
                r.last().annees = 1;
                continue;
            }
            LigneFraisParcours& t = r[index.value(cle)];
            // The sum stays unset as long as no year has a known amount, so the table can still
            // show a dash instead of a false zero.
            if (l.montant) t.montant = t.montant.value_or(0) + *l.montant;
            t.paye += l.paye;
            ++t.annees;
        }
    // Sorts by label without regard to case. The stable sort keeps rows with equal labels, such as
    // one fee in two currencies, in the order they were met.
    std::stable_sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.libelle.toLower() < b.libelle.toLower(); });
    return r;
}

// One total per currency, in order of first appearance. An unknown amount due adds zero while its
// payment is still counted. Rows with an empty currency form a group of their own.
QList<TotalDevise> ParcoursEleve::totauxParDevise(const QList<LigneFraisParcours>& lignes)
{
    QList<TotalDevise> r;
    for (const auto& l : lignes) {
        auto it = std::find_if(r.begin(), r.end(), [&](const TotalDevise& t) { return t.devise == l.devise; });
        if (it == r.end()) {
            r << TotalDevise{l.devise};
            // Appending may move the list's storage, so the iterator has to be taken again before
            // it is used.
            it = r.end() - 1;
        }
        it->du += l.montant.value_or(0);
        it->paye += l.paye;
    }
    return r;
}

// Under an hour the result is in minutes, from 60 on in hours with padded minutes: 45 gives "45
// min", 60 gives "1h00" and 125 gives "2h05". Zero and negative values give "0 min".
QString ParcoursEleve::_fmtDuree(int m)
{
    if (m < 1) return QStringLiteral("0 min");
    if (m < 60) return QString::number(m) + QStringLiteral(" min");
    return QString::number(m / 60) + QLatin1Char('h') + QString::number(m % 60).rightJustified(2, QLatin1Char('0'));
}

// The four closing statuses are shown whatever the year. Any other value, including the default
// "inscrit", reads as in progress for the current year and as not closed for the others.
QString ParcoursEleve::statutAffiche(const AnneeParcours& a) const
{
    if (a.statut == QLatin1String("promu")) return QStringLiteral("Promu(e)");
    if (a.statut == QLatin1String("redoublant")) return QStringLiteral("Redoublant(e)");
    if (a.statut == QLatin1String("parti")) return QStringLiteral("Parti(e)");
    if (a.statut == QLatin1String("diplome")) return QStringLiteral("Diplômé(e)");
    return a.annee == _anneeCourante ? QStringLiteral("En cours") : QStringLiteral("Non clôturée");
}

// Falls back to the code itself when the table has no name for it, so a deleted or unloaded
// reference stays identifiable. An empty code gives "-", which valeurAffichable accepts, so the
// line still appears in the details and on the record sheet.
QString ParcoursEleve::nomRef(const QHash<QString, QString>& ref, const QString& code) const
{
    if (code.isEmpty()) return QStringLiteral("-");
    const QString n = ref.value(code);
    return n.isEmpty() ? code : n;
}

// Each character other than an ASCII letter, digit, underscore or hyphen becomes one underscore,
// slashes, spaces and accented letters included: "fiche_A/12_2024-2025" gives
// "fiche_A_12_2024-2025".
QString ParcoursEleve::nomFichier(const QString& base)
{
    static const QRegularExpression interdit(QStringLiteral("[^A-Za-z0-9_-]"));
    return QString(base).replace(interdit, QStringLiteral("_"));
}

namespace {

// The fee rows of a statement or record sheet, then one row per currency.
QList<QStringList> lignesTableau(const QList<LigneFraisParcours>& lignes, bool avecAnnees, const QString& absent)
{
    // Callers rely on this layout: the balance is in column 3, and the currency rows come after
    // exactly as many rows as there are fees. tableauFrais uses both facts to colour and embolden
    // its cells.
    QList<QStringList> r;
    for (const auto& l : lignes) {
        // The balance is the amount due minus the amount paid, so an overpayment is negative.
        // Without a known amount, both that column and the balance show the absent mark.
        QStringList c{l.libelle, l.montant ? montantEcole(*l.montant) : absent, montantEcole(l.paye),
                      l.montant ? montantEcole(*l.montant - l.paye) : absent, l.devise};
        if (avecAnnees) c << QString::number(l.annees);
        r << c;
    }
    for (const TotalDevise& t : ParcoursEleve::totauxParDevise(lignes)) {
        QStringList c{t.libelle(), montantEcole(t.du), montantEcole(t.paye), montantEcole(t.du - t.paye), t.devise};
        // Currency rows have no year count; the empty cell keeps them as wide as the header.
        if (avecAnnees) c << QString();
        r << c;
    }
    return r;
}

// Shared by the fee statement and the record sheet, for years without a recorded scale.
const QString noteBareme = QStringLiteral("Bareme non enregistre pour cette annee : seuls les montants payes sont certains.");
}

// Makes the fee statement of one year, or of all years together when the pointer is null. The
// pointer is only read during the call, so the address of a temporary copy is enough.
QByteArray ParcoursEleve::documentFrais(const AnneeParcours* annee) const
{
    const EnteteRapportEcole e = EnteteRapportEcole::lire();
    const bool total = annee == nullptr;
    const QList<LigneFraisParcours> lignes = total ? _totalGeneral() : annee->lignes;
    DocumentPdf doc = documentRapportEcole();
    _pdfTitleBar(doc, e.entreprise, e.succursale, total ? QStringLiteral("Frais - total general") : QStringLiteral("Frais - ") + annee->annee);
    PairesRapport infos{{QStringLiteral("Adresse"), e.adresse},
                        {QStringLiteral("Tél"), e.telephone},
                        {QStringLiteral("Agent"), e.agent},
                        {QStringLiteral("Date"), heureRapportEcole()},
                        {Terms::etudiant(), _nomComplet},
                        {QStringLiteral("Matricule"), _matricule}};
    if (!total) {
        infos << qMakePair(Terms::annee(), annee->annee) << qMakePair(Terms::classe(), nomRef(_classes, annee->classe))
              << qMakePair(QStringLiteral("Section"), nomRef(_sections, annee->section))
              << qMakePair(QStringLiteral("Option"), nomRef(_options, annee->optiona)) << qMakePair(QStringLiteral("Statut"), statutAffiche(*annee));
        // _charger leaves the day count at zero in online mode, so the line is dropped rather than
        // printing a misleading 0.
        if (!online()) infos << qMakePair(QStringLiteral("Jours de présence"), QString::number(annee->joursPresence));
    } else {
        QStringList noms;
        for (const auto& a : _annees) noms << a.annee;
        infos << qMakePair(QStringLiteral("Années"), noms.join(QStringLiteral(", ")));
    }
    _pdfInfoBlock(doc, infos);
    QStringList entetes{QStringLiteral("Libellé"), QStringLiteral("À payer"), QStringLiteral("Payé"), QStringLiteral("Solde"), QStringLiteral("Devise")};
    // The extra header must go with the same flag passed to lignesTableau below, or the rows and
    // the headers would differ in width.
    if (total) entetes << QStringLiteral("Années");
    _pdfTable(doc, lignesTableau(lignes, total, QStringLiteral("-")), entetes, 9);
    // The test on total comes first because annee is null in that case.
    if (!total && !annee->baremeEnregistre) {
        doc.espace(10);
        doc.texte(noteBareme, StyleTexte{9, false, Qt::AlignLeft, QColor(0x61, 0x61, 0x61)});
    }
    return doc.construire(QStringLiteral("Frais"));
}

// Makes the record sheet for one year. The identity comes from the pupil's present record, while
// class, section, option and fees come from the chosen year, so sheets of different years share
// the same personal details.
QByteArray ParcoursEleve::documentFiche(const AnneeParcours& annee) const
{
    const EnteteRapportEcole e = EnteteRapportEcole::lire();
    DocumentPdf doc = documentRapportEcole();
    _pdfTitleBar(doc, e.entreprise, e.succursale, QStringLiteral("Fiche ") + Terms::etudiantMin() + QStringLiteral(" - ") + annee.annee);
    _pdfInfoBlock(doc, {{QStringLiteral("Établissement"), e.entreprise}, {QStringLiteral("Adresse"), e.adresse}, {QStringLiteral("Tél"), e.telephone}});
    doc.espace(10);
    // The picture on this device; a server picture is not fetched for the sheet.
    const QString photo = sP(_apprenant, "photo");
    if (valeurAffichable(photo) && QFile::exists(photo)) {
        // A file that exists but cannot be decoded gives a null image; the sheet then goes on
        // without a picture and without the space reserved after it.
        const QImage image(photo);
        if (!image.isNull()) {
            doc.image(image, 100, 120);
            doc.espace(12);
        }
    }
    doc.texte(QStringLiteral("Identité de l'") + Terms::etudiantMin(), StyleTexte{10, true, Qt::AlignLeft, QColor(0x00, 0x20, 0x60)});
    doc.espace(4);
    QList<QStringList> identite;
    // The order here is the order of printing. Rows without a usable value are filtered out below,
    // so the table's length varies from one pupil to another.
    const QList<QPair<QString, QString>> paires{{QStringLiteral("Nom"), sP(_apprenant, "nom")},
                                                {QStringLiteral("Post-nom"), sP(_apprenant, "postnom")},
                                                {QStringLiteral("Prénom"), sP(_apprenant, "prenom")},
                                                {QStringLiteral("Sexe"), sP(_apprenant, "sexe")},
                                                {QStringLiteral("Matricule"), _matricule},
                                                {QStringLiteral("Né(e) le"), sP(_apprenant, "date_naissance")},
                                                {QStringLiteral("Lieu naissance"), sP(_apprenant, "lieu_naissance")},
                                                {QStringLiteral("École provenance"), sP(_apprenant, "ecole_provenance")},
                                                {Terms::annee(), annee.annee},
                                                {Terms::classe(), nomRef(_classes, annee.classe)},
                                                {QStringLiteral("Section"), nomRef(_sections, annee.section)},
                                                {QStringLiteral("Option"), nomRef(_options, annee.optiona)},
                                                {QStringLiteral("Père"), sP(_apprenant, "nom_pere")},
                                                {QStringLiteral("Tél père"), sP(_apprenant, "tel_pere")},
                                                {QStringLiteral("Mère"), sP(_apprenant, "nom_mere")},
                                                {QStringLiteral("Tél mère"), sP(_apprenant, "tel_mere")},
                                                {QStringLiteral("Tuteur"), sP(_apprenant, "tutaire")},
                                                {QStringLiteral("Tél tuteur"), sP(_apprenant, "tel_tutaire")},
                                                {QStringLiteral("Adresse"), sP(_apprenant, "adresse")},
                                                {QStringLiteral("Email"), sP(_apprenant, "email")}};
    for (const auto& [libelle, valeur] : paires)
        if (valeurAffichable(valeur.trimmed())) identite << QStringList{libelle, valeur};
    _pdfTable(doc, identite, {QStringLiteral("Rubrique"), QStringLiteral("Valeur")}, 9.5, {}, {1, 1.7});
    doc.espace(12);
    doc.texte(QStringLiteral("Frais ") + annee.annee, StyleTexte{10, true});
    doc.espace(4);
    _pdfTable(doc, lignesTableau(annee.lignes, false, QStringLiteral("—")),
              {QStringLiteral("Libellé"), QStringLiteral("À payer"), QStringLiteral("Payé"), QStringLiteral("Solde"), QStringLiteral("Devise")}, 9);
    if (!annee.baremeEnregistre) {
        doc.espace(8);
        doc.texte(noteBareme, StyleTexte{9, false, Qt::AlignLeft, QColor(0x61, 0x61, 0x61)});
    }
    doc.espace(12);
    // The generation time and the agent's name are read when the document is made, so two exports
    // of the same year can differ in this line.
    doc.texte(QStringLiteral("Fiche générée le ") + Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" par ") + e.agent,
              StyleTexte{9, false, Qt::AlignLeft, QColor(0x61, 0x61, 0x61)});
    return doc.construire(QStringLiteral("Fiche"));
}

// ---- The sheet.

ParcoursEleveSheet::ParcoursEleveSheet(QVariantMap apprenant, QWidget* parent)
    : QDialog(parent), _parcours(std::make_unique<ParcoursEleve>(std::move(apprenant)))
{
    setObjectName(QStringLiteral("ParcoursEleveSheet"));
    // Closing destroys the dialog, which is why the coroutines below hold a QPointer and test it
    // after waiting.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Parcours — ") + _parcours->nomComplet());
    setAccessibleName(windowTitle());
    // At most 900 wide and 85 % of the parent window's height: a window 1200 by 800 gives 900 by
    // 680. Without a parent, the layout decides the size.
    if (parent && parent->window()) resize(std::min(900, parent->window()->width()), parent->window()->height() * 85 / 100);
    auto* l = new QVBoxLayout(this);
    auto* titre = new QLabel(windowTitle(), this);
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    titre->setFont(f);
    titre->setAlignment(Qt::AlignCenter);
    l->addWidget(titre);
    auto* mat = new QLabel(QStringLiteral("Mat. ") + _parcours->matricule(), this);
    mat->setAlignment(Qt::AlignCenter);
    mat->setStyleSheet(QStringLiteral("color:#757575;"));
    l->addWidget(mat);
    // Page 0 of the stack is the busy bar and stays there; construire replaces whatever comes
    // after it.
    _corps = new QStackedWidget(this);
    auto* roue = new QProgressBar(_corps);
    // An equal minimum and maximum of zero makes Qt show a moving busy indicator instead of a
    // percentage.
    roue->setRange(0, 0);
    roue->setTextVisible(false);
    _corps->addWidget(roue);
    l->addWidget(_corps, 1);
    // Starts the coroutine without waiting for it. It has to come last, because construire needs
    // _corps to exist.
    demarrer();
}

ParcoursEleveSheet::~ParcoursEleveSheet() = default;

// Loads, builds the tabs, computes the attendance and builds again. The second build replaces the
// "Calcul en cours…" text.
QCoro::Task<> ParcoursEleveSheet::demarrer()
{
    QPointer<ParcoursEleveSheet> moi(this);
    ParcoursEleve* parcours = _parcours.get();
    co_await parcours->_charger();
    // The dialog may have been closed during the wait, in which case no member can be touched any
    // more. Nothing suspends after this point, so one test is enough.
    if (!moi) co_return;
    construire();
    // The fee tables show first; the attendance figures follow in one update.
    parcours->_calculerStats();
    construire();
}

// Can be called repeatedly: it removes the previous page and builds a new one from the current
// state of _parcours, either a message or the tabs.
void ParcoursEleveSheet::construire()
{
    // removeWidget takes the page out of the stack but does not delete it, so the old page is
    // passed on to retirerPlusTard.
    while (_corps->count() > 1) {
        QWidget* w = _corps->widget(1);
        _corps->removeWidget(w);
        retirerPlusTard(w);
    }
    const ParcoursEleve& p = *_parcours;
    QWidget* page = nullptr;
    // An error takes precedence over the "nothing recorded" message, since an empty list may
    // simply be the result of the failed load.
    if (!p.erreur().isEmpty() || p.annees().isEmpty()) {
        auto* l = new QLabel(!p.erreur().isEmpty() ? p.erreur()
                                                   : QStringLiteral("Aucune inscription ni paiement enregistré pour cet ") + Terms::etudiantMin()
                                                         + QStringLiteral("."),
                             _corps);
        l->setObjectName(QStringLiteral("messageParcours"));
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        l->setMargin(24);
        page = l;
    } else {
        // The selected tab is read before _onglets is replaced, so the second build does not send
        // the user back to the first tab. max guards against the -1 that Qt returns when no tab is
        // selected.
        const int courant = _onglets ? _onglets->currentIndex() : 0;
        _onglets = new QTabWidget(_corps);
        _onglets->setObjectName(QStringLiteral("ongletsParcours"));
        _onglets->setUsesScrollButtons(true);
        // Years keep the order of annees(), newest first, and the general total closes the row.
        for (const AnneeParcours& a : p.annees()) _onglets->addTab(vueAnnee(a), a.annee);
        _onglets->addTab(vueTotal(), QStringLiteral("TOTAL GÉNÉRAL"));
        _onglets->setCurrentIndex(std::max(courant, 0));
        page = _onglets;
    }
    _corps->addWidget(page);
    _corps->setCurrentWidget(page);
}

namespace {
QFrame* carteParcours(QWidget* parent)
{
    auto* c = new QFrame(parent);
    c->setObjectName(QStringLiteral("carteParcours"));
    // The style is tied to the object name because QLabel is itself a QFrame: a plain QFrame rule
    // would draw the border around each label in the card as well.
    c->setStyleSheet(QStringLiteral("QFrame#carteParcours{background:white;border:1px solid #e0e0e0;border-radius:8px;}"));
    return c;
}

QPushButton* boutonPdf(const QString& texte, const QString& nom, QWidget* parent)
{
    auto* b = boutonEcole(texte, nom, parent);
    b->setMinimumHeight(44);
    b->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;border-radius:6px;}"));
    return b;
}

// Puts a page in a vertical scroll area. setWidget takes ownership of the content, which is why
// the callers can create their page without a parent.
QWidget* defilant(QWidget* contenu, QWidget* parent)
{
    auto* s = new QScrollArea(parent);
    // The content follows the width of the view, so labels wrap instead of running off the side,
    // where no scroll bar is available.
    s->setWidgetResizable(true);
    s->setFrameShape(QFrame::NoFrame);
    s->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    s->setWidget(contenu);
    return s;
}
}

// Builds one year's tab: heading card, fees, attendance, pupil details and the export button. The
// blocks are created without a parent and get one when they are added to the layout.
QWidget* ParcoursEleveSheet::vueAnnee(const AnneeParcours& a)
{
    const ParcoursEleve& p = *_parcours;
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(12, 12, 12, 24);
    auto* entete = carteParcours(page);
    auto* le = new QVBoxLayout(entete);
    auto* ligne = new QHBoxLayout;
    auto* nom = new QLabel(a.annee, entete);
    QFont f = nom->font();
    f.setBold(true);
    nom->setFont(f);
    ligne->addWidget(nom);
    ligne->addStretch();
    auto* badge = new QLabel(p.statutAffiche(a), entete);
    badge->setObjectName(QStringLiteral("statutAnnee"));
    badge->setStyleSheet(QStringLiteral("background:#e3f2fd;color:#0d47a1;border-radius:8px;padding:2px 8px;"));
    ligne->addWidget(badge);
    le->addLayout(ligne);
    le->addWidget(new QLabel(Terms::classe() + QStringLiteral(" : ") + p.nomRef(p._classes, a.classe), entete));
    le->addWidget(new QLabel(QStringLiteral("Section : ") + p.nomRef(p._sections, a.section), entete));
    le->addWidget(new QLabel(QStringLiteral("Option : ") + p.nomRef(p._options, a.optiona), entete));
    if (a.typeInscription == QLatin1String("nouveau")) le->addWidget(new QLabel(QStringLiteral("Nouvel inscrit cette année"), entete));
    l->addWidget(entete);
    l->addWidget(tableauFrais(a.lignes, a.baremeEnregistre, false));
    l->addWidget(blocPresence(a));
    l->addWidget(blocDetails(a));
    // The click can come long after this call, so the lambda keeps its own copy of the year
    // instead of a reference into the list held by _parcours. documentFrais then gets the address
    // of that copy.
    const AnneeParcours copie = a;
    auto* exporterFrais = boutonPdf(QStringLiteral("Exporter les frais ") + a.annee + QStringLiteral(" (PDF)"), QStringLiteral("exporterFrais"), page);
    connect(exporterFrais, &QPushButton::clicked, this,
            [this, copie] { exporter(_parcours->documentFrais(&copie), QStringLiteral("frais_") + copie.annee); });
    l->addWidget(exporterFrais);
    l->addStretch();
    return defilant(page, nullptr);
}

// Shows the same rows as the PDF tables. bareme decides whether the warning note appears, and
// avecAnnees adds the year count column. An empty list gives a short message and returns at once,
// without the note.
QWidget* ParcoursEleveSheet::tableauFrais(const QList<LigneFraisParcours>& lignes, bool bareme, bool avecAnnees)
{
    auto* cadre = new QWidget;
    auto* l = new QVBoxLayout(cadre);
    l->setContentsMargins(0, 0, 0, 0);
    if (lignes.isEmpty()) {
        auto* vide = new QLabel(QStringLiteral("Aucun frais pour cette période."), cadre);
        vide->setObjectName(QStringLiteral("aucunFrais"));
        vide->setAlignment(Qt::AlignCenter);
        vide->setStyleSheet(QStringLiteral("color:#757575;margin:24px;"));
        l->addWidget(vide);
        return cadre;
    }
    auto* grille = new QGridLayout;
    grille->setSpacing(0);
    QStringList entetes{QStringLiteral("Libellé"), QStringLiteral("À payer"), QStringLiteral("Payé"), QStringLiteral("Solde"), QStringLiteral("Devise")};
    if (avecAnnees) entetes << QStringLiteral("Années");
    // The cells are placed by row and column; row 0 is the header, so data rows are shifted by one
    // at the call below.
    auto cellule = [cadre, grille](int r, int c, const QString& t, const QString& couleur, bool gras) {
        auto* x = new QLabel(t, cadre);
        x->setAlignment(Qt::AlignCenter);
        x->setStyleSheet(QStringLiteral("border:1px solid #e0e0e0;padding:7px;") + (couleur.isEmpty() ? QString() : QStringLiteral("color:") + couleur + QLatin1Char(';'))
                         + (gras ? QStringLiteral("font-weight:bold;background:#eeeeee;") : QString()));
        grille->addWidget(x, r, c);
    };
    for (int c = 0; c < entetes.size(); ++c) cellule(0, c, entetes[c], {}, true);
    const QList<QStringList> rangs = lignesTableau(lignes, avecAnnees, QStringLiteral("—"));
    for (int r = 0; r < rangs.size(); ++r) {
        // Rows beyond the number of fees are the currency totals, shown in bold on grey.
        const bool total = r >= lignes.size();
        QString couleurSolde = QStringLiteral("#9e9e9e");
        // Grey is for an unknown balance, and the test must use the same dash as the one given to
        // lignesTableau above. Otherwise text that reads as a number above zero is red, meaning
        // money is still owed, and the rest is green.
        if (rangs[r][3] != QStringLiteral("—")) couleurSolde = rangs[r][3].toDouble() > 0 ? QStringLiteral("#c62828") : QStringLiteral("#2e7d32");
        for (int c = 0; c < rangs[r].size(); ++c) cellule(r + 1, c, rangs[r][c], c == 3 ? couleurSolde : QString(), total);
    }
    for (int c = 0; c < entetes.size(); ++c) grille->setColumnStretch(c, c == 0 ? 3 : 2);
    l->addLayout(grille);
    // vueTotal passes true here, so the note is limited to single years.
    if (!bareme) {
        auto* note = new QLabel(QStringLiteral("Le barème de cette année n'a pas été enregistré : seuls les montants réellement payés sont certains. Les frais "
                                               "actuels ne sont pas appliqués rétroactivement, ils seraient faux."),
                                cadre);
        note->setObjectName(QStringLiteral("noteBareme"));
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color:#e65100;"));
        l->addWidget(note);
    }
    return cadre;
}

// Has three states: figures not computed yet, no working days for the year, or four tiles with the
// appreciation below. The first is what the user gets from the first call to construire.
QWidget* ParcoursEleveSheet::blocPresence(const AnneeParcours& a)
{
    const ParcoursEleve& p = *_parcours;
    auto* c = carteParcours(nullptr);
    auto* l = new QVBoxLayout(c);
    auto* titre = new QLabel(QStringLiteral("Présence"), c);
    QFont f = titre->font();
    f.setBold(true);
    titre->setFont(f);
    l->addWidget(titre);
    auto* texte = new QLabel(c);
    texte->setObjectName(QStringLiteral("presenceAnnee"));
    texte->setWordWrap(true);
    if (!p.statsCalculees()) {
        texte->setText(QStringLiteral("Calcul en cours…"));
    } else if (const StatsPresence s = p.stats().value(a.annee); s.joursOuvres == 0) {
        texte->setText(QStringLiteral("Aucune présence enregistrée pour cette ") + Terms::classeMin() + QStringLiteral(" cette ")
                       + Terms::anneeScolaire().toLower() + QStringLiteral("."));
    } else {
        auto* tuiles = new QHBoxLayout;
        const QList<std::tuple<QString, QString, QString>> t{{QStringLiteral("Jours parcourus"), QString::number(s.joursOuvres), QStringLiteral("#546e7a")},
                                                             {QStringLiteral("Présences"), QString::number(s.presents), QStringLiteral("#2e7d32")},
                                                             {QStringLiteral("Absences"), QString::number(s.absents), QStringLiteral("#c62828")},
                                                             {QStringLiteral("Retard moyen"), ParcoursEleve::_fmtDuree(s.retardMoyen), QStringLiteral("#ef6c00")}};
        for (const auto& [libelle, valeur, couleur] : t) {
            // The three values go through a single arg call, so a percent sign inside one of them
            // is not taken for another placeholder.
            auto* tuile = new QLabel(QStringLiteral("<b style='font-size:18pt;color:%1'>%2</b><br>%3").arg(couleur, valeur, libelle), c);
            tuile->setFixedWidth(112);
            tuile->setAlignment(Qt::AlignCenter);
            tuile->setStyleSheet(QStringLiteral("background:#f5f5f5;border-radius:8px;padding:6px;"));
            tuiles->addWidget(tuile);
        }
        tuiles->addStretch();
        l->addLayout(tuiles);
        texte->setText(QStringLiteral("Appréciation : ") + s.mention + QStringLiteral("\nJours ouvrés selon la configuration horaire de la ") + Terms::classeMin()
                       + QStringLiteral(", hors jours fériés."));
    }
    l->addWidget(texte);
    return c;
}

// A card that folds: the button shows or hides the pupil's details and the button for the record
// sheet.
QWidget* ParcoursEleveSheet::blocDetails(const AnneeParcours& a)
{
    const ParcoursEleve& p = *_parcours;
    const QVariantMap& e = p.apprenant();
    auto* c = carteParcours(nullptr);
    auto* l = new QVBoxLayout(c);
    auto* ouvrir = boutonEcole(QStringLiteral("Détails de l'") + Terms::etudiantMin(), QStringLiteral("detailsApprenant"), c);
    ouvrir->setIcon(icone(QStringLiteral("badge"), QColor(0x00, 0x20, 0x60)));
    ouvrir->setCheckable(true);
    ouvrir->setFlat(true);
    ouvrir->setStyleSheet(QStringLiteral("QPushButton{color:#002060;font-weight:bold;text-align:left;}"));
    l->addWidget(ouvrir);
    auto* contenu = new QWidget(c);
    contenu->setObjectName(QStringLiteral("contenuDetails"));
    auto* grille = new QGridLayout(contenu);
    int rang = 0;
    // A line shows nothing for an empty, "no" or "inconnu" value.
    auto detail = [&](const QString& libelle, const QString& valeur) {
        // Returns before rang is increased, so a missing value leaves no empty row in the grid.
        if (!valeurAffichable(valeur)) return;
        auto* g = new QLabel(libelle, contenu);
        g->setStyleSheet(QStringLiteral("color:#757575;"));
        g->setFixedWidth(130);
        grille->addWidget(g, rang, 0, Qt::AlignTop);
        grille->addWidget(new QLabel(valeur, contenu), rang++, 1, Qt::AlignTop);
    };
    detail(QStringLiteral("Nom"), sP(e, "nom"));
    detail(QStringLiteral("Post-nom"), sP(e, "postnom"));
    detail(QStringLiteral("Prénom"), sP(e, "prenom"));
    detail(QStringLiteral("Sexe"), sP(e, "sexe"));
    detail(QStringLiteral("Matricule"), p.matricule());
    detail(QStringLiteral("Né(e) le"), sP(e, "date_naissance"));
    detail(QStringLiteral("Lieu de naissance"), sP(e, "lieu_naissance"));
    detail(QStringLiteral("École de provenance"), sP(e, "ecole_provenance"));
    detail(Terms::classe(), p.nomRef(p._classes, a.classe));
    detail(QStringLiteral("Section"), p.nomRef(p._sections, a.section));
    detail(QStringLiteral("Option"), p.nomRef(p._options, a.optiona));
    detail(Terms::annee() + QStringLiteral(" d'entrée"), sP(e, "annee_entree"));
    detail(QStringLiteral("Date d'entrée"), sP(e, "date_entree"));
    detail(QStringLiteral("Père"), sP(e, "nom_pere"));
    detail(QStringLiteral("Tél père"), sP(e, "tel_pere"));
    detail(QStringLiteral("Mère"), sP(e, "nom_mere"));
    detail(QStringLiteral("Tél mère"), sP(e, "tel_mere"));
    detail(QStringLiteral("Tuteur"), sP(e, "tutaire"));
    detail(QStringLiteral("Tél tuteur"), sP(e, "tel_tutaire"));
    detail(QStringLiteral("Adresse"), sP(e, "adresse"));
    detail(QStringLiteral("Email"), sP(e, "email"));
    // Same reason as in vueAnnee: the record sheet may be requested well after this reference has
    // gone.
    const AnneeParcours copie = a;
    auto* fiche = boutonPdf(QStringLiteral("Générer la fiche ") + a.annee + QStringLiteral(" (PDF)"), QStringLiteral("genererFiche"), contenu);
    // Replaces the blue set by boutonPdf, so this button stands apart from the fee export.
    fiche->setStyleSheet(QStringLiteral("QPushButton{background:#00796b;color:white;border-radius:6px;}"));
    connect(fiche, &QPushButton::clicked, this, [this, copie] {
        exporter(_parcours->documentFiche(copie), QStringLiteral("fiche_") + _parcours->matricule() + QLatin1Char('_') + copie.annee);
    });
    // Goes in the first free row, after however many details were shown, and spans both columns.
    grille->addWidget(fiche, rang, 0, 1, 2);
    // Hidden at first, in step with the button, which starts unchecked. A rebuild by construire
    // folds the card again.
    contenu->setVisible(false);
    connect(ouvrir, &QPushButton::toggled, contenu, &QWidget::setVisible);
    l->addWidget(contenu);
    return c;
}

// Builds the last tab: the list of years covered, the merged fees and the export of the total.
QWidget* ParcoursEleveSheet::vueTotal()
{
    const ParcoursEleve& p = *_parcours;
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(12, 12, 12, 24);
    auto* carte = carteParcours(page);
    auto* lc = new QVBoxLayout(carte);
    auto* titre = new QLabel(QStringLiteral("Total général"), carte);
    QFont f = titre->font();
    f.setBold(true);
    titre->setFont(f);
    lc->addWidget(titre);
    QStringList noms;
    for (const auto& a : p.annees()) noms << a.annee;
    auto* cumul = new QLabel(QStringLiteral("Cumul de ") + QString::number(noms.size()) + QLatin1Char(' ') + Terms::anneeScolaire().toLower()
                                 + QStringLiteral("(s) : ") + noms.join(QStringLiteral(", ")) + QStringLiteral("."),
                             carte);
    cumul->setObjectName(QStringLiteral("cumulAnnees"));
    cumul->setWordWrap(true);
    lc->addWidget(cumul);
    auto* note = new QLabel(QStringLiteral("Un frais qui n'existait pas une année donnée n'y est pas compté ; la colonne « Années » indique combien d'années chaque "
                                           "frais totalise."),
                            carte);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color:#757575;"));
    lc->addWidget(note);
    l->addWidget(carte);
    l->addWidget(tableauFrais(p._totalGeneral(), true, true));
    auto* b = boutonPdf(QStringLiteral("Exporter le total général (PDF)"), QStringLiteral("exporterTotal"), page);
    // The total is recomputed at the click, so nothing has to be copied; the null pointer selects
    // the statement for all years.
    connect(b, &QPushButton::clicked, this, [this] { exporter(_parcours->documentFrais(nullptr), QStringLiteral("frais_total")); });
    l->addWidget(b);
    l->addStretch();
    return defilant(page, nullptr);
}

// The parameters are taken by value because the coroutine outlasts the click handler that starts
// it, and references to the handler's temporaries would dangle after the first suspension.
QCoro::Task<> ParcoursEleveSheet::exporter(QByteArray pdf, QString base)
{
    QPointer<ParcoursEleveSheet> moi(this);
    // _exports counts the exports in progress: raised before the wait, lowered after it, and left
    // alone if the dialog was destroyed meanwhile.
    ++_exports;
    co_await _showPdfOptions(this, std::move(pdf), ParcoursEleve::nomFichier(base));
    if (moi) --_exports;
}

ParcoursEleveSheet* showParcoursEleveSheet(QWidget* ecran, const QVariantMap& apprenant)
{
    auto* s = new ParcoursEleveSheet(apprenant, ecran);
    // open() shows the dialog as window-modal and returns at once, unlike exec(). The returned
    // pointer is valid until the dialog is closed, because it then deletes itself.
    s->open();
    return s;
}
}
