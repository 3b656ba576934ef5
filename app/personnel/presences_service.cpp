/*
 * Loads and saves a branch's weekly hours, records arrivals and departures against them, and
 * merges the server's attendance into the local table. The hours are read from and written to
 * either the server or the local table, depending on `enLigne`. To record an event, horaireDuJour
 * finds the day's hours, the rating functions turn the time into a status and a gap, and the
 * worker's row of that day is updated, or built by nouvelleLignePresence and inserted. Local
 * writes set etat to 'no', which the import reads as a change still waiting to go up and leaves
 * alone.
 */
#include "personnel/presences_service.h"
#include "plateforme/horloge.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/iu_util.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace zolt::personnel {

namespace {
const QString tableHoraires = QStringLiteral("horaires_service");
const QString tablePresences = QStringLiteral("presences_travailleur");

// Overlays one server or table row on the week. A NULL or absent field takes the same default as
// JourService, so a row holding only a day and an end of 16:00 gives 08:00–16:00, worked.
void appliquerLigne(SemaineService& s, const QVariantMap& l)
{
    const QString jour = l.value(QStringLiteral("jour")).toString();
    // An unknown day name is dropped, so the map keeps exactly the keys that the constructor put
    // in it.
    if (!joursSemaine().contains(jour)) return;
    const QVariant debut = l.value(QStringLiteral("heure_debut")), fin = l.value(QStringLiteral("heure_fin")), actif = l.value(QStringLiteral("actif"));
    JourService j;
    j.debut = debut.isNull() ? QStringLiteral("08:00") : debut.toString();
    j.fin = fin.isNull() ? QStringLiteral("17:00") : fin.toString();
    // Only the exact text "oui" means worked. NULL counts as "oui", but an empty string counts as
    // not worked.
    j.actif = (actif.isNull() ? QStringLiteral("oui") : actif.toString()) == QLatin1String("oui");
    s.jours.insert(jour, j);
}

// Goes through text because the value may arrive as a number or as a string: " 15 " gives 15,
// while NULL, "abc" and "12.5" give 0.
int entierOuZero(const QVariant& v)
{
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : 0;
}
}

// QMap orders its keys alphabetically, so code that needs the days in their own order walks
// joursSemaine() and looks each one up, as enregistrerHoraires does.
SemaineService::SemaineService()
{
    for (const QString& j : joursSemaine()) jours.insert(j, JourService{});
}

// The context is taken by value because the coroutine may suspend, and a reference to the caller's
// object might not outlive that.
QCoro::Task<SemaineService> chargerHoraires(ContextePersonnel c)
{
    SemaineService s;
    try {
        if (c.enLigne) {
            const QVariantMap r = co_await appelPresence(QStringLiteral("get_horaires"), champsDe("idm", c.idm, "id_suc", c.idSuc), std::chrono::seconds(20), true);
            if (r.contains(QStringLiteral("minutes_tolere"))) s.tolere = entierOuZero(r.value(QStringLiteral("minutes_tolere")));
            for (const QVariant& v : donnees(r)) appliquerLigne(s, v.toMap());
            co_return s;
        }
        co_await DatabaseService::instance().init();
        const Lignes lignes = bdd().rawQuery(QStringLiteral("SELECT * FROM horaires_service WHERE idm=? AND id_suc=? AND status='0'"), {c.idm, c.idSuc});
        // The tolerance is stored on each day's row, although the week has only one. The first row
        // with a positive value gives it: 0, 10, 15 yields 10. If no row has one, it stays 0.
        for (const auto& l : lignes)
            if (entierOuZero(l.value(QStringLiteral("minutes_tolere"))) > 0) {
                s.tolere = entierOuZero(l.value(QStringLiteral("minutes_tolere")));
                break;
            }
        for (const auto& l : lignes) appliquerLigne(s, l);
    } catch (const std::exception&) {
        // Silent by design: the screen shows the default week with what was read.
    }
    co_return s;
}

