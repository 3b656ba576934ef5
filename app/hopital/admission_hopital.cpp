/*
 * Puts a patient into a hospital bed: pickers fill a dialog's fields, and one database transaction
 * then writes the stay. admettreAuLit runs the dialog and loops until a stay is opened or the user
 * gives up; its buttons call choisirChambre and choisirLit, which read the live rooms and free
 * beds. The lists are only a view of the moment, so ouvrirSejour tests patient and bed again
 * inside the transaction. The bed row and the patient row carry the same stay key, dates and
 * codes, and must change together.
 */
#include "hopital/admission_hopital.h"
#include "components/barre_message.h"
#include "hopital/dialogues_hopital.h"
#include "hopital/registre_hopital.h"
#include "hopital/hopital_commun.h"
#include "plateforme/horloge.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace zolt::hopital {

// Refuses in two ways: an unknown or already placed patient gives an empty key, a bed that can't
// be taken throws. The caller has to turn the empty key into an exception too, as admettreAuLit
// does, and may show `erreur` in both cases.
QString ouvrirSejour(Transaction& t, const Admission& a, QString* erreur)
{
    // The patient of the branch, as the register lists him.
    const Lignes patient = t.rawQuery(QStringLiteral("SELECT code_chambre, code_lit, iu_hospital FROM patients WHERE idm = ? AND id_suc = ? AND iu = ? "
                                                     "AND status = '0'"),
                                      {idm(), idsuc(), a.iuPatient});
    if (patient.isEmpty()) {
        if (erreur) *erreur = QStringLiteral("Patient introuvable.");
        return {};
    }
    // The text "no" is what marks a patient without a bed. Any other value, an empty one included,
    // counts as occupying a bed and is refused.
    if (patient.first().value(QStringLiteral("code_lit")).toString() != QLatin1String("no")) {
        if (erreur) *erreur = QStringLiteral("Ce patient occupe déjà un lit.");
        return {};
    }
    // One key for both rows: it ties the bed's occupant to the patient's current stay.
    const QString cle = cleHopital(QStringLiteral("UH"));
    const QString debut = a.debut.toString(QStringLiteral("yyyy-MM-dd"));
    // Calendar days, so month ends are handled: a start on the 30th of a 31-day month with 3 days
    // gives the 2nd. With 0 days the discharge is the start date itself.
    const QString sortie = a.debut.addDays(a.jours).toString(QStringLiteral("yyyy-MM-dd"));
    // The bed first: only a free, live bed of this room and branch takes the patient.
    const int lits = t.update(QStringLiteral("admissionHopital"),
                              {{QStringLiteral("codepatient"), a.iuPatient},
                               {QStringLiteral("nompatient"), a.nomPatient},
                               {QStringLiteral("date_debut"), debut},
                               {QStringLiteral("nombrejour"), a.jours},
                               {QStringLiteral("iu_hospital"), cle},
                               {QStringLiteral("date_sortie"), sortie}},
                              QStringLiteral("code = ? AND codechambre = ? AND idm = ? AND id_suc = ? AND codepatient = 'no' AND status = '0'"),
                              {a.lit, a.chambre, idm(), idsuc()});
    // The update's condition is the test for a free bed, so reading and taking it are one step. A
    // count of 0 means that the bed was taken, deleted or is in another room; more than 1 means
    // that several rows share the code, and the throw leaves the transaction before they can be
    // kept.
    if (lits != 1) {
        if (erreur) *erreur = QStringLiteral("Ce lit n'est plus libre.");
        throw std::runtime_error("lit occupé");
    }
    t.update(QStringLiteral("patients"),
             {{QStringLiteral("code_chambre"), a.chambre},
              {QStringLiteral("code_lit"), a.lit},
              {QStringLiteral("nbre_jours"), a.jours},
              {QStringLiteral("iu_hospital"), cle},
              {QStringLiteral("date_debut"), debut},
              {QStringLiteral("date_sortie"), sortie}},
             QStringLiteral("idm = ? AND id_suc = ? AND iu = ?"), {idm(), idsuc(), a.iuPatient});
    return cle;
}

