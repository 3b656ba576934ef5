/*
 * Holds the data side of the cooperative: members and savings accounts come down from the server
 * and are merged into the local tables, deposits are booked locally, and operations and ledger
 * rows go up afterwards. A deposit writes one operation and two ledger rows under one transaction
 * number, and that number is what the uploads, the deletion mark and the reprint later look rows
 * up by. The merchant and branch come from the preferences and restrict most queries. Downloads
 * check their whole answer before a merge writes anything, and uploads pass one at a time through
 * a shared queue. The treasury report is built in two steps, first its rows and totals from the
 * local operations, then the PDF from those.
 */
#include "banque_cooperative/coopec_donnees.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "plateforme/secrets.h"
#include "services/api_http.h"
#include "services/colonne_sqlite.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/preferences_service.h"
#include "services/reponse_lot.h"
#include "services/reglages_installation.h"
#include "services/reveils.h"
#include "services/texte_valeur.h"
#include <QHash>
#include <cmath>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSet>

namespace zolt::coopec {

namespace {
// Dates are stored as text in this form, whose alphabetical order is also the order of the days.
// The BETWEEN of operationsPeriode relies on it.
const QString jourIso = QStringLiteral("yyyy-MM-dd");

QString pref(const char* cle) { return prefs().texte(QString::fromLatin1(cle)); }

// The settings whose installation value was used in this run (said once each).
QSet<QString>& reglagesDits()
{
    // Built on first use and kept for the whole run; only oublierReglagesDits empties it.
    static QSet<QString> dits;
    return dits;
}

// A setting the preferences may lack: the installation's value then, said once per run.
QString reglage(const char* cle, const char* defaut)
{
    // A preference made only of blanks counts as absent. The lookup is repeated at each call, so a
    // preference filled in later takes over at once; only the journal line is limited to one per
    // key.
    const QString v = pref(cle).trimmed();
    if (!v.isEmpty()) return v;
    QSet<QString>& dits = reglagesDits();
    const QString valeur = ReglagesInstallation::valeur(QString::fromLatin1(cle), QString::fromLatin1(defaut));
    if (!dits.contains(QString::fromLatin1(cle))) {
        dits.insert(QString::fromLatin1(cle));
        journal(QStringLiteral("ℹ️ [Coopec] %1 absent des préférences : réglage d'installation %2").arg(QString::fromLatin1(cle), valeur));
    }
    return valeur;
}

// A whole number received as a number or as its text.
std::optional<qint64> entier(const QJsonValue& v) { return idAcquitte(v); }

// Gives an invalid QVariant, stored as NULL, for anything that is not a number: "12.5" gives 12.5,
// while an empty text, a boolean or "12,5" gives nothing. The caller decides whether nothing
// should become 0.
QVariant reel(const QJsonValue& v)
{
    if (v.isDouble()) return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok) return d;
    }
    return {};
}

// The whole-number counterpart of reel: a value that does not read becomes NULL and not 0, so an
// unreadable figure is not taken for a real zero.
QVariant entierOuRien(const QJsonValue& v)
{
    const auto n = entier(v);
    return n ? QVariant(*n) : QVariant();
}

// A null and an absent field both give an empty text, so callers need a single isEmpty test to
// find a missing key.
QString texteJson(const QJsonValue& v) { return v.isNull() || v.isUndefined() ? QString() : texteValeur(v); }

