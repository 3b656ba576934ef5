/*
 * Shows the screen that follows a payment and turns the current invoice into a printed, saved or
 * shared PDF. The constructor builds the widgets, reads the preferences and, unless internet_only
 * is "oui", starts the day's pushes; the options dialog opens by itself at the first show. The
 * actions are coroutines that load the invoice data, render it and pass the bytes on. They can
 * resume after the screen is gone, so they test a QPointer before touching it. Two separate states
 * drive the display: _occupe counts pushes for the veil, _envoi marks a running document action.
 */
#include "factures/imprimer_screen.h"
#include "components/barre_message.h"
#include "components/registre_ecrans.h"
#include "components/etat_ecran.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "factures/documents_facture.h"
#include "factures/envois_jour.h"
#include "factures/ui_factures.h"
#include "impression/impression_routee.h"
#include "impression/lire_pdf.h"
#include "impression/ui_impression.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/sector_terms.h"
#include "services/service_locator.h"
#include "services/storage_permission.h"
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// One print builds its document once: every layout request of the same print gets the bytes
// of the first build.
struct DocumentUnique {
    // Must not rely on the screen, since a print can still call it after the screen is destroyed.
    std::function<QCoro::Task<QByteArray>()> construire;
    // No value means not built yet; an empty byte array is a value and counts as built.
    std::optional<QByteArray> octets;
};

// Takes the shared pointer by value, so the coroutine frame owns a share of the document while the
// build is suspended. When construire throws, octets stays unset: the exception reaches the caller
// and a later request tries the build again.
QCoro::Task<QByteArray> construireUneFois(std::shared_ptr<DocumentUnique> d)
{
    if (!d->octets) d->octets = co_await d->construire();
    co_return *d->octets;
}

// The frame keeps envois alive until tout() has ended. If tout() never suspends, fin runs within
// this call, so the caller must be ready for it at once.
QCoro::Task<> lancerEnvois(std::shared_ptr<EnvoisJour> envois, std::function<void()> fin)
{
    co_await envois->tout();
    fin();
}
}

