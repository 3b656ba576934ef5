/*
 * Reprints a past invoice as a duplicate: it loads the lines of the invoice given to the
 * constructor, then prints, saves, shares or displays them. _initialize() fills _d from the server
 * or the local tables and sets _pret, which enables the print button. From then on the actions
 * chosen in the options dialog render _d without loading again. The veil covers the screen while
 * _pret is unset or _occupe is set; the dialog raises _occupe before starting an action, and
 * finAction() clears it at the end.
 */
#include "factures/imprimer_ventes_encore_screen.h"
#include "components/barre_message.h"
#include "components/registre_ecrans.h"
#include "components/etat_ecran.h"
#include "components/navigateur.h"
#include "factures/ui_factures.h"
#include "impression/impression_routee.h"
#include "impression/lire_pdf.h"
#include "impression/ui_impression.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/service_locator.h"
#include "services/storage_permission.h"
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

// Starts _initialize() last: a QCoro task runs at once up to its first suspension, and it may
// already call message() and rafraichir(), which need the button and the veil.
ImprimerVentesEncoreScreen::ImprimerVentesEncoreScreen(QString facture, QString date, QString client, QWidget* parent)
    : QWidget(parent), _db(ServiceLocator().databaseService())
{
    _d.facture = std::move(facture);
    _d.date = std::move(date);
    _d.client = std::move(client);
    setObjectName(QStringLiteral("ImprimerVentesEncoreScreen"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* barre = new BarreEcran(QStringLiteral("Réimprimer"), this);
    auto* fleche = flecheRetour(barre, QStringLiteral("Historique des ventes"), QStringLiteral("boutonHistorique"));
    titreSurDeuxLignes(barre, _d.client + QStringLiteral(" - ") + _d.facture, true);
    racine->addWidget(barre);
    connect(fleche, &QToolButton::clicked, this, [this] {
        // The navigator is looked up before the history screen is created, so no screen is built
        // without someone to take it. When that screen is not available, popping returns to the
        // one below.
        auto* n = navigateurDe(this);
        if (!n) return;
        if (QWidget* h = creerEcranDisponible(QStringLiteral("HistoriqueVentes"))) n->replace(h);
        else n->pop();
    });

    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(24, 24, 24, 24);
    corps->addStretch(1);
    auto* icone = new QLabel(this);
    icone->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(64, 64));
    icone->setAlignment(Qt::AlignCenter);
    corps->addWidget(icone);
    auto* texte = new QLabel(QStringLiteral("La facture (reçu) duplicata est prête\nImprimer, envoyer, partager, sauvegarder"), this);
    texte->setAlignment(Qt::AlignCenter);
    texte->setObjectName(QStringLiteral("texteDuplicata"));
    corps->addWidget(texte);
    auto* badge = new QLabel(QStringLiteral("DUPLICATA"), this);
    badge->setObjectName(QStringLiteral("badgeDuplicata"));
    badge->setStyleSheet(QStringLiteral("color: white; background: #c62828; border-radius: 4px; padding: 4px 10px; font-weight: bold;"));
    corps->addWidget(badge, 0, Qt::AlignHCenter);
    corps->addStretch(1);
    _imprimer = bouton(QStringLiteral("Imprimer"), this, QStringLiteral("boutonImprimer"));
    _imprimer->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    _imprimer->setMinimumHeight(50);
    auto* retour = bouton(QStringLiteral("Retour"), this, QStringLiteral("boutonRetourVentes"));
    retour->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    retour->setMinimumHeight(50);
    corps->addWidget(_imprimer);
    corps->addSpacing(8);
    corps->addWidget(retour);
    racine->addLayout(corps, 1);
    connect(_imprimer, &QPushButton::clicked, this, &ImprimerVentesEncoreScreen::_showPrintOptionsDialog);
    connect(retour, &QPushButton::clicked, this, [this] {
        QWidget* e = creerEcranDisponible(QStringLiteral("VentesScreen"));
        // The dashboard stands in when the sales screen is not available.
        if (!e) e = nouvelAccueil();
        // The stack is emptied, this screen included. Without a navigator nothing would own the
        // new screen, so it is deleted.
        if (auto* n = navigateurDe(this)) n->pushAndRemoveAll(e);
        else delete e;
    });

    _voile = voileOccupe(this, QStringLiteral("Chargement"));
    rafraichir();
    _initialize();
}

// The two flags stay separate because they end differently: _pret remains true once the lines are
// loaded, while _occupe rises and falls with each action. The button depends on _pret alone.
void ImprimerVentesEncoreScreen::rafraichir()
{
    _imprimer->setEnabled(_pret);
    montrerVoile(_voile, _occupe || !_pret);
}

void ImprimerVentesEncoreScreen::message(const QString& texte, const QColor& fond, int ms)
{
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, texte, fond, ms);
}

