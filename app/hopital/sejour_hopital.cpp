/*
 * Records a patient's hospital stay in the database: care lines are added, edited, marked deleted
 * and checked off day by day, payments are booked, and a discharge closes the stay and yields a
 * PDF voucher. Typed care figures pass through chiffresSoin and then colonnesSoin, which builds
 * the row for both the add and the edit. A check-off or a payment inserts its row and then calls
 * rafraichirTotaux in the same transaction, so the patient's totals follow the new row.
 * sortirPatient must run before bonDeSortie, which reads the closed stay by the key the discharge
 * produced. Failures reach the caller as a failure value, usually with a message in `erreur`.
 */
#include "hopital/sejour_hopital.h"
#include "hopital/pdf_hopital.h"
#include "hopital/traitement_patient.h"
#include "plateforme/horloge.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/iu_util.h"
#include "services/nombres.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/schema/totaux_hopital.h"
#include <cmath>
#include <optional>

namespace zolt::hopital {

namespace {
// Shared by the add, the edit and the check-off, though each of them tests its own set of required
// fields.
const QString requis = QStringLiteral("Tous les champs sont requis!");
// Serves both writers: an insert that yields no row number and an update that touches no row.
const QString echecSoin = QStringLiteral("❌ Échec de l'insertion dans soins.");

// Stores the message when the caller gave somewhere to put it, and returns an empty string.
// payerSejour returns that string directly as its "no receipt" answer; functions with another
// result type discard it through the comma operator, as in `return refuser(erreur, m), 0`.
QString refuser(QString* erreur, const QString& m)
{
    if (erreur) *erreur = m;
    return {};
}

// The most units and days one care line may carry.
constexpr double quantiteSoinMaximum = 1e6;
// Both limits sit far below the largest int, which the int() conversions at the end of
// chiffresSoin depend on.
constexpr double joursSoinMaximum = 3650;

// The figures of a care line as typed, each empty field reading 0: the unit price in the
// merchant's cents, the quantity and the days as whole numbers. Nothing, with the field and its
// reason in `erreur`, when one of them is not such a number.
struct ChiffresSoin {
    // Kept as a double because it is multiplied into the cost; the two counts below are whole and
    // stored as int.
    double prix = 0;
    int quantite = 0, jours = 0;
};
// All three fields are parsed first, then the refusals are tested in the order price, quantity,
// days. With several bad fields, the message therefore names the first one in that order.
std::optional<ChiffresSoin> chiffresSoin(const SoinSaisi& s, QString* erreur)
{
    // A blank price is accepted as 0 here, whereas pointerSoin turns a blank payment away before
    // parsing it.
    const nombres::Saisie prix = montantSaisi(s.prixUnitaire, {.videVautZero = true});
    const nombres::Saisie quantite = entierSaisi(s.quantite, quantiteSoinMaximum);
    const nombres::Saisie jours = entierSaisi(s.jours, joursSoinMaximum);
    const QString refus = !prix       ? QStringLiteral("Prix unitaire : ") + prix.erreur
                          : !quantite ? QStringLiteral("Quantité : ") + quantite.erreur
                          : !jours    ? QStringLiteral("Nombre de jours : ") + jours.erreur
                                      : QString();
    // The field label in front of each reason keeps `refus` non-empty for any refusal, so this
    // test does not depend on the parser supplying a text.
    if (!refus.isEmpty()) return refuser(erreur, refus), std::nullopt;
    return ChiffresSoin{prix.valeur, int(quantite.valeur), int(jours.valeur)};
}

// The columns the add and the edit both write from the dialog and the bed.
QVariantMap colonnesSoin(const LitOccupe& lit, const SoinSaisi& s, const ChiffresSoin& c, QDate jour)
{
    const double prix = c.prix;
    const int quantite = c.quantite;
    const int jours = c.jours;
    // The days do not enter the cost: 3 units at 500 over 5 days cost 1500, not 7500.
    // fraisJournalier later spreads that 1500 over the days.
    const double cout = quantite * prix;
    // `iu` and `date_admi` are left out on purpose of this shared map: the add inserts its own
    // key, and an edit must not overwrite the key or the last administration day. Anything added
    // here is written by both paths.
    return {{QStringLiteral("description"), s.description},
            {QStringLiteral("idpatient"), lit.idPatient},
            {QStringLiteral("idmedecin"), s.idInfirmier},
            {QStringLiteral("patient"), lit.nomPatient},
            {QStringLiteral("medecin"), s.infirmier},
            {QStringLiteral("heures"), s.heures},
            {QStringLiteral("codechambre"), lit.codeChambre},
            {QStringLiteral("codelit"), lit.codeLit},
            {QStringLiteral("cout"), cout},
            {QStringLiteral("paye"), 0.0},
            {QStringLiteral("prix_unitaire"), prix},
            {QStringLiteral("sous_total"), cout},
            {QStringLiteral("quantite"), quantite},
            {QStringLiteral("duree"), jours},
            {QStringLiteral("date_debut"), s.dateDebut},
            {QStringLiteral("date_fin"), jour.addDays(jours).toString(QStringLiteral("yyyy-MM-dd"))},
            {QStringLiteral("frequence"), s.posologie},
            {QStringLiteral("dosage"), s.dosage},
            {QStringLiteral("forme_pharmac"), s.forme},
            {QStringLiteral("type"), QStringLiteral("Traitement")},
            {QStringLiteral("idm"), idm()},
            {QStringLiteral("id_suc"), idsuc()},
            {QStringLiteral("status"), QStringLiteral("no")}};
}

// Called after the transaction has returned, so the sync service is not told of rows that could
// still be rolled back. The names are read as Latin-1, which suits plain ASCII table names.
void signaler(std::initializer_list<const char*> tables)
{
    for (const char* t : tables) AutoSyncService::instance().notifyWrite(QString::fromLatin1(t));
}
}

const QStringList& formesPharmaceutiques()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid for callers that hold on to it.
    static const QStringList f{QStringLiteral("Comprimé"), QStringLiteral("Gélule"), QStringLiteral("Sirop"), QStringLiteral("Injection"),
                               QStringLiteral("Poudre"), QStringLiteral("Granulés"), QStringLiteral("Capsule molle"), QStringLiteral("Pastille"),
                               QStringLiteral("Solution buvable"), QStringLiteral("Suspension buvable"), QStringLiteral("Élixir"),
                               QStringLiteral("Crème"), QStringLiteral("Pommade"), QStringLiteral("Gel"), QStringLiteral("Lotion"),
                               QStringLiteral("Baume"), QStringLiteral("Patch transdermique"), QStringLiteral("Collyre"),
                               QStringLiteral("Gouttes auriculaires"), QStringLiteral("Spray nasal"), QStringLiteral("Aérosol doseur"),
                               QStringLiteral("Suppositoire"), QStringLiteral("Ovule vaginal"), QStringLiteral("Comprimé sublingual"),
                               QStringLiteral("Autre")};
    return f;
}

