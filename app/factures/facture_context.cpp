/*
 * Gathers what an invoice needs beyond the payment's own parameters: its lines, and the details
 * that depend on the business sector, such as school fees, patient, rental period or order
 * balance. The context is filled either from the local database or from the server's JSON answer,
 * and both ways end in the same FactureContext, so the printing code does not care which was used.
 * The sector tests decide which local queries run, and the invoice uses some of them again to
 * choose its sections. On the local path a school's total paid may be replaced by the one from the
 * local-network server. The online path turns its failures into a logged message and an empty
 * context. The end of the code supplies the QR block placed in PDF documents.
 */
#include "factures/facture_context.h"
#include "ecole/inscription_ecole_service.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/sector_terms.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <stdexcept>

namespace zolt {

// The match is exact, including case and spaces, so a sector written in another way belongs to no
// group. The names are read as Latin-1, so a new entry with an accent would not match if the
// source is saved in UTF-8.
bool secteurParmi(const QString& s, std::initializer_list<const char*> liste)
{
    for (const char* x : liste)
        if (s == QLatin1String(x)) return true;
    return false;
}

namespace {

// A column that is absent, or a row that is an empty map, gives an invalid QVariant, which is left
// to texteOuVide. Thanks to this, the results of premiere are read without a test.
QString texteDe(const QVariantMap& ligne, const char* cle) { return texteOuVide(ligne.value(QLatin1String(cle))); }

// The first row of a query, or an empty map.
QVariantMap premiere(DatabaseService& db, const QString& sql, const QVariantList& args)
{
    // The whole result is fetched before the first row is kept, so a query that may match many
    // rows should carry its own LIMIT.
    const Lignes l = db.rawQuery(sql, args);
    return l.isEmpty() ? QVariantMap() : QVariantMap(l.first());
}

// Absent and null both count as 0, but a number sent as text, such as "12", throws. In
// chargerContexteEnLigne that exception discards the whole answer, not just the field.
double reelJson(const QJsonObject& o, const char* cle)
{
    const QJsonValue v = o.value(QLatin1String(cle));
    if (v.isUndefined() || v.isNull()) return 0;
    if (!v.isDouble()) throw std::runtime_error(std::string("champ non numérique: ") + cle);
    return v.toDouble();
}

// More lenient than reelJson: a number or a boolean is turned into text instead of being refused,
// so a year sent as a number is accepted.
QString texteJson(const QJsonObject& o, const char* cle)
{
    const QJsonValue v = o.value(QLatin1String(cle));
    if (v.isUndefined() || v.isNull()) return {};
    if (v.isString()) return v.toString();
    return texteValeur(v);
}
}

// Shared by the loader, which fills the patient's fields, and the invoice, which prints them.
// Adding a sector here changes both.
bool secteurSante(const QString& s) { return secteurParmi(s, {"CENTRE DE SANTE", "HOPITAL", "CLINIQUE", "CABINET MEDICAL"}); }

// Some of these sectors, HOTEL for one, are also in secteurCommande. The loader tests the groups
// separately, so such an invoice gets its rental period as well as its order balance.
bool secteurLocation(const QString& s)
{
    return secteurParmi(s, {"LOCATION DES BIENS", "APPARTEMENTS", "HOTEL", "SALLE DE JEUX", "CYBERCAFE ET BUREAUTIQUE"});
}

// Sectors whose sale may be an order to settle or collect later; for them the loader reads
// amounts, collection date and description from clients.
bool secteurCommande(const QString& s)
{
    return secteurParmi(s, {"PRESSING", "IMPRIMERIE", "CYBERCAFE ET BUREAUTIQUE", "VENTE EN GROS ET DETAIL", "PHARMACIE",
                     "BAR ET TERASSE", "HOTEL", "APPARTEMENTS", "LOCATION DES BIENS", "PHOTOGRAPHIE", "CENTRE DE FORMATION",
                     "SALON DE BEAUTE", "AGENCE DE VOYAGE", "AGENCE DE FRET", "RESTAURANT"});
}

// Missing fields become empty text or 0, while a field of the wrong kind throws and no partial
// context is returned. The keys inside each product are kept as received, so they must be those
// the invoice reads: produit, qte, pv, total and devise.
FactureContext FactureContext::fromJson(const QJsonObject& o)
{
    FactureContext c;
    const QJsonValue p = o.value(QStringLiteral("produits"));
    // When produits is absent or is not an array, the list stays empty and the remaining fields
    // are still read. A single line that is not an object rejects everything.
    if (p.isArray()) {
        for (const QJsonValue& v : p.toArray()) {
            if (!v.isObject()) throw std::runtime_error("ligne de facture invalide");
            c.produits << v.toObject().toVariantMap();
        }
    }
    c.classeApprenant = texteJson(o, "classeApprenant");
    c.sectionApprenant = texteJson(o, "sectionApprenant");
    c.optionApprenant = texteJson(o, "optionApprenant");
    c.totalAPayer = reelJson(o, "totalAPayer");
    c.totalPaye = reelJson(o, "totalPaye");
    c.soldeFrais = reelJson(o, "soldeFrais");
    c.nomPatient = texteJson(o, "nomPatient");
    c.datenaisance = texteJson(o, "datenaisance");
    c.adressePatient = texteJson(o, "adressePatient");
    c.detailsuPatient = texteJson(o, "detailsuPatient");
    c.montantpatient = reelJson(o, "montantpatient");
    c.montanpayepatient = reelJson(o, "montanpayepatient");
    c.restepayerpatient = reelJson(o, "restepayerpatient");
    c.datedebut1 = texteJson(o, "datedebut1");
    c.mois = texteJson(o, "mois");
    c.annee = texteJson(o, "annee");
    c.montant = reelJson(o, "montant");
    c.montantPaye = reelJson(o, "montantPaye");
    c.montantRestant = reelJson(o, "montantRestant");
    c.dateretrait = texteJson(o, "dateretrait");
    c.detailsup = texteJson(o, "detailsup");
    c.totalCaClient = reelJson(o, "totalCaClient");
    // Read but not kept: they must still be numbers when present.
    reelJson(o, "totalCaVentes");
    reelJson(o, "totalCaJournaliers");
    return c;
}

// Asks the local-network server for what a student has paid for one fee in one school year. No
// value means the answer could not be used and the caller keeps its own sum; 0 is a real answer
// and replaces it. The strings are taken by value because the coroutine is suspended during the
// request, when references to the caller's temporaries could dangle.
QCoro::Task<std::optional<double>> totalPayeReseauLocal(QString matricule, QString codeFrais, QString idm, QString idsuc,
                                                        QString annee)
{
    const QString base = prefs().texte(QStringLiteral("server_url"));
    QJsonObject corps;
    // The keys follow the columns of ventes, where a school sale keeps the fee code in
    // id_categorie, the school year in operation and the student's number in barcode.
    corps.insert(QStringLiteral("categorie"), codeFrais);
    corps.insert(QStringLiteral("operation"), annee);
    corps.insert(QStringLiteral("barcode"), matricule);
    corps.insert(QStringLiteral("idm"), idm);
    corps.insert(QStringLiteral("idsuc"), idsuc);
    const QString adresse = base + QStringLiteral("/totalPaye");
    const ReponseApi r = co_await ApiHttp::instance().postJson(adresse, corps, std::chrono::seconds(10));
    // The two failures are logged differently: without a response there is only the transport
    // error, otherwise the HTTP status and the body help to find the cause.
    if (!r.ok || r.statutHttp != 200) {
        journal(QStringLiteral("⚠️ [totalPaye] ") +
                (r.ok ? QStringLiteral("Erreur %1: %2").arg(r.statutHttp).arg(QString::fromUtf8(r.corps)) : r.erreur) +
                QStringLiteral(" — total local conservé"));
        co_return std::nullopt;
    }
    const QJsonValue v = r.json.value(QStringLiteral("totalPaye"));
    if (v.isUndefined() || v.isNull()) co_return 0.0;
    if (!r.jsonValide || !v.isDouble()) {
        journal(QStringLiteral("⚠️ [totalPaye] réponse illisible — total local conservé"));
        co_return std::nullopt;
    }
    co_return v.toDouble();
}

// Fills the context from the local tables, one group of fields after another; fields of groups
// that do not apply keep their initial values. The key is copied into the coroutine, but the
// database is held by reference and must outlive the task.
QCoro::Task<FactureContext> chargerContexteLocal(DatabaseService& db, CleFacture cle)
{
    co_await db.init();
    FactureContext c;
    // The order matters: the queries that use this list have their placeholders as invoice, idm,
    // id_suc.
    const QVariantList parFacture{cle.facture, cle.idm, cle.idsuc};
    // qte_vente takes precedence, and NULLIF turns its 0 into NULL so that COALESCE falls back to
    // qte. With qte_vente 0, qte 3 and pv 5 the line shows 3 and 15; with qte_vente 2 it shows 2
    // and 10. The cast lets one test exclude status 1 whether it is stored as a number or as text;
    // a NULL status is excluded too.
    for (const auto& l : db.rawQuery(
             QStringLiteral("SELECT produit, COALESCE(NULLIF(qte_vente, 0), qte) AS qte, pv, (COALESCE(NULLIF(qte_vente, 0), qte) * pv) AS total, "
                            "barcode, devise, remise, tva FROM ventes WHERE facture = ? AND idm=? AND id_suc=? AND CAST(status AS TEXT) <> '1' "
                            // The receipt lists the lines in the order they were sold, whatever index the read takes.
                            "ORDER BY id"),
             parFacture))
        c.produits << QVariantMap(l);
    const QString reseauLocal = prefs().texte(QStringLiteral("reseau_local"), QStringLiteral("non"));

    if (isEcoleSector(cle.secteur)) {
        // School sales reuse columns meant for other trades: print_resto holds the class code and
        // tableid the section code. One row is enough to identify student, fee and year, so the
        // fee situation covers the fee of that row alone.
        const QVariantMap v = premiere(db, QStringLiteral("SELECT id_categorie,print_resto,tableid, operation, barcode FROM ventes "
                                                          "WHERE facture = ? AND idm=? AND id_suc=? LIMIT 1"),
                                       parFacture);
        if (!v.isEmpty()) {
            const QString frais = texteDe(v, "id_categorie"), annee = texteDe(v, "operation"), matricule = texteDe(v, "barcode");
            c.classeApprenant = texteDe(premiere(db, QStringLiteral("SELECT nom FROM classes WHERE code = ?"), {texteDe(v, "print_resto")}), "nom");
            c.sectionApprenant = texteDe(premiere(db, QStringLiteral("SELECT nom FROM sections WHERE code = ?"), {texteDe(v, "tableid")}), "nom");
            // The option is not among the codes read from the sale. It takes two steps: the
            // student's record gives its code, then optionsEcole gives the name.
            const QString option = texteDe(premiere(db, QStringLiteral("SELECT optiona FROM apprenants WHERE code = ?"), {matricule}), "optiona");
            c.optionApprenant = texteDe(premiere(db, QStringLiteral("SELECT nom FROM optionsEcole WHERE code = ?"), {option}), "nom");

            // Optional so that a fee of 0 is not confused with a fee not found. The sources are
            // tried from the most specific: the student's enrolment for that year, then the
            // general amounts.
            std::optional<double> du;
            try {
                const QVariantMap ins = premiere(db, QStringLiteral("SELECT frais_detail FROM inscriptions_ecole WHERE matricule=? AND annee_scolaire=? "
                                                                    "AND idm=? AND id_suc=? AND status='0' LIMIT 1"),
                                                 {matricule, annee, cle.idm, cle.idsuc});
                if (!ins.isEmpty()) du = InscriptionEcoleService::netDansBareme(InscriptionEcoleService::decoderBareme(texteDe(ins, "frais_detail")), frais);
            } catch (const std::exception&) {
                // The enrolment is only the first source of the fee due.
            }
            if (!du) {
                // This one code takes its amount from the student's own record; the others are
                // looked up in fraisAutres.
                if (frais == QLatin1String("FRSC")) {
                    du = nombres::lireMontant(premiere(db, QStringLiteral("SELECT tot_frais FROM apprenants WHERE code = ? AND idm=? AND id_suc=?"),
                                                       {matricule, cle.idm, cle.idsuc}).value(QStringLiteral("tot_frais")));
                } else {
                    QVariantMap f = premiere(db, QStringLiteral("SELECT montant FROM fraisAutres WHERE code = ? AND idm=? AND id_suc=?"),
                                             {frais, cle.idm, cle.idsuc});
                    // A fee may be defined under another id_suc of the same idm; the exact match
                    // was tried first so that it wins when both exist.
                    if (f.isEmpty()) f = premiere(db, QStringLiteral("SELECT montant FROM fraisAutres WHERE code = ? AND idm=? LIMIT 1"), {frais, cle.idm});
                    du = nombres::lireMontant(f.value(QStringLiteral("montant")));
                }
            }
            c.totalAPayer = *du;
            // Adds up the student's sales for this fee and year, not just this invoice, so earlier
            // instalments count. SUM over no rows is NULL, hence the COALESCE to 0.
            c.totalPaye = nombres::lireMontant(
                premiere(db, QStringLiteral("SELECT COALESCE(SUM(tot_pv), 0) AS totalPaye FROM ventes WHERE id_categorie = ? AND operation = ? "
                                            "AND barcode = ? AND idm = ? AND id_suc = ? AND status = 0"),
                         {frais, annee, matricule, cle.idm, cle.idsuc}).value(QStringLiteral("totalPaye")));
            if (reseauLocal == QLatin1String("oui")) {
                // The remote figure replaces the local sum and is not added to it, which would
                // count shared payments twice. The balance must be computed after this step.
                if (const auto distant = co_await totalPayeReseauLocal(matricule, frais, cle.idm, cle.idsuc, annee)) c.totalPaye = *distant;
            }
            // Negative when more was paid than is due; the A4 invoice relies on that sign to hide
            // the block.
            c.soldeFrais = c.totalAPayer - c.totalPaye;
        }
    }

    if (cle.totCa == QLatin1String("oui") && !cle.client.isEmpty()) {
        const QDate j = Horloge::maintenant().date();
        // First and last day of the current month; daysInMonth takes care of short months and leap
        // years. Both bounds are included by BETWEEN, and in the yyyy-MM-dd form the order of the
        // text is the order of the dates.
        const QString debut = QDate(j.year(), j.month(), 1).toString(QStringLiteral("yyyy-MM-dd"));
        const QString fin = QDate(j.year(), j.month(), j.daysInMonth()).toString(QStringLiteral("yyyy-MM-dd"));
        const QVariantList args{cle.client, cle.idm, cle.idsuc, debut, fin};
        // The customer's turnover comes from two tables: sales after discount, and journaliers.
        // With 100 of sales, 10 of discount and 40 in journaliers, the result is 90 + 40 = 130.
        c.totalCaClient =
            nombres::lireMontant(premiere(db, QStringLiteral("SELECT SUM(tot_pv-remise) as total FROM ventes WHERE client = ? AND status = 0 AND idm = ? "
                                                             "AND id_suc = ? AND date_operation BETWEEN ? AND ?"), args).value(QStringLiteral("total"))) +
            nombres::lireMontant(premiere(db, QStringLiteral("SELECT SUM(montant) as total FROM journaliers WHERE client = ? AND status = 0 AND idm = ? "
                                                             "AND id_suc = ? AND date_operation BETWEEN ? AND ?"), args).value(QStringLiteral("total")));
    }

    // The patient is found by iup, not by the invoice, so these amounts are the patient's overall
    // totals. The remainder is derived here: 80 billed and 50 paid leave 30.
    if (secteurSante(cle.secteur)) {
        const QVariantMap p = premiere(db, QStringLiteral("SELECT nom,date_naissance,adresse,historique,total_facture,total_paye FROM patients "
                                                          "WHERE iu = ? AND idm=? AND id_suc=?"),
                                       {cle.iup, cle.idm, cle.idsuc});
        c.nomPatient = texteDe(p, "nom");
        c.datenaisance = texteDe(p, "date_naissance");
        c.adressePatient = texteDe(p, "adresse");
        c.detailsuPatient = texteDe(p, "historique");
        c.montantpatient = nombres::lireMontant(p.value(QStringLiteral("total_facture")));
        c.montanpayepatient = nombres::lireMontant(p.value(QStringLiteral("total_paye")));
        c.restepayerpatient = c.montantpatient - c.montanpayepatient;
    }

    if (secteurLocation(cle.secteur)) {
        // In clients the invoice number is stored in numero_ticket; the order block below searches
        // the same way.
        c.datedebut1 = texteDe(premiere(db, QStringLiteral("SELECT date_debut FROM clients WHERE numero_ticket = ? AND idm=? AND id_suc=?"), parFacture),
                               "date_debut");
        const QVariantMap l = premiere(db, QStringLiteral("SELECT mois, annee FROM paiementloyer WHERE facture = ? AND idm = ? AND id_suc = ?"), parFacture);
        c.mois = texteDe(l, "mois");
        c.annee = texteDe(l, "annee");
    }

    if (secteurCommande(cle.secteur)) {
        const QVariantMap o = premiere(db, QStringLiteral("SELECT montant, montant_paye, montant_restant, date_retrait, description FROM clients "
                                                          "WHERE numero_ticket = ? AND idm=? AND id_suc=?"),
                                       parFacture);
        // A positive montant_restant is what makes the invoice print its section on the amount to
        // settle, and the description ends up in the footer.
        c.montant = nombres::lireMontant(o.value(QStringLiteral("montant")));
        c.montantPaye = nombres::lireMontant(o.value(QStringLiteral("montant_paye")));
        c.montantRestant = nombres::lireMontant(o.value(QStringLiteral("montant_restant")));
        c.dateretrait = texteDe(o, "date_retrait");
        c.detailsup = texteDe(o, "description");
    }
    co_return c;
}

// Asks the server for the whole context in one request. Network errors, refusals and malformed
// fields all throw inside the try and end in the same place: a logged message and an empty
// context. The caller gets no exception for them and can recognise a failure only by the missing
// data.
QCoro::Task<FactureContext> chargerContexteEnLigne(CleFacture cle)
{
    QString erreur;
    try {
        ChampsFormulaire champs;
        champs << qMakePair(QStringLiteral("action"), QStringLiteral("get_facture_data")) << qMakePair(QStringLiteral("idm"), cle.idm)
               << qMakePair(QStringLiteral("id_suc"), cle.idsuc) << qMakePair(QStringLiteral("facture"), cle.facture)
               << qMakePair(QStringLiteral("secteur"), cle.secteur) << qMakePair(QStringLiteral("client"), cle.client)
               << qMakePair(QStringLiteral("idpatient"), cle.iup) << qMakePair(QStringLiteral("tot_ca"), cle.totCa);
        const QString script = QStringLiteral("/zolt/mob/api_imprimer.php");
        const ReponseApi r = co_await ApiHttp::instance().post(script, champs, std::chrono::seconds(15));
        if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
        if (r.statutHttp != 200) throw std::runtime_error("HTTP " + std::to_string(r.statutHttp));
        const QByteArray corps = r.corps.trimmed();
        // Catches a page or a warning printed in place of the JSON, and logs the body, which the
        // JSON parser would discard without a trace.
        if (!corps.startsWith('{')) {
            journal(QStringLiteral("[api_imprimer] reponse non-JSON: ") + QString::fromUtf8(corps));
            throw std::runtime_error("Reponse serveur invalide");
        }
        // Malformed JSON gives an empty object here, so its status is not success and the test
        // below rejects it with the general message.
        const QJsonObject o = QJsonDocument::fromJson(corps).object();
        if (o.value(QStringLiteral("status")).toString() != QLatin1String("success")) {
            const QString m = o.value(QStringLiteral("message")).toString();
            throw std::runtime_error((m.isEmpty() ? QStringLiteral("Erreur API imprimer") : m).toStdString());
        }
        // Done inside the try on purpose: the exceptions of fromJson are then handled like a
        // network failure.
        co_return FactureContext::fromJson(o);
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    journal(QStringLiteral("Erreur _loadFactureContextOnline: ") + erreur);
    co_return FactureContext{};
}

namespace {
// The code is computed once, when the block is created, and kept as vectors, so drawing does not
// encode the text again.
class BlocQr : public BlocPdf {
public:
    BlocQr(QString t, double taille, Qt::Alignment a) : _t(std::move(t)), _taille(taille), _a(a)
    {
        _code = CodesPdf::vectoriser(TypeCode::Qr, _t);
    }
    // The height is fixed whatever the width, and stays reserved even if the text could not be
    // encoded, so the layout does not depend on the content.
    double hauteur(const EcriturePdf&, double) const override { return _taille; }
    void dessiner(EcriturePdf&, QPainter& p, const QRectF& z) const override
    {
        if (!_code) return;
        double x = z.x();
        // In a zone 200 wide, a code of 60 starts at (200 - 60) / 2 = 70 when centred and at 140
        // when aligned right. Any other alignment leaves it at the left edge.
        if (_a & Qt::AlignHCenter) x += (z.width() - _taille) / 2;
        else if (_a & Qt::AlignRight) x = z.right() - _taille;
        CodesPdf::dessiner(p, QRectF(x, z.y(), _taille, _taille), *_code, true);
    }

private:
    QString _t;
    double _taille;
    Qt::Alignment _a;
    std::optional<CodeVectoriel> _code;
};
}

// Hands out the block under its base type, so that BlocQr stays private to this code and a
// document can hold it like any other block.
std::shared_ptr<BlocPdf> PdfQrGenerator::generateQr(const QString& texte, double taille, Qt::Alignment alignement)
{
    return std::make_shared<BlocQr>(texte, taille, alignement);
}
}
