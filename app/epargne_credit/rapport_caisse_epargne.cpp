#include "epargne_credit/rapport_caisse_epargne.h"
#include "epargne_credit/operations_screen_state.h"
#include "epargne_credit/rapports_epargne.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/texte_valeur.h"
#include <algorithm>

namespace zolt::caisse_epargne {

namespace {
const FormatPdf formatPaysage = FormatPdf::points(841.89, 595.28, 20);
const QStringList operationsCaisse{QStringLiteral("depot"), QStringLiteral("rembours"), QStringLiteral("remboursement"), QStringLiteral("retrait"),
                                   QStringLiteral("octroi")};

// The conditions every table of the report shares, and their values.
struct Conditions {
    QString sql;
    QVariantList args;
};
Conditions conditionsRapport(const Filtres& f, const QString& colonneUtilisateur, const QString& utilisateur)
{
    Conditions c{QStringLiteral("idm = ? AND id_suc = ? AND date_operation BETWEEN ? AND ?"), {f.idm, f.idsuc, f.debut, f.fin}};
    if (!f.tous()) {
        c.sql += QStringLiteral(" AND %1 = ?").arg(colonneUtilisateur);
        c.args << utilisateur;
    }
    if (f.mode != QLatin1String("Tous")) {
        c.sql += QStringLiteral(" AND mode_paiement = ?");
        c.args << f.mode;
    }
    return c;
}

QString champTexte(const QVariantMap& l, const char* c) { return texteOuVide(l.value(QLatin1String(c))); }

// Puts the amount in the row's currency column (the default currency when it has none).
void repartir(QVariantMap& ligne, const QVariantMap& source, bool entree, const Filtres& f, const QStringList& devises)
{
    const QVariant d = source.value(QStringLiteral("devise"));
    const QString devise = d.isNull() || !d.isValid() ? f.deviseDefaut : d.toString();
    const double montant = _apiNum(source.value(QStringLiteral("montant")));
    for (const QString& c : devises) {
        const bool ici = c == devise;
        ligne.insert(QStringLiteral("entree_") + c, ici && entree ? montant : 0.0);
        ligne.insert(QStringLiteral("sortie_") + c, ici && !entree ? montant : 0.0);
    }
}
}

bool operationDeCaisse(const QString& operation) { return operationsCaisse.contains(operation); }

bool estEntree(const QString& operation)
{
    return operation == QLatin1String("depot") || operation == QLatin1String("rembours") || operation == QLatin1String("remboursement");
}

QString _formatOperationLibelle(const QString& operation, const QString& type, const QString& secteur)
{
    const bool ong = secteur == QLatin1String("ONG");
    const bool epargne = type == QLatin1String("Epargne");
    if (operation == QLatin1String("depot")) return epargne ? (ong ? QStringLiteral("Dépôt Cotisation") : QStringLiteral("Dépôt Épargne")) : QStringLiteral("Dépôt");
    if (operation == QLatin1String("retrait"))
        return epargne ? (ong ? QStringLiteral("Retrait Cotisation") : QStringLiteral("Retrait Épargne")) : QStringLiteral("Retrait");
    if (operation == QLatin1String("octroi")) return QStringLiteral("Octroi de crédit");
    if (operation == QLatin1String("rembours") || operation == QLatin1String("remboursement")) return QStringLiteral("Remboursement de crédit");
    return operation;
}

QMap<QString, QMap<QString, double>> _calculateTotals(const Lignes& lignes, const QStringList& devises, const QMap<QString, double>& soldes)
{
    QMap<QString, QMap<QString, double>> t;
    for (const QString& c : devises) {
        double entree = 0, sortie = 0;
        const QString cleEntree = QStringLiteral("entree_") + c, cleSortie = QStringLiteral("sortie_") + c;
        for (const auto& l : lignes) {
            entree += l.value(cleEntree).toDouble();
            sortie += l.value(cleSortie).toDouble();
        }
        t.insert(c, {{QStringLiteral("entree"), entree}, {QStringLiteral("sortie"), sortie}, {QStringLiteral("solde"), entree - sortie + soldes.value(c)}});
    }
    return t;
}

double _calculateCurrentBalance(const Lignes& lignes, int position, const QString& devise, const QMap<QString, double>& soldes)
{
    double s = soldes.value(devise);
    for (int i = 0; i <= position && i < lignes.size(); ++i)
        s += lignes[i].value(QStringLiteral("entree_") + devise).toDouble() - lignes[i].value(QStringLiteral("sortie_") + devise).toDouble();
    return s;
}

QString nomUtilisateur(const QString& email)
{
    const Lignes l = DatabaseService::instance().rawQuery(QStringLiteral("SELECT nom FROM login WHERE email = ? LIMIT 1"), {email});
    if (l.isEmpty() || l.first().value(QStringLiteral("nom")).isNull()) return email;
    return l.first().value(QStringLiteral("nom")).toString();
}

QCoro::Task<Donnees> charger(Filtres f)
{
    QVariantMap reponse;
    if (f.enLigne) {
        const ChampsFormulaire champs = champsDe("action", QStringLiteral("get_rapport_tresorerie"), "idm", f.idm, "id_suc", f.idsuc, "date_debut", f.debut,
                                                 "date_fin", f.fin, "id_user", f.tous() ? QString() : f.utilisateur, "mode_paiement", f.mode);
        reponse = co_await apiEpargnePost(champs, 30);
    }
    co_return assembler(f, reponse);
}

Donnees assembler(const Filtres& f, const QVariantMap& reponse)
{
    Donnees d;
    Lignes operations, depenses;
    auto& db = DatabaseService::instance();
    if (f.enLigne) {
        for (const auto& l : OperationsScreenState::_apiListe(reponse.value(QStringLiteral("operations"))))
            if (operationDeCaisse(champTexte(l, "operation"))) operations << l;
        depenses = OperationsScreenState::_apiListe(reponse.value(QStringLiteral("depenses")));
    } else {
        // Only the columns the report shows, the period read on the operations' day index.
        const Conditions co = conditionsRapport(f, QStringLiteral("id_user"), f.utilisateur);
        operations = db.rawQuery(QStringLiteral("SELECT operation, type, depose_par, date_operation, mode_paiement, devise, montant FROM operations WHERE %1 "
                                                "AND IFNULL(status, '') <> '1' AND operation IN ('depot','rembours','remboursement','retrait','octroi') "
                                                "ORDER BY date_operation")
                                     .arg(co.sql),
                                 co.args);
        const Conditions cd = conditionsRapport(f, QStringLiteral("user"), f.tous() ? QString() : nomUtilisateur(f.utilisateur));
        depenses = db.rawQuery(QStringLiteral("SELECT motif, categorie, beneficiaire, date_operation, mode_paiement, devise, montant FROM depenses WHERE %1 "
                                              "AND IFNULL(status, '') <> '1' ORDER BY date_operation")
                                   .arg(cd.sql),
                               cd.args);
    }

    // Currencies: the default first, then in order of first appearance.
    d.devises << f.deviseDefaut;
    const auto ajouterDevise = [&d](const QVariant& v) {
        const QString t = texteOuVide(v);
        if (!t.isEmpty() && !d.devises.contains(t)) d.devises << t;
    };
    if (f.enLigne) {
        for (const auto& l : OperationsScreenState::_apiListe(reponse.value(QStringLiteral("devises_operations")))) ajouterDevise(l.value(QStringLiteral("devise")));
        for (const auto& l : OperationsScreenState::_apiListe(reponse.value(QStringLiteral("devises_depenses")))) ajouterDevise(l.value(QStringLiteral("devise")));
    }
    for (const auto& l : operations) ajouterDevise(l.value(QStringLiteral("devise")));
    for (const auto& l : depenses) ajouterDevise(l.value(QStringLiteral("devise")));
    journal(QStringLiteral("Devises récupérées : ") + d.devises.join(QStringLiteral(", ")));

    // Opening balances: the records dated inside the period.
    if (f.enLigne) {
        for (const auto& l : OperationsScreenState::_apiListe(reponse.value(QStringLiteral("soldes_initiaux")))) {
            const QString devise = champTexte(l, "devise");
            if (!devise.isEmpty()) d.soldesInitiaux.insert(devise, _apiNum(l.value(QStringLiteral("solde_initial"))));
        }
    } else {
        try {
            Conditions cs = conditionsRapport(f, QStringLiteral("caisse"), f.utilisateur);
            for (const auto& l : db.rawQuery(QStringLiteral("SELECT devise, SUM(montant) AS total FROM solde_caisse WHERE %1 AND status = '0' GROUP BY devise").arg(cs.sql),
                                             cs.args))
                if (!l.value(QStringLiteral("devise")).isNull()) d.soldesInitiaux.insert(champTexte(l, "devise"), l.value(QStringLiteral("total")).toDouble());
        } catch (const std::exception& e) {
            journal(QStringLiteral("Erreur lors de la récupération des soldes initiaux: ") + QString::fromUtf8(e.what()));
        }
    }

    Lignes lignes;
    if (!d.soldesInitiaux.isEmpty()) {
        QVariantMap ouverture{{"type", "solde_initial"}, {"libelle", "SOLDE INITIAL"}, {"client", ""}};
        for (const QString& c : d.devises) {
            ouverture.insert(QStringLiteral("entree_") + c, 0.0);
            ouverture.insert(QStringLiteral("sortie_") + c, 0.0);
            ouverture.insert(QStringLiteral("solde_initial_") + c, d.soldesInitiaux.value(c));
        }
        lignes << ouverture;
    }
    for (const auto& o : operations) {
        const QString op = champTexte(o, "operation");
        QVariantMap l{{"type", op},
                      {"libelle", _formatOperationLibelle(op, champTexte(o, "type"), f.secteur)},
                      {"client", champTexte(o, "depose_par")},
                      {"date_operation", champTexte(o, "date_operation")},
                      {"mode_paiement", champTexte(o, "mode_paiement")}};
        repartir(l, o, estEntree(op), f, d.devises);
        lignes << l;
    }
    for (const auto& e : depenses) {
        const QString motif = champTexte(e, "motif"), categorie = champTexte(e, "categorie");
        QVariantMap l{{"type", "depense"},
                      {"libelle", !motif.isEmpty() ? motif : categorie.isEmpty() ? QStringLiteral("Dépense ") : QStringLiteral("Dépense - ") + categorie},
                      {"client", champTexte(e, "beneficiaire")},
                      {"date_operation", champTexte(e, "date_operation")},
                      {"mode_paiement", champTexte(e, "mode_paiement")}};
        repartir(l, e, false, f, d.devises);
        lignes << l;
    }
    // The opening row has no date and so stays first. The dates are read once, then the rows
    // put in their order: a year's report sorts a hundred thousand rows and more.
    {
        QList<std::pair<QString, qsizetype>> ordre;
        ordre.reserve(lignes.size());
        for (qsizetype i = 0; i < lignes.size(); ++i) ordre.append({texteOuVide(lignes[i].value(QStringLiteral("date_operation"))), i});
        std::stable_sort(ordre.begin(), ordre.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        Lignes triees;
        triees.reserve(lignes.size());
        for (const auto& [date, i] : ordre) triees.append(std::move(lignes[i]));
        lignes = std::move(triees);
    }
    journal(QStringLiteral("Nombre total d'opérations récupérées : %1").arg(lignes.size()));
    d.lignes = lignes;
    d.totaux = _calculateTotals(lignes, d.devises, d.soldesInitiaux);
    return d;
}

QByteArray pdf(const Filtres& f, const Donnees& d, const QString& entreprise, const QString& adresse, const QString& telephone, const QString& caissier)
{
    DocumentPdf doc = documentPaysage();
    enteteSociete(doc, entreprise, adresse, telephone);
    doc.texte(QStringLiteral("Rapport de Trésorerie"), {16});
    doc.espace(5);
    doc.ligne(QStringLiteral("Période: ") + f.debut + QStringLiteral(" - ") + f.fin, QStringLiteral("Caissier: ") + caissier);
    if (!f.mode.isEmpty() && f.mode != QLatin1String("Tous")) doc.texte(QStringLiteral("Mode de paiement : ") + f.mode, {12});
    doc.separateur(0.5, 0);
    doc.espace(10);

    // Widths: the number column 30 points, two shares for the texts, 1.5 for each amount.
    const double largeur = formatPaysage.zoneUtile().width();
    const double part = (largeur - 30) / (4 + 1.5 * 3 * d.devises.size());
    TableauPdf t = tableauGrille(10, 10);
    t.colonnes << ColonneTableau{QStringLiteral("N°"), 30 / part, Qt::AlignLeft} << ColonneTableau{QStringLiteral("Libellé"), 2, Qt::AlignLeft}
               << ColonneTableau{QStringLiteral("Client/Bénéficiaire"), 2, Qt::AlignLeft};
    for (const QString& c : d.devises)
        for (const QString& titre : {QStringLiteral("Entrée "), QStringLiteral("Sortie "), QStringLiteral("Solde ")})
            t.colonnes << ColonneTableau{titre + c, 1.5, Qt::AlignRight};
    // The running balance of each currency is carried from row to row (as
    // `_calculateCurrentBalance` would find it for each row, in one pass).
    QList<double> courants;
    QStringList clesEntree, clesSortie, clesOuverture;
    for (const QString& c : d.devises) {
        courants << d.soldesInitiaux.value(c);
        clesEntree << QStringLiteral("entree_") + c;
        clesSortie << QStringLiteral("sortie_") + c;
        clesOuverture << QStringLiteral("solde_initial_") + c;
    }
    t.lignes.reserve(d.lignes.size() + 1);
    for (int i = 0; i < d.lignes.size(); ++i) {
        const QVariantMap& l = d.lignes[i];
        const bool ouverture = texteOuVide(l.value(QStringLiteral("type"))) == QLatin1String("solde_initial");
        QStringList r{QString::number(i + 1), texteOuVide(l.value(QStringLiteral("libelle"))), ouverture ? QString() : texteOuVide(l.value(QStringLiteral("client")))};
        for (int k = 0; k < d.devises.size(); ++k) {
            const double entree = l.value(clesEntree[k]).toDouble(), sortie = l.value(clesSortie[k]).toDouble();
            courants[k] += entree - sortie;
            const double solde = ouverture ? l.value(clesOuverture[k]).toDouble() : courants[k];
            r << nombres::montantDeuxDecimales(entree) << nombres::montantDeuxDecimales(sortie) << nombres::montantDeuxDecimales(solde);
        }
        t.lignes << r;
    }
    QStringList totaux{QStringLiteral("TOTAUX"), QString(), QString()};
    for (const QString& c : d.devises)
        for (const char* k : {"entree", "sortie", "solde"}) totaux << nombres::montantDeuxDecimales(d.totaux.value(c).value(QLatin1String(k)));
    t.stylesLignes.insert(int(t.lignes.size()), StyleRangee{QColor(), true, QColor(), 0});
    t.lignes << totaux;
    doc.tableau(t);
    doc.espace(20);
    return doc.construire(QStringLiteral("Rapport de Trésorerie"));
}

DocumentPdf documentPaysage() { return DocumentPdf(formatPaysage); }

void enteteSociete(DocumentPdf& doc, const QString& entreprise, const QString& adresse, const QString& telephone)
{
    doc.texte(entreprise, {18, true});
    if (!adresse.isEmpty()) doc.texte(adresse, {12});
    if (!telephone.isEmpty()) doc.texte(QStringLiteral("Tél: ") + telephone, {12});
    doc.espace(10);
}

TableauPdf tableauGrille(double tailleEntete, double tailleCorps)
{
    TableauPdf t;
    t.entete = {tailleEntete, true};
    t.corps = {tailleCorps};
    t.fondEntete = QColor();
    t.traits = TableauPdf::Traits::Grille;
    t.marge = 4;
    return t;
}

QString nomFichierSur(const QString& texte)
{
    QString r;
    for (const QChar c : texte) r += c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') ? c : QLatin1Char('_');
    return r;
}
}
