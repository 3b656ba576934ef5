/*
 * Reads, writes, uploads and prints the cash entries of one merchant's branch, and keeps its
 * opening balances locally. The entry functions take a Contexte and split on enLigne: online they
 * go through appelApprovision, which throws on failure; otherwise they await bdd().database() and
 * run SQL on the local tables, which preparerTables must have set up. A local delete only sets
 * status to "1" and etat to "no", so the row stays and waits to go up. Both uploads share one
 * helper that names the rows and judges the server's answer. The PDF functions work on plain rows,
 * wherever these came from.
 */
#include "tresorerie/caisse_store.h"
#include "impression/dialogue_impression.h"
#include "impression/impression_routee.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/envoi_par_lots.h"
#include "services/nombres.h"
#include "services/pdf/bon_a4.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/preferences_service.h"
#include "services/schema/version_v75.h"
#include "services/texte_valeur.h"
#include "tresorerie/style_pdf.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <stdexcept>

namespace zolt::tresorerie {

namespace {
// Days are stored and compared as text, so the year comes first and month and day are padded: "09"
// sorts before "10", where "9" would sort after it. BETWEEN and ORDER BY on date_operation rely on
// this.
const QString jourCaisse = QStringLiteral("yyyy-MM-dd");

// There is no IF NOT EXISTS because creerSiAbsente looks the table up first, and indexes and
// journals only a table it made. As mode_paiement is already in here, the ALTER of
// ajouterModePaiement fails on a new table and touches nothing.
QString creationEntrees()
{
    return QStringLiteral("CREATE TABLE approvisionner_caisse (id INTEGER PRIMARY KEY AUTOINCREMENT, date_operation TEXT, montant REAL, "
                          "devise TEXT, caisse TEXT, nom_caissier TEXT, provenance TEXT, nom_provenance TEXT, libelle TEXT, idm TEXT, "
                          "id_suc TEXT, client TEXT, iu TEXT, status TEXT, etat TEXT, mode_paiement TEXT, sys TIMESTAMP DEFAULT CURRENT_TIMESTAMP)");
}

// The balances have idm, id_suc, date_operation, status and etat under the same names as the
// entries. The shared upload condition and the two deletions depend on that, so a rename here has
// to be made in both tables.
QString creationSoldes()
{
    return QStringLiteral("CREATE TABLE solde_caisse (id INTEGER PRIMARY KEY AUTOINCREMENT, montant REAL, devise TEXT, caisse TEXT, "
                          "date_operation TEXT, idm TEXT, id_suc TEXT, iu TEXT, status TEXT, etat TEXT, mode_paiement TEXT, "
                          "sys TIMESTAMP DEFAULT CURRENT_TIMESTAMP)");
}

// An error is journalled and goes no further, so a failure on one table does not keep
// preparerTables from trying the other one and the steps after it.
void creerSiAbsente(const QString& table, const QString& sql, const QString& cree, const QString& erreur)
{
    try {
        if (!bdd().rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?;"), {table}).isEmpty()) return;
        bdd().execute(sql);
        // A table made here gets the indexes its writes look rows up by.
        index_ecriture::creer(bdd().db(), table);
        journal(cree);
    } catch (const std::exception& e) {
        journal(erreur + QString::fromUtf8(e.what()));
    }
}

// Adds the payment mode column; only when it was really added are the empty modes set to "Cash".
void ajouterModePaiement(const QString& table)
{
    // SQLite refuses to add a column that is there already, so on every later run the ALTER
    // throws. That is the expected path: the jump to the empty handler is what skips the update
    // below.
    try {
        bdd().execute(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN mode_paiement TEXT;"));
        // The list of columns kept by DatabaseService was read before the ALTER; it is dropped
        // before the update, which names the new column.
        DatabaseService::viderCacheColonnes();
        bdd().update(table, {{QStringLiteral("mode_paiement"), QStringLiteral("Cash")}}, QStringLiteral("mode_paiement IS NULL OR mode_paiement = ''"));
    } catch (const std::exception&) {
    }
}

// Gives a server row the number types of a local one, since JSON may carry "42" or "1500.5" as
// text: the id becomes an integer and the amount a double. The other fields stay as they came.
QVariantMap ligneDe(const QJsonObject& o)
{
    QVariantMap l = o.toVariantMap();
    // The id passes through a double on its way to qint64, which is exact up to 2^53.
    l.insert(QStringLiteral("id"), nombres::lireDecimal(l.value(QStringLiteral("id"))) == 0 ? 0 : qint64(nombres::lireDecimal(l.value(QStringLiteral("id")))));
    l.insert(QStringLiteral("montant"), nombres::lireDecimal(l.value(QStringLiteral("montant"))));
    return l;
}

// Without a key each element is itself the text; with one, each element is an object and the text
// is its member of that name. A value that is not an array gives an empty list, not an error.
QStringList textesDe(const QJsonValue& v, const QString& cle = {})
{
    QStringList r;
    for (const auto& e : v.toArray()) r << (cle.isEmpty() ? texteValeur(e) : texteValeur(e.toObject().value(cle)));
    return r;
}

// The branch's rows of the period waiting to go up (one the server holds already, sent again,
// would put this device's older copy back over another device's later change), sent through the
// one upload of a table's waiting rows, within the table's turn: a second upload asked meanwhile,
// or the background pass, reads the rows once this one marked them, and sends none of them
// again. A row changed while the upload ran stays waiting.
QCoro::Task<ResultatEnvoi> envoyer(QString table, QString script, QString champ, QString idm, QString idsuc, QDate debut, QDate fin,
                                   std::chrono::milliseconds delai)
{
    // The parameters are taken by value because the coroutine is suspended during the upload, when
    // the caller's own variables may be gone.
    EnvoiEnAttente attente;
    attente.table = table;
    // Status is left out on purpose of the condition: a deleted entry has status "1" and must
    // reach the server as well, or it would stay alive there.
    attente.condition = QStringLiteral("idm = ? AND id_suc = ? AND date_operation BETWEEN ? AND ?");
    attente.arguments = {idm, idsuc, debut.toString(jourCaisse), fin.toString(jourCaisse)};
    // The function given here posts one set of rows and answers with the reason of a refusal; an
    // empty text means that the server took them. Each failing path must therefore return
    // something that is not empty.
    const ResultatEnAttente fait = co_await envoyerEnAttente(attente, [script, champ, idm, idsuc, delai](const Lignes& lignes) -> QCoro::Task<QString> {
        const ChampsFormulaire champs = champsDe(champ, jsonDesLignes(lignes), QStringLiteral("idm"), idm, QStringLiteral("idsuc"), idsuc);
        const ReponseApi rep = co_await ApiHttp::postUnique(script, champs, delai);
        // A failure without words is still one: it is not taken for the server's consent.
        if (!rep.ok) co_return rep.erreur.isEmpty() ? QStringLiteral(" ") : rep.erreur;
        // The checks go from the transport to the content: HTTP code, then readable JSON, then the
        // server's own verdict. Each has a default wording, as an empty message would otherwise
        // count as consent.
        if (rep.statutHttp != 200) co_return QStringLiteral("Erreur serveur : ") + QString::number(rep.statutHttp);
        if (!rep.jsonValide) co_return rep.erreurJson.isEmpty() ? QStringLiteral("Réponse illisible") : rep.erreurJson;
        if (!rep.succes()) co_return rep.message().isEmpty() ? QStringLiteral("Envoi refusé par le serveur") : rep.message();
        co_return QString();
    });
    // Three outcomes: 0 rows give rien; 12 rows and an empty refus give envoye; 12 rows and a
    // refus give neither, with the reason in erreur. The single space that stands for a failure
    // without words still prevents envoye, then becomes an empty erreur again.
    ResultatEnvoi r;
    r.rien = fait.lignes == 0;
    r.envoye = !r.rien && fait.refus.isEmpty();
    r.erreur = fait.refus == QLatin1String(" ") ? QString() : fait.refus;
    co_return r;
}

}

// The result is a snapshot: a preference changed later does not reach a Contexte already copied
// into a screen or a running coroutine.
Contexte lireContexte()
{
    const auto& p = prefs();
    Contexte c;
    c.idm = p.texte(QStringLiteral("idm"));
    c.idsuc = p.texte(QStringLiteral("idsuc"));
    c.email = p.texte(QStringLiteral("email"));
    c.nom = p.texte(QStringLiteral("nom"));
    c.enLigne = p.texte(QStringLiteral("internet_only")) == QLatin1String("oui");
    return c;
}

// The list is built at the first call and lives until the program ends, so the reference may be
// kept.
const QStringList& devises()
{
    static const QStringList d{QStringLiteral("FC"), QStringLiteral("USD"), QStringLiteral("EURO"), QStringLiteral("FCFA")};
    return d;
}

const QStringList& libellesParDefaut()
{
    static const QStringList l{QStringLiteral("Entrée"), QStringLiteral("Solde"), libellePaiementFacture};
    return l;
}

// The order matters: tables first, since the ALTER on a missing table would fail unseen, then the
// payment mode column, then the single copy of the descriptions.
void preparerTables()
{
    creerSiAbsente(tableEntrees, creationEntrees(), QStringLiteral("Table approvisionner_caisse créée"), QStringLiteral("Erreur création table entrée: "));
    creerSiAbsente(tableSoldes, creationSoldes(), QStringLiteral("Table solde_caisse créée"), QStringLiteral("Erreur création table solde: "));
    ajouterModePaiement(tableEntrees);
    ajouterModePaiement(tableSoldes);
    if (prefs().getBool(QStringLiteral("rename_libelle")).value_or(false)) return;
    try {
        // An entry of an older release holds its description in `libelle` alone: it becomes its
        // source name too, a change of the entry that goes up, so that the server and every device
        // read the same. A source name of its own (the exchange desk's customer) stays, and a run
        // again finds nothing to change.
        bdd().execute(QStringLiteral("UPDATE approvisionner_caisse SET nom_provenance = libelle, etat = 'no' "
                                     "WHERE COALESCE(nom_provenance, '') = '' AND COALESCE(libelle, '') <> ''"));
        // The flag is set only after the UPDATE went through. If it throws, the flag stays unset
        // and the next call tries again.
        prefs().setBool(QStringLiteral("rename_libelle"), true);
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur renommage libellé: ") + QString::fromUtf8(e.what()));
    }
}

// The fields are this function's own copy, so putting the action in front of them leaves the
// caller's list alone.
QCoro::Task<QJsonObject> appelApprovision(QString action, ChampsFormulaire champs)
{
    champs.prepend(qMakePair(QStringLiteral("action"), action));
    const ReponseApi r = co_await ApiHttp::postUnique(scriptApprovision, champs, std::chrono::seconds(15));
    // toStdString encodes in UTF-8, so whoever catches these exceptions has to read what() with
    // QString::fromUtf8 to keep the accents.
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    if (r.statutHttp != 200) throw std::runtime_error(("HTTP " + QString::number(r.statutHttp)).toStdString());
    if (!r.succes()) throw std::runtime_error((r.message().isEmpty() ? QStringLiteral("Erreur API") : r.message()).toStdString());
    co_return r.json;
}

// Online, the choice of live rows and their order are the server's; the rows are only converted.
// Locally the query does both, and entries of the same day come in no fixed order.
QCoro::Task<QList<QVariantMap>> chargerEntrees(Contexte c)
{
    QList<QVariantMap> r;
    if (c.enLigne) {
        const QJsonObject o = co_await appelApprovision(QStringLiteral("get_approvisionnements"), champsDe(QStringLiteral("idm"), c.idm, QStringLiteral("id_suc"), c.idsuc));
        for (const auto& v : o.value(QStringLiteral("data")).toArray()) r << ligneDe(v.toObject());
        co_return r;
    }
    co_await bdd().database();
    co_return bdd().rawQuery(QStringLiteral("SELECT * FROM approvisionner_caisse WHERE idm = ? AND id_suc = ? AND status = ? ORDER BY date_operation DESC"),
                             {c.idm, c.idsuc, QStringLiteral("0")});
}

// Only the entry's side is lower-cased here: "usd" finds an entry in "USD", while "USD" as the
// search would find none. The caller has to lower the text first.
bool entreeVisible(const QVariantMap& e, const QString& recherche)
{
    if (recherche.isEmpty()) return true;
    const auto contient = [&](const QString& cle, bool reel) {
        const QVariant v = e.value(cle);
        // Without this test a missing amount could be read as 0 and then match a search for "0".
        if (!v.isValid() || v.isNull()) return false;
        // An amount of 1500 is searched as "1500.0", so "1500", "500" and "0.0" all find it.
        const QString t = reel ? nombres::reelCourt(nombres::lireDecimal(v)) : texteOuVide(v);
        return t.toLower().contains(recherche);
    };
    return contient(QStringLiteral("libelle"), false) || contient(QStringLiteral("date_operation"), false) || contient(QStringLiteral("montant"), true) ||
           contient(QStringLiteral("devise"), false);
}

// Fails in no case shown to the caller: a refused or broken call is journalled, and like an empty
// answer it leads to the built-in labels, so the form has something to offer.
QCoro::Task<QStringList> chargerLibelles(bool enLigne)
{
    if (!enLigne) co_return libellesParDefaut();
    try {
        const QJsonObject o = co_await appelApprovision(QStringLiteral("get_libelles"), {});
        const QStringList l = textesDe(o.value(QStringLiteral("data")));
        co_return l.isEmpty() ? libellesParDefaut() : l;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement libellés: ") + QString::fromUtf8(e.what()));
    }
    co_return libellesParDefaut();
}

// The column name plays two parts: "client" selects the customer search and any other value the
// description search, and it is also the key under which the local result is read. It must
// therefore be exactly "client" or "nom_provenance".
QCoro::Task<QStringList> suggestions(Contexte c, QString colonne, QString texte)
{
    if (texte.isEmpty()) co_return QStringList();
    const bool clients = colonne == QLatin1String("client");
    QStringList r;
    try {
        if (c.enLigne) {
            const QJsonObject o = co_await appelApprovision(clients ? QStringLiteral("search_clients") : QStringLiteral("search_provenances"),
                                                            champsDe(QStringLiteral("idm"), c.idm, QStringLiteral("id_suc"), c.idsuc, QStringLiteral("query"), texte));
            r = textesDe(o.value(QStringLiteral("data")));
        } else {
            co_await bdd().database();
            // Descriptions need DISTINCT because each entry repeats its own, whereas
            // enregistrerEntree adds a customer only when the branch lacks it. SQLite's LIKE
            // ignores the case of ASCII letters. Status is not looked at, so the description of a
            // deleted entry is still proposed.
            const QString sql = clients ? QStringLiteral("SELECT client FROM clients WHERE client LIKE ? AND idm = ? AND id_suc = ? LIMIT 5")
                                        : QStringLiteral("SELECT DISTINCT nom_provenance FROM approvisionner_caisse WHERE nom_provenance LIKE ? AND idm = ? AND id_suc = ? LIMIT 5");
            for (const auto& l : bdd().rawQuery(sql, {QLatin1Char('%') + texte + QLatin1Char('%'), c.idm, c.idsuc})) r << texteOuVide(l.value(colonne));
        }
    } catch (const std::exception& e) {
        journal((clients ? QStringLiteral("Erreur recherche clients: ") : QStringLiteral("Erreur recherche provenances: ")) + QString::fromUtf8(e.what()));
        co_return QStringList();
    }
    // The local queries stop at five already; this cut is for a longer list from the server.
    co_return r.mid(0, 5);
}

// Looks in the local table alone and does not await bdd().database() itself. Reading one row is
// enough to know the answer.
bool numeroUtilise(const QString& iu)
{
    return !bdd().rawQuery(QStringLiteral("SELECT 1 FROM approvisionner_caisse WHERE iu = ? LIMIT 1"), {iu}).isEmpty();
}

// The map's keys are the column names of approvisionner_caisse: locally they go to the insert as
// they are, online the whole map travels as one JSON object in the field "data".
QCoro::Task<> enregistrerEntree(Contexte c, QVariantMap entree)
{
    if (c.enLigne) {
        const QString json = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(entree)).toJson(QJsonDocument::Compact));
        co_await appelApprovision(QStringLiteral("add_approvision"), champsDe(QStringLiteral("data"), json));
        co_return;
    }
    co_await bdd().database();
    const QString client = texteOuVide(entree.value(QStringLiteral("client")));
    // The customer and the entry land together or not at all.
    bdd().transaction([&](Transaction& t) {
        // The lookup runs inside the transaction, so it and the insert see the same state. It
        // covers name, merchant and branch: a customer known to another branch gets a row of his
        // own here.
        if (!client.isEmpty() &&
            t.rawQuery(QStringLiteral("SELECT 1 FROM clients WHERE client = ? AND idm = ? AND id_suc = ? LIMIT 1"), {client, c.idm, c.idsuc}).isEmpty())
            t.insert(QStringLiteral("clients"), {{QStringLiteral("client"), client}, {QStringLiteral("idm"), c.idm}, {QStringLiteral("id_suc"), c.idsuc},
                                                 {QStringLiteral("status"), QStringLiteral("0")}},
                     Conflit::Remplacer);
        // This insert does not look whether the voucher number is taken; numeroUtilise is the test
        // to make beforehand.
        t.insert(tableEntrees, entree, Conflit::Remplacer);
    });
    // The synchronisation is told only once the transaction has ended, when the rows can be read.
    // If the transaction throws, these lines are not reached and nothing is announced.
    AutoSyncService::instance().notifyWrite(tableEntrees);
    if (!client.isEmpty()) AutoSyncService::instance().notifyWrite(QStringLiteral("clients"));
}

// An id that matches no local row changes nothing and raises no error here.
QCoro::Task<> supprimerEntree(Contexte c, QVariant id)
{
    if (c.enLigne) {
        co_await appelApprovision(QStringLiteral("delete_approvision"), champsDe(QStringLiteral("id"), texteOuVide(id)));
        co_return;
    }
    co_await bdd().database();
    // Both columns change together: status hides the entry from the lists and reports, and etat
    // puts it back among the rows to send, so that the deletion goes up too.
    bdd().update(tableEntrees, {{QStringLiteral("status"), QStringLiteral("1")}, {QStringLiteral("etat"), QStringLiteral("no")}}, QStringLiteral("id = ?"), {id});
}

// Table, script and posted field name belong together: the script finds the JSON rows under that
// field, so changing one of the three means changing the others.
QCoro::Task<ResultatEnvoi> envoyerEntrees(QString idm, QString idsuc, QDate debut, QDate fin, std::chrono::milliseconds delai)
{
    co_return co_await envoyer(tableEntrees, scriptEnvoiEntrees, QStringLiteral("approvisionnements"), idm, idsuc, debut, fin, delai);
}

QCoro::Task<ResultatEnvoi> envoyerSoldes(QString idm, QString idsuc, QDate debut, QDate fin, std::chrono::milliseconds delai)
{
    co_return co_await envoyer(tableSoldes, scriptEnvoiSoldes, QStringLiteral("soldes"), idm, idsuc, debut, fin, delai);
}

// The branch's name, address and telephone come from the present preferences and not from the row,
// so a voucher printed again shows the details of today. The description is nom_provenance, which
// preparerTables filled from libelle for older entries.
QByteArray bonEntree(const QVariantMap& l)
{
    const auto& p = prefs();
    BonA4 bon;
    bon.succursale = p.texte(QStringLiteral("nomsuccursale")).toUpper();
    bon.adresse = p.texte(QStringLiteral("adresse"));
    bon.telephone = QStringLiteral("Tél: ") + p.texte(QStringLiteral("telephone"));
    bon.titre = QStringLiteral("BON D'ENTRÉE CAISSE");
    bon.numero = texteOuVide(l.value(QStringLiteral("iu")));
    bon.date = texteOuVide(l.value(QStringLiteral("date_operation")));
    bon.details = {{QStringLiteral("Libellé:"), texteOuVide(l.value(QStringLiteral("nom_provenance")))},
                   {QStringLiteral("Client:"), texteOuVide(l.value(QStringLiteral("client")))},
                   {QStringLiteral("Caissier(ère):"), texteOuVide(l.value(QStringLiteral("nom_caissier")))}};
    bon.montant = nombres::montantDeuxDecimales(nombres::lireDecimal(l.value(QStringLiteral("montant")))) + QLatin1Char(' ') +
                  texteOuVide(l.value(QStringLiteral("devise")));
    bon.signatures = QStringList{QStringLiteral("Caissier"), QStringLiteral("Client")};
    return construireBonA4(bon);
}

// The PDF is complete before the first suspension, and the printing gets those fixed bytes, so a
// change of preferences while the dialogue is open does not alter the voucher.
QCoro::Task<bool> imprimerBonEntree(QVariantMap entree)
{
    const QByteArray pdf = bonEntree(entree);
    const ConstructeurPdf constructeur = constructeurFixe(pdf);
    co_return co_await ImpressionRoutee::layoutPdf(constructeur, UsageImpression::document);
}

// Both ends of the period count, so the same day given twice reports that one day. Rows from the
// server pass through ligneDe, which lets the totals and the PDF treat both sources alike.
QCoro::Task<QList<QVariantMap>> lignesRapportEntrees(Contexte c, QDate debut, QDate fin)
{
    QList<QVariantMap> r;
    if (c.enLigne) {
        const QJsonObject o = co_await appelApprovision(QStringLiteral("get_rapport"),
                                                        champsDe(QStringLiteral("idm"), c.idm, QStringLiteral("id_suc"), c.idsuc, QStringLiteral("startDate"),
                                                                 debut.toString(jourCaisse), QStringLiteral("endDate"), fin.toString(jourCaisse)));
        for (const auto& v : o.value(QStringLiteral("data")).toArray()) r << ligneDe(v.toObject());
        co_return r;
    }
    co_await bdd().database();
    co_return bdd().rawQuery(QStringLiteral("SELECT * FROM approvisionner_caisse WHERE status = '0' AND idm = ? AND id_suc = ? "
                                            "AND date_operation BETWEEN ? AND ? ORDER BY devise, date_operation"),
                             {c.idm, c.idsuc, debut.toString(jourCaisse), fin.toString(jourCaisse)});
}

// A list searched from its start keeps the order of first appearance, which a sorted map would
// lose. Rows of 100 USD, 50 without currency and 20 USD give USD 120, then FC 50.
QList<QPair<QString, double>> totauxEntrees(const QList<QVariantMap>& lignes)
{
    QList<QPair<QString, double>> r;
    for (const auto& l : lignes) {
        QString d = texteOuVide(l.value(QStringLiteral("devise")));
        if (d.isEmpty()) d = QStringLiteral("FC");
        const double m = nombres::lireDecimal(l.value(QStringLiteral("montant")));
        auto it = std::find_if(r.begin(), r.end(), [&](const auto& p) { return p.first == d; });
        if (it == r.end())
            r.append({d, m});
        else
            it->second += m;
    }
    return r;
}

// Makes the document from its arguments alone: nothing is read from the database or the
// preferences here. Without rows the table has its heading and no total.
QByteArray rapportEntrees(const EnteteEntrees& e, const QList<QVariantMap>& lignes)
{
    const FormatPdf format = FormatPdf::a4().avecMarges(10);
    DocumentPdf doc(format);
    doc.texte(e.entreprise, stylePdf(18, true, Qt::AlignHCenter));
    doc.texte(QStringLiteral("Succursale : ") + e.succursale + QStringLiteral("\nRapport des Entrées Caisse"), stylePdf(16, true, Qt::AlignHCenter));
    doc.separateur(0.5, 3);
    for (const QString& ligne : {QStringLiteral("Adresse: ") + e.adresse, QStringLiteral("Téléphone: ") + e.telephone, QStringLiteral("Agent: ") + e.agent,
                                 QStringLiteral("Date: ") + e.moment, QStringLiteral("Période: ") + e.periode})
        doc.texte(ligne, stylePdf(10));
    doc.espace(10);
    TableauPdf t;
    t.colonnes = {{QStringLiteral("#"), 0.5}, {QStringLiteral("Date"), 1.4}, {QStringLiteral("Caissier"), 1.5},
                  {QStringLiteral("Libellé"), 2}, {QStringLiteral("Montant"), 1.6, Qt::AlignRight}, {QStringLiteral("Client"), 1.5}};
    t.entete = stylePdf(12, true);
    t.corps = stylePdf(12);
    t.traits = TableauPdf::Traits::Grille;
    // The heading is repeated so that the columns stay named when the table runs over several
    // pages.
    t.repeterEntete = true;
    int n = 0;
    for (const auto& l : lignes)
        t.lignes << QStringList{QString::number(++n),
                                texteOuVide(l.value(QStringLiteral("date_operation"))),
                                texteOuVide(l.value(QStringLiteral("nom_caissier"))),
                                texteOuVide(l.value(QStringLiteral("libelle"))),
                                nombres::montantDeuxDecimales(nombres::lireDecimal(l.value(QStringLiteral("montant")))) + QLatin1Char(' ') +
                                    texteOuVide(l.value(QStringLiteral("devise"))),
                                texteOuVide(l.value(QStringLiteral("client")))};
    // The totals are ordinary lines of the same table, so they need six cells like the others: the
    // label falls under "Libellé", the sum under "Montant", and the empty cells hold the places
    // between.
    for (const auto& [devise, total] : totauxEntrees(lignes))
        t.lignes << QStringList{QString(), QString(), QString(), QStringLiteral("Total ") + devise, nombres::montantDeuxDecimales(total), QString()};
    doc.tableau(t);
    return doc.construire(QStringLiteral("Rapport des Entrées Caisse"));
}

// The "0" asked for here is the value that supprimerSolde turns into "1", so a deleted balance is
// gone from the next reading.
Lignes soldesDeLaSuccursale(const QString& idm, const QString& idsuc)
{
    return bdd().rawQuery(QStringLiteral("SELECT * FROM solde_caisse WHERE idm = ? AND id_suc = ? AND status = ? ORDER BY date_operation DESC"),
                          {idm, idsuc, QStringLiteral("0")});
}

// The row is kept so that envoyerSoldes can carry the deletion up, which it does when the
// balance's day lies in the period sent.
void supprimerSolde(const QVariant& id)
{
    bdd().update(tableSoldes, {{QStringLiteral("status"), QStringLiteral("1")}, {QStringLiteral("etat"), QStringLiteral("no")}}, QStringLiteral("id = ?"), {id});
}
}
