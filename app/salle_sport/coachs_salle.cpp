/*
 * Reads, filters and writes the coaches of a branch, on the device or through the gym script.
 * Reading picks its source here from the context, while writing and deleting hand the table
 * description of tableCoachs to the shared gym row functions. An empty key means a new coach,
 * whose key, token and flags are set here before the write.
 */
#include "salle_sport/coachs_salle.h"
#include "plateforme/horloge.h"
#include "salle_sport/salle_sport_api.h"
#include "services/api_http.h"
#include "services/database_service.h"

namespace zolt::salle {

namespace {
TableSalle tableCoachs()
{
    // The first list holds the fields the coach form edits, the second those sent only with a new
    // row. A field added to the form must be added here too.
    return {QStringLiteral("coachs_salle"), QStringLiteral("coach"),
            QStringList{"nom", "telephone", "sexe", "adresse", "specialite", "date_embauche", "actif", "montant_salaire", "devise"},
            QStringList{"iu", "qr_token", "date_creation", "status", "etat"}};
}
}

const QStringList& specialites()
{
    // Built once and shared by reference. "Autre" must stay last: the coach form selects it by
    // position when a stored speciality is not in the list.
    static const QStringList l{QStringLiteral("Musculation"), QStringLiteral("Fitness"),       QStringLiteral("Cardio-training"),
                               QStringLiteral("CrossFit"),    QStringLiteral("Yoga"),          QStringLiteral("Pilates"),
                               QStringLiteral("Aérobic"),     QStringLiteral("Arts martiaux"), QStringLiteral("Boxe"),
                               QStringLiteral("Coach personnel"), QStringLiteral("Nutrition"), QStringLiteral("Autre")};
    return l;
}

// Only the exact text "non" makes a coach inactive; the form writes "oui" or "non".
bool coachActif(const QVariantMap& coach) { return coach.value(QStringLiteral("actif")).toString() != QLatin1String("non"); }

QCoro::Task<QVariantList> chargerCoachs(ContexteSalle c)
{
    QVariantList lignes;
    if (c.enLigne) {
        const QString action = QStringLiteral("get_coachs");
        const ChampsFormulaire champs = champsDe("idm", c.idm, "id_suc", c.idSuc);
        const QVariantMap r = co_await SalleSportApi::action(action, champs);
        co_return SalleSportApi::liste(r.value(QStringLiteral("data")));
    }
    // The local database must be ready before the query below.
    co_await DatabaseService::instance().init();
    for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT * FROM coachs_salle WHERE idm = ? AND id_suc = ? AND status = '0' ORDER BY nom COLLATE NOCASE"),
                                        {c.idm, c.idSuc}))
        lignes << QVariant(l);
    co_return lignes;
}

QVariantList filtrerCoachs(const QVariantList& coachs, const QString& requete)
{
    const QString q = requete.trimmed().toLower();
    // An empty or blank query keeps the whole list.
    if (q.isEmpty()) return coachs;
    QVariantList l;
    for (const QVariant& v : coachs) {
        const QVariantMap m = v.toMap();
        for (const char* k : {"nom", "telephone", "specialite"})
            if (m.value(QString::fromLatin1(k)).toString().toLower().contains(q)) {
                // One matching field is enough; leaving the loop keeps a coach who matches on two
                // fields from being listed twice.
                l << v;
                break;
            }
    }
    return l;
}

QCoro::Task<> enregistrerCoach(ContexteSalle c, QVariantMap valeurs, QString iu)
{
    if (iu.isEmpty()) {
        const QString cle = nouvelleCle();
        valeurs.insert(QStringLiteral("iu"), cle);
        // The QR token of a new coach is the same text as the key.
        valeurs.insert(QStringLiteral("qr_token"), cle);
        valeurs.insert(QStringLiteral("date_creation"), Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        valeurs.insert(QStringLiteral("idm"), c.idm);
        valeurs.insert(QStringLiteral("id_suc"), c.idSuc);
        // chargerCoachs reads only rows with status '0' on the device, so a new coach needs it to
        // appear.
        valeurs.insert(QStringLiteral("status"), QStringLiteral("0"));
        valeurs.insert(QStringLiteral("etat"), QStringLiteral("no"));
    }
    // Named before the co_await rather than passed as a temporary.
    const TableSalle t = tableCoachs();
    co_await ecrireLigneSalle(c, t, valeurs, iu);
}

QCoro::Task<> supprimerCoach(ContexteSalle c, QString iu)
{
    const TableSalle t = tableCoachs();
    co_await supprimerLigneSalle(c, t, iu);
}
}
