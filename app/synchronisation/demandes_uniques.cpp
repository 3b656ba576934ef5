#include "synchronisation/demandes_uniques.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/schema/version_v80.h"
#include "services/schema/version_v83.h"
#include <QCryptographicHash>
#include <QHostAddress>

namespace zolt::demandes_uniques {

namespace {
// A route's answer that is not a success: what it wrote is undone on the way out.
struct ReponseAnnulee {
    ServeurLocal::Reponse reponse;
};

ServeurLocal::Reponse texteDemande(int statut, const QString& t) { return {statut, t.toUtf8(), "text/plain; charset=utf-8"}; }

ServeurLocal::Reponse refusCle(const QString& pourQuoi)
{
    journal(QStringLiteral("⚠️ Demande refusée : sa clé a déjà servi pour ") + pourQuoi);
    return texteDemande(409, QStringLiteral("Clé de demande déjà employée pour une autre demande"));
}

// The device that sent it, as this server sees it: an IPv4 peer reached through a dual-stack
// socket reads the same as on an IPv4 one.
QString emetteur(const QString& adresse)
{
    QHostAddress a(adresse);
    bool v4 = false;
    const quint32 ip = a.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip).toString() : a.toString();
}
}

QString empreinte(const ServeurLocal::Requete& r)
{
    // Each part is preceded by its length, so that no two requests read the same.
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QByteArray& partie : {r.methode, r.chemin.toUtf8(), emetteur(r.adresseDistante).toUtf8(), r.corps}) {
        h.addData(QByteArray::number(partie.size()) + ':');
        h.addData(partie);
    }
    return QString::fromLatin1(h.result().toHex());
}

bool cleValide(const QByteArray& cle)
{
    // Empty or blank (a header sent without its value) is no key: refused as a malformed one.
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
    const QString celleCi = empreinte(r);
    // Read without the write lock: a repeat is answered even while a long write holds it.
    const bool tablePresente = db.tableExiste(table);
    const bool avecEmpreinte =
        tablePresente && !db.query(QStringLiteral("SELECT 1 FROM pragma_table_info('demandes_reseau_recues') WHERE name = 'empreinte'")).isEmpty();
    if (tablePresente) {
        const Lignes vue = db.query(QStringLiteral("SELECT methode, chemin, statut, type, corps") +
                                        (avecEmpreinte ? QStringLiteral(", empreinte") : QString()) +
                                        QStringLiteral(" FROM demandes_reseau_recues WHERE cle = ?"),
                                    {QString::fromLatin1(cle)});
        if (!vue.isEmpty()) {
            const QVariantMap& v = vue.first();
            const QString premiere = v.value(QStringLiteral("methode")).toString() + QLatin1Char(' ') + v.value(QStringLiteral("chemin")).toString();
            if (v.value(QStringLiteral("methode")).toString() != methode || v.value(QStringLiteral("chemin")).toString() != r.chemin)
                return refusCle(premiere);
            // Another body (another payment, another pupil, another branch) or another device
            // under the key of a request already made: refused, nothing done. A key kept before
            // requests were fingerprinted is known by its method and path only.
            const QVariant gardee = v.value(QStringLiteral("empreinte"));
            if (!gardee.isNull() && gardee.toString() != celleCi) return refusCle(premiere + QStringLiteral(" (une autre demande)"));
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
            if (!avecEmpreinte) demandes_recues::ajouterEmpreinte(t.db());
            const QDateTime maintenant = Horloge::maintenant();
            // The keys past their time go, each once, through the index on `recue`.
            t.execute(QStringLiteral("DELETE FROM demandes_reseau_recues WHERE recue < ?"), {maintenant.addDays(-joursGardes).toString(Qt::ISODateWithMs)});
            t.execute(QStringLiteral("INSERT INTO demandes_reseau_recues (cle, methode, chemin, statut, type, corps, recue, empreinte) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                      {QString::fromLatin1(cle), methode, r.chemin, rep.statut, QString::fromLatin1(rep.type), rep.corps, maintenant.toString(Qt::ISODateWithMs),
                       celleCi});
            return rep;
        });
    } catch (const ReponseAnnulee& a) {
        return a.reponse;
    }
}
}