// The state is worked out on each call from the line's dates and is not stored. A line running
// from the 1st to the 5th and given on the 3rd reads "administré" on the 3rd and "en attente"
// again on the 4th, until the next check-off moves `date_admi`.
QString etatSoin(const QVariantMap& soin, QDate jour)
{
    const QString attente = QStringLiteral("en attente");
    const QString admi = soin.value(QStringLiteral("date_admi")).toString();
    // "no" stands in `date_admi` for a line without an administration day; it is answered before
    // any date is parsed.
    if (admi == QLatin1String("no")) return attente;
    const QString format = QStringLiteral("yyyy-MM-dd");
    const QDate debut = QDate::fromString(soin.value(QStringLiteral("date_debut")).toString(), format);
    const QDate fin = QDate::fromString(soin.value(QStringLiteral("date_fin")).toString(), format);
    const QDate donne = QDate::fromString(admi, format);
    // An invalid QDate sorts before every valid one, so without this check an unreadable start
    // date would pass `debut <= jour`.
    if (!debut.isValid() || !fin.isValid() || !donne.isValid()) return attente;
    // Both ends of the period count as inside it.
    return debut <= jour && jour <= fin && donne == jour ? QStringLiteral("administré") : attente;
}

// Validates before touching the database: description and form must be filled, then the figures
// must parse. chiffresSoin has already written its message when it returns nothing, so that path
// returns 0 without setting another.
qint64 ajouterSoin(const LitOccupe& lit, const SoinSaisi& s, QString* erreur)
{
    if (s.description.trimmed().isEmpty() || s.forme.trimmed().isEmpty()) return refuser(erreur, requis), 0;
    const auto chiffres = chiffresSoin(s, erreur);
    if (!chiffres) return 0;
    QVariantMap v = colonnesSoin(lit, s, *chiffres, Horloge::maintenant().date());
    // The key is created here alone; modifierSoin finds the line by its row number and leaves the
    // key as it was.
    v.insert(QStringLiteral("iu"), cleHopital());
    qint64 id = 0;
    try {
        // With Remplacer, a row that conflicts with this one on a unique column is replaced
        // instead of making the insert fail.
        id = bdd().insert(QStringLiteral("soins"), v, Conflit::Remplacer);
    } catch (const SqliteErreur& e) {
        // Database errors go through messageEchecBase with a sentence fit for the screen; the
        // handler below shows the raw text of other exceptions.
        return refuser(erreur, messageEchecBase(e, QStringLiteral("Le traitement n'a pas été ajouté."))), 0;
    } catch (const std::exception& e) {
        return refuser(erreur, QStringLiteral("erreur : ") + QString::fromUtf8(e.what())), 0;
    }
    if (id < 1) return refuser(erreur, echecSoin), 0;
    return id;
}

