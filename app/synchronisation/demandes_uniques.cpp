#include "synchronisation/demandes_uniques.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/schema/version_v80.h"

namespace zolt::demandes_uniques {

namespace {
// A route's answer that is not a success: what it wrote is undone on the way out.
struct ReponseAnnulee {
    ServeurLocal::Reponse reponse;
};

ServeurLocal::Reponse texteDemande(int statut, const QString& t) { return {statut, t.toUtf8(), "text/plain; charset=utf-8"}; }
}

bool cleValide(const QByteArray& cle)
{
    if (cle.size() < 16 || cle.size() > 128) return false;
    for (const char c : cle) {
        const bool permis = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!permis) return false;
    }
    return true;
}

ServeurLocal::Reponse uneFois(const ServeurLocal::Requete& r, const QByteArray& cle, const std::function<ServeurLocal::Reponse()>& route)
{
    auto& d = bdd();
    SqliteDb& db = d.db();
    const QString table = QString::fromLatin1(demandes_recues::table);
    const QString methode = QString::fromLatin1(r.methode);
    // Read without the write lock: a repeat is answered even while a long write holds it.
    const bool tablePresente = db.tableExiste(table);
    if (tablePresente) {
        const Lignes vue = db.query(QStringLiteral("SELECT methode, chemin, statut, type, corps FROM demandes_reseau_recues WHERE cle = ?"),
                                    {QString::fromLatin1(cle)});
        if (!vue.isEmpty()) {
            const QVariantMap& v = vue.first();
            if (v.value(QStringLiteral("methode")).toString() != methode || v.value(QStringLiteral("chemin")).toString() != r.chemin) {
                journal(QStringLiteral("⚠️ Demande refusée : sa clé a déjà servi pour ") + v.value(QStringLiteral("methode")).toString() + QLatin1Char(' ')
                        + v.value(QStringLiteral("chemin")).toString());
                return texteDemande(409, QStringLiteral("Clé de demande déjà employée pour une autre demande"));
            }
            journal(QStringLiteral("🔁 Demande déjà reçue : sa première réponse est renvoyée (") + methode + QLatin1Char(' ') + r.chemin + QLatin1Char(')'));
            return {v.value(QStringLiteral("statut")).toInt(), v.value(QStringLiteral("corps")).toByteArray(), v.value(QStringLiteral("type")).toByteArray()};
        }
    }
    try {
        return d.transaction([&](Transaction& t) {
            ServeurLocal::Reponse rep = route();
            if (rep.statut < 200 || rep.statut >= 300) throw ReponseAnnulee{rep};
            // A file whose schema steps stopped before the table's (a later step missing) still
            // answers once.
            if (!tablePresente) demandes_recues::creer(t.db());
            const QDateTime maintenant = Horloge::maintenant();
            // The keys past their time go, each once, through the index on `recue`.
            t.execute(QStringLiteral("DELETE FROM demandes_reseau_recues WHERE recue < ?"), {maintenant.addDays(-joursGardes).toString(Qt::ISODateWithMs)});
            t.execute(QStringLiteral("INSERT INTO demandes_reseau_recues (cle, methode, chemin, statut, type, corps, recue) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {QString::fromLatin1(cle), methode, r.chemin, rep.statut, QString::fromLatin1(rep.type), rep.corps, maintenant.toString(Qt::ISODateWithMs)});
            return rep;
        });
    } catch (const ReponseAnnulee& a) {
        return a.reponse;
    }
}
}
