/*
 * Reads what a consultation costs and what has been paid on it, records a payment, and drives the
 * dialog that collects it. The amount paid is not trusted from a stored total: it is summed again
 * from the live receipts in ventes, both for display and inside the transaction that records a
 * payment. The dialog shows the figures from etatConsultation, passes the input to
 * payerConsultation and loops until a payment is recorded or the user gives up. A successful
 * payment updates three tables together, then notifies the sync service, leaves the receipt
 * details in the preferences and opens the print screen.
 */
#include "hopital/paiement_consultation.h"
#include "components/barre_message.h"
#include "components/navigateur.h"
#include "components/son.h"
#include "factures/imprimer_screen.h"
#include "hopital/dialogues_hopital.h"
#include "hopital/hopital_commun.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/iu_util.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace zolt::hopital {

namespace {
// The chosen text itself is stored as the payment mode of the receipt, so rewording an entry makes
// new receipts differ from old ones. "Cash" must stay in the list, since the dialog preselects it.
const QStringList modesPaiement{QStringLiteral("Cash"), QStringLiteral("Banque"), QStringLiteral("Mpesa"), QStringLiteral("Orange Money"),
                                QStringLiteral("Airtel Money"), QStringLiteral("Autre")};
const QString depassement = QStringLiteral("Le montant payé ne peut pas dépasser le coût de la consultation");

// Sums the receipts whose id_produit is the consultation's iu and whose status is '0', so a
// receipt with another status stops counting at once. The aggregate returns one row even without
// receipts, and COALESCE turns its NULL into 0, hence the direct value(0).
double payeConsultation(Transaction& t, const QString& iu)
{
    return montant(t.rawQuery(QStringLiteral("SELECT COALESCE(SUM(pv), 0) AS s FROM ventes WHERE status = '0' AND idm = ? AND id_suc = ? "
                                             "AND id_produit = ?"),
                              {idm(), idsuc(), iu})
                       .value(0)
                       .value(QStringLiteral("s")));
}
}

EtatConsultation etatConsultation(const QString& iu)
{
    // Both reads share one transaction so that the cost and the paid sum describe the same moment.
    // An unknown consultation leaves trouvee false and cout at 0, while the receipts are still
    // summed.
    return bdd().transaction([&](Transaction& t) {
        EtatConsultation e;
        const Lignes c = t.rawQuery(QStringLiteral("SELECT cout_consultation FROM consultations WHERE iu = ? AND idm = ? AND id_suc = ? LIMIT 1"),
                                    {iu, idm(), idsuc()});
        e.trouvee = !c.isEmpty();
        if (e.trouvee) e.cout = montant(c.first().value(QStringLiteral("cout_consultation")));
        e.paye = payeConsultation(t, iu);
        return e;
    });
}

