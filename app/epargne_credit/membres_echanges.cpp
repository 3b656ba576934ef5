/*
 * Exchanges the rows of membres_epargne with the server in both directions and makes the keys of
 * new members. envoyer reads the rows, turns them into JSON objects and posts them in a single
 * request; recevoir asks for the branch's rows and hands the answer's array to fusionner, which
 * compares it with the table row by row. Both paths call assurerColonneImage before they touch a
 * row, since the queries and writes count on the image_name column. Failures inside the two
 * coroutines end as a Resultat with ok false and a text to show.
 */
#include "epargne_credit/membres_echanges.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace zolt::membres_echanges {

namespace {
// Sent as text or as null. status, image_name, idm and id_suc are left out because objetEnvoi
// gives those four a fallback instead of a null.
const QStringList colonnesTexte{"nom", "postnom", "prenom", "civilite", "date_naissance", "telephone", "adresse", "commune", "ville",
                                "type_membre", "piece_identite", "numero_piece", "date_entree", "sys", "iu"};
// The fifteen descriptive columns a download compares and writes.
const QStringList colonnesFusion{"nom", "postnom", "image_name", "prenom", "civilite", "date_naissance", "telephone", "adresse", "commune",
                                 "ville", "type_membre", "piece_identite", "numero_piece", "date_entree", "sys"};
constexpr auto delai = std::chrono::seconds(30);

// Builds the JSON object of one row. Numbers stored in the table leave as text too, so the
// receiver gets either a string or a null for the listed columns.
QJsonObject objetEnvoi(const QVariantMap& l, const QString& idm, const QString& idsuc)
{
    QJsonObject o;
    for (const QString& c : colonnesTexte) o.insert(c, l.value(c).isNull() ? QJsonValue() : QJsonValue(l.value(c).toString()));
    // The fallback replaces only a null: a stored empty text is sent as it is.
    const auto ou = [&](const char* c, const QString& sinon) { return l.value(QLatin1String(c)).isNull() ? sinon : l.value(QLatin1String(c)).toString(); };
    o.insert(QStringLiteral("status"), ou("status", QStringLiteral("0")));
    o.insert(QStringLiteral("image_name"), ou("image_name", QString()));
    o.insert(QStringLiteral("idm"), ou("idm", idm));
    o.insert(QStringLiteral("id_suc"), ou("id_suc", idsuc));
    return o;
}

// A stored value equals an answer's value only text against text; an absent or null value in
// the answer counts as an empty text, which a stored null never equals.
bool egal(const QVariant& local, const QVariant& distant)
{
    if (local.isNull()) return false;
    if (!distant.isValid() || distant.isNull()) return local.toString().isEmpty();
    // A JSON number arrives as a numeric variant, so 12 in the answer against a stored "12" counts
    // as a difference and the row is rewritten.
    if (distant.typeId() != QMetaType::QString) return false;
    return local.toString() == distant.toString();
}
}

// Looks in the table's own schema before altering it, so calling it again changes nothing. It
// returns at once when the database is not open; an SQL error goes up to the caller.
void assurerColonneImage()
{
    auto& db = DatabaseService::instance();
    if (!db.estOuverte()) return;
    if (!db.rawQuery(QStringLiteral("SELECT 1 FROM pragma_table_info('membres_epargne') WHERE name = 'image_name'")).isEmpty()) return;
    db.execute(QStringLiteral("ALTER TABLE membres_epargne ADD COLUMN image_name TEXT"));
    // Comes after the ALTER: a column list cached earlier would not know image_name.
    DatabaseService::viderCacheColonnes();
    journal(QStringLiteral("Colonne image_name ajoutée."));
}

