#include "services/mirror_service.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/ecriture_par_lots.h"
#include "services/fusion_lignes.h"
#include "services/preferences_service.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include "services/travail_en_fond.h"
#include <QJsonArray>
#include <QSet>
#include <cmath>

namespace zolt {

namespace {
using Fenetre = std::optional<QPair<QString, QString>>;

// What a journal row of the server holds that is not its own here: the server's number of it, its
// mark of the exchange and its change number. Every other field is the row's, kept as the server
// gave it (a resend could never blank one there); the table's columns are kept at the write.
const QStringList champsNonCopiesJournal = {"id", "sync", "id_local", "_num", "_num_etat", "_num_avant", "_effet_avant", "_etats_avant"};
const QStringList colonnesProduitMiroir = {"produit", "barcode", "pa", "pv", "prix_gros", "remise", "id_categorie", "qte", "point",
                                          "idm", "id_suc", "tot_pa", "tot_pv", "stoc_risque", "dateexp", "tva", "nature", "etat",
                                          "emplacement", "fournisseur", "devise", "unite_base", "unite_gros", "qte_par_gros", "status"};

struct TableMiroir {
    const char* action;
    const char* table;
    bool fenetre;
    const char* cle;
};

// The sector groups of the silent pass, in order; the first applies to every sector.
QList<TableMiroir> tablesDuSecteur(const QString& secteur)
{
    QList<TableMiroir> t = {{"get_categories", "categories", false, nullptr},
                            {"get_fournisseurs", "fournisseurs", false, nullptr},
                            {"get_charges_produit", "charges_produit", false, nullptr},
                            {"get_biens", "biens", false, nullptr},
                            {"get_proformas", "proforma", true, nullptr},
                            {"get_bons_commandes", "bons_commandes", true, nullptr},
                            {"get_approvisionner_caisse", "approvisionner_caisse", true, nullptr},
                            {"get_solde_caisse", "solde_caisse", true, nullptr},
                            {"get_paiements_loyer", "paiementloyer", true, nullptr},
                            {"get_travailleurs", "travailleurs", false, nullptr},
                            {"get_presences_travailleur", "presences_travailleur", false, nullptr},
                            {"get_sorties_travailleur", "sorties_travailleur", false, nullptr},
                            {"get_horaires_service", "horaires_service", false, nullptr},
                            {"get_jours_feries", "jours_feries", false, nullptr}};
    const auto est = [&](std::initializer_list<const char*> l) {
        for (const char* s : l)
            if (secteur == QLatin1String(s)) return true;
        return false;
    };
    if (est({"RESTAURANT", "SALON DE COIFFURE MIXTE"})) t += {{"get_tables", "tbl", false, nullptr}, {"get_serveurs", "serveurs", false, nullptr}};
    if (est({"ECOLE", "UNIVERSITE"}))
        t += {{"get_annees_scolaires", "anneescolaire", false, nullptr}, {"get_sections", "sections", false, nullptr},
              {"get_options_ecole", "optionsEcole", false, nullptr},         {"get_classes", "classes", false, nullptr},
              {"get_frais_autres", "fraisAutres", false, nullptr},           {"get_apprenants", "apprenants", false, "code"},
              {"get_inscriptions_ecole", "inscriptions_ecole", false, nullptr}, {"get_horaires_classe", "horaires_classe", false, nullptr},
              {"get_vacances_ecole", "vacances_ecole", false, nullptr},      {"get_presences_ecole", "presences_ecole", true, nullptr}};
    if (est({"HOPITAL", "CLINIQUE", "CENTRE DE SANTE", "CABINET MEDICAL"}))
        t += {{"get_medecins", "medecins", false, nullptr},           {"get_personnels_hopital", "personnelsHopital", false, nullptr},
              {"get_chambres_hopital", "chambresHopital", false, nullptr}, {"get_patients", "patients", false, nullptr},
              {"get_admissions_hopital", "admissionHopital", true, "code"}, {"get_consultations", "consultations", true, nullptr},
              {"get_factures_patient", "facturepatient", true, nullptr},  {"get_soins", "soins", false, nullptr},
              {"get_litiges_hopital", "litigeHopital", true, nullptr}};
    if (est({"SALLE DE SPORT"}))
        t += {{"get_abonnes_salle", "abonnes_salle", false, nullptr},        {"get_abonnements_salle", "abonnements_salle", false, nullptr},
              {"get_presences_gym", "presences_gym", false, nullptr},        {"get_tests_niveau_salle", "tests_niveau_salle", false, nullptr},
              {"get_coachs_salle", "coachs_salle", false, nullptr},          {"get_presences_coach", "presences_coach", false, nullptr}};
    if (est({"PARKING"}))
        t += {{"get_parking_tarifs", "parking_tarifs", false, nullptr},   {"get_parking_places", "parking_places", false, nullptr},
              {"get_parking_abonnes", "parking_abonnes", false, nullptr}, {"get_parking_encaissements", "parking_encaissements", false, nullptr},
              {"get_parking_tickets", "parking_tickets", false, nullptr}};
    if (est({"COLLECTE DES TAXES / PAIEMENTS"}))
        t += {{"get_services_taxes", "services_taxes", false, nullptr}, {"get_libelles_taxes", "libelles_taxes", false, nullptr},
              {"get_contribuables", "contribuables", false, nullptr},   {"get_operations_paiement_taxes", "operations_paiement_taxes", false, nullptr}};
    if (est({"CHANGE ET MOBILE MONEY"}))
        t += {{"get_operations_changes", "operations_changes", false, nullptr}, {"get_produits_change", "produits_change", false, nullptr},
              {"get_operations_mobile_money", "operations_mobile_money", false, nullptr}, {"get_resaux", "resaux", false, nullptr},
              {"get_devises", "devises", false, "devise"},                    {"get_caisse_change", "caisse_change", false, nullptr}};
    if (est({"EPARGNE A LA CARTE"}))
        t += {{"get_membres_epargnes_cartes", "membres_epargnes_cartes", false, nullptr}, {"get_cartes_membres", "cartes_membres", false, nullptr},
              {"get_operations_epargne_carte", "operations_epargne_carte", false, nullptr}};
    if (est({"TRANSPORT ET LOGISTIQUE", "LOCATION BUS AUX ENTREPRISES"}))
        t += {{"get_bus", "bus", false, nullptr},           {"get_chauffeurs", "chauffeurs", false, nullptr},
              {"get_passagers", "passagers", false, nullptr}, {"get_destination_libelle", "destination_libelle", false, nullptr},
              {"get_sieges_engins", "sieges_engins", false, nullptr}, {"get_loc_items", "loc_items", false, nullptr},
              {"get_loc_contrats", "loc_contrats", false, nullptr}, {"get_courses_transport", "courses_transport", false, nullptr},
              {"get_services_transport", "services_transport", false, nullptr}};
    return t;
}

bool cleMiroirVide(const QString& k) { return k.isEmpty() || k == QLatin1String("no") || k == QLatin1String("0"); }

// The days of the journals the copy holds: the last seven, today's included.
QPair<QString, QString> debutFenetre()
{
    const QDate jour = Horloge::maintenant().date();
    return {jour.addDays(-7).toString(QStringLiteral("yyyy-MM-dd")), jour.toString(QStringLiteral("yyyy-MM-dd"))};
}
}

MirrorService& MirrorService::instance()
{
    static MirrorService s;
    return s;
}

QString MirrorService::cleMaj(const QString& idm, const QString& idsuc) { return QStringLiteral("mirror_prod_maj_") + idm + '_' + idsuc; }
QString MirrorService::cleComplet(const QString& idm, const QString& idsuc) { return QStringLiteral("mirror_prod_complet_ms_") + idm + '_' + idsuc; }
void MirrorService::reinitialiser() { *this = MirrorService(); }

QCoro::Task<std::optional<QJsonObject>> MirrorService::post(QString action, QString idm, QString idsuc, QList<QPair<QString, QString>> extra)
{
    ChampsFormulaire champs = champsDe("action", action, "idm", idm, "id_suc", idsuc);
    champs += extra;
    ReponseApi r = co_await ApiHttp::instance().postLecture(QStringLiteral("/zolt/mob/api_dashboard_import.php"), champs, std::chrono::seconds(90));
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    // A copy's answer holds up to hundreds of thousands of rows: read in a worker, the window
    // answering meanwhile (read here it stopped the window for half a second).
    struct Lu {
        QJsonObject o;
        QString erreur;
        bool ok = false;
    };
    // The whole answer goes there, to be freed there: the reading of a large answer that the
    // network layer keeps beside its text (100,000 products) took the window a half second to free.
    Lu lu = co_await calculerEnFond([r = std::move(r)]() mutable {
        Lu l;
        l.ok = ApiHttp::lireJsonStrict(r.corps, l.o, &l.erreur);
        r = ReponseApi();
        return l;
    });
    if (!lu.ok) throw std::runtime_error(lu.erreur.toStdString());
    co_return std::move(lu.o);
}

namespace {
// The rows of an answer's `data`, made in a worker; the answer is freed there too.
QCoro::Task<QList<QVariantMap>> lignesDe(QJsonObject o)
{
    co_return co_await calculerEnFond([o = std::move(o)]() mutable {
        QList<QVariantMap> l = FusionLignes::depuisJson(o.value(QStringLiteral("data")).toArray());
        o = QJsonObject();
        return l;
    });
}

// What the callers of a products' download patch their lists with (the columns the journal's
// reception reads back for them), only for the barcodes their lists show: made in a worker, where
// the whole rows are freed. A copy of 100,000 products handed whole to the window's thread held it
// a fifth of a second, destroyed there or indexed by the sale screens.
QCoro::Task<QList<QVariantMap>> figuresFraiches(QList<QVariantMap> lignes, QSet<QString> codes)
{
    co_return co_await calculerEnFond([lignes = std::move(lignes), codes = std::move(codes)]() mutable {
        QList<QVariantMap> r;
        for (const auto& l : std::as_const(lignes)) {
            if (!codes.contains(StockService::bcStr(l.value(QStringLiteral("barcode"))))) continue;
            QVariantMap f;
            for (const char* c : {"barcode", "qte", "pv", "pa", "produit", "status"})
                if (const auto it = l.constFind(QLatin1String(c)); it != l.constEnd()) f.insert(it.key(), it.value());
            r << f;
        }
        lignes = QList<QVariantMap>();
        return r;
    });
}
}

QCoro::Task<QList<QVariantMap>> MirrorService::lire(QString action, QString idm, QString idsuc, Fenetre fenetre)
{
    QList<QPair<QString, QString>> extra;
    if (fenetre) extra = champsDe("start_date", fenetre->first, "end_date", fenetre->second);
    auto o = co_await post(action, idm, idsuc, extra);
    if (!o || o->value(QStringLiteral("status")).toString() != QLatin1String("success") || !o->value(QStringLiteral("data")).isArray())
        co_return QList<QVariantMap>{};
    co_return co_await lignesDe(std::move(*o));
}

void MirrorService::upsertProduits(SqliteDb& db, const QList<QVariantMap>& lignes, const QString& idm, const QString& idsuc)
{
    // Updated in place by canonical barcode, so that the local id (which sales lines point at)
    // stays; each product written takes its opening balance from what the server sent of it, in
    // the same transaction.
    FusionLignes f(db, QStringLiteral("produits"));
    QList<StockService::FigureRecue> figures;
    for (const auto& l : lignes)
        if (auto r = upsertProduit(f, l, idm, idsuc)) figures << *r;
    StockService::poserReportsRecus(db, idsuc, idm, figures);
}

std::optional<StockService::FigureRecue> MirrorService::upsertProduit(FusionLignes& f, const QVariantMap& l, const QString& idm, const QString& idsuc)
{
    const QString bc = StockService::bcStr(l.value(QStringLiteral("barcode")));
    if (bc.isEmpty()) return std::nullopt;
    QVariantMap connues;
    for (const auto& c : colonnesProduitMiroir)
        if (l.contains(c) && !l.value(c).isNull()) connues.insert(c, l.value(c));
    const QVariantMap v = f.valeurs(connues, {}, {{"idm", idm}, {"id_suc", idsuc}, {"etat", QStringLiteral("ok")}, {"barcode", bc}});
    // By its key first: a product whose code changed elsewhere follows it, its rows with it.
    const QString cle = texteOuVide(l.value(QStringLiteral("iu")));
    const auto trouve = StockService::produitRecu(f.db(), f, idsuc, idm, cleMiroirVide(cle) ? QString() : cle, bc);
    const std::optional<FusionLignes::Trouvee> t =
        trouve ? std::optional<FusionLignes::Trouvee>(FusionLignes::Trouvee{trouve->first, trouve->second}) : std::nullopt;
    if (!t) {
        // A new product keeps the key it has everywhere.
        QVariantMap n = v;
        const QString iu = texteOuVide(l.value(QStringLiteral("iu")));
        if (!cleMiroirVide(iu) && iu != QLatin1String("null")) n.insert(QStringLiteral("iu"), iu);
        f.inserer(n);
    } else if (t->enAttente) {
        // A product changed here and not yet sent keeps its own figures, its stock with them.
        return std::nullopt;
    } else {
        f.mettreAJour(t->id, v);
        f.prendreCleDuServeur(t->id, texteOuVide(l.value(QStringLiteral("iu"))));
    }
    return StockService::FigureRecue{bc, StockService::baseRecue(l), StockService::numeroRecu(l)};
}

QCoro::Task<QList<QVariantMap>> MirrorService::importProduits(bool complet, TravailPour pour, QSet<QString> codes)
{
    const QString idm = pour.idm(), idsuc = pour.idsuc();
    // Held, not referred to: the download waits on the network and may outlive a reset.
    const std::shared_ptr<PreferencesStore> garde = PreferencesService::instance().partage();
    PreferencesStore& p = *garde;
    const QString curseur = p.texte(cleMaj(idm, idsuc));
    // By groups of products, each written with its opening balance in one short transaction: a
    // change cut by a kill is whole or absent, and the next download of the same rows (the cursor
    // only moves at the end) finds them by their barcode.
    constexpr qsizetype groupe = 100;
    const auto ecrire = [&](const QList<QVariantMap>& lignes) -> QCoro::Task<> {
        return EcritureParLots::surLaFenetre((lignes.size() + groupe - 1) / groupe, [&, lignes](qsizetype g) {
            upsertProduits(DatabaseService::instance().db(), lignes.mid(g * groupe, groupe), idm, idsuc);
        }, pour);
    };
    if (!complet) {
        auto o = co_await post(QStringLiteral("get_produits_depuis"), idm, idsuc, champsDe("depuis", curseur));
        if (!o || o->value(QStringLiteral("status")).toString() != QLatin1String("success") || !o->value(QStringLiteral("data")).isArray())
            co_return QList<QVariantMap>{};
        if (o->value(QStringLiteral("tronque")) == QJsonValue(true)) {
            auto complet = co_await importProduits(true, pour, std::move(codes));
            co_return complet;
        }
        const QString m = texteOuVide(o->value(QStringLiteral("maintenant")).toVariant());
        auto lignes = co_await lignesDe(std::move(*o));
        if (!lignes.isEmpty()) {
            co_await ecrire(lignes);
            journal(QStringLiteral("Mirror produits delta : %1 ligne(s) modifiée(s)").arg(lignes.size()));
        }
        pour.verifier(TravailPour::Point::Preference);
        if (!m.isEmpty()) p.setString(cleMaj(idm, idsuc), m);
        co_return co_await figuresFraiches(std::move(lignes), std::move(codes));
    }
    auto o = co_await post(QStringLiteral("get_produits"), idm, idsuc);
    if (!o || o->value(QStringLiteral("status")).toString() != QLatin1String("success") || !o->value(QStringLiteral("data")).isArray())
        co_return QList<QVariantMap>{};
    const QString m = texteOuVide(o->value(QStringLiteral("maintenant")).toVariant());
    auto lignes = co_await lignesDe(std::move(*o));
    if (!lignes.isEmpty()) co_await ecrire(lignes);
    // In a worker, with one replacement of the file: it waits for the disk.
    const qint64 fin = Horloge::msDepuisEpoque();
    // Not once the user signed out or left the branch: the sign-out removed both, and the next
    // copy of that merchant and branch is then a whole one again.
    co_await changerPreferencesEnFond(garde, [cles = QStringList{cleMaj(idm, idsuc), cleComplet(idm, idsuc)}, m, fin, pour](PreferencesStore& s) {
        return pour.siToujours([&] { return (m.isEmpty() || s.setString(cles.at(0), m)) && s.setInt(cles.at(1), fin); });
    });
    pour.verifier(TravailPour::Point::Lot);
    journal(QStringLiteral("Mirror produits complet : %1 ligne(s)").arg(lignes.size()));
    co_return co_await figuresFraiches(std::move(lignes), std::move(codes));
}

QCoro::Task<> MirrorService::mirrorTable(QString action, QString table, TravailPour pour, Fenetre fenetre, QString cleImposee)
{
    const QString idm = pour.idm(), idsuc = pour.idsuc();
    auto lignes = co_await lire(action, idm, idsuc, fenetre);
    if (lignes.isEmpty()) co_return;
    SqliteDb& db = DatabaseService::instance().db();
    FusionLignes f(db, table);
    if (!f.existe()) co_return;
    const bool aSuc = f.aColonne(QStringLiteral("id_suc"));
    QString cle = !cleImposee.isEmpty() && f.aColonne(cleImposee) ? cleImposee
                  : f.aColonne(QStringLiteral("iu"))                ? QStringLiteral("iu")
                  : f.aColonne(QStringLiteral("code"))              ? QStringLiteral("code")
                                                                    : QString();
    const auto ligne = [&](const QVariantMap& l) {
            QVariantMap imposer{{"idm", idm}};
            if (aSuc) imposer.insert(QStringLiteral("id_suc"), idsuc);
            if (f.drapeau()) imposer.insert(*f.drapeau(), QStringLiteral("ok"));
            const QVariant idServeur = l.value(QStringLiteral("id"));
            const QString enLigne = texteOuVide(l.value(QStringLiteral("id_enligne")));
            if (!idServeur.isNull() && f.aColonne(QStringLiteral("id_enligne")) && (enLigne.isEmpty() || enLigne == QLatin1String("0")))
                imposer.insert(QStringLiteral("id_enligne"), idServeur);
            const QVariantMap v = f.valeurs(l, {"id", "id_local"}, imposer);
            if (cle.isEmpty()) {
                f.inserer(v);
                return;
            }
            const QString k = texteOuVide(l.value(cle));
            if (cleMiroirVide(k)) return;
            QList<QPair<QString, QVariant>> conditions{{cle, k}, {"idm", idm}};
            if (aSuc) conditions.append({QStringLiteral("id_suc"), idsuc});
            f.fusionner(conditions, v);
    };
    if (cle.isEmpty()) {
        // A refill without keys is one transaction (emptied and refilled together); it keeps the
        // rows that still wait for their own upload.
        DatabaseService::instance().transaction([&](Transaction&) {
            pour.verifier();
            if (aSuc)
                f.supprimerSaufEnAttente(QStringLiteral("idm = ? AND id_suc = ?"), {idm, idsuc});
            else
                f.supprimerSaufEnAttente(QStringLiteral("idm = ?"), {idm});
            for (const auto& l : lignes) ligne(l);
        });
        co_return;
    }
    // Rows by their key, so that a merge cut between two batches is completed by the next one.
    co_await EcritureParLots::surLaFenetre(lignes.size(), [&](qsizetype i) { ligne(lignes.at(i)); }, pour);
    libererEnFond(std::move(lignes));
}

// Rows keyed by `iu`. The journals are matched on the branch and the canonical barcode too,
// keep only their own columns, and never take an opening balance.
QCoro::Task<> MirrorService::fusionnerParIu(QString action, QString table, TravailPour pour, Fenetre fenetre, bool journal)
{
    const QString idm = pour.idm(), idsuc = pour.idsuc();
    auto lignes = co_await lire(action, idm, idsuc, fenetre);
    if (lignes.isEmpty()) co_return;
    FusionLignes f(DatabaseService::instance().db(), table);
    if (!f.existe()) co_return;
    if (!journal) {
        // Rows by their key, in batches with the event loop turning between two: a merge cut
        // between two batches is completed by the next one.
        co_await EcritureParLots::surLaFenetre(lignes.size(), [&](qsizetype i) {
            const QVariantMap& l = lignes.at(i);
            const QString k = texteOuVide(l.value(QStringLiteral("iu")));
            if (cleMiroirVide(k)) return;
            f.fusionner({{"iu", k}, {"idm", idm}}, f.valeurs(l, {"id", "sync"}, {{"idm", idm}, {"etat", QStringLiteral("ok")}}));
        }, pour);
        libererEnFond(std::move(lignes));
        co_return;
    }
    // The journals by groups of rows, each group weighed against the products' opening balances
    // and followed by the stock of the products it touched, in one short transaction.
    constexpr qsizetype groupe = 50;
    StockService::LignesRecues recues(DatabaseService::instance().db(), idsuc, idm);
    co_await EcritureParLots::surLaFenetre((lignes.size() + groupe - 1) / groupe, [&](qsizetype g) {
        for (qsizetype i = g * groupe; i < std::min(lignes.size(), (g + 1) * groupe); ++i) {
            const QVariantMap& l = lignes.at(i);
            const QString k = texteOuVide(l.value(QStringLiteral("iu")));
            if (cleMiroirVide(k) || texteOuVide(l.value(QStringLiteral("operation"))) == StockService::operationReportInitial()) continue;
            const QString bc = StockService::bcStr(l.value(QStringLiteral("barcode")));
            const QVariantMap v =
                f.valeurs(l, champsNonCopiesJournal, {{"idm", idm}, {"id_suc", idsuc}, {"etat", QStringLiteral("ok")}, {"barcode", bc}});
            recues.fusionner(f, {{"iu", k}, {"idm", idm}, {"id_suc", idsuc}}, v, bc, StockService::numeroDEtatRecu(l),
                             StockService::etatsAnterieursRecus(l));
        }
        recues.terminer();
    }, pour);
    // Freed in a worker: a hundred thousand rows took the window's thread tens of milliseconds.
    libererEnFond(std::move(lignes));
}

QCoro::Task<> MirrorService::importSilencieux()
{
    // One merge of the server's products at a time: the products' refresh runs the same merge.
    if (_importEnCours || _deltaEnCours) co_return;
    _importEnCours = true;
    struct Fin {
        bool& f;
        ~Fin() { f = false; }
    } fin{_importEnCours};
    try {
        const std::shared_ptr<PreferencesStore> garde = PreferencesService::instance().partage();
        PreferencesStore& p = *garde;
        if (p.texte(QStringLiteral("internet_only"), QStringLiteral("non")) != QLatin1String("oui")) co_return;
        const TravailPour pour = TravailPour::courant(p);
        const QString idm = pour.idm();
        const QString idsuc = pour.idsuc();
        if (idm.isEmpty()) co_return;
        const qint64 maintenant = Horloge::msDepuisEpoque();
        if (maintenant - p.getInt(QStringLiteral("mirror_last_ms")).value_or(0) < 900'000) co_return;
        const QPair<QString, QString> fenetre = debutFenetre();
        co_await DatabaseService::instance().database();
        try {
            const bool delta = !p.texte(cleMaj(idm, idsuc)).isEmpty() && maintenant - p.getInt(cleComplet(idm, idsuc)).value_or(0) <= 86'400'000;
            co_await importProduits(!delta, pour, {});
        } catch (const std::exception& e) {
            journal(QStringLiteral("Mirror produits: ") + QString::fromUtf8(e.what()));
        }
        auto table = [&](QString nom, std::function<QCoro::Task<>()> etape) -> QCoro::Task<> {
            try {
                co_await etape();
            } catch (const std::exception& e) {
                journal(QStringLiteral("Mirror ") + nom + QStringLiteral(": ") + QString::fromUtf8(e.what()));
            }
        };
        co_await table(QStringLiteral("ventes"), [&]() { return fusionnerParIu(QStringLiteral("get_ventes"), QStringLiteral("ventes"), pour, fenetre, true); });
        co_await table(QStringLiteral("entre_sorties"),
                       [&]() { return fusionnerParIu(QStringLiteral("get_entrees"), QStringLiteral("entre_sorties"), pour, fenetre, true); });
        co_await table(QStringLiteral("clients"), [&]() { return fusionnerParIu(QStringLiteral("get_clients"), QStringLiteral("clients"), pour, std::nullopt, false); });
        co_await table(QStringLiteral("depenses"), [&]() { return fusionnerParIu(QStringLiteral("get_depenses"), QStringLiteral("depenses"), pour, fenetre, false); });
        co_await table(QStringLiteral("journaliers"),
                       [&]() { return fusionnerParIu(QStringLiteral("get_journaliers"), QStringLiteral("journaliers"), pour, fenetre, false); });
        for (const TableMiroir& t : tablesDuSecteur(p.texte(QStringLiteral("secteur")).trimmed().toUpper())) {
            const QString nom = QString::fromLatin1(t.table);
            co_await table(nom, [&]() {
                return mirrorTable(QString::fromLatin1(t.action), nom, pour, t.fenetre ? Fenetre(fenetre) : std::nullopt,
                                   t.cle ? QString::fromLatin1(t.cle) : QString());
            });
        }
        pour.verifier(TravailPour::Point::Preference);
        p.setInt(QStringLiteral("mirror_last_ms"), maintenant);
        journal(QStringLiteral("Mirror local: OK"));
    } catch (const TravailCoupe&) {
        // The user signed out or left the branch: the copy of what was left ends here.
        journal(QStringLiteral("Mirror local : interrompu (changement de compte ou de succursale)"));
    } catch (const std::exception& e) {
        journal(QStringLiteral("MirrorService: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<QList<QVariantMap>> MirrorService::importProduitsDelta(bool force, QSet<QString> codes)
{
    if (_deltaEnCours || _importEnCours) co_return QList<QVariantMap>{};
    _deltaEnCours = true;
    struct Fin {
        bool& f;
        ~Fin() { f = false; }
    } fin{_deltaEnCours};
    try {
        const std::shared_ptr<PreferencesStore> garde = PreferencesService::instance().partage();
        PreferencesStore& p = *garde;
        if (p.texte(QStringLiteral("internet_only"), QStringLiteral("non")) != QLatin1String("oui")) co_return QList<QVariantMap>{};
        const TravailPour pour = TravailPour::courant(p);
        const QString idm = pour.idm();
        const QString idsuc = pour.idsuc();
        if (idm.isEmpty()) co_return QList<QVariantMap>{};
        // The last refresh was another sign-in's.
        if (_numeroSession != pour.numero()) {
            _dernierDelta.reset();
            _numeroSession = pour.numero();
        }
        if (!force && _dernierDelta && _dernierDelta->msecsTo(Horloge::maintenant()) < 15'000) co_return QList<QVariantMap>{};
        _dernierDelta = Horloge::maintenant();
        co_await DatabaseService::instance().database();
        co_return co_await importProduits(p.texte(cleMaj(idm, idsuc)).isEmpty(), pour, std::move(codes));
    } catch (const TravailCoupe&) {
        co_return QList<QVariantMap>{};
    } catch (const std::exception& e) {
        journal(QStringLiteral("Mirror delta produits: ") + QString::fromUtf8(e.what()));
        co_return QList<QVariantMap>{};
    }
}
}
