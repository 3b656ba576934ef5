/*
 * Lists a branch's live patients as cards and starts from them the actions on a patient: add,
 * edit, delete, admit, consult, pay and appointments. recharger runs the search, keeps the rows in
 * _patients and has afficher rebuild the cards, and a failed read leaves the previous list on
 * screen. The actions are coroutines that wait on a dialog, so they take the patient by value and
 * check that the screen still exists before using it again. Those that change data here finish by
 * launching the sending of the tables concerned and reloading the list. Deletion only changes a
 * status, which the search filters on.
 */
#include "hopital/patients_screen.h"
#include "hopital/rendez_vous_hopital.h"
#include <QSet>
#include <algorithm>
#include "components/barre_message.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "hopital/admission_hopital.h"
#include "hopital/consultation_dialog.h"
#include "hopital/dialogues_hopital.h"
#include "hopital/paiement_consultation.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QUrlQuery>

namespace zolt {

using namespace hopital;

namespace {
// The selected text is stored as it stands in the genre column.
const QStringList civilites{QStringLiteral("Mr."), QStringLiteral("Mme"), QStringLiteral("Mlle")};
// The last entry lets the form be confirmed when the group is unknown, and that text is what gets
// stored.
const QStringList groupesSanguins{QStringLiteral("O+"), QStringLiteral("O-"), QStringLiteral("A+"), QStringLiteral("A-"),
                                  QStringLiteral("B+"), QStringLiteral("B-"), QStringLiteral("AB+"), QStringLiteral("AB-"),
                                  QStringLiteral("Non précisé")};
// The fourteen columns of the edit dialog, in its order.
const QStringList colonnesEdition{QStringLiteral("nom"), QStringLiteral("prenom"), QStringLiteral("adresse"), QStringLiteral("telephone"),
                                  QStringLiteral("email"), QStringLiteral("total_facture"), QStringLiteral("genre"),
                                  QStringLiteral("groupe_sanguin"), QStringLiteral("code_chambre"), QStringLiteral("code_lit"),
                                  QStringLiteral("date_sortie"), QStringLiteral("type"), QStringLiteral("tutaire"),
                                  QStringLiteral("tel_tutaire")};
// Columns of consultations the consultation form suggests from.
const QStringList colonnesCherchables{QStringLiteral("motif_consultation"), QStringLiteral("antecedents"), QStringLiteral("symptomes"),
                                      QStringLiteral("examens_cliniques"), QStringLiteral("examens_physique"),
                                      QStringLiteral("diagnostic"), QStringLiteral("traitement"),
                                      QStringLiteral("examens_complementaires"), QStringLiteral("observations")};

// Text for an edit field: a NULL column gives an empty field, and a double is formatted as a
// number, so 1500.0 reads "1500".
QString texteValeur(const QVariant& v)
{
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble());
    return v.toString();
}
}

PatientsScreen::PatientsScreen(QWidget* parent)
    : RegistreHopital(QStringLiteral("PatientsScreen"), QStringLiteral("Rechercher un Patient..."), parent)
{
    // Import and export open the same screen and differ in the tab passed as onglet: 1 for import,
    // 0 for export.
    connect(entreeMenu(QStringLiteral("Importer les Patients"), QStringLiteral("importerPatients")), &QAction::triggered, this, [this] {
        if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), 1}}));
    });
    connect(entreeMenu(QStringLiteral("Exporter les Patients"), QStringLiteral("exporterPatients")), &QAction::triggered, this, [this] {
        if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), 0}}));
    });
    entreeEnvoiMessages(QStringLiteral("Envoyer SMS ou Email aux Patients"), QStringLiteral("patients"));
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on by itself,
    // so the click does not wait for the dialog. The card menus rely on the same behaviour.
    connect(boutonAjouter(), &QPushButton::clicked, this, [this] { ajouter(); });
    // The tables are ensured before recharger, which makes the first read of patients.
    for (const char* t : {"patients", "soins", "facturepatient", "consultations", "litigeHopital"}) assurerTable(QString::fromLatin1(t));
    recharger();
}

