/*
 * Runs a medical consultation from an editable form to stored rows. One coroutine builds the
 * dialog, waits for confirmation, turns the widgets into a Consultation value and hands it to a
 * synchronous save function. That function writes the sheet, the patient's update, an optional bed
 * stay and an optional receipt in one transaction, and reports back through a result whose key is
 * empty on failure. Small picker coroutines fill the read-only fields while the form stays open,
 * and because the widgets may vanish during any wait, they hold them through QPointer. After a
 * successful save the coroutine stores the receipt or sheet number in the preferences and opens
 * the matching print screen.
 */
#include "hopital/consultation_dialog.h"
#include "components/barre_message.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "components/son.h"
#include "factures/imprimer_screen.h"
#include "hopital/admission_hopital.h"
#include "hopital/dialogues_hopital.h"
#include "hopital/hopital_commun.h"
#include "hopital/patients_screen.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/iu_util.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include <tuple>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace zolt::hopital {

namespace {
// The longest stay a consultation may book, in days.
constexpr double joursMaximum = 3650;

// Ties a form label to a column name. The column also serves as the editor's object name, the key
// in Consultation::champs and the column searched for suggestions.
struct ChampTexte {
    const char* libelle;
    const char* colonne;
};
// Each entry becomes an editor in the form, in this order, and its text is saved under the column
// given here, so a new entry needs a matching column in consultations. Labels hold accented text
// and must be read with fromUtf8, while the columns are plain Latin-1.
const ChampTexte champsDossier[] = {
    {"Motif de la consultation", "motif_consultation"}, {"Antécédents Médicaux", "antecedents"},
    {"Symptômes Actuels", "symptomes"},                 {"Examen Physique", "examens_physique"},
    {"Examen Clinique", "examens_cliniques"},           {"Diagnostic Préliminaire", "diagnostic"},
    {"Traitement Proposé", "traitement"},               {"Examens Complémentaires Demandés", "examens_complementaires"},
};
// The text "Hospitalisé" is compared literally when the stay rows are shown, when the days are
// read and when the bed is taken. Rewording it here alone would silently stop all three.
const QStringList typesPatient{QStringLiteral("Hospitalisé"), QStringLiteral("Ambulatoire"), QStringLiteral("Non précisé")};
const QStringList modesConsultation{QStringLiteral("Cash"), QStringLiteral("Banque"), QStringLiteral("Mpesa"), QStringLiteral("Orange Money"),
                                    QStringLiteral("Airtel Money"), QStringLiteral("Autre")};

// A column missing from the map reads as an empty string, so callers need no separate test for
// absent fields.
QString champ(const Consultation& c, const char* col) { return c.champs.value(QString::fromLatin1(col)).toString(); }
}

// Builds the text appended to the patient's history. Labels stay even when their field is empty,
// and only part of the record goes in: antecedents, symptoms and the physical examination remain
// on the sheet alone.
QString entreeHistorique(const Consultation& c, const QDate& jour)
{
    return QStringLiteral("✦ Date : ") + jour.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" ● Motif : ") + champ(c, "motif_consultation")
           + QStringLiteral(" ● Examens : ") + champ(c, "examens_cliniques") + QStringLiteral(" ● Diagnostic : ") + champ(c, "diagnostic")
           + QStringLiteral(" ● Traitement : ") + champ(c, "traitement") + QStringLiteral(" ● Examens complémentaires : ")
           + champ(c, "examens_complementaires") + QStringLiteral(" ● Observation: ") + champ(c, "observations") + QStringLiteral(" ● Coût : ")
           + nombres::reelCourt(c.cout);
}