// Follows the same path as ajouterSoin, but requires description, start date, posology and dosage,
// and does not test the form.
bool modifierSoin(qint64 id, const LitOccupe& lit, const SoinSaisi& s, QString* erreur)
{
    if (s.description.trimmed().isEmpty() || s.dateDebut.trimmed().isEmpty() || s.posologie.trimmed().isEmpty() || s.dosage.trimmed().isEmpty())
        return refuser(erreur, requis), false;
    const auto chiffres = chiffresSoin(s, erreur);
    if (!chiffres) return false;
    int n = 0;
    try {
        n = bdd().update(QStringLiteral("soins"), colonnesSoin(lit, s, *chiffres, Horloge::maintenant().date()), QStringLiteral("id = ?"), {id});
    } catch (const SqliteErreur& e) {
        return refuser(erreur, messageEchecBase(e, QStringLiteral("Le traitement n'a pas été modifié."))), false;
    } catch (const std::exception& e) {
        return refuser(erreur, QStringLiteral("erreur : ") + QString::fromUtf8(e.what())), false;
    }
    // No row changed means that no line has this `id`; it is reported as a failure instead of
    // passing for a successful edit.
    if (n < 1) return refuser(erreur, echecSoin), false;
    return true;
}

// The row stays in the table: `status` goes from the "no" that colonnesSoin writes to "1". Reading
// code has to filter on it to hide deleted lines.
bool supprimerSoin(qint64 id, QString* erreur)
{
    try {
        return bdd().update(QStringLiteral("soins"), {{QStringLiteral("status"), QStringLiteral("1")}}, QStringLiteral("id = ?"), {id}) > 0;
    } catch (const SqliteErreur& e) {
        refuser(erreur, messageEchecBase(e, QStringLiteral("Le traitement n'a pas été supprimé.")));
        return false;
    } catch (const std::exception&) {
        // Returns false without a message; `erreur` is filled for database errors only.
        return false;
    }
}

// With a unit price of 500, a quantity of 3 and 5 days, the cost is 1500 and the share 300. A
// duration of 0 or less gives the full 1500, which also avoids dividing by zero.
double fraisJournalier(double prixUnitaire, int quantite, int duree)
{
    const double cout = prixUnitaire * quantite;
    return duree > 0 ? cout / duree : cout;
}

// Takes the caller's transaction so that the new receipt or item and the totals stand or fall
// together. Call it after inserting that row, otherwise the totals written are those from before
// it.
int rafraichirTotaux(Transaction& t, const QString& idPatient, const QString&)
{
    // The database keeps both totals with their rows (the open stay's receipts and billed items);
    // they are written again as it keeps them, so that the patient goes up with its figures. A
    // total none of whose rows are here keeps the figure it came with.
    const QVariantMap p = t.rawQuery(QStringLiteral("SELECT IFNULL(%1, p.total_paye_hospit) AS paye, IFNULL(%2, p.total_hospit) AS facture FROM patients p "
                                                    "WHERE p.iu = ? AND p.idm = ? AND p.id_suc = ? LIMIT 1")
                                         .arg(totaux_hopital::payeHospit(QStringLiteral("p")), totaux_hopital::totalHospit(QStringLiteral("p"))),
                                     {idPatient, idm(), idsuc()})
                              .value(0);
    // No such patient in this branch: 0 tells the caller, and both callers throw on it to abandon
    // their transaction.
    if (p.isEmpty()) return 0;
    return t.update(QStringLiteral("patients"),
                    {{QStringLiteral("total_paye_hospit"), montant(p.value(QStringLiteral("paye")))},
                     {QStringLiteral("total_hospit"), montant(p.value(QStringLiteral("facture")))}},
                    QStringLiteral("iu = ? AND idm = ? AND id_suc = ?"), {idPatient, idm(), idsuc()});
}