// A value as a number when it is one (a number, or a text that reads wholly as one).
std::optional<double> commeNombre(const QVariant& v)
{
    // Types outside this list, booleans and byte arrays among them, are not numbers here;
    // memeValeur then falls back on comparing their texts.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return v.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && !v.toString().trimmed().isEmpty()) return d;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Posts the merchant and branch to a download script and returns its rows.
QCoro::Task<QJsonArray> telecharger(QString script, QString idm, QString idsuc, QString texteVide)
{
    // The parameters are taken by value because the coroutine is suspended during the request and
    // may outlive its caller's variables. Two kinds of failure leave it: ErreurCoopec for a bad
    // HTTP status or a refusal by the server, std::runtime_error for a failed exchange or an
    // answer of the wrong shape.
    auto& api = ApiHttp::instance();
    const ChampsFormulaire champs = champsDe(QStringLiteral("idm"), idm, QStringLiteral("id_suc"), idsuc);
    const ReponseApi r = co_await api.postLecture(script, champs, std::chrono::seconds(30));
    if (!r.ok) {
        if (r.delaiDepasse) throw std::runtime_error("Délai d'attente de la requête dépassé");
        throw std::runtime_error(r.erreur.toStdString());
    }
    if (r.statutHttp != 200) throw ErreurCoopec(QStringLiteral("Erreur serveur : %1.").arg(r.statutHttp));
    if (!r.jsonValide) throw std::runtime_error((r.erreurJson.isEmpty() ? QStringLiteral("réponse illisible") : r.erreurJson).toStdString());
    // A success without "data" is treated like a refusal: the server's own message is used when
    // there is one, otherwise the caller's text for an empty result.
    if (r.status() != QLatin1String("success") || !r.json.contains(QStringLiteral("data")))
        throw ErreurCoopec(r.message().isEmpty() ? texteVide : r.message());
    const QJsonValue data = r.json.value(QStringLiteral("data"));
    if (!data.isArray()) throw std::runtime_error("les données reçues ne sont pas une liste");
    // The whole list is checked before any of it is returned, so one malformed entry rejects the
    // download and the merges can turn each entry into an object. An empty list passes and merges
    // as three zero counts.
    for (const QJsonValue& v : data.toArray())
        if (!v.isObject()) throw std::runtime_error("les données reçues ne sont pas une liste d'objets");
    co_return data.toArray();
}

// Called before the download, so that no request leaves without a merchant and a branch.
void verifierSession(const QString& idm, const QString& idsuc)
{
    if (idm.isEmpty() || idsuc.isEmpty()) throw ErreurCoopec(QStringLiteral("Erreur : ID utilisateur ou succursale manquant !"));
}

// Reads the columns the local table really has, so a column added to it takes part in the merge
// without a change here. Sorting makes the order the same whatever order the table declares. Gives
// an empty list when the columns cannot be had.
QStringList colonnesDe(const QString& table, const QStringList& sauf)
{
    const auto cols = DatabaseService::colonnesDe(bdd().db(), table);
    QStringList l;
    if (cols)
        for (const QString& c : *cols)
            if (!sauf.contains(c)) l << c;
    l.sort();
    return l;
}

// Only one upload of cooperative rows at a time, in the order asked.
FileTours& envois()
{
    // One queue shared by the operations and the ledger, so an upload of one also waits for an
    // upload of the other.
    static FileTours f;
    return f;
}

// What differs between the two uploads: the table, the column holding the transaction number, the
// script, the form field that carries the rows, and the refusal when no row matches. The texts are
// held by reference, so they must outlive the coroutine; the two constants below do.
struct Envoi {
    QString table, colonne, script, champ, introuvable;
    const TextesEnvoi& textes;
};

// Sends the rows of one transaction. Whatever std::exception goes wrong inside the try block
// leaves as an ErreurCoopec, so callers have one type to handle, and the closing journal line is
// written on each of these paths.
QCoro::Task<> envoyer(Envoi e, QString idtrans)
{
    // Held in a local until the coroutine ends, which covers the reading of the rows as well as
    // the request. What is sent is therefore the state of the rows when the turn comes, not when
    // the upload was asked for.
    const FileTours::Tour tour = co_await envois().prendre();
    journal(QString::fromUtf8(e.textes.debut));
    try {
        const QString idm = pref("idm"), idsuc = pref("idsuc");
        // There is no filter on delete_status, so rows marked by marquerSupprimee go up too, with
        // their mark. Ordering by id sends the rows in the order they were written.
        const Lignes lignes = bdd().query(e.table, {{}, e.colonne + QStringLiteral(" = ? AND idm = ? AND idsuc = ?"), {idtrans, idm, idsuc}, QStringLiteral("id")});
        if (lignes.isEmpty()) throw ErreurCoopec(e.introuvable);
        QJsonArray a;
        for (const auto& l : lignes) a.append(QJsonObject::fromVariantMap(l));
        const QString corps = QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
        const ChampsFormulaire champs = champsDe(e.champ, corps, QStringLiteral("idm"), idm, QStringLiteral("idsuc"), idsuc, QStringLiteral("debut"),
                                                 QStringLiteral("debutStr"), QStringLiteral("fin"), QStringLiteral("finStr"));
        const ReponseApi r = co_await ApiHttp::postUnique(e.script, champs, std::chrono::seconds(15));
        if (!r.ok) throw ErreurCoopec(r.erreur);
        if (r.statutHttp != 200) throw ErreurCoopec(QStringLiteral("Erreur serveur : %1").arg(r.statutHttp));
        if (!r.jsonValide) throw ErreurCoopec(r.erreurJson.isEmpty() ? QStringLiteral("réponse illisible") : r.erreurJson);
        // A status of 200 is not enough: the body must also be readable and say "success".
        // Otherwise the server's message, or a general one, becomes the error.
        if (r.status() != QLatin1String("success")) throw ErreurCoopec(r.message().isEmpty() ? QStringLiteral("Erreur inconnue") : r.message());
    } catch (const ErreurCoopec& err) {
        journal(QString::fromUtf8(e.textes.erreur) + err.message());
        journal(QString::fromUtf8(e.textes.fin));
        throw;
    } catch (const SqliteErreur& err) {
        // A database failure gets a text meant for the user through messageEchecBase, and its raw
        // message is not journalled here.
        journal(QString::fromUtf8(e.textes.fin));
        throw ErreurCoopec(messageEchecBase(err, QStringLiteral("Les lignes à envoyer n'ont pas pu être lues.")));
    } catch (const std::exception& err) {
        journal(QString::fromUtf8(e.textes.erreur) + QString::fromUtf8(err.what()));
        journal(QString::fromUtf8(e.textes.fin));
        throw ErreurCoopec(QString::fromUtf8(err.what()));
    }
    journal(QString::fromUtf8(e.textes.fin));
}
}

// envoyer uses three of these texts: a start line, an end line, and a prefix followed by the
// error's message. They have static storage, so the reference kept in Envoi stays valid while an
// upload is suspended.
const TextesEnvoi textesOperations{"Opérations exportées avec succès !", "syncro opérations en cours", "syncro opérations terminée", "******** erreur opérations : "};
const TextesEnvoi textesLivre{"Livre comptable exporté avec succès !", "debut syncro livre compta", "fin syncro livre compta", "******** erreur livre compta : "};

// The day is compared as plain text with date_operation, so it must be given as yyyy-MM-dd.
Chiffres chargerChiffres(const QString& jour)
{
    const QString email = pref("email"), idm = pref("idm"), idsuc = pref("idsuc");
    if (email.isEmpty() || idm.isEmpty() || idsuc.isEmpty()) throw ErreurCoopec(QStringLiteral("Informations de session manquantes"));
    Chiffres c;
    // In SQLite the comparison civilite = 'M' is worth 1 or 0, so its sum counts the men. COALESCE
    // turns the NULL of a sum over no row into 0.
    const Lignes m = bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS n, COALESCE(SUM(civilite = 'M'), 0) AS h FROM membres WHERE idm = ? AND idsuc = ? AND delete_status = 0"),
                                    {idm, idsuc});
    c.totalMembres = m.value(0).value(QStringLiteral("n")).toInt();
    c.hommes = m.value(0).value(QStringLiteral("h")).toInt();
    // Counted by difference, not by a value of civilite: with 10 members of whom 6 have 'M', this
    // gives 4, including any whose civilite is empty.
    c.femmes = c.totalMembres - c.hommes;
    // Adds montant as stored, for deposits and withdrawals alike. A currency without either on
    // that day has no entry at all, rather than a zero.
    const Lignes s = bdd().rawQuery(QStringLiteral("SELECT devise, SUM(montant) AS total FROM operationsCoopec WHERE idm = ? AND idsuc = ? AND delete_status = 0 "
                                                   "AND date_operation = ? AND operation IN ('depot', 'retrait') GROUP BY devise"),
                                    {idm, idsuc, jour});
    for (const auto& l : s) c.sommesParDevise.append({texteOuVide(l.value(QStringLiteral("devise"))), l.value(QStringLiteral("total")).toDouble()});
    return c;
}