// Saves everything or nothing. On success cle is set, recu is set only if money was paid, and
// sejour only if a bed was taken. On failure those three are empty and erreur holds a message for
// the user.
ResultatConsultation enregistrerConsultation(const Consultation& c)
{
    ResultatConsultation r;
    // Trimming applies to the test only: a field of blanks is refused, but accepted text is stored
    // exactly as typed. The check comes before the transaction, so a refusal touches no table.
    if (champ(c, "motif_consultation").trimmed().isEmpty() || champ(c, "diagnostic").trimmed().isEmpty()
        || champ(c, "traitement").trimmed().isEmpty()) {
        r.erreur = QStringLiteral("Veuillez remplir les champs obligatoires.");
        return r;
    }
    // Read once and reused for the sheet, the history, the stay and the receipt, so a save running
    // across midnight can't give them different days.
    const QDate jour = Horloge::maintenant().date();
    // The unpaid case is tested first. For a cost of 50, paying 0 gives "Non Payé", 20 gives
    // "Incomplet", and 50 or more gives "Payé".
    const QString statut = c.paye <= 0 ? QStringLiteral("Non Payé") : (c.paye >= c.cout ? QStringLiteral("Payé") : QStringLiteral("Incomplet"));
    try {
        bdd().transaction([&](Transaction& t) {
            // The number is drawn even when nothing is paid, because the sheet's key is built from
            // it: its first two characters are dropped and a rand4() suffix is added.
            const QString recu = numeroRecu(t, idsuc());
            // The key shares the receipt number's second, so the sheet and the receipt match.
            r.cle = recu.mid(2) + rand4();
            QVariantMap ligne = c.champs;
            // Inserting a map into a QMap replaces keys already present, so these values win over
            // anything of the same name in champs.
            ligne.insert({{QStringLiteral("id_patient"), c.iuPatient},
                          {QStringLiteral("nom"), c.nom},
                          {QStringLiteral("prenom"), c.prenom},
                          {QStringLiteral("idm"), idm()},
                          {QStringLiteral("id_suc"), idsuc()},
                          {QStringLiteral("iu"), r.cle},
                          {QStringLiteral("date_consultation"), jour.toString(QStringLiteral("yyyy-MM-dd"))},
                          {QStringLiteral("type_consultation"), c.type},
                          {QStringLiteral("cout_consultation"), c.cout},
                          {QStringLiteral("montant_paye"), c.paye},
                          {QStringLiteral("statut_paiement"), statut},
                          {QStringLiteral("mode_paiement"), c.mode},
                          {QStringLiteral("telephone"), c.telephone},
                          {QStringLiteral("user"), pref(QStringLiteral("nom"))},
                          {QStringLiteral("iduser"), pref(QStringLiteral("email"))}});
            t.insert(QStringLiteral("consultations"), ligne, Conflit::Remplacer);
            // The history is read inside the transaction that rewrites it, so the new entry is
            // appended to the text as it stands at that moment.
            const Lignes p = t.rawQuery(QStringLiteral("SELECT historique FROM patients WHERE iu = ? AND idm = ? AND id_suc = ?"),
                                        {c.iuPatient, idm(), idsuc()});
            // value(0) on an empty result gives an empty row rather than failing. An unknown
            // patient therefore passes here with an empty history and is caught by the update
            // count below.
            const QString ancien = p.value(0).value(QStringLiteral("historique")).toString();
            const QString entree = entreeHistorique(c, jour);
            // Entries are joined by a blank line, with the newest last. The first entry is stored
            // without a separator in front of it.
            const int n = t.update(QStringLiteral("patients"),
                                   {{QStringLiteral("derniere_consultation"), r.cle},
                                    {QStringLiteral("type"), c.type},
                                    {QStringLiteral("total_paye"), c.paye},
                                    {QStringLiteral("total_facture"), c.cout},
                                    {QStringLiteral("historique"), ancien.isEmpty() ? entree : ancien + QStringLiteral("\n\n") + entree}},
                                   QStringLiteral("iu = ? AND idm = ? AND id_suc = ?"), {c.iuPatient, idm(), idsuc()});
            // No row matched the patient within this idm and id_suc. Throwing leaves the
            // transaction's lambda, so the sheet inserted above is not kept without its patient.
            if (n == 0) throw std::runtime_error("patient introuvable");
            // Only a hospitalised patient without a bed takes the free bed chosen, as an admission.
            if (c.type == QStringLiteral("Hospitalisé") && !c.lit.isEmpty()) {
                QString erreur;
                // The stay is opened on the same transaction object, so a refused bed also cancels
                // the sheet and the history entry.
                r.sejour = ouvrirSejour(t, {c.iuPatient, c.nom + QStringLiteral(" ") + c.prenom, c.chambre, c.lit, c.jours, jour}, &erreur);
                if (r.sejour.isEmpty()) {
                    // Stored before the throw because the handlers below fill erreur only when it
                    // is empty. The user then sees the reason for the refusal without the generic
                    // "erreur : " prefix.
                    r.erreur = erreur;
                    throw std::runtime_error(erreur.toStdString());
                }
            }
            // Without a payment no sales row is written and recu stays empty, which is how the
            // caller knows to print the sheet instead of a receipt.
            if (c.paye > 0) {
                r.recu = recu;
                // The receipt row carries the sheet's key, which links the sale to its
                // consultation.
                t.insert(QStringLiteral("ventes"),
                         ligneRecu({QStringLiteral("Consultation"), r.cle, QStringLiteral("CONSULTATION"), QStringLiteral("CONSULTATION"), recu, r.cle,
                                    c.nom + QStringLiteral(" ") + c.prenom, c.telephone, c.mode, c.paye, jour}),
                         Conflit::Remplacer);
            }
        });
    } catch (const SqliteErreur& e) {
        if (r.erreur.isEmpty()) r.erreur = messageEchecBase(e, QStringLiteral("La consultation n'a pas été enregistrée."));
        journal(r.erreur);
        // The key was assigned inside the lambda before the failing step, so it must be cleared:
        // the caller takes a non-empty key as proof of a save. The same goes for the receipt
        // number and the stay.
        r.cle.clear();
        r.recu.clear();
        r.sejour.clear();
        return r;
    } catch (const std::exception& e) {
        if (r.erreur.isEmpty()) r.erreur = QStringLiteral("erreur : ") + QString::fromUtf8(e.what());
        journal(r.erreur);
        r.cle.clear();
        r.recu.clear();
        r.sejour.clear();
        return r;
    }
    // Reached only after the transaction has succeeded, so no table is announced for a write that
    // was undone. All four are announced each time, even if no stay was opened or no receipt
    // written.
    for (const char* t : {"consultations", "patients", "admissionHopital", "ventes"}) AutoSyncService::instance().notifyWrite(QString::fromLatin1(t));
    return r;
}

