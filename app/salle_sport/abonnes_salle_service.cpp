/*
 * Loads, filters, writes and deletes gym members and reads their due dates, either through the web
 * service or in the local SQLite database. The enLigne flag of the ContexteSalle given to a
 * coroutine picks the side. Rows from both sides become AbonneSalle values, and writes pass
 * through two generic functions driven by a TableSalle that names the table, the action suffix and
 * the fields. The local branches await the database's init before they use bdd(). Coroutine
 * parameters are taken by value, so each coroutine owns its copies while it is suspended.
 */
#include "salle_sport/abonnes_salle_service.h"
#include "plateforme/horloge.h"
#include "salle_sport/salle_sport_api.h"
#include "services/api_http.h"
#include "services/colonne_sqlite.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include <QByteArrayView>
#include <QLocale>
#include <sqlite3.h>
#include <string>
#include <cmath>
#include <iterator>

namespace zolt::salle {

// Only the exact text "oui" selects the web service; a missing or different preference leaves
// enLigne false and the local database in use.
ContexteSalle ContexteSalle::lire()
{
    auto& p = prefs();
    return {p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc")), p.texte(QStringLiteral("internet_only")) == QLatin1String("oui")};
}

// Builds a 12-digit text key from the clock's microseconds. Taking at least derniere + 1 keeps two
// calls in the same microsecond apart: if the last key was 5 and the clock gives 5 again, the
// result is "000000000006". The zero padding keeps the length fixed.
QString nouvelleCle()
{
    static qint64 derniere = 0;
    const qint64 micro = Horloge::usDepuisEpoque();
    derniere = qMax(derniere + 1, micro % 1000000000000LL);
    return QStringLiteral("%1").arg(derniere % 1000000000000LL, 12, 10, QLatin1Char('0'));
}

namespace {
// The fields written on both creation and update. ecrireLigneSalle writes each one whether or not
// the caller supplied it, so a map of values must hold them all.
const QStringList champsAbonne = {"nom", "telephone", "sexe", "adresse", "profession", "coaching", "montant_acces", "montant_coaching", "devise"};

// The second list holds the columns that are posted only when a member is created; an update never
// sends them.
TableSalle tableAbonnes()
{
    return {QStringLiteral("abonnes_salle"), QStringLiteral("abonne"), champsAbonne,
            QStringList{"iu", "qr_token", "date_inscription", "date_creation", "status", "etat"}};
}

// Doubles go through montantEnvoye so that a whole amount keeps its decimal: 1500 is sent as
// "1500.0". An absent value becomes an empty text.
QString texteChamp(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double) return montantEnvoye(v.toDouble());
    return v.toString();
}
}

// A member built by deMap returns the map it came from, including columns that have no field here,
// so a later change to its fields does not show in the result. A member read from SQLite has no
// such map and is rebuilt from its fields.
QVariantMap AbonneSalle::versMap() const
{
    if (!serveur.isEmpty()) return serveur;
    return {{QStringLiteral("iu"), iu},
            {QStringLiteral("nom"), nom},
            {QStringLiteral("telephone"), telephone},
            {QStringLiteral("sexe"), sexe},
            {QStringLiteral("adresse"), adresse},
            {QStringLiteral("profession"), profession},
            {QStringLiteral("qr_token"), qrToken},
            {QStringLiteral("coaching"), coaching},
            {QStringLiteral("devise"), devise},
            {QStringLiteral("montant_acces"), montantAcces},
            {QStringLiteral("montant_coaching"), montantCoaching}};
}

// A missing key gives an empty text.
AbonneSalle AbonneSalle::deMap(QVariantMap m)
{
    AbonneSalle a;
    const auto texte = [&m](const char* cle) { return m.value(QString::fromLatin1(cle)).toString(); };
    a.iu = texte("iu");
    a.nom = texte("nom");
    a.telephone = texte("telephone");
    a.sexe = texte("sexe");
    a.adresse = texte("adresse");
    a.profession = texte("profession");
    a.qrToken = texte("qr_token");
    a.coaching = texte("coaching");
    a.devise = texte("devise");
    a.montantAcces = SalleSportApi::nombre(m.value(QStringLiteral("montant_acces")));
    a.montantCoaching = SalleSportApi::nombre(m.value(QStringLiteral("montant_coaching")));
    // The parsed amounts replace the received ones, so versMap and the fields agree on both value
    // and type. This must come before the move below, which empties m.
    m.insert(QStringLiteral("montant_acces"), a.montantAcces);
    m.insert(QStringLiteral("montant_coaching"), a.montantCoaching);
    a.serveur = std::move(m);
    return a;
}

namespace {
// Keeps a column's bytes past the next step.
void copierOctets(std::string& s, QByteArrayView v)
{
    // An empty view may hold a null pointer, so it is not handed to assign. NULL and empty text
    // look the same afterwards; the caller keeps that difference in separate flags.
    if (v.isEmpty()) s.clear();
    else s.assign(v.data(), size_t(v.size()));
}
}

// Online, members keep the order of the reply. Locally, only rows with status '0' of this idm and
// id_suc are read, sorted by name with ASCII case ignored.
QCoro::Task<QList<AbonneSalle>> chargerRegistre(ContexteSalle c)
{
    QList<AbonneSalle> lignes;
    if (c.enLigne) {
        const ChampsFormulaire champs = champsDe("idm", c.idm, "id_suc", c.idSuc);
        const QString action = QStringLiteral("get_abonnes");
        const QVariantMap r = co_await SalleSportApi::action(action, champs);
        const QVariantList recus = SalleSportApi::liste(r.value(QStringLiteral("data")));
        lignes.reserve(recus.size());
        for (const QVariant& v : recus) lignes << AbonneSalle::deMap(v.toMap());
        co_return lignes;
    }
    co_await DatabaseService::instance().init();
    // Ten thousand members: only the columns the register, its sheets and its reports read, each
    // row read straight from the statement into its member.
    static const QStringList colonnes{"iu", "nom", "telephone", "sexe", "adresse", "profession", "qr_token", "coaching", "devise", "montant_acces",
                                      "montant_coaching"};
    // The order of colonnes fixes the indexes 0 to 10 used in the row callback below; moving or
    // adding a column means changing both.
    static const QString sql = QStringLiteral("SELECT ") + colonnes.join(QStringLiteral(", ")) +
                               QStringLiteral(" FROM abonnes_salle WHERE idm = ? AND id_suc = ? AND status = '0' ORDER BY nom COLLATE NOCASE");
    // The register in name order is read from the schema's index that holds those columns: no
    // sort, no visit of the table.
    TextesPartages sexes, professions, coachings, devises;
    // Numeric columns are read directly. Text and NULL amounts take the slower path through
    // nombre, the same conversion deMap applies to server values.
    const auto montant = [](sqlite3_stmt* st, int i) {
        const int type = sqlite3_column_type(st, i);
        if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) return sqlite3_column_double(st, i);
        return SalleSportApi::nombre(valeurColonne(st, i));
    };
    bdd().db().parcourir(sql, {c.idm, c.idSuc}, [&](sqlite3_stmt* st) {
        AbonneSalle a;
        a.iu = texteOuVideDeColonne(st, 0);
        a.nom = texteOuVideDeColonne(st, 1);
        a.telephone = texteOuVideDeColonne(st, 2);
        a.sexe = sexes.texte(st, 3);
        a.adresse = texteOuVideDeColonne(st, 4);
        a.profession = professions.texte(st, 5);
        // A member's token is normally its key: the key's text serves both.
        a.qrToken = sqlite3_column_type(st, 6) == SQLITE_TEXT && octetsDeColonne(st, 6) == octetsDeColonne(st, 0) ? a.iu : texteOuVideDeColonne(st, 6);
        a.coaching = coachings.texte(st, 7);
        a.devise = devises.texte(st, 8);
        a.montantAcces = montant(st, 9);
        a.montantCoaching = montant(st, 10);
        lignes << std::move(a);
    });
    co_return lignes;
}