// The order matters at the end: loadLogo() and getSecteur() write to widgets, so they run once all
// of them exist, the veil included.
ImprimerScreen::ImprimerScreen(QWidget* parent) : QWidget(parent), _db(ServiceLocator().databaseService())
{
    setObjectName(QStringLiteral("ImprimerScreen"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    auto* barre = new BarreEcran(QStringLiteral("Imprimer ou Envoyer"), this);
    auto* fleche = flecheRetour(barre, QStringLiteral("Tableau de bord"), QStringLiteral("boutonTableauDeBord"));
    _sousTitre = titreSurDeuxLignes(barre, QString(), true);
    racine->addWidget(barre);
    connect(fleche, &QToolButton::clicked, this, &ImprimerScreen::versTableauDeBord);

    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(24, 24, 24, 24);
    corps->addStretch(1);
    _image = new QLabel(this);
    _image->setObjectName(QStringLiteral("logoFacture"));
    _image->setAlignment(Qt::AlignCenter);
    _image->setFixedSize(70, 70);
    _image->setAccessibleName(QStringLiteral("Logo"));
    corps->addWidget(_image, 0, Qt::AlignHCenter);
    auto* pret = new QLabel(QStringLiteral("La facture (recu) est pret.e\nImprimer, envoyer, partager, sauvegarder"), this);
    pret->setObjectName(QStringLiteral("texteFacturePrete"));
    pret->setAlignment(Qt::AlignCenter);
    pret->setWordWrap(true);
    corps->addWidget(pret);
    corps->addStretch(1);

    const auto grand = [this](const QString& t, const QString& nom) {
        auto* b = bouton(t, this, nom);
        b->setMinimumHeight(50);
        return b;
    };
    _imprimer = grand(QStringLiteral("Imprimer"), QStringLiteral("boutonImprimer"));
    _envoyer = grand(QStringLiteral("Envoyer"), QStringLiteral("boutonEnvoyer"));
    _retour = grand(QStringLiteral("Retour"), QStringLiteral("boutonRetourSecteur"));
    _progresEnvoi = new QProgressBar(_envoyer);
    // An empty range makes Qt draw a moving busy bar instead of a percentage, as the actions
    // report no progress.
    _progresEnvoi->setRange(0, 0);
    _progresEnvoi->setTextVisible(false);
    _progresEnvoi->setAccessibleName(QStringLiteral("Envoi en cours"));
    _progresEnvoi->hide();
    // The bar sits inside the button, where its label is drawn; rafraichir() blanks the text
    // whenever it shows the bar, so the two do not overlap.
    auto* dansEnvoyer = new QHBoxLayout(_envoyer);
    dansEnvoyer->setContentsMargins(40, 18, 40, 18);
    dansEnvoyer->addWidget(_progresEnvoi);
    for (auto* b : {_imprimer, _envoyer, _retour}) {
        corps->addWidget(b);
        corps->addSpacing(8);
    }
    racine->addLayout(corps, 1);
    connect(_imprimer, &QPushButton::clicked, this, &ImprimerScreen::_showPrintDialog);
    // The returned Task is dropped: a QCoro task starts at once and runs on without its handle.
    // Nobody awaits it here, so _sharePdf() has to report its failures itself.
    connect(_envoyer, &QPushButton::clicked, this, [this] { _sharePdf(); });
    connect(_retour, &QPushButton::clicked, this, &ImprimerScreen::retour);

    // The busy veil over the whole screen while the day's rows are sent.
    _voile = voileOccupe(this, QStringLiteral("Synchronisation en cours"));

    loadLogo();
    // A terminal with a built-in printer would print here; this platform has none.
    getSecteur();
    // Offline, getSecteur() can return while the pushes are still running, before anything has
    // drawn the subtitle; this call shows the client and invoice without waiting for them.
    rafraichir();
}

void ImprimerScreen::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Ahead of the early return, so that the veil matches the current state each time the screen
    // is shown again.
    montrerVoile(_voile, occupe());
    if (_dialogueMontre) return;
    // Set before the timer is posted, so a second show event cannot queue a second dialog.
    _dialogueMontre = true;
    QPointer<ImprimerScreen> moi = this;
    // A zero timer fires on a later pass of the event loop, once this show event has been handled,
    // so the dialog opens over a screen that is already up.
    QTimer::singleShot(0, this, [moi] {
        if (moi) moi->_showPrintDialog();
    });
}

// When several files fit, the name order decides: with logo.jpg and logo.png present, logo.jpg is
// returned. A missing folder or no match gives an empty array, while a matching file that cannot
// be opened throws without the next one being tried.
QByteArray ImprimerScreen::lireLogo()
{
    const QDir dossier(Dossiers::donnees() + QStringLiteral("/img"));
    if (!dossier.exists()) return {};
    for (const QFileInfo& f : dossier.entryInfoList(QDir::Files, QDir::Name)) {
        const QString nom = f.fileName().toLower();
        if (nom != QLatin1String("logo.png") && nom != QLatin1String("logo.jpg") && nom != QLatin1String("logo.jpeg")) continue;
        QFile fichier(f.absoluteFilePath());
        if (!fichier.open(QIODevice::ReadOnly)) throw std::runtime_error(fichier.errorString().toStdString());
        return fichier.readAll();
    }
    return {};
}

// Empty or undecodable bytes give a null QImage rather than an exception, so they end in the grey
// icon just as a read error does. _logo keeps its full size for the documents; only the pixmap on
// screen is scaled.
void ImprimerScreen::loadLogo()
{
    try {
        _logo = QImage::fromData(lireLogo());
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur loadLogo: ") + QString::fromUtf8(e.what()));
        _logo = {};
    }
    if (!_logo.isNull()) {
        // The ratio is kept within the square: a 200 x 100 logo is drawn 70 x 35 and centred by
        // the label.
        _image->setPixmap(QPixmap::fromImage(_logo.scaled(70, 70, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    } else {
        QIcon icone = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
        QImage gris = icone.pixmap(70, 70).toImage().convertToFormat(QImage::Format_Grayscale8);
        _image->setPixmap(QPixmap::fromImage(gris));
    }
}

void ImprimerScreen::getSecteur()
{
    auto& p = prefs();
    _secteur = p.texte(QStringLiteral("secteur"));
    _facture = p.texte(QStringLiteral("facture"));
    _client = p.texte(QStringLiteral("client"));
    _reseauLocal = p.texte(QStringLiteral("reseau_local"));
    _enLigne = p.texte(QStringLiteral("internet_only"), QStringLiteral("non"));
    if (_enLigne == QLatin1String("oui")) {
        // Every write already went to the server: nothing to push, nothing to wait for.
        _occupe = 0;
        _envoisTermines = true;
        rafraichir();
        return;
    }
    QPointer<ImprimerScreen> moi = this;
    EnvoisJour::Rappels rappels;
    // The pushes may call back after the screen is gone, so both callbacks test moi before using
    // it.
    rappels.occupe = [moi](bool o) {
        if (moi && ecranToujoursAffiche(moi)) moi->setOccupe(o);
    };
    rappels.message = [moi](const QString& m) {
        if (moi && ecranToujoursAffiche(moi)) moi->message(m, BarreMessage::neutre(), 4000);
    };
    // The pushes outlive the screen: they finish even when the user leaves.
    auto envois = std::make_shared<EnvoisJour>(_db, rappels);
    // Reset before the launch, not after: the member starts at 1, and the pushes may already call
    // setOccupe() inside lancerEnvois(), whose count a later reset would erase.
    _occupe = 0;
    lancerEnvois(envois, [moi] {
        if (!moi) return;
        moi->_envoisTermines = true;
        // Forced to 0 rather than counted down: an end signalled while the screen was not
        // displayed is dropped by the callback above, and the remainder would keep the veil up.
        moi->_occupe = 0;
        moi->rafraichir();
    });
}

// Counts overlapping work: from 0, two starts give 2, the first end gives 1 and keeps the veil,
// the second gives 0 and lifts it. Without the floor, an end with no counted start would give -1,
// and the next start would only reach 0 and show no veil.
void ImprimerScreen::setOccupe(bool o)
{
    _occupe = std::max(0, _occupe + (o ? 1 : -1));
    rafraichir();
}

// Printing and saving go through here as well as sharing: Envoyer is disabled and shows its bar
// during each of them.
void ImprimerScreen::setEnvoi(bool e)
{
    _envoi = e;
    rafraichir();
}

// Derives the whole display from the members, so it can be called after any change and as often as
// needed, provided the widgets exist.
void ImprimerScreen::rafraichir()
{
    _sousTitre->setText(_client + QStringLiteral(" - ") + _facture);
    montrerVoile(_voile, occupe());
    _envoyer->setEnabled(!_envoi);
    _envoyer->setText(_envoi ? QString() : QStringLiteral("Envoyer"));
    _progresEnvoi->setVisible(_envoi);
}

// Drops the text when the screen is no longer displayed. The exceptions caught by the print, save
// and share actions are written to the journal first, so they are not lost with it.
void ImprimerScreen::message(const QString& texte, const QColor& fond, int ms)
{
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, texte, fond, ms);
}

void ImprimerScreen::_showPrintDialog()
{
    // The QPointer goes null when the dialog is destroyed, so this refuses a second dialog only
    // while the first still exists.
    if (_dialogue) return;
    auto* d = new QDialog(this);
    _dialogue = d;
    d->setObjectName(QStringLiteral("dialogueOptionsFacture"));
    d->setWindowTitle(QStringLiteral("Options de Facture"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Options de Facture"), d);
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    titre->setFont(f);
    v->addWidget(titre);
    v->addWidget(new QLabel(QStringLiteral("Choisissez une action pour la facture :"), d));
    const auto action = [&](const QString& t, QStyle::StandardPixmap icone, const QString& nom, std::function<void()> effet) {
        auto* b = bouton(t, d, nom);
        b->setIcon(style()->standardIcon(icone));
        b->setMinimumHeight(40);
        v->addWidget(b);
        QPointer<ImprimerScreen> moi = this;
        // With WA_DeleteOnClose, close() defers the deletion, so the captures stay valid for the
        // effect that follows. The effect holds a bare this, hence the test of moi before it runs.
        connect(b, &QPushButton::clicked, d, [d, moi, effet] {
            d->close();
            if (moi) effet();
        });
    };
    action(QStringLiteral("Impression Thermique"), QStyle::SP_FileDialogDetailedView, QStringLiteral("actionThermique"), [this] { _printThermal(); });
    action(QStringLiteral("Impression A4"), QStyle::SP_FileIcon, QStringLiteral("actionA4"), [this] { _printA4(); });
    action(QStringLiteral("Sauvegarder"), QStyle::SP_DialogSaveButton, QStringLiteral("actionSauvegarder"), [this] { _savePdf(); });
    auto* annuler = bouton(QStringLiteral("Annuler"), d, QStringLiteral("actionAnnuler"));
    annuler->setFlat(true);
    v->addWidget(annuler);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    d->setModal(true);
    // Unlike exec(), open() returns at once and runs no nested event loop.
    d->open();
}

// Gives nothing when idm or facture is empty or when reading them throws, so that a print goes
// ahead without a ticket instead of failing here.
std::optional<TicketAProteger> ImprimerScreen::_ticketAProteger()
{
    try {
        auto& p = prefs();
        const QString idm = p.texte(QStringLiteral("idm")), facture = p.texte(QStringLiteral("facture"));
        if (idm.isEmpty() || facture.isEmpty()) return std::nullopt;
        return TicketAProteger{idm, facture, p.texte(QStringLiteral("client")),
                               Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm"))};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Uses the mode and logo read when the screen was built, not a later value of the preference.
QCoro::Task<QByteArray> ImprimerScreen::_generatePdf10()
{
    const bool enLigne = _enLigne == QLatin1String("oui");
    const DonneesFacture d = co_await chargerDonneesFacture(_db, enLigne, _logo);
    co_return genererRecuRouleau(d);
}

QCoro::Task<QByteArray> ImprimerScreen::_generatePdfA4()
{
    const bool enLigne = _enLigne == QLatin1String("oui");
    const DonneesFacture d = co_await chargerDonneesFacture(_db, enLigne, _logo);
    co_return genererFactureA4(d);
}

QCoro::Task<> ImprimerScreen::_printThermal() { return imprimer(true); }
QCoro::Task<> ImprimerScreen::_printA4() { return imprimer(false); }

// Common path of both prints: rouleau picks the renderer, the usage passed to the print layer and
// the error text.
QCoro::Task<> ImprimerScreen::imprimer(bool rouleau)
{
    QPointer<ImprimerScreen> moi = this;
    setEnvoi(true);
    OptionsImpression options;
    options.proteger = _ticketAProteger();
    // The document is built from copies, so that a print outlives the screen.
    auto doc = std::make_shared<DocumentUnique>();
    // Points to the service given by the locator, not to a part of the screen, so the build does
    // not need the screen to reach it.
    DatabaseService* db = &_db;
    const bool enLigne = _enLigne == QLatin1String("oui");
    const QImage logo = _logo;
    doc->construire = [db, enLigne, logo, rouleau]() -> QCoro::Task<QByteArray> {
        // The coroutine is an inner lambda without captures because captures live in the lambda
        // object, which may be gone when the coroutine resumes, whereas parameters are copied into
        // its frame.
        return [](DatabaseService* db, bool enLigne, QImage logo, bool rouleau) -> QCoro::Task<QByteArray> {
            const DonneesFacture d = co_await chargerDonneesFacture(*db, enLigne, logo);
            co_return rouleau ? genererRecuRouleau(d) : genererFactureA4(d);
        }(db, enLigne, logo, rouleau);
    };
    const ConstructeurPdf constructeur = [doc](FormatPdf) { return construireUneFois(doc); };
    const UsageImpression usage = rouleau ? UsageImpression::recu : UsageImpression::document;
    QString erreur;
    try {
        // From this suspension on, only moi and local variables are used.
        co_await ImpressionRoutee::layoutPdf(constructeur, usage, options);
    } catch (const SqliteErreur& e) {
        // A database failure gets the wording of messageEchecBase(); another std::exception is
        // shown with its own text.
        erreur = messageEchecBase(e, QStringLiteral("La facture n'a pas pu être imprimée."));
    } catch (const std::exception& e) {
        erreur = (rouleau ? QStringLiteral("Erreur impression thermique: ") : QStringLiteral("Erreur impression A4: ")) + QString::fromUtf8(e.what());
    }
    if (!erreur.isEmpty()) {
        // Logged before moi is tested, so the failure leaves a trace even when the screen is gone.
        journal(erreur);
        if (moi) moi->message(erreur, BarreMessage::rouge(), 4000);
    }
    if (moi && ecranToujoursAffiche(moi)) moi->setEnvoi(false);
}

QCoro::Task<> ImprimerScreen::_savePdf()
{
    QPointer<ImprimerScreen> moi = this;
    setEnvoi(true);
    QString erreur;
    try {
        // Read before the wait, so the file name does not follow a change of the preference made
        // while the PDF is built.
        const QString facture = prefs().texte(QStringLiteral("facture"));
        const QByteArray pdf = co_await _generatePdfA4();
        // A refusal is no exception here: erreur stays empty, so it is shown but not logged.
        if (!ensureStoragePermission()) {
            if (moi) moi->message(QStringLiteral("Permission de stockage refusee"), BarreMessage::rouge(), 4000);
        } else {
            const QString dossier = Dossiers::documents() + QStringLiteral("/Norvanta");
            // mkpath() also returns true when the folder already exists, so only a real failure
            // throws.
            if (!QDir().mkpath(dossier)) throw std::runtime_error(QStringLiteral("dossier %1 impossible à créer").arg(dossier).toStdString());
            // The name holds no time, so saving the same invoice again targets the same path.
            const QString nom = QStringLiteral("fac_") + nomFichierSur(facture) + QStringLiteral(".pdf");
            const QString chemin = dossier + QLatin1Char('/') + nom;
            ecrireFichier(chemin, pdf);
            if (moi) moi->message(QStringLiteral("Facture sauvegardee: ") + nom, BarreMessage::vert(), 3000);
            if (moi && ecranToujoursAffiche(moi)) {
                if (auto* n = navigateurDe(moi)) n->push(new LirePDF(chemin));
                moi->message(QStringLiteral("Facture sauvegardee avec succes"), BarreMessage::vert(), 4000);
            }
        }
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("La facture n'a pas été sauvegardée."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur lors de la sauvegarde: ") + QString::fromUtf8(e.what());
    }
    if (!erreur.isEmpty()) {
        journal(erreur);
        if (moi) moi->message(erreur, BarreMessage::rouge(), 4000);
    }
    if (moi && ecranToujoursAffiche(moi)) moi->setEnvoi(false);
}

QCoro::Task<> ImprimerScreen::_sharePdf()
{
    QPointer<ImprimerScreen> moi = this;
    const QString entreprise = prefs().texte(QStringLiteral("entreprise"));
    setEnvoi(true);
    QString erreur;
    try {
        const QByteArray pdf = co_await _generatePdfA4();
        // A fixed name: each share writes to the same temporary path instead of adding a file.
        const QString chemin = Dossiers::temporaire() + QStringLiteral("/facture_a4.pdf");
        ecrireFichier(chemin, pdf);
        // The call reports failure by its return value; throwing it sends it through the same
        // handling as the other errors.
        if (const auto e = partagerFichier(chemin, QStringLiteral("Voici votre facture de ") + entreprise, QStringLiteral("Facture - ") + entreprise))
            throw std::runtime_error(e->toStdString());
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("La facture n'a pas pu être partagée."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur lors du partage: ") + QString::fromUtf8(e.what());
    }
    if (!erreur.isEmpty()) {
        journal(erreur);
        if (moi) moi->message(erreur, BarreMessage::rouge(), 4000);
    }
    if (moi && ecranToujoursAffiche(moi)) moi->setEnvoi(false);
}

// The tests run in order and the first match wins: "HOTEL" fails the first list and gives
// BiensLocationScreen. A sector that no test accepts gets VentesScreen.
QString ImprimerScreen::ecranRetourPour(const QString& s)
{
    if (secteurParmi(s, {"RESTAURANT", "SALON DE COIFFURE MIXTE"})) return QStringLiteral("RestaurantManagementScreen");
    if (secteurParmi(s, {"HOTEL", "APPARTEMENTS", "LOCATION DES BIENS", "SALLE DE JEUX", "CYBERCAFE ET BUREAUTIQUE"}))
        return QStringLiteral("BiensLocationScreen");
    if (isEcoleSector(s)) return QStringLiteral("ApprenantsScreen");
    if (secteurParmi(s, {"CABINET MEDICAL", "HOPITAL", "CLINIQUE", "CENTRE DE SANTE"})) return QStringLiteral("PatientsScreen");
    return QStringLiteral("VentesScreen");
}

void ImprimerScreen::retour()
{
    // Reads the preference again rather than _secteur, so a sector changed since the screen opened
    // is followed.
    const QString nom = ecranRetourPour(prefs().texte(QStringLiteral("secteur")));
    QWidget* ecran = creerEcranDisponible(nom);
    if (!ecran) {
        // The sector's screen is not part of this build yet: the dashboard stands in for it.
        journal(QStringLiteral("⚠️ [ImprimerScreen] écran %1 indisponible, retour au tableau de bord").arg(nom));
        ecran = nouvelAccueil();
    }
    if (!ecran) return;
    // The new screen has no owner until the navigator takes it, so it is deleted here when there
    // is none.
    if (auto* n = navigateurDe(this)) n->pushAndRemoveAll(ecran);
    else delete ecran;
}

void ImprimerScreen::versTableauDeBord()
{
    allerAccueil(this);
}
}