namespace {
// A field of the medical record with the values other consultations hold as suggestions.
QPlainTextEdit* champDossier(FormulaireHopital* f, QFormLayout* forme, const QString& libelle, const QString& colonne)
{
    // The editor and its suggestion list share one container, so the list opens directly under the
    // text and the form's label stays attached to the pair.
    auto* bloc = new QWidget(f);
    auto* v = new QVBoxLayout(bloc);
    v->setContentsMargins(0, 0, 0, 0);
    auto* e = new QPlainTextEdit(bloc);
    e->setObjectName(colonne);
    e->setAccessibleName(libelle);
    // Tab moves to the next field instead of inserting a tab character, which keeps the long form
    // usable from the keyboard.
    e->setTabChangesFocus(true);
    // Room for three lines of text in the current font, plus 14 pixels. With a line spacing of 16
    // the editor is 62 pixels high.
    e->setFixedHeight(e->fontMetrics().lineSpacing() * 3 + 14);
    auto* suggestions = new QListWidget(bloc);
    suggestions->setObjectName(QStringLiteral("suggestions_") + colonne);
    suggestions->setAccessibleName(QStringLiteral("Suggestions : ") + libelle);
    suggestions->setMaximumHeight(90);
    suggestions->hide();
    v->addWidget(e);
    v->addWidget(suggestions);
    // Runs a search on every change of the text, including changes made by code. An empty field is
    // not searched, and a suggestion equal to the text is dropped, so the list hides once nothing
    // different is left to offer.
    QObject::connect(e, &QPlainTextEdit::textChanged, suggestions, [e, suggestions, colonne] {
        const QString t = e->toPlainText();
        suggestions->clear();
        if (!t.isEmpty())
            for (const auto& s : PatientsScreen::searchInDatabase(colonne, t))
                if (s != t) suggestions->addItem(s);
        suggestions->setVisible(suggestions->count() > 0);
    });
    QObject::connect(suggestions, &QListWidget::itemClicked, e, [e, suggestions](QListWidgetItem* it) {
        // The text must be copied first: setPlainText fires textChanged, whose handler clears the
        // list and deletes the clicked item.
        const QString choisi = it->text();
        e->setPlainText(choisi);
        // Needed after setPlainText, because the handler it triggers may have filled and shown the
        // list again with other values matching the chosen text.
        suggestions->hide();
    });
    auto* lab = new QLabel(libelle, f);
    lab->setBuddy(e);
    forme->addRow(lab, bloc);
    return e;
}
}