// The same register as maps, in the same order. Online maps carry whatever columns the server
// sent, local ones only the keys listed in versMap.
QCoro::Task<QVariantList> chargerAbonnes(ContexteSalle c)
{
    const QList<AbonneSalle> registre = co_await chargerRegistre(c);
    QVariantList lignes;
    lignes.reserve(registre.size());
    for (const AbonneSalle& a : registre) lignes << QVariant(a.versMap());
    co_return lignes;
}

// Keeps the register's order. The trimmed query may appear anywhere in the name or the telephone,
// in any case: " dia " finds "Diallo". A blank query keeps everyone, subject to the coaching
// filter.
QList<AbonneSalle> filtrerAbonnes(const QList<AbonneSalle>& abonnes, const QString& requete, bool coachesSeulement)
{
    // Runs on every keystroke over the whole register: no text is lower-cased per row.
    const QString q = requete.trimmed();
    QList<AbonneSalle> l;
    for (const AbonneSalle& a : abonnes) {
        if (coachesSeulement && !a.coache()) continue;
        if (!q.isEmpty() && !a.nom.contains(q, Qt::CaseInsensitive) && !a.telephone.contains(q, Qt::CaseInsensitive)) continue;
        l << a;
    }
    return l;
}

// The result maps a member's iu to its categories, and each category to a due date text. A member
// without a usable date has no entry, so a lookup must allow for its absence.
QCoro::Task<EcheancesResume> chargerEcheances(ContexteSalle c)
{
    EcheancesResume r;
    const auto retenir = [&r](const QString& iu, const QString& categorie, const QString& d) {
        if (iu.isEmpty() || d.isEmpty()) return;
        // Rows come in member order: the member just read is the map's last, found at once.
        auto dernier = r.isEmpty() ? r.end() : std::prev(r.end());
        if (dernier == r.end() || dernier.key() != iu) dernier = r.insert(iu, {});
        dernier.value()[categorie] = d;
    };
    if (c.enLigne) {
        const ChampsFormulaire champs = champsDe("idm", c.idm, "id_suc", c.idSuc);
        const QString action = QStringLiteral("get_echeances_resume");
        const QVariantMap reponse = co_await SalleSportApi::donnees(action, champs);
        for (const QVariant& v : SalleSportApi::liste(reponse.value(QStringLiteral("data")))) {
            const QVariantMap m = v.toMap();
            retenir(m.value(QStringLiteral("iu_abonne")).toString(), m.value(QStringLiteral("categorie")).toString(),
                    m.value(QStringLiteral("date_echeance")).toString());
        }
        co_return r;
    }
    co_await DatabaseService::instance().init();
    // Each member's due dates per category read in the key order of the schema's index, without
    // a sort.
    // Every payment from the index's end: member, category and due date all descending, so that
    // the first row of a member's category holds its latest due date as MAX gives it (texts above
    // numbers, NULL only when every date is NULL). Grouped here on the keys' bytes rather than by
    // a GROUP BY that copies both keys of each of 60,000 rows: only a run's first row is read
    // whole and made into text.
    struct Derniere {
        QString iu, categorie, date;
    };
    // The query runs in descending member order while retenir compares with the map's last key, so
    // the rows are gathered here first and handed over backwards at the end.
    QList<Derniere> dernieres;
    TextesPartages categories;
    std::string iu, categorie;
    // premiere is needed because the initial empty keys would otherwise equal a first row whose
    // keys are empty texts, and that row would be skipped. The two other flags keep NULL and empty
    // text in separate groups.
    bool iuNul = false, categorieNul = false, premiere = true;
    bdd().db().parcourir(QStringLiteral("SELECT iu_abonne, categorie, date_echeance FROM abonnements_salle WHERE idm = ? AND id_suc = ? AND status = '0' "
                                        "ORDER BY iu_abonne DESC, categorie DESC, date_echeance DESC"),
                         {c.idm, c.idSuc}, [&](sqlite3_stmt* st) {
                             const QByteArrayView cle = octetsDeColonne(st, 0), cat = octetsDeColonne(st, 1);
                             const bool cleNulle = cle.data() == nullptr, catNulle = cat.data() == nullptr;
                             // Skips the older dates of a group already seen. With rows (M2, c,
                             // 2025-03-01), (M2, c, 2025-02-01), (M1, c, 2025-01-15), the second
                             // is dropped and the others are kept.
                             if (!premiere && cleNulle == iuNul && catNulle == categorieNul && QByteArrayView(iu) == cle && QByteArrayView(categorie) == cat)
                                 return;
                             premiere = false;
                             // The views point into the statement's current row and end with the
                             // next step, so the keys are copied for the next comparison.
                             copierOctets(iu, cle);
                             copierOctets(categorie, cat);
                             iuNul = cleNulle;
                             categorieNul = catNulle;
                             dernieres.append({texteOuVideDeColonne(st, 0), categories.texte(st, 1), texteOuVideDeColonne(st, 2)});
                         });
    // Kept in member order, as the map fills fastest.
    for (auto i = dernieres.crbegin(); i != dernieres.crend(); ++i) retenir(i->iu, i->categorie, i->date);
    co_return r;
}