// Members that are not hidden, the latest local id first. An empty search adds no condition.
Lignes membres(const QString& idm, const QString& idsuc, const QString& recherche)
{
    RequeteOptions o;
    o.where = QStringLiteral("delete_status = 0 AND idm = ? AND idsuc = ?");
    o.whereArgs = {idm, idsuc};
    if (!recherche.isEmpty()) {
        // The parentheses are needed: AND binds tighter than OR, so without them a match on
        // postnom, prenom or telephone would bring in other merchants' members and hidden ones.
        // The pattern is bound four times, once per placeholder.
        o.where += QStringLiteral(" AND (nom LIKE ? OR postnom LIKE ? OR prenom LIKE ? OR telephone LIKE ?)");
        const QString motif = QLatin1Char('%') + recherche + QLatin1Char('%');
        o.whereArgs << motif << motif << motif << motif;
    }
    o.orderBy = QStringLiteral("id DESC");
    return bdd().query(QStringLiteral("membres"), o);
}

// The row stays in the table; membres and chargerChiffres leave it out through delete_status.
// Returns false when no row has this id.
bool masquerMembre(qint64 id) { return bdd().update(QStringLiteral("membres"), {{QStringLiteral("delete_status"), 1}}, QStringLiteral("id = ?"), {id}) > 0; }

// An HMAC-SHA-256 written as 64 hexadecimal characters. It covers the member's tmp, a line break
// and the password, so two members with the same password get different digests. The same inputs
// always give the same text, which lets the merge detect a changed password by recomputing the
// digest.
QString empreinteMotDePasse(const QByteArray& cle, const QString& tmp, const QString& mdp)
{
    return QString::fromLatin1(QMessageAuthenticationCode::hash((tmp + QLatin1Char('\n') + mdp).toUtf8(), cle, QCryptographicHash::Sha256).toHex());
}