// Static and given its branch explicitly, so it can be called without a screen. An empty or blank
// text takes the plain listing; any other text goes through two prefix reads that are merged,
// sorted and cut to the limit.
Lignes PatientsScreen::rechercher(const QString& idm, const QString& idsuc, const QString& texte)
{
    const QString t = texte.trimmed();
    const QString limite = QString::number(limiteRecherche);
    if (t.isEmpty())
        return bdd().rawQuery(QStringLiteral("SELECT * FROM patients WHERE idm = ? AND id_suc = ? AND status = '0' "
                                             "ORDER BY nom COLLATE NOCASE, prenom COLLATE NOCASE LIMIT ") + limite,
                              {idm, idsuc});
    // Names, then first names, that begin with the text, compared without case: each read walks
    // a range of its index in order and stops at the limit, so a first letter shared by every
    // patient costs no more than a full name. The bound after the range is the text with its last
    // character moved one step on.
    const QString debut = t.toLower();
    // For "du" the range runs from "du" included to "dv" excluded, which holds "dubois" and
    // "durand" but not "dyer". The text cannot be empty here because that case returned above, so
    // the last character exists.
    QString fin = debut;
    fin[fin.size() - 1] = QChar(fin.at(fin.size() - 1).unicode() + 1);
    Lignes r;
    // A patient whose name and first name both begin with the text comes back from both reads. The
    // ids already seen keep him from getting two cards.
    QSet<qint64> vus;
    // The column name goes into the SQL through arg, which is fine for these two literals; the
    // user's text is bound as a parameter. Each read may bring limiteRecherche rows, so the merged
    // list can hold twice that number.
    for (const char* colonne : {"nom", "prenom"}) {
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT * FROM patients WHERE idm = ? AND id_suc = ? AND %1 >= ? COLLATE NOCASE AND "
                                                       "%1 < ? COLLATE NOCASE AND status = '0' ORDER BY %1 COLLATE NOCASE LIMIT ")
                                                .arg(QString::fromLatin1(colonne)) +
                                            limite,
                                        {idm, idsuc, debut, fin});
        for (const auto& p : l)
            if (!vus.contains(p.value(QStringLiteral("id")).toLongLong())) {
                vus.insert(p.value(QStringLiteral("id")).toLongLong());
                r << p;
            }
    }
    // The separator character 1 sorts before letters, so a short name comes before a longer one
    // that starts with it. "ali" with first name "zoe" precedes "alima" with "ben"; glued without
    // a separator, "alizoe" would sort after "alimaben".
    const auto cle = [](const QVariantMap& p) {
        return p.value(QStringLiteral("nom")).toString().toLower() + QChar(1) + p.value(QStringLiteral("prenom")).toString().toLower();
    };
    // The reads come back one after the other, first the matches on nom and then those on prenom,
    // so the merged list needs its own sort.
    std::stable_sort(r.begin(), r.end(), [&cle](const QVariantMap& x, const QVariantMap& y) { return cle(x) < cle(y); });
    // Cut after the sort, not before, so that first-name matches are not dropped merely because
    // they were read second.
    if (r.size() > limiteRecherche) r.resize(limiteRecherche);
    return r;
}

// Called at construction and after each change. On failure it returns before afficher, so
// _patients and the cards keep their last good content.
void PatientsScreen::recharger()
{
    try {
        _patients = rechercher(idm(), idsuc(), recherche()->text());
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Patients : ") + QString::fromUtf8(e.what()));
        return;
    }
    afficher();
}

// Rebuilds the whole list rather than patching it, so cards and _patients stay in step.
void PatientsScreen::afficher()
{
    viderCartes();
    for (const auto& p : _patients) ajouterCarte(carte(p));
}

