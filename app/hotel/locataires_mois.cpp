/*
 * Works out the rent months a tenant still owes, per currency, with the room, tariff, deposit and
 * instalment lookups that go with them. A first month taken from the lease or the rent rows is
 * expanded into the list of months up to today; each month is then paired with its row, or with
 * the tenant's monthly rent when it has none, and kept if something is left to pay. Rows held as
 * maps are first reduced to MoisLoyer, so both forms follow one rule. Between calls only constants
 * and a per-thread cache of month lists survive.
 */
#include "hotel/locataires_mois.h"
#include "hotel/hotel_tarification.h"
#include "plateforme/horloge.h"
#include "services/nombres.h"
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <optional>

namespace zolt::hotel {

namespace {
// Fifty years of months. It bounds the loop of moisJusquaCourant when a mistyped year such as 0202
// would otherwise give a list of many thousands.
constexpr int moisAuPlus = 600;

// Anchored at the start only, so a full date such as 2024-03-15 is accepted too; the two groups
// give the year and the month. The month number is not checked here.
const QRegularExpression& debutMois()
{
    static const QRegularExpression r(QStringLiteral("^(\\d{4})-(\\d{2})"));
    return r;
}

// Anchored at both ends: a period with a day or a one-digit month is refused, which keeps the
// accepted texts the same width and therefore sortable as text.
const QRegularExpression& moisExact()
{
    static const QRegularExpression r(QStringLiteral("^\\d{4}-\\d{2}$"));
    return r;
}

QString texte(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// A number of a row, nothing when it is missing or does not read.
std::optional<double> nombre(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return std::nullopt;
    // Numeric values skip the text parsing below. Anything else is read as text with a decimal
    // comma allowed: "12,5" gives 12.5, while "1 200" gives nothing.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
        const double d = v.toDouble();
        if (!std::isfinite(d)) return std::nullopt;
        return d;
    }
    bool ok = false;
    const double d = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}
}

QString montantFr(double v) { return nombres::montantDeuxDecimales(v); }

QString deviseLocataire(const QVariantMap& locataire) { return texteOu(locataire.value(QStringLiteral("devise")), QStringLiteral("FC")); }

namespace {
// The first rent month from the lease start, else from the earliest well-formed period.
template <typename Periodes>
QString premierMois(const QVariantMap& locataire, const Periodes& periodesDe)
{
    const QString bail = texte(locataire.value(QStringLiteral("date_debut_bail")));
    if (debutMois().match(bail).hasMatch()) return bail.left(7);
    QStringList periodes;
    periodesDe([&](const QString& p) {
        if (moisExact().match(p).hasMatch()) periodes << p;
    });
    // Year first and fixed widths make text order the order of time, so the first element is the
    // earliest month.
    periodes.sort();
    return periodes.isEmpty() ? QString() : periodes.first();
}
}

QString moisDebutLoc(const QVariantMap& locataire, const Lignes& loyers)
{
    // The rows are handed over through a callback, which lets premierMois serve both maps and
    // MoisLoyer without a common list being built.
    return premierMois(locataire, [&](const auto& f) {
        for (const auto& l : loyers) f(texte(l.value(QStringLiteral("periode"))));
    });
}

QStringList moisJusquaCourant(const QString& premierMois)
{
    // A building's tenants mostly share a few first months: each list is built once per current
    // month and shared.
    thread_local QHash<QString, QStringList> deja;
    const QDate jour = Horloge::maintenant().date();
    // The current month is part of the key (March 2025 gives 2025 * 12 + 3 = 24303), so a list
    // cached last month is not served once the month has changed.
    const QString cle = premierMois + QLatin1Char('|') + QString::number(jour.year() * 12 + jour.month());
    const auto trouve = deja.constFind(cle);
    if (trouve != deja.cend()) return *trouve;
    // Keeps a long-running thread's cache bounded; a cleared list is simply built again when next
    // asked for.
    if (deja.size() > 256) deja.clear();
    const auto m = debutMois().match(premierMois);
    if (!m.hasMatch()) return {};
    // A month number outside 1-12 rolls over, as the cursor moves by months.
    QDate curseur = QDate(m.captured(1).toInt(), 1, 1).addMonths(m.captured(2).toInt() - 1);
    const QDate aujourdhui = Horloge::maintenant().date();
    // The first day of the current month, like the cursor's dates, so that the <= below includes
    // the current month.
    const QDate fin(aujourdhui.year(), aujourdhui.month(), 1);
    QStringList l;
    while (curseur <= fin && l.size() < moisAuPlus) {
        l << QStringLiteral("%1-%2").arg(curseur.year(), 4, 10, QLatin1Char('0')).arg(curseur.month(), 2, 10, QLatin1Char('0'));
        curseur = curseur.addMonths(1);
    }
    deja.insert(cle, l);
    return l;
}

double resteDuMois(const QVariantMap& mois)
{
    return reel(mois.value(QStringLiteral("montant_du"))) - reel(mois.value(QStringLiteral("montant_paye")))
           - reel(mois.value(QStringLiteral("deduit_garantie")));
}

bool moisSolde(const QVariantMap& mois) { return !nombres::depasse(resteDuMois(mois), 0, mois.value(QStringLiteral("devise")).toString()); }

// Only the amount due keeps the difference between missing and 0: a stored 0 means nothing is
// owed, a missing one lets the tenant's rent apply. Unreadable payments count as 0.
MoisLoyer moisLoyer(const QVariant& periode, const QVariant& du, const QVariant& paye, const QVariant& deduit, const QVariant& devise)
{
    return {texte(periode), nombre(du), reel(paye), reel(deduit), texte(devise)};
}

MoisLoyer moisLoyer(const QVariantMap& ligne)
{
    return moisLoyer(ligne.value(QStringLiteral("periode")), ligne.value(QStringLiteral("montant_du")), ligne.value(QStringLiteral("montant_paye")),
                     ligne.value(QStringLiteral("deduit_garantie")), ligne.value(QStringLiteral("devise")));
}

namespace {
// An unpaid month's entry: a copy of one map made once, its values set in the order of its keys.
QVariantMap entreeImpayee(const QString& periode, double du, double paye, double deduit, const QString& devise)
{
    // QVariantMap iterates in key order, and the writes below follow that order by position. A key
    // added here needs its own write at its sorted place, or the later values land under the wrong
    // keys.
    static const QVariantMap modele{{QStringLiteral("deduit_garantie"), {}},
                                    {QStringLiteral("devise"), {}},
                                    {QStringLiteral("montant_du"), {}},
                                    {QStringLiteral("montant_paye"), {}},
                                    {QStringLiteral("periode"), {}}};
    QVariantMap r = modele;
    // The non-const begin() detaches the copy, so the shared model keeps its empty values.
    auto it = r.begin();
    (it++).value() = deduit;
    (it++).value() = devise;
    (it++).value() = du;
    (it++).value() = paye;
    it.value() = periode;
    return r;
}
}

Lignes moisImpayesSur(const QVariantMap& locataire, const QStringList& mois, const std::function<const MoisLoyer*(qsizetype)>& ligneDuMois)
{
    const double loyer = nombre(locataire.value(QStringLiteral("loyer_mensuel"))).value_or(0);
    const QString devise = deviseLocataire(locataire);
    Lignes r;
    for (qsizetype i = 0; i < mois.size(); ++i) {
        const MoisLoyer* ligne = ligneDuMois(i);
        // With a rent of 100, a month without a row owes 100, a row without an amount due and with
        // 40 paid owes 60, and a row with a stored amount due of 0 owes nothing.
        const double du = ligne ? ligne->du.value_or(loyer) : loyer;
        const double paye = ligne ? ligne->paye : 0.0;
        const double deduit = ligne ? ligne->deduit : 0.0;
        // Only an unpaid month becomes an entry: most months of a long lease are settled.
        const QString& dev = ligne && !ligne->devise.isEmpty() ? ligne->devise : devise;
        if (!nombres::depasse(du - paye - deduit, 0, dev)) continue;
        r << entreeImpayee(mois.at(i), du, paye, deduit, dev);
    }
    return r;
}

Lignes moisImpayes(const QVariantMap& locataire, const QList<MoisLoyer>& loyers)
{
    const QStringList mois = moisJusquaCourant(premierMois(locataire, [&](const auto& f) {
        for (const auto& l : loyers) f(l.periode);
    }));
    // Without a month list the tenant's rent is not applied: a row lacking an amount due counts as
    // 0. The row's currency is kept even when empty, and arrieres puts the tenant's in its place.
    if (mois.isEmpty()) {
        Lignes r;
        for (const auto& l : loyers)
            if (nombres::depasse(l.du.value_or(0) - l.paye - l.deduit, 0, l.devise)) r << entreeImpayee(l.periode, l.du.value_or(0), l.paye, l.deduit, l.devise);
        return r;
    }
    QHash<QString, const MoisLoyer*> parPeriode;
    parPeriode.reserve(loyers.size());
    // When two rows carry the same period the later one replaces the earlier. The pointers refer
    // into `loyers`, which stays unchanged until the function returns.
    for (const auto& l : loyers) parPeriode.insert(l.periode, &l);
    return moisImpayesSur(locataire, mois, [&](qsizetype i) { return parPeriode.value(mois.at(i), nullptr); });
}

Lignes moisImpayesReels(const QVariantMap& locataire, const Lignes& loyers)
{
    QList<MoisLoyer> reduits;
    reduits.reserve(loyers.size());
    for (const auto& l : loyers) reduits << moisLoyer(l);
    return moisImpayes(locataire, reduits);
}

Lignes impayesDuLocataire(const QVariantMap& locataire)
{
    static const QString cleImpayes = QStringLiteral("impayes");
    Lignes r;
    // The presence of the key decides, not its content: an empty `impayes` list means nothing is
    // owed and does not trigger a computation from `loyers`.
    const auto it = locataire.constFind(cleImpayes);
    if (it != locataire.cend()) {
        for (const auto& x : it->toList()) r << x.toMap();
        return r;
    }
    for (const auto& x : locataire.value(QStringLiteral("loyers")).toList()) r << x.toMap();
    return moisImpayesReels(locataire, r);
}

MontantsParDevise arrieres(const QVariantMap& locataire, const Lignes& impayes)
{
    const QString devise = deviseLocataire(locataire);
    MontantsParDevise m;
    // Entered at 0 before the others, so the tenant's currency comes first and exists even when no
    // month is unpaid.
    m.fixer(devise, 0);
    for (const auto& e : impayes) m.ajouter(texteOu(e.value(QStringLiteral("devise")), devise), resteDuMois(e));
    return m;
}

QString texteParDevise(const MontantsParDevise& m, const QString& deviseLocataire)
{
    QStringList parts{montantFr(m.valeur(deviseLocataire)) + QLatin1Char(' ') + deviseLocataire};
    for (const auto& e : m.entrees())
        if (e.first != deviseLocataire && !nombres::estNul(e.second, e.first)) parts << montantFr(e.second) + QLatin1Char(' ') + e.first;
    return parts.join(QStringLiteral(" + "));
}

QVariantMap _tarifDe(const QVariantMap& chambre, const Lignes& tarifs)
{
    bool ok = false;
    int defaut = chambre.value(QStringLiteral("id_tarif_defaut")).toString().trimmed().toInt(&ok);
    if (!ok) defaut = 0;
    if (defaut > 0)
        for (const auto& t : tarifs) {
            bool okId = false;
            int id = t.value(QStringLiteral("id")).toString().trimmed().toInt(&okId);
            // An unreadable id becomes -1, which cannot equal a default that is above 0 here. If
            // no tariff has the default id, the search goes on by type.
            if (!okId) id = -1;
            if (id == defaut) return t;
        }
    const QString type = texte(chambre.value(QStringLiteral("type"))).toLower();
    for (const auto& t : tarifs) {
        const QString tc = texte(t.value(QStringLiteral("type_chambre")));
        // Empty types are passed over, otherwise a room without a type would take the first tariff
        // without one. Case is ignored.
        if (!tc.isEmpty() && tc.toLower() == type) return t;
    }
    return {};
}

QVariantMap chambreDuLocataire(const QVariantMap& locataire, const Lignes& chambres)
{
    bool ok = false;
    const int id = locataire.value(QStringLiteral("id_chambre")).toString().trimmed().toInt(&ok);
    if (ok && id > 0)
        for (const auto& c : chambres)
            if (c.value(QStringLiteral("id")).toString().toInt() == id) return c;
    const QString bien = texte(locataire.value(QStringLiteral("bien")));
    if (!bien.isEmpty())
        for (const auto& c : chambres) {
            const QString numero = texte(c.value(QStringLiteral("numero")));
            // Every text starts with the empty string, so a room without a number has to be
            // excluded or it would match any tenant.
            if (!numero.isEmpty() && bien.startsWith(numero)) return c;
        }
    return {};
}

QString garantieEnUnites(double garantie, double prixUnite, const QString& unite)
{
    if (prixUnite <= 0) return {};
    const double q = garantie / prixUnite;
    // Whole quantities lose their decimals: 300 at 150 a unit gives "2", 225 gives "1.5".
    const QString n = q == std::floor(q) ? QString::number(qint64(q)) : QString::number(q, 'f', 1);
    return n + QLatin1Char(' ') + unite;
}

QVariantList tranchesDuMois(const QVariantMap& mois)
{
    const QVariant v = mois.value(QStringLiteral("paiements_json"));
    QVariantList brut;
    // The instalments come either already decoded as a list or as JSON text; both end in the same
    // list.
    if (v.typeId() == QMetaType::QVariantList) brut = v.toList();
    else if (!v.isNull()) {
        const QJsonDocument d = QJsonDocument::fromJson(v.toString().toUtf8());
        if (!d.isArray()) return {};
        brut = d.toVariant().toList();
    }
    QVariantList l;
    // Elements that are not objects are replaced and not dropped, so each instalment keeps its
    // position in the stored list.
    for (const QVariant& e : brut) l << (e.typeId() == QMetaType::QVariantMap ? e : QVariant(QVariantMap()));
    return l;
}
}