// The key must stay the same from one merge to the next: under another key each stored digest
// would differ from the recomputed one, and each member with a password would count as modified.
QCoro::Task<QByteArray> cleMotsDePasse()
{
    const QString nom = QStringLiteral("coopec_cle_mdp");
    const std::optional<QString> lue = co_await Secrets::lire(nom);
    if (lue && !lue->isEmpty()) co_return QByteArray::fromHex(lue->toLatin1());
    // 32 random bytes, kept as 64 hexadecimal characters. The write is awaited before the key is
    // handed out, so no digest is computed with it earlier.
    QByteArray cle(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(cle.begin(), cle.end());
    co_await Secrets::ecrire(nom, QString::fromLatin1(cle.toHex()));
    co_return cle;
}

// Tells whether a received value equals the stored one although the types may differ, since SQLite
// and JSON do not always give a number the same type.
bool memeValeur(const QVariant& a, const QVariant& b)
{
    // Most values come back as they went in: same type, same value.
    if (a.typeId() == b.typeId() && a == b) return true;
    // Nothing equals only nothing: NULL differs from 0 and from an empty text, so receiving either
    // over a NULL counts as a change.
    const bool videA = !a.isValid() || a.isNull(), videB = !b.isValid() || b.isNull();
    if (videA || videB) return videA == videB;
    const auto na = commeNombre(a), nb = commeNombre(b);
    // Compared by value: a stored integer 5 and a received text "5.0" are equal, and the row is
    // not rewritten for it.
    if (na && nb) return *na == *nb;
    return a.toString() == b.toString();
}

// The session is read before the first wait, so the request and the merge use the same merchant
// and branch even if the preferences change meanwhile. The key is asked for after the download, so
// a failed download does not create one.
QCoro::Task<Bilan> recevoirMembres()
{
    const QString idm = pref("idm"), idsuc = pref("idsuc");
    verifierSession(idm, idsuc);
    const QJsonArray recus = co_await telecharger(QStringLiteral("/zolt/mob/recuperer_membresCoopec.php"), idm, idsuc, QStringLiteral("Aucun membre trouvé"));
    const QByteArray cle = co_await cleMotsDePasse();
    co_return fusionnerMembres(recus, idm, idsuc, cle);
}

// Works from the local table's columns: each gets a rule once, then each received row becomes a
// list of values in column order, which is inserted, compared or written. The server's "id" is the
// member's local tmp, the key that links the two.
Bilan fusionnerMembres(const QJsonArray& recus, const QString& idm, const QString& idsuc, const QByteArray& cle)
{
    // id is the local row number and image_name belongs to this device. Left out of the list, they
    // are neither compared nor changed by an update.
    const QStringList colonnes = colonnesDe(QStringLiteral("membres"), {QStringLiteral("id"), QStringLiteral("image_name")});
    // How each column takes its value from a received row, decided once per column: the merge
    // used to test every column's name against each rule for each of thousands of rows.
    enum class Regle { Tmp, Idm, Idsuc, Entier, Reel, Montant, Suppression, Mdp, Brut };
    // Columns that hold figures. A received text that does not read as a number is stored as NULL
    // there, whereas a Brut column takes the value as it comes.
    const QSet<QString> entiers{QStringLiteral("nbre_parts")}, reels{QStringLiteral("paye"), QStringLiteral("credit_accorde"), QStringLiteral("taux_interet")};
    QList<Regle> regles;
    QList<QString> cles;
    for (const QString& c : colonnes) {
        cles << c;
        regles << (c == QLatin1String("tmp")             ? Regle::Tmp
                   : c == QLatin1String("idm")           ? Regle::Idm
                   : c == QLatin1String("idsuc")         ? Regle::Idsuc
                   : entiers.contains(c)                 ? Regle::Entier
                   : reels.contains(c)                   ? Regle::Reel
                   : c == QLatin1String("montant")       ? Regle::Montant
                   : c == QLatin1String("delete_status") ? Regle::Suppression
                   : c == QLatin1String("mdp")           ? Regle::Mdp
                                                         : Regle::Brut);
    }
    // A received value changes a known member unless it matches the local one; the key and the
    // local account number are never overwritten.
    QList<int> comparees, modifiables;
    // Both lists hold positions in colonnes, which serve for regles, cles and valeurs too. compte
    // is skipped here but stays in the insertion, so a new member does take the account number the
    // server gives.
    for (int i = 0; i < colonnes.size(); ++i) {
        if (colonnes[i] == QLatin1String("tmp") || colonnes[i] == QLatin1String("compte")) continue;
        comparees << i;
        modifiables << i;
    }
    // The names and the placeholders follow the order of colonnes, the order in which valeurs is
    // filled; changing one without the other would put values in the wrong columns.
    QStringList ids, marques, affectations;
    for (const QString& c : colonnes) {
        ids << identifiant(c);
        marques << QStringLiteral("?");
    }
    for (int i : modifiables) affectations << identifiant(colonnes[i]) + QStringLiteral(" = ?");
    const QString insertion = QStringLiteral("INSERT OR REPLACE INTO membres (%1) VALUES (%2)").arg(ids.join(QLatin1Char(',')), marques.join(QLatin1Char(',')));
    // The placeholders of WHERE come after those of SET, so the three key values must be the last
    // ones bound.
    const QString modification = QStringLiteral("UPDATE membres SET %1 WHERE tmp = ? AND idm = ? AND idsuc = ?").arg(affectations.join(QLatin1Char(',')));

    // The branch's members are read once and indexed by tmp, which avoids a query for each
    // received row.
    QHash<QString, QVariantMap> locaux;
    for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT %1 FROM membres WHERE idm = ? AND idsuc = ?").arg(ids.join(QLatin1Char(','))), {idm, idsuc}))
        locaux.insert(texteOuVide(l.value(QStringLiteral("tmp"))), l);
    Bilan b;
    // One transaction for the whole list, so the table does not keep half a merge if a row fails,
    // and thousands of writes do not each pay for their own commit.
    bdd().transaction([&](Transaction& t) {
        QVariantList valeurs;
        for (const QJsonValue& v : recus) {
            const QJsonObject o = v.toObject();
            const QString tmp = texteJson(o.value(QStringLiteral("id"))), m = texteJson(o.value(QStringLiteral("idm"))), s = texteJson(o.value(QStringLiteral("idsuc")));
            // Without its key a row cannot be matched with a local one. It is skipped and enters
            // none of the three counts, so their sum can be smaller than the number of rows
            // received.
            if (tmp.isEmpty() || m.isEmpty() || s.isEmpty()) continue;
            valeurs.clear();
            valeurs.reserve(colonnes.size());
            // Keeps the received password for the comparison further down; valeurs, and so the
            // table, gets only its digest.
            QString mdpRecu;
            for (int i = 0; i < colonnes.size(); ++i) {
                const QJsonValue x = o.value(cles[i]);
                switch (regles[i]) {
                case Regle::Tmp: valeurs << tmp; break;
                case Regle::Idm: valeurs << m; break;
                case Regle::Idsuc: valeurs << s; break;
                case Regle::Entier: valeurs << entierOuRien(x); break;
                case Regle::Reel: valeurs << reel(x); break;
                // Only an absent or null amount becomes 0; a text that does not read as a number
                // still gives NULL.
                case Regle::Montant: valeurs << (x.isUndefined() || x.isNull() ? QVariant(0.0) : reel(x)); break;
                // An absent mark means not deleted. A NULL here would hide the member from the
                // lists, which ask for delete_status = 0.
                case Regle::Suppression: valeurs << (x.isUndefined() || x.isNull() ? QVariant(0) : entierOuRien(x)); break;
                case Regle::Mdp:
                    mdpRecu = texteJson(x);
                    valeurs << (mdpRecu.isEmpty() ? QVariant() : QVariant(empreinteMotDePasse(cle, tmp, mdpRecu)));
                    break;
                // toVariant keeps the JSON type; a JSON null becomes a null variant, which
                // memeValeur treats like a missing value.
                case Regle::Brut: valeurs << (x.isUndefined() ? QVariant() : x.toVariant()); break;
                }
            }
            auto local = locaux.find(tmp);
            if (local == locaux.end()) {
                t.db().execute(insertion, valeurs);
                QVariantMap ligne;
                for (int i = 0; i < colonnes.size(); ++i) ligne.insert(cles[i], valeurs[i]);
                // The new row joins the index, so a second entry with the same key in this
                // download is compared with it instead of being inserted again.
                locaux.insert(tmp, ligne);
                ++b.nouveaux;
                continue;
            }
            bool change = false;
            for (int i : comparees) {
                // Digests are compared strictly as text. memeValeur would try them as numbers
                // first, and a digest made only of digits would then be compared with a double's
                // precision.
                if (regles[i] == Regle::Mdp) {
                    const QString stocke = texteOuVide(local->value(cles[i]));
                    // When no password is received, the row changes only if a digest is stored,
                    // and the update then clears it.
                    change = mdpRecu.isEmpty() ? !stocke.isEmpty() : stocke != valeurs[i].toString();
                } else {
                    change = !memeValeur(local->value(cles[i]), valeurs[i]);
                }
                // One difference is enough, since the update writes all the modifiable columns and
                // not just the one that differs.
                if (change) break;
            }
            if (!change) {
                ++b.inchanges;
                continue;
            }
            // The values of SET in the order of modifiables, then the three of WHERE.
            QVariantList maj;
            maj.reserve(modifiables.size() + 3);
            for (int i : modifiables) maj << valeurs[i];
            maj << tmp << m << s;
            t.db().execute(modification, maj);
            ++b.modifies;
        }
    });
    return b;
}

// Same path as recevoirMembres, without the password key: session, download, merge.
QCoro::Task<Bilan> recevoirSoldes()
{
    const QString idm = pref("idm"), idsuc = pref("idsuc");
    verifierSession(idm, idsuc);
    const QJsonArray recus = co_await telecharger(QStringLiteral("/zolt/mob/recuperer_soldes_epargneCoopec.php"), idm, idsuc, QStringLiteral("Aucun solde trouvé"));
    co_return fusionnerSoldes(recus, idm, idsuc);
}

// Here the columns are a fixed list instead of the table's own, and rows are handled as lists of
// values by position. An account is known by iu, merchant and branch together, and iu is the
// server's "id".
Bilan fusionnerSoldes(const QJsonArray& recus, const QString& idm, const QString& idsuc)
{
    static const QStringList reels{"depot", "retrait", "transfert", "montant_min", "solde", "nbre_mois", "interet_cumule"};
    static const QStringList textes{"categorie", "type", "date_operation", "compta", "compta_principal", "compta_secondaire", "compta_indiv",
                                    "duree_interet", "type_epargne", "role", "typo", "mode_interet", "type_interet", "sys"};
    // The columns a received account writes, in one order for the statements and the comparison;
    // the key comes first and is never compared.
    QStringList colonnes{"iu", "idmemb", "id_produit", "idm", "idsuc", "devise"};
    // The order matters beyond the SQL: the code below takes iu, idm and idsuc from positions 0, 3
    // and 4, and builds each received row in this same order. A column added here must be added at
    // the same place there.
    colonnes << reels << QStringLiteral("delete_status") << QStringLiteral("id_agent") << textes;
    QStringList ids, marques, affectations;
    for (const QString& c : colonnes) {
        ids << identifiant(c);
        marques << QStringLiteral("?");
        affectations << identifiant(c) + QStringLiteral(" = ?");
    }
    const QString insertion = QStringLiteral("INSERT OR REPLACE INTO solde_epargne (%1) VALUES (%2)").arg(ids.join(QLatin1Char(',')), marques.join(QLatin1Char(',')));
    const QString modification = QStringLiteral("UPDATE solde_epargne SET %1 WHERE iu = ? AND idm = ? AND idsuc = ?").arg(affectations.join(QLatin1Char(',')));
    // The separator keeps different keys apart: iu 1 with merchant 23 gives "1|23|...", iu 12 with
    // merchant 3 gives "12|3|...", which would be the same text if simply joined.
    const auto cleDe = [](const QString& iu, const QString& m, const QString& s) { return iu + QLatin1Char('|') + m + QLatin1Char('|') + s; };
    QHash<QString, QVariantList> locaux;
    // Reads each row by column position straight from the statement, in the order of colonnes, so
    // it lines up with the received rows without a map per row.
    bdd().db().parcourir(QStringLiteral("SELECT %1 FROM solde_epargne WHERE idm = ? AND idsuc = ?").arg(ids.join(QLatin1Char(','))), {idm, idsuc},
                         [&](sqlite3_stmt* st) {
                             QVariantList l;
                             l.reserve(colonnes.size());
                             for (int i = 0; i < colonnes.size(); ++i) l << valeurColonne(st, i);
                             const QString iu = texteOuVide(l[0]);
                             // A local account without iu cannot match anything received, so it is
                             // left out of the index and the merge does not touch it.
                             if (!iu.isEmpty()) locaux.insert(cleDe(iu, texteOuVide(l[3]), texteOuVide(l[4])), l);
                         });
    Bilan b;
    bdd().transaction([&](Transaction& t) {
        for (const QJsonValue& v : recus) {
            const QJsonObject o = v.toObject();
            const auto id = entier(o.value(QStringLiteral("id"))), idmemb = entier(o.value(QStringLiteral("idmemb"))),
                       idProduit = entier(o.value(QStringLiteral("id_produit")));
            const QString m = texteJson(o.value(QStringLiteral("idm"))), s = texteJson(o.value(QStringLiteral("idsuc"))),
                          devise = texteJson(o.value(QStringLiteral("devise")));
            // These six fields are required, and the three ids must read as whole numbers. A row
            // that fails is skipped without being counted.
            if (!id || !idmemb || !idProduit || m.isEmpty() || s.isEmpty() || devise.isEmpty()) continue;
            // Writing the number back as text gives one form of the key, whether the server sent
            // 45 or "45".
            const QString iu = QString::number(*id);
            QVariantList ligne{iu, *idmemb, *idProduit, m, s, devise};
            ligne.reserve(colonnes.size() + 3);
            // A missing amount stays NULL here; it is not turned into 0 as the member's montant
            // is.
            for (const QString& c : reels) ligne << reel(o.value(c));
            const QJsonValue sup = o.value(QStringLiteral("delete_status"));
            ligne << (sup.isUndefined() || sup.isNull() ? QVariant(0) : entierOuRien(sup));
            ligne << entierOuRien(o.value(QStringLiteral("id_agent")));
            for (const QString& c : textes) ligne << (o.contains(c) ? o.value(c).toVariant() : QVariant());
            const QString cle = cleDe(iu, m, s);
            const auto local = locaux.constFind(cle);
            if (local == locaux.cend()) {
                t.db().execute(insertion, ligne);
                locaux.insert(cle, ligne);
                ++b.nouveaux;
                continue;
            }
            bool change = false;
            // Starts at 1 because position 0, iu, is part of the key that found the row and so is
            // already equal.
            for (int i = 1; i < colonnes.size() && !change; ++i) change = !memeValeur(local->at(i), ligne[i]);
            if (!change) {
                ++b.inchanges;
                continue;
            }
            // Added only after the comparison: the 29 column values serve for SET and these three
            // for WHERE, which makes the 32 placeholders of the update.
            ligne << iu << m << s;
            t.db().execute(modification, ligne);
            ++b.modifies;
        }
    });
    return b;
}

// idmemb holds the member's tmp, not the local row id. Accounts of all the merchant's branches are
// returned, whatever their delete_status.
Lignes comptesMembre(const QString& idm, const QString& tmp)
{
    return bdd().query(QStringLiteral("solde_epargne"), {{}, QStringLiteral("idm = ? AND idmemb = ?"), {idm, tmp}});
}

// The sum of local deposits in one currency; withdrawals are not deducted, so this is not a
// balance. No deposit gives 0.
double totalDepots(const QString& tmp, const QString& devise, const QString& idm, const QString& idsuc)
{
    const Lignes l = bdd().rawQuery(QStringLiteral("SELECT COALESCE(SUM(montant), 0) AS t FROM operationsCoopec WHERE idmemb = ? AND devise = ? AND operation = 'depot' "
                                                   "AND delete_status = 0 AND idm = ? AND idsuc = ?"),
                                    {tmp, devise, idm, idsuc});
    return l.value(0).value(QStringLiteral("t")).toDouble();
}

// On 5 March 2024 at 14:07:09, user 12 and member 345 give "090714050324E12D345": seconds,
// minutes, hours, day, month, year. It is precise to the second, so two deposits by one user for
// one member in the same second would share it; enregistrerDepot handles that case.
QString numeroTransaction(const QDateTime& quand, const QString& user, const QString& tmp)
{
    return quand.toString(QStringLiteral("ssmmHHddMMyy")) + QLatin1Char('E') + user + QLatin1Char('D') + tmp;
}

// After this, reglage writes its journal line again the next time a setting is missing. The values
// themselves are not affected.
void oublierReglagesDits() { reglagesDits().clear(); }

QString idGuichet() { return reglage("id_guichet", "65"); }
QString exercice() { return reglage("exercice_c", "16"); }
// Accepts a decimal comma or point: "2300,5" gives 2300.5. A blank preference leads to the
// installation's value. A preference such as "abc" is returned again by reglage, fails a second
// time and ends at nombres::tauxParDefaut.
double taux()
{
    bool ok = false;
    const double t = pref("taux").trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (ok) return t;
    bool okDefaut = false;
    const double d = reglage("taux", "2300").replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&okDefaut);
    return okDefaut ? d : nombres::tauxParDefaut;
}