QString payerConsultation(const PaiementConsultation& p, QString* erreur)
{
    // Stores the message if the caller wants one and returns the empty string that means refusal,
    // so a check can refuse in a single return.
    auto dire = [erreur](const QString& m) {
        if (erreur) *erreur = m;
        return QString();
    };
    // Written as a negated comparison so that NaN is refused along with zero and negative amounts.
    if (!(p.montant > 0)) return dire(QStringLiteral("Veuillez saisir le montant"));
    QString numero;
    try {
        numero = bdd().transaction([&](Transaction& t) -> QString {
            const Lignes c = t.rawQuery(QStringLiteral("SELECT cout_consultation FROM consultations WHERE iu = ? AND idm = ? AND id_suc = ? LIMIT 1"),
                                        {p.iuConsultation, idm(), idsuc()});
            // A refusal up to the ceiling check returns normally instead of throwing: nothing has
            // been written yet, so there is nothing to roll back.
            if (c.isEmpty()) return dire(QStringLiteral("Échec de la mise à jour du paiement"));
            const double cout = montant(c.first().value(QStringLiteral("cout_consultation")));
            // The sum is read before the receipt is inserted, so the new amount is added by hand.
            // Reading it after the insert would count this payment twice.
            const double total = payeConsultation(t, p.iuConsultation) + p.montant;
            if (nombres::depasse(total, cout)) return dire(depassement);
            const QDateTime maintenant = Horloge::maintenant();
            const QString recu = numeroRecu(t, idsuc());
            // The key reuses the receipt number without its two-letter prefix and appends rand4().
            const QString cle = recu.mid(2) + rand4();
            t.insert(QStringLiteral("ventes"),
                     ligneRecu({QStringLiteral("Consultation"), p.iuConsultation, QStringLiteral("CONSULTATION"), QStringLiteral("CONSULTATION"), recu, cle,
                                p.client, QString(), p.mode, p.montant, maintenant.date()}),
                     Conflit::Remplacer);
            // With a cost of 50 and 30 already paid, a payment of 20 brings the total to 50 and
            // gives "Payé", 10 gives 40 and "Incomplet", and 25 would give 55 and was refused
            // above.
            const QString statut = nombres::couvre(total, cout) ? QStringLiteral("Payé") : QStringLiteral("Incomplet");
            // The patient's figure is his latest consultation's paid amount: paying an older one
            // leaves it as it stands, and only a patient who is not there fails the payment.
            const int a = t.update(QStringLiteral("patients"), {{QStringLiteral("total_paye"), total}},
                                   QStringLiteral("idm = ? AND id_suc = ? AND iu = ? AND derniere_consultation = ?"),
                                   {idm(), idsuc(), p.iuPatient, p.iuConsultation});
            // Zero updated rows is ambiguous: either this is an older consultation, which is fine,
            // or the patient does not exist. The second query runs in that case and tells them
            // apart.
            const bool patient = a > 0
                                 || !t.rawQuery(QStringLiteral("SELECT 1 FROM patients WHERE idm = ? AND id_suc = ? AND iu = ? LIMIT 1"),
                                                {idm(), idsuc(), p.iuPatient})
                                         .isEmpty();
            const int b = t.update(QStringLiteral("consultations"), {{QStringLiteral("montant_paye"), total}, {QStringLiteral("statut_paiement"), statut}},
                                   QStringLiteral("iu = ? AND idm = ? AND id_suc = ?"), {p.iuConsultation, idm(), idsuc()});
            // The receipt is already inserted here, so a plain return would keep it. The throw
            // makes the transaction fail as a whole, and the message set just before it is what
            // the user sees.
            if (!patient || b == 0) {
                dire(QStringLiteral("Échec de la mise à jour du paiement"));
                throw std::runtime_error("ligne absente");
            }
            return recu;
        });
    } catch (const SqliteErreur& e) {
        // A message already set by dire is more precise than the exception's text, so it is kept.
        // The caller should therefore pass an empty string.
        if (erreur && erreur->isEmpty()) *erreur = messageEchecBase(e, QStringLiteral("Le paiement n'a pas été enregistré."));
        return {};
    } catch (const std::exception& e) {
        if (erreur && erreur->isEmpty()) *erreur = QString::fromUtf8(e.what());
        return {};
    }
    // Empty here means a refusal inside the transaction, so no table is announced as written.
    if (numero.isEmpty()) return {};
    for (const char* t : {"ventes", "patients", "consultations"}) AutoSyncService::instance().notifyWrite(QString::fromLatin1(t));
    return numero;
}

