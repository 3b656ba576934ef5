#include "services/echec_base.h"
#include "services/dashboard_import_service.h"
#include "plateforme/journal.h"
#include "services/cache_agrandi.h"
#include "services/database_service.h"
#include "services/ecriture_par_lots.h"
#include "services/fusion_lignes.h"
#include "services/liens_hotel.h"
#include "services/preferences_service.h"
#include "services/reveils.h"
#include "services/sector_terms.h"
#include "services/stock_service.h"
#include "services/sync_registry.h"
#include "services/texte_valeur.h"
#include "services/travail_en_fond.h"
#include "services/travail_en_fond.h"
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>
#include <qcoro/qcorotimer.h>

namespace zolt {

const QString DashboardImportService::scriptImport = QStringLiteral("/zolt/mob/api_dashboard_import.php");
const QString DashboardImportService::messageDelai = QStringLiteral("Délai dépassé (3 min) — connexion lente ou volume trop grand");

namespace {

using Mode = EtapeImport::Mode;

std::chrono::milliseconds& delaiEtapeCourant()
{
    static std::chrono::milliseconds d = std::chrono::seconds(180);
    return d;
}

// One run (or one retried step) at a time: two imports writing the same tables together would
// interleave their pages and offsets.
FileTours& toursImport()
{
    static FileTours f;
    return f;
}

struct EchecEtape : std::runtime_error {
    using std::runtime_error::runtime_error;
};

QString texteDe(const QVariant& v) { return texteOuVide(v); }
double reelDe(const QVariant& v) { return reelImport(v); }
qint64 entierDe(const QVariant& v) { return entierImport(v); }
bool cleAbsente(const QString& k) { return cleImportAbsente(k); }

// The server fields kept as they come; the key texts of the row added.
QVariantMap copier(const QVariantMap& ligne, const QStringList& colonnes, const QStringList& clesTextes = {"iu", "idm", "id_suc"})
{
    QVariantMap v;
    for (const auto& c : colonnes)
        if (ligne.contains(c)) v.insert(c, ligne.value(c));
    for (const auto& c : clesTextes) v.insert(c, texteDe(ligne.value(c)));
    return v;
}

// Every field, null values as empty texts.
QVariantMap toutCopier(const QVariantMap& ligne)
{
    QVariantMap v;
    for (auto it = ligne.cbegin(); it != ligne.cend(); ++it) v.insert(v.cend(), it.key(), it.value().isNull() ? QVariant(QString()) : it.value());
    v.remove(QStringLiteral("id"));
    return v;
}

// Every field the server gives, its own row number and its numbers of the row left out (the
// table's columns are kept at the write, empty values left to the table's defaults), the key texts
// of the row added: a received copy holds every column the server's row gave, so a resend could
// never blank one there.
QVariantMap copierTout(const QVariantMap& ligne)
{
    QVariantMap v = ligne;
    for (const char* c : {"id", "id_enligne", "id_local", "_num", "_num_etat", "_num_avant", "_effet_avant", "_etats_avant"}) v.remove(QString::fromLatin1(c));
    for (const char* c : {"iu", "idm", "id_suc"}) v.insert(QString::fromLatin1(c), texteDe(ligne.value(QString::fromLatin1(c))));
    return v;
}

EtapeImport::Conversion colonnesCopiees()
{
    return [](const QVariantMap& l, const ContexteImport&) -> std::optional<QVariantMap> { return copierTout(l); };
}

EtapeImport etape(const QString& libelle, const QString& action, const QString& table, Mode mode = Mode::Generique)
{
    EtapeImport e;
    e.libelle = libelle;
    e.action = action;
    e.table = table;
    e.mode = mode;
    if (mode != Mode::Generique && mode != Mode::Local) e.cles = QStringList{"iu", "idm", "id_suc"};
    return e;
}

void textesVides(QVariantMap& v, const QVariantMap& l, const QStringList& colonnes)
{
    for (const auto& c : colonnes) v.insert(c, texteDe(l.value(c)));
}

void reels(QVariantMap& v, const QVariantMap& l, const QStringList& colonnes)
{
    for (const auto& c : colonnes) v.insert(c, reelDe(l.value(c)));
}

EtapeImport categories()
{
    EtapeImport e = etape(QStringLiteral("Catégories"), QStringLiteral("get_categories"), QStringLiteral("categories"), Mode::Fusionner);
    // Found by its key, as its upload sends it, never by the name a user may change: a category
    // renamed or deleted here and not sent yet keeps its change, one renamed elsewhere takes the
    // server's name.
    e.cles = QStringList{"iu", "idm"};
    e.miseAJour = QStringList{"categorie", "id_enligne", "status"};
    e.convertir = [](const QVariantMap& l, const ContexteImport&) -> std::optional<QVariantMap> {
        const QString cat = texteDe(l.value(QStringLiteral("categorie")));
        if (cat.isEmpty()) return std::nullopt;
        QString status = texteDe(l.value(QStringLiteral("status")));
        if (status.isEmpty()) status = QStringLiteral("0");
        return QVariantMap{{"categorie", cat},
                           {"id_enligne", texteDe(l.value(QStringLiteral("id")))},
                           {"idm", texteDe(l.value(QStringLiteral("idm")))},
                           {"status", status},
                           {"iu", texteDe(l.value(QStringLiteral("iu")))}};
    };
    e.apres = [](SqliteDb& db, const ContexteImport& c) {
        // A category of this device left without status reads live from now on: a change of the
        // row, which goes up. The received ones came with theirs.
        db.execute(QStringLiteral("UPDATE categories SET status = '0', etat = 'no' WHERE idm = ? AND COALESCE(status, '') = ''"), {c.idm});
    };
    return e;
}

EtapeImport produits()
{
    EtapeImport e = etape(QStringLiteral("Produits"), QStringLiteral("get_produits"), QStringLiteral("produits"), Mode::Fusionner);
    e.cles = QStringList{"barcode", "idm", "id_suc"};
    e.produitParCle = true;
    e.convertir = [](const QVariantMap& l, const ContexteImport& c) -> std::optional<QVariantMap> {
        const QString bc = StockService::bcStr(l.value(QStringLiteral("barcode")));
        if (bc.isEmpty()) return std::nullopt;
        QVariantMap v{{"barcode", bc}, {"idm", c.idm}, {"id_suc", c.idSuc}};
        reels(v, l, {"pa", "pv", "qte", "prix_gros", "remise", "point", "qte_par_gros", "stoc_risque"});
        v.insert(QStringLiteral("tot_pa"), v.value("pa").toDouble() * v.value("qte").toDouble());
        v.insert(QStringLiteral("tot_pv"), v.value("pv").toDouble() * v.value("qte").toDouble());
        textesVides(v, l,
                    {"id_categorie", "produit", "tva", "nature", "emplacement", "dateexp", "devise", "fournisseur", "unite_base", "unite_gros"});
        v.insert(QStringLiteral("status"), l.value(QStringLiteral("status")).isNull() ? QVariant(0) : l.value(QStringLiteral("status")));
        // The product keeps the key it has everywhere: the merges by key of the other receptions
        // find it by it. One the server holds without a key gets its own below.
        const QString iu = texteDe(l.value(QStringLiteral("iu")));
        if (!cleAbsente(iu)) v.insert(QStringLiteral("iu"), iu);
        return v;
    };
    // A product changed here and not yet uploaded keeps its prices; only the server's count of
    // it is taken.
    e.enAttente = [](SqliteDb& db, qint64 id, const QVariantMap& v) {
        const double q = v.value(QStringLiteral("qte")).toDouble();
        db.execute(QStringLiteral("UPDATE produits SET qte = ?, tot_pa = pa * ?, tot_pv = pv * ? WHERE id = ?"),
                                                 {q, q, q, id});
    };
    // By groups of products, each group written with the opening balances of the products it
    // holds, laid from what the server sent of them (the opening stock their sender holds, or the
    // server's figure), in the same short transaction: a run cut between two groups, then resumed,
    // finds the done groups done.
    e.tailleGroupe = 100;
    e.apresGroupe = [](SqliteDb& db, const ContexteImport& c, const QList<QVariantMap>& ecrites) {
        QList<StockService::FigureRecue> figures;
        QVariantList sansCle{c.idm, c.idSuc};
        for (const auto& l : ecrites) {
            const QString bc = StockService::bcStr(l.value(QStringLiteral("barcode")));
            if (bc.isEmpty()) continue;
            figures.append({bc, StockService::baseRecue(l), StockService::numeroRecu(l)});
            if (cleAbsente(texteDe(l.value(QStringLiteral("iu"))))) sansCle << bc;
        }
        // A product the server holds without a key takes the provisional one the synchronisation
        // gives every row without one: "LEG", its row id and four random characters, so that two
        // devices' products of one row id never share it. The server keeps the first key a device
        // sends for it, which every device then takes.
        if (sansCle.size() > 2) {
            QStringList marques;
            for (qsizetype i = 2; i < sansCle.size(); ++i) marques << QStringLiteral("?");
            db.execute(QStringLiteral("UPDATE produits SET iu = 'LEG' || id || '_' || hex(randomblob(2)) WHERE idm = ? AND id_suc = ? AND barcode IN (%1) "
                                      "AND (iu IS NULL OR TRIM(iu) IN ('', 'no', '0', 'null'))")
                           .arg(marques.join(QLatin1Char(','))),
                       sansCle);
        }
        // Each figure with the server's position it stands at: the movements and sale lines the
        // server numbered before it, received by the next steps, this run's or a retry's, or by any
        // later reception, are already in it; those it numbered later count on top.
        StockService::poserReportsRecus(db, c.idSuc, c.idm, figures);
    };
    return e;
}

EtapeImport entrees()
{
    EtapeImport e = etape(QStringLiteral("Entrées stock"), QStringLiteral("get_entrees"), QStringLiteral("entre_sorties"), Mode::Fusionner);
    e.periode = e.pagine = true;
    e.cles = QStringList{"iu", "idm", "id_suc", "barcode"};
    // A movement this device already holds keeps its own product link: only its state changes.
    e.miseAJour = QStringList{"status"};
    e.journalStock = true;
    e.tailleGroupe = 50;
    // Opening balances are rebuilt on the device, never copied.
    LectureDirecte d;
    d.ignorerColonne = QStringLiteral("operation");
    d.ignorerValeur = QStringLiteral("Report initial");
    d.copiees = QStringList{"pa", "pv", "produit", "status", "provenance", "destination", "date_operation", "user", "operation", "id_user"};
    d.reels = QStringList{"qte", "qte_gros", "qte_detail", "qte_par_gros"};
    d.textes = QStringList{"num", "type_entree", "numero_facture", "fournisseur", "date_expiration", "numero_lot"};
    e.directe = d;
    return e;
}

EtapeImport ventes()
{
    EtapeImport e = etape(QStringLiteral("Ventes"), QStringLiteral("get_ventes"), QStringLiteral("ventes"), Mode::Fusionner);
    e.periode = e.pagine = true;
    e.cles = QStringList{"iu", "idm", "id_suc", "barcode"};
    e.miseAJour = QStringList{"status"};
    e.journalStock = true;
    e.tailleGroupe = 50;
    // An open cart line of the device that sold it is never copied.
    LectureDirecte d;
    d.ignorerColonne = QStringLiteral("status");
    d.ignorerValeur = QStringLiteral("3");
    d.copiees = QStringList{"id_categorie", "produit", "mois", "annee", "facture", "client", "date_operation", "remise", "tva", "user",
                            "status", "mode_paiement", "tel_client", "operation", "id_user", "tableid", "serveur", "print_resto", "devise",
                            "nature"};
    d.reels = QStringList{"pa", "pv", "qte", "qte_vente", "qte_par_gros"};
    d.totaux = true;
    d.textes = QStringList{"unite_vente", "date_expiration", "numero_lot", "vendre_sans_stock"};
    // The sales' key index is (idm, iu, barcode).
    d.horsIndex = QStringList{"id_suc"};
    e.directe = d;
    return e;
}

EtapeImport clients()
{
    EtapeImport e = etape(QStringLiteral("Clients"), QStringLiteral("get_clients"), QStringLiteral("clients"), Mode::Fusionner);
    e.cles = QStringList{"iu", "idm"};
    e.convertir = [](const QVariantMap& l, const ContexteImport&) -> std::optional<QVariantMap> {
        QVariantMap v = toutCopier(l);
        v.insert(QStringLiteral("iu"), texteDe(l.value(QStringLiteral("iu"))));
        v.insert(QStringLiteral("idm"), texteDe(l.value(QStringLiteral("idm"))));
        return v;
    };
    return e;
}

// A step whose columns are the server's fields of the same name.
EtapeImport copiees(const QString& libelle, const QString& action, const QString& table, Mode mode)
{
    EtapeImport e = etape(libelle, action, table, mode);
    e.convertir = colonnesCopiees();
    return e;
}

std::vector<EtapeImport> etapesCommunes()
{
    std::vector<EtapeImport> r;
    r.push_back(categories());
    r.push_back(produits());
    r.push_back(entrees());
    r.push_back(ventes());
    {
        EtapeImport e = copiees(QStringLiteral("Dépenses"), QStringLiteral("get_depenses"), QStringLiteral("depenses"), Mode::Remplacer);
        e.periode = true;
        r.push_back(e);
    }
    r.push_back(clients());
    {
        EtapeImport e = etape(QStringLiteral("Catégories de dépenses"), QStringLiteral("get_categories_depenses"), QStringLiteral("categories_depenses"),
                              Mode::Remplacer);
        e.sucVide = true;
        e.cles = QStringList{"iu", "idm"};
        e.convertir = [](const QVariantMap& l, const ContexteImport& c) -> std::optional<QVariantMap> {
            QVariantMap v = toutCopier(l);
            v.insert(QStringLiteral("iu"), texteDe(l.value(QStringLiteral("iu"))));
            v.insert(QStringLiteral("idm"), c.idm);
            return v;
        };
        r.push_back(e);
    }
    r.push_back(copiees(QStringLiteral("Fournisseurs"), QStringLiteral("get_fournisseurs"), QStringLiteral("fournisseurs"), Mode::Remplacer));
    {
        EtapeImport e = etape(QStringLiteral("Journaliers"), QStringLiteral("get_journaliers"), QStringLiteral("journaliers"), Mode::Remplacer);
        e.periode = true;
        e.convertir = [](const QVariantMap& l, const ContexteImport&) -> std::optional<QVariantMap> {
            QVariantMap v = copierTout(l);
            // The server's number of the row, as this device has always kept it.
            if (l.contains(QStringLiteral("id_enligne"))) v.insert(QStringLiteral("id_enligne"), l.value(QStringLiteral("id_enligne")));
            const QString mode = texteDe(l.value(QStringLiteral("mode_paiement")));
            v.insert(QStringLiteral("mode_paiement"), mode.isEmpty() ? QStringLiteral("Cash") : l.value(QStringLiteral("mode_paiement")));
            return v;
        };
        r.push_back(e);
    }
    {
        EtapeImport e = copiees(QStringLiteral("Proformas"), QStringLiteral("get_proformas"), QStringLiteral("proforma"), Mode::Remplacer);
        e.convertir = [base = e.convertir](const QVariantMap& l, const ContexteImport& c) -> std::optional<QVariantMap> {
            auto v = base(l, c);
            // Lines brought from the server keep a mark of it.
            if (v) v->insert(QStringLiteral("id_enligne"), 1);
            return v;
        };
        r.push_back(e);
    }
    {
        EtapeImport e = copiees(QStringLiteral("Bons commandes"), QStringLiteral("get_bons_commandes"), QStringLiteral("bons_commandes"),
                                Mode::Remplacer);
        e.convertir = [base = e.convertir](const QVariantMap& l, const ContexteImport& c) -> std::optional<QVariantMap> {
            auto v = base(l, c);
            if (v) v->insert(QStringLiteral("qte"), QString::number(reelDe(l.value(QStringLiteral("qte"))), 'g', 15));
            return v;
        };
        r.push_back(e);
    }
    r.push_back(copiees(QStringLiteral("Entrées trésorerie"), QStringLiteral("get_approvisionner_caisse"), QStringLiteral("approvisionner_caisse"),
                        Mode::Remplacer));
    r.push_back(copiees(QStringLiteral("Solde caisse"), QStringLiteral("get_solde_caisse"), QStringLiteral("solde_caisse"), Mode::Remplacer));
    // Goods and rent payments are the server's copy as the other tables are: a met row takes it,
    // unless it waits to go up.
    r.push_back(copiees(QStringLiteral("Biens"), QStringLiteral("get_biens"), QStringLiteral("biens"), Mode::Fusionner));
    r.push_back(copiees(QStringLiteral("Paiements loyer"), QStringLiteral("get_paiements_loyer"), QStringLiteral("paiementloyer"),
                        Mode::Fusionner));
    {
        EtapeImport e = etape(QStringLiteral("Succursales"), QStringLiteral("get"), QStringLiteral("succursal"), Mode::Remplacer);
        e.script = QStringLiteral("/zolt/mob/api_succursal.php");
        e.cles = QStringList{"id_suc", "idm"};
        e.drapeau.clear();
        e.convertir = [](const QVariantMap& l, const ContexteImport& c) -> std::optional<QVariantMap> {
            QString suc = texteDe(l.value(QStringLiteral("id_suc")));
            if (suc.isEmpty()) suc = texteDe(l.value(QStringLiteral("id")));
            if (suc.isEmpty()) return std::nullopt;
            return QVariantMap{{"nom_succursal", texteDe(l.value(QStringLiteral("nom_succursal")))},
                               {"secteur", texteDe(l.value(QStringLiteral("secteur")))},
                               {"idm", c.idm},
                               {"id_suc", suc}};
        };
        r.push_back(e);
    }
    {
        EtapeImport e = etape(QStringLiteral("Inventaires"), QStringLiteral("get_inventaires"), QStringLiteral("inventaires"), Mode::Fusionner);
        e.cles = QStringList{"code", "idm", "id_suc"};
        e.convertir = [](const QVariantMap& l, const ContexteImport& c) -> std::optional<QVariantMap> {
            const QString code = texteDe(l.value(QStringLiteral("code")));
            if (code.isEmpty()) return std::nullopt;
            QVariantMap v = copierTout(l);
            v.insert(QStringLiteral("code"), code);
            v.insert(QStringLiteral("idm"), c.idm);
            v.insert(QStringLiteral("id_suc"), c.idSuc);
            const QString iu = texteDe(l.value(QStringLiteral("iu")));
            v.insert(QStringLiteral("iu"), iu.isEmpty() ? code : iu);
            const QString st = texteDe(l.value(QStringLiteral("status")));
            v.insert(QStringLiteral("status"), st.isEmpty() ? QStringLiteral("0") : st);
            return v;
        };
        EtapeImport lignes = etape(QStringLiteral("Inventaires"), QStringLiteral("get_inventaire_lignes"), QStringLiteral("inventaire_lignes"),
                                   Mode::Fusionner);
        // A count line is its own, found by its key: merged by its inventory and code, a line
        // received under a code its product gave up would make a second line of the product, and
        // one under a code another product took since would merge into that product's line.
        lignes.cles = QStringList{"iu", "idm", "id_suc"};
        lignes.codeSuivi = true;
        lignes.convertir = [](const QVariantMap& l, const ContexteImport& c) -> std::optional<QVariantMap> {
            const QString code = texteDe(l.value(QStringLiteral("code")));
            const QString bc = texteDe(l.value(QStringLiteral("barcode")));
            if (code.isEmpty() || bc.isEmpty()) return std::nullopt;
            QVariantMap v = copierTout(l);
            v.insert(QStringLiteral("code"), code);
            v.insert(QStringLiteral("barcode"), bc);
            v.insert(QStringLiteral("idm"), c.idm);
            v.insert(QStringLiteral("id_suc"), c.idSuc);
            const QString iu = texteDe(l.value(QStringLiteral("iu")));
            v.insert(QStringLiteral("iu"), iu.isEmpty() ? code + '_' + bc : iu);
            return v;
        };
        e.ensuite.push_back(lignes);
        r.push_back(e);
    }
    {
        EtapeImport e = etape(QStringLiteral("Charges de revient"), QStringLiteral("get_charges_produit"), QStringLiteral("charges_produit"));
        r.push_back(e);
    }
    return r;
}

// A group of generic copies: label → table, action "get_" + the table unless given.
struct Copie {
    const char16_t* libelle;
    const char* table;
};

void ajouterCopies(std::vector<EtapeImport>& r, std::initializer_list<Copie> copies)
{
    for (const auto& c : copies) {
        const QString table = QString::fromLatin1(c.table);
        r.push_back(etape(QString::fromUtf16(c.libelle), QStringLiteral("get_") + table, table));
    }
}

// The school and health steps: copy of every field, keyed by the
// row's `iu`, merchant and branch.
void ajouterParCle(std::vector<EtapeImport>& r, std::initializer_list<std::tuple<const char16_t*, const char*, const char*>> etapes)
{
    for (const auto& [libelle, action, table] : etapes) {
        EtapeImport e = etape(QString::fromUtf16(libelle), QString::fromLatin1(action), QString::fromLatin1(table), Mode::Fusionner);
        e.convertir = [](const QVariantMap& l, const ContexteImport&) -> std::optional<QVariantMap> {
            QVariantMap v = toutCopier(l);
            for (const char* k : {"iu", "idm", "id_suc"}) v.insert(QString::fromLatin1(k), texteDe(l.value(QString::fromLatin1(k))));
            v.insert(QStringLiteral("id_enligne"), entierDe(l.value(QStringLiteral("id"))));
            return v;
        };
        r.push_back(e);
    }
}

QString jour(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// The generic copy's reading of one server row (a whole-table copy).
QVariantMap lectureGenerique(const QVariantMap& l, const ContexteImport& c, const FusionLignes& f, const QString& table)
{
    QVariantMap v = l;
    // The server's number of a parent row is its writer's, never this device's: the link is set
    // from the parent's key once the row is written.
    if (const auto lien = liens_hotel::colonne(table)) v.remove(*lien);
    const QVariant id = v.take(QStringLiteral("id"));
    if (f.aColonne(QStringLiteral("id_enligne"))) {
        const QVariant e = v.value(QStringLiteral("id_enligne"));
        if (!e.isValid() || e.isNull() || texteDe(e) == QLatin1String("0")) v.insert(QStringLiteral("id_enligne"), id);
    }
    v.remove(QStringLiteral("id_local"));
    v.insert(QStringLiteral("idm"), c.idm);
    if (f.aColonne(QStringLiteral("id_suc"))) v.insert(QStringLiteral("id_suc"), c.idSuc);
    if (const auto d = SyncRegistry::etatColDe(table))
        v.insert(*d, QStringLiteral("ok"));
    else
        for (const char* d : {"etat", "status_sync"}) v.insert(QString::fromLatin1(d), QStringLiteral("ok"));
    return v;
}

QJsonObject lireReponse(const ReponseApi& r);

// A page of the server's rows as a worker read them from its answer: the objects themselves for a
// step written straight from them, else their maps.
struct PageRecue {
    QList<QJsonObject> objets;
    QList<QVariantMap> lignes;
    qsizetype taille() const { return objets.size() + lignes.size(); }
};

// One page of rows: read once, then written row by row, each row a whole unit (a row and what it
// moves) found by its key, so that a page cut between two batches is completed by its next write.
class PageImport {
public:
    PageImport(SqliteDb& db, const EtapeImport& e, PageRecue page, const ContexteImport& c)
        : _db(db), _e(e), _c(c), _f(db, e.table), _mode(e.mode), _cles(e.cles), _objets(std::move(page.objets)), _lignes(std::move(page.lignes))
    {
        if (e.directe) {
            // Named here: made by `emplace`, it would take the standard library's file for its own.
            _directe.emplace(db, e.table, *e.directe, e.cles, e.miseAJour, e.drapeau, __builtin_FILE());
            if (!_directe->existe()) {
                libererEnFond(std::exchange(_objets, {}));
                return;
            }
            if (e.journalStock) {
                _recues.emplace(db, c.idSuc, c.idm);
                // Each row weighed with the change number the server served it with.
                _directe->avantMiseAJour = [this, table = e.table](qint64 id, const QString& bc) {
                    _recues->avantChangement(table, id, bc, _numero);
                };
                // A row still waiting here keeps its change; what the server holds of it is the
                // copy the page brings.
                _directe->enAttente = [this, table = e.table](qint64 id, const QVariantMap& copie) {
                    StockService::retenirCopieServeur(_db, table, id, copie);
                };
                // A row met by its key under another code: the product of the code it leaves no
                // longer counts it.
                _directe->codeQuitte = [this](qint64, const QString& ancien) { _recues->touchee(ancien); };
                _directe->ecrite = [this, table = e.table](qint64 id, const QString& bc, bool inseree) {
                    // A row this device did not hold is weighed against its product's balance.
                    if (inseree)
                        _recues->inseree(table, id, _numero);
                    else
                        _recues->changee(table, id, bc, _numero);
                };
            }
            return;
        }
        if (!_f.existe()) {
            libererEnFond(std::exchange(_lignes, {}));   // a table this device does not have
            return;
        }
        if (_mode == Mode::Generique) {
            const QString cle = _f.aColonne(QStringLiteral("iu")) ? QStringLiteral("iu") : _f.aColonne(QStringLiteral("code")) ? QStringLiteral("code") : QString();
            if (cle.isEmpty()) {
                _vider = true;
            } else {
                _cles = QStringList{cle, QStringLiteral("idm")};
                if (_f.aColonne(QStringLiteral("id_suc"))) _cles << QStringLiteral("id_suc");
            }
            _mode = Mode::Fusionner;
        }
        _drapeau = _f.drapeau();
    }
    // The rows are freed in a worker: the hundred thousand of the products' step took the
    // window's thread a third of a second.
    ~PageImport()
    {
        libererEnFond(std::move(_objets));
        libererEnFond(std::move(_lignes));
    }
    PageImport(const PageImport&) = delete;
    PageImport& operator=(const PageImport&) = delete;

    qsizetype taille() const { return _directe ? _objets.size() : _lignes.size(); }
    // The server's row `i`, as read (its members beyond the table's columns with it).
    QVariantMap ligne(qsizetype i) const { return _directe ? FusionLignes::depuisJson(_objets.at(i)) : _lignes.at(i); }
    // After a group of rows of stock movements or sale lines: the stock of the products they
    // touched follows their journal, in the group's transaction.
    void terminerGroupe()
    {
        if (_recues) _recues->terminer();
    }
    // Rows without a key: the merchant's rows are replaced, emptied and refilled together.
    bool sansCle() const { return !_directe && _cles.isEmpty(); }

    // The whole page in the caller's transaction (the rows without a key).
    void toutEcrire()
    {
        if (_vider) {
            if (_f.aColonne(QStringLiteral("id_suc")))
                _f.supprimerSaufEnAttente(QStringLiteral("idm = ? AND COALESCE(id_suc, '') = ?"), {_c.idm, _c.idSuc});
            else
                _f.supprimerSaufEnAttente(QStringLiteral("idm = ?"), {_c.idm});
        }
        for (qsizetype i = 0; i < taille(); ++i) ecrire(i);
    }

    // Writes row `i`; whether it was written with the server's values (met by none, met and
    // updated, or met waiting for its upload and given what the step gives such a row).
    bool ecrire(qsizetype i)
    {
        if (_directe) {
            // Weighed by the number of the row's state: a row numbered again only to follow its
            // product's new code was counted, by the figures laid before, at its state's number.
            _numero = StockService::numeroDEtatRecu(_objets.at(i));
            _directe->ecrire(_objets.at(i));
            return true;
        }
        const QVariantMap& l = _lignes.at(i);
        std::optional<QVariantMap> v = _e.convertir ? _e.convertir(l, _c) : std::optional<QVariantMap>(lectureGenerique(l, _c, _f, _e.table));
        if (!v) return false;
        // Rows copied from the server are its copy, written as sent whatever flag it holds (the
        // sender's "no"): a copy marked to go up would go back over another device's change.
        if (!_e.drapeau.isEmpty() && _drapeau) v->insert(*_drapeau, _e.drapeau);
        QVariantMap w = _f.valeurs(*v, {QStringLiteral("id")}, {});
        if (_e.codeSuivi && w.contains(QStringLiteral("barcode")))
            w.insert(QStringLiteral("barcode"), StockService::codeActuel(_db, _c.idSuc, _c.idm, texteDe(w.value(QStringLiteral("barcode")))));
        if (_cles.isEmpty()) {
            _f.inserer(w);
            return true;
        }
        if (cleAbsente(texteDe(w.value(_cles.first())))) return false;
        QList<QPair<QString, QVariant>> k;
        std::optional<QString> bc;
        for (const auto& col : _cles) {
            if (col == QLatin1String("barcode"))
                bc = StockService::bcStr(w.value(col));
            else
                k.append({col, texteDe(w.value(col))});
        }
        std::optional<FusionLignes::Trouvee> t;
        if (_e.produitParCle) {
            // By its key first: a product whose code changed elsewhere follows it here, its rows
            // with it, rather than making a second product under its key.
            if (const auto p = StockService::produitRecu(_db, _f, _c.idSuc, _c.idm, texteDe(w.value(QStringLiteral("iu"))), bc.value_or(QString())))
                t = FusionLignes::Trouvee{p->first, p->second};
        } else {
            t = _f.chercher(k, bc);
        }
        if (!t) {
            _f.inserer(w);
        } else if (t->enAttente) {
            if (!_e.enAttente) return false;
            _e.enAttente(_db, t->id, w);
        } else if (_mode == Mode::Fusionner) {
            if (_e.miseAJour.isEmpty()) {
                _f.mettreAJour(t->id, w);
            } else {
                QVariantMap partiel;
                for (const auto& col : _e.miseAJour)
                    if (w.contains(col)) partiel.insert(col, w.value(col));
                if (_drapeau && w.contains(*_drapeau)) partiel.insert(*_drapeau, w.value(*_drapeau));
                _f.mettreAJour(t->id, partiel);
            }
        } else if (_mode == Mode::Remplacer) {
            _f.supprimerSaufEnAttente(QStringLiteral("id = ?"), {t->id});
            _f.inserer(w);
        } else {
            return false;
        }
        return true;
    }

private:
    SqliteDb& _db;
    const EtapeImport& _e;
    const ContexteImport& _c;
    FusionLignes _f;
    Mode _mode;
    QStringList _cles;
    bool _vider = false;
    std::optional<QString> _drapeau;
    QList<QJsonObject> _objets;
    QList<QVariantMap> _lignes;
    std::optional<EcritureDirecte> _directe;
    std::optional<StockService::LignesRecues> _recues;
    // The change number of the row being written, when the server gave one.
    std::optional<qint64> _numero;
};

struct Delai {
    QElapsedTimer t;
    std::chrono::milliseconds limite;
    std::chrono::milliseconds reste() const
    {
        const auto r = limite - std::chrono::milliseconds(t.elapsed());
        return std::max(r, std::chrono::milliseconds(0));
    }
};

// The answer read, and its rows made into the step's page, in a worker: read and made on the
// window's thread, the products' 100,000 rows held it a quarter of a second. What the answer
// leaves is freed there too.
struct Reponse {
    QJsonObject etat;   // the answer without its rows
    PageRecue page;
};

QCoro::Task<Reponse> demander(const EtapeImport& e, ChampsFormulaire form, const QString& cleDonnees, const Delai& d)
{
    if (d.reste().count() <= 0) throw EchecEtape(DashboardImportService::messageDelai.toStdString());
    const auto delai = std::min<std::chrono::milliseconds>(d.reste(), std::chrono::seconds(90));
    const QString url = e.script.isEmpty() ? DashboardImportService::scriptImport : e.script;
    ReponseApi brute = co_await ApiHttp::instance().postLecture(url, form, delai);
    Reponse lue = co_await calculerEnFond(
        [brute = std::move(brute), cleDonnees, directe = e.directe.has_value()]() mutable {
            Reponse r;
            r.etat = lireReponse(brute);
            brute = ReponseApi();
            if (r.etat.value(QStringLiteral("status")).toString() != QLatin1String("success")) return r;
            const QJsonArray a = r.etat.take(cleDonnees).toArray();
            if (directe) {
                for (const auto& l : a)
                    if (l.isObject()) r.page.objets << l.toObject();
            } else {
                r.page.lignes = FusionLignes::depuisJson(a);
            }
            return r;
        },
        poolTravauxLongs());
    const QJsonObject& o = lue.etat;
    if (o.value(QStringLiteral("status")).toString() != QLatin1String("success")) {
        // The request ran out of the step's own time: the step is past its limit.
        const bool delaiEtape = o.value(QStringLiteral("delai_depasse")).toBool() && delai < std::chrono::seconds(90);
        if (delaiEtape || d.reste().count() <= 0) throw EchecEtape(DashboardImportService::messageDelai.toStdString());
        QString m = o.value(QStringLiteral("message")).toString();
        if (m.isEmpty()) m = QStringLiteral("erreur ") + e.action;
        throw EchecEtape(m.toStdString());
    }
    co_return std::move(lue);
}

// Writes a page of the step and, after its last one, what follows the step. Rows found by their
// key go in short transactions with the window turning between two (never inside one), and the
// stock's rebuild slice by slice: cut by a kill, the step written again finds the done part done.
QCoro::Task<> ecrireParLots(const EtapeImport& e, PageRecue lignes, const ContexteImport& c, bool dernier)
{
    if (lignes.taille() > 0) {
        const JournauxEnMemoire journaux(true);
        PageImport page(DatabaseService::instance().db(), e, std::move(lignes), c);
        if (page.sansCle()) {
            // No rows writes nothing: a table without key is never emptied by an empty answer.
            DatabaseService::instance().transaction([&](Transaction&) {
                if (c.pour) c.pour->verifier();
                page.toutEcrire();
            });
        } else if (e.tailleGroupe > 0) {
            const qsizetype g = e.tailleGroupe;
            co_await EcritureParLots::surLaFenetre((page.taille() + g - 1) / g, [&](qsizetype k) {
                QList<QVariantMap> ecrites;
                for (qsizetype i = k * g; i < std::min(page.taille(), (k + 1) * g); ++i)
                    if (page.ecrire(i)) ecrites << page.ligne(i);
                if (e.apresGroupe) e.apresGroupe(DatabaseService::instance().db(), c, ecrites);
                page.terminerGroupe();
            }, c.pour);
        } else {
            co_await EcritureParLots::surLaFenetre(page.taille(), [&](qsizetype i) { page.ecrire(i); }, c.pour);
        }
    }
    if (!dernier) co_return;
    if (e.apres) DatabaseService::instance().transaction([&](Transaction& t) {
        if (c.pour) c.pour->verifier();
        e.apres(t.db(), c);
    });
}

// The pages of a step write into the same indexes: with the connection's usual page cache, each
// page read back from the file the index pages the one before had just written (the sales step
// into an empty base ran at half its rate).
QCoro::Task<> executerUne(const EtapeImport& e, const ContexteImport& c, const Delai& d)
{
    const CacheAgrandiDeLaBase cache(64 * 1024);
    ChampsFormulaire form = champsDe("action", e.action, "idm", c.idm, "id_suc", e.sucVide ? QString() : c.idSuc);
    if (e.periode) form << qMakePair(QStringLiteral("start_date"), c.debut) << qMakePair(QStringLiteral("end_date"), c.fin);
    if (e.mode == Mode::Local) {
        co_await ecrireParLots(e, {}, c, true);
        co_return;
    }
    if (!e.pagine) {
        Reponse r = co_await demander(e, form, e.cleDonnees, d);
        co_await ecrireParLots(e, std::move(r.page), c, true);
        co_return;
    }
    // Held, not referred to: the pages wait on the network and may outlive a reset.
    const std::shared_ptr<PreferencesStore> garde = PreferencesService::instance().partage();
    PreferencesStore& p = *garde;
    const QString cle = DashboardImportService::cleOffset(c.idm, e.action, e.periode ? c.debut : QString(), e.periode ? c.fin : QString());
    qint64 offset = std::max<qint64>(0, p.getInt(cle).value_or(0));
    for (int page = 0; page < DashboardImportService::pagesMax; ++page) {
        ChampsFormulaire f = form;
        f << qMakePair(QStringLiteral("offset"), QString::number(offset))
          << qMakePair(QStringLiteral("limit"), QString::number(DashboardImportService::taillePage));
        Reponse r = co_await demander(e, f, QStringLiteral("data"), d);
        if (c.pour) c.pour->verifier();
        const qsizetype n = r.page.taille();
        if (n == 0) break;
        // The offset moves only once the page is committed: a run killed in between writes
        // this page again, and its rows are then met by their keys.
        co_await ecrireParLots(e, std::move(r.page), c, false);
        offset += n;
        // In a worker: the file's replacement waits for the disk, beside the long works' batches.
        // Not once the user signed out or left the branch: the run ends there.
        co_await changerPreferencesEnFond(garde, [cle, offset, pour = c.pour](PreferencesStore& s) {
            return pour ? pour->siToujours([&] { return s.setInt(cle, offset); }) : s.setInt(cle, offset);
        });
        if (c.pour) c.pour->verifier(TravailPour::Point::Lot);
        if (n != DashboardImportService::taillePage) break;
    }
    if (e.apres) co_await ecrireParLots(e, {}, c, true);
    co_await changerPreferencesEnFond(garde, [cle, pour = c.pour](PreferencesStore& s) {
        return pour ? pour->siToujours([&] { return s.remove(cle); }) : s.remove(cle);
    });
    if (c.pour) c.pour->verifier(TravailPour::Point::Lot);
}
}

namespace {
QJsonObject echec(const QString& message)
{
    QJsonObject o;
    o.insert(QStringLiteral("status"), QStringLiteral("error"));
    o.insert(QStringLiteral("message"), message);
    return o;
}

QJsonObject lireReponse(const ReponseApi& r)
{
    if (!r.ok && r.delaiDepasse) {
        QJsonObject o = echec(r.erreur);
        o.insert(QStringLiteral("delai_depasse"), true);
        return o;
    }
    if (!r.ok) return echec(r.erreur.isEmpty() ? QStringLiteral("Erreur réseau") : r.erreur);
    if (r.statutHttp != 200) return echec(QStringLiteral("HTTP %1").arg(r.statutHttp));
    const QString corps = QString::fromUtf8(r.corps).trimmed();
    if (!corps.startsWith('{') && !corps.startsWith('[')) return echec(QStringLiteral("Reponse non-JSON: ") + corps.left(80));
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(r.corps, &err);
    if (err.error != QJsonParseError::NoError) return echec(err.errorString());
    if (!doc.isObject()) return echec(QStringLiteral("Réponse sans objet JSON"));
    return doc.object();
}
}

QCoro::Task<QJsonObject> DashboardImportService::_apiPost(ChampsFormulaire form, QString url, std::chrono::milliseconds delai)
{
    if (url.isEmpty()) url = scriptImport;
    const ReponseApi r = co_await ApiHttp::instance().postLecture(url, form, delai);
    co_return lireReponse(r);
}

QCoro::Task<ResultatEtape> DashboardImportService::executer(EtapeImport etape, ContexteImport contexte)
{
    ResultatEtape r{etape.libelle, false, {}};
    Delai d{{}, delaiEtape()};
    d.t.start();
    try {
        co_await executerUne(etape, contexte, d);
        for (const auto& suite : etape.ensuite) co_await executerUne(suite, contexte, d);
        r.ok = true;
    } catch (const std::exception& ex) {
        r.message = texteEchec(ex, QStringLiteral("Étape non importée."));
    }
    // A run whose user signed out or left the branch meanwhile ends with the step (TravailCoupe
    // is no step's failure: it reaches the run).
    co_return r;
}

std::vector<EtapeImport> DashboardImportService::_buildSteps(const QString& secteur)
{
    std::vector<EtapeImport> r = etapesCommunes();
    if (secteur == QLatin1String("RESTAURANT") || secteur == QLatin1String("SALON DE COIFFURE MIXTE")) {
        r.push_back(copiees(QStringLiteral("Tables"), QStringLiteral("get_tables"), QStringLiteral("tbl"), Mode::Remplacer));
        EtapeImport s = etape(QStringLiteral("Serveurs"), QStringLiteral("get_serveurs"), QStringLiteral("serveurs"), Mode::Fusionner);
        // A waiter is found by his key, never by the name a user may change: he takes the
        // server's name and status unless a change of his here waits to go up.
        s.convertir = [](const QVariantMap& l, const ContexteImport&) -> std::optional<QVariantMap> {
            return copier(l, {"status"}, {"nom", "iu", "idm", "id_suc"});
        };
        r.push_back(s);
    } else if (isEcoleSector(secteur)) {
        ajouterParCle(r, {{u"Années scolaires", "get_annees_scolaires", "anneescolaire"},
                                {u"Sections", "get_sections", "sections"},
                                {u"Options école", "get_options_ecole", "optionsEcole"},
                                {u"Classes", "get_classes", "classes"},
                                {u"Frais autres", "get_frais_autres", "fraisAutres"},
                                {u"Apprenants", "get_apprenants", "apprenants"},
                                {u"Présences école", "get_presences_ecole", "presences_ecole"},
                                {u"Inscriptions par année", "get_inscriptions_ecole", "inscriptions_ecole"}});
        EtapeImport& presences = r[r.size() - 2];
        presences.periode = presences.pagine = true;
    } else if (secteur == QLatin1String("CENTRE DE SANTE") || secteur == QLatin1String("CABINET MEDICAL") || secteur == QLatin1String("CLINIQUE") ||
               secteur == QLatin1String("HOPITAL")) {
        ajouterParCle(r, {{u"Médecins", "get_medecins", "medecins"},
                                {u"Personnels hôpital", "get_personnels_hopital", "personnelsHopital"},
                                {u"Chambres hôpital", "get_chambres_hopital", "chambresHopital"},
                                {u"Admissions", "get_admissions_hopital", "admissionHopital"},
                                {u"Patients", "get_patients", "patients"},
                                {u"Consultations", "get_consultations", "consultations"},
                                {u"Factures patient", "get_factures_patient", "facturepatient"},
                                {u"Soins", "get_soins", "soins"},
                                {u"Litiges", "get_litiges_hopital", "litigeHopital"}});
    } else if (secteur == QLatin1String("SALLE DE SPORT")) {
        ajouterCopies(r, {{u"Abonnés salle", "abonnes_salle"},
                          {u"Abonnements salle", "abonnements_salle"},
                          {u"Présences salle", "presences_gym"},
                          {u"Tests de niveau", "tests_niveau_salle"},
                          {u"Coachs", "coachs_salle"},
                          {u"Présences coachs", "presences_coach"}});
    } else if (secteur == QLatin1String("PARKING")) {
        ajouterCopies(r, {{u"Tarifs parking", "parking_tarifs"},
                          {u"Places parking", "parking_places"},
                          {u"Abonnés parking", "parking_abonnes"},
                          {u"Encaissements parking", "parking_encaissements"},
                          {u"Tickets parking", "parking_tickets"}});
    } else if (secteur == QLatin1String("COLLECTE DES TAXES / PAIEMENTS")) {
        ajouterCopies(r, {{u"Services taxes", "services_taxes"},
                          {u"Libellés taxes", "libelles_taxes"},
                          {u"Contribuables", "contribuables"},
                          {u"Paiements taxes", "operations_paiement_taxes"}});
    } else if (secteur == QLatin1String("CHANGE ET MOBILE MONEY")) {
        ajouterCopies(r, {{u"Opérations de change", "operations_changes"},
                          {u"Taux de change", "produits_change"},
                          {u"Opérations mobile money", "operations_mobile_money"},
                          {u"Réseaux", "resaux"},
                          {u"Devises", "devises"},
                          {u"Caisse change", "caisse_change"}});
    } else if (secteur == QLatin1String("EPARGNE A LA CARTE")) {
        ajouterCopies(r, {{u"Membres épargne", "membres_epargnes_cartes"},
                          {u"Cartes membres", "cartes_membres"},
                          {u"Opérations épargne carte", "operations_epargne_carte"}});
    } else if (secteur == QLatin1String("TRANSPORT ET LOGISTIQUE") || secteur == QLatin1String("LOCATION BUS AUX ENTREPRISES")) {
        ajouterCopies(r, {{u"Bus", "bus"},
                          {u"Chauffeurs", "chauffeurs"},
                          {u"Passagers", "passagers"},
                          {u"Destinations", "destination_libelle"},
                          {u"Sièges / engins", "sieges_engins"},
                          {u"Biens en location", "loc_items"},
                          {u"Contrats de location", "loc_contrats"},
                          {u"Courses", "courses_transport"},
                          {u"Services supplementaires", "services_transport"}});
    } else if (isHotelSector(secteur)) {
        const std::initializer_list<Copie> hotel = {{u"Hôtel — config", "hotel_config"},
                                                    {u"Hôtel — chambres", "hotel_chambres"},
                                                    {u"Hôtel — tarifs", "hotel_tarifs"},
                                                    {u"Hôtel — réservations", "hotel_reservations"},
                                                    {u"Hôtel — séjours", "hotel_sejours"},
                                                    {u"Hôtel — consommations", "hotel_consommations"},
                                                    {u"Hôtel — factures", "hotel_factures"},
                                                    {u"Hôtel — paiements", "hotel_paiements"},
                                                    {u"Hôtel — locataires", "hotel_locataires"},
                                                    {u"Hôtel — garanties", "hotel_garanties"},
                                                    {u"Hôtel — loyers", "hotel_loyers"}};
        for (const auto& c : hotel) {
            const QString table = QString::fromLatin1(c.table);
            EtapeImport e = etape(QString::fromUtf16(c.libelle), QStringLiteral("get_") + table.mid(6), table);
            e.script = QStringLiteral("/zolt/mob/api_hotel_mobile.php");
            if (liens_hotel::colonne(table)) {
                e.tailleGroupe = 200;
                e.apresGroupe = [table](SqliteDb& db, const ContexteImport& c, const QList<QVariantMap>& ecrites) {
                    for (const QVariantMap& l : ecrites) liens_hotel::lier(db, table, c.idm, l);
                };
            }
            r.push_back(e);
        }
    } else if (secteur == QLatin1String("SERVICE ABONNEMENT")) {
        EtapeImport a = etape(QStringLiteral("Abonnés service"), QString(), QStringLiteral("abonnes_service"));
        a.script = QStringLiteral("/zolt/mob/recuperer_abonnes_service.php");
        a.cleDonnees = QStringLiteral("abonnes_service");
        r.push_back(a);
        EtapeImport p = etape(QStringLiteral("Prestations abonnés"), QString(), QStringLiteral("prestation_abonnes"));
        p.script = QStringLiteral("/zolt/mob/recuperer_prestation_abonnes.php");
        p.cleDonnees = QStringLiteral("prestation_abonnes");
        r.push_back(p);
        EtapeImport z = etape(QStringLiteral("Zones abonnés"), QStringLiteral("get_zones"), QStringLiteral("zones_abonnes"));
        z.script = QStringLiteral("/zolt/mob/api_zones.php");
        r.push_back(z);
    }
    // The stock is right after each group of each step already: every opening balance the products'
    // step laid records the server's position its figure stands at, and every movement and sale
    // line written since was weighed against it as it landed. The last step has nothing left to do.
    r.push_back(etape(QStringLiteral("Recalage du stock"), QString(), QStringLiteral("produits"), Mode::Local));
    return r;
}

QString DashboardImportService::cleReprise(const QString& idm, const QDate& debut, const QDate& fin)
{
    return QStringLiteral("import_step2_") + idm + '_' + jour(debut) + '_' + jour(fin);
}

QString DashboardImportService::cleOffset(const QString& idm, const QString& action, const QString& debut, const QString& fin)
{
    return QStringLiteral("import_off_") + idm + '_' + action + '_' + debut + '_' + fin;
}

ContexteImport DashboardImportService::contexte(const QDate& debut, const QDate& fin)
{
    auto& p = PreferencesService::instance().init();
    const TravailPour pour = TravailPour::courant(p);
    return ContexteImport{pour.idm(), pour.idsuc(), jour(debut), jour(fin), pour};
}

QCoro::Task<std::shared_ptr<void>> DashboardImportService::prendreTour()
{
    // In the order asked, each waiter resumed once when the turn is its own: the import of the
    // next sign-in waits for the end of the one a sign-out cut, without waking to look.
    FileTours::Tour tour = co_await toursImport().prendre();
    co_return std::shared_ptr<void>(new FileTours::Tour(std::move(tour)), [](void* t) { delete static_cast<FileTours::Tour*>(t); });
}

void DashboardImportService::setDelaiEtape(std::chrono::milliseconds d) { delaiEtapeCourant() = d; }
std::chrono::milliseconds DashboardImportService::delaiEtape() { return delaiEtapeCourant(); }

QCoro::Task<bool> DashboardImportService::importAllSilencieux(QDate debut, QDate fin, Progression progression, QString secteur)
{
    const ContexteImport c = contexte(debut, fin);
    if (c.idm.isEmpty()) co_return false;
    const std::shared_ptr<void> tour = co_await prendreTour();
    co_await DatabaseService::instance().database();
    const std::vector<EtapeImport> etapes = _buildSteps(secteur);
    // Held, not referred to: the steps wait on the network and may outlive a reset.
    const std::shared_ptr<PreferencesStore> garde = PreferencesService::instance().partage();
    PreferencesStore& p = *garde;
    const QString cle = cleReprise(c.idm, debut, fin);
    qint64 reprise = p.getInt(cle).value_or(0);
    if (reprise < 0 || reprise >= qint64(etapes.size())) reprise = 0;
    bool tout = true;
    bool suite = true;   // the stored index moves only over steps that succeeded one after the other
    try {
        for (qint64 i = reprise; i < qint64(etapes.size()); ++i) {
            const EtapeImport& e = etapes[size_t(i)];
            if (progression) progression(int(i + 1), int(etapes.size()), e.libelle);
            const ResultatEtape r = co_await executer(e, c);
            if (!r.ok) {
                journal(QStringLiteral("⚠️ importAllSilencieux [") + e.libelle + QStringLiteral("]: ") + r.message);
                tout = false;
                suite = false;
            } else if (suite && i == reprise) {
                reprise = i + 1;
                if (c.pour) c.pour->verifier(TravailPour::Point::Preference);
                p.setInt(cle, reprise);
            }
        }
        if (c.pour) c.pour->verifier(TravailPour::Point::Preference);
    } catch (const TravailCoupe&) {
        // Left for another branch of the same merchant (a sign-out cleared these already): the
        // step and the offsets kept name the merchant and the period, not the branch, and the
        // next import of the other branch would begin where this one stopped. They go: the next
        // run of either branch begins at its first step, and meets by their keys the rows this
        // one wrote.
        if (p.texte(QStringLiteral("idm")) == c.idm) {
            QStringList cles{cle};
            for (const auto& e : etapes) {
                cles << cleOffset(c.idm, e.action, e.periode ? c.debut : QString(), e.periode ? c.fin : QString());
                for (const auto& s : e.ensuite) cles << cleOffset(c.idm, s.action, s.periode ? c.debut : QString(), s.periode ? c.fin : QString());
            }
            p.removeAll(cles);
        }
        throw;
    }
    if (tout) p.remove(cle);
    co_return tout;
}
}
