/*
 * Reads, formats and compares level test marks, and loads or records the gym data the test screen
 * needs. Each loader and enregistrerTest picks its source from c.enLigne: the server script when
 * online, the local SQLite tables otherwise. Both paths give the same kind of QVariantList of
 * records, so callers need not know which one ran. Failures come out as exceptions for the caller
 * to turn into a message. tendance relies on the oldest-first order that chargerTests asks of the
 * local table.
 */
#include "salle_sport/tests_niveau_salle.h"
#include "salle_sport/coachs_salle.h"
#include "salle_sport/salle_sport_api.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/nombres.h"

namespace zolt::salle {

double moyenneTest(const QVariant& valeur) { return nombres::lireNombreStrict(valeur); }

std::optional<double> lireMoyenneSaisie(QString texte)
{
    // A mark has no fixed scale (out of 20 or of 100) and may be negative; it is still a finite
    // number under the bound, with at most two decimals.
    const nombres::Saisie s = nombres::lireSaisie(texte, {.decimales = 2, .negatif = true});
    if (!s) return std::nullopt;
    return s.valeur;
}

QString moyenneEnvoyee(double v)
{
    // Fifteen significant digits drop binary noise, so 12.5 stays "12.5". A whole mark comes out
    // as "15" and gets ".0" added below; an exponent form is left alone, since a suffix would make
    // it unreadable as a number.
    QString t = QString::number(v, 'g', 15);
    if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'))) t += QStringLiteral(".0");
    return t;
}

std::optional<Tendance> tendance(const QVariantList& tests)
{
    // One test has nothing to be compared with, so there is no trend rather than a zero one.
    if (tests.size() < 2) return std::nullopt;
    Tendance t;
    // First and last are taken by position, so the list must already run from oldest to newest.
    // Marks of 14 then 12.5 give -1.5 and the text "▼ -1.5 depuis le 1er test".
    t.ecart = moyenneTest(tests.last().toMap().value(QStringLiteral("moyenne"))) - moyenneTest(tests.first().toMap().value(QStringLiteral("moyenne")));
    // Equal marks count as a rise and read "▲ +0.0".
    t.hausse = t.ecart >= 0;
    // One decimal; a rounded "-0.0" of a tiny fall still reads as a fall with its sign.
    t.texte = t.hausse ? QStringLiteral("▲ +") + QString::number(t.ecart, 'f', 1) + QStringLiteral(" depuis le 1er test")
                       : QStringLiteral("▼ ") + QString::number(t.ecart, 'f', 1) + QStringLiteral(" depuis le 1er test");
    return t;
}

// "2024-03-15" gives "03-15"; a shorter text is returned whole.
QString etiquetteDate(const QString& dateTest) { return dateTest.size() >= 10 ? dateTest.mid(5) : dateTest; }

QCoro::Task<QVariantList> chargerAbonnesCoaching(ContexteSalle c)
{
    QVariantList lignes;
    if (c.enLigne) {
        const QVariantMap r = co_await SalleSportApi::action(QStringLiteral("get_abonnes"), champsDe("idm", c.idm, "id_suc", c.idSuc));
        // The request does not ask for coaching members, so they are picked out here; the order
        // stays that of the answer.
        for (const QVariant& v : SalleSportApi::liste(r.value(QStringLiteral("data"))))
            if (v.toMap().value(QStringLiteral("coaching")).toString() == QLatin1String("oui")) lignes << v;
        co_return lignes;
    }
    co_await DatabaseService::instance().init();
    // The local query does its own filtering and sorting, so its rows are added as they come.
    for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT * FROM abonnes_salle WHERE idm = ? AND id_suc = ? AND status = '0' AND coaching = 'oui' "
                                                       "ORDER BY nom COLLATE NOCASE"),
                                        {c.idm, c.idSuc}))
        lignes << QVariant(l);
    co_return lignes;
}

QCoro::Task<QVariantList> chargerCoachsActifs(ContexteSalle c)
{
    QVariantList lignes;
    if (c.enLigne) {
        const QVariantMap r = co_await SalleSportApi::action(QStringLiteral("get_coachs"), champsDe("idm", c.idm, "id_suc", c.idSuc));
        // coachActif decides here, the same test that fills the status column of the coach list
        // report.
        for (const QVariant& v : SalleSportApi::liste(r.value(QStringLiteral("data"))))
            if (coachActif(v.toMap())) lignes << v;
        co_return lignes;
    }
    co_await DatabaseService::instance().init();
    for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT * FROM coachs_salle WHERE idm = ? AND id_suc = ? AND status = '0' AND actif = 'oui' "
                                                       "ORDER BY nom COLLATE NOCASE"),
                                        {c.idm, c.idSuc}))
        lignes << QVariant(l);
    co_return lignes;
}

QCoro::Task<QVariantList> chargerTests(ContexteSalle c, QString iuAbonne)
{
    QVariantList lignes;
    if (c.enLigne) {
        // The branch is left out on purpose of both this request and the query below: tests are
        // looked up by merchant and member alone.
        const QVariantMap r = co_await SalleSportApi::action(QStringLiteral("get_tests"), champsDe("idm", c.idm, "iu_abonne", iuAbonne));
        co_return SalleSportApi::liste(r.value(QStringLiteral("data")));
    }
    co_await DatabaseService::instance().init();
    // The id settles the order of tests made on the same day, which keeps the first and last test
    // stable for tendance.
    for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT * FROM tests_niveau_salle WHERE idm = ? AND iu_abonne = ? AND status = '0' "
                                                       "ORDER BY date_test, id"),
                                        {c.idm, iuAbonne}))
        lignes << QVariant(l);
    co_return lignes;
}

QCoro::Task<> enregistrerTest(ContexteSalle c, NouveauTest t)
{
    // The key is made before the paths split, so a test carries one whether it is sent or stored
    // locally.
    const QString iu = nouvelleCle();
    if (c.enLigne) {
        // The mark travels as text through moyenneEnvoyee, while the local insert below stores the
        // number itself.
        const ChampsFormulaire champs = champsDe("idm", c.idm, "id_suc", c.idSuc, "iu_abonne", t.iuAbonne, "nom_abonne", t.nomAbonne, "date_test",
                                                 t.dateTest, "moyenne", moyenneEnvoyee(t.moyenne), "observation", t.observation, "coach", t.coach,
                                                 "iu_coach", t.iuCoach, "iu", iu);
        try {
            co_await SalleSportApi::action(QStringLiteral("add_test"), champs);
        } catch (const ErreurSalleSport& e) {
            // The same exception type is thrown again with a prefix, so callers still catch one
            // kind of error and the server's reason stays readable.
            throw ErreurSalleSport(QStringLiteral("Échec enregistrement : ") + e.message());
        }
        co_return;
    }
    co_await DatabaseService::instance().init();
    bdd().insert(QStringLiteral("tests_niveau_salle"),
                 {{"iu_abonne", t.iuAbonne}, {"nom_abonne", t.nomAbonne}, {"date_test", t.dateTest}, {"moyenne", t.moyenne},
                  {"observation", t.observation}, {"coach", t.coach}, {"iu_coach", t.iuCoach}, {"idm", c.idm}, {"id_suc", c.idSuc},
                  {"status", "0"}, {"iu", iu}, {"etat", "no"}},
                 Conflit::Remplacer);
}
}
