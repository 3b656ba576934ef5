/*
 * Shows the treasury report's form and turns it into a PDF that can be saved, displayed or shared.
 * The constructor builds the fields and starts loading the account and user choices; each chooser
 * then writes its answer into a read-only field, and for the dates, account and user it is that
 * field's text which filters the report. Generation gathers the rows, writes them to one temporary
 * file and offers the options on it. The coroutines may resume after the screen has been
 * destroyed, so they hold a `QPointer` to it.
 */
#include "tresorerie/rapportcaisse.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/registre_ecrans.h"
#include "components/etat_ecran.h"
#include "components/navigateur.h"
#include "impression/lire_pdf.h"
#include "impression/ui_impression.h"
#include "plateforme/dossiers.h"
#include "services/echec_base.h"
#include "services/storage_permission.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "tresorerie/dialogues_tresorerie.h"
#include "utilisateurs/succursale_picker.h"
#include <QDialog>
#include <QFile>
#include <QFormLayout>
#include <QSaveFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace zolt {

namespace {
// The fields' texts go unchanged into the report's filters, where they are compared as texts.
// Another format, day first for instance, would break the period's bounds.
const QString jourRapport = QStringLiteral("yyyy-MM-dd");

// A read-only field with a button at its right; both open the same chooser.
QLineEdit* champAvecBouton(QWidget* ecran, QFormLayout* form, const QString& nom, const QString& libelle, const QString& icone,
                           std::function<void()> ouvrir)
{
    auto* rang = new QHBoxLayout;
    auto* champ = new QLineEdit(ecran);
    champ->setObjectName(nom);
    champ->setAccessibleName(libelle);
    champ->setReadOnly(true);
    auto* b = boutonOutil(ecran, QStringLiteral("bouton_") + nom, libelle, icone);
    // The screen is the connection's context, so `ouvrir`, which captures it, is not called once
    // the screen is gone.
    QObject::connect(b, &QToolButton::clicked, ecran, ouvrir);
    rang->addWidget(champ, 1);
    rang->addWidget(b);
    form->addRow(libelle, rang);
    return champ;
}
}

RapportCaisseScreen::RapportCaisseScreen(QWidget* parent)
    : EcranModule(QStringLiteral("RapportCaisseScreen"), QStringLiteral("Rapport de Trésorerie"), parent)
{
    if (auto* retourBtn = findChild<QToolButton*>(QStringLiteral("retour"))) {
        // Drops the button's existing connections to this screen; otherwise a click would run them
        // as well as the return to the home page below.
        retourBtn->disconnect(this);
        connect(retourBtn, &QToolButton::clicked, this, [this] { allerAccueilSeul(this); });
    }
    ajouterAction(new Logo(32));
    QVBoxLayout* c = corps();
    // `takeAt` hands the layout item to the caller, who must delete it; on an empty layout it
    // returns null, which delete accepts.
    delete c->takeAt(0);
    auto* form = new QFormLayout;
    form->setHorizontalSpacing(12);
    _champDebut = champAvecBouton(this, form, QStringLiteral("dateDebut"), QStringLiteral("Date de début"), QStringLiteral("calendar_today"),
                                  [this] { _selectDateDebut(); });
    _champFin = champAvecBouton(this, form, QStringLiteral("dateFin"), QStringLiteral("Date de fin"), QStringLiteral("calendar_today"),
                                [this] { _selectDateFin(); });
    _succursale = new QPushButton(this);
    _succursale->setObjectName(QStringLiteral("succursale"));
    // Announced as it shows (the branch chosen), the label as its description.
    _succursale->setAccessibleDescription(QStringLiteral("Succursale"));
    _succursale->setStyleSheet(QStringLiteral("text-align:left;padding:6px;"));
    _succursale->setLayoutDirection(Qt::RightToLeft);
    connect(_succursale, &QPushButton::clicked, this, [this] {
        // The button stays enabled for the other roles, but a click does nothing; they keep the
        // branch from their settings.
        if (_reglages.admin()) _chooseSuccursale();
    });
    form->addRow(QStringLiteral("Succursale"), _succursale);
    _champCompte = champAvecBouton(this, form, QStringLiteral("compte"), QStringLiteral("Compte de Trésorerie"), QStringLiteral("arrow_drop_down"),
                                   [this] { _showPaymentModeModal(); });
    _champCompte->setPlaceholderText(QStringLiteral("Sélectionnez le compte"));
    _champUtilisateur = champAvecBouton(this, form, QStringLiteral("utilisateur"), QStringLiteral("Utilisateur"), QStringLiteral("person"),
                                        [this] { _showUserSelectionDialog(); });
    c->addLayout(form);
    _generer = new QPushButton(QStringLiteral("Générer le Rapport PDF"), this);
    _generer->setObjectName(QStringLiteral("generer"));
    _generer->setAccessibleName(QStringLiteral("Générer le Rapport PDF"));
    _generer->setMinimumHeight(44);
    poserIcone(_generer, QStringLiteral("picture_as_pdf"), Qt::white);
    _generer->setStyleSheet(QStringLiteral("QPushButton{background:#0D47A1;color:white;border-radius:6px;}QPushButton:disabled{background:#90A4AE;}"));
    connect(_generer, &QPushButton::clicked, this, [this] { _generateAndShowPdf(); });
    c->addWidget(_generer);
    c->addStretch(1);

    // Read once for the screen's lifetime, and before `_majSuccursale`, which needs the role, the
    // branch and its name.
    _reglages = rapport_caisse::lireReglages();
    _idSuc = _reglages.idsuc;
    _nomSuc = _reglages.nomSuccursale;
    _majSuccursale();
    // Starts the loading once the constructor has returned and the event loop runs; with `this` as
    // context it is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { _charger(); });
}

