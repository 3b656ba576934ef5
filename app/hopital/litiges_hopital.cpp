/*
 * Shows the branch's hospital stays that still have a balance and lets the user pay one, print its
 * exit slip, see its columns or remove it. charger reads the rows and the total from the database
 * and ends in recharger, which rebuilds the cards from memory with the search text applied. The
 * actions work on a copy of the row taken when its card was made. Payment and removal call charger
 * again on success, so the list follows the database. The free functions do their database work
 * without touching a widget.
 */
#include "hopital/litiges_hopital.h"
#include "components/barre_message.h"
#include "components/navigateur.h"
#include "components/son.h"
#include "factures/imprimer_screen.h"
#include "hopital/dialogues_hopital.h"
#include "hopital/pdf_hopital.h"
#include "impression/impression_routee.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/iu_util.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include <cmath>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zolt {

using namespace hopital;

namespace hopital {

// Only positive balances count, so an overpaid stay does not lower what others owe: 100 billed
// with 40 paid and 30 billed with 35 paid give 60, not 55. COALESCE turns a sum over no rows into
// 0. The filter must stay the same as charger's, or the title would disagree with the cards.
double totalDu()
{
    return montant(bdd().rawQuery(QStringLiteral("SELECT COALESCE(SUM(montant - paye), 0) AS s FROM litigeHopital WHERE status = 0 AND idm = ? "
                                                 "AND id_suc = ? AND montant - paye > 0"),
                                  {idm(), idsuc()})
                       .value(0)
                       .value(QStringLiteral("s")));
}

// Both rows must exist in the branch, and the dispute must match by its own key as well as the
// stay's; otherwise this throws and no document is made. The caller supplies the print time.
QByteArray bonDeSortie(const QString& idPatient, const QString& sejour, const QString& iuLitige, const QDateTime& maintenant)
{
    const Lignes p = bdd().rawQuery(QStringLiteral("SELECT * FROM patients WHERE iu = ? AND idm = ? AND id_suc = ? LIMIT 1"), {idPatient, idm(), idsuc()});
    const Lignes b = bdd().rawQuery(QStringLiteral("SELECT * FROM litigeHopital WHERE iu_hospital = ? AND iu = ? AND idm = ? AND id_suc = ? LIMIT 1"),
                                    {sejour, iuLitige, idm(), idsuc()});
    if (p.isEmpty() || b.isEmpty()) throw std::runtime_error("patient ou litige introuvable");
    const QVariantMap& pat = p.first();
    const QVariantMap& lit = b.first();
    const ConversionFc conv = conversionFc();
    // A factor of 1 lets the same lines serve both cases. At a rate of 2800, a bill of 20 with 15
    // paid becomes 56000 and 42000, with a balance of 14000.00 FC.
    const double k = conv.active ? conv.taux : 1;
    const QString devise = conv.active ? QStringLiteral("FC") : pref(QStringLiteral("devise"), {});
    const double total = montant(lit.value(QStringLiteral("montant"))) * k, paye = montant(lit.value(QStringLiteral("paye"))) * k;
    DocumentPdf doc;
    enteteDocument(doc, QStringLiteral("Bon de Sortie"), maintenant.toString(QStringLiteral("yyyy-MM-dd H:m:s")));
    doc.texte(QStringLiteral("Patient (e) : ") + pat.value(QStringLiteral("nom")).toString() + QStringLiteral(" ") + pat.value(QStringLiteral("prenom")).toString());
    doc.texte(QStringLiteral("Téléphone : ") + lit.value(QStringLiteral("telephone")).toString());
    doc.texte(QStringLiteral("Genre : ") + pat.value(QStringLiteral("genre")).toString());
    doc.texte(QStringLiteral("Date de naissance : ") + pat.value(QStringLiteral("date_naissance")).toString());
    doc.separateur();
    doc.texte(QStringLiteral("Date de debut : ") + lit.value(QStringLiteral("date_debut")).toString());
    doc.texte(QStringLiteral("Date de Sortie : ") + lit.value(QStringLiteral("date_sortie")).toString());
    doc.texte(QStringLiteral("Total Facture : ") + nombres::reelCourt(total) + QStringLiteral(" ") + devise, {10, true});
    doc.texte(QStringLiteral("Total payé : ") + nombres::reelCourt(paye) + QStringLiteral(" ") + devise, {10, true});
    doc.texte(QStringLiteral("Solde : ") + QString::number(total - paye, 'f', 2) + QStringLiteral(" ") + devise, {10, true});
    doc.espace(30);
    piedZolt(doc);
    return doc.construire(QStringLiteral("Bon de Sortie"));
}

// Returns the receipt number, or empty text with the reason in `erreur` when that pointer is
// given. The sum is tested as !(somme > 0) so that NaN, which fails every comparison, is refused
// too. The patient lookup, the receipt and the stay's update share one transaction, so they
// succeed or fail together. No statement here writes `paye`.
QString payerLitige(const QVariantMap& l, double somme, QString* erreur)
{
    // Infinity is above 0 too: only a finite sum is money.
    if (!(somme > 0) || !std::isfinite(somme)) {
        if (erreur) *erreur = QStringLiteral("Veuillez remplir tous les champs.");
        return {};
    }
    const QString idPatient = l.value(QStringLiteral("idpatient")).toString(), sejour = l.value(QStringLiteral("iu_hospital")).toString();
    const double totalSejour = montant(l.value(QStringLiteral("montant")));
    QString recu;
    try {
        recu = bdd().transaction([&](Transaction& t) {
            const Lignes p = t.rawQuery(QStringLiteral("SELECT nom, prenom, telephone FROM patients WHERE iu = ? AND idm = ? AND id_suc = ? LIMIT 1"),
                                        {idPatient, idm(), idsuc()});
            if (p.isEmpty()) throw std::runtime_error("patient introuvable");
            const QVariantMap& pat = p.first();
            const QDate jour = Horloge::maintenant().date();
            const QString numero = numeroRecu(t, idsuc());
            // Drops "FS" and adds four random characters, so FS20250131120000 gives 20250131120000
            // and four more. The key keeps the receipt's own second, even when numeroRecu had to
            // move past the clock's.
            const QString cle = numero.mid(2) + rand4();
            // The braces fill Recu by position, so a field added or moved in that struct shifts
            // these values. The stay's key goes in as the product's, which ties the receipt to the
            // stay.
            t.insert(QStringLiteral("ventes"),
                     ligneRecu({QStringLiteral("Paiement Litige hospitalisation"), sejour, QStringLiteral(" HOSPITALISATION"),
                                QStringLiteral("HOSPITALISATION"), numero, cle,
                                pat.value(QStringLiteral("nom")).toString() + QStringLiteral(" ") + pat.value(QStringLiteral("prenom")).toString(),
                                pat.value(QStringLiteral("telephone")).toString(), QStringLiteral("Cash"), somme, jour}),
                     Conflit::Remplacer);
            // The receipt moves the stay's paid amount, and the patient's copy when this stay is
            // his latest, in the database itself.
            t.update(QStringLiteral("litigeHopital"), {{QStringLiteral("montant"), totalSejour}}, QStringLiteral("idpatient = ? AND iu_hospital = ?"),
                     {idPatient, sejour});
            return numero;
        });
    } catch (const SqliteErreur& e) {
        // This handler stands before the general one so that database errors get their own
        // wording; the general one also covers the missing patient.
        if (erreur) *erreur = messageEchecBase(e, QStringLiteral("Le paiement n'a pas été enregistré."));
        return {};
    } catch (const std::exception& e) {
        if (erreur) *erreur = QStringLiteral("erreur : ") + QString::fromUtf8(e.what());
        return {};
    }
    // Reached only once the transaction has succeeded, so a failed payment announces nothing.
    // `patients` is included because the patient's copy of the amount may have moved too.
    for (const char* t : {"ventes", "patients", "litigeHopital"}) AutoSyncService::instance().notifyWrite(QString::fromLatin1(t));
    return recu;
}
}

