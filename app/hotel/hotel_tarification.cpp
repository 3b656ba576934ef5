/*
 * Turns the stored rows of stays and reservations into billed units, amounts due and booking
 * conflicts. Rows are loose maps of variants, so the readers at the top convert dates, numbers and
 * texts and settle what a missing or unreadable value becomes. Unit counting rests on
 * `calculerUnites`, which serves both the real and the planned end of a stay; the larger count is
 * billed. The checkout figures build on this and must be complete for the room before consumption
 * is added. Nothing here reads the clock or a database: times, settings and rows come in as
 * arguments.
 */
#include "hotel/hotel_tarification.h"
#include "services/nombres.h"
#include <cmath>

namespace zolt::hotel {

// An empty result means absent or unreadable alike, and each caller decides what follows: a
// missing entry falls back to the exit time, while a row with a missing bound is left out of the
// conflict search.
std::optional<QDateTime> lireInstant(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return std::nullopt;
    const QString t = v.toString().trimmed();
    if (t.isEmpty()) return std::nullopt;
    QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!d.isValid()) d = QDateTime::fromString(t, Qt::ISODate);
    if (!d.isValid()) {
        // A date alone is the start of that day.
        const QDate j = QDate::fromString(t, Qt::ISODate);
        if (j.isValid()) d = j.startOfDay();
    }
    if (!d.isValid()) return std::nullopt;
    return d;
}

