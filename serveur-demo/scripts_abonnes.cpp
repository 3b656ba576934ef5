// The subscription sector's scripts: the online subscriber script (subscribers, prestations,
// payments allocated as the device allocates them, payment reversal, pictures), the zones script
// and the table scripts that the background uploads, exports and imports use. Rows are kept
// in the same tables as the device's, so a test or a second device sees what the first sent.
#include "ligne_en_texte.h"
#include "abonnes/abonnes_cles.h"
#include "abonnes/paiements_abonnes.h"
#include "plateforme/horloge.h"
#include "serveur_demo.h"
#include "services/database_service.h"
#include "services/mot_de_passe.h"
#include "services/nombres.h"
#include "services/schema/tables_paresseuses.h"
#include "services/schema/tables_v1.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace demo::abonnes {

namespace {
using zolt::Lignes;
using zolt::Transaction;

// Gives the server's store with the tables these scripts need. The two names tested stand for the
// whole set: once both exist, the table and index statements below are skipped. Callers go through
// here before they begin a transaction or handle a picture.
zolt::SqliteDb& baseAbonnes(ServeurDemo& s)
{
    auto& db = s.stockage();
    if (db.tableExiste(QStringLiteral("zones_abonnes")) && db.tableExiste(QStringLiteral("ventes"))) return db;
    for (const auto& t : schema::tablesParesseuses())
        if (QByteArray(t.nom).contains("abonne"))
            db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 %2").arg(QString::fromUtf8(t.nom), t.definition()));
    // Payments are read back from `ventes`, which is not a subscriber table by name, so it is
    // picked from the other list by its exact name.
    for (const auto& t : schema::tablesV1())
        if (qstrcmp(t.nom, "ventes") == 0)
            db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 %2").arg(QString::fromUtf8(t.nom), t.definition()));
    // Uploads look each row up by its key: without these, every row read the whole table.
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS demo_abonnes_cle ON abonnes_service (idm, iu)"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS demo_prestations_cle ON prestation_abonnes (idm, iu)"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS demo_zones_cle ON zones_abonnes (idm, iu)"));
    return db;
}

// Every row passes through ligneEnTexte, so a row number 7 leaves as the text "7" while a null
// stays null.
QJsonArray lignesJson(const Lignes& l)
{
    QJsonArray a;
    for (const auto& r : l) a.append(ligneEnTexte(r));
    return a;
}

Reponse donnees(const Lignes& l) { return Reponse::json({{"status", "success"}, {"data", lignesJson(l)}}); }
Reponse reussi() { return Reponse::json({{"status", "success"}}); }

// Turns the posted fields into a row, each field name becoming a column name. `exclus` must
// therefore hold every field that is not a column, such as `action`, and every column the caller
// does not let a device set.
QVariantMap champsSauf(const Requete& r, const QStringList& exclus)
{
    QVariantMap m;
    for (auto it = r.champs.cbegin(); it != r.champs.cend(); ++it)
        if (!exclus.contains(it.key())) m.insert(it.key(), it.value());
    return m;
}

// A subscriber's code is only ever checked: the server keeps its hash, never the code itself.
// Devices send the hash; a clear code an older release sends is hashed here before it is kept.
QVariantMap codeProtege(QVariantMap m)
{
    const QString code = m.value(QStringLiteral("password")).toString();
    // The test for an existing hash keeps a hash from being hashed again, after which the
    // subscriber's code would no longer match. An empty code is left as it came.
    if (!code.isEmpty() && !zolt::MotDePasse::estEmpreinte(code)) m.insert(QStringLiteral("password"), zolt::MotDePasse::hacher(code));
    return m;
}

// Tells whether the merchant has a row under this key, whatever its status. A row marked deleted
// still counts, so adding again under its key creates nothing. The table name cannot be a bound
// parameter and is put in the text; callers here pass literals.
bool existe(Transaction& t, const QString& table, const QString& idm, const QString& iu)
{
    return !t.rawQuery(QStringLiteral("SELECT 1 FROM %1 WHERE idm=? AND iu=? LIMIT 1").arg(table), {idm, iu}).isEmpty();
}

// A picture sent as multipart: the subscriber's key and the file, kept under the pictures folder.
Reponse photo(const Requete& r, ServeurDemo& s)
{
    const QByteArray type = r.entetes.value("content-type");
    const int b = type.indexOf("boundary=");
    if (b < 0) return Reponse::erreur(QStringLiteral("Requête multipart attendue."));
    QByteArray limite = type.mid(b + 9);
    // The header may give the boundary in quotes, but the markers in the body do not carry them.
    if (limite.startsWith('"')) limite = limite.mid(1, limite.size() - 2);
    QString iu;
    QByteArray fichier;
    QString nomFichier;
    QList<QByteArray> parties;
    const QByteArray separateur = "--" + limite;
    for (qsizetype debut = r.corps.indexOf(separateur); debut >= 0;) {
        const qsizetype suivant = r.corps.indexOf(separateur, debut + separateur.size());
        // Each part lies between two markers, so the closing one only ends the part before it.
        if (suivant < 0) break;
        parties.append(r.corps.mid(debut + separateur.size(), suivant - debut - separateur.size()));
        debut = suivant;
    }
    for (const QByteArray& partie : std::as_const(parties)) {
        const int fin = partie.indexOf("\r\n\r\n");
        if (fin < 0) continue;
        const QString entete = QString::fromUtf8(partie.left(fin));
        QByteArray contenu = partie.mid(fin + 4);
        if (contenu.endsWith("\r\n")) contenu.chop(2);
        const auto nom = QRegularExpression(QStringLiteral("name=\"([^\"]*)\"")).match(entete);
        const auto fic = QRegularExpression(QStringLiteral("filename=\"([^\"]*)\"")).match(entete);
        // Any part with a file name is taken as the picture, whatever its field is called, and the
        // last one wins. Among text parts, only the one named `iu` is read.
        if (fic.hasMatch()) {
            fichier = contenu;
            nomFichier = fic.captured(1);
        } else if (nom.hasMatch() && nom.captured(1) == QLatin1String("iu")) {
            iu = QString::fromUtf8(contenu);
        }
    }
    if (iu.isEmpty() || fichier.isEmpty()) return Reponse::erreur(QStringLiteral("Photo ou abonné manquant."));
    static const QRegularExpression interdit(QStringLiteral("[^A-Za-z0-9._-]"));
    QString stocke = iu + QLatin1Char('_') + nomFichier;
    // Slashes and spaces become underscores, so the result is a single file name: key "a/b" with
    // "ma photo.png" gives "a_b_ma_photo.png". This must come before the path is built.
    stocke.replace(interdit, QStringLiteral("_"));
    const QString dossier = s.dossier() + QStringLiteral("/zolt/images_abonnes");
    QDir().mkpath(dossier);
    QFile f(dossier + QLatin1Char('/') + stocke);
    // Opening for writing empties an existing file, so the same key and file name replace the
    // earlier picture. A partial write is reported as a failure.
    if (!f.open(QIODevice::WriteOnly) || f.write(fichier) != fichier.size()) return Reponse::erreur(QStringLiteral("Photo non enregistrée."));
    // The reply carries the stored name, since the replacement above may have changed the one
    // sent. No row is written here.
    return Reponse::json({{"status", "success"}, {"photo", stocke}});
}

// Answers one subscriber action inside the transaction dansTransaction opened. Rows are never
// removed by the subscriber and prestation actions: status '0' is a live row and '1' a deleted or
// cancelled one, which is why the reads filter on '0'.
Reponse traiterAbonnes(const Requete& r, Transaction& t)
{
    const QString action = r.champ(QStringLiteral("action"));
    const QString idm = r.champ(QStringLiteral("idm"), QStringLiteral("0"));
    const QString idSuc = r.champ(QStringLiteral("id_suc"));
    const QString iu = r.champ(QStringLiteral("iu"));
    const QString maintenant = zolt::Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // `id` is left out of what is stored, so a device's row number never replaces the server's
    // own.
    const QStringList techniques{QStringLiteral("action"), QStringLiteral("id")};

    if (action == QLatin1String("get_abonnes"))
        return donnees(t.rawQuery(QStringLiteral("SELECT * FROM abonnes_service WHERE idm=? AND id_suc=? AND status='0' ORDER BY nom"), {idm, idSuc}));
    // One total per subscriber and currency, never a sum across currencies: 10 and 5 in one
    // currency and 2000 in another give two rows, 15 and 2000.
    if (action == QLatin1String("get_pending_totals"))
        return donnees(t.rawQuery(QStringLiteral("SELECT iu_client, devise, SUM(montant) AS total FROM prestation_abonnes WHERE idm=? AND id_suc=? "
                                                 "AND status='0' AND status_paie='pending' GROUP BY iu_client, devise"),
                                  {idm, idSuc}));
    if (action == QLatin1String("add_abonne")) {
        if (iu.isEmpty() || r.champ(QStringLiteral("nom")).trimmed().isEmpty()) return Reponse::erreur(QStringLiteral("Nom ou clé manquant."));
        // A key already held is answered with success and nothing is written, so a device that
        // missed the first reply can send the same subscriber again without making a second one.
        if (!existe(t, QStringLiteral("abonnes_service"), idm, iu)) {
            QVariantMap m = codeProtege(champsSauf(r, techniques));
            // Inserting a map into a map replaces the values of keys both hold, so these two win
            // over whatever the device posted under the same names.
            m.insert({{QStringLiteral("status"), QStringLiteral("0")}, {QStringLiteral("etat"), QStringLiteral("ok")}});
            t.insert(QStringLiteral("abonnes_service"), m);
        }
        return reussi();
    }
    if (action == QLatin1String("update_abonne")) {
        // The key, merchant and branch are taken out of the new values, so an update cannot move a
        // subscriber elsewhere. The row is found by the server's row number, within the merchant,
        // and no match gives an error.
        QVariantMap m = codeProtege(champsSauf(r, techniques + QStringList{QStringLiteral("iu"), QStringLiteral("idm"), QStringLiteral("id_suc")}));
        if (t.update(QStringLiteral("abonnes_service"), m, QStringLiteral("id=? AND idm=?"), {r.champ(QStringLiteral("id")), idm}) == 0)
            return Reponse::erreur(QStringLiteral("Abonné introuvable."));
        return reussi();
    }
    if (action == QLatin1String("delete_abonne")) {
        if (t.execute(QStringLiteral("UPDATE abonnes_service SET status='1' WHERE id=? AND idm=?"), {r.champ(QStringLiteral("id")), idm}) == 0)
            return Reponse::erreur(QStringLiteral("Abonné introuvable."));
        return reussi();
    }
    if (action == QLatin1String("get_prestations")) {
        const QString filtre = r.champ(QStringLiteral("pending_only")) == QLatin1String("1") ? QStringLiteral(" AND status_paie='pending'") : QString();
        return donnees(t.rawQuery(QStringLiteral("SELECT * FROM prestation_abonnes WHERE idm=? AND id_suc=? AND iu_client=? AND status='0'%1 "
                                                 "ORDER BY id DESC")
                                      .arg(filtre),
                                  {idm, idSuc, r.champ(QStringLiteral("iu_client"))}));
    }
    if (action == QLatin1String("add_prestation")) {
        if (iu.isEmpty() || r.champ(QStringLiteral("iu_client")).isEmpty()) return Reponse::erreur(QStringLiteral("Prestation incomplète."));
        // Same rule as for a subscriber: a repeated key is acknowledged and changes nothing, so a
        // service sent twice is owed once.
        if (!existe(t, QStringLiteral("prestation_abonnes"), idm, iu)) {
            QVariantMap m = champsSauf(r, techniques);
            // These values override the posted ones: a new service starts live and unpaid, and its
            // creation time is the server's clock, not the device's.
            m.insert({{QStringLiteral("status"), QStringLiteral("0")},
                      {QStringLiteral("status_paie"), QStringLiteral("pending")},
                      {QStringLiteral("etat"), QStringLiteral("ok")},
                      {QStringLiteral("montant"), zolt::abonnes::lireReel(r.champ(QStringLiteral("montant")))},
                      {QStringLiteral("date_creation"), maintenant}});
            t.insert(QStringLiteral("prestation_abonnes"), m);
        }
        return reussi();
    }
    if (action == QLatin1String("cancel_prestation")) {
        // The row number and the key must both match, so a number that belongs to another service
        // cancels nothing and gets the error.
        if (t.execute(QStringLiteral("UPDATE prestation_abonnes SET status='1' WHERE id=? AND iu=? AND idm=?"), {r.champ(QStringLiteral("id")), iu, idm}) == 0)
            return Reponse::erreur(QStringLiteral("Prestation introuvable."));
        return reussi();
    }
    if (action == QLatin1String("pay_abonne")) {
        const QString client = r.champ(QStringLiteral("iu_client"));
        zolt::abonnes::MontantsDevises montants;
        // The amounts come as one JSON object, currency to amount. Text that is not a JSON object
        // gives an empty list here, with no parse error raised.
        const QJsonObject m = QJsonDocument::fromJson(r.champ(QStringLiteral("montants")).toUtf8()).object();
        for (auto it = m.begin(); it != m.end(); ++it) montants.append({it.key(), zolt::abonnes::lireReel(it.value().toVariant())});
        // Only live, unpaid services are handed to the allocation, in row number order, which puts
        // the first recorded ones first.
        const Lignes prestations = t.rawQuery(QStringLiteral("SELECT * FROM prestation_abonnes WHERE idm=? AND id_suc=? AND iu_client=? AND status='0' "
                                                             "AND status_paie='pending' ORDER BY id"),
                                              {idm, idSuc, client});
        if (prestations.isEmpty()) return Reponse::erreur(QStringLiteral("Aucune prestation à payer."));
        zolt::abonnes::ContextePaiement ctx;
        ctx.idm = idm;
        ctx.idSuc = idSuc;
        ctx.date = r.champ(QStringLiteral("date_operation"));
        ctx.heure = r.champ(QStringLiteral("heure"));
        ctx.user = r.champ(QStringLiteral("user"));
        ctx.idUser = r.champ(QStringLiteral("id_user"));
        ctx.mode = r.champ(QStringLiteral("mode_paiement"), QStringLiteral("Cash"));
        // The subscriber's name and telephone come from the request; the subscriber's table is not
        // read for a payment.
        const QVariantMap abonne{{QStringLiteral("nom"), r.champ(QStringLiteral("nom_client"))},
                                 {QStringLiteral("iu"), client},
                                 {QStringLiteral("telephone"), r.champ(QStringLiteral("tel_client"))}};
        // The allocation is the shared PaiementsAbonnes code, run on this transaction, with the
        // function that makes new keys passed in. The keys it returns go back to the device; none
        // at all means no amount was taken.
        const auto res = zolt::abonnes::PaiementsAbonnes::enregistrer(t, abonne, prestations, montants, ctx, [] { return zolt::abonnes::nouvelleCle(); });
        if (res.cles.isEmpty()) return Reponse::erreur(QStringLiteral("Aucun montant à encaisser."));
        QJsonArray cles;
        for (const QString& c : res.cles) cles.append(c);
        return Reponse::json({{"status", "success"}, {"data", cles}});
    }
    if (action == QLatin1String("get_paiements")) {
        // Subscriber payments are the sales of nature 'Service', and `id_produit` holds the
        // subscriber's key there. Both dates must be posted, since the period is always part of
        // the condition.
        QString sql = QStringLiteral("SELECT * FROM ventes WHERE idm=? AND id_suc=? AND nature='Service' AND status='0' AND date_operation BETWEEN ? AND ?");
        QVariantList args{idm, idSuc, r.champ(QStringLiteral("date_debut")), r.champ(QStringLiteral("date_fin"))};
        if (!r.champ(QStringLiteral("iu_client")).isEmpty()) {
            // Each condition added to the text appends its argument at the same moment, because
            // the placeholders are filled in order.
            sql += QStringLiteral(" AND id_produit=?");
            args << r.champ(QStringLiteral("iu_client"));
        }
        return donnees(t.rawQuery(sql + QStringLiteral(" ORDER BY id DESC"), args));
    }
    if (action == QLatin1String("delete_paiement")) {
        if (iu.isEmpty()) return Reponse::erreur(QStringLiteral("Paiement sans numéro."));
        zolt::abonnes::PaiementsAbonnes::annuler(t, idm, iu);
        return reussi();
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

// Answers one zone action. Zones are read for the whole merchant, not one branch, and are changed
// by merchant and key, unlike subscribers, which are updated by row number. Renaming or deleting
// an unknown zone changes nothing and still answers success.
Reponse traiterZones(const Requete& r, Transaction& t)
{
    const QString action = r.champ(QStringLiteral("action"));
    const QString idm = r.champ(QStringLiteral("idm"), QStringLiteral("0"));
    const QString iu = r.champ(QStringLiteral("iu"));
    // The server's row number leaves under the name `id_enligne`, while `iu` remains the key that
    // the other zone actions match on.
    const QString colonnes = QStringLiteral("iu, id AS id_enligne, nom, id_suc, status, date_creation");
    if (action == QLatin1String("get_zones"))
        return donnees(t.rawQuery(QStringLiteral("SELECT %1 FROM zones_abonnes WHERE idm=? AND status='0' ORDER BY nom").arg(colonnes), {idm}));
    if (action == QLatin1String("add_zone")) {
        if (iu.isEmpty() || r.champ(QStringLiteral("nom")).trimmed().isEmpty()) return Reponse::erreur(QStringLiteral("Nom ou clé manquant."));
        if (!existe(t, QStringLiteral("zones_abonnes"), idm, iu))
            t.insert(QStringLiteral("zones_abonnes"), {{QStringLiteral("nom"), r.champ(QStringLiteral("nom"))},
                                                       {QStringLiteral("idm"), idm},
                                                       {QStringLiteral("id_suc"), r.champ(QStringLiteral("id_suc"))},
                                                       {QStringLiteral("iu"), iu},
                                                       {QStringLiteral("status"), QStringLiteral("0")},
                                                       {QStringLiteral("etat"), QStringLiteral("ok")},
                                                       {QStringLiteral("date_creation"), r.champ(QStringLiteral("date_creation"))}});
        return reussi();
    }
    if (action == QLatin1String("update_zone")) {
        t.execute(QStringLiteral("UPDATE zones_abonnes SET nom=? WHERE idm=? AND iu=?"), {r.champ(QStringLiteral("nom")), idm, iu});
        return reussi();
    }
    if (action == QLatin1String("delete_zone")) {
        t.execute(QStringLiteral("UPDATE zones_abonnes SET status='1' WHERE idm=? AND iu=?"), {idm, iu});
        return reussi();
    }
    if (action == QLatin1String("sync_zones")) {
        // Text that is not a JSON array gives an empty list, so the call then merges nothing and
        // just returns the merchant's zones.
        const QJsonArray zones = QJsonDocument::fromJson(r.champ(QStringLiteral("zones")).toUtf8()).array();
        for (const QJsonValue& v : zones) {
            const QVariantMap z = v.toObject().toVariantMap();
            const QString cle = z.value(QStringLiteral("iu")).toString();
            if (cle.isEmpty()) continue;
            // Anything other than "1", a missing status included, counts as live.
            const QString statut = z.value(QStringLiteral("status")).toString() == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
            if (existe(t, QStringLiteral("zones_abonnes"), idm, cle)) {
                // One copy per key, the one sent last; a zone once deleted stays deleted, whichever
                // device sends it again, and keeps the branch and date it was created with.
                t.execute(QStringLiteral("UPDATE zones_abonnes SET nom=?, status=CASE WHEN status='1' THEN '1' ELSE ? END WHERE idm=? AND iu=?"),
                          {z.value(QStringLiteral("nom")), statut, idm, cle});
            } else {
                // A zone unknown here is inserted even when it arrives deleted, so one created and
                // deleted before its first upload is still recorded with status '1'.
                t.insert(QStringLiteral("zones_abonnes"), {{QStringLiteral("nom"), z.value(QStringLiteral("nom"))},
                                                           {QStringLiteral("id_suc"), z.value(QStringLiteral("id_suc"))},
                                                           {QStringLiteral("status"), statut},
                                                           {QStringLiteral("date_creation"), z.value(QStringLiteral("date_creation"))},
                                                           {QStringLiteral("idm"), idm},
                                                           {QStringLiteral("iu"), cle},
                                                           {QStringLiteral("etat"), QStringLiteral("ok")}});
            }
        }
        // Unlike get_zones, this reply has no status filter: deleted zones are included, with
        // their status, so a device can learn of deletions made elsewhere.
        return donnees(t.rawQuery(QStringLiteral("SELECT %1 FROM zones_abonnes WHERE idm=? ORDER BY nom").arg(colonnes), {idm}));
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

using Traitement = std::function<Reponse(const Requete&, Transaction&)>;

// Runs a handler between BEGIN and COMMIT. IMMEDIATE takes SQLite's write lock at the start, so no
// other connection can write between a handler's lookup and its insert. Only an exception rolls
// back: an error reply that a handler returns is still committed, so handlers should check before
// they write.
Reponse dansTransaction(ServeurDemo& s, const Traitement& f, const Requete& r)
{
    auto& db = baseAbonnes(s);
    db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        Transaction t(db, nullptr, Transaction::Marques::Aucune);
        Reponse rep = f(r, t);
        db.exec(QStringLiteral("COMMIT"));
        return rep;
    } catch (const std::exception& e) {
        db.exec(QStringLiteral("ROLLBACK"));
        return Reponse::erreur(QString::fromUtf8(e.what()));
    }
}

// A table script's upload: rows merged by key, merchant and branch; the server's own row number
// is kept, the device's dropped.
Traitement televersement(const QString& table, const QString& champ)
{
    // The names are captured by copy because the returned function is kept by a route and outlives
    // this call.
    return [table, champ](const Requete& r, Transaction& t) -> Reponse {
        const QJsonDocument doc = QJsonDocument::fromJson(r.champ(champ).toUtf8());
        if (!doc.isArray()) return Reponse::erreur(QStringLiteral("Liste de lignes attendue."));
        const QString idm = r.champ(QStringLiteral("idm"));
        const QString idSuc = r.champ(QStringLiteral("id_suc"));
        int recues = 0;
        for (const QJsonValue& v : doc.array()) {
            QVariantMap ligne = v.toObject().toVariantMap();
            ligne.remove(QStringLiteral("id"));
            const QString iu = ligne.value(QStringLiteral("iu")).toString();
            if (iu.isEmpty()) continue;
            // The merchant and branch of the request only fill gaps; a row that names its own
            // keeps them.
            if (!ligne.contains(QStringLiteral("idm"))) ligne.insert(QStringLiteral("idm"), idm);
            if (!ligne.contains(QStringLiteral("id_suc"))) ligne.insert(QStringLiteral("id_suc"), idSuc);
            ligne.insert(QStringLiteral("etat"), QStringLiteral("ok"));
            if (table == QLatin1String("abonnes_service")) ligne = codeProtege(ligne);
            const QVariantList cle{iu, ligne.value(QStringLiteral("idm")), ligne.value(QStringLiteral("id_suc"))};
            // Update first, insert only when no row matched. The branch is part of the match, so
            // the same key sent for two branches gives two rows, while a second upload for one
            // branch rewrites the first.
            if (t.update(table, ligne, QStringLiteral("iu=? AND idm=? AND id_suc=?"), cle) == 0) t.insert(table, ligne);
            // Rows without a key were skipped above and are not counted: three rows with one
            // lacking its key answer 2.
            ++recues;
        }
        return Reponse::json({{"status", "success"}, {"recues", recues}});
    };
}

// Builds the handler that sends a table back to a device. The rows go under the table's own name
// rather than `data`, and with no status filter, so deleted and cancelled rows are sent too.
Traitement telechargement(const QString& table, const QString& cleIdSuc, bool periode)
{
    return [table, cleIdSuc, periode](const Requete& r, Transaction& t) -> Reponse {
        QString sql = QStringLiteral("SELECT * FROM %1 WHERE idm=? AND id_suc=?").arg(table);
        QVariantList args{r.champ(QStringLiteral("idm")), r.champ(cleIdSuc)};
        // Without a start date the whole branch is returned, even for a table read by period.
        if (periode && !r.champ(QStringLiteral("date_debut")).isEmpty()) {
            sql += QStringLiteral(" AND date_operation BETWEEN ? AND ?");
            args << r.champ(QStringLiteral("date_debut")) << r.champ(QStringLiteral("date_fin"));
        }
        return Reponse::json({{"status", "success"}, {table, lignesJson(t.rawQuery(sql + QStringLiteral(" ORDER BY id"), args))}});
    };
}

// This object is built at namespace scope, with no call from main.cpp; the function it receives
// adds the routes to the server it is given.
Inscription inscription([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/api_abonnes.php"), [](const Requete& r, ServeurDemo& serveur) {
        // The picture upload shares this address and is told apart by its content type. It writes
        // a file and no row, so it runs outside the transaction.
        if (r.entetes.value("content-type").startsWith("multipart/")) {
            baseAbonnes(serveur);
            return photo(r, serveur);
        }
        return dansTransaction(serveur, traiterAbonnes, r);
    });
    s.route(QStringLiteral("/zolt/mob/api_zones.php"), [](const Requete& r, ServeurDemo& serveur) { return dansTransaction(serveur, traiterZones, r); });
    // For uploads, the first name is the table and the second the form field holding the rows.
    // Only prestations are read by period; subscribers are always sent whole.
    const QList<QPair<QString, Traitement>> tables{
        {QStringLiteral("/zolt/mob/sync_abonnes_service.php"), televersement(QStringLiteral("abonnes_service"), QStringLiteral("abonnes_service"))},
        {QStringLiteral("/zolt/mob/sync_prestation_abonnes.php"), televersement(QStringLiteral("prestation_abonnes"), QStringLiteral("prestation_abonnes"))},
        {QStringLiteral("/zolt/mob/recuperer_abonnes_service.php"), telechargement(QStringLiteral("abonnes_service"), QStringLiteral("id_suc"), false)},
        {QStringLiteral("/zolt/mob/recuperer_prestation_abonnes.php"), telechargement(QStringLiteral("prestation_abonnes"), QStringLiteral("id_suc"), true)},
    };
    for (const auto& [chemin, f] : tables) {
        // The route keeps its own copy, since `f` refers into a local list that is gone once
        // registration ends.
        const Traitement g = f;
        s.route(chemin, [g](const Requete& r, ServeurDemo& serveur) { return dansTransaction(serveur, g, r); });
    }
});
}
}
