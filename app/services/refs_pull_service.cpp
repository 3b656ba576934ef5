/*
 * Pulls changed reference rows page by page and merges them into the local tables. A run first
 * passes its guards (one at a time, a known merchant and branch, the spacing of tries), then
 * loops: request from the cursor, check that the session still holds, merge the page's tables in
 * one transaction, store the new cursor. The cursor lives in the preferences, while the spacing,
 * the busy flag and the last summary live in the single instance. A standard exception ends up as
 * text in that summary instead of reaching the caller.
 */
#include "services/refs_pull_service.h"
#include "services/schema/totaux_recus.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/fusion_lignes.h"
#include "services/liens_hotel.h"
#include "services/journal_pull_service.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "services/travail_pour.h"
#include <QJsonDocument>
#include <QJsonObject>

namespace zolt {

RefsPullService& RefsPullService::instance()
{
    static RefsPullService s;
    return s;
}

// One cursor per merchant and branch, so switching branch resumes that branch's own position: idm
// 12 and idsuc 3 give refs_pull_curseur_12_3.
QString RefsPullService::cleCurseur(const QString& idm, const QString& idsuc) { return QStringLiteral("refs_pull_curseur_") + idm + '_' + idsuc; }

// Assigning a fresh object clears the spacing, the summary and the session number at once, and
// covers fields added later. The cursors stay, being in the preferences.
void RefsPullService::reinitialiser() { *this = RefsPullService(); }

// Merges one table's rows and returns how many were written. The first identity column is the one
// that must exist locally and be filled in each row; the others are used for matching only where
// the local table has them.
int RefsPullService::appliquer(SqliteDb& db, const PullSpec& spec, const QStringList& identite, const QList<QVariantMap>& lignes,
                               const QString& idm, const QString& idsuc)
{
    FusionLignes f(db, spec.table);
    if (!f.existe() || identite.isEmpty() || !f.aColonne(identite.first())) return 0;
    QStringList cles;
    for (const auto& c : identite)
        if (f.aColonne(c)) cles << c;
    // The branch is forced onto the rows only when it is part of their identity; otherwise this
    // method imposes none.
    const bool succursaleLocale = f.aColonne(QStringLiteral("id_suc")) && identite.contains(QStringLiteral("id_suc"));
    int n = 0, erreurs = 0;
    for (const auto& l : lignes) {
        // A row whose main key is blank or a placeholder would match unrelated rows carrying the
        // same one, so it is skipped: " Inconnu " is trimmed and lowered to "inconnu", and left
        // out.
        const QString tete = texteOuVide(l.value(identite.first())).trimmed().toLower();
        if (tete.isEmpty() || tete == QLatin1String("inconnu") || tete == QLatin1String("null") || tete == QLatin1String("no") ||
            tete == QLatin1String("0"))
            continue;
        QVariantMap imposer{{"idm", idm}};
        if (succursaleLocale) imposer.insert(QStringLiteral("id_suc"), idsuc);
        if (f.drapeau()) imposer.insert(*f.drapeau(), QStringLiteral("ok"));
        // A hotel row's link to its parent is this device's number of it, never its sender's: set
        // from the parent's key once the row is written.
        QStringList horsCopie{"id", "id_local", "maj", "sync", "created_at", "updated_at", "sync_status", "device_id"};
        const std::optional<QString> lien = liens_hotel::colonne(spec.table);
        if (lien) horsCopie << *lien;
        const QVariantMap v = f.valeurs(l, horsCopie, imposer);
        if (v.isEmpty()) continue;
        QList<QPair<QString, QVariant>> conditions;
        // The merchant and branch to match come from the session, not from the row, in step with
        // the values imposed above; a different source here could match one row and write the
        // identity of another.
        for (const auto& c : std::as_const(cles))
            conditions.append({c, c == QLatin1String("idm") ? QVariant(idm)
                                  : c == QLatin1String("id_suc") ? QVariant(idsuc)
                                                                 : QVariant(texteOuVide(l.value(c)))});
        try {
            // A row left as EnAttente is neither counted nor linked to its parent.
            if (f.fusionner(conditions, v) != FusionLignes::Issue::EnAttente) {
                ++n;
                if (lien) liens_hotel::lier(db, spec.table, idm, l);
            }
        } catch (const std::exception& e) {
            // Caught row by row, so one bad row does not undo the page's transaction. With 5
            // failures in 50 rows, three are logged in detail and the line after the loop gives 5
            // out of 50.
            if (++erreurs <= 3) journal(QStringLiteral("[RefsPull] %1 : ligne ignorée (%2)").arg(spec.table, QString::fromUtf8(e.what())));
        }
    }
    if (erreurs > 0)
        journal(QStringLiteral("[RefsPull] %1 : %2 ligne(s) ignorée(s) sur %3 — schéma local incompatible ; l'import complet reste la voie pour elles")
                    .arg(spec.table)
                    .arg(erreurs)
                    .arg(lignes.size()));
    return n;
}

QCoro::Task<int> RefsPullService::pull()
{
    // A second call during a run returns at once: two runs would read the same cursor and ask for
    // the same pages.
    if (_enCours) co_return 0;
    _enCours = true;
    struct Fin {
        bool& f;
        // Lowers the flag on every way out, early co_return or exception; without it one failure
        // would block all later pulls.
        ~Fin() { f = false; }
    } fin{_enCours};
    int total = 0;
    try {
        // Held, not referred to: the cursor is kept after each page the network brings, in the
        // store it was read from (after a reset, in none).
        const std::shared_ptr<PreferencesStore> garde = PreferencesService::instance().partage();
        PreferencesStore& p = *garde;
        const TravailPour pour = TravailPour::courant(p);
        const QString idm = pour.idm();
        const QString idsuc = pour.idsuc();
        if (p.texte(QStringLiteral("internet_only")) == QLatin1String("oui") || idm.isEmpty() || idsuc.isEmpty()) co_return 0;
        // The spacing of the tries and of the failures were another sign-in's.
        if (_numeroSession != pour.numero()) {
            _dernierEssai.reset();
            _dernierEchec.reset();
            _numeroSession = pour.numero();
        }
        const QDateTime maintenant = Horloge::maintenant();
        // At least a minute between tries, and half an hour after an answer that was unreadable or
        // refused. A thrown error, such as a failed request, does not start the longer wait.
        if (_dernierEssai && _dernierEssai->secsTo(maintenant) < 60) co_return 0;
        if (_dernierEchec && _dernierEchec->secsTo(maintenant) < 1800) co_return 0;
        // Stamped before the request, so a failed try counts too; the calls turned away above do
        // not use up the minute.
        _dernierEssai = maintenant;
        const QList<PullSpec> specs = PullRegistry::referencesPour(p.texte(QStringLiteral("secteur")));
        if (specs.isEmpty()) co_return 0;
        QStringList cles;
        QHash<QString, PullSpec> parCle;
        for (const auto& s : specs) {
            cles << s.cle;
            parCle.insert(s.cle, s);
        }
        QString curseur = p.texte(cleCurseur(idm, idsuc));
        QStringList ordre;
        QHash<QString, int> parLibelle;
        int pages = 0;
        bool tronque = true;
        // Awaited before the loop, so that the transactions and db() below can run without a wait
        // between a page's check and its writes.
        co_await DatabaseService::instance().database();
        // Four pages at most per run; what remains is fetched by a later run from the stored
        // cursor.
        while (tronque && pages < 4) {
            const ReponseApi r = co_await ApiHttp::instance().postLecture(
                QStringLiteral("/zolt/mob/api_refs_sync.php"),
                champsDe("action", "get_refs_depuis", "idm", idm, "id_suc", idsuc, "cles", cles.join(QLatin1Char(',')), "curseur", curseur),
                std::chrono::seconds(60));
            // Nothing waits from here to the next page's request: its rows, its cursor and the
            // totals after the last are written before a sign-out or a branch switch could begin,
            // or not at all.
            pour.verifier();
            if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
            ++pages;
            const auto o = reponseJsonStricte(r.corps);
            if (!o) {
                _dernierEchec = Horloge::maintenant();
                _dernierResume = QStringLiteral("réception références : réponse non JSON (serveur non migré ?)");
                co_return total;
            }
            if (o->value(QStringLiteral("status")).toString() != QLatin1String("success") || !o->value(QStringLiteral("tables")).isObject()) {
                _dernierEchec = Horloge::maintenant();
                const QString m = o->value(QStringLiteral("message")).toString();
                _dernierResume = QStringLiteral("réception références : ") + (m.isEmpty() ? QStringLiteral("réponse invalide") : m);
                co_return total;
            }
            tronque = o->value(QStringLiteral("tronque")).toBool();
            const QJsonObject tables = o->value(QStringLiteral("tables")).toObject();
            DatabaseService::instance().transaction([&](Transaction& t) {
                for (auto it = tables.constBegin(); it != tables.constEnd(); ++it) {
                    // Tables that were not asked for, or that are not objects, are ignored.
                    if (!parCle.contains(it.key()) || !it.value().isObject()) continue;
                    const QJsonObject m = it.value().toObject();
                    const auto lignes = FusionLignes::depuisJson(m.value(QStringLiteral("rows")).toArray());
                    QStringList identite;
                    for (const auto& v : m.value(QStringLiteral("identite")).toArray()) identite << texteValeur(v);
                    if (lignes.isEmpty() || identite.isEmpty()) continue;
                    const PullSpec spec = parCle.value(it.key());
                    const int n = appliquer(t.db(), spec, identite, lignes, idm, idsuc);
                    total += n;
                    if (n >= 1) {
                        if (!ordre.contains(spec.label)) ordre << spec.label;
                        // Added up by label, so tables sharing one appear as a single figure in
                        // the summary.
                        parLibelle[spec.label] += n;
                    }
                }
            });
            const QJsonObject c = o->value(QStringLiteral("curseur")).toObject();
            // Without a new cursor the next request would bring the same page again, so the loop
            // stops and the stored cursor stays as it was.
            if (c.isEmpty()) break;
            curseur = QString::fromUtf8(QJsonDocument(c).toJson(QJsonDocument::Compact));
            // Stored only after the transaction: if that throws, this line is not reached and the
            // same page is asked for again. Rows seen twice are merged by their identity.
            p.setString(cleCurseur(idm, idsuc), curseur);
        }
        // The totals the journal's and these rows moved, now that the rows holding them carry the
        // server's latest figures: those that differ from the server's go up.
        totaux_recus::envoyer(DatabaseService::instance().db());
        if (total == 0) {
            _dernierResume = QStringLiteral("réception références : rien de neuf");
        } else {
            QStringList parts;
            // The hash has no order of its own, so the list gives the order in which labels first
            // had rows; 3 rows under "Clients" read "3 clients".
            for (const auto& l : std::as_const(ordre)) parts << QString::number(parLibelle.value(l)) + QLatin1Char(' ') + l.toLower();
            _dernierResume = QStringLiteral("réception références : ") + parts.join(QStringLiteral(", "));
            if (pages >= 2) _dernierResume += QStringLiteral(" · %1 pages").arg(pages);
            journal(QStringLiteral("[RefsPull] ") + _dernierResume);
        }
        co_return total;
    } catch (const TravailCoupe&) {
        // An interruption has its own summary and sets no failure time, so the next session is not
        // held back by it.
        _dernierResume = QStringLiteral("réception références : interrompue (changement de compte ou de succursale)");
        co_return 0;
    } catch (const std::exception& e) {
        _dernierResume = QStringLiteral("réception références : ") + QString::fromUtf8(e.what());
        co_return 0;
    }
}
}