// Writes the deposit locally and returns what the receipt prints. Nothing is sent: the returned
// idtrans is what envoyerOperations and envoyerLivre need afterwards. solde_epargne is read for
// the account's currency and ledger accounts but is not changed.
QVariantMap enregistrerDepot(const QVariantMap& membre, const QString& compteIu, double montant)
{
    const QString idm = pref("idm"), idsuc = pref("idsuc"), user = pref("id");
    const QString guichet = idGuichet(), exo = exercice();
    const double t = taux();
    // Neither nothing nor below, and no infinite or out-of-bound sum that would unbalance the books.
    if (!(montant > 0 && montant <= nombres::montantMaximal)) throw ErreurCoopec(QStringLiteral("Montant saisi invalide"));
    const Lignes comptes = bdd().query(QStringLiteral("solde_epargne"), {{}, QStringLiteral("iu = ? AND idm = ?"), {compteIu, idm}});
    if (comptes.isEmpty()) throw ErreurCoopec(QStringLiteral("Compte solde non trouvé"));
    const QVariantMap compte = comptes.first();
    const auto c = [&](const char* cle) { return compte.value(QString::fromLatin1(cle)); };
    const QString tmp = texteOuVide(membre.value(QStringLiteral("tmp")));
    const QString devise = texteOuVide(c("devise"));
    const QString indiv = texteOuVide(c("compta_indiv"));
    const QString idtrans = bdd().transaction([&](Transaction& tr) {
        // The number people read must stay unique for the merchant: a taken one moves the whole
        // deposit to the next free second.
        QDateTime quand = Horloge::maintenant();
        QString numero = numeroTransaction(quand, user, tmp);
        // Looks up to an hour ahead, one second at a time. At 14:07:59 a taken number beginning
        // "590714" is followed by one beginning "000814". The check runs in the same transaction
        // as the insertion, so the number found free is written along with it.
        for (int essai = 0; essai < 3600; ++essai) {
            if (tr.rawQuery(QStringLiteral("SELECT 1 FROM operationsCoopec WHERE idtrans = ? AND idm = ? LIMIT 1"), {numero, idm}).isEmpty()) break;
            quand = quand.addSecs(1);
            numero = numeroTransaction(quand, user, tmp);
        }
        // Taken from the moment that was finally kept, so the day, month and year agree with the
        // number even when the shift crosses midnight.
        const QString jour = quand.toString(jourIso), mois = quand.toString(QStringLiteral("MM")), annee = quand.toString(QStringLiteral("yyyy"));
        // id_sous_compte keeps the account's iu, by which donneesReimpression finds the account
        // again, and idmemb keeps the member's tmp. date_update and montant_update start equal to
        // the deposit's own date and amount.
        const QVariantMap operation{{"idmemb", tmp},
                                    {"id_produit", c("id_produit")},
                                    {"type", "LongTerme"},
                                    {"operation", "depot"},
                                    {"devise", devise},
                                    {"montant", montant},
                                    {"idm", idm},
                                    {"idsuc", idsuc},
                                    {"id_agent", user},
                                    {"date_operation", jour},
                                    {"categorie", c("categorie")},
                                    {"idtrans", numero},
                                    {"mode_paiement", "ESPECES"},
                                    {"status_retrait", 0},
                                    {"mois", mois},
                                    {"annee", annee},
                                    {"id_exercice", exo},
                                    {"id_sous_compte", compteIu},
                                    {"compte_secondaire", c("compta_secondaire")},
                                    {"compte_indiv", c("compta_indiv")},
                                    {"classe_compta", 3},
                                    {"compte_principal", c("compta_principal")},
                                    {"id_guichet", guichet},
                                    {"libelle", "depot"},
                                    {"delete_status", 0},
                                    {"op_groupe", tmp},
                                    {"date_update", jour},
                                    {"montant_update", montant},
                                    {"sys", quand.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}};
        // Throwing inside the transaction's function abandons the deposit before any ledger row is
        // written.
        if (tr.insert(QStringLiteral("operationsCoopec"), operation, Conflit::Remplacer) == -1) throw ErreurCoopec(QStringLiteral("Erreur insertion opération"));
        // The moment in milliseconds times 1000, as text: 1700000000123 gives "1700000000123000".
        // Both ledger rows carry the same value.
        const QString lettrage = QString::number(quand.toMSecsSinceEpoch() * 1000);
        // The fields shared by the two ledger rows. id_compta holds the operation's idtrans, the
        // link that the ledger upload and marquerSupprimee follow.
        QVariantMap commun{{"devise", devise},     {"id_compta", numero},    {"idm", idm},           {"idsuc", idsuc},         {"mois", mois},
                           {"annee", annee},       {"date_operation", jour}, {"user", user},         {"mode_paiement", "ESPECES"}, {"lettrage", lettrage},
                           {"code_journal", "JFN1"}, {"exercice", exo},     {"montant_reel", montant}, {"idmemb", tmp},      {"taux_applique", t},
                           {"type_journal", "FINANCIER"}, {"op", c("categorie")}};
        // Double entry: a deposit of 50 debits the cash account 57 by 50 and credits the member's
        // account by 50. Both sides take the same montant, so the pair balances; a change to one
        // must be made to the other.
        QVariantMap caisse = commun, membreLigne = commun;
        caisse.insert({{"compte", "57"}, {"libelle", QStringLiteral("Caisse pour dépôt compte ") + indiv}, {"debit", montant}, {"credit", 0}, {"role", "Debit"},
                       {"compte_secondaire", "570"}, {"compta_indiv", "570"}, {"classe_compta", "5"}});
        membreLigne.insert({{"compte", c("compta_principal")}, {"libelle", QStringLiteral("Depot compte ") + indiv}, {"debit", 0}, {"credit", montant},
                            {"role", "Credit"}, {"compte_secondaire", c("compta_secondaire")}, {"compta_indiv", c("compta_indiv")}, {"classe_compta", "3"}});
        tr.insert(QStringLiteral("livre_compta"), caisse);
        tr.insert(QStringLiteral("livre_compta"), membreLigne);
        return numero;
    });
    // Same keys as donneesReimpression returns, so a receipt can be printed from either; keep the
    // two lists in step.
    return {{"idtrans", idtrans},
            {"nomMembre", texteOuVide(membre.value(QStringLiteral("nom"))) + QLatin1Char(' ') + texteOuVide(membre.value(QStringLiteral("prenom")))},
            {"telephoneMembre", texteOuVide(membre.value(QStringLiteral("telephone")))},
            {"montant", montant},
            {"devise", devise},
            {"compte", texteOuVide(c("compta"))},
            {"entreprise", pref("entreprise")},
            {"adresse", pref("adresse")},
            {"telephone", pref("telephone")},
            {"zolt", pref("zolt")},
            {"userAgent", pref("nom")}};
}