// An empty iu means a new member. The values set here replace any the caller gave under the same
// names, and status "0" is what makes the row visible to the local readers.
QCoro::Task<> enregistrerAbonne(ContexteSalle c, QVariantMap valeurs, QString iu)
{
    const bool nouveau = iu.isEmpty();
    if (nouveau) {
        const QDateTime maintenant = Horloge::maintenant();
        const QString cle = nouvelleCle();
        valeurs.insert({{"iu", cle}, {"qr_token", cle}, {"date_inscription", maintenant.toString(QStringLiteral("yyyy-MM-dd"))},
                        {"date_creation", maintenant.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}, {"idm", c.idm}, {"id_suc", c.idSuc},
                        {"status", QStringLiteral("0")}, {"etat", QStringLiteral("no")}});
    }
    // Named first: g++ 12 may destroy a temporary of a co_await expression twice.
    const TableSalle t = tableAbonnes();
    // iu is still empty for a new member, although valeurs now holds its key: that emptiness is
    // what selects creation in ecrireLigneSalle.
    co_await ecrireLigneSalle(c, t, valeurs, iu);
}

// Creates a row when iu is empty, otherwise updates the row it names. A failure of the web action
// or the database is not caught here and reaches the awaiting caller.
QCoro::Task<> ecrireLigneSalle(ContexteSalle c, TableSalle t, QVariantMap valeurs, QString iu)
{
    const bool nouveau = iu.isEmpty();
    if (c.enLigne) {
        ChampsFormulaire champs = champsDe("idm", c.idm, "id_suc", c.idSuc);
        const QStringList ordre = nouveau ? t.champs + t.champsCreation : t.champs;
        // Keys absent from valeurs are posted as empty texts, not left out.
        for (const QString& k : ordre) champs << qMakePair(k, texteChamp(valeurs.value(k)));
        if (!nouveau) champs << qMakePair(QStringLiteral("iu"), iu);
        // For members this gives "add_abonne" or "update_abonne".
        const QString action = (nouveau ? QStringLiteral("add_") : QStringLiteral("update_")) + t.action;
        co_await SalleSportApi::action(action, champs);
        co_return;
    }
    co_await DatabaseService::instance().init();
    if (nouveau) {
        // The whole map is inserted, so it must already contain the creation columns, idm and
        // id_suc; nothing is added from c here.
        bdd().insert(t.table, valeurs, Conflit::Remplacer);
    } else {
        // Copying only t.champs keeps an update away from the key, the creation dates and the
        // status. A field missing from valeurs is written as an invalid variant, replacing the
        // stored value.
        QVariantMap modif;
        for (const QString& k : t.champs) modif.insert(k, valeurs.value(k));
        bdd().update(t.table, modif, QStringLiteral("iu = ? AND idm = ?"), {iu, c.idm});
    }
}

