/*
 * Tells a learner's guardian about a recorded fee payment, first by push, then by SMS. Online, the
 * push step hands the server the invoice; offline, the amount due and the total paid are read from
 * the local tables and the message is composed here. The SMS follows in both modes, but only once
 * the push step has gone through, and works out its figures again by its own route. Standard
 * exceptions end in the journal, so a failed notice does not reach the caller as one.
 */
#include "ecole/notif_paiement_ecole.h"
#include "ecole/ecole_data_service.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/sms_service.h"
#include "services/texte_valeur.h"
#include <QRegularExpression>
#include <cmath>

namespace zolt {

namespace {
// Works on a copy, since `remove` edits the text in place. "+243 990-000-001" gives
// "243990000001".
QString chiffres(const QString& t) { return QString(t).remove(QRegularExpression(QStringLiteral("[^0-9]"))); }

// The guardian's number: the digits typed, or the learner's stored guardian number; empty when
// neither has 9 digits.
QString numeroTuteur(const QString& matricule, const QString& telTuteur)
{
    QString n = chiffres(telTuteur);
    // A typed number with 9 digits or more wins without reading the database; a shorter one is
    // replaced by the stored number, not completed by it.
    if (n.size() < 9) {
        try {
            const Lignes l = bdd().rawQuery(QStringLiteral("SELECT tel_tutaire FROM apprenants WHERE code=? LIMIT 1"), {matricule});
            n = l.isEmpty() ? QString() : chiffres(texteOuVide(l.first().value(QStringLiteral("tel_tutaire"))));
        } catch (const std::exception&) {
            // A failed read counts as no number, so callers have only the empty text to test.
            n.clear();
        }
    }
    // The stored number must pass the same length test as the typed one.
    return n.size() < 9 ? QString() : n;
}

// A stored amount; one that is not finite (« inf », « nan ») counts as none, so that the
// amount due falls back to the learner's fee instead of passing every check above 0.
double lu(const QVariant& v)
{
    bool ok = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong;
    // The comma is read as a decimal mark: "12,5" gives 12.5, while "1.500,50" becomes "1.500.50",
    // which does not parse and counts as 0.
    const double d = ok ? v.toDouble() : texteOuVide(v).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

QString deuxDecimales(double v) { return QString::number(v, 'f', 2); }
// Whole amounts lose their decimals to keep the SMS short: 1500 gives "1500", 12.5 gives "12.50".
QString montantSms(double v) { return v == std::floor(v) ? QString::number(qint64(v)) : QString::number(v, 'f', 2); }

// The named column of the first row, or 0 when there is no row. A failing query is not caught
// here: it goes up to the caller.
double premierMontant(const QString& sql, const QVariantList& args, const char* colonne)
{
    const Lignes l = bdd().rawQuery(sql, args);
    return l.isEmpty() ? 0 : lu(l.first().value(QString::fromLatin1(colonne)));
}
}

// Whatever stops the push step, a refused request or offline a missing number, also skips the SMS,
// which is awaited last in the same block.
QCoro::Task<> notifierPaiementParentEcole(QString matricule, QString nomEleve, QString devise, QString facture, QString codeFrais,
                                          QString libelleFrais, double montant, QString idm, QString idSuc, QString annee, QString telTuteur,
                                          QString totFrais, bool enLigne)
{
    journal(QStringLiteral("PAIEMENT ▶ notif parent (avant impression) facture=") + facture + QStringLiteral(" enLigne=")
            + (enLigne ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" tuteur=") + telTuteur);
    try {
        if (enLigne) {
            const ReponseApi r = co_await ApiHttp::postUnique(QStringLiteral("/zolt/mob/api_push.php"),
                                                              champsDe("action", "notifier_paiement", "idm", idm, "facture", facture),
                                                              std::chrono::seconds(20));
            if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
            journal(QStringLiteral("PAIEMENT ▶ notif serveur reponse: ") + QString::fromUtf8(r.corps));
        } else {
            const QString numero = numeroTuteur(matricule, telTuteur);
            if (numero.isEmpty()) {
                journal(QStringLiteral("PAIEMENT ▶ notif ANNULÉE : numéro tuteur introuvable."));
                co_return;
            }
            double du = 0;
            // The school fee is owed per learner and sits on his row; other fees have one amount
            // per fee type.
            if (codeFrais == QLatin1String("FRSC")) {
                du = premierMontant(QStringLiteral("SELECT tot_frais FROM apprenants WHERE code=? AND idm=? LIMIT 1"), {matricule, idm}, "tot_frais");
            } else {
                const Lignes l = bdd().rawQuery(QStringLiteral("SELECT montant FROM fraisAutres WHERE code=? AND idm=? AND id_suc=? LIMIT 1"),
                                                {codeFrais, idm, idSuc});
                // The branch's own fee comes first; without such a row, the same code in any
                // branch of this `idm` serves. A branch row whose amount is unreadable gives 0 and
                // does not fall through.
                du = !l.isEmpty() ? lu(l.first().value(QStringLiteral("montant")))
                                  : premierMontant(QStringLiteral("SELECT montant FROM fraisAutres WHERE code=? AND idm=? LIMIT 1"), {codeFrais, idm},
                                                   "montant");
            }
            // Sums the live payments of this one fee for the school year: `operation` holds the
            // year and `barcode` the matricule. COALESCE turns the NULL of an empty sum into 0.
            const double paye = premierMontant(QStringLiteral("SELECT COALESCE(SUM(tot_pv),0) t FROM ventes WHERE id_categorie=? AND operation=? "
                                                              "AND barcode=? AND idm=? AND status=0"),
                                               {codeFrais, annee, matricule, idm}, "t");
            const QString date = Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" a ")
                                 + Horloge::maintenant().toString(QStringLiteral("HH:mm"));
            // The balance keeps its sign here: 100 due and 120 paid shows -20.00, whereas the SMS
            // stops at 0.
            const QString texte = QStringLiteral("Paiement enregistre pour ") + nomEleve + QStringLiteral(". Montant paye: ") + deuxDecimales(montant)
                                  + QLatin1Char(' ') + devise + QStringLiteral(", le ") + date + QStringLiteral(". Total a payer: ") + deuxDecimales(du)
                                  + QLatin1Char(' ') + devise + QStringLiteral(" | Total paye: ") + deuxDecimales(paye) + QLatin1Char(' ') + devise
                                  + QStringLiteral(" | Solde: ") + deuxDecimales(du - paye) + QLatin1Char(' ') + devise + QLatin1Char('.');
            const ReponseApi r = co_await ApiHttp::postUnique(
                QStringLiteral("/zolt/mob/api_push.php"),
                champsDe("action", "push_tel", "idm", idm, "tel", QStringLiteral("243") + numero.right(9), "message", texte, "route", "notifications"),
                std::chrono::seconds(20));
            if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
            journal(QStringLiteral("PAIEMENT ▶ notif offline reponse: ") + QString::fromUtf8(r.corps));
        }
        co_await _smsPaiementFraisParent(matricule, nomEleve, devise, codeFrais, libelleFrais, idm, montant, annee, telTuteur, totFrais);
    } catch (const std::exception& e) {
        journal(QStringLiteral("PAIEMENT ▶ notif parent echec (ignoré): ") + QString::fromUtf8(e.what()));
    }
}

// Catches its own failures, so a failed SMS is journaled here and not as a failure of the push.
QCoro::Task<> _smsPaiementFraisParent(QString matricule, QString nomEleve, QString devise, QString codeFrais, QString libelleFrais, QString idm,
                                      double montant, QString annee, QString telTuteur, QString totFrais)
{
    try {
        // Tested first, so that nothing is read when SMS sending is off.
        if (!SmsService::estActif()) co_return;
        const QString numero = numeroTuteur(matricule, telTuteur);
        if (numero.isEmpty()) {
            journal(QStringLiteral("PAIEMENT ▶ SMS parent ANNULE : numero responsable introuvable."));
            co_return;
        }
        QString libelle = libelleFrais.trimmed();
        double du = 0;
        EcoleDataService donnees;
        if (codeFrais != QLatin1String("FRSC")) {
            QVariantMap type;
            try {
                const Lignes types = co_await donnees.getFrais();
                for (const auto& t : types)
                    if (texteOuVide(t.value(QStringLiteral("code"))) == codeFrais) {
                        type = t;
                        break;
                    }
            } catch (const std::exception&) {
            }
            // The label given by the caller comes first, then the fee type's name, then the bare
            // code.
            if (libelle.isEmpty()) libelle = texteOuVide(type.value(QStringLiteral("nom"))).trimmed();
            du = lu(type.value(QStringLiteral("montant")));
            if (libelle.isEmpty()) libelle = codeFrais;
        } else {
            if (libelle.isEmpty()) libelle = QStringLiteral("Frais Scolaire");
            du = lu(totFrais);
            // The caller's fee text may be empty or unreadable, which `lu` turns into 0; the
            // learner's stored fee then takes over.
            if (du <= 0) {
                try {
                    du = premierMontant(QStringLiteral("SELECT tot_frais FROM apprenants WHERE code=? AND idm=? LIMIT 1"), {matricule, idm}, "tot_frais");
                } catch (const std::exception&) {
                }
            }
        }
        double paye = 0;
        try {
            const QHash<QString, double> payes = co_await donnees.getPayesParCategorie(matricule, annee);
            paye = payes.value(codeFrais);
        } catch (const std::exception&) {
        }
        // The total may lack this payment or have failed to load; the SMS then counts at least the
        // amount just paid. With 100 due, 30 paid and no total read, it says 30 paid and 70 left.
        if (montant > paye) paye = montant;
        // An overpayment, or an amount due that stayed at 0, shows nothing left instead of a
        // negative remainder.
        const double reste = std::max(0.0, du - paye);
        const QString texte = nomEleve.trimmed().toUpper() + QStringLiteral(": paiement de ") + montantSms(montant) + QLatin1Char(' ') + devise
                              + QStringLiteral(" recu. ") + libelle + QStringLiteral(": total ") + montantSms(du) + QStringLiteral(", deja paye ")
                              + montantSms(paye) + QStringLiteral(", reste ") + montantSms(reste) + QLatin1Char(' ') + devise + QLatin1Char('.');
        const bool envoye = co_await SmsService::message(idm, texte, numero);
        journal(QStringLiteral("PAIEMENT ▶ SMS parent ") + (envoye ? QStringLiteral("envoye") : QStringLiteral("echec")) + QStringLiteral(" → ") + numero);
    } catch (const std::exception& e) {
        journal(QStringLiteral("PAIEMENT ▶ SMS parent echec (ignore): ") + QString::fromUtf8(e.what()));
    }
}
}