// Finds its rows by idtrans, the value returned by enregistrerDepot.
QCoro::Task<> envoyerOperations(QString idtrans)
{
    co_await envoyer({QStringLiteral("operationsCoopec"), QStringLiteral("idtrans"), QStringLiteral("/zolt/mob/sync_operations_coopec.php"),
                      QStringLiteral("operations_coopec"), QStringLiteral("Aucune opération trouvée sur cette période."), textesOperations},
                     idtrans);
}

// The same number is looked up in id_compta here, which brings both the debit and the credit row
// into one upload.
QCoro::Task<> envoyerLivre(QString idtrans)
{
    co_await envoyer({QStringLiteral("livre_compta"), QStringLiteral("id_compta"), QStringLiteral("/zolt/mob/sync_livre_compta.php"), QStringLiteral("livre_compta"),
                      QStringLiteral("Aucune écriture trouvée sur cette période."), textesLivre},
                     idtrans);
}

// Both days are included, the latest first. An invalid date or an end before the start gives an
// empty list without a query.
Lignes operationsPeriode(const QDate& debut, const QDate& fin)
{
    if (!debut.isValid() || !fin.isValid() || fin < debut) return {};
    return bdd().query(QStringLiteral("operationsCoopec"), {{},
                                                            QStringLiteral("date_operation BETWEEN ? AND ? AND idm = ? AND idsuc = ? AND delete_status = 0"),
                                                            {debut.toString(jourIso), fin.toString(jourIso), pref("idm"), pref("idsuc")},
                                                            QStringLiteral("date_operation DESC")});
}