// The patient map is taken by value because the coroutine suspends while the dialog is open and
// the caller's map may be gone by then.
QCoro::Task<bool> paiement(QWidget* ecran, QVariantMap patient)
{
    bool paye = false;
    QPointer<QWidget> gardeEcran(ecran);
    const QString client = patient.value(QStringLiteral("nom")).toString() + QStringLiteral(" ") + patient.value(QStringLiteral("prenom")).toString();
    const QString iuConsultation = patient.value(QStringLiteral("derniere_consultation")).toString();
    auto* f = new FormulaireHopital(ecran, QStringLiteral("Paiement - ") + client, QStringLiteral("DialoguePaiementConsultation"),
                                    QStringLiteral("Confirmer Paiement"));
    QLabel* chiffres = new QLabel(f);
    chiffres->setObjectName(QStringLiteral("chiffresConsultation"));
    chiffres->setAlignment(Qt::AlignCenter);
    chiffres->setStyleSheet(QStringLiteral("color:#757575;font-size:12px;"));
    // The cast is unchecked and relies on FormulaireHopital using a box layout.
    static_cast<QBoxLayout*>(f->layout())->insertWidget(1, chiffres);
    QLineEdit* champ = f->ligne(QStringLiteral("Montant"), QStringLiteral("montant"));
    champ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QComboBox* mode = f->choix(QStringLiteral("Mode de paiement"), QStringLiteral("mode_paiement"), modesPaiement, QStringLiteral("Cash"));
    // The figures of the consultation as they stand now, not as the list last read them.
    auto lire = [chiffres, champ, iuConsultation](bool proposer) {
        // If the read fails, the default zeros are displayed and the dialog stays usable, since
        // payerConsultation reads the real figures again.
        EtatConsultation e;
        try {
            e = etatConsultation(iuConsultation);
        } catch (const std::exception& x) {
            journal(QStringLiteral("❌ Paiement : ") + QString::fromUtf8(x.what()));
        }
        const double reste = e.cout - e.paye;
        chiffres->setText(QStringLiteral("Consultation\nTotal à payer : ") + nombres::reelCourt(e.cout) + QStringLiteral("\nTotal Payé : ")
                          + nombres::reelCourt(e.paye) + QStringLiteral("\nReste : ") + nombres::reelCourt(reste));
        // With a cost of 50 and 30 paid the field proposes 20. A negative remainder is shown in
        // the label but proposed as 0.
        if (proposer) champ->setText(nombres::reelCourt(qMax(0.0, reste)));
    };
    lire(true);
    QPointer<FormulaireHopital> garde(f);
    while (true) {
        const bool ok = co_await attendreConfirmation(f);
        // The dialog or the screen may have been destroyed during the wait, so both guards are
        // tested before any widget is touched.
        if (!ok || !garde || !gardeEcran) break;
        // An empty field or 0 is refused below with its own message; any other text must be an amount.
        const auto lu = champ->text().trimmed().isEmpty() ? std::optional<double>(0) : f->montant(champ);
        if (!lu) continue;
        f->occupe(true);
        // Fresh for each attempt, because payerConsultation's catch blocks fill it only while it
        // is empty.
        QString erreur;
        const QString recu = payerConsultation({patient.value(QStringLiteral("iu")).toString(), client, iuConsultation, *lu, mode->currentText()},
                                               &erreur);
        if (garde) f->occupe(false);
        if (recu.isEmpty()) {
            if (!erreur.isEmpty() && garde) BarreMessage::afficher(f, erreur, BarreMessage::rouge());
            continue;
        }
        // ImprimerScreen is built without arguments, so the receipt details are put in the
        // preferences before it is pushed.
        auto& prefs = PreferencesService::instance();
        prefs.setString(QStringLiteral("facture"), recu);
        prefs.setString(QStringLiteral("client"), client);
        prefs.setString(QStringLiteral("iup"), patient.value(QStringLiteral("iu")).toString());
        prefs.setString(QStringLiteral("modepai"), mode->currentText());
        if (garde) lire(false);
        jouerSon(gardeEcran, QStringLiteral("audio/click.mp3"));
        paye = true;
        if (auto* nav = navigateurDe(gardeEcran)) nav->push(new ImprimerScreen);
        // The receipt screen is pushed over the register; the dialog closes so that it shows.
        break;
    }
    if (garde) {
        // deleteLater waits for the event loop, so hide takes the dialog off the screen
        // immediately.
        garde->hide();
        garde->deleteLater();
    }
    co_return paye;
}
}
