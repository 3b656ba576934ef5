// Recording the checkout's sale: with the payment sheet's details (amount received, discount,
// customer, loyalty), or as a plain paid sale without them.
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/son.h"
#include "plateforme/horloge.h"
#include "services/auto_sync_service.h"
#include "services/conversion_devise.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/iu_util.h"
#include "services/journal_attente.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/stock_service.h"
#include "ventes/appercu_ventes.h"
#include "ventes/ecritures_ventes.h"
#include "ventes/fidelite_service.h"
#include "ventes/paiement_sheet.h"
#include "ventes/ventes_serveur_screen.h"
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>
#include <stdexcept>

namespace zolt {

namespace {
// Sectors that keep a customer record for each sale, with its running balance. They may also close
// a cart partly paid. Membership is an exact, case-sensitive match on the `secteur` preference, so
// a spelling that differs by one letter puts the merchant outside the list.
const QStringList valSecteursFiche{
        "PRESSING", "IMPRIMERIE", "CYBERCAFE ET BUREAUTIQUE", "VENTE EN GROS ET DETAIL", "PHARMACIE", "BAR ET TERASSE", "HOTEL",
        "APPARTEMENTS", "LOCATION DES BIENS", "PHOTOGRAPHIE", "CENTRE DE FORMATION", "SALON DE BEAUTE", "AGENCE DE VOYAGE",
        "AGENCE DE FRET", "RESTAURANT", "SALON DE COIFFURE MIXTE", "COLLECTE DES TAXES / PAIEMENTS", "EPARGNE ET CREDIT",
        "BUREAU DE TRANSFERT ET CHANGE", "BOULANGERIE / PATISSERIE"};
// Health sectors replace the cart with one consultation line and a patient row. No value here is
// also in the list above, so a sale is never both `sante` and `fiche`, and a health sale is never
// partial.
const QStringList valSecteursSante{"CENTRE DE SANTE", "HOPITAL", "CLINIQUE", "CABINET MEDICAL"};

// For these two sectors the open cart belongs to a table: its lines are found by `tableid` instead
// of by the cashier's id. Both are also in the customer-record list, so such a sale updates
// `clients` too.
bool valTable(const QString& s) { return s == QLatin1String("RESTAURANT") || s == QLatin1String("SALON DE COIFFURE MIXTE"); }

// A refusal shown to the cashier before anything is written.
struct ValRefus : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Refusal messages are built with toStdString, which encodes as UTF-8, so decoding them the same
// way here keeps their accents.
QString valTexte(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The keys of the sale being recorded, kept in the preferences until it is recorded.
struct ValEnCours {
    // Invoice number the sale was first prepared with. A retry of the same lines keeps it.
    QString facture;
    // Keys of the cart lines the sale was prepared for. They are what a later attempt is compared
    // with to recognise the same cart.
    QStringList lignes;
    // Row keys by role, such as "remise" or "client". The role names are shared by valPreparer,
    // which fills them, and the two handlers, which read them.
    QJsonObject cles;
    bool reprise = false;

    // Gives an empty string for a role that valPreparer did not fill, without any error, so a new
    // kind of row needs its role added there first.
    QString cle(const QString& role)
    {
        return cles.value(role).toString();
    }
    // Writes the form that valPreparer reads back. The names "facture", "lignes" and "cles" must
    // stay the same on both sides, or a pending sale is no longer recognised and its retry gets
    // fresh keys.
    QString json() const
    {
        return QString::fromUtf8(QJsonDocument(QJsonObject{{"facture", facture}, {"lignes", QJsonArray::fromStringList(lignes)}, {"cles", cles}})
                                         .toJson(QJsonDocument::Compact));
    }
};

// The pending sale of these cart lines, or a new one with fresh keys.
ValEnCours valPreparer(const QStringList& lignes, const QString& numero, const QString& base, const QString& patient, const QString& consult)
{
    // A preference that is absent or does not parse as JSON gives an empty object; the comparison
    // below then fails and a new sale is prepared.
    const QJsonObject o = QJsonDocument::fromJson(prefs().texte(QString::fromLatin1(AppercuVentes::clefVenteEnCours)).toUtf8()).object();
    QStringList anciennes;
    for (const auto& v : o.value(QStringLiteral("lignes")).toArray()) anciennes << v.toString();
    ValEnCours e;
    // The lists are compared in order and in full: a line added, removed or moved makes another
    // sale. An empty cart never matches, so two empty lists cannot pass for the same sale.
    if (!lignes.isEmpty() && anciennes == lignes && !o.value(QStringLiteral("facture")).toString().isEmpty()) {
        // On a match the number and prefixes passed in are ignored. The rows a cut attempt may
        // already have written carry the old keys, and reusing those keys is what lets the repeats
        // be recognised.
        e.facture = o.value(QStringLiteral("facture")).toString();
        e.lignes = anciennes;
        e.cles = o.value(QStringLiteral("cles")).toObject();
        e.reprise = true;
        return e;
    }
    e.facture = numero;
    e.lignes = lignes;
    // One key per row written: the validation key and four random characters.
    for (const char* role : {"remise", "sortie", "reste", "client", "journal", "points"}) e.cles[QString::fromLatin1(role)] = base + rand4();
    // These two keys take their own prefixes from the caller instead of the common one. They
    // identify the patient and the consultation in the rows written for the health sectors.
    e.cles[QStringLiteral("patient")] = patient + rand4();
    e.cles[QStringLiteral("consultation")] = consult + rand4();
    e.cles[QStringLiteral("base")] = base;
    return e;
}

// Whether the merchant's row of that key is already written (the merchant leads the key's index).
bool valExiste(Transaction& t, const QString& table, const QString& idm, const QString& iu)
{
    // The table name is joined into the statement because SQL cannot bind one, so it must stay a
    // constant of the code. Going through the transaction, the check also sees rows inserted
    // earlier in the same sale.
    return !t.rawQuery(QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE idm = ? AND iu = ? LIMIT 1"), {idm, iu}).isEmpty();
}

// Compact JSON of one row, the form in which add_vente receives it in its `data` field.
QString valJson(const QVariantMap& m) { return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(m)).toJson(QJsonDocument::Compact)); }
}

namespace {
// The checkout's sale recorded locally from its values as data, in one transaction: the discount
// line and the points it spends, the health sectors' consultation, the customer's record, the
// cart's lines closed, the points it earns. Gives the tables it wrote.
QJsonValue enregistrerVenteLocale(const QJsonObject& d)
{
    // Two decimals, halves away from zero: 12.346 becomes 1234.6, then 1235, then 12.35.
    const auto round2 = [](double x) { return std::round(x * 100) / 100; };
    // Everything about the sale comes from `d`, never from the screen or the preferences: this may
    // run at the next start, when no checkout is open and another user may be signed in.
    const QString idm = d.value("idm").toString(), suc = d.value("suc").toString(), idUser = d.value("idUser").toString();
    const QString facture = d.value("facture").toString(), jour = d.value("jour").toString(), heure = d.value("heure").toString();
    const QString client = d.value("client").toString(), telephone = d.value("telephone").toString();
    const QString modePaiement = d.value("modePaiement").toString(), detail = d.value("detail").toString();
    const QString dateRetrait = d.value("dateRetrait").toString(), nom = d.value("nom").toString(), clePatient = d.value("clePatient").toString();
    const double remise = d.value("remise").toDouble();
    const bool sante = d.value("sante").toBool(), fiche = d.value("fiche").toBool(), parTable = d.value("parTable").toBool();
    const bool partiel = d.value("partiel").toBool();
    const QString iuTable = d.value("iuTable").toString();
    auto& db = DatabaseService::instance();
    // Read again although _handleSave has just made the same query, because the sale may have
    // waited and the balance may have moved since. With several records of the same name, the
    // lowest id is the one used.
    const Lignes trouves = db.rawQuery(QStringLiteral("SELECT id, montant, montant_paye FROM clients WHERE status = 0 AND client = ? AND idm = ? "
                                                      "ORDER BY id LIMIT 1"),
                                       {client, idm});
    // The same refusal as in _handleSave, for a record that went away during the wait. It is
    // thrown before the transaction opens, so there is nothing to undo.
    if (fiche && d.value("clientExige").toBool() && trouves.isEmpty()) throw ValRefus("Le client n'existe pas");
    // A set, because several steps below may write the same table: a sale with a discount names
    // `ventes` twice and still reports it once.
    QSet<QString> tables;
    db.transaction([&](Transaction& t) {
        // The discount row's key stands for this whole block. The points are spent in the same
        // transaction, so finding the discount row means that the points movements were made too,
        // and a replay skips them together.
        if (remise > 0 && !valExiste(t, QStringLiteral("ventes"), idm, d.value("cleRemise").toString())) {
            t.insert(QStringLiteral("ventes"), d.value("ligneRemise").toObject().toVariantMap(), Conflit::Remplacer);
            tables << QStringLiteral("ventes");
            if (d.value("pointsDepenses").toBool()) {
                qInfo().noquote() << QStringLiteral("[FIDELITE] utilisation points: Sortie de %1 pts pour client=\"%2\" -> solde reviendra à 0")
                                             .arg(d.value("soldeAvant").toDouble()).arg(client);
                // The spent points go out as one row for the full balance, inserted with status
                // "0". The update that follows closes it together with the client's other open
                // rows.
                t.insert(QStringLiteral("gestion_fidelite"), d.value("ligneSortie").toObject().toVariantMap(), Conflit::Remplacer);
                // Must come after the "Sortie" row and before the remainder. Earlier, it would
                // leave the "Sortie" row open; later, it would close the remainder as well and the
                // client would lose the points not used.
                t.update(QStringLiteral("gestion_fidelite"), {{"status", 5}}, QStringLiteral("client = ? AND status = '0'"), {client});
                if (d.value("avecReste").toBool()) {
                    // Looks for the client's latest gain so that the remainder can take its date.
                    // Status is not part of the condition, since the update above has just closed
                    // those rows.
                    const Lignes der = t.rawQuery(QStringLiteral("SELECT date_operation FROM gestion_fidelite WHERE client = ? AND type = 'Entree' "
                                                                 "ORDER BY date(date_operation) DESC LIMIT 1"),
                                                  {client});
                    QVariantMap ligneReste = d.value("ligneReste").toObject().toVariantMap();
                    // Replaces the sale's day already in the row. When the client has no earlier
                    // gain, that day stays.
                    if (!der.isEmpty()) ligneReste.insert(QStringLiteral("date_operation"), der.first().value(QStringLiteral("date_operation")).toString());
                    // Inserted last with status "0", so it is the open row that carries the new
                    // balance: with 60 points before and 40 used, a single "Entree" of 20 remains.
                    t.insert(QStringLiteral("gestion_fidelite"), ligneReste, Conflit::Remplacer);
                }
                tables << QStringLiteral("gestion_fidelite");
            }
        }
        if (sante) {
            // While a cart is open its lines have status 3 and hold the cashier's id in `facture`;
            // the invoice number does not appear on them yet. That is why the cashier's id is
            // compared with `facture` here.
            const Lignes panier = t.rawQuery(QStringLiteral("SELECT * FROM ventes WHERE idm = ? AND id_suc = ? AND status = '3' AND facture = ?"),
                                             {idm, suc, idUser});
            QStringList noms, codes;
            for (const auto& l : panier) {
                // The name is taken before the test that skips services, so the consultation lists
                // services too, although they move no stock.
                noms << l.value(QStringLiteral("produit")).toString();
                const QString bc = StockService::bcStr(l.value(QStringLiteral("barcode")));
                const double q = toDouble(l.value(QStringLiteral("qte")));
                // Services, lines without a barcode and lines without a positive quantity make no
                // stock movement. Written as !(q > 0), the test also rejects a quantity that is
                // not a number, which q <= 0 would let through.
                if (l.value(QStringLiteral("nature")).toString() == QLatin1String("Service") || bc.isEmpty() || !(q > 0)) continue;
                StockService::ensureReportInitial(t, bc, suc, idm);
                // One movement per line: the row key names the line, `num` the invoice and product.
                const QString num = QStringLiteral("CONS_") + facture + QLatin1Char('_') + bc;
                const QString iuMvt = num + QLatin1Char('_') + l.value(QStringLiteral("id")).toString();
                // Turns a NULL column into empty text for the movement's text columns.
                auto texte = [&](const char* c) { return l.value(QString::fromLatin1(c)).isNull() ? QString() : l.value(QString::fromLatin1(c)).toString(); };
                t.insert(QStringLiteral("entre_sorties"),
                         {{"produit", texte("produit")}, {"pa", toDouble(l.value("pa"))}, {"pv", toDouble(l.value("pv"))}, {"qte", q},
                          {"status", "0"}, {"barcode", bc}, {"date_operation", jour}, {"num", num}, {"iu", iuMvt},
                          {"id_produit", l.value("id_produit").isNull() ? QVariant(0) : l.value("id_produit")}, {"user", nom},
                          {"id_user", nom}, {"operation", "Sortie"}, {"provenance", ""}, {"destination", ""}, {"idm", idm},
                          {"id_suc", suc}, {"new_qte", 0}, {"etat", "no"}, {"motif", QStringLiteral("Consommation consultation ") + facture},
                          {"type_entree", ""}, {"numero_facture", facture}, {"fournisseur", ""}, {"devise", texte("devise")},
                          {"numero_lot", texte("numero_lot")}, {"date_expiration", texte("date_expiration")}, {"qte_gros", 0},
                          {"qte_detail", 0}, {"qte_par_gros", 0}},
                         Conflit::Remplacer);
                // A product may be on several lines; keeping its barcode once means one
                // recalculation per product below.
                if (!codes.contains(bc)) codes << bc;
            }
            // Same conditions as the SELECT above and in the same transaction, so the lines
            // deleted are those whose movements were just written.
            t.execute(QStringLiteral("DELETE FROM ventes WHERE idm = ? AND id_suc = ? AND status = '3' AND facture = ?"), {idm, suc, idUser});
            // Done after the loop, when all the movements are in and the cart lines gone, so that
            // each product is recalculated from the final rows.
            for (const QString& bc : std::as_const(codes)) StockService::recomputeProduit(t, bc, suc, idm);
            // The consultation line and the patient row both use the patient key as their `iu`,
            // each in its own table, hence the same key tested twice. On a repeat the cart is
            // already empty, and this test keeps the first consultation with its product names.
            if (!valExiste(t, QStringLiteral("ventes"), idm, clePatient)) {
                QVariantMap consultation = d.value("consultation").toObject().toVariantMap();
                // The product names are filled in here because the row prepared by _handleSave
                // left them blank: the cart is read when the sale is really written.
                consultation.insert(QStringLiteral("produit"), noms.join(QLatin1Char(',')));
                t.insert(QStringLiteral("ventes"), consultation);
            }
            if (!valExiste(t, QStringLiteral("patients"), idm, clePatient)) t.insert(QStringLiteral("patients"), d.value("patient").toObject().toVariantMap());
            tables << QStringLiteral("entre_sorties") << QStringLiteral("ventes") << QStringLiteral("patients");
        }
        if (fiche) {
            if (trouves.isEmpty()) {
                // A first sale creates the record with the amounts _handleSave prepared, already
                // in the currency debts are kept in.
                t.insert(QStringLiteral("clients"), d.value("clientNouveau").toObject().toVariantMap(), Conflit::Remplacer);
            } else {
                const QVariantMap& c = trouves.first();
                // The sale is added to the running totals. A record with 100 due and 60 paid,
                // after a sale of 50 with 20 received, becomes 150 due, 80 paid and 70 remaining.
                const double montant = round2(d.value("netDette").toDouble() + toDouble(c.value(QStringLiteral("montant"))));
                const double paye = round2(d.value("recuDette").toDouble() + toDouble(c.value(QStringLiteral("montant_paye"))));
                double restant = round2(montant - paye);
                // Clears a rounding residue under one cent, which would otherwise show as a debt.
                // A larger negative value is kept: a customer who paid 10 too much has -10
                // remaining.
                if (std::abs(restant) < 0.01) restant = 0;
                t.update(QStringLiteral("clients"),
                         {{"date_depot", jour}, {"montant", montant}, {"montant_paye", paye}, {"montant_restant", restant},
                          {"status_commande", "encours"}, {"numero_ticket", facture}, {"date_retrait", dateRetrait},
                          {"description", detail}, {"status", 0}, {"idm", idm}, {"id_suc", suc}, {"etat", "no"}},
                         QStringLiteral("id = ?"), {c.value(QStringLiteral("id"))});
            }
            tables << QStringLiteral("clients");
        }
        // Health sales have deleted their cart lines above, so there is nothing left to close for
        // them.
        if (!sante) {
            // Chooses how the open lines are found. The column name is one of two constants and is
            // joined into the statement; its value is bound as a parameter.
            const QString cible = parTable ? QStringLiteral("tableid") : QStringLiteral("facture");
            const QString cle = parTable ? iuTable : idUser;
            if (parTable) {
                // The table's `serveur` goes back to 'no' in the same transaction that closes its
                // lines, so neither change can be kept without the other.
                t.execute(QStringLiteral("UPDATE tbl SET serveur = ?, etat = 'no' WHERE idm = ? AND id_suc = ? AND iu = ?"), {"no", idm, suc, iuTable});
                tables << QStringLiteral("tbl");
            }
            // The cart's lines are closed OR FAIL: mode_paiement is NOT NULL, and a
            // statement that may stop on a constraint half-way through its rows otherwise
            // first copies every page it changes, to undo itself alone (it doubled this
            // update's time). Any failure here undoes the whole sale's transaction anyway.
            if (partiel) {
                // Partly paid lines take status 5 and their `heure` is left alone. `facture` may
                // be both set and tested here: SQL evaluates the condition on the old value, the
                // cashier's id. Once closed, the lines no longer have status 3, so a repeat
                // touches none.
                t.execute(QStringLiteral("UPDATE OR FAIL ventes SET status = 5, mode_paiement = ?, client = ?, tel_client = ?, facture = ?, etat = 'no' "
                                         "WHERE idm = ? AND id_suc = ? AND status = ? AND ")
                                  + cible + QStringLiteral(" = ?"),
                          {modePaiement, client, detail, facture, idm, suc, 3, cle});
                // A partial sale also logs the amount received, in the currency the total is shown
                // in. The closed lines cannot protect this insert from a repeat, so it has a key
                // of its own.
                const QString cleJournal = d.value("cleJournal").toString();
                if (!valExiste(t, QStringLiteral("journaliers"), idm, cleJournal)) {
                    t.insert(QStringLiteral("journaliers"),
                             {{"client", client}, {"date_operation", jour}, {"montant", d.value("recu").toDouble()}, {"facture", facture}, {"status", "0"},
                              {"iu", cleJournal}, {"idm", idm}, {"devise", d.value("affichage").toString()}, {"iduser", d.value("email").toString()},
                              {"user", nom}, {"mode_paiement", modePaiement}, {"id_suc", suc}});
                    tables << QStringLiteral("journaliers");
                }
            } else {
                // Fully paid lines take status 0 and the time of the sale. The status 3 condition
                // makes a repeat harmless in the same way as above.
                t.execute(QStringLiteral("UPDATE OR FAIL ventes SET status = 0, mode_paiement = ?, client = ?, tel_client = ?, facture = ?, heure = ?, "
                                         "etat = 'no' WHERE idm = ? AND id_suc = ? AND status = ? AND ")
                                  + cible + QStringLiteral(" = ?"),
                          {modePaiement, client, detail, facture, heure, idm, suc, 3, cle});
            }
            tables << QStringLiteral("ventes");
        }
        const QString clePoints = d.value("clePoints").toString();
        // Earned points have their own key because they do not depend on the discount block. A
        // sale never has both movements: _handleSave grants points only when none are being used.
        if (d.value("gagnePoints").toBool() && !valExiste(t, QStringLiteral("gestion_fidelite"), idm, clePoints)) {
            // Receives the open transaction, so the points are kept or undone with the rest of the
            // sale.
            FideliteService::insererEntreeLocale(t, client, jour, facture, clePoints, nom, telephone, d.value("pointsAchat").toDouble());
            tables << QStringLiteral("gestion_fidelite");
        }
    });
    // The table names go back to _handleSave, which tells the synchronisation about them once the
    // transaction is over. Their order is not defined, as they come out of a set.
    QJsonArray r;
    for (const QString& table : std::as_const(tables)) r.append(table);
    return r;
}

// The sale recorded as a plain paid sale, without the payment sheet's details. Gives whether a
// customer's record was made.
QJsonValue enregistrerVenteSimple(const QJsonObject& d)
{
    // Works from `d` alone, like the full recording, because it too may be run at a start. It
    // needs no row key tests: the lines are found by status 3, and a customer is added only when
    // none has that name.
    const QString idm = d.value("idm").toString(), suc = d.value("suc").toString(), facture = d.value("facture").toString();
    const QString heure = d.value("heure").toString(), client = d.value("client").toString(), iuTable = d.value("iuTable").toString();
    const QString jour = d.value("jour").toString();
    const bool parTable = d.value("parTable").toBool();
    // Set inside the transaction and read after it, both for the notification and for the result.
    bool nouveauClient = false;
    DatabaseService::instance().transaction([&](Transaction& t) {
        if (parTable) {
            t.execute(QStringLiteral("UPDATE tbl SET serveur = ?, etat = 'no' WHERE idm = ? AND id_suc = ? AND iu = ?"), {"no", idm, suc, iuTable});
            // `tableid` is left on the closed lines; the change of status is what takes them out
            // of the table's open cart.
            t.execute(QStringLiteral("UPDATE ventes SET status = 0, facture = ?, heure = ?, client = ?, etat = 'no' WHERE idm = ? AND id_suc = ? "
                                     "AND status = ? AND tableid = ?"),
                      {facture, heure, client, idm, suc, 3, iuTable});
        } else {
            t.execute(QStringLiteral("UPDATE ventes SET status = 0, facture = ?, heure = ?, client = ?, etat = 'no' WHERE idm = ? AND id_suc = ? "
                                     "AND status = ? AND facture = ?"),
                      {facture, heure, client, idm, suc, 3, d.value("idUser").toString()});
        }
        // Counts the active records of that name for the merchant across all branches, since
        // `id_suc` is not in the condition.
        const Lignes n = t.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM clients WHERE status = 0 AND client = ? AND idm = ?"), {client, idm});
        // A sale without a customer name creates no record. An existing customer's record is left
        // as it is, with no amount added, because a plain paid sale changes no debt.
        if (!client.isEmpty() && (n.isEmpty() || n.first().value(QStringLiteral("n")).toInt() == 0)) {
            // All amounts are 0 and the order is "clos": the record keeps the customer's details,
            // not a balance.
            t.insert(QStringLiteral("clients"),
                     {{"client", client}, {"tel", d.value("tel").toString()}, {"email", ""}, {"adresse", ""}, {"date_depot", jour}, {"montant", 0},
                      {"montant_paye", 0}, {"montant_restant", 0}, {"status_commande", "clos"}, {"numero_ticket", facture},
                      {"date_retrait", ""}, {"description", d.value("detail").toString()}, {"status", 0}, {"idm", idm},
                      {"iu", d.value("cleClient").toString()}, {"id_suc", suc}},
                     Conflit::Remplacer);
            nouveauClient = true;
        }
    });
    // Told here, so that a start's replay tells them too.
    AutoSyncService::instance().notifyWrite(QStringLiteral("ventes"));
    // Reported only when they were written, and after the transaction, so that the synchronisation
    // does not look for rows that are not committed yet.
    if (parTable) AutoSyncService::instance().notifyWrite(QStringLiteral("tbl"));
    if (nouveauClient) AutoSyncService::instance().notifyWrite(QStringLiteral("clients"));
    return QJsonValue(nouveauClient);
}

// Registered while the program's static objects are built, so the name is known before a waiting
// sale is replayed. The name is stored with the waiting data: it must match the one given to
// ecrire, and changing it would leave sales already on disk without their function.
const InscriptionEcriture validationApercu{"apercu.validation", [](const QJsonObject& d) {
    const QJsonValue tables = enregistrerVenteLocale(d);
    return tables;
}};
// Unlike the registration above, whose result lists tables for the caller to report, this function
// notifies the synchronisation itself.
const InscriptionEcriture validationSimpleApercu{"apercu.validationSimple", enregistrerVenteSimple};
}

// Checks the amounts, prepares the keys and rows, then sends them to the server or hands them to
// the local writer. Gives true once the sale is recorded, and false when it was refused, when
// another validation is running or when the screen closed early. Any other failure is shown and
// thrown again, so the caller must expect both outcomes.
QCoro::Task<bool> AppercuVentes::_handleSave(QString client, QString telephone)
{
    // A second tap during a validation stops here, before it can prepare or send the same sale
    // again.
    if (_isProcessing()) co_return false;
    _setProcessing(true);
    // The coroutine can outlive the checkout. This pointer becomes null when the widget is
    // destroyed, and is what the code tests after waiting.
    QPointer<AppercuVentes> moi(this);
    try {
        auto& p = prefs();
        const QString idm = p.texte(QStringLiteral("idm")), suc = p.texte(QStringLiteral("idsuc")), secteur = p.texte(QStringLiteral("secteur"));
        const QString nom = p.texte(QStringLiteral("nom")), idUser = p.texte(QStringLiteral("id")), email = p.texte(QStringLiteral("email"));
        const QString clientsPre = p.texte(QStringLiteral("clients_pre")), deviseUser = p.texte(QStringLiteral("devise"));
        const bool enLigne = _internetOnly == QLatin1String("oui");
        const bool parTable = valTable(secteur);
        const auto round2 = [](double x) { return std::round(x * 100) / 100; };
        // The points this sale earns must be calculated first: _pointsAchat is copied further down
        // into the rows and into the print screen's values.
        if (_fideliteActive) {
            co_await calculerSommePointsVentesOptimise();
            if (!moi) co_return false;
            qInfo().noquote() << QStringLiteral("[FIDELITE] _handleSave: totalpoint (gain vente) = ") + QString::number(_pointsAchat);
        }
        // The clock is read once, so the day, month, time and keys of a sale agree even when it is
        // validated at midnight.
        const QDateTime h = Horloge::maintenant();
        const QString jour = h.toString(QStringLiteral("yyyy-MM-dd")), heure = h.toString(QStringLiteral("HH:mm"));
        const QString mois = h.toString(QStringLiteral("MM")), annee = h.toString(QStringLiteral("yyyy"));
        const QString horodatage = h.toString(QStringLiteral("yyyyMMddHHmmss"));

        // Amounts, in the currency the total is shown in.
        const QString affichage = _deviseAffichageTotal();
        const QString entree = deviseSaisieEffective(_saisie.deviseMontant, affichage, secteur);
        const double total = round2(totalAPayer());
        // A typing slip in an amount is refused before anything is written; the sheet keeps it.
        const nombres::Saisie montantLu = lireMontantPaye(), remiseLue = lireRemise();
        if (!montantLu) throw ValRefus((QStringLiteral("Montant payé : ") + montantLu.erreur).toStdString());
        if (!remiseLue) throw ValRefus((QStringLiteral("Remise : ") + remiseLue.erreur).toStdString());
        // Still in the currency typed by the cashier; the conversion comes after the checks on
        // currencies and on the rate.
        const double recuSaisi = round2(montantLu.valeur);
        const double remiseSaisie = remiseLue.valeur;

        // Currencies that cannot be brought together are refused before anything is written.
        const QStringList devisesPanier = _totalsByCurrency.keys();
        // Tests each pair of cart currencies once, as j starts after i: three currencies make
        // three tests.
        for (int i = 0; i < devisesPanier.size(); ++i)
            for (int j = i + 1; j < devisesPanier.size(); ++j)
                if (!devisesConvertibles(devisesPanier[i], devisesPanier[j]))
                    throw ValRefus(("Le panier mêle des devises qui ne se convertissent pas (" + devisesPanier.join(QStringLiteral(", "))
                                    + ") : enregistrez-les en ventes séparées.").toStdString());
        // An amount of zero is not checked, so a currency left selected next to an empty field
        // does not block the sale.
        if (recuSaisi > 0 && !devisesConvertibles(entree, affichage))
            throw ValRefus(("Le montant payé en " + entree + " ne peut pas être converti en " + affichage + ".").toStdString());
        if (remiseSaisie > 0 && !devisesConvertibles(_saisie.deviseRemise, affichage))
            throw ValRefus(("La remise en " + _saisie.deviseRemise + " ne peut pas être convertie en " + affichage + ".").toStdString());
        // Customer balances are kept in the user's currency, so that sales shown in different
        // currencies can be added together. Without one set, the currency of the total is used.
        const QString deviseDette = deviseUser.isEmpty() ? affichage : deviseUser;
        // Tells whether this sale needs the exchange rate: a cart with both USD and FC, a payment
        // or a discount in another currency than the total, or a customer balance kept in another
        // one.
        const bool usdFc = (_totalsByCurrency.contains(QStringLiteral("USD")) && _totalsByCurrency.contains(QStringLiteral("FC")))
                || (recuSaisi > 0 && entree.trimmed().toUpper() != affichage.trimmed().toUpper())
                || (remiseSaisie > 0 && _saisie.deviseRemise != affichage)
                || (deviseDette.trimmed().toUpper() != affichage.trimmed().toUpper() && devisesConvertibles(deviseDette, affichage));
        // A rate of 1 or less counts as not set. Refusing here prevents amounts converted at a
        // wrong rate from reaching the rows; a sale in a single currency passes without any rate.
        if (usdFc && nombres::lireNombreStrict(p.texte(QStringLiteral("taux"))) <= 1)
            throw ValRefus("Le taux de change USD/FC n'est pas défini : renseignez-le dans les paramètres avant de valider.");

        const double recu = round2(convertirVersDeviseTotal(entree, affichage, recuSaisi, _taux));
        const double remise = _convertirRemisePourAffichage(_saisie.deviseRemise, remiseSaisie);
        // A discount larger than the total gives 0, not a negative sale. With a total of 100, a
        // discount of 15 and 60 received, the net is 85 and the debt 25.
        const double net = round2(std::max(0.0, total - remise));
        // Also held at 0, so change given back to a customer who hands over more than the net does
        // not become a negative debt.
        double dette = round2(std::max(0.0, net - recu));
        if (dette < 0.01) dette = 0;
        // Converts an amount from the shown currency to the one of the balances. It serves the
        // customer's record only; the sale's own rows keep the shown currency.
        auto enDette = [&](double x) { return round2(convertirVersDeviseTotal(affichage, deviseDette, x, _taux)); };

        // The number is computed at start; a validation that comes first takes the date form.
        if (_numeroFacture.isEmpty()) _numeroFacture = QStringLiteral("F") + horodatage;
        // The prefixes join the user's id and the time to the second, and valPreparer adds random
        // characters, so two cashiers validating together do not share keys.
        ValEnCours vente = valPreparer(clesLignes(), _numeroFacture, QStringLiteral("C") + idUser + horodatage,
                                       QStringLiteral("PZLT") + idUser + horodatage, QStringLiteral("IUhOP") + idUser + horodatage);
        // Read back from the prepared sale, not from _numeroFacture: a retry of the same lines
        // gets the number of its first attempt, and the rows must all carry that one.
        const QString facture = vente.facture;
        _factureCourante = facture;
        // Online, the server applies the sale's actions one by one: the keys are kept before the
        // first one, so that a retry or a restart sends the same ones. Locally the sale is one
        // transaction and a failed attempt leaves nothing to match: the keys stay in memory.
        if (enLigne) p.setString(QString::fromLatin1(clefVenteEnCours), vente.json());

        const bool sante = valSecteursSante.contains(secteur);
        const bool fiche = valSecteursFiche.contains(secteur);
        // A supermarket may sell on credit but has no customer record written here, as it is not
        // in the `fiche` list.
        const bool credit = fiche || secteur == QLatin1String("SUPERMARCHE");
        // With a net of 85 and 60 received, the sale is partial: its lines take status 5 and the
        // payment is logged. In sectors without credit the lines are closed with status 0 whatever
        // was received.
        const bool partiel = credit && net - recu >= 0.01;
        // Points are spent only when they were chosen, gave a discount and exist. Choosing them
        // with an empty balance leaves an ordinary discount.
        const bool pointsDepenses = remise > 0 && _saisie.utiliserPoints && _soldePoints > 0;
        const bool gagnePoints = _fideliteActive && !client.isEmpty() && !_saisie.utiliserPoints;
        // Copied before the sale is written, because the balance is calculated again for the print
        // screen afterwards.
        const double soldeAvant = _soldePoints;
        double reste = 0;
        bool avecReste = false;
        // When the sale is worth less than the reward, part of the points is given back as a new
        // "Entree" row. Otherwise the whole balance is used up.
        if (pointsDepenses && total < _valeurRecompense) {
            const double mp = nombres::lireNombreStrict(p.texte(QStringLiteral("montant_points"), QStringLiteral("0")));
            double pf = nombres::lireNombreStrict(p.texte(QStringLiteral("points_fidelite"), QStringLiteral("1")));
            // Value of one point, from an amount granted for a number of points. If 10 points are
            // worth 500, a point is worth 50; a sale of 2000 then uses 40 points, and a balance of
            // 60 leaves 20. A zero number of points counts as a value of 1, which avoids a
            // division by zero.
            const double valeurPoint = pf == 0 ? 1 : mp / pf;
            // With a point value of 0 nothing can be converted, so the full balance is given back.
            reste = soldeAvant - (valeurPoint == 0 ? 0 : total / valeurPoint);
            avecReste = true;
        }
        // The discount is a sale line of its own, with zero quantity and prices, so that its
        // amount appears only in `remise` and does not disturb the cart's quantities or totals.
        const QVariantMap ligneRemise{{"produit", "Remise"}, {"id_produit", "R88SIR1"}, {"qte", 0}, {"pa", 0.0}, {"pv", 0.0}, {"mois", mois},
                                      {"annee", annee}, {"id_categorie", "IDC9040"}, {"facture", facture}, {"client", client},
                                      {"date_operation", jour}, {"remise", remise}, {"tva", 0}, {"user", nom}, {"status", 0}, {"idm", idm},
                                      {"id_suc", suc}, {"tot_pa", 0}, {"tot_pv", 0}, {"mode_paiement", _saisie.modePaiement}, {"tel_client", ""},
                                      {"operation", "Sortie"}, {"id_user", email}, {"devise", affichage}, {"iu", vente.cle("remise")},
                                      {"heure", heure}, {"barcode", "BC9030SQ"}, {"nature", "Remise"}};
        // Common form of the loyalty rows. They start with status "0", the value that the closing
        // update looks for.
        auto ligneFidelite = [&](const QString& type, double points, const QString& iu, const QString& date) {
            return QVariantMap{{"client", client}, {"date_operation", date}, {"facture", facture}, {"status", "0"}, {"idm", idm},
                               {"id_suc", suc}, {"iu", iu}, {"type", type}, {"user", nom}, {"etat", "no"}, {"telephone", telephone},
                               {"point", points}};
        };
        const QString cleConsult = vente.cle("consultation"), clePatient = vente.cle("patient");
        // Patient row of a health sale. `derniere_consultation` holds the consultation key, which
        // is also the consultation line's `id_produit`: that is the link between the two rows.
        auto patient = [&](double recuPatient) {
            return QVariantMap{{"nom", client}, {"prenom", " "}, {"date_naissance", _saisie.date}, {"genre", " "}, {"idm", idm}, {"id_suc", suc},
                               {"adresse", _saisie.adresse}, {"telephone", telephone}, {"email", " "}, {"groupe_sanguin", " "},
                               {"historique", _saisie.detail}, {"total_facture", total}, {"total_paye", recuPatient},
                               {"total_paye_hospit", 0}, {"total_hospit", 0}, {"code_chambre", "no"}, {"code_lit", "no"},
                               {"nbre_jours", "0"}, {"type", "Ambulatoire"}, {"date_debut", " "}, {"date_sortie", " "}, {"tutaire", " "},
                               {"tel_tutaire", " "}, {"derniere_consultation", cleConsult}, {"iu_hospital", "no"}, {"iu", clePatient},
                               {"status", 0}};
        };
        // The one line that replaces the cart of a health sale. Its price is the amount received,
        // not the total; the patient row holds both figures. The product names are passed in
        // because online they are known now, and locally only at writing time.
        auto consultation = [&](const QString& produits) {
            return QVariantMap{{"produit", produits}, {"id_produit", cleConsult}, {"qte", 1}, {"pa", 0}, {"pv", recu}, {"mois", mois},
                               {"annee", annee}, {"id_categorie", "CONSULTATION"}, {"date_operation", jour}, {"remise", 0}, {"tva", 0},
                               {"user", nom}, {"status", 0}, {"idm", idm}, {"id_suc", suc}, {"tot_pa", 0}, {"tot_pv", recu},
                               {"mode_paiement", _saisie.modePaiement}, {"client", client}, {"tel_client", telephone},
                               {"facture", facture}, {"heure", heure}, {"operation", "Sortie"}, {"id_user", email}, {"iu", clePatient},
                               {"barcode", clePatient}, {"devise", deviseUser}, {"nature", "CONSULTATION"}};
        };
        const QString cleClient = vente.cle("client");
        const QString statutLignes = partiel ? QStringLiteral("5") : QStringLiteral("0");

        if (enLigne) {
            // The customer first: a refusal then leaves every other row unwritten.
            if (fiche) {
                const QJsonValue r = co_await _callApi(
                        QStringLiteral("upsert_client_vente"),
                        champsDe(QStringLiteral("client"), client, QStringLiteral("idm"), idm, QStringLiteral("id_suc"), suc, QStringLiteral("clients_pre"),
                                 clientsPre, QStringLiteral("regle_en_totalite"), std::abs(recu - net) < 0.01 ? QStringLiteral("1") : QStringLiteral("0"),
                                 QStringLiteral("montant_facture"), QString::number(enDette(net)), QStringLiteral("montant_paye_facture"),
                                 QString::number(enDette(recu)), QStringLiteral("montant_restant"), QString::number(enDette(dette)),
                                 QStringLiteral("date_depot"), jour, QStringLiteral("status_commande"), QStringLiteral("encours"),
                                 QStringLiteral("numero_ticket"), facture, QStringLiteral("date_retrait"), _saisie.date, QStringLiteral("description"),
                                 _saisie.detail, QStringLiteral("tel"), telephone, QStringLiteral("iu"), cleClient));
                if (!moi) co_return false;
                // When the merchant requires customers to be on file, the server's `existait`
                // decides. An answer of 0 stops the sale before the discount, the points or the
                // cart have been sent.
                if (clientsPre == QLatin1String("oui") && toInt(r.toObject().value(QStringLiteral("existait")).toVariant()) == 0)
                    throw ValRefus("Le client n'existe pas");
            }
            if (remise > 0) {
                co_await _callApi(QStringLiteral("add_vente"), champsDe(QStringLiteral("data"), valJson(ligneRemise)));
                if (pointsDepenses) {
                    qInfo().noquote() << QStringLiteral("[FIDELITE] utilisation points: Sortie de %1 pts pour client=\"%2\" -> solde reviendra à 0")
                                                 .arg(soldeAvant).arg(client);
                    // Sends one points movement. The lambda holds references to local values, so
                    // its task is awaited on the spot, while they exist.
                    auto poster = [&](const QString& type, double pts, const QString& iu) {
                        return _callApi(QStringLiteral("insert_gestion_fidelite"),
                                        champsDe(QStringLiteral("client"), client, QStringLiteral("date_operation"), jour, QStringLiteral("facture"),
                                                 facture, QStringLiteral("iu"), iu, QStringLiteral("type"), type, QStringLiteral("user"), nom,
                                                 QStringLiteral("point"), QString::number(pts), QStringLiteral("telephone"), telephone,
                                                 QStringLiteral("idm"), idm, QStringLiteral("id_suc"), suc));
                    };
                    // The order is the same as in the local recording: points out, open rows
                    // closed, remainder added. Sent before the closing request, the remainder
                    // would be closed with the rest.
                    co_await poster(QStringLiteral("Sortie"), soldeAvant, vente.cle("sortie"));
                    co_await _callApi(QStringLiteral("update_gestion_fidelite_status"),
                                      champsDe(QStringLiteral("client"), client, QStringLiteral("idm"), idm, QStringLiteral("id_suc"), suc));
                    if (avecReste) co_await poster(QStringLiteral("Entree"), reste, vente.cle("reste"));
                }
            }
            // Every row carries its key, and the cart lines are closed last: a cut connection
            // leaves the cart open, and the retry's repeats are answered without a second write.
            if (gagnePoints) {
                co_await FideliteService::appeler(
                        QStringLiteral("insert_gestion_fidelite"),
                        champsDe(QStringLiteral("client"), client, QStringLiteral("date_operation"), jour, QStringLiteral("telephone"), telephone,
                                 QStringLiteral("facture"), facture, QStringLiteral("iu"), vente.cle("points"), QStringLiteral("type"),
                                 QStringLiteral("Entree"), QStringLiteral("user"), nom, QStringLiteral("point"), FideliteService::texteReel(_pointsAchat),
                                 QStringLiteral("idm"), idm, QStringLiteral("id_suc"), suc),
                        false);
            }
            if (sante) {
                const QJsonValue lignes = co_await _callApi(QStringLiteral("get_ventes"), champsDe(QStringLiteral("idm"), idm, QStringLiteral("idsuc"), suc,
                                                                                             QStringLiteral("facture"), idUser));
                // Any other answer must stop here. Taken as an empty list, it would record a
                // consultation without products and then delete the cart.
                if (!lignes.isArray()) throw std::runtime_error("Réponse serveur invalide pour 'get_ventes'");
                QStringList noms;
                for (const auto& l : lignes.toArray()) noms << l.toObject().value(QStringLiteral("produit")).toString();
                co_await _callApi(QStringLiteral("add_vente"), champsDe(QStringLiteral("data"), valJson(consultation(noms.join(QLatin1Char(','))))));
                // insert_patient takes the row as separate form fields, unlike add_vente, so every
                // value is turned into text.
                ChampsFormulaire champsPatient;
                const QVariantMap pat = patient(recu);
                for (auto it = pat.begin(); it != pat.end(); ++it) champsPatient.append({it.key(), it.value().toString()});
                co_await _callApi(QStringLiteral("insert_patient"), champsPatient);
                // Comes last: the names are read from these lines, and a retry after a cut must
                // still find them. `facture` is the cashier's id that marks the open cart, while
                // `facture_ref` carries the real invoice number.
                co_await _callApi(QStringLiteral("delete_ventes_by_status"),
                                  champsDe(QStringLiteral("idm"), idm, QStringLiteral("idsuc"), suc, QStringLiteral("facture"), idUser,
                                           QStringLiteral("compenser_stock"), QStringLiteral("oui"), QStringLiteral("facture_ref"), facture));
            } else {
                if (partiel)
                    co_await _callApi(QStringLiteral("insert_journalier"),
                                      champsDe(QStringLiteral("client"), client, QStringLiteral("date_operation"), jour, QStringLiteral("montant"),
                                               QString::number(recu), QStringLiteral("facture"), facture, QStringLiteral("iu"), vente.cle("journal"),
                                               QStringLiteral("idm"), idm, QStringLiteral("devise"), affichage, QStringLiteral("iduser"), email,
                                               QStringLiteral("user"), nom, QStringLiteral("mode_paiement"), _saisie.modePaiement,
                                               QStringLiteral("id_suc"), suc));
                if (parTable)
                    co_await _callApi(QStringLiteral("update_tbl_serveur"), champsDe(QStringLiteral("serveur"), QStringLiteral("no"), QStringLiteral("idm"),
                                                                                    idm, QStringLiteral("idsuc"), suc, QStringLiteral("iu"), _iuTable));
                ChampsFormulaire maj = champsDe(QStringLiteral("status"), statutLignes, QStringLiteral("mode_paiement"), _saisie.modePaiement,
                                                QStringLiteral("client"), client, QStringLiteral("tel_client"), _saisie.detail,
                                                QStringLiteral("facture"), facture);
                // The time goes only with fully paid lines, as in the local recording.
                if (!partiel) maj += champsDe(QStringLiteral("heure"), heure);
                maj += champsDe(QStringLiteral("idm"), idm, QStringLiteral("idsuc"), suc, QStringLiteral("user"), nom, QStringLiteral("iduser"), email,
                                QStringLiteral("old_status"), QStringLiteral("3"));
                // In this form `facture` is already the new invoice number, so the cashier's id
                // that finds the open lines travels under another name, `facture_owner`.
                maj += parTable ? champsDe(QStringLiteral("tableid"), _iuTable) : champsDe(QStringLiteral("facture_owner"), idUser);
                co_await _callApi(QStringLiteral("update_vente_status"), maj);
            }
        } else {
            auto& db = DatabaseService::instance();
            // A customer required on file and missing: refused before anything is written.
            const Lignes trouves = db.rawQuery(QStringLiteral("SELECT id, montant, montant_paye FROM clients WHERE status = 0 AND client = ? AND idm = ? "
                                                              "ORDER BY id LIMIT 1"),
                                               {client, idm});
            // Checked here as well as in the writer, so that the cashier gets the refusal at once
            // instead of after a wait.
            if (fiche && clientsPre == QLatin1String("oui") && trouves.isEmpty()) throw ValRefus("Le client n'existe pas");
            // While a long write holds the database the sale waits for its end, after the lines
            // tapped before it, and is recorded once; the screen stays busy meanwhile. It waits as
            // data (kept on disk), so that it is recorded at the next start if the program is
            // killed meanwhile: the rows it writes are made here, what depends on the rows (the
            // customer's balance, the cart's products) is read again when it is made.
            const bool solde = std::abs(recu - net) < 0.01;
            // The rows are built now, with this validation's time, keys and exchange rate; the
            // flags decide later which are used. A new customer who settles in full starts with 0
            // due and 0 paid, while an existing record gets the net and the payment added. Either
            // way the remaining amount is unchanged by a settled sale.
            QJsonObject d{{"idm", idm}, {"suc", suc}, {"idUser", idUser}, {"facture", facture}, {"jour", jour}, {"heure", heure}, {"client", client},
                          {"telephone", telephone}, {"modePaiement", _saisie.modePaiement}, {"detail", _saisie.detail}, {"dateRetrait", _saisie.date},
                          {"remise", remise}, {"recu", recu}, {"pointsDepenses", pointsDepenses}, {"soldeAvant", soldeAvant}, {"avecReste", avecReste},
                          {"sante", sante}, {"fiche", fiche}, {"clientExige", clientsPre == QLatin1String("oui")}, {"parTable", parTable},
                          {"iuTable", _iuTable}, {"partiel", partiel}, {"gagnePoints", gagnePoints}, {"pointsAchat", _pointsAchat},
                          {"nom", nom}, {"affichage", affichage}, {"email", email}, {"clePatient", clePatient},
                          {"cleRemise", vente.cle("remise")}, {"cleJournal", vente.cle("journal")}, {"clePoints", vente.cle("points")},
                          {"ligneRemise", QJsonObject::fromVariantMap(ligneRemise)},
                          {"ligneSortie", QJsonObject::fromVariantMap(ligneFidelite(QStringLiteral("Sortie"), soldeAvant, vente.cle("sortie"), jour))},
                          {"ligneReste", QJsonObject::fromVariantMap(ligneFidelite(QStringLiteral("Entree"), reste, vente.cle("reste"), jour))},
                          {"consultation", QJsonObject::fromVariantMap(consultation(QString()))},
                          {"patient", QJsonObject::fromVariantMap(patient(recu))},
                          {"clientNouveau", QJsonObject::fromVariantMap(QVariantMap{
                                                {"client", client}, {"tel", telephone}, {"email", ""}, {"adresse", ""}, {"date_depot", jour},
                                                {"montant", enDette(solde ? 0 : net)}, {"montant_paye", enDette(solde ? 0 : recu)},
                                                {"montant_restant", enDette(dette)}, {"status_commande", "encours"}, {"numero_ticket", facture},
                                                {"date_retrait", _saisie.date}, {"description", _saisie.detail}, {"status", 0}, {"idm", idm},
                                                {"iu", cleClient}, {"id_suc", suc}})},
                          {"netDette", enDette(net)}, {"recuDette", enDette(recu)}};
            // Continues when the sale is written, perhaps long after and with the checkout closed.
            // A result that is not an array reads as an empty one, so the loop then does nothing.
            const QJsonValue faites = co_await EcrituresVentes::ecrire(QStringLiteral("apercu.validation"), d);
            // Nothing back: a start's replay recorded it first, and told the synchronisation.
            for (const auto& table : faites.toArray()) AutoSyncService::instance().notifyWrite(table.toString());
        }
        // The print screen's hand-over, once the sale is recorded; the pending keys go with it.
        // The customer's balance is read first, so that the whole hand-over is one write.
        QList<QPair<QString, QString>> remiseEcran{{QStringLiteral("facture"), facture},
                                                   {QStringLiteral("client"), client},
                                                   {QStringLiteral("tel_client"), telephone},
                                                   {QStringLiteral("modepai"), _saisie.modePaiement},
                                                   {QString::fromLatin1(clefVenteEnCours), QString()}};
        // The print screen gets the patient key too, the only link to the rows of a health sale.
        if (sante) remiseEcran.append({QStringLiteral("iup"), clePatient});
        if (gagnePoints) remiseEcran += FideliteService::valeursRemise(_pointsAchat, jour, std::nullopt);
        const bool utiliserPoints = _saisie.utiliserPoints;
        if (!client.isEmpty() && p.texte(QStringLiteral("fidelite_client")) == QLatin1String("oui")) {
            try {
                // The checkout may have closed while the sale waited for a long write: the sale is
                // recorded all the same, its balance is then read by the next screen.
                if (moi) co_await moi->calculerSoldeClient(client);
                if (moi) {
                    remiseEcran.append({QStringLiteral("soldePointsRestant"), QString::number(_soldePoints, 'f', 2)});
                    // A sale paid with points earns none, so the figure is set to 0 instead of
                    // leaving the one of an earlier sale.
                    if (utiliserPoints) remiseEcran.append({QStringLiteral("pointFacture"), QStringLiteral("0")});
                }
            } catch (const std::exception& e) {
                // The sale is already recorded at this point. Letting a failed balance reading go
                // further would report it as not recorded, so it is only logged.
                qWarning().noquote() << QStringLiteral("Erreur maj solde points: ") + valTexte(e);
            }
        } else {
            // Without a customer or a loyalty programme the balance is written as 0, which
            // replaces the one left by the previous sale.
            remiseEcran.append({QStringLiteral("soldePointsRestant"), QStringLiteral("0")});
        }
        // Reached only after the sale is recorded. When an online attempt fails earlier, its keys
        // are still in the preferences, and validating the same lines again finds them.
        p.setStrings(remiseEcran);
        // The server device's till keeps cart figures for the whole process: the closed lines are gone.
        VentesServeurScreen::resetAllCaches();
        if (moi) {
            jouerSon(moi.data(), QStringLiteral("audio/livechat.mp3"));
            moi->_setProcessing(false);
        }
        co_return true;
    } catch (const ValRefus& r) {
        // A refusal is an expected outcome: the cashier gets its own text, the screen is usable
        // again and the caller receives false, not an exception.
        if (moi) {
            BarreMessage::afficher(moi, valTexte(r), BarreMessage::rouge(), 4000);
            moi->_setProcessing(false);
        }
        co_return false;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Erreur dans _handleSave: ") + valTexte(e);
        if (moi) {
            if (ecranToujoursAffiche(moi))
                BarreMessage::afficher(moi, QStringLiteral("Erreur: ") + texteEchec(e, QStringLiteral("La vente n'a pas été enregistrée.")), BarreMessage::rouge());
            // Must come before the throw, as nothing after it runs; the checkout would otherwise
            // stay busy and refuse the next attempt.
            moi->_setProcessing(false);
        }
        // Passed on so that the caller can tell a failed recording from a refusal, which gives
        // false.
        throw;
    }
}

// Records the cart as paid in full and opens printing. It reads no amount, so there is no
// discount, debt or points movement. Unlike _handleSave it ends its errors here: the caller gets
// no result and no exception.
QCoro::Task<> AppercuVentes::_handleIgnore()
{
    if (_isProcessing()) co_return;
    _setProcessing(true);
    QPointer<AppercuVentes> moi(this);
    try {
        auto& p = prefs();
        const QString idm = p.texte(QStringLiteral("idm")), suc = p.texte(QStringLiteral("idsuc")), secteur = p.texte(QStringLiteral("secteur"));
        const QString nom = p.texte(QStringLiteral("nom")), email = p.texte(QStringLiteral("email")), idUser = p.texte(QStringLiteral("id"));
        const QDateTime h = Horloge::maintenant();
        const QString jour = h.toString(QStringLiteral("yyyy-MM-dd")), heure = h.toString(QStringLiteral("HH:mm"));
        const QString client = _saisie.client.trimmed(), tel = _saisie.tel.trimmed(), detail = _saisie.detail.trimmed();
        const bool parTable = valTable(secteur);
        if (_numeroFacture.isEmpty()) _numeroFacture = QStringLiteral("F") + h.toString(QStringLiteral("yyyyMMddHHmmss"));
        // Shares the pending-sale slot with _handleSave, so the same lines keep their number after
        // a failed online attempt there. Of the keys prepared, this route uses the customer's
        // only, and so passes short prefixes for the patient and the consultation.
        ValEnCours vente = valPreparer(clesLignes(), _numeroFacture, QStringLiteral("C") + idUser + h.toString(QStringLiteral("yyyyMMddHHmmss")),
                                       QStringLiteral("PZLT"), QStringLiteral("IUhOP"));
        const QString facture = vente.facture;
        _factureCourante = facture;
        // Stored in both modes here, before the first write, so that a repeated attempt finds the
        // same invoice number and customer key.
        p.setString(QString::fromLatin1(clefVenteEnCours), vente.json());
        if (_internetOnly == QLatin1String("oui")) {
            // Status 0 closes the lines as paid, and `old_status` 3 limits the change to lines
            // still open, so a repeat after a success finds nothing to change.
            ChampsFormulaire maj = champsDe(QStringLiteral("status"), QStringLiteral("0"), QStringLiteral("facture"), facture, QStringLiteral("heure"), heure,
                                            QStringLiteral("client"), client, QStringLiteral("mode_paiement"), _saisie.modePaiement,
                                            QStringLiteral("tel_client"), detail, QStringLiteral("idm"), idm, QStringLiteral("idsuc"), suc,
                                            QStringLiteral("user"), nom, QStringLiteral("iduser"), email, QStringLiteral("old_status"), QStringLiteral("3"));
            maj += parTable ? champsDe(QStringLiteral("tableid"), _iuTable) : champsDe(QStringLiteral("facture_owner"), idUser);
            if (parTable)
                co_await _callApi(QStringLiteral("update_tbl_serveur"), champsDe(QStringLiteral("serveur"), QStringLiteral("no"), QStringLiteral("idm"), idm,
                                                                                QStringLiteral("idsuc"), suc, QStringLiteral("iu"), _iuTable));
            // The lines are closed before the customer is sent, the reverse of _handleSave: on
            // this route no check on the customer can refuse the sale.
            co_await _callApi(QStringLiteral("update_vente_status"), maj);
            if (!client.isEmpty())
                co_await _callApi(QStringLiteral("upsert_client_vente"),
                                  champsDe(QStringLiteral("client"), client, QStringLiteral("idm"), idm, QStringLiteral("id_suc"), suc,
                                           QStringLiteral("si_absent_seulement"), QStringLiteral("1"), QStringLiteral("montant_facture"), QStringLiteral("0"),
                                           QStringLiteral("montant_paye_facture"), QStringLiteral("0"), QStringLiteral("montant_restant"), QStringLiteral("0"),
                                           QStringLiteral("date_depot"), jour, QStringLiteral("status_commande"), QStringLiteral("clos"),
                                           QStringLiteral("numero_ticket"), facture, QStringLiteral("date_retrait"), QString(),
                                           QStringLiteral("description"), detail, QStringLiteral("tel"), tel, QStringLiteral("iu"), vente.cle("client")));
        } else {
            // Kept as data while it waits for a long write, made once after it (or at the next start).
            co_await EcrituresVentes::ecrire(QStringLiteral("apercu.validationSimple"),
                                             {{"idm", idm}, {"suc", suc}, {"idUser", idUser}, {"facture", facture}, {"heure", heure},
                                              {"client", client}, {"tel", tel}, {"detail", detail}, {"jour", jour}, {"parTable", parTable},
                                              {"iuTable", _iuTable}, {"cleClient", vente.cle("client")}});
        }
        // Written after either mode has finished, in one call, so the print screen does not find
        // the invoice of this sale with the customer of the last one.
        p.setStrings({{QStringLiteral("facture"), facture},
                      {QStringLiteral("client"), client},
                      {QStringLiteral("tel_client"), tel},
                      {QStringLiteral("modepai"), _saisie.modePaiement},
                      {QString::fromLatin1(clefVenteEnCours), QString()}});
        VentesServeurScreen::resetAllCaches();
        // The sale is recorded but there is no screen left to open printing from, nor a busy state
        // to lower.
        if (!moi) co_return;
        jouerSon(moi.data(), QStringLiteral("audio/livechat.mp3"));
        moi->ouvrirImpression();
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Erreur dans _handleIgnore: ") + valTexte(e);
        // Shown only if the checkout is still on display; the log line above is written in any
        // case.
        if (moi && ecranToujoursAffiche(moi))
            BarreMessage::afficher(moi, QStringLiteral("Erreur: ") + texteEchec(e, QStringLiteral("La vente n'a pas été enregistrée.")), BarreMessage::rouge());
    }
    // Both the success and the error path arrive here, so the busy state is lowered in one place.
    if (moi) moi->_setProcessing(false);
}
}