// Marks the operation and its ledger rows in one transaction, so the books do not keep entries for
// a deleted operation. False means only that the operation has no number; true does not say that a
// row was found. Nothing is sent here.
bool marquerSupprimee(const QVariantMap& operation)
{
    const QString idtrans = texteOuVide(operation.value(QStringLiteral("idtrans")));
    if (idtrans.isEmpty()) return false;
    const QString idm = pref("idm");
    const QVariantMap supprime{{QStringLiteral("delete_status"), 1}};
    bdd().transaction([&](Transaction& tr) {
        tr.update(QStringLiteral("operationsCoopec"), supprime, QStringLiteral("id = ? AND idtrans = ? AND idm = ?"), {operation.value(QStringLiteral("id")), idtrans, idm});
        // No row id in this condition: the debit and the credit share id_compta and must be marked
        // together to stay balanced.
        tr.update(QStringLiteral("livre_compta"), supprime, QStringLiteral("id_compta = ? AND idm = ?"), {idtrans, idm});
    });
    return true;
}

// Rebuilds a receipt from a stored operation. The member and the account are looked up again, so
// the name and telephone are those known now, and a member not found prints as "Inconnu".
QVariantMap donneesReimpression(const QVariantMap& operation)
{
    const QString idm = pref("idm");
    QString nom = QStringLiteral("Inconnu"), telephone, compte;
    const QString idmemb = texteOuVide(operation.value(QStringLiteral("idmemb")));
    const Lignes m = bdd().query(QStringLiteral("membres"), {{}, QStringLiteral("tmp = ? AND idm = ?"), {idmemb, idm}, QStringLiteral("id DESC"), 1});
    // The test on idmemb discards a match made on an empty key, which would put some other
    // member's name on the receipt.
    if (!idmemb.isEmpty() && !m.isEmpty()) {
        nom = (texteOuVide(m.first().value(QStringLiteral("nom"))) + QLatin1Char(' ') + texteOuVide(m.first().value(QStringLiteral("prenom")))).trimmed();
        telephone = texteOuVide(m.first().value(QStringLiteral("telephone")));
    }
    const QString sousCompte = texteOuVide(operation.value(QStringLiteral("id_sous_compte")));
    const Lignes c = bdd().query(QStringLiteral("solde_epargne"), {{}, QStringLiteral("iu = ? AND idm = ?"), {sousCompte, idm}, {}, 1});
    if (!sousCompte.isEmpty() && !c.isEmpty()) compte = texteOuVide(c.first().value(QStringLiteral("compta")));
    return {{"idtrans", texteOuVide(operation.value(QStringLiteral("idtrans")))},
            {"nomMembre", nom},
            {"telephoneMembre", telephone},
            {"montant", operation.value(QStringLiteral("montant")).toDouble()},
            {"devise", operation.value(QStringLiteral("devise"))},
            {"compte", compte},
            {"entreprise", pref("entreprise")},
            {"adresse", pref("adresse")},
            {"telephone", pref("telephone")},
            {"zolt", pref("zolt")},
            {"userAgent", pref("nom")}};
}

