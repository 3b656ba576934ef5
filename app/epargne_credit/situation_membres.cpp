#include "epargne_credit/situation_membres.h"
#include "produits_financiers/catalogue_produits.h"
#include "epargne_credit/operations_screen_state.h"
#include "epargne_credit/rapport_caisse_epargne.h"
#include "epargne_credit/rapports_epargne.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/texte_valeur.h"
#include <QElapsedTimer>
#include <QLocale>

namespace zolt::situation_membres {

namespace {
const QStringList clesNumeriques{"montant_cotisation", "total_depot", "total_retrait", "total_octroi", "total_rembours", "taux", "solde"};
const QList<QPair<const char*, const char*>> clesTotaux{{"totalDepot", "total_depot"},
                                                         {"totalRetrait", "total_retrait"},
                                                         {"totalOctroi", "total_octroi"},
                                                         {"totalRembours", "total_rembours"},
                                                         {"totalSolde", "solde"},
                                                         {"totalCotisation", "montant_cotisation"},
                                                         {"totalResteApresRetrait", "reste_apres_retrait"},
                                                         {"totalResteTotal", "reste_total"},
                                                         {"totalValeurTaux", "valeur_taux"},
                                                         {"totalCreditTotal", "total_credit"},
                                                         {"totalSoldeCalcule", "solde_calcule"}};
double valeur(const QVariantMap& l, const char* c) { return _apiNum(l.value(QLatin1String(c))); }
}

bool epargne(const QString& type) { return type == QStringLiteral("Épargne"); }

QCoro::Task<Resultat> _fetchReportData(QString type, QString devise, QString produitIu, QString idm, QString idsuc, bool enLigne)
{
    if (!enLigne) co_return assembler(type, devise, produitIu, idm, idsuc, nullptr);
    const ChampsFormulaire champs = champsDe("action", QStringLiteral("get_rapport_recouvrement"), "type", epargne(type) ? QStringLiteral("epargne") : QStringLiteral("credit"),
                                             "devise", devise, "iu_produit", produitIu, "idm", idm, "id_suc", idsuc);
    const QVariantMap reponse = co_await apiEpargnePost(champs, 30);
    co_return assembler(type, devise, produitIu, idm, idsuc, &reponse);
}

Resultat assembler(const QString& type, const QString& devise, const QString& produitIu, const QString& idm, const QString& idsuc,
                   const QVariantMap* reponse)
{
    QElapsedTimer chrono;
    chrono.start();
    journal(QStringLiteral("Début chargement données..."));
    Resultat r;
    r.produitIu = produitIu;
    const bool savings = epargne(type);
    double cotisation = 0;
    // Repayments are counted under both spellings the device has written.
    const QString rembours = QStringLiteral("'rembours','remboursement'");
    if (reponse) {
        const QVariant produit = reponse->value(QStringLiteral("produit"));
        if (savings && produit.typeId() == QMetaType::QVariantMap) {
            r.isCotisation = texteOuVide(produit.toMap().value(QStringLiteral("categorie"))) == QLatin1String("COTISATION FERMEE");
            cotisation = _apiNum(produit.toMap().value(QStringLiteral("montant_cotisation")));
        }
        const QVariant membres = reponse->value(QStringLiteral("membres"));
        if (membres.isValid() && !membres.isNull() && membres.typeId() != QMetaType::QVariantList) throw std::runtime_error("Réponse invalide");
        for (const QVariant& v : membres.toList()) {
            if (v.typeId() != QMetaType::QVariantMap) throw std::runtime_error("Réponse invalide");
            QVariantMap l = v.toMap();
            for (const QString& c : clesNumeriques)
                if (l.contains(c)) l.insert(c, _apiNum(l.value(c)));
            r.membres << l;
        }
    } else {
        auto& db = DatabaseService::instance();
        // Each member's rows are summed on the operations' member index, which carries the
        // summed columns.
        const bool unProduit = !produitIu.isEmpty();
        if (savings && unProduit) {
            const Lignes p = db.rawQuery(QStringLiteral("SELECT categorie, montant_cotisation FROM produit_epargne WHERE iu = ?"), {produitIu});
            if (!p.isEmpty()) {
                r.isCotisation = texteOuVide(p.first().value(QStringLiteral("categorie"))) == QLatin1String("COTISATION FERMEE");
                cotisation = p.first().value(QStringLiteral("montant_cotisation")).toDouble();
            }
        }
        const QString filtreProduit = unProduit ? QStringLiteral(" AND o.iu_produit = ?") : QString();
        QVariantList args;
        QString sql;
        if (savings) {
            if (unProduit) args << cotisation;
            sql = QStringLiteral("SELECT m.iu, m.nom, m.postnom, m.prenom, m.civilite, m.telephone, %1 AS montant_cotisation, "
                                 "COALESCE(SUM(CASE WHEN o.operation = 'depot' THEN o.montant END), 0) AS total_depot, "
                                 "COALESCE(SUM(CASE WHEN o.operation = 'retrait' THEN o.montant END), 0) AS total_retrait, "
                                 "COALESCE(SUM(CASE WHEN o.operation = 'depot' THEN o.montant WHEN o.operation = 'retrait' THEN -o.montant END), 0) AS solde "
                                 "FROM membres_epargne m LEFT JOIN operations o ON o.iu_membre = m.iu AND o.devise = ? AND IFNULL(o.status, '') <> '1'%2 "
                                 "WHERE m.idm = ? AND m.id_suc = ? AND IFNULL(m.status, '') <> '1' GROUP BY m.iu ORDER BY m.nom")
                      .arg(unProduit ? QStringLiteral("?") : QStringLiteral("0"), filtreProduit);
        } else {
            sql = QStringLiteral("SELECT m.iu, m.nom, m.postnom, m.prenom, m.civilite, m.telephone, COALESCE(p.taux, 0) AS taux, "
                                 "COALESCE(SUM(CASE WHEN o.operation = 'octroi' THEN o.montant END), 0) AS total_octroi, "
                                 "COALESCE(SUM(CASE WHEN o.operation IN (%3) THEN o.montant END), 0) AS total_rembours, "
                                 "COALESCE(SUM(CASE WHEN o.operation = 'octroi' THEN o.montant WHEN o.operation IN (%3) THEN -o.montant END), 0) AS solde "
                                 "FROM membres_epargne m LEFT JOIN operations o ON o.iu_membre = m.iu AND o.devise = ? AND IFNULL(o.status, '') <> '1'%2 "
                                 "LEFT JOIN produit_credit p ON p.iu = o.iu_produit "
                                 "WHERE m.idm = ? AND m.id_suc = ? AND IFNULL(m.status, '') <> '1' GROUP BY m.iu ORDER BY m.nom")
                      .arg(filtreProduit, rembours);
        }
        args << devise;
        if (unProduit) args << produitIu;
        args << idm << idsuc;
        r.membres = db.rawQuery(sql, args);
    }
    // Derived columns and totals.
    for (const auto& [cle, _] : clesTotaux) r.totaux.insert(QLatin1String(cle), 0.0);
    const bool unProduit = !produitIu.isEmpty();
    for (auto& l : r.membres) {
        if (savings && unProduit && r.isCotisation) {
            l.insert(QStringLiteral("reste_apres_retrait"), cotisation - valeur(l, "total_retrait"));
            l.insert(QStringLiteral("reste_total"), cotisation - valeur(l, "total_depot"));
        }
        if (!savings && unProduit) {
            const double vt = valeur(l, "taux") / 100 * valeur(l, "total_octroi");
            l.insert(QStringLiteral("valeur_taux"), vt);
            l.insert(QStringLiteral("total_credit"), valeur(l, "total_octroi") + vt);
            l.insert(QStringLiteral("solde_calcule"), valeur(l, "total_octroi") + vt - valeur(l, "total_rembours"));
        }
        const QStringList comptes = savings ? (unProduit ? QStringList{"totalDepot", "totalRetrait", "totalSolde", "totalCotisation", "totalResteApresRetrait", "totalResteTotal"}
                                                         : QStringList{"totalDepot", "totalRetrait", "totalSolde"})
                                            : (unProduit ? QStringList{"totalOctroi", "totalRembours", "totalSolde", "totalValeurTaux", "totalCreditTotal", "totalSoldeCalcule"}
                                                         : QStringList{"totalOctroi", "totalRembours", "totalSolde"});
        for (const auto& [cle, colonne] : clesTotaux)
            if (comptes.contains(QLatin1String(cle))) r.totaux[QLatin1String(cle)] += valeur(l, colonne);
    }
    journal(QStringLiteral("Chargement terminé en %1ms").arg(chrono.elapsed()));
    journal(QStringLiteral("Nombre de membres: %1").arg(r.membres.size()));
    return r;
}

QString libelle(const QString& type, const QString& secteur)
{
    return epargne(type) && secteur == QLatin1String("ONG") ? QStringLiteral("Cotisation") : type;
}

QString titre(const QString& libelle, const QString& devise, const QString* produit)
{
    return QStringLiteral("Rapport ") + libelle + QStringLiteral(" - ") + devise + (produit ? QStringLiteral(" - ") + *produit : QStringLiteral(" - Tous produits"));
}

QString nomFichier(const QString& type, const QString& devise, const QString* produit)
{
    QString suite = produit && !produit->isEmpty() ? QStringLiteral("_") + QString(*produit).replace(QLatin1Char(' '), QLatin1Char('_')) : QStringLiteral("_tous");
    return caisse_epargne::nomFichierSur(QStringLiteral("recouvrement_") + type.toLower() + QLatin1Char('_') + devise + suite) + QStringLiteral(".pdf");
}

QByteArray pdf(const Resultat& r, const QString& type, const QString& libelleType, const QString& devise, const QString* produit, const QString& entreprise,
               const QString& adresse, const QString& telephone)
{
    DocumentPdf doc = caisse_epargne::documentPaysage();
    caisse_epargne::enteteSociete(doc, entreprise, adresse, telephone);
    doc.texte(QStringLiteral("SITUATION - ") + libelleType, {16, true});
    doc.texte(QStringLiteral("Devise: ") + devise, {12});
    doc.texte(produit && !produit->isEmpty() ? *produit : QStringLiteral("Tous les produits / Catégories"), {12});
    doc.texte(QStringLiteral("Date: ") + Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm")), {10});
    doc.separateur(0.5, 2);

    const bool savings = epargne(type), unProduit = !r.produitIu.isEmpty();
    QList<QPair<QString, QString>> colonnes;   // heading, row key
    QStringList totaux;
    if (savings && unProduit && r.isCotisation) {
        colonnes = {{"Montant Cotisation", "montant_cotisation"}, {"Total Dépôt", "total_depot"}, {"Total Retrait", "total_retrait"},
                    {"Reste après Retrait", "reste_apres_retrait"}, {"Reste Total", "reste_total"}};
        totaux = {"totalCotisation", "totalDepot", "totalRetrait", "totalResteApresRetrait", "totalResteTotal"};
    } else if (savings) {
        colonnes = {{"Total Dépôt", "total_depot"}, {"Total Retrait", "total_retrait"}, {"Solde", "solde"}};
        totaux = {"totalDepot", "totalRetrait", "totalSolde"};
    } else if (!unProduit) {
        colonnes = {{"Total Octroi", "total_octroi"}, {"Taux %", "taux"}, {"Total Rembours", "total_rembours"}, {"Solde", "solde"}};
        totaux = {"totalOctroi", "", "totalRembours", "totalSolde"};
    } else {
        colonnes = {{"Total Octroi", "total_octroi"}, {"Valeur Taux", "valeur_taux"}, {"Total Crédit", "total_credit"}, {"Total Rembours", "total_rembours"},
                    {"Solde", "solde_calcule"}};
        totaux = {"totalOctroi", "totalValeurTaux", "totalCreditTotal", "totalRembours", "totalSoldeCalcule"};
    }
    const QLocale fr(QLocale::French);
    const auto entier = [&fr](double v) { return fr.toString(v, 'f', 0); };
    const double largeur = FormatPdf::points(841.89, 595.28, 20).zoneUtile().width();
    const double part = (largeur - 80) / (5 + 1.5 * colonnes.size());
    TableauPdf t = caisse_epargne::tableauGrille(9, 8);
    t.colonnes << ColonneTableau{QStringLiteral("N°"), 30 / part, Qt::AlignLeft} << ColonneTableau{QStringLiteral("Nom complet"), 3, Qt::AlignLeft}
               << ColonneTableau{QStringLiteral("Téléphone"), 2, Qt::AlignLeft} << ColonneTableau{QStringLiteral("Civilité"), 50 / part, Qt::AlignLeft};
    for (const auto& [titreColonne, _] : colonnes) t.colonnes << ColonneTableau{titreColonne, 1.5, Qt::AlignRight};
    for (int i = 0; i < r.membres.size(); ++i) {
        const QVariantMap& m = r.membres[i];
        QStringList ligne{QString::number(i + 1),
                          (texteOuVide(m.value(QStringLiteral("nom"))) + QLatin1Char(' ') + texteOuVide(m.value(QStringLiteral("postnom"))) + QLatin1Char(' ') +
                           texteOuVide(m.value(QStringLiteral("prenom"))))
                              .trimmed(),
                          texteOuVide(m.value(QStringLiteral("telephone"))), texteOuVide(m.value(QStringLiteral("civilite")))};
        for (const auto& [_, cle] : colonnes) {
            const double v = _apiNum(m.value(cle));
            ligne << (cle == QLatin1String("taux") ? CatalogueProduitsScreen::nombre(v) + QLatin1Char('%') : entier(v));
        }
        t.lignes << ligne;
    }
    QStringList derniere{QStringLiteral("TOTAUX"), QString(), QString(), QString()};
    for (const QString& cle : totaux) derniere << (cle.isEmpty() ? QString() : entier(r.totaux.value(cle)));
    t.stylesLignes.insert(int(t.lignes.size()), StyleRangee{QColor(), true, QColor(), 9});
    t.lignes << derniere;
    doc.tableau(t);
    return doc.construire(QStringLiteral("Situation des membres"));
}
}