QCoro::Task<> enregistrerHoraires(ContextePersonnel c, SemaineService s)
{
    if (c.enLigne) {
        QJsonArray liste;
        for (const QString& j : joursSemaine()) {
            const JourService& d = s.jours.value(j);
            QJsonObject o;
            o.insert(QStringLiteral("jour"), j);
            o.insert(QStringLiteral("heure_debut"), d.debut);
            o.insert(QStringLiteral("heure_fin"), d.fin);
            o.insert(QStringLiteral("actif"), d.actif ? QStringLiteral("oui") : QStringLiteral("non"));
            liste.append(o);
        }
        // The days travel as one compact JSON string inside the `horaires` field, next to the
        // plain fields of the request.
        const QString json = QString::fromUtf8(QJsonDocument(liste).toJson(QJsonDocument::Compact));
        const QVariantMap r = co_await appelPresence(QStringLiteral("save_horaires"),
                                                     champsDe("idm", c.idm, "id_suc", c.idSuc, "minutes_tolere", QString::number(s.tolere), "horaires", json),
                                                     std::chrono::seconds(25), false);
        exigerSucces(r, QStringLiteral("Échec"), QStringLiteral("Exception: "));
        // The online path ends here and leaves the local table untouched.
        co_return;
    }
    co_await DatabaseService::instance().init();
    // Read once, before the transaction, so all the days inserted by one save carry the same
    // creation time.
    const QString creation = Horloge::maintenant().toString(Qt::ISODateWithMs);
    // The body has no co_await: once the database is ready the seven days are written without
    // returning to the event loop, so no other task sees half a week.
    bdd().transaction([&](Transaction& t) {
        for (const QString& j : joursSemaine()) {
            const JourService& d = s.jours.value(j);
            const QString actif = d.actif ? QStringLiteral("oui") : QStringLiteral("non");
            // There is no status filter here, on purpose: a row marked deleted must be found too,
            // or a second row would be inserted for the same day.
            const Lignes l = t.rawQuery(QStringLiteral("SELECT id FROM horaires_service WHERE idm=? AND id_suc=? AND jour=? LIMIT 1"), {c.idm, c.idSuc, j});
            if (!l.isEmpty()) {
                // Setting status back to "0" makes a deleted day visible again, and etat "no"
                // marks the row as changed. The key `iu` and the creation date are left as they
                // were.
                t.update(tableHoraires,
                         {{"heure_debut", d.debut}, {"heure_fin", d.fin}, {"actif", actif}, {"minutes_tolere", s.tolere}, {"status", "0"}, {"etat", "no"}},
                         QStringLiteral("id = ?"), {l.first().value(QStringLiteral("id"))});
                continue;
            }
            // The key is built from the merchant, the branch and the day instead of the clock: idm
            // 12 and id_suc 3 give "HS12_3_" followed by the day name. The same day of the same
            // branch therefore gets the same key each time.
            t.insert(tableHoraires,
                     {{"jour", j}, {"heure_debut", d.debut}, {"heure_fin", d.fin}, {"actif", actif}, {"minutes_tolere", s.tolere}, {"idm", c.idm},
                      {"id_suc", c.idSuc}, {"status", "0"}, {"iu", QStringLiteral("HS") + c.idm + QLatin1Char('_') + c.idSuc + QLatin1Char('_') + j},
                      {"etat", "no"}, {"id_enligne", 0}, {"date_creation", creation}},
                     Conflit::Remplacer);
        }
    });
    // The transaction's writes do not tell the synchronisation; the committed week does.
    AutoSyncService::instance().notifyWrite(tableHoraires);
}

// Queries the database directly without awaiting init(), so the caller must have done that first,
// as enregistrerOffline does.
Horaire horaireDuJour(const QString& idm, const QString& idSuc, const QString& jour)
{
    // Two lookups, each the newest row of one index range, rather than one sort of every
    // branch's rows of that day.
    const QString colonnes = QStringLiteral("SELECT heure_debut, heure_fin, minutes_tolere, actif FROM horaires_service WHERE ");
    Lignes l = bdd().rawQuery(colonnes + QStringLiteral("idm=? AND id_suc=? AND jour=? AND status='0' ORDER BY id DESC LIMIT 1"), {idm, idSuc, jour});
    // Tried only when the branch has no row at all. A branch row marked inactive is still a row,
    // so it stops the search and the merchant's hours do not replace it.
    if (l.isEmpty()) l = bdd().rawQuery(colonnes + QStringLiteral("idm=? AND jour=? AND status='0' ORDER BY id DESC LIMIT 1"), {idm, jour});
    if (l.isEmpty()) return {};
    const QVariant actif = l.first().value(QStringLiteral("actif"));
    if ((actif.isNull() ? QStringLiteral("oui") : actif.toString()) != QLatin1String("oui")) return {};
    Horaire h;
    h.debut = l.first().value(QStringLiteral("heure_debut")).toString();
    h.fin = l.first().value(QStringLiteral("heure_fin")).toString();
    h.tolere = entierOuZero(l.first().value(QStringLiteral("minutes_tolere")));
    return h;
}