// Milliseconds and time zone are dropped, so `lireInstant` reads the text back as local time.
QString ecrireInstant(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

double reel(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return 0;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong: {
        // A stored number is read as it is, without a detour through text.
        const double d = v.toDouble();
        return std::isfinite(d) ? d : 0;
    }
    default: break;
    }
    bool ok = false;
    // A decimal comma is accepted, so "12,5" gives 12.5. Text with group separators, such as
    // "1.234,5", does not parse and counts as 0.
    const double d = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

QString texteOu(const QVariant& v, const QString& defaut)
{
    // The default also replaces an empty string, but a text made of spaces is kept as it is.
    if (!v.isValid() || v.isNull()) return defaut;
    const QString t = v.toString();
    return t.isEmpty() ? defaut : t;
}

namespace {
double heuresPour(const QString& mode)
{
    if (mode == QLatin1String("heure")) return 1;
    if (mode == QLatin1String("demi_journee")) return 12;
    if (mode == QLatin1String("mois")) return 720;
    // Any other mode, including "nuitee", lasts 24 hours.
    return 24;
}

double nuitsParCoupure(const QDateTime& entree, const QString& heureCutoff, const QDateTime& sortie)
{
    const QStringList p = heureCutoff.split(QLatin1Char(':'));
    bool ok = false;
    int h = p.value(0).trimmed().toInt(&ok);
    // An unreadable hour becomes 10 and unreadable minutes become 0; values out of range are
    // brought to the nearest valid one.
    if (!ok) h = 10;
    int m = p.size() > 1 ? p.at(1).trimmed().toInt(&ok) : 0;
    if (!ok) m = 0;
    QDateTime coupure(entree.date(), QTime(qBound(0, h, 23), qBound(0, m, 59)), entree.timeSpec());
    // The first cutoff must lie strictly after the entry. With a cutoff at 10:00, entering at
    // 15:00 makes it 10:00 the next day, and so does entering at 10:00 exactly.
    if (!(coupure > entree)) coupure = coupure.addSecs(24 * 3600);
    int n = 0;
    // Exact steps of 24 hours, as the rule counts them (a daylight-saving change moves the hour).
    while (coupure <= sortie) {
        ++n;
        coupure = coupure.addSecs(24 * 3600);
    }
    return std::max(1, n);
}

const QString cleConfigType = QStringLiteral("nuitee_type");
const QString cleConfigCutoff = QStringLiteral("heure_cutoff");
}

double calculerUnites(const QDateTime& entree, const QString& heureCutoff, const QString& mode,
                      const QString& nuiteeType, const QDateTime& sortie)
{
    if (!(sortie > entree)) return 1;
    // Seconds are cut off before rounding up: 24 h 00 min 59 s is still one unit of 24 hours, and
    // 24 h 01 min makes two.
    const qint64 minutes = entree.msecsTo(sortie) / 60000;
    const double heures = double(minutes) / 60.0;
    double u = 0;
    if (mode == QLatin1String("heure") || mode == QLatin1String("demi_journee") || mode == QLatin1String("mois"))
        u = std::ceil(heures / heuresPour(mode));
    else if (nuiteeType == QLatin1String("cutoff"))
        u = nuitsParCoupure(entree, heureCutoff, sortie);
    else
        u = std::ceil(heures / 24.0);
    // A stay under a minute counts 0 minutes and would otherwise cost nothing.
    return std::max(1.0, u);
}

namespace {
struct Regle {
    QString mode, type, cutoff;
};
// The mode comes from the stay, the night type and cutoff from the settings. Changing the settings
// therefore changes the count of an open stay, while a closed one is billed in `montantChambre`
// from its stored `nb_unites`.
Regle regleDe(const QVariantMap& sejour, const QVariantMap& config)
{
    return {texteOu(sejour.value(QStringLiteral("mode_tarif")), QStringLiteral("nuitee")),
            texteOu(config.value(cleConfigType), QStringLiteral("24h")),
            texteOu(config.value(cleConfigCutoff), QStringLiteral("10:00"))};
}

// Real and planned units of a stay ending at `sortie`.
QPair<double, double> unitesReellesEtPrevues(const QVariantMap& sejour, const QVariantMap& config, const QDateTime& sortie)
{
    const Regle r = regleDe(sejour, config);
    // Without a readable entry the real count is 1, and without a planned exit the planned count
    // equals the real one, which leaves no overrun.
    const QDateTime entree = lireInstant(sejour.value(QStringLiteral("date_entree"))).value_or(sortie);
    const double reelles = calculerUnites(entree, r.cutoff, r.mode, r.type, sortie);
    const auto prevue = lireInstant(sejour.value(QStringLiteral("date_sortie_prevue")));
    const double prevues = prevue ? calculerUnites(entree, r.cutoff, r.mode, r.type, *prevue) : reelles;
    return {reelles, prevues};
}
}

// Leaving early does not lower the bill: 3 units planned and 2 used gives 3, while 4 used gives 4.
double unitesFacturees(const QVariantMap& sejour, const QVariantMap& config, const QDateTime& sortie)
{
    const auto [reelles, prevues] = unitesReellesEtPrevues(sejour, config, sortie);
    return std::max(reelles, prevues);
}

QDateTime finDepuisQuantite(const QDateTime& debut, const QString& mode, double quantite)
{
    // Less than one unit is raised to one; fractions above that are kept, so 1.5 half-days end 18
    // hours after the start.
    const double q = quantite < 1 ? 1 : quantite;
    return debut.addMSecs(qint64(std::llround(q * heuresPour(mode) * 3600.0 * 1000.0)));
}

double montantChambre(const QVariantMap& sejour, const QVariantMap& config, const QDateTime& maintenant)
{
    const double pu = reel(sejour.value(QStringLiteral("prix_unitaire")));
    double m = 0;
    // A closed stay uses its stored units and discount: 3 units at 50 less 20 gives 130. An open
    // one is counted up to `maintenant`, without the discount.
    if (sejour.value(QStringLiteral("statut")).toString() == QLatin1String("cloture"))
        m = pu * reel(sejour.value(QStringLiteral("nb_unites"))) - reel(sejour.value(QStringLiteral("remise")));
    else
        m = pu * unitesFacturees(sejour, config, maintenant);
    return std::max(0.0, m);
}

InfosCheckout checkoutInfoAvecConfig(const QVariantMap& sejour, const QVariantMap& config, const QDateTime& maintenant)
{
    InfosCheckout i;
    i.devise = texteOu(sejour.value(QStringLiteral("devise")), QStringLiteral("FC"));
    i.mode = texteOu(sejour.value(QStringLiteral("mode_tarif")), QStringLiteral("nuitee"));
    i.pu = reel(sejour.value(QStringLiteral("prix_unitaire")));
    const auto [reelles, prevues] = unitesReellesEtPrevues(sejour, config, maintenant);
    i.unitesReel = reelles;
    i.unitesPrevu = prevues;
    i.unitesFacturees = std::max(reelles, prevues);
    i.depassement = std::max(0.0, reelles - prevues);
    // The supplement is already inside the room amount and must not be added to it. With 2 units
    // planned, 3 used and a price of 40, the supplement is 40 and the room 120.
    i.supplement = i.depassement * i.pu;
    i.montantChambre = i.pu * i.unitesFacturees;
    // The larger of the two is taken, not their sum: a deposit of 50 and a paid amount of 120
    // count as 120.
    i.dejaPaye = std::max(reel(sejour.value(QStringLiteral("montant_paye"))), reel(sejour.value(QStringLiteral("acompte"))));
    // Fills the totals for the room alone. It has to follow the currency, room amount and paid
    // amount, which it reads.
    ajouterConsommations(i, {});
    return i;
}

void ajouterConsommations(InfosCheckout& i, const QList<QVariantMap>& consommations)
{
    // Starts from zero, so a second call replaces the earlier consumption instead of piling up on
    // it.
    i.consoParDevise = {};
    i.totalConso = 0;
    for (const auto& c : consommations) {
        const double m = reel(c.value(QStringLiteral("montant")));
        i.consoParDevise.ajouter(texteOu(c.value(QStringLiteral("devise")), i.devise), m);
        i.totalConso += m;
    }
    i.totalParDevise = {};
    i.totalParDevise.ajouter(i.devise, i.montantChambre);
    for (const auto& e : i.consoParDevise.entrees()) i.totalParDevise.ajouter(e.first, e.second);
    MontantsParDevise restes;
    for (const auto& e : i.totalParDevise.entrees()) {
        // What was paid counts against the stay's currency alone. With a room at 120, consumption
        // of 30 in the same currency and 5 in another, and 100 paid, 50 and 5 remain.
        const double r = e.first == i.devise ? std::max(0.0, e.second - i.dejaPaye) : e.second;
        if (nombres::depasse(r, 0, e.first)) restes.fixer(e.first, r);
    }
    i.resteParDevise = restes;
    i.total = i.totalParDevise.valeur(i.devise);
    i.reste = std::max(0.0, i.total - i.dejaPaye);
    i.tropPercu = std::max(0.0, i.dejaPaye - i.total);
}

ConflitChambre trouverConflit(const QList<QVariantMap>& reservations, const QList<QVariantMap>& sejoursEnCours, const QString& numero,
                       const QDateTime& debut, const QDateTime& fin, const QString& exclureReservationIu)
{
    // Reservations are searched before stays and the first match is returned. Status is not looked
    // at, so the caller must pass only rows that hold a room.
    for (const auto& r : reservations) {
        if (r.value(QStringLiteral("chambre_numero")).toString() != numero) continue;
        const QString iu = r.value(QStringLiteral("iu")).toString();
        if (iu.isEmpty() || (!exclureReservationIu.isEmpty() && iu == exclureReservationIu)) continue;
        const auto d = lireInstant(r.value(QStringLiteral("date_debut")));
        const auto f = lireInstant(r.value(QStringLiteral("date_fin")));
        if (!d || !f) continue;
        // Both comparisons are strict: a booking that starts at the very moment another ends does
        // not clash with it.
        if (debut < *f && fin > *d) return {false, r};
    }
    for (const auto& s : sejoursEnCours) {
        if (s.value(QStringLiteral("chambre_numero")).toString() != numero) continue;
        const auto e = lireInstant(s.value(QStringLiteral("date_entree")));
        const auto p = lireInstant(s.value(QStringLiteral("date_sortie_prevue")));
        if (!e || !p) continue;
        if (debut < *p && fin > *e) return {true, s};
    }
    return {};
}

QString conflitDansListes(const QList<QVariantMap>& reservations, const QList<QVariantMap>& sejoursEnCours,
                          const QString& numero, const QDateTime& debut, const QDateTime& fin,
                          const QString& exclureReservationIu)
{
    const ConflitChambre c = trouverConflit(reservations, sejoursEnCours, numero, debut, fin, exclureReservationIu);
    if (!c.existe()) return {};
    if (c.sejour) return QStringLiteral("Séjour en cours (") + c.ligne.value(QStringLiteral("client_nom")).toString() + QLatin1Char(')');
    // Keeps the text before the "T", so the stored day is shown without being parsed.
    const auto jourDe = [](const QVariant& v) { return v.toString().section(QLatin1Char('T'), 0, 0); };
    return QStringLiteral("Réservation ") + c.ligne.value(QStringLiteral("client_nom")).toString() + QStringLiteral(" du ")
           + jourDe(c.ligne.value(QStringLiteral("date_debut"))) + QStringLiteral(" au ") + jourDe(c.ligne.value(QStringLiteral("date_fin")));
}

QString periodeCourte(const QVariant& debut, const QVariant& fin)
{
    const auto court = [](const QVariant& v) {
        const auto t = lireInstant(v);
        if (!t) return QStringLiteral("?");
        // A time of midnight is left out, so a period can read "05/03 → 07/03 14:00"; an
        // unreadable end shows as "?".
        return t->time().hour() == 0 && t->time().minute() == 0 ? t->toString(QStringLiteral("dd/MM"))
                                                                  : t->toString(QStringLiteral("dd/MM HH:mm"));
    };
    return court(debut) + QStringLiteral(" → ") + court(fin);
}

QString texteConflitCourt(const ConflitChambre& c)
{
    if (!c.existe()) return {};
    const QString nom = c.ligne.value(QStringLiteral("client_nom")).toString();
    if (c.sejour) return QStringLiteral("Séjour en cours (") + nom + QLatin1Char(')');
    return QStringLiteral("Réservation ") + nom + QStringLiteral(" (")
           + periodeCourte(c.ligne.value(QStringLiteral("date_debut")), c.ligne.value(QStringLiteral("date_fin"))) + QLatin1Char(')');
}
}