QCoro::Task<Resultat> envoyer(QString idm, QString idsuc, QString iu)
{
    Resultat res;
    try {
        assurerColonneImage();
        auto& db = DatabaseService::instance();
        const Lignes lignes = iu.isEmpty()
            ? db.rawQuery(QStringLiteral("SELECT * FROM membres_epargne WHERE idm = ? AND id_suc = ? ORDER BY id"), {idm, idsuc})
            : db.rawQuery(QStringLiteral("SELECT * FROM membres_epargne WHERE idm = ? AND id_suc = ? AND iu = ? ORDER BY id"), {idm, idsuc, iu});
        // Nothing to send is a success, told without any request.
        if (lignes.isEmpty()) {
            res.ok = true;
            res.texte = QStringLiteral("Aucune donnée à synchroniser !");
            co_return res;
        }
        QJsonArray tableau;
        for (const auto& l : lignes) tableau.append(objetEnvoi(l, idm, idsuc));
        const QString corps = QString::fromUtf8(QJsonDocument(tableau).toJson(QJsonDocument::Compact));
        const ReponseApi r = co_await ApiHttp::instance().post(QStringLiteral("/zolt/mob/sync_membres.php"),
                                                                champsDe("membres_epargne", corps, "idm", idm, "idsuc", idsuc), delai);
        // The checks go from the outside in: transport, HTTP status, JSON, then the status given
        // in the answer. The first that fails supplies the text, so a 500 shows as "❌ Erreur :
        // Exception: Erreur serveur : 500".
        if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
        if (r.statutHttp != 200) throw std::runtime_error((QStringLiteral("Exception: Erreur serveur : ") + QString::number(r.statutHttp)).toStdString());
        if (!r.jsonValide) throw std::runtime_error(QStringLiteral("Réponse invalide").toStdString());
        if (r.status() != QLatin1String("success"))
            throw std::runtime_error((QStringLiteral("Exception: ") + (r.message().isEmpty() ? QStringLiteral("Erreur de synchronisation") : r.message())).toStdString());
        res.ok = true;
        // A count absent from details reads as 0, because toInt falls back to it.
        if (r.json.value(QStringLiteral("details")).isObject()) {
            const QJsonObject d = r.json.value(QStringLiteral("details")).toObject();
            res.texte = QStringLiteral("✅ Synchronisation terminée\n📥 Nouveaux: %1\n✏️ Modifiés: %2\n⏸️ Inchangés: %3")
                            .arg(d.value(QStringLiteral("nouveaux_inseres")).toInt())
                            .arg(d.value(QStringLiteral("existants_modifies")).toInt())
                            .arg(d.value(QStringLiteral("existants_inchanges")).toInt());
        } else {
            res.texte = r.message().isEmpty() ? QStringLiteral("Membres synchronisés avec succès") : r.message();
        }
    } catch (const std::exception& e) {
        const QString m = QString::fromUtf8(e.what());
        journal(QStringLiteral("Erreur synchronisation membres: ") + m);
        res.ok = false;
        res.texte = QStringLiteral("❌ Erreur : ") + m;
    }
    co_return res;
}

