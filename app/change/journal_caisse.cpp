/*
 * Reads, deletes, reports and synchronises the rows of the cash ledger. History, deletion and
 * report go either to the server script or to the local table, depending on the context's online
 * flag, and the PDF is drawn from the same structure whichever side filled it. Two columns carry
 * the state these paths share: status is '0' for a live row and '1' for a deleted one, and etat is
 * 'ok' once the server holds the row and 'no' after a local deletion. importer() merges server
 * rows through fusionner(), and exporter() sends the waiting ones in batches.
 */
#include "change/journal_caisse.h"
#include "ecrans_secteur/outils_guichet.h"
#include "plateforme/journal.h"
#include "services/envoi_par_lots.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "services/caisse_change_service.h"
#include "services/database_service.h"
#include "services/ecriture_directe.h"
#include "services/fusion_lignes.h"
#include "services/nombres.h"
#include "services/pdf/mise_en_page_pdf.h"
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <exception>
#include <memory>

namespace zolt {

namespace {

const QString tableJournal = QStringLiteral("caisse_change");
// Bounds the size of one export request: 1000 waiting rows leave as 400, 400 and 200.
constexpr int tailleLotExport = 400;

QString texteJournal(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// The statement of one cashier or all, in one branch or all: the filter and its arguments.
QPair<QString, QVariantList> filtreRapportJournal(const QString& idm, const QString& caissier, const QString& idSuc)
{
    // Each condition adds its placeholder and its argument together, so both stay in the same
    // order. rapportLocal() relies on this when it appends its dates at the end of both. An empty
    // branch or cashier adds no condition and means all of them.
    QString where = QStringLiteral("status = '0' AND idm = ?");
    QVariantList args{idm};
    if (!idSuc.isEmpty()) {
        where += QStringLiteral(" AND id_suc = ?");
        args << idSuc;
    }
    if (!caissier.isEmpty()) {
        where += QStringLiteral(" AND caissier_iu = ?");
        args << caissier;
    }
    return {where, args};
}

// What a user asks the server for: an administrator every branch and cashier (empty fields).
QString succursaleDemandeeJournal(const ContexteCaisse& ctx) { return ctx.admin ? QString() : ctx.idSuc; }
// The email serves as the cashier's key: historiqueLocal() compares the same field with
// caissier_iu.
QString caissierDemandeJournal(const ContexteCaisse& ctx) { return ctx.admin ? QString() : ctx.email; }

// The history's request: the search always, each date only when it is set.
ChampsFormulaire champsHistoriqueJournal(const ContexteCaisse& ctx, const QString& debut, const QString& fin, const QString& recherche)
{
    ChampsFormulaire champs = champsDe("action", QStringLiteral("get_history"), "idm", ctx.idm, "id_suc", succursaleDemandeeJournal(ctx), "caissier_iu",
                                       caissierDemandeJournal(ctx), "search", recherche);
    if (!debut.isEmpty()) champs.append(qMakePair(QStringLiteral("date_debut"), debut));
    if (!fin.isEmpty()) champs.append(qMakePair(QStringLiteral("date_fin"), fin));
    return champs;
}

// "100 USD   |   0 FC": each currency of the list in its order; "0" when the list is empty.
QString ligneSoldesJournal(const QHash<QString, double>& montants, const QStringList& devises)
{
    if (devises.isEmpty()) return QStringLiteral("0");
    QStringList morceaux;
    // value() gives 0 for a currency without an amount, so the opening, incoming, outgoing and
    // closing lines of the report name the same currencies in the same order.
    for (const QString& d : devises) morceaux << nombres::montantAuPlusDeuxDecimales(montants.value(d)) + QLatin1Char(' ') + d;
    return morceaux.join(QStringLiteral("   |   "));
}
}

const QStringList& JournalCaisse::colonnesEchangees()
{
    // An import copies these columns and ignores anything else in the answer. etat is left out
    // because it is this device's own sending mark, which fusionner() sets itself.
    static const QStringList c{QStringLiteral("iu"),         QStringLiteral("idm"),       QStringLiteral("id_suc"),          QStringLiteral("caissier_iu"),
                               QStringLiteral("caissier_nom"), QStringLiteral("devise"),  QStringLiteral("sens"),            QStringLiteral("montant"),
                               QStringLiteral("type"),        QStringLiteral("reference"), QStringLiteral("contrepartie_iu"), QStringLiteral("libelle"),
                               QStringLiteral("date_operation"), QStringLiteral("heure"), QStringLiteral("user"),            QStringLiteral("status")};
    return c;
}

QString JournalCaisse::libelleType(const QString& type)
{
    // The lookup is made in capitals, and a result equal to its input is taken as no translation.
    // The type then comes back in its original case, so an untranslated "Autre" does not become
    // "AUTRE".
    const QString fr = CaisseChangeService::_typeFr(type.toUpper());
    return fr == type.toUpper() ? type : fr;
}

QString JournalCaisse::iconeType(const QString& type)
{
    // Case is ignored, and the three codes are those historiqueLocal() lists. A type added there
    // gets the default icon until it has its own line here and in couleurType().
    const QString t = type.toUpper();
    if (t == QStringLiteral("INITIAL")) return QStringLiteral("savings");
    if (t == QStringLiteral("DISPATCH_OUT")) return QStringLiteral("call_split");
    if (t == QStringLiteral("RESTITUTION_OUT")) return QStringLiteral("undo");
    return QStringLiteral("swap_horiz");
}

QColor JournalCaisse::couleurType(const QString& type)
{
    const QString t = type.toUpper();
    if (t == QStringLiteral("INITIAL")) return QColor(0x3F, 0x51, 0xB5);
    if (t == QStringLiteral("DISPATCH_OUT")) return QColor(0x67, 0x3A, 0xB7);
    if (t == QStringLiteral("RESTITUTION_OUT")) return QColor(0xFF, 0x98, 0x00);
    return QColor(0x60, 0x7D, 0x8B);
}

// ---- History and deletion ----

Lignes JournalCaisse::historiqueLocal(const ContexteCaisse& ctx, const QString& debut, const QString& fin, const QString& recherche)
{
    // The text and the arguments grow in step. Placeholders are matched by position, so moving a
    // condition means moving its arguments too.
    QString sql = QStringLiteral("SELECT * FROM caisse_change WHERE status = '0' AND idm = ?");
    QVariantList args{ctx.idm};
    // A cashier gets the rows held under their own email in the current branch; an administrator
    // gets those of all branches and cashiers under the same idm.
    if (!ctx.admin) {
        sql += QStringLiteral(" AND id_suc = ? AND caissier_iu = ?");
        args << ctx.idSuc << ctx.email;
    }
    // Rows of other types are not listed here, though rapportLocal() counts them, as it has no
    // filter on type.
    sql += QStringLiteral(" AND type IN ('INITIAL', 'DISPATCH_OUT', 'RESTITUTION_OUT')");
    // The range applies when both ends are set, and BETWEEN includes both of them.
    if (!debut.isEmpty() && !fin.isEmpty()) {
        sql += QStringLiteral(" AND date_operation BETWEEN ? AND ?");
        args << debut << fin;
    }
    // The typed text is bound as a value, never written into the statement.
    if (!recherche.isEmpty()) {
        sql += QStringLiteral(" AND (libelle LIKE ? OR caissier_nom LIKE ? OR devise LIKE ?)");
        // The text may stand anywhere in a field: "us" becomes "%us%". The pattern is bound three
        // times, once for each column searched.
        const QString motif = QLatin1Char('%') + recherche + QLatin1Char('%');
        args << motif << motif << motif;
    }
    // The id settles the order of rows with the same day and hour, so it stays the same from one
    // load to the next.
    sql += QStringLiteral(" ORDER BY date_operation DESC, heure DESC, id DESC");
    return DatabaseService::instance().rawQuery(sql, args);
}

// The parameters are taken by value because the coroutine can be suspended on the network: a
// reference to a caller's temporary could dangle by the time it resumes.
QCoro::Task<QList<QVariantMap>> JournalCaisse::chargerHistorique(ContexteCaisse ctx, QString debut, QString fin, QString recherche)
{
    QList<QVariantMap> lignes;
    if (ctx.enLigne) {
        const ChampsFormulaire champs = champsHistoriqueJournal(ctx, debut, fin, recherche);
        const QString chemin = CaisseChangeService::script();
        const ReponseApi r = co_await ApiHttp::instance().postLecture(chemin, champs, std::chrono::seconds(25));
        const QJsonObject o = MouvementsCaisse::lireSucces(r);
        for (const auto& v : o.value(QStringLiteral("data")).toArray()) lignes.append(v.toObject().toVariantMap());
        co_return lignes;
    }
    // historiqueLocal() queries directly and cannot wait, so the database has to be awaited here
    // first.
    co_await DatabaseService::instance().database();
    for (const auto& l : historiqueLocal(ctx, debut, fin, recherche)) lignes.append(l);
    co_return lignes;
}

// Online, the server alone is told and the local row is left as it is. Offline, the row is marked
// rather than removed: status '1' hides it from the history and the report, which read status '0',
// and etat 'no' keeps it waiting so that the deletion can go up with a later export.
QCoro::Task<> JournalCaisse::supprimer(ContexteCaisse ctx, QVariantMap ligne)
{
    const QString reference = texteJournal(ligne.value(QStringLiteral("reference")));
    const QString cle = texteJournal(ligne.value(QStringLiteral("iu")));
    if (ctx.enLigne) {
        const ChampsFormulaire champs = champsDe("action", QStringLiteral("delete_operation"), "idm", ctx.idm, "iu", cle, "reference", reference);
        const QString chemin = CaisseChangeService::script();
        const ReponseApi r = co_await ApiHttp::postUnique(chemin, champs, std::chrono::seconds(20));
        // Called for its check of the answer; the object it returns is not needed.
        MouvementsCaisse::lireSucces(r);
        co_return;
    }
    co_await DatabaseService::instance().database();
    // Both rows of a transfer share its reference and go together, in one statement; an opening
    // balance has none and goes alone by its key.
    if (!reference.isEmpty())
        DatabaseService::instance().rawUpdate(QStringLiteral("UPDATE caisse_change SET status='1', etat = 'no' WHERE idm=? AND reference=?"),
                                              {ctx.idm, reference});
    else
        DatabaseService::instance().rawUpdate(QStringLiteral("UPDATE caisse_change SET status='1', etat = 'no' WHERE idm=? AND iu=?"), {ctx.idm, cle});
}

// ---- Report ----

DonneesRapportCaisse JournalCaisse::rapportLocal(const QString& idm, const QString& caissier, const QString& debut, const QString& fin,
                                                 const QString& idSuc)
{
    const auto [where, args] = filtreRapportJournal(idm, caissier, idSuc);
    DonneesRapportCaisse d;
    QVariantList avant = args;
    // The bound is strict here and inclusive in the second query, so a movement dated on the first
    // day counts once, in the period and not in the opening balance.
    avant << debut;
    // Incoming minus outgoing for each currency: 500 in and 120 out before the first day give 380.
    // A currency with no earlier row yields no line, and rapportPdf() then opens it at 0.
    for (const auto& l : DatabaseService::instance().rawQuery(
                 QStringLiteral("SELECT devise, COALESCE(SUM(CASE WHEN sens = 'entree' THEN montant ELSE 0 END), 0) - "
                                "COALESCE(SUM(CASE WHEN sens = 'sortie' THEN montant ELSE 0 END), 0) AS solde FROM caisse_change WHERE ") +
                         where + QStringLiteral(" AND date_operation < ? GROUP BY devise"),
                 avant))
        d.ouverture.append({texteJournal(l.value(QStringLiteral("devise"))), guichet::nombre(l.value(QStringLiteral("solde")))});
    QVariantList periode = args;
    periode << debut << fin;
    for (const auto& l : DatabaseService::instance().rawQuery(QStringLiteral("SELECT * FROM caisse_change WHERE ") + where +
                                                                      QStringLiteral(" AND date_operation BETWEEN ? AND ? ORDER BY date_operation, heure, id"),
                                                              periode))
        d.mouvements.append(l);
    return d;
}

// The branch and the cashier are the caller's choice here, not derived from the context as in
// chargerHistorique(). The role is not tested, so the caller must pass the scope that suits the
// user.
QCoro::Task<DonneesRapportCaisse> JournalCaisse::chargerRapport(ContexteCaisse ctx, QString caissier, QString debut, QString fin, QString idSuc)
{
    if (!ctx.enLigne) {
        co_await DatabaseService::instance().database();
        co_return rapportLocal(ctx.idm, caissier, debut, fin, idSuc);
    }
    const ChampsFormulaire champs = champsDe("action", QStringLiteral("get_report"), "idm", ctx.idm, "id_suc", idSuc, "caissier_iu", caissier,
                                             "date_debut", debut, "date_fin", fin);
    const QString chemin = CaisseChangeService::script();
    const ReponseApi r = co_await ApiHttp::instance().postLecture(chemin, champs, std::chrono::seconds(25));
    const QJsonObject o = MouvementsCaisse::lireSucces(r);
    DonneesRapportCaisse d;
    for (const auto& v : o.value(QStringLiteral("ouverture")).toArray()) {
        const QJsonObject e = v.toObject();
        const QString devise = texteJournal(e.value(QStringLiteral("devise")).toVariant());
        const double solde = guichet::nombre(e.value(QStringLiteral("solde")).toVariant());
        // A later line of the same currency replaces the earlier one, in its place.
        bool remplace = false;
        // USD at 100 followed by USD at 80 leaves one line, USD at 80. The comma makes both
        // assignments the body of the if.
        for (auto& p : d.ouverture)
            if (p.first == devise) p.second = solde, remplace = true;
        if (!remplace) d.ouverture.append({devise, solde});
    }
    for (const auto& v : o.value(QStringLiteral("mouvements")).toArray()) d.mouvements.append(v.toObject().toVariantMap());
    co_return d;
}

QByteArray JournalCaisse::rapportPdf(const EnteteRapportCaisse& entete, const QString& caissier, const QString& debut, const QString& fin,
                                     const DonneesRapportCaisse& donnees, const QString& portee)
{
    // Currencies keep their order of first appearance, opening balances first and then movements,
    // so one that only moved during the period still has its figures in the totals.
    QStringList devises;
    QHash<QString, double> ouverture, entrees, sorties, cloture;
    for (const auto& [devise, solde] : donnees.ouverture) {
        if (!devises.contains(devise)) devises << devise;
        ouverture[devise] = solde;
    }
    TableauPdf tab;
    // The nine titles and the nine cells of each row added below are matched by position, so a
    // column is added or moved in both places.
    tab.colonnes = {{QStringLiteral("N°"), 0.5},   {QStringLiteral("Date"), 1.2},   {QStringLiteral("Heure"), 1},
                    {QStringLiteral("Caissier"), 1.6}, {QStringLiteral("Libelle"), 3}, {QStringLiteral("Type"), 1.7},
                    {QStringLiteral("Devise"), 0.8}, {QStringLiteral("Entree"), 1.2}, {QStringLiteral("Sortie"), 1.2}};
    tab.entete = {8, true};
    tab.corps = {8};
    tab.fondEntete = QColor(0xE0, 0xE0, 0xE0);
    tab.traits = TableauPdf::Traits::Grille;
    tab.couleurTraits = QColor(0x75, 0x75, 0x75);
    tab.epaisseur = 0.5;
    tab.marge = 3;
    int n = 0;
    for (const QVariantMap& m : donnees.mouvements) {
        const QString devise = texteJournal(m.value(QStringLiteral("devise")));
        if (!devises.contains(devise)) devises << devise;
        const double montant = guichet::nombre(m.value(QStringLiteral("montant")));
        const bool entree = texteJournal(m.value(QStringLiteral("sens"))) == QStringLiteral("entree");
        (entree ? entrees : sorties)[devise] += montant;
        const QString type = texteJournal(m.value(QStringLiteral("type")));
        // Only a null label is replaced, by the raw type; an empty one stays empty.
        const QString libelle = m.value(QStringLiteral("libelle")).isNull() ? type : texteJournal(m.value(QStringLiteral("libelle")));
        const QString somme = nombres::montantAuPlusDeuxDecimales(montant);
        tab.lignes << QStringList{QString::number(++n), texteJournal(m.value(QStringLiteral("date_operation"))),
                                  texteJournal(m.value(QStringLiteral("heure"))), texteJournal(m.value(QStringLiteral("caissier_nom"))), libelle,
                                  libelleType(type),
                                  devise, entree ? somme : QString(), entree ? QString() : somme};
    }
    // An opening of 100 with 50 in and 30 out closes at 120. value() reads a missing currency as 0
    // without adding it to the table.
    for (const QString& d : devises) cloture[d] = ouverture.value(d) + entrees.value(d) - sorties.value(d);
    // The first two numbers are A4 in points, with the long side across to give the nine columns
    // room.
    DocumentPdf doc(FormatPdf::points(841.89, 595.28, 24));
    doc.texte(QStringLiteral("RAPPORT DE SOLDE DE CAISSE"), {16, true});
    doc.espace(4);
    if (!entete.entreprise.isEmpty()) doc.texte(entete.entreprise, {12, true});
    if (!entete.adresse.isEmpty()) doc.texte(entete.adresse);
    if (!entete.telephone.isEmpty()) doc.texte(QStringLiteral("Tel: ") + entete.telephone);
    doc.espace(6);
    doc.texte(QStringLiteral("Periode : du ") + debut + QStringLiteral(" au ") + fin);
    doc.texte(QStringLiteral("Portee : ") + portee);
    doc.texte(QStringLiteral("Caissier : ") + caissier);
    doc.espace(10);
    doc.texte(QStringLiteral("Soldes d'ouverture"), {10, true});
    doc.espace(2);
    doc.texte(ligneSoldesJournal(ouverture, devises));
    doc.espace(10);
    doc.tableau(tab);
    doc.espace(10);
    doc.texte(QStringLiteral("Totaux de la periode"), {10, true});
    doc.texte(QStringLiteral("Entrees : ") + ligneSoldesJournal(entrees, devises));
    doc.texte(QStringLiteral("Sorties : ") + ligneSoldesJournal(sorties, devises));
    doc.espace(8);
    doc.texte(QStringLiteral("Soldes de cloture"), {10, true});
    doc.texte(ligneSoldesJournal(cloture, devises));
    return doc.construire(QStringLiteral("Rapport de solde de caisse"));
}

// ---- Copy with the server ----

BilanCopie JournalCaisse::fusionner(const QString& idm, const QJsonArray& recues)
{
    // Rows skipped or left waiting appear in neither count: of five rows, with one lacking its
    // key, one repeated and one waiting, two are counted.
    BilanCopie b;
    DatabaseService::instance().transaction([&](Transaction& t) {
        // Each row found by its key through an index, written as sent: the server's copy never
        // goes back up over another device's later change, and a row changed or deleted here that
        // waits to go up keeps its values (it goes up first).
        FusionLignes f(t.db(), tableJournal);
        QSet<QString> vues;
        for (const auto& v : recues) {
            // An element that is not an object reads as an empty one, has no key and is dropped by
            // the test on cle.
            const QJsonObject o = v.toObject();
            QVariantMap gardee;
            for (const QString& c : colonnesEchangees())
                if (o.contains(c)) gardee.insert(c, FusionLignes::valeurJson(o.value(c)));
            // Trimmed before the comparisons, so "A1 " and "A1" count as the same row; the trimmed
            // form is also the one stored.
            const QString cle = texteJournal(gardee.value(QStringLiteral("iu"))).trimmed();
            // A row without its key could never be matched again: each import would add it anew.
            if (cleImportAbsente(cle)) {
                journal(QStringLiteral("⚠️ [CAISSE] ligne importée sans iu ignorée : ") + texteJournal(gardee.value(QStringLiteral("date_operation"))));
                continue;
            }
            // The server holds one copy of a key: a repeat in the answer adds nothing.
            if (vues.contains(cle)) continue;
            vues.insert(cle);
            gardee.insert(QStringLiteral("iu"), cle);
            // The caller's idm replaces the one sent, so the stored row and the key used for the
            // merge agree.
            gardee.insert(QStringLiteral("idm"), idm);
            // A row the server sends without its status is live.
            if (texteJournal(gardee.value(QStringLiteral("status"))).isEmpty()) gardee.insert(QStringLiteral("status"), QStringLiteral("0"));
            // etat 'ok' records that the server holds this row, which keeps exporter() from
            // sending it back.
            const QVariantMap valeurs = f.valeurs(gardee, {}, {{QStringLiteral("etat"), QStringLiteral("ok")}});
            switch (f.fusionner({{QStringLiteral("iu"), cle}, {QStringLiteral("idm"), idm}}, valeurs)) {
            case FusionLignes::Issue::Inseree: ++b.ajouts; break;
            case FusionLignes::Issue::MiseAJour: ++b.majs; break;
            case FusionLignes::Issue::EnAttente: break;
            }
        }
    });
    return b;
}

// The request names no cashier: a user who is not an administrator is limited by branch alone,
// unlike in the history.
QCoro::Task<BilanCopie> JournalCaisse::importer(ContexteCaisse ctx, QString debut, QString fin)
{
    const ChampsFormulaire champs = champsDe("action", QStringLiteral("sync_import"), "idm", ctx.idm, "id_suc", succursaleDemandeeJournal(ctx), "date_debut", debut,
                                             "date_fin", fin);
    const QString chemin = CaisseChangeService::script();
    const ReponseApi r = co_await ApiHttp::instance().postLecture(chemin, champs, std::chrono::seconds(120));
    const QJsonObject o = MouvementsCaisse::lireSucces(r);
    const QJsonValue data = o.value(QStringLiteral("data"));
    // A missing or null list means nothing to import and becomes an empty array below. Another
    // type is refused here, since toArray() would silently turn it into an empty list.
    if (!data.isUndefined() && !data.isNull() && !data.isArray()) throw std::runtime_error("Réponse invalide : data n'est pas une liste");
    co_await DatabaseService::instance().database();
    co_return fusionner(ctx.idm, data.toArray());
}

// Returns nothing when no row was waiting, which the caller can tell from a tally whose counts are
// both 0.
QCoro::Task<std::optional<BilanCopie>> JournalCaisse::exporter(ContexteCaisse ctx, QString debut, QString fin)
{
    // Within the table's turn: a second export asked meanwhile sends none of these rows again.
    // Only the rows changed here that the server does not hold yet: a row received, or sent and
    // taken, is this device's older copy, which sent again would undo another device's later
    // change.
    EnvoiEnAttente envoi;
    envoi.table = tableJournal;
    envoi.condition = QStringLiteral("idm = ? AND date_operation BETWEEN ? AND ?");
    envoi.arguments = {ctx.idm, debut, fin};
    // The tally and the error are shared pointers so that the callback and this coroutine work on
    // the same objects, each holding them alive.
    const auto bilan = std::make_shared<BilanCopie>();
    const auto echec = std::make_shared<std::exception_ptr>();
    const ResultatEnAttente fait = co_await envoyerEnAttente(envoi, [idm = ctx.idm, bilan, echec](Lignes& lignes) -> QCoro::Task<QString> {
        const QString chemin = CaisseChangeService::script();
        // Advances only after a batch is accepted, so a failure leaves it at the number of rows
        // the server took: with 1000 rows and a refusal on the third batch it stops at 800.
        qsizetype prises = 0;
        try {
            for (; prises < lignes.size(); prises += tailleLotExport) {
                QJsonArray lot;
                for (const QVariantMap& l : lignes.mid(prises, tailleLotExport)) lot.append(QJsonObject::fromVariantMap(l));
                const ChampsFormulaire champs =
                        champsDe("action", QStringLiteral("sync_export"), "idm", idm, "operations", QString::fromUtf8(QJsonDocument(lot).toJson(QJsonDocument::Compact)));
                const ReponseApi r = co_await ApiHttp::postUnique(chemin, champs, std::chrono::seconds(90));
                const QJsonObject o = MouvementsCaisse::lireSucces(r);
                bilan->ajouts += int(guichet::nombre(o.value(QStringLiteral("inserted")).toVariant()));
                bilan->majs += int(guichet::nombre(o.value(QStringLiteral("updated")).toVariant()));
            }
        } catch (...) {
            // The batches the server took before the one it refused are marked sent all the same;
            // the failure is told once they are.
            *echec = std::current_exception();
        }
        // Each row of a batch the server holds is marked sent, unless changed meanwhile (that
        // change goes up next).
        lignes = lignes.mid(0, std::min(prises, lignes.size()));
        co_return QString();
    });
    // Comes before the test for an empty result, so a failure is not reported as nothing to send.
    if (*echec) std::rethrow_exception(*echec);
    if (fait.lignes == 0) co_return std::nullopt;
    co_return *bilan;
}
}