// Every time, status and gap starts empty or zero; the caller then overlays the fields of the
// event it records. The planned hours and the tolerance are copied into the row, so a later change
// of the service hours does not alter what this day was rated against.
QVariantMap nouvelleLignePresence(const PosteDePointage& p, const QVariantMap& travailleur, const QDate& date, const Horaire& h)
{
    const QVariant tel = travailleur.value(QStringLiteral("telephone"));
    // The clock's milliseconds alone would give two workers recorded together the same key.
    const QString iu = QStringLiteral("PTZ") + p.idm + QString::number(Horloge::msDepuisEpoque()) + rand4();
    return QVariantMap{{"iu_travailleur", travailleur.value(QStringLiteral("iu")).toString()},
                       {"nom_travailleur", travailleur.value(QStringLiteral("nom")).toString()},
                       {"telephone", tel.isNull() ? QString() : tel.toString()},
                       {"date_presence", date.toString(QStringLiteral("yyyy-MM-dd"))},
                       {"jour_semaine", jourSemaine(date)},
                       {"heure_arrivee", QString()},
                       {"heure_arrivee_reelle", QString()},
                       {"heure_retour", QString()},
                       {"heure_debut_prevue", h.debut},
                       {"heure_fin_prevue", h.fin},
                       {"minutes_tolere", h.tolere},
                       {"statut_arrivee", QString()},
                       {"minutes_ecart_arrivee", 0},
                       {"statut_depart", QString()},
                       {"minutes_ecart_depart", 0},
                       {"source", p.source()},
                       {"idm", p.idm},
                       {"id_suc", p.idSuc},
                       {"status", "0"},
                       {"iu", iu},
                       {"etat", "no"},
                       {"id_enligne", 0},
                       {"date_creation", Horloge::maintenant().toString(Qt::ISODateWithMs)}};
}

// Keeps one live row per worker and day, filled in two steps that may come in either order. A
// departure with no row creates one with an empty arrival, and an arrival recorded later completes
// that same row.
QCoro::Task<QString> enregistrerOffline(PosteDePointage p, QVariantMap travailleur, QString type, QDate date, QString heure)
{
    co_await DatabaseService::instance().init();
    const QString jour = jourSemaine(date), dateTexte = date.toString(QStringLiteral("yyyy-MM-dd"));
    const Horaire h = horaireDuJour(p.idm, p.idSuc, jour);
    // The branch is not part of this search, so an arrival in one branch and a departure in
    // another share one row. A row whose status is no longer '0' is ignored, and the next event
    // starts a new one.
    const Lignes existantes =
        bdd().rawQuery(QStringLiteral("SELECT * FROM presences_travailleur WHERE idm=? AND iu_travailleur=? AND date_presence=? AND status='0' LIMIT 1"),
                       {p.idm, travailleur.value(QStringLiteral("iu")).toString(), dateTexte});
    const std::optional<QVariantMap> ligne = existantes.isEmpty() ? std::nullopt : std::optional<QVariantMap>(existantes.first());
    const QString nom = travailleur.value(QStringLiteral("nom")).toString();
    if (type == QLatin1String("depart")) {
        // The first departure of the day stands: a second one returns the time already stored and
        // changes nothing.
        if (ligne && !ligne->value(QStringLiteral("heure_retour")).toString().trimmed().isEmpty())
            co_return QStringLiteral("Départ déjà enregistré à ") + ligne->value(QStringLiteral("heure_retour")).toString() + QLatin1Char('.');
        const Note n = noterDepart(h, heure);
        if (!ligne) {
            QVariantMap v = nouvelleLignePresence(p, travailleur, date, h);
            // Inserting a map into a map replaces the keys they share, so these values take the
            // place of the blanks set by nouvelleLignePresence.
            v.insert({{"heure_retour", heure}, {"statut_depart", n.statut}, {"minutes_ecart_depart", n.ecart}});
            bdd().insert(tablePresences, v, Conflit::Remplacer);
        } else {
            // Refreshes only the planned end, because the arrival was rated against the planned
            // start and tolerance already in the row.
            bdd().update(tablePresences,
                         {{"heure_retour", heure}, {"statut_depart", n.statut}, {"minutes_ecart_depart", n.ecart}, {"heure_fin_prevue", h.fin}, {"etat", "no"}},
                         QStringLiteral("id = ?"), {ligne->value(QStringLiteral("id"))});
        }
        co_return p.scan ? QStringLiteral("Départ de ") + nom + QStringLiteral(" enregistré à ") + heure + QLatin1Char('.')
                         : QStringLiteral("Départ enregistré à ") + heure + QLatin1Char('.');
    }
    if (ligne && !ligne->value(QStringLiteral("heure_arrivee")).toString().trimmed().isEmpty())
        co_return QStringLiteral("Arrivée déjà enregistrée à ") + ligne->value(QStringLiteral("heure_arrivee")).toString() + QLatin1Char('.');
    // The time counted for the arrival may differ from the time given. Both are stored: the
    // counted one in heure_arrivee, the real one in heure_arrivee_reelle.
    const Note n = noterArrivee(h, heure);
    if (!ligne) {
        QVariantMap v = nouvelleLignePresence(p, travailleur, date, h);
        v.insert({{"heure_arrivee", n.heureComptee}, {"heure_arrivee_reelle", heure}, {"statut_arrivee", n.statut}, {"minutes_ecart_arrivee", n.ecart}});
        bdd().insert(tablePresences, v, Conflit::Remplacer);
    } else {
        bdd().update(tablePresences,
                     {{"heure_arrivee", n.heureComptee}, {"heure_arrivee_reelle", heure}, {"statut_arrivee", n.statut}, {"minutes_ecart_arrivee", n.ecart},
                      {"heure_debut_prevue", h.debut}, {"minutes_tolere", h.tolere}, {"etat", "no"}},
                     QStringLiteral("id = ?"), {ligne->value(QStringLiteral("id"))});
    }
    // Explains a counted time that differs from the real one. With 08:07 given, 08:00 counted and
    // a tolerance of 10, the message reads "08:00 (scan 08:07, tolérance -10 min)".
    const QString noteScan =
        n.heureComptee == heure ? QString() : QStringLiteral(" (scan ") + heure + QStringLiteral(", tolérance -") + QString::number(h.tolere) + QStringLiteral(" min)");
    QString noteEcart;
    if (p.scan && n.statut == QLatin1String("retard")) noteEcart = QStringLiteral(" — en retard de ") + QString::number(n.ecart) + QStringLiteral(" min");
    // An early arrival has a negative gap, so the sign is turned for display: -12 is shown as 12
    // min.
    if (p.scan && n.statut == QLatin1String("avance")) noteEcart = QStringLiteral(" — en avance de ") + QString::number(-n.ecart) + QStringLiteral(" min");
    co_return p.scan ? QStringLiteral("Arrivée de ") + nom + QStringLiteral(" à ") + n.heureComptee + noteScan + noteEcart + QLatin1Char('.')
                     : QStringLiteral("Arrivée enregistrée à ") + n.heureComptee + noteScan + QLatin1Char('.');
}