LitigeHopitalScreen::LitigeHopitalScreen(QWidget* parent)
    : RegistreHopital(QStringLiteral("LitigeHopitalScreen"), QStringLiteral("Rechercher..."), parent)
{
    _titre = new QLabel(this);
    _titre->setObjectName(QStringLiteral("titreLitiges"));
    // Relies on the base class having an outer box layout whose first item is itself a box layout.
    // The casts are unchecked, so a change of that structure must be followed here.
    static_cast<QBoxLayout*>(static_cast<QBoxLayout*>(layout())->itemAt(0)->layout())->insertWidget(1, _titre);
    // Above the list, which empties itself at each reading.
    _aucun = new QLabel(QStringLiteral("Aucun litige trouvé"), this);
    _aucun->setObjectName(QStringLiteral("aucunLitige"));
    _aucun->setAlignment(Qt::AlignCenter);
    static_cast<QBoxLayout*>(layout())->insertWidget(2, _aucun);
    boutonAjouter()->hide();
    // The table has to exist before the first reading, and both labels before charger, which leads
    // to writes on each of them.
    assurerTable(QStringLiteral("litigeHopital"));
    charger();
}

// When a reading fails, the error is logged and the title and cards are still redrawn, from
// whatever the members hold at that point.
void LitigeHopitalScreen::charger()
{
    try {
        _litiges = bdd().rawQuery(QStringLiteral("SELECT * FROM litigeHopital WHERE status = 0 AND idm = ? AND id_suc = ? AND montant - paye > 0"),
                                  {idm(), idsuc()});
        _total = totalDu();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors du comptage des ventes : ") + QString::fromUtf8(e.what()));
    }
    _titre->setText(QStringLiteral("<b>Litiges</b><br><span style='color:#757575;font-size:11px'>") + QString::number(_total, 'f', 2)
                    + pref(QStringLiteral("devise"), {}) + QStringLiteral("</span>"));
    recharger();
}

