/*
 * Books appointments, edits consultations, and prints the reports on both. The dialogs are
 * coroutines: each builds its form, waits for the user's confirmation, and checks that the form
 * still exists before reading it. Booking and editing write to the same consultations table that
 * the two reports read, and the catego column decides whether a row counts in the consultations
 * report. The two period pickers supply the dates, and for appointments the doctor, that the
 * report functions take as arguments. Those functions open no dialog and return the finished PDF
 * as bytes.
 */
#include "hopital/rendez_vous_hopital.h"
#include "components/barre_message.h"
#include "hopital/consultation_dialog.h"
#include "hopital/dialogues_hopital.h"
#include "hopital/hopital_commun.h"
#include "hopital/pdf_hopital.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/pdf/format_pdf.h"
#include <cmath>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

namespace zolt::hopital {

namespace {
QString champRdv(const QVariantMap& m, const char* cle) { return m.value(QString::fromLatin1(cle)).toString(); }

// A date picker on a read-only field: "yyyy-MM-dd", cancelling leaves the field as it was.
void brancherDate(QWidget* f, QPushButton* bouton, QLineEdit* champ, QDate min, QDate max)
{
    QObject::connect(bouton, &QPushButton::clicked, f, [f, champ, min, max]() -> QCoro::Task<> {
        // The dialog and its field can disappear while the picker is open. The guard is a local of
        // the coroutine, so the code after the wait uses neither the lambda's captures nor a dead
        // field.
        QPointer<QLineEdit> g(champ);
        // The picker is handed today's date, not the one already in the field.
        const auto d = co_await choisirDate(f, min, max, Horloge::maintenant().date());
        if (d && g) g->setText(d->toString(QStringLiteral("yyyy-MM-dd")));
    });
}
}

// Returns true once the row is stored, false when the user cancels or the dialog goes away. The
// patient is taken by value so that it survives the waits inside the coroutine. occupation is a
// plain pointer, used only while the screen still exists, so it must live at least as long as that
// screen.
QCoro::Task<bool> rendezvous(QWidget* ecran, OccupationEnvois* occupation, QVariantMap patient)
{
    QPointer<QWidget> gardeEcran(ecran);
    const QString nom = champRdv(patient, "nom"), prenom = champRdv(patient, "prenom");
    auto* f = new FormulaireHopital(ecran, QStringLiteral("Rendez-vous pour ") + nom + QStringLiteral(" ") + prenom, QStringLiteral("DialogueRendezVous"),
                                    QStringLiteral("Confirmer"));
    QPointer<FormulaireHopital> garde(f);
    QLineEdit* motif = f->ligne(QStringLiteral("Motif"), QStringLiteral("motif_consultation"));
    // champChoisi fills these pointers through its last argument, so the fields have to be created
    // before the buttons are connected.
    QPushButton *bDate = nullptr, *bHeure = nullptr, *bMedecin = nullptr;
    QLineEdit* date = f->champChoisi(QStringLiteral("Date de rendez-vous prochain"), QStringLiteral("prochaine_consultation"), &bDate);
    QLineEdit* heure = f->champChoisi(QStringLiteral("Heure de rendez-vous prochain"), QStringLiteral("heure_prochain"), &bHeure);
    QLineEdit* medecin = f->champChoisi(QStringLiteral("Medecin"), QStringLiteral("medecin"), &bMedecin);
    QLineEdit* idMedecin = f->ligne(QStringLiteral("ID Médécin"), QStringLiteral("id_medecin"));
    brancherDate(f, bDate, date, QDate(2000, 1, 1), QDate(2101, 1, 1));
    QObject::connect(bHeure, &QPushButton::clicked, f, [f, heure] { choisirHeure(f, heure); });
    QObject::connect(bMedecin, &QPushButton::clicked, f, [f, medecin, idMedecin] { choisirMedecin(f, medecin, idMedecin); });
    // Each turn is one confirmation. A missing field or a failed insert goes back to waiting on
    // the same form, with what the user typed still in it.
    for (;;) {
        const bool confirme = co_await attendreConfirmation(f);
        // After the wait f may point to a destroyed dialog, so garde is asked first and f is used
        // only past this test. A dialog that survived a cancel is deleted here, since nobody else
        // will do it.
        if (!confirme || !garde) {
            if (garde) garde->deleteLater();
            co_return false;
        }
        if (motif->text().isEmpty() || date->text().isEmpty() || heure->text().isEmpty() || medecin->text().isEmpty()) {
            BarreMessage::afficher(f, QStringLiteral("Tous les champs sont requis!"));
            continue;
        }
        // Read once per confirmation, so the row's iu and its consultation date come from the same
        // instant. A second try after a failure gets a new iu.
        const QDateTime maintenant = Horloge::maintenant();
        // The iu is the clock written as digits: a booking at 14:05:09 ends in 140509. The
        // category RDV keeps the row out of rapportConsultations, which selects 'no';
        // rapportRendezVous does not test the category. The last date is the appointment itself,
        // while date_consultation holds the day of booking.
        const QVariantMap ligne{{"id_patient", champRdv(patient, "iu")},
                                {"nom", nom},
                                {"prenom", prenom},
                                {"idm", pref(QStringLiteral("idm"))},
                                {"id_suc", pref(QStringLiteral("idsuc"))},
                                {"iu", maintenant.toString(QStringLiteral("yyyyMMddHHmmss"))},
                                {"id_medecin", idMedecin->text()},
                                {"medecin", medecin->text()},
                                {"heure_prochain", heure->text()},
                                {"date_consultation", maintenant.date().toString(QStringLiteral("yyyy-MM-dd"))},
                                {"motif_consultation", motif->text()},
                                {"statut_paiement", QStringLiteral("Pas de paiement")},
                                {"catego", QStringLiteral("RDV")},
                                {"telephone", champRdv(patient, "telephone")},
                                {"user", pref(QStringLiteral("nom"))},
                                {"iduser", pref(QStringLiteral("email"))},
                                {"prochaine_consultation", date->text()}};
        try {
            bdd().insert(QStringLiteral("consultations"), ligne, Conflit::Remplacer);
        } catch (const SqliteErreur& e) {
            // The dialog stays open: the booking can be confirmed again.
            BarreMessage::afficher(f, messageEchecBase(e, QStringLiteral("Le rendez-vous n'a pas été enregistré.")), BarreMessage::rouge());
            continue;
        } catch (const std::exception& e) {
            // The dialog stays open: the booking can be confirmed again.
            journal(QStringLiteral("❌ Rendez-vous : ") + QString::fromUtf8(e.what()));
            continue;
        }
        // Uploads start only after the row is stored locally. If the screen has gone meanwhile,
        // they and the message are skipped, but the booking stands and the result is still true.
        if (gardeEcran) {
            lancerEnvoi(gardeEcran, occupation, envois::consultations);
            lancerEnvoi(gardeEcran, occupation, envois::patients);
            BarreMessage::afficher(gardeEcran, QStringLiteral("✅ Rendez-vous de ") + nom + QStringLiteral(" programmé avec succès pour ") + date->text() +
                                                   QStringLiteral(" avec le Médecin : ") + medecin->text() + QStringLiteral(" à ") + heure->text());
        }
        // Closed only now because the message above reads the date, the doctor and the hour from
        // the form's fields. No wait separates the check of garde from this point, so f is still
        // valid.
        f->close();
        f->deleteLater();
        co_return true;
    }
}

// Returns true only when a row was really changed. The keys of c are the column names of
// consultations, and the form uses the same names to fill its fields and to write them back. Name
// and first name appear in the title only and are not written.
QCoro::Task<bool> modifierConsultation(QWidget* ecran, QVariantMap c)
{
    QPointer<QWidget> gardeEcran(ecran);
    auto* f = new FormulaireHopital(ecran, QStringLiteral("Consultation : ") + champRdv(c, "nom") + QStringLiteral(" ") + champRdv(c, "prenom"),
                                    QStringLiteral("DialogueModifierConsultation"), QStringLiteral("Modifier"));
    QPointer<FormulaireHopital> garde(f);
    // The sixteen fields scroll inside the dialog.
    auto* defil = new QScrollArea(f);
    defil->setWidgetResizable(true);
    auto* corps = new QWidget(defil);
    auto* forme = new QFormLayout(corps);
    defil->setWidget(corps);
    // The cast is not checked at run time: the dialog's main layout must be a QBoxLayout. The
    // scroll area goes in after the first item and takes the spare height, leaving the items that
    // follow below it.
    static_cast<QBoxLayout*>(f->layout())->insertWidget(1, defil, 1);
    f->resize(560, 700);
    // One column name serves both to create the field and to find its present value in c. The
    // lambda captures by reference, which holds because it is called only before the first wait.
    const auto ligne = [&](const QString& libelle, const QString& colonne, QPushButton** bouton = nullptr) {
        QLineEdit* e = ligneFormulaire(corps, forme, libelle, colonne, bouton);
        e->setText(c.value(colonne).toString());
        return e;
    };
    // Indexed by column name, so the saving step can write all the long texts in one loop. A
    // column added to the list below is shown and saved without further code.
    QMap<QString, QPlainTextEdit*> textes;
    QLineEdit* telephone = ligne(QStringLiteral("Téléphobe"), QStringLiteral("telephone"));
    const QList<QPair<QString, QString>> multi{{QStringLiteral("Motif"), QStringLiteral("motif_consultation")},
                                               {QStringLiteral("Antécédents"), QStringLiteral("antecedents")},
                                               {QStringLiteral("Symptômes"), QStringLiteral("symptomes")},
                                               {QStringLiteral("Examen Clinique"), QStringLiteral("examens_cliniques")},
                                               {QStringLiteral("Examen Physique"), QStringLiteral("examens_physique")},
                                               {QStringLiteral("Diagnostic"), QStringLiteral("diagnostic")},
                                               {QStringLiteral("Traitement"), QStringLiteral("traitement")},
                                               {QStringLiteral("Examen complémentaire"), QStringLiteral("examens_complementaires")},
                                               {QStringLiteral("Observations"), QStringLiteral("observations")}};
    for (const auto& [libelle, colonne] : multi) {
        auto* e = new QPlainTextEdit(c.value(colonne).toString(), corps);
        e->setObjectName(colonne);
        e->setAccessibleName(libelle);
        // Tab moves to the next field instead of entering a tab character, so the form can be
        // walked through by keyboard.
        e->setTabChangesFocus(true);
        // Room for three lines plus 14 pixels: a line spacing of 16 gives a height of 62.
        e->setFixedHeight(e->fontMetrics().lineSpacing() * 3 + 14);
        auto* lab = new QLabel(libelle, corps);
        lab->setBuddy(e);
        forme->addRow(lab, e);
        textes.insert(colonne, e);
    }
    QPushButton *bDate = nullptr, *bHeure = nullptr, *bMedecin = nullptr;
    QLineEdit* date = ligne(QStringLiteral("Date prochain rendez-vous"), QStringLiteral("prochaine_consultation"), &bDate);
    QLineEdit* heure = ligne(QStringLiteral("Heure du prochain rendez-vous"), QStringLiteral("heure_prochain"), &bHeure);
    QLineEdit* medecin = ligne(QStringLiteral("Medecin"), QStringLiteral("medecin"), &bMedecin);
    medecin->setReadOnly(true);
    QLineEdit* idMedecin = ligne(QStringLiteral("ID Médécin"), QStringLiteral("id_medecin"));
    // Amounts show as the stored number with its decimal part (250 reads 250.0).
    const auto nombre = [](const QVariant& v) {
        // Up to 15 significant digits, without trailing zeros: 250 gives "250" and then "250.0",
        // while 12.5 stays as it is. A very large number such as 1e+20 is left alone, because ".0"
        // after an exponent would no longer read as a number.
        QString t = QString::number(montant(v), 'g', 15);
        if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'))) t += QStringLiteral(".0");
        return t;
    };
    QLineEdit* cout = ligne(QStringLiteral("Coût"), QStringLiteral("cout_consultation"));
    // Replaces the raw stored text that ligne has just put in the field.
    cout->setText(nombre(c.value(QStringLiteral("cout_consultation"))));
    cout->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QLineEdit* paye = ligne(QStringLiteral("Montant Payé"), QStringLiteral("montant_paye"));
    paye->setText(nombre(c.value(QStringLiteral("montant_paye"))));
    paye->setEnabled(false);
    brancherDate(f, bDate, date, QDate(2000, 1, 1), QDate(2101, 1, 1));
    QObject::connect(bHeure, &QPushButton::clicked, f, [f, heure] { choisirHeure(f, heure); });
    QObject::connect(bMedecin, &QPushButton::clicked, f, [f, medecin, idMedecin] { choisirMedecin(f, medecin, idMedecin); });

    // The cost as typed (an empty field reads 0); a text that is no amount keeps the dialog open
    // with its reason. The amount paid is shown, not typed: it is written back as stored.
    std::optional<double> coutLu;
    // The test is on whether a value is present, not on its size, so a cost of 0 ends the loop.
    // Each refused text leads to another wait on the same form.
    while (!coutLu) {
        const bool confirme = co_await attendreConfirmation(f);
        if (!confirme || !garde) {
            // Same rule as in rendezvous: the form is touched only if it outlived the wait, and a
            // cancelled one is deleted here.
            if (garde) garde->deleteLater();
            co_return false;
        }
        coutLu = f->montant(cout, {.videVautZero = true});
    }
    // All fields are read here, after the last wait and before the form is closed, so their
    // pointers are still good.
    QVariantMap valeurs{{"prochaine_consultation", date->text()}, {"heure_prochain", heure->text()}, {"medecin", medecin->text()},
                        {"id_medecin", idMedecin->text()},       {"telephone", telephone->text()},
                        {"cout_consultation", *coutLu}, {"montant_paye", montant(c.value(QStringLiteral("montant_paye")))}};
    // Adds the nine long texts to the seven values above. None of the names overlap, so no insert
    // replaces an earlier value.
    for (auto it = textes.cbegin(); it != textes.cend(); ++it) valeurs.insert(it.key(), it.value()->toPlainText());
    bool modifie = false;
    QString message;
    try {
        // A consultation of the branch, as its list read it.
        modifie = bdd().update(QStringLiteral("consultations"), valeurs, QStringLiteral("idm = ? AND id_suc = ? AND iu = ?"),
                               {idm(), idsuc(), c.value(QStringLiteral("iu"))})
                  > 0;
        // No exception is not enough: an update that matches no row, for instance because the
        // consultation has been removed, is reported as a failure.
        message = modifie ? QStringLiteral("Consultation mise à jour") : QStringLiteral("Échec de la mise à jour");
    } catch (const SqliteErreur& e) {
        message = messageEchecBase(e, QStringLiteral("La consultation n'a pas été modifiée."));
    } catch (const std::exception& e) {
        message = QStringLiteral("Erreur: ") + QString::fromUtf8(e.what());
    }
    // The form closes whatever the outcome, unlike the booking form, which stays open after a
    // failed insert. The result is therefore shown on the screen behind it, in green or red, if
    // that screen still exists.
    f->close();
    f->deleteLater();
    if (gardeEcran) BarreMessage::afficher(gardeEcran, message, modifie ? BarreMessage::vert() : BarreMessage::rouge());
    co_return modifie;
}

namespace {
// The reports' page: the company, the title lines, the user's contact lines and the period.
DocumentPdf pageRapport(const QString& titre, const QDate& debut, const QDate& fin, const QDateTime& maintenant)
{
    // The page is A4 upright, given in points.
    DocumentPdf doc(FormatPdf::points(595.28, 841.89, 10));
    doc.texte(pref(QStringLiteral("entreprise"), {}), {18, true, Qt::AlignHCenter});
    // The title may hold several lines: the callers put the branch and the report's name in one
    // string, separated by line breaks.
    doc.texte(titre, {16, true, Qt::AlignHCenter});
    doc.separateur();
    const QString f = QStringLiteral("yyyy-MM-dd");
    doc.texte(QStringLiteral("Adresse: ") + pref(QStringLiteral("adresse"), {}));
    doc.texte(QStringLiteral("Téléphone: ") + pref(QStringLiteral("telephone"), {}));
    doc.texte(QStringLiteral("Agent: ") + pref(QStringLiteral("nom"), {}));
    // The time comes from the caller rather than from the clock, and its parts are not padded:
    // five past nine and seven seconds prints as 9:5:7.
    doc.texte(QStringLiteral("Date: ") + maintenant.toString(QStringLiteral("yyyy-MM-dd H:m:s")));
    doc.texte(QStringLiteral("Période: ") + debut.toString(f) + QStringLiteral(" - ") + fin.toString(f));
    doc.espace(10);
    return doc;
}
// Fixed notation with two decimals and no thousands separator: 1250 becomes 1250.00.
QString deux(double v) { return QString::number(v, 'f', 2); }
}

// Selects by date_consultation, both end days included. The dates are compared as text, which
// works because year, month and day stand in that order with fixed widths; any other format would
// break the range. A start later than the end matches no row.
QByteArray rapportConsultations(const QDate& debut, const QDate& fin, const QDateTime& maintenant)
{
    const QString f = QStringLiteral("yyyy-MM-dd");
    const Lignes lignes = bdd().rawQuery(QStringLiteral("SELECT telephone, date_consultation, nom, prenom, iu, medecin, motif_consultation, cout_consultation, "
                                                        "montant_paye, prochaine_consultation FROM consultations WHERE status = '0' AND idm = ? AND id_suc = ? "
                                                        "AND catego = 'no' AND date_consultation BETWEEN ? AND ?"),
                                         {pref(QStringLiteral("idm"), {}), pref(QStringLiteral("idsuc"), {}), debut.toString(f), fin.toString(f)});
    DocumentPdf doc = pageRapport(QStringLiteral("Succursale : ") + pref(QStringLiteral("nomsuccursale"), {}) + QStringLiteral("\nRapport des Consultations"),
                                  debut, fin, maintenant);
    QList<QStringList> table;
    double couts = 0, payes = 0, restes = 0;
    for (const auto& l : lignes) {
        const double cout = montant(l.value(QStringLiteral("cout_consultation"))), paye = montant(l.value(QStringLiteral("montant_paye")));
        couts += cout;
        payes += paye;
        // What remains is worked out row by row and not limited to zero. Costs of 100 and 50 with
        // 30 and 60 paid leave 70 and -10, so the totals read 150, 90 and 60.
        restes += cout - paye;
        table << QStringList{QString::number(table.size() + 1), champRdv(l, "date_consultation"),
                             champRdv(l, "nom") + QStringLiteral(" ") + champRdv(l, "prenom") + QStringLiteral("\n") + champRdv(l, "telephone"),
                             champRdv(l, "iu"), champRdv(l, "motif_consultation"), champRdv(l, "medecin"), deux(cout), deux(paye), deux(cout - paye)};
    }
    // Added after the loop so that it takes no number. The empty strings keep the sums under the
    // last three of the nine columns. With no consultation in the period this is the only row, and
    // its sums read 0.00.
    table << QStringList{QString(), QStringLiteral("Total"), QString(), QString(), QString(), QString(), deux(couts), deux(payes), deux(restes)};
    tableauRegle(doc,
                 {{QStringLiteral("#"), 1}, {QStringLiteral("Date"), 2}, {QStringLiteral("Patient"), 3}, {QStringLiteral("Numéro"), 2},
                  {QStringLiteral("Motif"), 3}, {QStringLiteral("Médecin"), 3}, {QStringLiteral("Coût"), 2}, {QStringLiteral("Payé"), 2},
                  {QStringLiteral("Reste"), 2}},
                 table, 9);
    return doc.construire(QStringLiteral("Rapport des Consultations"));
}

// Here the period applies to prochaine_consultation, the day of the appointment, not to the day
// the row was created. The rows are chosen by iuMedecin alone; medecin is only printed in the
// title, so the caller must pass a name and an iu of the same person. The text dates follow the
// same rule as in rapportConsultations.
QByteArray rapportRendezVous(const QDate& debut, const QDate& fin, const QString& medecin, const QString& iuMedecin, const QDateTime& maintenant)
{
    const QString f = QStringLiteral("yyyy-MM-dd");
    const Lignes lignes = bdd().rawQuery(QStringLiteral("SELECT telephone, heure_prochain, nom, prenom, iu, medecin, motif_consultation, prochaine_consultation "
                                                        "FROM consultations WHERE status = '0' AND idm = ? AND id_suc = ? AND id_medecin = ? "
                                                        "AND prochaine_consultation BETWEEN ? AND ?"),
                                         {pref(QStringLiteral("idm"), {}), pref(QStringLiteral("idsuc"), {}), iuMedecin, debut.toString(f), fin.toString(f)});
    DocumentPdf doc = pageRapport(QStringLiteral("Succursale : ") + pref(QStringLiteral("nomsuccursale"), {}) + QStringLiteral("\nRendez-vous\nMédecin : ") +
                                      medecin,
                                  debut, fin, maintenant);
    QList<QStringList> table;
    for (const auto& l : lignes)
        table << QStringList{QString::number(table.size() + 1), champRdv(l, "nom") + QStringLiteral(" ") + champRdv(l, "prenom"), champRdv(l, "telephone"),
                             champRdv(l, "motif_consultation"), champRdv(l, "prochaine_consultation"), champRdv(l, "heure_prochain")};
    tableauRegle(doc,
                 {{QStringLiteral("#"), 1}, {QStringLiteral("Nom et prénom"), 3}, {QStringLiteral("Téléphone"), 3}, {QStringLiteral("Motif"), 2},
                  {QStringLiteral("Date"), 3}, {QStringLiteral("Heure"), 3}},
                 table, 9);
    return doc.construire(QStringLiteral("Rendez-vous"));
}

// Waits for one confirmation only. A cancel, a missing day or a vanished dialog gives an empty
// result, which the caller must take as nothing to print.
QCoro::Task<std::optional<QPair<QDate, QDate>>> choisirPeriodeConsultations(QWidget* ecran)
{
    auto* f = new FormulaireHopital(ecran, QStringLiteral("Sélectionnez une période"), QStringLiteral("DialoguePeriodeConsultations"), QStringLiteral("Valider"));
    QPointer<FormulaireHopital> garde(f);
    QPushButton *bDebut = nullptr, *bFin = nullptr;
    QLineEdit* debut = f->champChoisi(QStringLiteral("Date de début"), QStringLiteral("date_debut"), &bDebut);
    QLineEdit* fin = f->champChoisi(QStringLiteral("Date de fin"), QStringLiteral("date_fin"), &bFin);
    brancherDate(f, bDebut, debut, QDate(2020, 1, 1), QDate(3100, 1, 1));
    brancherDate(f, bFin, fin, QDate(2020, 1, 1), QDate(3100, 1, 1));
    const bool confirme = co_await attendreConfirmation(f);
    std::optional<QPair<QDate, QDate>> r;
    // The fields belong to the form, so they are read only if it is still there and before it is
    // closed. An empty field gives an invalid QDate, which the test below rejects.
    if (garde) {
        const QDate d = QDate::fromString(debut->text(), QStringLiteral("yyyy-MM-dd")), a = QDate::fromString(fin->text(), QStringLiteral("yyyy-MM-dd"));
        // The report needs both days; with one missing nothing follows.
        if (confirme && d.isValid() && a.isValid()) r = qMakePair(d, a);
        garde->close();
        garde->deleteLater();
    }
    co_return r;
}

// Unlike choisirPeriodeConsultations, an incomplete form brings a message and another wait, so an
// empty result means only that the user cancelled or the dialog went away.
QCoro::Task<std::optional<PeriodeMedecin>> choisirPeriodeRendezVous(QWidget* ecran)
{
    auto* f = new FormulaireHopital(ecran, QStringLiteral("Sélectionnez une période et un médecin"), QStringLiteral("DialoguePeriodeRendezVous"),
                                    QStringLiteral("Valider"));
    QPointer<FormulaireHopital> garde(f);
    QPushButton *bDebut = nullptr, *bFin = nullptr, *bMedecin = nullptr;
    QLineEdit* debut = f->champChoisi(QStringLiteral("Date de début"), QStringLiteral("date_debut"), &bDebut);
    QLineEdit* fin = f->champChoisi(QStringLiteral("Date de fin"), QStringLiteral("date_fin"), &bFin);
    QLineEdit* medecin = f->champChoisi(QStringLiteral("Médecin"), QStringLiteral("medecin"), &bMedecin);
    QLineEdit* idMedecin = f->ligne(QStringLiteral("ID Médecin"), QStringLiteral("id_medecin"));
    // Cannot be typed, so the iu that selects the report's rows comes from choisirMedecin, like
    // the name printed in its title.
    idMedecin->setReadOnly(true);
    brancherDate(f, bDebut, debut, QDate(2020, 1, 1), QDate(3100, 1, 1));
    brancherDate(f, bFin, fin, QDate(2020, 1, 1), QDate(3100, 1, 1));
    QObject::connect(bMedecin, &QPushButton::clicked, f, [f, medecin, idMedecin] { choisirMedecin(f, medecin, idMedecin); });
    for (;;) {
        const bool confirme = co_await attendreConfirmation(f);
        // Tested before anything else, since every line after it uses the form or its fields.
        if (!garde) co_return std::nullopt;
        if (!confirme) {
            garde->deleteLater();
            co_return std::nullopt;
        }
        const QDate d = QDate::fromString(debut->text(), QStringLiteral("yyyy-MM-dd")), a = QDate::fromString(fin->text(), QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid() || !a.isValid() || medecin->text().isEmpty()) {
            BarreMessage::afficher(f, QStringLiteral("Veuillez remplir tous les champs."));
            continue;
        }
        // Copies the texts out before the form is closed and deleted. The four values are the ones
        // rapportRendezVous takes ahead of the time.
        PeriodeMedecin p{d, a, medecin->text(), idMedecin->text()};
        garde->close();
        garde->deleteLater();
        co_return p;
    }
}
}