// The download finishes before the transaction opens, so a slow or failed request never holds the
// database. Both the set of known keys and the writes cover the merchant `idm`.
QCoro::Task<ImportPresences> importerPresences(QString idm, QString idSuc, QString debut, QString fin)
{
    const QVariantMap r = co_await appelPresence(QStringLiteral("sync_import"),
                                                 champsDe("table", "presences_travailleur", "idm", idm, "id_suc", idSuc, "date_debut", debut, "date_fin", fin),
                                                 std::chrono::seconds(90), true);
    co_await DatabaseService::instance().init();
    // A known row is updated by its key, found through the schema's index.
    QSet<QString> locaux;
    for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT iu FROM presences_travailleur WHERE idm=?"), {idm}))
        locaux.insert(l.value(QStringLiteral("iu")).toString());
    ImportPresences n;
    const QVariantList recues = donnees(r);
    bdd().transaction([&](Transaction& t) {
        for (const QVariant& v : recues) {
            QVariantMap ligne = v.toMap();
            // The server's `id` is its own row number. Local code finds rows by the local `id`, so
            // keeping the server's could collide with another row here.
            ligne.remove(QStringLiteral("id"));
            // The server's rows are written as sent, whatever flag they came with.
            ligne.remove(QStringLiteral("etat"));
            const QString iu = ligne.value(QStringLiteral("iu")).toString();
            // A row without a key cannot be matched, so it always goes to the insert.
            if (!iu.isEmpty() && locaux.contains(iu)) {
                // Only the status is taken from the server for a known row, and an empty one is
                // read as "0", a live row. IS NOT also matches a NULL etat, which a plain <> would
                // skip in SQLite.
                const QString statut = ligne.value(QStringLiteral("status")).toString();
                // A presence changed here that waits to go up keeps its change: it is no update.
                n.majs += t.updateRecu(QStringLiteral("presences_travailleur"), {{QStringLiteral("status"), statut.isEmpty() ? QStringLiteral("0") : statut}},
                                       QStringLiteral("iu = ? AND idm = ? AND etat IS NOT 'no'"), {iu, idm});
            } else {
                // Only the table's columns are written: the server may add its own.
                t.insertRecu(QStringLiteral("presences_travailleur"), ligne, Conflit::Remplacer);
                ++n.ajouts;
            }
        }
    });
    // The committed rows, not each write, tell the synchronisation.
    AutoSyncService::instance().notifyWrite(QStringLiteral("presences_travailleur"));
    co_return n;
}
}