// Checks the typed amount, then writes three things together: the day's item, the patient's totals
// and the line's administration day.
bool pointerSoin(const LitOccupe& lit, const Pointage& p, QString* erreur)
{
    // The amount is required even when the care is not billed, although 0 is what gets stored in
    // that case.
    if (p.montantPaye.trimmed().isEmpty()) return refuser(erreur, requis), false;
    const nombres::Saisie payeLu = montantSaisi(p.montantPaye);
    if (!payeLu) return refuser(erreur, QStringLiteral("Montant à payer : ") + payeLu.erreur), false;
    const double paye = payeLu.valeur;
    // The item is priced at one day's share, not the whole care, since each check-off adds its own
    // item.
    const double frais = fraisJournalier(p.prixUnitaire, p.quantite, p.duree);
    const QString jour = Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd"));
    try {
        const bool fait = bdd().transaction([&](Transaction& t) {
            // An item is inserted for unbilled care too, with price and payment at 0, so the
            // administration still leaves a trace.
            t.insert(QStringLiteral("facturepatient"),
                     {{QStringLiteral("patient"), lit.nomPatient}, {QStringLiteral("idpatient"), lit.idPatient}, {QStringLiteral("medecin"), p.medecin},
                      {QStringLiteral("date_operation"), jour}, {QStringLiteral("designation"), p.description},
                      {QStringLiteral("prix"), p.facturer ? frais : 0.0}, {QStringLiteral("paye"), p.facturer ? paye : 0.0},
                      {QStringLiteral("idm"), idm()}, {QStringLiteral("id_suc"), idsuc()}, {QStringLiteral("iu"), cleHopital()},
                      {QStringLiteral("status"), QStringLiteral("0")}},
                     Conflit::Remplacer);
            const int a = rafraichirTotaux(t, lit.idPatient, lit.iuHospital);
            // Written as yyyy-MM-dd because etatSoin parses that format; from here the line reads
            // "administré" for today if today lies within its dates.
            const int b = t.update(QStringLiteral("soins"), {{QStringLiteral("date_admi"), jour}}, QStringLiteral("id = ?"), {p.idSoin});
            // Throwing, rather than returning false, is what undoes the item already inserted when
            // the patient or the care line is not found.
            if (a < 1 || b < 1) throw std::runtime_error("patient ou soin absent");
            return true;
        });
        if (fait) signaler({"facturepatient", "patients", "soins"});
        return fait;
    } catch (const SqliteErreur& e) {
        refuser(erreur, messageEchecBase(e, QStringLiteral("Le traitement du jour n'a pas été enregistré.")));
        return false;
    } catch (const std::exception& e) {
        refuser(erreur, QStringLiteral("erreur : ") + QString::fromUtf8(e.what()));
        return false;
    }
}

// The sum must be finite and above 0; written as `!(somme > 0)`, the test also refuses NaN, for
// which every comparison is false.
QString payerSejour(const LitOccupe& lit, double somme, QString* erreur)
{
    // Infinity is above 0 too: only a finite sum is money.
    if (!(somme > 0) || !std::isfinite(somme)) return refuser(erreur, QStringLiteral("Veuillez remplir tous les champs."));
    QString numero;
    try {
        // The return type is spelled out because `return {}` gives the compiler nothing to deduce
        // it from.
        numero = bdd().transaction([&](Transaction& t) -> QString {
            const Lignes p = t.rawQuery(QStringLiteral("SELECT nom, prenom, telephone FROM patients WHERE iu = ? AND idm = ? AND id_suc = ? LIMIT 1"),
                                        {lit.idPatient, idm(), idsuc()});
            if (p.isEmpty()) return {};
            const QVariantMap& r = p.first();
            // The number is drawn in the same transaction that stores the receipt, and it is also
            // what the caller gets back.
            const QString recu = numeroRecu(t, idsuc());
            // The receipt carries the stay's key `iuHospital`, tying the payment to this stay and
            // not just to the patient. `recu.mid(2)` drops the "FS" prefix, leaving the 14 digits,
            // to which rand4() is appended.
            t.insert(QStringLiteral("ventes"),
                     ligneRecu({QStringLiteral("Paiement frais hospitalisation"), lit.iuHospital, QStringLiteral(" HOSPITALISATION"),
                                QStringLiteral("HOSPITALISATION"), recu, recu.mid(2) + rand4(),
                                r.value(QStringLiteral("nom")).toString() + QStringLiteral(" ") + r.value(QStringLiteral("prenom")).toString(),
                                r.value(QStringLiteral("telephone")).toString(), QStringLiteral("Cash"), somme, Horloge::maintenant().date()}),
                     Conflit::Remplacer);
            // Comes after the insert so that the paid total includes this receipt; a patient row
            // that cannot be updated cancels the receipt as well.
            if (rafraichirTotaux(t, lit.idPatient, lit.iuHospital) < 1) throw std::runtime_error("patient absent");
            return recu;
        });
    } catch (const SqliteErreur& e) {
        return refuser(erreur, messageEchecBase(e, QStringLiteral("Le paiement n'a pas été enregistré.")));
    } catch (const std::exception& e) {
        return refuser(erreur, QStringLiteral("erreur : ") + QString::fromUtf8(e.what()));
    }
    // An empty number means no receipt was written, so there is nothing to announce.
    if (!numero.isEmpty()) signaler({"ventes", "patients"});
    return numero;
}