// Locally the row stays in the table with status "1", which the loaders' status = '0' condition
// hides. Other tables are not touched, so a deleted member's subscriptions remain.
QCoro::Task<> supprimerLigneSalle(ContexteSalle c, TableSalle t, QString iu)
{
    if (c.enLigne) {
        try {
            const ChampsFormulaire champs = champsDe("iu", iu, "idm", c.idm);
            const QString action = QStringLiteral("delete_") + t.action;
            co_await SalleSportApi::action(action, champs);
        } catch (const ErreurSalleSport&) {
            // Whatever the service reported, the caller gets this one message; exceptions of
            // unrelated types pass through unchanged.
            throw ErreurSalleSport(QStringLiteral("Échec suppression"));
        }
        co_return;
    }
    co_await DatabaseService::instance().init();
    bdd().update(t.table, {{QStringLiteral("status"), QStringLiteral("1")}}, QStringLiteral("iu = ? AND idm = ?"), {iu, c.idm});
}

QCoro::Task<> supprimerAbonne(ContexteSalle c, QString iu)
{
    const TableSalle t = tableAbonnes();
    co_await supprimerLigneSalle(c, t, iu);
}

// Only the first ten characters count, so a time part is ignored: "2025-03-10 18:00:00" seen on
// 2025-03-07 gives 3. Past dates give negative numbers, today gives 0, and a short text or an
// impossible date such as "2025-02-30" gives nothing.
std::optional<int> joursRestants(const QString& echeance, const QDate& aujourdhui)
{
    if (echeance.size() < 10) return std::nullopt;
    const QDate d = QDate::fromString(echeance.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) return std::nullopt;
    return int(aujourdhui.daysTo(d));
}