// Loads once per screen. A failure does not stop it: the error is shown, lignes stays empty, and
// the totals are still computed on that empty list so that the screen becomes usable.
QCoro::Task<> ImprimerVentesEncoreScreen::_initialize()
{
    QPointer<ImprimerVentesEncoreScreen> moi = this;
    auto& p = prefs();
    _d.secteur = p.texte(QStringLiteral("secteur"));
    const QString enLigne = p.texte(QStringLiteral("internet_only"), QStringLiteral("non"));
    const QString convertir = p.texte(QStringLiteral("convertir_enfc"), QStringLiteral("non"));
    _d.taux = nombres::lireTaux(p.texte(QStringLiteral("taux"), QStringLiteral("0")));
    // Copied into locals, so the loading calls below work on the coroutine's own values and not on
    // members of the screen.
    const QString facture = _d.facture, idm = p.texte(QStringLiteral("idm")), idSuc = p.texte(QStringLiteral("idsuc"));
    QList<QVariantMap> lignes;
    QString erreur;
    try {
        if (enLigne == QLatin1String("oui")) {
            lignes = co_await DuplicataFacture::lignesEnLigne(facture, idm, idSuc);
        } else {
            // The local tables are read only after init() has completed; the server path does not
            // touch the database.
            co_await _db.init();
            lignes = DuplicataFacture::lignesLocales(_db, facture, idm);
        }
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Les lignes de la facture n'ont pas pu être chargées."));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur _loadProduitsOnline: ") + QString::fromUtf8(e.what()));
        erreur = QStringLiteral("Erreur de chargement: ") + QString::fromUtf8(e.what());
    }
    // The user may have left during the wait; everything below uses members.
    if (!moi) co_return;
    // Left empty but usable: the user sees why and can leave.
    if (!erreur.isEmpty()) message(erreur, BarreMessage::rouge());
    _d.lignes = lignes;
    // Comes after secteur, taux and lignes are in place, and before _pret lets an action render
    // _d.
    _d.calculer(convertir);
    _pret = true;
    rafraichir();
}