// Fixes the figures, records the closed stay, then detaches the patient, the items, the care lines
// and the bed. The caller recognises success by a non-empty `cle`, since both failure paths return
// a default Sortie.
Sortie sortirPatient(const LitOccupe& lit, QString* erreur)
{
    Sortie s;
    try {
        s = bdd().transaction([&](Transaction& t) {
            // Taken before any of the updates below, which clear the stay's key on the patient and
            // archive the items.
            const FiguresSejour f = Traitementpatient::figures(lit.idPatient, lit.iuHospital, lit.tarif, Horloge::maintenant());
            // Incomplete figures stop the discharge before anything is written, so a stay is not
            // closed on a wrong duration or amount.
            if (!f.complet) throw std::runtime_error("patient ou date de début illisible");
            Sortie r;
            // This key becomes the `iu` of the closed stay's row, and bonDeSortie needs it to find
            // that row again.
            r.cle = cleHopital(QStringLiteral("BS"));
            r.jours = f.jours;
            r.totalAPayer = f.totalAPayer;
            r.totalPaye = f.totalPaye;
            const QString m = idm(), suc = idsuc();
            // Keeps the amounts, days and phone number as they stand at the exit, so the voucher
            // does not depend on the patient's row, which may change with a later stay.
            t.insert(QStringLiteral("litigeHopital"),
                     {{QStringLiteral("date_debut"), f.dateDebut}, {QStringLiteral("iu_hospital"), lit.iuHospital}, {QStringLiteral("montant"), f.totalAPayer},
                      {QStringLiteral("patient"), lit.nomPatient}, {QStringLiteral("date_sortie"), Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd"))},
                      {QStringLiteral("telephone"), f.telephone}, {QStringLiteral("idpatient"), lit.idPatient}, {QStringLiteral("user"), pref(QStringLiteral("nom"))},
                      {QStringLiteral("status"), 0}, {QStringLiteral("idm"), m}, {QStringLiteral("id_suc"), suc}, {QStringLiteral("nbrejours"), f.jours},
                      {QStringLiteral("paye"), f.totalPaye}, {QStringLiteral("id_user"), pref(QStringLiteral("email"))}, {QStringLiteral("iu"), r.cle}},
                     Conflit::Remplacer);
            // "no" is the marker for having no room, bed or stay. The totals are set to the same
            // closing figures as the row above, without going through rafraichirTotaux.
            t.update(QStringLiteral("patients"),
                     {{QStringLiteral("total_paye_hospit"), f.totalPaye}, {QStringLiteral("total_hospit"), f.totalAPayer},
                      {QStringLiteral("code_chambre"), QStringLiteral("no")}, {QStringLiteral("iu_hospital"), QStringLiteral("no")},
                      {QStringLiteral("code_lit"), QStringLiteral("no")}},
                     QStringLiteral("idm = ? AND id_suc = ? AND iu = ?"), {m, suc, lit.idPatient});
            // The stay's rows leave the open stay: their state says so, the upload flag is the
            // gateway's. The bed, its items and its care lines are the branch's, as the screen
            // read them.
            t.update(QStringLiteral("facturepatient"), {{QStringLiteral("etat"), QStringLiteral("archive")}}, QStringLiteral("idpatient = ? AND idm = ? AND id_suc = ?"),
                     {lit.idPatient, m, suc});
            t.update(QStringLiteral("soins"), {{QStringLiteral("etat"), QStringLiteral("archive")}}, QStringLiteral("idm = ? AND id_suc = ? AND idpatient = ?"),
                     {m, suc, lit.idPatient});
            // Matching on the occupant as well as the room keeps the other patients of a shared
            // room in their beds.
            t.update(QStringLiteral("admissionHopital"),
                     {{QStringLiteral("codepatient"), QStringLiteral("no")}, {QStringLiteral("nompatient"), QStringLiteral("no")},
                      {QStringLiteral("date_debut"), QStringLiteral("no")}, {QStringLiteral("date_sortie"), QStringLiteral("no")},
                      {QStringLiteral("nombrejour"), 0}},
                     QStringLiteral("idm = ? AND id_suc = ? AND codechambre = ? AND codepatient = ?"), {m, suc, lit.codeChambre, lit.idPatient});
            return r;
        });
    } catch (const SqliteErreur& e) {
        refuser(erreur, messageEchecBase(e, QStringLiteral("La sortie du patient n'a pas été enregistrée.")));
        return {};
    } catch (const std::exception& e) {
        refuser(erreur, QStringLiteral("erreur : ") + QString::fromUtf8(e.what()));
        return {};
    }
    // Reached only once the transaction has succeeded, because both handlers return before it.
    signaler({"litigeHopital", "patients", "facturepatient", "soins", "admissionHopital"});
    return s;
}

// Prints what the discharge recorded, so it is called with the `cle` and `jours` that
// sortirPatient returned. The duration comes from the argument, the dates and amounts from the
// closed stay's row.
QByteArray bonDeSortie(const LitOccupe& lit, const QString& cleSortie, int jours, const QDateTime& maintenant)
{
    const QString m = idm(), suc = idsuc();
    // When no row matches, value(0) gives an empty map and the fields below print as empty text;
    // the name, gender and birth date come from this row.
    const QVariantMap p = bdd().rawQuery(QStringLiteral("SELECT * FROM patients WHERE iu = ? AND idm = ? AND id_suc = ? LIMIT 1"), {lit.idPatient, m, suc}).value(0);
    // Both the stay's key and the exit key must match, which singles out this discharge among the
    // patient's earlier ones.
    const QVariantMap l = bdd().rawQuery(QStringLiteral("SELECT * FROM litigeHopital WHERE iu_hospital = ? AND iu = ? AND idm = ? AND id_suc = ? LIMIT 1"),
                                         {lit.iuHospital, cleSortie, m, suc})
                              .value(0);
    const double du = montant(l.value(QStringLiteral("montant"))), paye = montant(l.value(QStringLiteral("paye")));
    const QString devise = QStringLiteral(" ") + pref(QStringLiteral("devise"), {});
    DocumentPdf doc;
    enteteDocument(doc, QStringLiteral("Bon de Sortie"), maintenant.toString(QStringLiteral("yyyy-MM-dd H:m:s")));
    doc.texte(QStringLiteral("Patient (e) : ") + p.value(QStringLiteral("nom")).toString() + QStringLiteral(" ") + p.value(QStringLiteral("prenom")).toString());
    doc.texte(QStringLiteral("Téléphone : ") + l.value(QStringLiteral("telephone")).toString());
    doc.texte(QStringLiteral("Genre : ") + p.value(QStringLiteral("genre")).toString());
    doc.texte(QStringLiteral("Date de naissance : ") + p.value(QStringLiteral("date_naissance")).toString());
    doc.separateur();
    doc.texte(QStringLiteral("Date de debut : ") + l.value(QStringLiteral("date_debut")).toString());
    doc.texte(QStringLiteral("Date de Sortie : ") + l.value(QStringLiteral("date_sortie")).toString());
    doc.texte(QStringLiteral("Durée : ") + QString::number(jours) + QStringLiteral(" jour(s)"));
    doc.texte(QStringLiteral("Total Facture : ") + nombres::reelCourt(du) + devise, {10, true});
    doc.texte(QStringLiteral("Total payé : ") + nombres::reelCourt(paye) + devise, {10, true});
    // Billed minus paid, with two fixed decimals: 1500 billed and 1000 paid print 500.00. A
    // patient who paid more than the bill gets a negative balance.
    doc.texte(QStringLiteral("Solde : ") + QString::number(du - paye, 'f', 2) + devise, {10, true});
    doc.espace(10);
    doc.espace(20);
    piedZolt(doc);
    return doc.construire(QStringLiteral("Bon de Sortie"));
}
}