// Builds the card and its menu from one row. The handlers capture the row by value, because
// recharger replaces _patients while a dialog opened from the card may still be waiting. They
// therefore act on the row as it was last read.
CarteHopital* PatientsScreen::carte(const QVariantMap& p)
{
    // The text "no" marks the absence of a value in this table. This flag only drives the colours
    // and the property; the "Hospitaliser" entry below depends on code_chambre instead.
    const bool hospitalise = p.value(QStringLiteral("iu_hospital")).toString() != QLatin1String("no");
    const QString noms = p.value(QStringLiteral("nom")).toString() + QStringLiteral(" ") + p.value(QStringLiteral("prenom")).toString();
    auto* c = new CarteHopital(noms, p.value(QStringLiteral("telephone")).toString(), QStringLiteral("personal_injury"),
                               hospitalise ? QColor(0x2E, 0x7D, 0x32) : QColor(Qt::white), contenu());
    c->setProperty("hospitalise", hospitalise);
    c->sousTitre()->setStyleSheet(hospitalise ? QStringLiteral("color:#2E7D32;") : QStringLiteral("color:#757575;"));
    QMenu* m = c->menu();
    auto* entete = m->addAction(noms);
    // Disabled so that it serves as a title for the menu and cannot be triggered.
    entete->setEnabled(false);
    m->addSeparator();
    auto* consultation = m->addAction(QStringLiteral("Nouvelle Consultation"));
    consultation->setObjectName(QStringLiteral("consulter"));
    connect(consultation, &QAction::triggered, this, [this, p] { nouvelleConsultation(p); });
    // Offered only to a patient without a room; a new patient starts with "no" here, see ajouter.
    if (p.value(QStringLiteral("code_chambre")).toString() == QLatin1String("no")) {
        auto* a = m->addAction(QStringLiteral("Hospitaliser"));
        a->setObjectName(QStringLiteral("hospitaliser"));
        connect(a, &QAction::triggered, this, [this, p] { hospitaliser(p); });
    }
    // The entry disappears once the paid total covers the billed one: with 50 billed it shows at
    // 30 paid and not at 50. Both figures come from the patient's row, while the payment dialog
    // reads the consultation again.
    if (!nombres::couvre(montant(p.value(QStringLiteral("total_paye"))), montant(p.value(QStringLiteral("total_facture"))))) {
        auto* a = m->addAction(QStringLiteral("Payer frais de Consultation"));
        a->setObjectName(QStringLiteral("payer"));
        connect(a, &QAction::triggered, this, [this, p] { payer(p); });
    }
    auto* rdv = m->addAction(QStringLiteral("Rendez-vous"));
    rdv->setObjectName(QStringLiteral("rendezvous"));
    connect(rdv, &QAction::triggered, this, [this, p] { rendezvous(this, this, p); });
    auto* mod = m->addAction(QStringLiteral("Modifier"));
    mod->setObjectName(QStringLiteral("modifier"));
    connect(mod, &QAction::triggered, this, [this, p] { modifier(p); });
    auto* sup = m->addAction(QStringLiteral("Supprimer"));
    sup->setObjectName(QStringLiteral("supprimer"));
    connect(sup, &QAction::triggered, this, [this, p] { supprimer(p); });
    // The card's own edit and delete signals lead to the same coroutines as the menu entries.
    connect(c, &CarteHopital::modifier, this, [this, p] { modifier(p); });
    connect(c, &CarteHopital::supprimer, this, [this, p] { supprimer(p); });
    return c;
}