// Works on the rows already in memory and runs no query of its own. Both sides are lowercased, and
// a match in the patient's name, either date or either key keeps the row; an empty search keeps
// them all. The count `n` decides whether the "none found" label shows.
void LitigeHopitalScreen::recharger()
{
    viderCartes();
    const QString t = recherche()->text().toLower();
    const QString devise = pref(QStringLiteral("devise"), {});
    int n = 0;
    for (const auto& l : _litiges) {
        bool garde = t.isEmpty();
        for (const char* c : {"patient", "date_debut", "date_sortie", "iu_hospital", "iu"})
            garde = garde || l.value(QString::fromLatin1(c)).toString().toLower().contains(t);
        if (!garde) continue;
        ++n;
        const double solde = montant(l.value(QStringLiteral("montant"))) - montant(l.value(QStringLiteral("paye")));
        const QString sous = l.value(QStringLiteral("telephone")).toString() + QStringLiteral("\nTotal Facture : ")
                             + nombres::reelCourt(montant(l.value(QStringLiteral("montant")))) + devise + QStringLiteral("\nPayé : ")
                             + nombres::reelCourt(montant(l.value(QStringLiteral("paye")))) + devise + QStringLiteral("\nSolde : ")
                             + QString::number(solde, 'f', 2) + devise;
        auto* carte = new CarteHopital(l.value(QStringLiteral("patient")).toString(), sous, QStringLiteral("warning"), QColor(0xEF, 0x6C, 0x00), contenu());
        carte->setProperty("solde", solde);
        auto* bon = carte->menu()->addAction(QStringLiteral("Imprimer Bon de Sortie"));
        bon->setObjectName(QStringLiteral("bonSortie"));
        // The row is captured by value because charger replaces `_litiges`, and a reference to the
        // loop's element would not survive that.
        connect(bon, &QAction::triggered, this, [this, l] { imprimerBon(l); });
        auto* payerA = carte->menu()->addAction(QStringLiteral("Payer"));
        payerA->setObjectName(QStringLiteral("payer"));
        connect(payerA, &QAction::triggered, this, [this, l] { payer(l); });
        auto* det = carte->menu()->addAction(QStringLiteral("Afficher détail"));
        det->setObjectName(QStringLiteral("detail"));
        connect(det, &QAction::triggered, this, [this, l] { detail(l); });
        auto* sup = carte->menu()->addAction(QStringLiteral("Supprimer"));
        sup->setObjectName(QStringLiteral("supprimer"));
        connect(sup, &QAction::triggered, this, [this, l] { supprimer(l); });
        connect(carte, &CarteHopital::supprimer, this, [this, l] { supprimer(l); });
        ajouterCarte(carte);
    }
    _aucun->setVisible(n == 0);
}