QList<QVariantMap> chambresDeLaSuccursale()
{
    return bdd().rawQuery(QStringLiteral("SELECT * FROM chambresHopital WHERE idm = ? AND id_suc = ? AND status = '0'"), {idm(), idsuc()});
}

// A bed is free while its codepatient is "no", the same condition ouvrirSejour puts in its update.
QList<QVariantMap> litsLibres(const QString& chambre)
{
    QString sql = QStringLiteral("SELECT * FROM admissionHopital WHERE idm = ? AND id_suc = ? AND codepatient = 'no' AND status = '0'");
    QVariantList args{idm(), idsuc()};
    // The room is the last placeholder of the text, so its argument is appended last.
    if (!chambre.isEmpty()) {
        sql += QStringLiteral(" AND codechambre = ?");
        args << chambre;
    }
    return bdd().rawQuery(sql, args);
}

QCoro::Task<> choisirChambre(QWidget* ecran, QLineEdit* chambre, QLineEdit* lit)
{
    // The fields belong to a dialog that may be destroyed while the list is open; these pointers
    // then read null after the wait.
    QPointer<QLineEdit> gc(chambre), gl(lit);
    const auto chambres = chambresDeLaSuccursale();
    if (chambres.isEmpty()) {
        BarreMessage::afficher(ecran, QStringLiteral("Aucune chambre disponible."));
        co_return;
    }
    // Built in the order of `chambres`, because the index that comes back is used on both lists.
    QStringList entrees;
    for (const auto& c : chambres)
        entrees << c.value(QStringLiteral("code")).toString() + QStringLiteral(" - ") + c.value(QStringLiteral("description")).toString()
                       + QStringLiteral(" (") + QString::number(montant(c.value(QStringLiteral("tarif"))), 'f', 1) + QStringLiteral("/jr)");
    const int i = co_await choisirDansListe(ecran, QStringLiteral("Choisissez une chambre"), entrees, QStringLiteral("FeuilleChambres"));
    if (i < 0 || !gc || !gl) co_return;
    gc->setText(chambres.at(i).value(QStringLiteral("code")).toString());
    // The bed chosen before may be in another room, and ouvrirSejour refuses a bed whose room
    // doesn't match. It is emptied even when the same room is chosen again.
    gl->clear();
}

QCoro::Task<> choisirLit(QWidget* ecran, QLineEdit* chambre, QLineEdit* lit)
{
    QPointer<QLineEdit> gl(lit);
    // With no room chosen yet, the free beds of the whole branch are listed. Choosing a room
    // afterwards empties the bed field again.
    const auto lits = litsLibres(chambre->text());
    if (lits.isEmpty()) {
        BarreMessage::afficher(ecran, QStringLiteral("Aucun lit disponible."));
        co_return;
    }
    QStringList entrees;
    for (const auto& l : lits)
        entrees << l.value(QStringLiteral("code")).toString() + QStringLiteral(" - ") + l.value(QStringLiteral("description")).toString();
    const int i = co_await choisirDansListe(ecran, QStringLiteral("Choisissez un Lit"), entrees, QStringLiteral("FeuilleLits"));
    if (i < 0 || !gl) co_return;
    gl->setText(lits.at(i).value(QStringLiteral("code")).toString());
}

