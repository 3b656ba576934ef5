#include "location/biens_location.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/cle_horloge.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/schema/colonnes_sync.h"
#include "services/schema/tables_v23.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zolt::biens_location {

namespace {
QString pref(const char* cle, const QString& repli = {})
{
    const QString v = prefs().texte(QString::fromLatin1(cle));
    return v.isEmpty() ? repli : v;
}

QString texte(const QVariantMap& m, const char* cle) { return texteOuVide(m.value(QString::fromLatin1(cle))); }

// "13 : 05" reads 13 and 5; an unreadable part reads 0.
QTime lireHeure(const QString& t)
{
    const QStringList p = t.split(QLatin1Char(':'));
    const auto partie = [&p](int i) { return i < p.size() ? p.at(i).trimmed().toInt() : 0; };
    return QTime(partie(0), partie(1));
}

QVariantMap champsSaisis(const Saisie& s)
{
    return {{QStringLiteral("nom"), s.nom},
            {QStringLiteral("prix"), nombres::lireMontant(s.prix)},
            {QStringLiteral("tva"), nombres::lireMontant(s.tva)},
            {QStringLiteral("categorie"), s.categorie},
            {QStringLiteral("devise"), s.devise},
            {QStringLiteral("frequence"), s.frequence}};
}
}

const QStringList& devises()
{
    static const QStringList l = {"USD", "FC", "FCFA", "EURO"};
    return l;
}

const QStringList& frequences()
{
    static const QStringList l = {"Heure", "Jour", "Mois", QStringLiteral("Année")};
    return l;
}

void verifierTables()
{
    auto& db = DatabaseService::instance();
    for (const auto& t : schema::tablesV23()) {
        const QString nom = QString::fromLatin1(t.nom);
        if (nom != QLatin1String("biens") && nom != QLatin1String("paiementloyer")) continue;
        try {
            if (!db.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?"), {nom}).isEmpty()) {
                journal(QStringLiteral("La table '%1' existe déjà.").arg(nom));
                continue;
            }
            db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 %2").arg(nom, t.definition()));
            appliquerColonnesSync(db.db(), nom, VarianteColonnesSync::tablesALaDemande());
            DatabaseService::viderCacheColonnes();
            journal(QStringLiteral("La table '%1' a été créée avec succès.").arg(nom));
        } catch (const std::exception& e) {
            journal(QStringLiteral("Erreur lors de la création de la table '%1': ").arg(nom) + QString::fromUtf8(e.what()));
        }
    }
}