// Keeps one form in use until a payment succeeds or the user gives up: refused input and a failed
// write both loop back to it. `l` is a copy because the card that launched the action can be
// destroyed during the wait.
QCoro::Task<> LitigeHopitalScreen::payer(QVariantMap l)
{
    QPointer<LitigeHopitalScreen> moi(this);
    const double solde = montant(l.value(QStringLiteral("montant"))) - montant(l.value(QStringLiteral("paye")));
    auto* f = new FormulaireHopital(this, QStringLiteral("Payer litige "), QStringLiteral("DialoguePayerLitige"), QStringLiteral("Valider"));
    auto* qui = new QLabel(QStringLiteral("Patient(e): <b>") + l.value(QStringLiteral("patient")).toString().toHtmlEscaped() + QStringLiteral("</b>"), f);
    qui->setObjectName(QStringLiteral("patientLitige"));
    static_cast<QBoxLayout*>(f->layout())->insertWidget(1, qui);
    // The whole balance is proposed: 120 billed with 45.5 paid offers 74.50.
    QLineEdit* champ = f->ligne(QStringLiteral("Montant"), QStringLiteral("montant"), QString::number(solde, 'f', 2));
    QPointer<FormulaireHopital> garde(f);
    while (true) {
        const bool ok = co_await attendreConfirmation(f);
        if (!ok || !moi || !garde) break;
        const auto somme = f->montant(champ);
        if (!somme) continue;
        f->occupe(true);
        QString erreur;
        const QString recu = payerLitige(l, *somme, &erreur);
        if (garde) f->occupe(false);
        // Empty text is payerLitige's sign of failure; its reason is shown on the form before the
        // next wait.
        if (recu.isEmpty()) {
            if (garde) BarreMessage::afficher(f, erreur, BarreMessage::rouge());
            continue;
        }
        // If no patient is found, value(0) gives an empty row and the client's name becomes a
        // single space, without an error.
        const Lignes p = bdd().rawQuery(QStringLiteral("SELECT nom, prenom FROM patients WHERE iu = ? LIMIT 1"), {l.value(QStringLiteral("idpatient"))});
        auto& prefs = PreferencesService::instance();
        // ImprimerScreen is created without arguments, so the receipt's details go into the
        // preferences before it is pushed.
        prefs.setString(QStringLiteral("facture"), recu);
        prefs.setString(QStringLiteral("client"), p.value(0).value(QStringLiteral("nom")).toString() + QStringLiteral(" ")
                                                      + p.value(0).value(QStringLiteral("prenom")).toString());
        prefs.setString(QStringLiteral("iup"), l.value(QStringLiteral("idpatient")).toString());
        prefs.setString(QStringLiteral("modepai"), QStringLiteral("Cash"));
        jouerSon(QPointer<QWidget>(this), QStringLiteral("audio/livechat.mp3"));
        charger();
        if (auto* nav = navigateurDe(this)) nav->push(new ImprimerScreen);
        break;
    }
    // Each break leads here. hide() acts at once while deleteLater() waits for the event loop, and
    // a null `garde` means the form is already gone.
    if (garde) {
        garde->hide();
        garde->deleteLater();
    }
}