void ImprimerVentesEncoreScreen::_showPrintOptionsDialog()
{
    // One options dialog at a time; the pointer clears itself when the closed dialog is deleted.
    if (_dialogue) return;
    auto* d = new QDialog(this);
    _dialogue = d;
    d->setObjectName(QStringLiteral("dialogueOptionsDuplicata"));
    d->setWindowTitle(QStringLiteral("Options de Facture"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    v->addWidget(new QLabel(QStringLiteral("Choisissez une action pour la facture (duplicata) :"), d));
    QPointer<ImprimerVentesEncoreScreen> moi = this;
    // Builds one button per action. delai is in milliseconds and lets the event loop run before
    // the action starts.
    const auto action = [&](const QString& t, QStyle::StandardPixmap icone, const QString& nom, int delai, std::function<QCoro::Task<>()> effet) {
        auto* b = bouton(t, d, nom);
        b->setIcon(style()->standardIcon(icone));
        b->setMinimumHeight(40);
        v->addWidget(b);
        connect(b, &QPushButton::clicked, d, [d, moi, delai, effet] {
            d->close();
            if (!moi) return;
            // Raised before the timer, so the veil is already requested when the action begins.
            // Every effect passed here must therefore end in finAction(), or the veil would stay
            // up.
            moi->_occupe = true;
            moi->rafraichir();
            // Saving and sharing render and write without suspending, which blocks the interface;
            // going through the timer lets the dialog close and the veil be painted first. With
            // moi as context, the timer does not fire once the screen is destroyed, which protects
            // the bare this held by the effects.
            QTimer::singleShot(delai, moi, [effet] { effet(); });
        });
    };
    action(QStringLiteral("Impression Thermique"), QStyle::SP_FileDialogDetailedView, QStringLiteral("actionThermique"), 0,
           [this] { return imprimerRouleau(); });
    action(QStringLiteral("Format A4"), QStyle::SP_FileIcon, QStringLiteral("actionA4"), 0, [this] { return _generateAndShowPdfA4(); });
    action(QStringLiteral("Sauvegarder"), QStyle::SP_DialogSaveButton, QStringLiteral("actionSauvegarder"), 100, [this] { return _savePdf(); });
    action(QStringLiteral("Partager"), QStyle::SP_DialogYesButton, QStringLiteral("actionPartager"), 100, [this] { return _sharePdf(); });
    action(QStringLiteral("Afficher"), QStyle::SP_FileDialogContentsView, QStringLiteral("actionAfficher"), 100, [this] { return _showPdfViewer(); });
    auto* annuler = bouton(QStringLiteral("Annuler"), d, QStringLiteral("actionAnnuler"));
    annuler->setFlat(true);
    v->addWidget(annuler);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    d->setModal(true);
    d->open();
}

// Each action calls this last, on success and on a caught error alike, but only after checking
// that the screen still exists.
void ImprimerVentesEncoreScreen::finAction()
{
    _occupe = false;
    rafraichir();
}

// Renders the roll format on demand: nothing is built until the print layer asks for the bytes.
QCoro::Task<> ImprimerVentesEncoreScreen::imprimerRouleau()
{
    QPointer<ImprimerVentesEncoreScreen> moi = this;
    // Built once per print from a copy, so the print outlives the screen.
    auto octets = std::make_shared<std::optional<QByteArray>>();
    const DuplicataFacture d = _d;
    const ConstructeurPdf constructeur = [octets, d](FormatPdf) -> QCoro::Task<QByteArray> {
        // There is no suspension between the test and the assignment, so the bytes are built only
        // once however many layouts are requested. If rendering throws, the value stays unset and
        // the next request tries again.
        if (!*octets) *octets = duplicataRouleau(d);
        // The bytes are passed as a parameter, so they are held in the coroutine's own frame and
        // do not depend on the lambda or on octets.
        return [](QByteArray b) -> QCoro::Task<QByteArray> { co_return b; }(**octets);
    };
    QString erreur;
    try {
        co_await ImpressionRoutee::layoutPdf(constructeur, UsageImpression::recu);
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) message(QStringLiteral("Impression impossible : ") + erreur, BarreMessage::rouge());
    finAction();
}

QCoro::Task<> ImprimerVentesEncoreScreen::_generateAndShowPdfA4()
{
    QPointer<ImprimerVentesEncoreScreen> moi = this;
    // The dialog has already raised the flag; setting it here also covers a call that does not
    // come from the dialog.
    _occupe = true;
    rafraichir();
    QString erreur;
    try {
        // Unlike the roll receipt, the A4 bytes are built before the print layer is called. Doing
        // it inside the try turns a rendering error into the same message as a printing error.
        const ConstructeurPdf constructeur = constructeurFixe(_generatePdfA4());
        co_await ImpressionRoutee::layoutPdf(constructeur, UsageImpression::document);
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) message(QStringLiteral("Impression impossible : ") + erreur, BarreMessage::rouge());
    finAction();
}

QCoro::Task<> ImprimerVentesEncoreScreen::_showPdfViewer()
{
    QPointer<ImprimerVentesEncoreScreen> moi = this;
    QString erreur;
    try {
        const ConstructeurPdf constructeur = constructeurFixe(_generatePdfA4());
        const QString nom = QStringLiteral("Duplicata ") + _d.facture;
        // The veil stays until this wait ends, since finAction() comes after it.
        co_await DialogueImpression::ouvrir(nom, FormatPdf::a4(), constructeur);
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur lors de l'affichage: ") + QString::fromUtf8(e.what());
    }
    // Written before the test of moi, so an error is kept even when the viewer outlasts the
    // screen.
    if (!erreur.isEmpty()) journal(erreur);
    if (!moi) co_return;
    if (!erreur.isEmpty()) message(erreur, BarreMessage::rouge());
    finAction();
}

QCoro::Task<> ImprimerVentesEncoreScreen::_sharePdf()
{
    QPointer<ImprimerVentesEncoreScreen> moi = this;
    QString erreur;
    try {
        // The time in milliseconds keeps successive shares of one invoice in separate files, so a
        // new share does not touch a file handed over earlier.
        const QString chemin = Dossiers::temporaire() + QStringLiteral("/facture_") + nomFichierSur(_d.facture) + QLatin1Char('_') +
                               QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".pdf");
        ecrireFichier(chemin, _generatePdfA4());
        // A returned error is thrown, so it is logged and shown like a failure to write the file.
        if (const auto e = partagerFichier(chemin,
                                           QStringLiteral("Facture ") + _d.facture + QStringLiteral(" du ") + _d.date + QStringLiteral("\nClient: ") + _d.client,
                                           QStringLiteral("Facture ") + _d.facture + QStringLiteral(" - Duplicata")))
            throw std::runtime_error(e->toStdString());
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur lors du partage: ") + QString::fromUtf8(e.what());
    }
    if (!erreur.isEmpty()) journal(erreur);
    if (!moi) co_return;
    if (!erreur.isEmpty()) message(erreur, BarreMessage::rouge());
    finAction();
    // Nothing is awaited in this method: co_return is what makes it a coroutine, and the whole
    // body runs within the call.
    co_return;
}

QCoro::Task<> ImprimerVentesEncoreScreen::_savePdf()
{
    QPointer<ImprimerVentesEncoreScreen> moi = this;
    QString erreur;
    try {
        // Rendered before the permission is asked, so an invoice that cannot be rendered fails
        // without that request.
        const QByteArray pdf = _generatePdfA4();
        if (!ensureStoragePermission()) {
            // A refusal leaves erreur empty: it is shown here, not logged, and the method still
            // goes on to finAction().
            message(QStringLiteral("Permission de stockage refusée"), BarreMessage::rouge());
        } else {
            const QString dossier = Dossiers::documents() + QStringLiteral("/Norvanta");
            if (!QDir().mkpath(dossier)) throw std::runtime_error(QStringLiteral("dossier %1 impossible à créer").arg(dossier).toStdString());
            // The time to the second gives a later save its own file, so earlier duplicates of the
            // same invoice stay in the folder.
            const QString chemin = dossier + QStringLiteral("/Facture_") + nomFichierSur(_d.facture) + QLatin1Char('_') +
                                   Horloge::maintenant().toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".pdf");
            ecrireFichier(chemin, pdf);
            // The reader opens the file just written, so it is pushed only after ecrireFichier()
            // has returned without throwing.
            if (auto* n = navigateurDe(this)) n->push(new LirePDF(chemin));
            message(QStringLiteral("Facture sauvegardée avec succès"), BarreMessage::vert());
        }
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur lors de la sauvegarde: ") + QString::fromUtf8(e.what());
    }
    if (!erreur.isEmpty()) journal(erreur);
    if (!moi) co_return;
    if (!erreur.isEmpty()) message(erreur, BarreMessage::rouge());
    finAction();
}
}