void miseAJourDevise(const QString& table)
{
    auto& db = DatabaseService::instance();
    const QString devise = pref("devise", QStringLiteral("USD"));
    try {
        bool present = false;
        for (const auto& c : db.rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
            if (c.value(QStringLiteral("name")).toString() == QLatin1String("devise")) present = true;
        if (!present) {
            db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN devise TEXT;").arg(table));
            DatabaseService::viderCacheColonnes();
            journal(QStringLiteral("✅ Colonne 'devise' ajoutée à la table ") + table);
        }
        const int n = db.update(table, {{QStringLiteral("devise"), devise}}, QStringLiteral("devise IS NULL OR devise = ''"));
        if (!present) journal(QStringLiteral("✅ Tous les enregistrements mis à jour avec la devise: ") + devise);
        else if (n == 0) journal(QStringLiteral("ℹ️ Tous les enregistrements ont déjà une devise"));
        else journal(QStringLiteral("✅ %1 enregistrement(s) mis à jour avec la devise: ").arg(n) + devise);
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Erreur lors de la mise à jour de la table %1 : ").arg(table) + QString::fromUtf8(e.what()));
    }
}

Lignes charger(const QString& idm, const QString& suc)
{
    return DatabaseService::instance().rawQuery(QStringLiteral("SELECT * FROM biens WHERE idm = ? AND id_suc = ? AND COALESCE(status, '0') <> '1' ORDER BY id"),
                                                {idm, suc});
}

int compter(const QString& idm, const QString& suc)
{
    return DatabaseService::instance()
        .rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM biens WHERE idm = ? AND id_suc = ? AND COALESCE(status, '0') <> '1'"), {idm, suc})
        .first()
        .value(QStringLiteral("n"))
        .toInt();
}

QVariantList filtrer(const QVariantList& biens, const QString& recherche)
{
    const QString t = recherche.toLower();
    if (t.isEmpty()) return biens;
    QVariantList r;
    for (const QVariant& v : biens) {
        const QVariantMap b = v.toMap();
        if (texte(b, "nom").toLower().contains(t) || texte(b, "categorie").toLower().contains(t) || texte(b, "client").toLower().contains(t))
            r.append(v);
    }
    return r;
}

QHash<QString, QVariantMap> locations(const QStringList& ius)
{
    QHash<QString, QVariantMap> r;
    auto& db = DatabaseService::instance();
    // One read per chunk under SQLite's parameter limit; the latest record (largest id) of a
    // good is its rental, an older one belongs to a rental already closed.
    for (qsizetype debut = 0; debut < ius.size(); debut += 500) {
        QStringList marques;
        QVariantList args;
        for (const QString& iu : ius.mid(debut, 500)) {
            marques << QStringLiteral("?");
            args << iu;
        }
        const QString sql = QStringLiteral("SELECT * FROM clients WHERE iutable IN (%1) ORDER BY id DESC").arg(marques.join(QLatin1Char(',')));
        for (const auto& c : db.rawQuery(sql, args)) {
            const QString cle = texte(c, "iutable");
            if (!r.contains(cle)) r.insert(cle, c);
        }
    }
    return r;
}

Etat etat(const QVariantMap& bien, const std::optional<QVariantMap>& location, const QDateTime& maintenant)
{
    Etat e;
    if (texte(bien, "client") == QLatin1String("no")) return e;
    e.nature = Etat::loue;
    e.avecLocation = location.has_value();
    if (!location) return e;
    const QString frequence = texte(*location, "frequence");
    const QDate jour = QDate::fromString(texte(*location, "date_fin"), QStringLiteral("yyyy-MM-dd"));
    if (!jour.isValid()) return e;
    if (frequence == QLatin1String("Heure")) {
        const QDateTime fin(jour, lireHeure(texte(*location, "heure_fin")));
        if (maintenant > fin) {
            e.nature = Etat::depasse;
            e.retard = fin.secsTo(maintenant) / 3600;
        }
    } else if (frequence == QLatin1String("Jour")) {
        const QDateTime fin(jour, QTime(0, 0));
        if (maintenant > fin) {
            e.nature = Etat::depasse;
            e.retard = fin.secsTo(maintenant) / (24 * 3600);
        }
    }
    return e;
}

Dialogue dialoguePour(const QVariantMap& bien, const Etat& e)
{
    if (e.nature == Etat::libre || !e.avecLocation) return Dialogue::louer;
    if (e.nature == Etat::depasse) return Dialogue::depasse;
    const QString f = texte(bien, "frequence");
    if (f == QLatin1String("Heure") || f == QLatin1String("Jour")) return Dialogue::cloturer;
    if (f == QLatin1String("Mois") || f == QStringLiteral("Année")) return Dialogue::paiementMensuel;
    return Dialogue::aucun;
}

std::optional<QString> ajouter(const Saisie& s, const QString& idm, const QString& suc)
{
    auto& db = DatabaseService::instance();
    if (!db.rawQuery(QStringLiteral("SELECT 1 FROM biens WHERE nom = ? AND idm = ? AND id_suc = ? LIMIT 1"), {s.nom, idm, suc}).isEmpty())
        return QStringLiteral("\"%1\" existe déjà.").arg(s.nom);
    QVariantMap ligne = champsSaisis(s);
    ligne.insert({{QStringLiteral("idm"), idm},
                  {QStringLiteral("id_suc"), suc},
                  {QStringLiteral("composition"), QString()},
                  {QStringLiteral("valeur"), 0.0},
                  // The creation second and a random suffix: two goods of one second never share
                  // the key their rentals, payments and receipts point to.
                  {QStringLiteral("iu"), CleHorloge::maintenant().cle(QString())}});
    db.insert(QStringLiteral("biens"), ligne, Conflit::Remplacer);
    return std::nullopt;
}

void modifier(qint64 id, const Saisie& s) { DatabaseService::instance().update(QStringLiteral("biens"), champsSaisis(s), QStringLiteral("id = ?"), {id}); }

std::optional<QString> supprimer(qint64 id, const QString& role)
{
    if (role != QLatin1String("Admin"))
        return QStringLiteral("Vous n'êtes pas autorisé à supprimer, seul un utilisateur avec le rôle Admin peut supprimer.");
    DatabaseService::instance().update(QStringLiteral("biens"), {{QStringLiteral("status"), 1}, {QStringLiteral("etat"), QStringLiteral("no")}},
                                       QStringLiteral("id = ?"), {id});
    return std::nullopt;
}

QCoro::Task<Envoi> envoyer()
{
    const QString idm = pref("idm"), suc = pref("idsuc");
    auto& db = DatabaseService::instance();
    co_await db.init();
    const Lignes l = db.rawQuery(QStringLiteral("SELECT * FROM biens WHERE idm = ? AND id_suc = ? ORDER BY id"), {idm, suc});
    if (l.isEmpty()) co_return Envoi{false, QStringLiteral("Aucune donnée à synchroniser !")};
    QJsonArray a;
    for (const auto& r : l) a.append(QJsonObject::fromVariantMap(r));
    const QString json = QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
    const ChampsFormulaire champs = champsDe("biens", json, "idm", idm, "idsuc", suc);
    const ReponseApi r = co_await ApiHttp::postUnique(QStringLiteral("/zolt/mob/sync_biens.php"), champs, std::chrono::seconds(10));
    if (!r.ok) co_return Envoi{false, r.erreur};
    if (r.statutHttp != 200) co_return Envoi{false, QStringLiteral("Erreur serveur : ") + QString::number(r.statutHttp)};
    if (r.succes()) co_return Envoi{true, QStringLiteral("Biens synchronisés en ligne avec succès !")};
    co_return Envoi{false, r.message()};
}
}