// The text starts with " : " so that it can follow a label. Examples: -2 gives " : expiré (2 j)",
// 3 gives " : J-3", 4 gives " : 4 j". The tests run from the smallest value up, each relying on
// the ones before it.
QString etatEcheance(std::optional<int> jours)
{
    if (!jours) return QStringLiteral(" : —");
    const int j = *jours;
    if (j < 0) return QStringLiteral(" : expiré (%1 j)").arg(-j);
    if (j == 0) return QStringLiteral(" : expire ce jour");
    if (j <= 3) return QStringLiteral(" : J-%1").arg(j);
    return QStringLiteral(" : %1 j").arg(j);
}

QString montantEnvoye(double v)
{
    if (v == std::trunc(v) && std::abs(v) < 1e15) return QString::number(qint64(v)) + QStringLiteral(".0");
    return QString::number(v, 'g', 15);
}

// For display only: the fixed French locale uses a decimal comma and grouped thousands whatever
// the system's language, a form unsuited to montantEnvoye's role.
QString montantAffiche(double v) { return QLocale(QLocale::French, QLocale::France).toString(v, 'f', 2); }

const QStringList& professions()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList l = {"Commerçant(e)", "Fonctionnaire", "Enseignant(e)", "Étudiant(e)", "Élève", "Médecin", "Infirmier(ère)",
                                  "Ingénieur", "Informaticien(ne)", "Avocat(e)", "Comptable", "Banquier(ère)", "Militaire", "Policier(ère)",
                                  "Chauffeur", "Mécanicien", "Agriculteur", "Artisan", "Coiffeur(se)", "Sportif(ve)", "Entrepreneur(e)",
                                  "Sans emploi", "Autre"};
    return l;
}
}