// Call it after any change of `_idSuc` or `_nomSuc`. An empty id stands for every branch, whatever
// the name holds.
void RapportCaisseScreen::_majSuccursale()
{
    _succursale->setText(_idSuc.isEmpty() ? QStringLiteral("Toutes les succursales") : _nomSuc);
    poserIcone(_succursale, _reglages.admin() ? QStringLiteral("arrow_drop_down") : QStringLiteral("lock"),
               _reglages.admin() ? QColor() : QColor(0x9e, 0x9e, 0x9e));
}

// The two lists load one after the other under separate handlers, so a failure of the accounts
// does not prevent the users from loading.
QCoro::Task<> RapportCaisseScreen::_charger()
{
    QPointer<RapportCaisseScreen> moi(this);
    try {
        // Received in a local first: writing straight to `_comptes` would touch a destroyed object
        // if the screen had closed during the wait.
        const QStringList comptes = co_await rapport_caisse::comptes(_reglages);
        if (!moi) co_return;
        _comptes = comptes;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement modes paiement: ") + QString::fromUtf8(e.what()));
        if (!moi) co_return;
        // Keeps the chooser usable after a failure, with "Tous" still present as the value that
        // means no account filter.
        _comptes = QStringList{QStringLiteral("Tous"), QStringLiteral("Cash")};
    }
    _champCompte->setText(QStringLiteral("Tous"));
    try {
        const QList<QVariantMap> u = co_await rapport_caisse::utilisateurs(_reglages);
        if (!moi) co_return;
        _utilisateurs = u;
    } catch (const std::exception& e) {
        // The user list stays as it was; the failure goes to the journal and no message is shown.
        journal(QStringLiteral("Erreur chargement utilisateurs: ") + QString::fromUtf8(e.what()));
    }
    // Set even when a load has failed: it says that loading is over, not that it succeeded.
    if (moi) _pret = true;
}

// The start date is accepted whatever the end is; the end gives way. With an end on 2024-03-05,
// choosing 2024-03-10 shows the message and clears the end, so generation refuses to run until
// another is chosen.
void RapportCaisseScreen::choisirDebut(const QDate& jour)
{
    _debut = jour;
    _champDebut->setText(jour.toString(jourRapport));
    if (_fin.isValid() && _fin < _debut) {
        BarreMessage::afficher(this, QStringLiteral("La date de fin ne peut pas être avant la date de début"), BarreMessage::rouge(), 4000);
        _fin = QDate();
        _champFin->clear();
    }
}

