// Bulk product import: at most 100 spreadsheet rows per request, imported into the branch by the
// same rules as a device's local import, in one transaction per request.
#include "catalogue/import_produits_service.h"
#include "plateforme/horloge.h"
#include "scripts_produits.h"
#include "scripts_stock.h"
#include "serveur_demo.h"
#include "services/iu_util.h"
#include "services/sqlite_db.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QHash>
#include <QSet>

namespace demo::import_produits {
namespace {

// JSON numbers become plain digits, never an exponent: a barcode sent as the number 5901234123457
// gives "5901234123457", and 2.5 gives "2.5". Booleans, null, arrays and objects give an empty
// string, which the caller treats as a blank cell.
QString importSrvTexte(const QJsonValue& v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == qint64(d) ? QString::number(qint64(d)) : QString::number(d, 'f', QLocale::FloatingPointShortest);
    }
    return v.toString();
}

// Checks the request before touching the database, loads the names, barcodes and categories
// already in use, then has the rules prepare each row and writes the accepted ones. A refused row
// is skipped and counted; an exception refuses the whole request.
Reponse importProduits(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ("idm"), idSuc = r.champ("id_suc"), devise = r.champ("devise");
    if (idm.isEmpty() || idSuc.isEmpty()) return Reponse::erreur(QStringLiteral("Marchand ou succursale manquant."));
    const QJsonDocument doc = QJsonDocument::fromJson(r.champ("data").toUtf8());
    if (!doc.isArray()) return Reponse::erreur(QStringLiteral("Données illisibles."));
    const QJsonArray data = doc.array();
    if (data.size() > zolt::ProduitsExcelService::tailleTrancheEnLigne)
        return Reponse::erreur(QStringLiteral("Au plus 100 lignes par envoi."));

    auto& db = produits::base(s);
    QHash<QString, QString> categories;
    // Keyed by trimmed lower-case name, so " Boissons" and "boissons" are one category; if two
    // rows share a name, the last one read gives the reference.
    for (const auto& l : db.query("SELECT categorie, id_enligne FROM srv_categories WHERE idm = ? AND status = '0'", {idm})) {
        const QString nom = l.value("categorie").toString().trimmed().toLower();
        if (!nom.isEmpty()) categories.insert(nom, l.value("id_enligne").toString());
    }
    QSet<QString> noms, barcodes;
    // The two sets differ in scope: names count only for active products of this branch, while
    // barcodes count across all the merchant's branches, whatever the status.
    for (const auto& l : db.query("SELECT produit, barcode, id_suc, status FROM srv_produits WHERE idm = ?", {idm})) {
        if (l.value("id_suc").toString() == idSuc && l.value("status").toString() == QLatin1String("0"))
            noms.insert(zolt::ReglesImportProduits::cleNom(l.value("produit").toString()));
        if (const QString bc = l.value("barcode").toString(); !bc.isEmpty()) barcodes.insert(bc);
    }
    zolt::ReglesImportProduits::Contexte c;
    c.idm = idm;
    c.idSuc = idSuc;
    const QDateTime maintenant = zolt::Horloge::maintenant();
    // Requests come by slices whose row indexes restart at 0: each one takes numbers after the
    // previous one's, so that their movement keys never meet.
    static qint64 importSrvDernier = 0;
    // In microseconds. If a request started at 5000 with 100 rows, it leaves 5100; another in the
    // same millisecond also reads 5000 from the clock but starts at 5100.
    c.debutUs = std::max(maintenant.toMSecsSinceEpoch() * 1000, importSrvDernier);
    importSrvDernier = c.debutUs + data.size();
    c.jour = maintenant.date().toString(QStringLiteral("yyyy-MM-dd"));
    zolt::ReglesImportProduits regles(c, noms, barcodes, categories);

    int importes = 0, ignores = 0;
    try {
        db.pointDeSauvegarde(QStringLiteral("import_produits"), [&] {
            // A category made here gets its server reference at once; the products carry it.
            const zolt::ReglesImportProduits::CreerCategorie creer = [&](const QString& nom) {
                const QString ref = zolt::newIu(QStringLiteral("CAT"));
                // One reference fills both id_enligne and iu. The insert runs inside the
                // savepoint, so a later failure removes the category along with the products.
                db.execute("INSERT INTO srv_categories (categorie, idm, id_enligne, iu, status) VALUES (?, ?, ?, ?, '0')", {nom, idm, ref, ref});
                return ref;
            };
            for (int i = 0; i < data.size(); ++i) {
                const QJsonObject o = data.at(i).toObject();
                zolt::LigneImport ligne;
                // Every expected key is set, even when the cell is missing, and unknown keys are
                // dropped. An element that is not an object becomes a row of blanks.
                for (const QString& cle : zolt::ProduitsExcelService::cles()) ligne.insert(cle, importSrvTexte(o.value(cle)).trimmed());
                if (ligne.value("nature").isEmpty()) ligne.insert("nature", QStringLiteral("Produit"));
                // The row's own currency comes first, then the request's, then FC.
                if (ligne.value("devise").isEmpty()) ligne.insert("devise", devise.isEmpty() ? QStringLiteral("FC") : devise);
                auto e = regles.preparer(ligne, i, creer);
                if (!e) {
                    ++ignores;
                    continue;
                }
                // The product without stock, then its opening entry, which makes its figure.
                const qint64 id = stock::creerProduit(s, idm, QJsonObject::fromVariantMap(e->produit));
                if (e->mouvement) {
                    // The movement can only be completed here, since the product's id exists once
                    // its row is created.
                    e->mouvement->insert(QStringLiteral("id_produit"), QString::number(id));
                    stock::enregistrerMouvement(s, QJsonObject::fromVariantMap(*e->mouvement));
                }
                ++importes;
            }
        });
    } catch (const std::exception& e) {
        return Reponse::erreur(QStringLiteral("Import refusé : ") + QString::fromUtf8(e.what()));
    }
    // Each row raises exactly one counter, so the two add up to the rows sent: 100 rows with 3
    // refused give 97 and 3.
    return Reponse::json(QJsonObject{{"status", "success"}, {"imported", importes}, {"ignored", ignores}});
}

Inscription inscription([](ServeurDemo& s) { s.route(QStringLiteral("/zolt/mob/api_import_produits.php"), importProduits); });
}
}