// Collects a new patient, asks for confirmation if a namesake exists, then inserts the row. There
// are two waits, the form and the question, and the screen may vanish during either. Unlike
// modifier there is no retry loop: the form closes after the insert whether it succeeded or
// failed.
QCoro::Task<> PatientsScreen::ajouter()
{
    QPointer<PatientsScreen> moi(this);
    auto* f = new FormulaireHopital(this, QStringLiteral("Ajouter un Patient"), QStringLiteral("DialogueAjoutPatient"));
    QLineEdit* nom = f->ligne(QStringLiteral("Nom"), QStringLiteral("nom"));
    QLineEdit* prenom = f->ligne(QStringLiteral("Prénom"), QStringLiteral("prenom"));
    // Filled in by champChoisi with the button that opens the date picker.
    QPushButton* choisirNaissance = nullptr;
    QLineEdit* naissance = f->champChoisi(QStringLiteral("Date de naissance"), QStringLiteral("date_naissance"), &choisirNaissance);
    QComboBox* genre = f->choix(QStringLiteral("Civilité"), QStringLiteral("genre"), civilites);
    QLineEdit* adresse = f->ligne(QStringLiteral("Adresse"), QStringLiteral("adresse"));
    QLineEdit* tel = f->ligne(QStringLiteral("Téléphone"), QStringLiteral("telephone"));
    tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    QLineEdit* email = f->ligne(QStringLiteral("Email"), QStringLiteral("email"));
    email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    QComboBox* groupe = f->choix(QStringLiteral("Groupe sanguin"), QStringLiteral("groupe_sanguin"), groupesSanguins);
    QLineEdit* tutaire = f->ligne(QStringLiteral("Accompagnant(e)"), QStringLiteral("tutaire"));
    QLineEdit* telTutaire = f->ligne(QStringLiteral("Téléphone Accompagnant(e)"), QStringLiteral("tel_tutaire"));
    connect(choisirNaissance, &QPushButton::clicked, f, [f, naissance]() -> QCoro::Task<> {
        // The field is copied into a guarded local before the wait. The captures belong to the
        // closure, which goes away with the form, so after co_await only this local is used. A
        // cancelled picker leaves the field as it was.
        QPointer<QLineEdit> champ(naissance);
        const auto d = co_await choisirDate(f, QDate(1900, 1, 1), QDate(2101, 1, 1), Horloge::maintenant().date());
        if (d && champ) champ->setText(d->toString(QStringLiteral("yyyy-MM-dd")));
    });
    QPointer<FormulaireHopital> garde(f);
    const bool ok = co_await attendreConfirmation(f);
    // A cancelled form, a closed screen and a destroyed form all end here; the form is released if
    // it still exists.
    if (!ok || !moi || !garde) {
        if (garde) garde->deleteLater();
        co_return;
    }
    f->occupe(true);
    // The row starts as a live patient without a bed: status "0" is what rechercher selects, and
    // "no" in code_chambre is what makes the card offer the admission. Names are trimmed here, so
    // the namesake check below compares the same text that will be stored.
    QVariantMap ligne{{QStringLiteral("nom"), nom->text().trimmed()},
                      {QStringLiteral("prenom"), prenom->text().trimmed()},
                      {QStringLiteral("date_naissance"), naissance->text()},
                      {QStringLiteral("genre"), genre->currentText()},
                      {QStringLiteral("adresse"), adresse->text().trimmed()},
                      {QStringLiteral("telephone"), tel->text().trimmed()},
                      {QStringLiteral("email"), email->text().trimmed()},
                      {QStringLiteral("groupe_sanguin"), groupe->currentText()},
                      {QStringLiteral("tutaire"), tutaire->text().trimmed()},
                      {QStringLiteral("tel_tutaire"), telTutaire->text().trimmed()},
                      {QStringLiteral("type"), QString()},
                      {QStringLiteral("code_chambre"), QStringLiteral("no")},
                      {QStringLiteral("code_lit"), QStringLiteral("no")},
                      {QStringLiteral("date_sortie"), QStringLiteral("no")},
                      {QStringLiteral("idm"), idm()},
                      {QStringLiteral("id_suc"), idsuc()},
                      {QStringLiteral("status"), QStringLiteral("0")},
                      {QStringLiteral("iu"), cleHopital(QStringLiteral("P"))}};
    // A namesake already registered in this branch is a question, not a refusal.
    Lignes memes;
    // The check is a courtesy: if the read fails, the error is logged, memes stays empty and the
    // insert goes ahead without a question.
    try {
        memes = bdd().rawQuery(QStringLiteral("SELECT nom, prenom, telephone FROM patients WHERE status = '0' AND nom = ? AND prenom = ? "
                                              "AND idm = ? AND id_suc = ? LIMIT 1"),
                               {ligne.value(QStringLiteral("nom")), ligne.value(QStringLiteral("prenom")), idm(), idsuc()});
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Patients : ") + QString::fromUtf8(e.what()));
    }
    if (!memes.isEmpty()) {
        const QVariantMap& m = memes.first();
        const QString texte = QStringLiteral("Un patient avec le nom ") + m.value(QStringLiteral("nom")).toString() + QStringLiteral(" ")
                              + m.value(QStringLiteral("prenom")).toString() + QStringLiteral(" et le numéro de téléphone ")
                              + m.value(QStringLiteral("telephone")).toString()
                              + QStringLiteral(" existe déjà. Voulez-vous insérer quand même ?");
        const bool quandMeme = co_await confirmer(f, QStringLiteral("Patient déjà existant"), texte, QStringLiteral("Insérer quand même"),
                                                  QStringLiteral("DialoguePatientExistant"));
        // The screen is tested again because the question was a second wait.
        if (!quandMeme || !moi) {
            if (garde) garde->deleteLater();
            co_return;
        }
    }
    try {
        // The insert comes first, since an exception skips the success message, the sending and
        // the reload.
        bdd().insert(QStringLiteral("patients"), ligne, Conflit::Remplacer);
        message(QStringLiteral("✅ Patient ajouté avec succès !"), BarreMessage::vert());
        lancerEnvoi(this, this, envois::patients);
        recharger();
    } catch (const SqliteErreur& e) {
        message(messageEchecBase(e, QStringLiteral("Le patient n'a pas été ajouté.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        message(QStringLiteral("Erreur lors de l'ajout du patient : ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
    if (garde) garde->deleteLater();
}

// Edits the columns of colonnesEdition in a form that stays open until the update succeeds or the
// user cancels. On a bad total or a database failure the loop continues with the typed values
// still in place.
QCoro::Task<> PatientsScreen::modifier(QVariantMap p)
{
    QPointer<PatientsScreen> moi(this);
    auto* f = new FormulaireHopital(this, QStringLiteral("Modifier le Patient"), QStringLiteral("DialogueModifierPatient"));
    QList<QLineEdit*> champs;
    // The column name serves as label and field name. champs follows the order of colonnesEdition,
    // and the loop that reads the values back relies on that matching index.
    for (const auto& col : colonnesEdition) champs << f->ligne(col, col, texteValeur(p.value(col)));
    QPointer<FormulaireHopital> garde(f);
    while (true) {
        const bool ok = co_await attendreConfirmation(f);
        if (!ok || !moi || !garde) break;
        QVariantMap valeurs;
        for (int i = 0; i < colonnesEdition.size(); ++i) valeurs.insert(colonnesEdition.at(i), champs.at(i)->text());
        // The total is the one field that must be a number; the others are stored as typed. The
        // parser's own explanation is appended to the message.
        const nombres::Saisie total = montantSaisi(valeurs.value(QStringLiteral("total_facture")).toString());
        if (!total) {
            message(QStringLiteral("Le total facturé doit être un nombre. ") + total.erreur, BarreMessage::rouge());
            continue;
        }
        // Replaces the typed text with the parsed number, so that the column receives a numeric
        // value.
        valeurs.insert(QStringLiteral("total_facture"), total.valeur);
        try {
            bdd().update(QStringLiteral("patients"), valeurs, QStringLiteral("id = ?"), {p.value(QStringLiteral("id"))});
        } catch (const SqliteErreur& e) {
            message(messageEchecBase(e, QStringLiteral("Le patient n'a pas été modifié.")), BarreMessage::rouge());
            // Skips the reload and the sending, and goes back to waiting on the same form.
            continue;
        } catch (const std::exception& e) {
            journal(QStringLiteral("❌ Patients : ") + QString::fromUtf8(e.what()));
            continue;
        }
        recharger();
        lancerEnvoi(this, this, envois::patients);
        break;
    }
    if (garde) garde->deleteLater();
}

// Marks the patient as deleted and frees his bed after a confirmation. The row stays in the table
// with status "1", which takes it out of rechercher and of the namesake check.
QCoro::Task<> PatientsScreen::supprimer(QVariantMap p)
{
    QPointer<PatientsScreen> moi(this);
    const bool oui = co_await confirmer(this, QStringLiteral("Supprimer le Patient"), QStringLiteral("Voulez-vous vraiment supprimer ce patient ?"),
                                        QStringLiteral("Confirmer"), QStringLiteral("DialogueSupprimerPatient"));
    if (!oui || !moi) co_return;
    // The bed refers to the patient by iu, not by the id used to update his row.
    const QString iu = p.value(QStringLiteral("iu")).toString();
    try {
        // The patient and the bed he occupied are released together.
        bdd().transaction([&](Transaction& t) {
            t.update(QStringLiteral("patients"), {{QStringLiteral("status"), QStringLiteral("1")}}, QStringLiteral("id = ?"),
                     {p.value(QStringLiteral("id"))});
            // A patient without an iu has no key to find a bed with, so the bed update is skipped.
            // Otherwise the bed's fields go back to "no" and 0, and a patient who occupies no bed
            // simply matches no row.
            if (!iu.isEmpty())
                t.update(QStringLiteral("admissionHopital"),
                         {{QStringLiteral("codepatient"), QStringLiteral("no")},
                          {QStringLiteral("nompatient"), QStringLiteral("no")},
                          {QStringLiteral("date_debut"), QStringLiteral("no")},
                          {QStringLiteral("date_sortie"), QStringLiteral("no")},
                          {QStringLiteral("nombrejour"), 0}},
                         QStringLiteral("codepatient = ? AND idm = ? AND id_suc = ?"), {iu, idm(), idsuc()});
        });
    } catch (const SqliteErreur& e) {
        // The transaction failed, so the coroutine stops before any notification or sending.
        // Database errors are shown to the user, while other exceptions go to the log alone.
        message(messageEchecBase(e, QStringLiteral("Le patient n'a pas été supprimé.")), BarreMessage::rouge());
        co_return;
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Patients : ") + QString::fromUtf8(e.what()));
        co_return;
    }
    // Notified after the transaction has ended, so that the sync service is not told of a write
    // that was rolled back. Both tables are named because the deletion touches both.
    AutoSyncService::instance().notifyWrite(QStringLiteral("patients"));
    AutoSyncService::instance().notifyWrite(QStringLiteral("admissionHopital"));
    recharger();
    lancerEnvoi(this, this, envois::patients);
    lancerEnvoi(this, this, envois::admissions);
}

// The dialog does the work and reports whether the patient was admitted. A refusal or a closed
// screen ends here without sending or reloading.
QCoro::Task<> PatientsScreen::hospitaliser(QVariantMap patient)
{
    QPointer<PatientsScreen> moi(this);
    const bool admis = co_await admettreAuLit(this, patient);
    if (!admis || !moi) co_return;
    lancerEnvoi(this, this, envois::patients);
    lancerEnvoi(this, this, envois::admissions);
    // The reload gives the card its new room, which removes the "Hospitaliser" entry once
    // code_chambre is no longer "no".
    recharger();
}

// Same pattern as hospitaliser around the consultation dialog; consultations, patients and
// admissions are sent afterwards.
QCoro::Task<> PatientsScreen::nouvelleConsultation(QVariantMap patient)
{
    QPointer<PatientsScreen> moi(this);
    const bool fait = co_await consulter(this, patient);
    if (!fait || !moi) co_return;
    lancerEnvoi(this, this, envois::consultations);
    lancerEnvoi(this, this, envois::patients);
    lancerEnvoi(this, this, envois::admissions);
    recharger();
}

QCoro::Task<> PatientsScreen::payer(QVariantMap patient)
{
    QPointer<PatientsScreen> moi(this);
    // paiement has already stored the payment and notified the sync service when it returns true.
    // What remains is to send the two tables this register shows or depends on, then to refresh
    // the card so that its payment entry follows the new total.
    const bool paye = co_await paiement(this, patient);
    if (!paye || !moi) co_return;
    lancerEnvoi(this, this, envois::consultations);
    lancerEnvoi(this, this, envois::patients);
    recharger();
}

QStringList PatientsScreen::searchInDatabase(const QString& colonne, const QString& texte)
{
    // A column name cannot be bound as a parameter and is inserted into the SQL text, so a name
    // outside the fixed list is refused before the query is built.
    if (!colonnesCherchables.contains(colonne)) return {};
    QStringList r;
    try {
        // arg replaces both occurrences of %1 with the column. The searched text is bound with %
        // on each side, so it may appear anywhere in the value: "fi" finds "forte fièvre".
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT DISTINCT %1 AS v FROM consultations WHERE idm = ? AND id_suc = ? AND status = '0' "
                                                       "AND %1 LIKE ? LIMIT 20")
                                            .arg(colonne),
                                        {idm(), idsuc(), QStringLiteral("%") + texte + QStringLiteral("%")});
        for (const auto& x : l) r << x.value(QStringLiteral("v")).toString();
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Consultations : ") + QString::fromUtf8(e.what()));
    }
    // After a failed read this is an empty list, so the form merely has no suggestions.
    return r;
}
}