// Here the new date is the one refused: the previous end remains and the result is false. The same
// day as the start is accepted and gives a one-day report.
bool RapportCaisseScreen::choisirFin(const QDate& jour)
{
    if (_debut.isValid() && jour < _debut) {
        BarreMessage::afficher(this, QStringLiteral("La date de fin ne peut pas être avant la date de début"), BarreMessage::rouge(), 4000);
        return false;
    }
    _fin = jour;
    _champFin->setText(jour.toString(jourRapport));
    return true;
}

void RapportCaisseScreen::choisirCompte(const QString& compte) { _champCompte->setText(compte); }

// `index` is a position in `_utilisateurs`, not a user's id. The field receives the e-mail, which
// is what the report filters by, while the dialog shows names.
void RapportCaisseScreen::choisirUtilisateur(int index)
{
    const QVariantMap u = _utilisateurs.value(index);
    // An id that is missing or not a number also reads as 0, so the index is tested too: such a
    // user further down the list is not taken for "Tous".
    _champUtilisateur->setText(u.value(QStringLiteral("id")).toInt() == 0 && index == 0 ? QStringLiteral("Tous") : texteOuVide(u.value(QStringLiteral("email"))));
}

QCoro::Task<> RapportCaisseScreen::_selectDateDebut()
{
    QPointer<RapportCaisseScreen> moi(this);
    // Opens on the date already chosen, or on today for the first choice.
    const auto jour = co_await tresorerie::choisirJour(this, _debut.isValid() ? _debut : Horloge::maintenant().date(), QDate(2000, 1, 1), QDate(2101, 1, 1));
    // An empty answer means that no day was chosen, and the field keeps its value.
    if (moi && jour) choisirDebut(*jour);
}

QCoro::Task<> RapportCaisseScreen::_selectDateFin()
{
    QPointer<RapportCaisseScreen> moi(this);
    // With a start chosen, it is also the earliest day the dialog is given; `choisirFin` checks
    // again for callers that do not pass through the dialog.
    const QDate premier = _debut.isValid() ? _debut : QDate(2000, 1, 1);
    const auto jour = co_await tresorerie::choisirJour(this, _fin.isValid() ? _fin : premier, premier, QDate(2101, 1, 1));
    if (moi && jour) choisirFin(*jour);
}

QCoro::Task<> RapportCaisseScreen::_showPaymentModeModal()
{
    QPointer<RapportCaisseScreen> moi(this);
    // Gives -1 when "Tous" is not in the list.
    const int tous = int(_comptes.indexOf(QStringLiteral("Tous")));
    const auto i = co_await tresorerie::choisirDansListe(this, QStringLiteral("dialogueComptes"), QStringLiteral("Sélectionner le compte de trésorerie"),
                                                         _comptes, tous, QStringLiteral("all_inclusive"), QStringLiteral("account_balance_wallet"));
    if (moi && i) choisirCompte(_comptes.value(*i));
}

// The dialog answers with an index, so `noms` must keep one entry per user in the order of
// `_utilisateurs`. Skipping or sorting entries here would select someone else.
QCoro::Task<> RapportCaisseScreen::_showUserSelectionDialog()
{
    QPointer<RapportCaisseScreen> moi(this);
    QStringList noms;
    int tous = -1;
    for (int i = 0; i < _utilisateurs.size(); ++i) {
        const bool premier = _utilisateurs.at(i).value(QStringLiteral("id")).toInt() == 0;
        if (premier && tous < 0) tous = i;
        noms << (premier ? QStringLiteral("Tous les utilisateurs") : texteOuVide(_utilisateurs.at(i).value(QStringLiteral("nom"))));
    }
    const auto i = co_await tresorerie::choisirDansListe(this, QStringLiteral("dialogueUtilisateurs"), QStringLiteral("Sélectionner un utilisateur"), noms, tous);
    if (moi && i) choisirUtilisateur(*i);
}

QCoro::Task<> RapportCaisseScreen::_chooseSuccursale()
{
    QPointer<RapportCaisseScreen> moi(this);
    const auto choix = co_await showSuccursalePicker(this, bdd(), _reglages.idm, _reglages.enLigne);
    // Leaving the picker without a choice keeps the current branch.
    if (!moi || !choix) co_return;
    _idSuc = choix->id;
    _nomSuc = choix->nom;
    _majSuccursale();
}

