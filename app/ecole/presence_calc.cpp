/*
 * Answers calendar questions from rows already loaded in memory: a class leads to a profile, and
 * the profile's JSON grid leads to its weekdays and start time. Holidays are matched as yyyy-MM-dd
 * text, whose alphabetical order is also date order. The working-day count joins both sides,
 * keeping the profile's weekdays and taking out the holidays. The lookups change nothing, so they
 * can be called in any order.
 */
#include "ecole/presence_calc.h"
#include "services/texte_valeur.h"
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace zolt {

namespace {

QString txtCal(const QVariantMap& l, const char* c) { return texteOuVide(l.value(QLatin1String(c))); }

// Rows with status "1" are passed over by the profile and holiday lookups.
bool supprime(const QVariantMap& l) { return txtCal(l, "status") == QLatin1String("1"); }

// The order matters: the index is Qt's dayOfWeek() less one, so Monday, day 1, is at 0. The names
// are also the keys of the JSON grid.
const char* const nomsJours[7] = {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"};

// Unreadable JSON gives an empty object, so callers find no day in it and use their defaults.
QJsonObject grilleDe(const QVariantMap& profil)
{
    const QJsonDocument d = QJsonDocument::fromJson(txtCal(profil, "grille").toUtf8());
    return d.isObject() ? d.object() : QJsonObject();
}

std::optional<QDate> dateIso(const QString& texte)
{
    if (texte.isEmpty()) return std::nullopt;
    QDate d = QDate::fromString(texte, Qt::ISODate);
    if (!d.isValid()) d = QDateTime::fromString(texte, Qt::ISODate).date();
    if (!d.isValid()) return std::nullopt;
    return d;
}
}

PresenceConfig::PresenceConfig(Lignes horaires, Lignes feries, Lignes vacances, Lignes annees)
    : _horaires(std::move(horaires)), _feries(std::move(feries)), _vacances(std::move(vacances)), _annees(std::move(annees))
{
}

// A general profile is only remembered, as a later row may name the class. With a general row A
// followed by a row B listing "6A, 6B", class "6B" gets B and class "5C" gets A. An empty scope
// counts as general, and an empty class can match general rows alone.
std::optional<QVariantMap> PresenceConfig::profilPourClasse(const QString& classe) const
{
    std::optional<QVariantMap> toutes;
    for (const auto& p : _horaires) {
        if (supprime(p)) continue;
        QString portee = txtCal(p, "portee");
        if (portee.isEmpty()) portee = QStringLiteral("toutes");
        if (portee != QLatin1String("toutes")) {
            if (classe.isEmpty()) continue;
            for (const QString& piece : txtCal(p, "classes").split(QLatin1Char(',')))
                if (const QString c = piece.trimmed(); !c.isEmpty() && c == classe) return p;
            continue;
        }
        if (!toutes) toutes = p;
    }
    return toutes;
}

QSet<int> PresenceConfig::joursActifs(const std::optional<QVariantMap>& profil)
{
    const QSet<int> semaine{1, 2, 3, 4, 5};
    if (!profil) return semaine;
    const QJsonObject g = grilleDe(*profil);
    QSet<int> jours;
    for (int i = 0; i < 7; ++i) {
        const QJsonValue v = g.value(QLatin1String(nomsJours[i]));
        // The value must be the JSON boolean true; the number 1 or the text "true" does not make a
        // day active.
        if (v.isObject() && v.toObject().value(QStringLiteral("actif")) == QJsonValue(true)) jours.insert(i + 1);
    }
    return jours.isEmpty() ? semaine : jours;
}

std::optional<int> PresenceConfig::minutes(const QString& heure)
{
    const QStringList p = heure.split(QLatin1Char(':'));
    if (p.size() < 2) return std::nullopt;
    bool okH = false, okM = false;
    const int h = p[0].toInt(&okH), m = p[1].toInt(&okM);
    if (!okH || !okM) return std::nullopt;
    return h * 60 + m;
}

int PresenceConfig::startMinJour(const std::optional<QVariantMap>& profil, std::optional<int> jourSemaine)
{
    // The range test also guards the index into nomsJours below.
    if (!profil || !jourSemaine || *jourSemaine < 1 || *jourSemaine > 7) return 480;
    const QJsonValue jour = grilleDe(*profil).value(QLatin1String(nomsJours[*jourSemaine - 1]));
    if (!jour.isObject()) return 480;
    return minutes(jour.toObject().value(QStringLiteral("debut")).toString()).value_or(480);
}

bool PresenceConfig::estFerie(const QDate& date) const
{
    const QString d = date.toString(QStringLiteral("yyyy-MM-dd")), md = d.right(5);
    for (const auto& f : _feries) {
        if (supprime(f)) continue;
        const QString df = txtCal(f, "date_ferie");
        if (df.size() < 10) continue;
        // A yearly holiday is compared on month and day alone: "2020-05-01" matches 1 May 2025
        // through "05-01". Otherwise the full date must be equal.
        if (txtCal(f, "annuel") == QLatin1String("1") ? df.mid(5) == md : df == d) return true;
    }
    return false;
}

bool PresenceConfig::estVacances(const QDate& date, const QString& annee) const
{
    const QString d = date.toString(QStringLiteral("yyyy-MM-dd"));
    for (const auto& v : _vacances) {
        if (supprime(v)) continue;
        if (!annee.isEmpty() && txtCal(v, "annee_scolaire") != annee) continue;
        const QString debut = txtCal(v, "date_debut"), fin = txtCal(v, "date_fin");
        if (debut.isEmpty() || fin.isEmpty()) continue;
        // Both ends belong to the holiday. A row lacking either date has already been skipped.
        if (debut <= d && d <= fin) return true;
    }
    return false;
}

// Counts both end dates, and gives 0 when the start is after the end. From Monday 2024-04-29 to
// Sunday 2024-05-05, with Monday to Friday active and a yearly holiday on 05-01, five weekdays
// less one give 4.
int PresenceConfig::joursOuvres(const QDate& debut, const QDate& fin, const QString& classe, const QString& annee) const
{
    const QSet<int> jours = joursActifs(profilPourClasse(classe));
    // The holidays are read once for the span, not once a day (a year's figures count hundreds
    // of days): the same rules as estFerie and estVacances.
    QSet<QString> feriesDates, feriesAnnuels;
    for (const auto& f : _feries) {
        if (supprime(f)) continue;
        const QString df = txtCal(f, "date_ferie");
        if (df.size() < 10) continue;
        if (txtCal(f, "annuel") == QLatin1String("1")) feriesAnnuels.insert(df.mid(5));
        else feriesDates.insert(df);
    }
    QList<std::pair<QString, QString>> conges;
    for (const auto& v : _vacances) {
        if (supprime(v)) continue;
        if (!annee.isEmpty() && txtCal(v, "annee_scolaire") != annee) continue;
        const QString d = txtCal(v, "date_debut"), f = txtCal(v, "date_fin");
        if (!d.isEmpty() && !f.isEmpty()) conges.append({d, f});
    }
    int n = 0;
    // Calendar days, so a daylight-saving change never skips or repeats one.
    for (QDate d = debut; d.isValid() && d <= fin; d = d.addDays(1)) {
        if (!jours.contains(d.dayOfWeek())) continue;
        const QString jour = d.toString(QStringLiteral("yyyy-MM-dd"));
        if (feriesDates.contains(jour) || feriesAnnuels.contains(jour.right(5))) continue;
        // A day inside several overlapping holidays is still left out just once.
        if (std::any_of(conges.cbegin(), conges.cend(), [&](const auto& c) { return c.first <= jour && jour <= c.second; })) continue;
        ++n;
    }
    return n;
}

// The first year with exactly this name is used. Each bound is read on its own, so one may be
// present and the other missing.
std::pair<std::optional<QDate>, std::optional<QDate>> PresenceConfig::bornesAnnee(const QString& annee) const
{
    for (const auto& a : _annees)
        if (txtCal(a, "nom") == annee) return {dateIso(txtCal(a, "date_debut")), dateIso(txtCal(a, "date_fin"))};
    return {std::nullopt, std::nullopt};
}
}