// Looks each object up by its three key columns, then skips, updates or inserts it. An SQL error
// is not caught here: recevoir turns it into a failed result.
Comptes fusionner(const QVariantList& data)
{
    Comptes n;
    assurerColonneImage();
    auto& db = DatabaseService::instance();
    for (const QVariant& v : data) {
        const QVariantMap o = v.toMap();
        const QString iu = texteOuVide(o.value(QStringLiteral("iu")));
        // An object without a key is passed over and counted nowhere, so the three counts can add
        // up to less than the size of the array.
        if (iu.isEmpty()) continue;
        const QVariantList cle{iu, texteOuVide(o.value(QStringLiteral("idm"))), texteOuVide(o.value(QStringLiteral("id_suc")))};
        // A missing status means "0", a live member. The same value serves for the comparison and
        // for the write, so an answer without status does not by itself make the row differ.
        const QVariant statut = o.value(QStringLiteral("status")).isNull() ? QVariant(QStringLiteral("0")) : o.value(QStringLiteral("status"));
        const Lignes locales = db.rawQuery(QStringLiteral("SELECT * FROM membres_epargne WHERE iu = ? AND idm = ? AND id_suc = ?"), cle);
        QVariantMap valeurs;
        // A column absent from the object is still put in the map, as a null, so an update clears
        // it instead of keeping the old value.
        for (const QString& c : colonnesFusion) valeurs.insert(c, o.value(c).isValid() ? o.value(c) : QVariant());
        valeurs.insert(QStringLiteral("status"), statut);
        if (!locales.isEmpty()) {
            bool pareil = egal(locales.first().value(QStringLiteral("status")), statut);
            for (const QString& c : colonnesFusion) pareil = pareil && egal(locales.first().value(c), o.value(c));
            if (pareil) {
                ++n.inchanges;
                continue;
            }
            // The map holds no key column at this point; iu, idm and id_suc are added below, for
            // an insert only.
            db.update(QStringLiteral("membres_epargne"), valeurs, QStringLiteral("iu = ? AND idm = ? AND id_suc = ?"), cle);
            ++n.modifies;
            continue;
        }
        valeurs.insert(QStringLiteral("iu"), cle[0]);
        valeurs.insert(QStringLiteral("idm"), cle[1]);
        valeurs.insert(QStringLiteral("id_suc"), cle[2]);
        db.insert(QStringLiteral("membres_epargne"), valeurs, Conflit::Remplacer);
        ++n.nouveaux;
    }
    return n;
}

QCoro::Task<Resultat> recevoir(QString idm, QString idsuc)
{
    Resultat res;
    // ok is false from the start, so the early returns need only set the text.
    if (idm.isEmpty() || idsuc.isEmpty()) {
        res.texte = QStringLiteral("Erreur : ID utilisateur ou succursale manquant !");
        co_return res;
    }
    try {
        const ReponseApi r = co_await ApiHttp::instance().postLecture(QStringLiteral("/zolt/mob/recuperer_comptes_membres.php"),
                                                                       champsDe("idm", idm, "id_suc", idsuc), delai);
        // Tested before ok so that a timeout gets its own wording rather than the general
        // transport error.
        if (r.delaiDepasse) throw std::runtime_error("Exception: Délai d'attente de la requête dépassé");
        if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
        if (r.statutHttp != 200) {
            res.texte = QStringLiteral("Erreur serveur : %1.").arg(r.statutHttp);
            co_return res;
        }
        if (!r.jsonValide) throw std::runtime_error(QStringLiteral("Réponse invalide").toStdString());
        // A success without a data array is treated like a refusal: nothing is merged and ok stays
        // false.
        if (r.status() != QLatin1String("success") || !r.json.value(QStringLiteral("data")).isArray()) {
            res.texte = r.message().isEmpty() ? QStringLiteral("Aucun membre trouvé") : r.message();
            co_return res;
        }
        const Comptes n = fusionner(r.json.value(QStringLiteral("data")).toArray().toVariantList());
        res.ok = true;
        res.texte = QStringLiteral("Membres synchronisés : %1 nouveaux, %2 modifiés, %3 inchangés").arg(n.nouveaux).arg(n.modifies).arg(n.inchanges);
    } catch (const std::exception& e) {
        res.ok = false;
        res.texte = QStringLiteral("Erreur lors de la synchronisation : ") + QString::fromUtf8(e.what());
    }
    co_return res;
}

std::optional<QString> genererCle(const std::function<bool(const QString&)>& prise)
{
    for (int essai = 0; essai < 12; ++essai) {
        // The clock is read again on each try, and the draw is padded to four digits: 42 gives
        // 0042, so a key always has 16 characters.
        const QString cle = Horloge::maintenant().toString(QStringLiteral("yyMMddHHmmss")) +
                            QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(10000), 4, 10, QLatin1Char('0'));
        if (!prise(cle)) return cle;
    }
    return std::nullopt;
}
}