// Adds a labelled line to the form and returns its editor. Passing null for bouton leaves out the
// "Choisir" button, and null for etiquette skips returning the label. The editor's parent is the
// row's container, a fact the consultation form uses to hide the whole row.
QLineEdit* ligneFormulaire(QWidget* corps, QFormLayout* forme, const QString& libelle, const QString& nom, QPushButton** bouton, QLabel** etiquette)
{
    auto* rangee = new QWidget(corps);
    auto* h = new QHBoxLayout(rangee);
    h->setContentsMargins(0, 0, 0, 0);
    auto* e = new QLineEdit(rangee);
    e->setObjectName(nom);
    e->setAccessibleName(libelle);
    h->addWidget(e, 1);
    if (bouton) {
        *bouton = new QPushButton(QStringLiteral("Choisir"), rangee);
        (*bouton)->setObjectName(QStringLiteral("choisir_") + nom);
        (*bouton)->setAccessibleName(QStringLiteral("Choisir : ") + libelle);
        h->addWidget(*bouton);
    }
    auto* lab = new QLabel(libelle, corps);
    lab->setBuddy(e);
    forme->addRow(lab, rangee);
    if (etiquette) *etiquette = lab;
    return e;
}

// Lets the user pick a doctor of the branch among rows whose status is '0', then fills both the
// name and the identifier. Cancelling leaves the two fields as they were.
QCoro::Task<> choisirMedecin(QWidget* f, QLineEdit* nom, QLineEdit* id)
{
    // The fields may be destroyed while the list is open, so they are touched after the wait only
    // through these guards.
    QPointer<QLineEdit> gn(nom), gi(id);
    const Lignes m = bdd().rawQuery(QStringLiteral("SELECT nom, prenom, iu FROM medecins WHERE idm = ? AND id_suc = ? AND status = '0'"), {idm(), idsuc()});
    if (m.isEmpty()) {
        BarreMessage::afficher(f, QStringLiteral("Aucun médecin disponible."));
        co_return;
    }
    // Built in the same order as the query's rows, since the index chosen in the list is used
    // directly to look the doctor up in m.
    QStringList entrees;
    for (const auto& l : m) entrees << l.value(QStringLiteral("nom")).toString() + QStringLiteral(" - ") + l.value(QStringLiteral("prenom")).toString();
    const int i = co_await choisirDansListe(f, QStringLiteral("Choisissez un médécin"), entrees, QStringLiteral("FeuilleMedecins"));
    // A negative index means nothing was chosen. Both fields must still exist, so that a name is
    // never written without its identifier.
    if (i < 0 || !gn || !gi) co_return;
    gn->setText(m.at(i).value(QStringLiteral("nom")).toString() + QStringLiteral(" ") + m.at(i).value(QStringLiteral("prenom")).toString());
    gi->setText(m.at(i).value(QStringLiteral("iu")).toString());
}