QCoro::Task<bool> admettreAuLit(QWidget* ecran, QVariantMap patient)
{
    QPointer<QWidget> gardeEcran(ecran);
    const QString noms = patient.value(QStringLiteral("nom")).toString() + QStringLiteral(" ") + patient.value(QStringLiteral("prenom")).toString();
    auto* f = new FormulaireHopital(ecran, QStringLiteral("Hospitaliser ") + noms, QStringLiteral("DialogueHospitaliser"));
    QPushButton *bChambre = nullptr, *bLit = nullptr, *bDebut = nullptr;
    QLineEdit* chambre = f->champChoisi(QStringLiteral("Chambre"), QStringLiteral("chambre"), &bChambre);
    QLineEdit* lit = f->champChoisi(QStringLiteral("Lit"), QStringLiteral("lit"), &bLit);
    QLineEdit* jours = f->ligne(QStringLiteral("Nombre de jours Hospitalisation"), QStringLiteral("jours"));
    jours->setInputMethodHints(Qt::ImhDigitsOnly);
    QLineEdit* debut = f->champChoisi(QStringLiteral("Date debut"), QStringLiteral("date_debut"), &bDebut);
    // The task is dropped on purpose: a QCoro task starts at once and runs on by itself, so the
    // click returns while the list is still open.
    QObject::connect(bChambre, &QPushButton::clicked, f, [f, chambre, lit] { choisirChambre(f, chambre, lit); });
    QObject::connect(bLit, &QPushButton::clicked, f, [f, chambre, lit] { choisirLit(f, chambre, lit); });
    QObject::connect(bDebut, &QPushButton::clicked, f, [f, debut]() -> QCoro::Task<> {
        QPointer<QLineEdit> champ(debut);
        const auto d = co_await choisirDate(f, QDate(2000, 1, 1), QDate(2101, 1, 1), Horloge::maintenant().date());
        if (d && champ) champ->setText(d->toString(QStringLiteral("yyyy-MM-dd")));
    });
    QPointer<FormulaireHopital> garde(f);
    bool admis = false;
    // Each `continue` goes back to waiting on the same dialog, with what was typed still in it.
    while (!admis) {
        const bool ok = co_await attendreConfirmation(f);
        if (!ok || !garde || !gardeEcran) break;
        // The number of days isn't among the required fields, since an empty one is accepted below
        // as 0.
        if (!champsRemplis(f, {chambre->text(), debut->text(), lit->text()})) continue;
        // An empty count is no day booked; any other text must be a whole number of days.
        const auto n = f->entier(jours, 3650);
        if (!n) continue;
        // The format must stay the one the date button writes into the field, or the start would
        // be an invalid date.
        const Admission a{patient.value(QStringLiteral("iu")).toString(), noms, chambre->text(), lit->text(), *n,
                          QDate::fromString(debut->text(), QStringLiteral("yyyy-MM-dd"))};
        f->occupe(true);
        QString erreur;
        try {
            bdd().transaction([&](Transaction& t) {
                // Throwing is what makes the transaction fail: returning normally with an empty
                // key would end it as a success, and `admis` would become true.
                if (ouvrirSejour(t, a, &erreur).isEmpty()) throw std::runtime_error(erreur.toStdString());
            });
            admis = true;
        } catch (const SqliteErreur& e) {
            BarreMessage::afficher(f, messageEchecBase(e, QStringLiteral("Le patient n'a pas été hospitalisé.")), BarreMessage::rouge());
        } catch (const std::exception& e) {
            // A refusal by ouvrirSejour shows its own text: for a lost bed "Ce lit n'est plus
            // libre.", not the exception's "lit occupé".
            BarreMessage::afficher(f, QStringLiteral("erreur : ") + (erreur.isEmpty() ? QString::fromUtf8(e.what()) : erreur),
                                   BarreMessage::rouge());
        }
        if (garde) f->occupe(false);
    }
    if (admis) {
        // Told only after the transaction has succeeded, for the two tables it wrote, and even if
        // the screen has gone in the meantime.
        AutoSyncService::instance().notifyWrite(QStringLiteral("patients"));
        AutoSyncService::instance().notifyWrite(QStringLiteral("admissionHopital"));
        if (gardeEcran) BarreMessage::afficher(gardeEcran, QStringLiteral("✅ Patient(e) hospitalisé(e) avec succès"), BarreMessage::vert());
    }
    // Reached by success and by cancelling alike. The dialog is hidden at once, as deleteLater
    // frees it only when the event loop runs again.
    if (garde) {
        garde->hide();
        garde->deleteLater();
    }
    co_return admis;
}
}