// The texts are taken by value because they are used after the dialog's wait, when the caller's
// own might be gone.
QCoro::Task<> RapportCaisseScreen::_showPdfOptionsDialog(QString copie, QString periode)
{
    QPointer<RapportCaisseScreen> moi(this);
    // The dialog is a child of the screen and can be destroyed with it while it is awaited, hence
    // the guarded pointer.
    QPointer<QDialog> d = new QDialog(this);
    d->setObjectName(QStringLiteral("dialogueOptionsRapport"));
    d->setWindowTitle(QStringLiteral("Rapport de Trésorerie Généré"));
    auto* l = new QVBoxLayout(d);
    auto* entete = new QLabel(QStringLiteral("Rapport de Trésorerie Généré"), d);
    entete->setObjectName(QStringLiteral("titre"));
    QFont gras = entete->font();
    gras.setBold(true);
    entete->setFont(gras);
    auto* rangTitre = new QHBoxLayout;
    auto* signe = new QLabel(d);
    signe->setPixmap(icone(QStringLiteral("picture_as_pdf"), QColor(0xc6, 0x28, 0x28)).pixmap(28, 28));
    rangTitre->addWidget(signe);
    rangTitre->addWidget(entete, 1);
    l->addLayout(rangTitre);
    l->addWidget(new QLabel(QStringLiteral("Que souhaitez-vous faire avec ce rapport ?"), d));
    auto* rang = new QHBoxLayout;
    const QStringList boutons{QStringLiteral("Sauvegarder"), QStringLiteral("Afficher"), QStringLiteral("Partager"), QStringLiteral("Annuler")};
    for (int i = 0; i < boutons.size(); ++i) {
        auto* b = new QPushButton(boutons.at(i), d);
        b->setObjectName(boutons.at(i));
        b->setAccessibleName(boutons.at(i));
        // The results start at 10 to stay clear of QDialog's own 0 (rejected) and 1 (accepted).
        // Save gives 10, show 11, share 12, cancel 13; cancelling or closing the window matches no
        // branch below.
        connect(b, &QPushButton::clicked, d, [d, i] { d->done(10 + i); });
        rang->addWidget(b);
    }
    l->addLayout(rang);
    const int choix = co_await executerDialogue(d);
    // Deferred to the event loop, so that any of the dialog's own event handling still under way
    // can finish first.
    if (d) d->deleteLater();
    if (!moi) co_return;
    if (choix == 10) {
        _savePdfToAppDirectory(copie);
    } else if (choix == 11) {
        // The reader is created only if a navigator is there to receive it; without one nothing is
        // opened.
        if (auto* nav = navigateurDe(this)) nav->push(new LirePDF(copie));
    } else if (choix == 12) {
        if (const auto erreur = partagerFichier(copie, QStringLiteral("Rapport de trésorerie - ") + periode)) journal(*erreur);
    }
}

// Returns the saved file's path, or an empty text when the permission or the copy fails, after
// showing a message.
QString RapportCaisseScreen::_savePdfToAppDirectory(const QString& copie)
{
    if (!ensureStoragePermission()) {
        BarreMessage::afficher(this, QStringLiteral("Permission de stockage refusée"), BarreMessage::rouge(), 4000);
        return {};
    }
    const QString cible = Dossiers::assurer(Dossiers::norvanta()) + QStringLiteral("/rapport_caisse_") +
                          Horloge::maintenant().toString(QStringLiteral("yyMMdd_HHmmss")) + QStringLiteral(".pdf");
    // A second save within the same second replaces the first.
    QFile::remove(cible);
    // `QFile::copy` does not overwrite an existing file, which is why the target is removed first.
    if (!QFile::copy(copie, cible)) {
        BarreMessage::afficher(this, QStringLiteral("Erreur lors de la sauvegarde: ") + QStringLiteral("copie impossible vers ") + cible, BarreMessage::rouge(), 4000);
        return {};
    }
    // Opens the saved file rather than the temporary one, which the next report replaces.
    if (auto* nav = navigateurDe(this)) nav->push(new LirePDF(cible));
    return cible;
}