// The slip is complete before the printing layer is called, so missing data ends as a log line
// with no print started.
QCoro::Task<> LitigeHopitalScreen::imprimerBon(QVariantMap l)
{
    QByteArray pdf;
    try {
        pdf = bonDeSortie(l.value(QStringLiteral("idpatient")).toString(), l.value(QStringLiteral("iu_hospital")).toString(),
                          l.value(QStringLiteral("iu")).toString(), Horloge::maintenant());
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Bon de sortie : ") + QString::fromUtf8(e.what()));
        co_return;
    }
    ConstructeurPdf constructeur = constructeurFixe(pdf);
    OptionsImpression options;
    try {
        co_await ImpressionRoutee::layoutPdf(constructeur, UsageImpression::document, options);
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Bon de sortie : ") + QString::fromUtf8(e.what()));
    }
}

// Lists each column under its raw name, in key order because QVariantMap is sorted. A null shows
// as the word null, which tells it apart from empty text.
QCoro::Task<> LitigeHopitalScreen::detail(QVariantMap l)
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("DialogueDetailLitige"));
    d->setWindowTitle(QStringLiteral("Détails du Litige"));
    auto* v = new QVBoxLayout(d);
    auto* defil = new QScrollArea(d);
    defil->setWidgetResizable(true);
    auto* corps = new QWidget(defil);
    auto* forme = new QFormLayout(corps);
    for (auto it = l.cbegin(); it != l.cend(); ++it)
        forme->addRow(QStringLiteral("<b>") + it.key() + QStringLiteral(":</b>"),
                      new QLabel(it.value().isNull() ? QStringLiteral("null") : it.value().toString(), corps));
    defil->setWidget(corps);
    v->addWidget(defil);
    auto* b = new QDialogButtonBox(d);
    b->addButton(QStringLiteral("Fermer"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("fermer"));
    connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    v->addWidget(b);
    // The dialog is a child of the screen and can be destroyed with it during the wait, so it is
    // deleted only if it still exists.
    QPointer<QDialog> g(d);
    co_await executerDialogue(d);
    if (g) g->deleteLater();
}

// Hides the row instead of erasing it: `status` becomes 1, and both charger and totalDu read only
// status 0. The role is checked after the confirmation, so a user who is not an administrator sees
// the question and then the refusal. A failed update returns before charger and leaves the list as
// it was.
QCoro::Task<> LitigeHopitalScreen::supprimer(QVariantMap l)
{
    QPointer<LitigeHopitalScreen> moi(this);
    const bool oui = co_await confirmer(this, QStringLiteral("Supprimer"), QStringLiteral("Voulez-vous vraiment supprimer cet enregistrement ?"),
                                        QStringLiteral("Supprimer"), QStringLiteral("DialogueSupprimerLitige"));
    if (!oui || !moi) co_return;
    if (!estAdmin()) {
        message(QStringLiteral("Vous n'êtes pas autorisé à supprimer. Seul Administrateur a cette possibilité."), BarreMessage::rouge());
        co_return;
    }
    try {
        bdd().update(QStringLiteral("litigeHopital"), {{QStringLiteral("status"), QStringLiteral("1")}}, QStringLiteral("id = ?"), {l.value(QStringLiteral("id"))});
    } catch (const SqliteErreur& e) {
        message(messageEchecBase(e, QStringLiteral("Le litige n'a pas été supprimé.")), BarreMessage::rouge());
        co_return;
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Litiges : ") + QString::fromUtf8(e.what()));
        co_return;
    }
    charger();
}
}