// Opens a small dialog set to the current time and writes the choice as HH:mm, for example 09:05.
// The field changes only on OK.
QCoro::Task<> choisirHeure(QWidget* f, QLineEdit* champ)
{
    QPointer<QLineEdit> g(champ);
    auto* d = new QDialog(f);
    d->setObjectName(QStringLiteral("DialogueHeure"));
    d->setWindowTitle(QStringLiteral("Choisir une heure"));
    auto* l = new QVBoxLayout(d);
    auto* h = new QTimeEdit(Horloge::maintenant().time(), d);
    h->setObjectName(QStringLiteral("choixHeure"));
    h->setAccessibleName(QStringLiteral("Heure"));
    h->setDisplayFormat(QStringLiteral("HH:mm"));
    l->addWidget(h);
    auto* b = new QDialogButtonBox(d);
    b->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("annulerHeure"));
    b->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("validerHeure"));
    QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    l->addWidget(b);
    QPointer<QDialog> gd(d);
    const int r = co_await executerDialogue(d);
    // The dialog's guard is tested before h is read, because h is a child of the dialog and dies
    // with it.
    if (gd && r == QDialog::Accepted && g) g->setText(h->time().toString(QStringLiteral("HH:mm")));
    if (gd) gd->deleteLater();
}

// Returns true only if a consultation was saved. The patient is taken by value so that the
// coroutine owns a copy that outlives the caller's, since the form may stay open long after the
// caller has moved on.
QCoro::Task<bool> consulter(QWidget* ecran, QVariantMap patient)
{
    QPointer<QWidget> gardeEcran(ecran);
    const QString nom = patient.value(QStringLiteral("nom")).toString(), prenom = patient.value(QStringLiteral("prenom")).toString();
    auto* f = new FormulaireHopital(ecran, QStringLiteral("Consultation\n") + nom + QStringLiteral(" ") + prenom, QStringLiteral("DialogueConsultation"));
    // The long form scrolls inside the dialog.
    auto* defil = new QScrollArea(f);
    defil->setWidgetResizable(true);
    auto* corps = new QWidget(defil);
    auto* forme = new QFormLayout(corps);
    defil->setWidget(corps);
    // Index 1 puts the scroll area after the form's first item and ahead of the rest, and the
    // stretch of 1 gives it the spare height. The cast relies on the form's layout being a
    // QBoxLayout.
    static_cast<QBoxLayout*>(f->layout())->insertWidget(1, defil, 1);
    f->resize(560, 700);
    // Editors by column name. The save loop copies every entry into champs, so an editor
    // registered here is stored without further code.
    QMap<QString, QPlainTextEdit*> dossier;
    for (const auto& c : champsDossier) dossier.insert(QString::fromLatin1(c.colonne), champDossier(f, forme, QString::fromUtf8(c.libelle), QString::fromLatin1(c.colonne)));
    // Wraps ligneFormulaire to return the editor and its label together and to set read-only mode,
    // used for fields filled through their button.
    auto ligne = [&](const QString& libelle, const QString& nomChamp, bool lectureSeule, QPushButton** bouton) {
        QLabel* lab = nullptr;
        QLineEdit* e = ligneFormulaire(corps, forme, libelle, nomChamp, bouton, &lab);
        e->setReadOnly(lectureSeule);
        return std::make_pair(e, lab);
    };
    auto* type = new QComboBox(corps);
    type->setObjectName(QStringLiteral("type_patient"));
    type->setAccessibleName(QStringLiteral("Type de Patient"));
    type->addItems(typesPatient);
    type->setCurrentText(QStringLiteral("Ambulatoire"));
    forme->addRow(QStringLiteral("Type de Patient"), type);
    QPushButton *bChambre = nullptr, *bLit = nullptr, *bDate = nullptr, *bHeure = nullptr, *bMedecin = nullptr;
    // Named variables, not structured bindings: the lambdas below capture them by copy.
    QLineEdit *chambre = nullptr, *lit = nullptr, *jours = nullptr;
    QLabel *lChambre = nullptr, *lLit = nullptr, *lJours = nullptr;
    std::tie(chambre, lChambre) = ligne(QStringLiteral("Chambre"), QStringLiteral("chambre"), true, &bChambre);
    std::tie(lit, lLit) = ligne(QStringLiteral("Lit"), QStringLiteral("lit"), true, &bLit);
    std::tie(jours, lJours) = ligne(QStringLiteral("Nombre de jours Hospitalisation"), QStringLiteral("jours"), false, nullptr);
    // Shows or hides the room, bed and days rows by acting on each editor's container and label.
    // Hidden fields keep their text, so a room and bed chosen before switching to "Ambulatoire"
    // remain there, but the save ignores them for that type.
    auto montrerSejour = [=](const QString& t) {
        const bool h = t == QStringLiteral("Hospitalisé");
        for (QWidget* w : {static_cast<QWidget*>(chambre->parentWidget()), static_cast<QWidget*>(lit->parentWidget()),
                           static_cast<QWidget*>(jours->parentWidget()), static_cast<QWidget*>(lChambre), static_cast<QWidget*>(lLit),
                           static_cast<QWidget*>(lJours)})
            w->setVisible(h);
    };
    // The default type was selected before the signal is connected, so the first state has to be
    // applied by hand.
    montrerSejour(type->currentText());
    QObject::connect(type, &QComboBox::currentTextChanged, f, montrerSejour);
    QLineEdit* date = ligne(QStringLiteral("Date de rendez-vous prochain"), QStringLiteral("prochaine_consultation"), true, &bDate).first;
    QLineEdit* heure = ligne(QStringLiteral("Heure de rendez-vous prochain"), QStringLiteral("heure_prochain"), true, &bHeure).first;
    QLineEdit* cout = ligne(QStringLiteral("Coût de la consultation"), QStringLiteral("cout"), false, nullptr).first;
    QLineEdit* paye = ligne(QStringLiteral("Montant payé"), QStringLiteral("paye"), false, nullptr).first;
    auto* mode = new QComboBox(corps);
    mode->setObjectName(QStringLiteral("mode_paiement"));
    mode->setAccessibleName(QStringLiteral("Mode de paiement"));
    mode->addItems(modesConsultation);
    forme->addRow(QStringLiteral("Mode de paiement"), mode);
    // Created apart from champsDossier so that it appears after the payment rows, yet registered
    // in the same map so it is saved with the others.
    dossier.insert(QStringLiteral("observations"), champDossier(f, forme, QStringLiteral("Observations Supplémentaires"), QStringLiteral("observations")));
    QLineEdit* medecin = ligne(QStringLiteral("Medecin"), QStringLiteral("medecin"), true, &bMedecin).first;
    QLineEdit* idMedecin = ligne(QStringLiteral("ID Médécin"), QStringLiteral("id_medecin"), false, nullptr).first;
    // The picker's task is dropped here and in the handlers below. A QCoro task starts at once and
    // keeps running after its Task object is gone.
    QObject::connect(bChambre, &QPushButton::clicked, f, [f, c = chambre, l = lit] { choisirChambre(f, c, l); });
    QObject::connect(bLit, &QPushButton::clicked, f, [f, c = chambre, l = lit] { choisirLit(f, c, l); });
    QObject::connect(bMedecin, &QPushButton::clicked, f, [f, medecin, idMedecin] { choisirMedecin(f, medecin, idMedecin); });
    QObject::connect(bHeure, &QPushButton::clicked, f, [f, heure] { choisirHeure(f, heure); });
    // The lambda's captures live in the connection and go away with f. After the wait the body
    // uses only its own locals, the result and the guard, so closing the form meanwhile does no
    // harm.
    QObject::connect(bDate, &QPushButton::clicked, f, [f, date]() -> QCoro::Task<> {
        QPointer<QLineEdit> g(date);
        const auto d = co_await choisirDate(f, QDate(2000, 1, 1), QDate(2101, 1, 1), Horloge::maintenant().date());
        if (d && g) g->setText(d->toString(QStringLiteral("yyyy-MM-dd")));
    });
    QPointer<FormulaireHopital> garde(f);
    bool enregistre = false;
    // Each turn waits for one confirmation. An invalid figure or a failed save goes round again
    // with the form still open and the typed values intact, while cancelling or a successful save
    // leaves the loop.
    while (true) {
        const bool ok = co_await attendreConfirmation(f);
        // The guards are tested straight after the wait, before any widget is read, since the form
        // or the screen behind it may have been destroyed.
        if (!ok || !garde || !gardeEcran) break;
        // Built afresh on each attempt, so nothing from a refused one carries over.
        Consultation c;
        c.iuPatient = patient.value(QStringLiteral("iu")).toString();
        c.nom = nom;
        c.prenom = prenom;
        c.telephone = patient.value(QStringLiteral("telephone")).toString();
        for (auto it = dossier.cbegin(); it != dossier.cend(); ++it) c.champs.insert(it.key(), it.value()->toPlainText());
        c.champs.insert(QStringLiteral("medecin"), medecin->text());
        c.champs.insert(QStringLiteral("id_medecin"), idMedecin->text());
        c.champs.insert(QStringLiteral("prochaine_consultation"), date->text());
        c.champs.insert(QStringLiteral("heure_prochain"), heure->text());
        c.type = type->currentText();
        c.chambre = chambre->text();
        c.lit = lit->text();
        // Empty figures read 0; any other text must be an amount (or a number of days).
        // The days count only for an inpatient, whose field shows.
        const auto joursLus = type->currentText() == QStringLiteral("Hospitalisé") ? f->entier(jours, joursMaximum) : std::optional<int>(0);
        // An empty optional means the field was refused, so nothing is saved. An outpatient's
        // hidden days field is not read at all and counts as 0, which keeps leftover text there
        // from blocking the form.
        if (!joursLus) continue;
        const auto coutLu = f->montant(cout, {.videVautZero = true});
        if (!coutLu) continue;
        const auto payeLu = f->montant(paye, {.videVautZero = true});
        if (!payeLu) continue;
        c.jours = *joursLus;
        c.cout = *coutLu;
        c.paye = *payeLu;
        c.mode = mode->currentText();
        f->occupe(true);
        const ResultatConsultation r = enregistrerConsultation(c);
        if (garde) f->occupe(false);
        // An empty key is the sign of failure. The message is shown only if the form still exists,
        // and the loop then returns to waiting.
        if (r.cle.isEmpty()) {
            if (garde) BarreMessage::afficher(f, r.erreur, BarreMessage::rouge());
            continue;
        }
        // Set as soon as the rows are stored, so the caller hears of the save even if there is no
        // navigator to open a print screen.
        enregistre = true;
        auto& prefs = PreferencesService::instance();
        prefs.setString(QStringLiteral("client"), nom + QStringLiteral(" ") + prenom);
        auto* nav = navigateurDe(gardeEcran);
        // With a payment, "facture" holds the receipt number and the receipt screen opens. Without
        // one it holds the sheet's key and the consultation print screen opens.
        if (!r.recu.isEmpty()) {
            prefs.setString(QStringLiteral("facture"), r.recu);
            prefs.setString(QStringLiteral("iup"), c.iuPatient);
            prefs.setString(QStringLiteral("modepai"), c.mode);
            jouerSon(gardeEcran, QStringLiteral("audio/livechat.mp3"));
            if (nav) nav->push(new ImprimerScreen);
        } else {
            prefs.setString(QStringLiteral("facture"), r.cle);
            if (nav) nav->push(creerEcran(QStringLiteral("ImprimerConsultationScreen")));
        }
        break;
    }
    // Both cancelling and saving end here. The form is hidden at once, and deleteLater puts off
    // its destruction until control returns to the event loop, as one of its own signals may still
    // be running.
    if (garde) {
        garde->hide();
        garde->deleteLater();
    }
    co_return enregistre;
}
}