// Reads the last report that was completely written. The result is empty before the first one, or
// if the file can no longer be opened.
QByteArray RapportCaisseScreen::dernierPdf() const
{
    QFile f(_cheminPdf);
    return !_cheminPdf.isEmpty() && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QCoro::Task<> RapportCaisseScreen::_generateAndShowPdf()
{
    QPointer<RapportCaisseScreen> moi(this);
    // Every run writes to the same temporary path, so only one may be under way. The flag stays
    // set until the options dialog has closed.
    if (_generation) co_return;
    // Also catches an end date that `choisirDebut` has cleared.
    if (_champDebut->text().isEmpty() || _champFin->text().isEmpty() || _champUtilisateur->text().isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Veuillez sélectionner les dates et un utilisateur"), BarreMessage::neutre(), 4000);
        co_return;
    }
    _generation = true;
    _generer->setEnabled(false);
    _generer->setText(QStringLiteral("Veuillez patienter..."));
    const auto& p = prefs();
    rapport_caisse::Filtres f;
    f.debut = _champDebut->text();
    f.fin = _champFin->text();
    f.utilisateur = _champUtilisateur->text();
    f.compte = _champCompte->text();
    // Only an administrator's choice of branch is used; for the other roles the filter comes from
    // the settings, not from the form.
    f.idSuc = _reglages.admin() ? _idSuc : _reglages.idsuc;
    rapport_caisse::Entete e;
    e.entreprise = p.texte(QStringLiteral("entreprise"), QStringLiteral("Entreprise"));
    e.adresse = p.texte(QStringLiteral("adresse"));
    e.telephone = p.texte(QStringLiteral("telephone"));
    e.debut = f.debut;
    e.fin = f.fin;
    e.compte = f.compte;
    e.succursale = f.idSuc.isEmpty() ? QStringLiteral("Toutes les succursales") : (_reglages.admin() ? _nomSuc : _reglages.nomSuccursale);
    // The document goes to its file page after page: the device's rows are read from the
    // database as the pages come, the server's are held as they arrived.
    const QString copie = Dossiers::temporaire() + QStringLiteral("/rapport_caisse.pdf");
    bool ecrit = false;
    try {
        // Needed before `nomCaissier` and `sourceLocale`, which query the local tables
        // synchronously.
        co_await bdd().database();
        e.caissier = rapport_caisse::nomCaissier(_reglages, f.utilisateur);
        // Declared beside `source`, not inside the branch: online, the source refers to these
        // rows, which must still exist when the document is written.
        rapport_caisse::Donnees d;
        rapport_caisse::SourceLignes source;
        if (_reglages.enLigne) {
            d = co_await rapport_caisse::donnees(_reglages, f);
            // Must come before `sourceDe`, which copies the row count; added later, the opening
            // row would be walked but not counted.
            rapport_caisse::ajouterLigneInitiale(d);
            source = rapport_caisse::sourceDe(d);
        } else {
            source = rapport_caisse::sourceLocale(_reglages, f);
        }
        if (moi) {
            // `QSaveFile` writes beside the target and replaces it only on `commit`. If an
            // exception interrupts the writing, the previous report stays whole and `dernierPdf`
            // still gives it.
            QSaveFile fichier(copie);
            if (!fichier.open(QIODevice::WriteOnly)) throw std::runtime_error(fichier.errorString().toStdString());
            rapport_caisse::ecrireDocument(fichier, e, source);
            if (!fichier.commit()) throw std::runtime_error(fichier.errorString().toStdString());
            _cheminPdf = copie;
            ecrit = true;
        }
    } catch (const SqliteErreur& e) {
        // The more specific handler has to stay ahead of the general one, which would otherwise
        // take any error derived from `std::exception`.
        if (moi) BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le rapport de caisse n'a pas pu être établi.")), BarreMessage::rouge(), 4000);
    } catch (const std::exception& ex) {
        journal(QStringLiteral("Erreur génération rapport: ") + QString::fromUtf8(ex.what()));
        if (moi) BarreMessage::afficher(this, QStringLiteral("Erreur: ") + QString::fromUtf8(ex.what()), BarreMessage::rouge(), 4000);
    }
    // Reached only when the file was committed. The button remains disabled while the dialog is
    // open.
    if (moi && ecrit) co_await _showPdfOptionsDialog(copie, f.debut + QStringLiteral(" - ") + f.fin);
    if (!moi) co_return;
    // Errors caught above also come through here, so the form can be used again after a failure.
    _generation = false;
    _generer->setEnabled(true);
    _generer->setText(QStringLiteral("Générer le Rapport PDF"));
}
}