// "2024-03-05 14:07:09" gives "05/03/2024 14:07"; a date alone, as date_operation holds for
// deposits, gives "05/03/2024 00:00". A text that does not read as a date is returned unchanged
// rather than lost.
QString dateHeure(const QVariant& v)
{
    const QString t = texteOuVide(v);
    QDateTime d = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!d.isValid()) d = QDateTime(QDate::fromString(t.left(10), jourIso), QTime(0, 0));
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : t;
}

// Rows and totals come from the same pass over the operations, so they cover the same set. Rows
// are numbered from 1 in the order of operationsPeriode, the latest day first.
Tresorerie donneesTresorerie(const QDate& debut, const QDate& fin)
{
    Tresorerie t;
    QString deviseParDefaut = pref("devise");
    if (deviseParDefaut.isEmpty()) deviseParDefaut = QStringLiteral("FC");
    int n = 0;
    for (const auto& l : operationsPeriode(debut, fin)) {
        const QVariant dv = l.value(QStringLiteral("devise"));
        const QString devise = dv.isNull() || !dv.isValid() ? deviseParDefaut : dv.toString();
        const double montant = l.value(QStringLiteral("montant")).toDouble();
        const QVariant membre = l.value(QStringLiteral("idmemb"));
        // Only the printed text is rounded to two decimals; the totals below add the stored
        // amounts.
        t.lignes.append({QString::number(++n), dateHeure(l.value(QStringLiteral("date_operation"))), texteOuVide(l.value(QStringLiteral("operation"))),
                         nombres::montantDeuxDecimales(montant), devise, membre.isNull() || !membre.isValid() ? QStringLiteral("N/A") : membre.toString()});
        bool trouve = false;
        // A plain list searched in order keeps the currencies as first met: 100 FC, 20 USD, then
        // 50 FC give FC 150 followed by USD 20. Amounts are added as stored, whatever the
        // operation.
        for (auto& [d, total] : t.totaux)
            if (d == devise) {
                total += montant;
                trouve = true;
            }
        if (!trouve) t.totaux.append({devise, montant});
    }
    return t;
}

// Lays out an already computed report: the rows come from t, only the heading's texts from the
// preferences, and the printing time from the caller. The page is A4 in points with a margin of
// 20.
QByteArray pdfTresorerie(const Tresorerie& t, const QDate& debut, const QDate& fin, const QDateTime& impression)
{
    DocumentPdf d(FormatPdf::points(595.28, 841.89, 20));
    const QString agent = pref("nom");
    PartieColonnes gauche, droite;
    gauche.contenu.texte(pref("entreprise"), {16, true});
    gauche.contenu.texte(QStringLiteral("Succursale: ") + pref("nomsuccursale"), {12});
    gauche.contenu.texte(QStringLiteral("Adresse: ") + pref("adresse"), {10});
    gauche.contenu.texte(QStringLiteral("Téléphone: ") + pref("telephone"), {10});
    droite.contenu.texte(QStringLiteral("Rapport de Trésorerie"), {14, true, Qt::AlignRight});
    droite.contenu.texte(QStringLiteral("Agent: ") + agent, {10, false, Qt::AlignRight});
    droite.contenu.texte(QStringLiteral("Date: ") + impression.toString(QStringLiteral("yyyy-MM-dd H:m:s")), {10, false, Qt::AlignRight});
    droite.contenu.texte(QStringLiteral("Période: ") + debut.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ") + fin.toString(QStringLiteral("dd/MM/yyyy")),
                         {10, false, Qt::AlignRight});
    d.colonnes({gauche, droite});
    d.separateur(1.5, 0);
    d.espace(15);
    const QColor bleu(0x19, 0x76, 0xD2), gris(0xBD, 0xBD, 0xBD);
    // Shared by the two tables so that they differ only in text size; the header row is repeated
    // when a table runs onto another page.
    const auto style = [&](TableauPdf& tab, double taille) {
        tab.entete = {10, true, Qt::AlignLeft, Qt::white};
        tab.corps = {taille};
        tab.fondEntete = bleu;
        tab.traits = TableauPdf::Traits::Grille;
        tab.couleurTraits = gris;
        tab.epaisseur = 0.5;
        tab.marge = 3;
        tab.repeterEntete = true;
    };
    // Fixed columns for the number and the currency (46 pt: the bold header "Devise" needs it
    // with the cells' inner space), the rest shared 2.5 : 2 : 2 : 2 over the remaining width.
    const double part = (595.28 - 40 - 25 - 46) / 8.5;
    TableauPdf ops;
    ops.colonnes = {{QStringLiteral("#"), 25 / part, Qt::AlignRight},         {QStringLiteral("Date/Heure"), 2.5, Qt::AlignLeft},
                    {QStringLiteral("Opération"), 2, Qt::AlignLeft},         {QStringLiteral("Montant"), 2, Qt::AlignRight},
                    {QStringLiteral("Devise"), 46 / part, Qt::AlignHCenter}, {QStringLiteral("Membre"), 2, Qt::AlignLeft}};
    style(ops, 9);
    for (const auto& l : t.lignes) ops.lignes << QStringList{l.numero, l.date, l.operation, l.montant, l.devise, l.membre};
    d.tableau(ops);
    d.espace(20);
    TableauPdf totaux;
    totaux.colonnes = {{QStringLiteral("Devise"), 1, Qt::AlignLeft}, {QStringLiteral("Montant Total"), 2, Qt::AlignRight}};
    style(totaux, 10);
    // One row per currency, since amounts in different currencies are not added together.
    for (const auto& [devise, total] : t.totaux) totaux.lignes << QStringList{devise, nombres::montantDeuxDecimales(total)};
    d.tableau(totaux);
    d.espace(20);
    d.texte(QStringLiteral("Signature"), {10, false, Qt::AlignRight});
    d.espace(30);
    d.texte(agent, {10, false, Qt::AlignRight});
    return d.construire(QStringLiteral("Rapport de Trésorerie"));
}

// The table is named by the caller and must have the columns idm, delete_status, nom and id. An
// empty search gives the pattern "%%", which matches any name that is not NULL. The branch is not
// a condition here.
Lignes produits(const QString& table, const QString& idm, const QString& recherche)
{
    return bdd().query(table, {{}, QStringLiteral("idm = ? AND delete_status = 0 AND nom LIKE ?"), {idm, QLatin1Char('%') + recherche + QLatin1Char('%')}, QStringLiteral("id DESC")});
}
}
