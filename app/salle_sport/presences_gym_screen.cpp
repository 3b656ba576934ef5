/*
 * Shows the gym's check-ins and lets the desk or the member record one. The screen reads its
 * context and its model once, then hands listing, scanning and manual check-in to a shared panel,
 * which gets the member list through a callback. The gym's QR takes another path: the signing key
 * is awaited first, then a dialog builds the signed address and draws it. From that dialog the
 * poster button passes the address back to the screen, which turns it into a PDF. Code that runs
 * after an await checks that the screen still exists before using it.
 */
#include "salle_sport/presences_gym_screen.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/liste_adaptative.h"
#include "components/logo.h"
#include "historique/scanner_screen.h"
#include "impression/options_rapport.h"
#include "plateforme/horloge.h"
#include "salle_sport/presences_salle.h"
#include "salle_sport/rapports_abonnes_salle.h"
#include "salle_sport/ui_salle.h"
#include "services/preferences_service.h"
#include "synchronisation/choix_date.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
QString champ(const QVariantMap& m, const char* cle) { return m.value(QString::fromLatin1(cle)).toString(); }

}

// The model settles the dialog's shape once: "C" gets the timer, any other value gets the poster
// button. Only that button's lambda keeps surAffiche, so in model C it is dropped when the
// constructor ends.
SalleQrDialog::SalleQrDialog(salle::ContexteSalle c, QString modele, QByteArray cle, std::function<void(QString)> surAffiche, QWidget* parent)
    : QDialog(parent), _c(std::move(c)), _modele(std::move(modele)), _cle(std::move(cle))
{
    setObjectName(QStringLiteral("dialogueQrSalle"));
    setWindowTitle(QStringLiteral("QR de la salle"));
    // The dialog frees itself once closed, so whoever keeps a pointer to it needs a QPointer, as
    // the screen does with _dialogueQr.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(this);
    auto* titre = new QLabel(QStringLiteral("QR de la salle"), this);
    QFont f = titre->font();
    f.setBold(true);
    titre->setFont(f);
    titre->setAlignment(Qt::AlignHCenter);
    v->addWidget(titre);
    _qr = new QLabel(this);
    _qr->setObjectName(QStringLiteral("imageQr"));
    _qr->setAccessibleName(QStringLiteral("QR de la salle"));
    _qr->setStyleSheet(QStringLiteral("background:white;padding:8px;"));
    v->addWidget(_qr, 0, Qt::AlignHCenter);
    _texte = new QLabel(this);
    _texte->setObjectName(QStringLiteral("texteQr"));
    _texte->setAlignment(Qt::AlignHCenter);
    v->addWidget(_texte);
    auto* h = new QHBoxLayout;
    h->addStretch();
    auto* fermer = new QPushButton(QStringLiteral("Fermer"), this);
    fermer->setObjectName(QStringLiteral("Fermer"));
    connect(fermer, &QPushButton::clicked, this, &QDialog::reject);
    h->addWidget(fermer);
    if (_modele != QLatin1String("C")) {
        auto* pdf = new QPushButton(QStringLiteral("PDF / Partager"), this);
        pdf->setObjectName(QStringLiteral("PDF / Partager"));
        poserIcone(pdf, QStringLiteral("picture_as_pdf"));
        connect(pdf, &QPushButton::clicked, this, [this, surAffiche] {
            // The address is taken while the dialog is open, then accept() closes it, so the
            // poster step does not start under a modal window. An empty surAffiche is allowed and
            // simply does nothing.
            const QString adresse = _buildUrl();
            accept();
            if (surAffiche) surAffiche(adresse);
        });
        h->addWidget(pdf);
    } else {
        // The timer is the dialog's child: closing the dialog stops it.
        _minuterie = new QTimer(this);
        // One tick per second, because _reste is shown as a number of seconds and battement()
        // takes one off at each tick.
        _minuterie->setInterval(1000);
        connect(_minuterie, &QTimer::timeout, this, &SalleQrDialog::battement);
        _minuterie->start();
    }
    v->addLayout(h);
    // The first drawing is done by hand: without it the labels would stay empty, for good in
    // models without a timer and for one second in model C.
    redessiner();
}

QString SalleQrDialog::_buildUrl() const { return salle::adresseSalle(_c, _modele, _cle); }

QString SalleQrDialog::texte() const { return _texte->text(); }

void SalleQrDialog::battement()
{
    // The count goes 30, 29, ... 2, 1, then back to 30: at 1 the test holds and 30 is set, so 0 is
    // not displayed and a full round takes 30 ticks.
    _reste = _reste <= 1 ? 30 : _reste - 1;
    redessiner();
}

void SalleQrDialog::redessiner()
{
    // Built once and used for both the image and the property: in model C a second call could fall
    // in the next second and give another address.
    const QString adresse = _buildUrl();
    _qr->setPixmap(QPixmap::fromImage(salle::imageQr(adresse, 230)));
    _qr->setProperty("adresse", adresse);
    if (_modele == QLatin1String("C"))
        _texte->setText(QStringLiteral("QR tournant — renouvelé dans ") + QString::number(_reste) + QStringLiteral(" s.\nL'abonné scanne avec son smartphone."));
    else
        _texte->setText(QStringLiteral("L'abonné scanne ce QR avec son smartphone\npour enregistrer sa présence."));
}

PresencesGymScreen::PresencesGymScreen(QWidget* parent) : EcranModule(QStringLiteral("PresencesGymScreen"), QStringLiteral("Présences"), parent)
{
    _c = salle::ContexteSalle::lire();
    const QString m = prefs().texte(QStringLiteral("gym_checkin_model"));
    // An empty preference keeps the "B" set in the class. The value is not checked against a list:
    // one that is neither "A" nor "C" gets the B banner and the QR button, and goes as it stands
    // into the signed address.
    if (!m.isEmpty()) _modele = m;

    const auto outil = [this](const QString& nom, const QString& ic) {
        auto* b = new QToolButton(this);
        b->setObjectName(nom);
        b->setAccessibleName(nom);
        b->setToolTip(nom);
        b->setAutoRaise(true);
        poserIcone(b, ic, Qt::white);
        ajouterAction(b);
        return b;
    };
    connect(outil(QStringLiteral("Pointage manuel"), QStringLiteral("how_to_reg")), &QToolButton::clicked, this, &PresencesGymScreen::_manualCheckin);
    // The QCoro task returned here is not awaited by the signal; it starts at once and runs on by
    // itself after the click.
    connect(outil(QStringLiteral("QR de la salle"), QStringLiteral("qr_code_2")), &QToolButton::clicked, this, &PresencesGymScreen::_showSalleQr);
    ajouterAction(new Logo(32, this));

    _banniere = new QLabel(this);
    _banniere->setObjectName(QStringLiteral("banniereModele"));
    _banniere->setWordWrap(true);
    _banniere->setStyleSheet(QStringLiteral("background:#EFF6FF;color:#1E3A8A;padding:8px;border-radius:6px;"));
    if (_modele == QLatin1String("A")) _banniere->setText(QStringLiteral("Modèle A : scannez le QR du membre à l'accueil."));
    else if (_modele == QLatin1String("C")) _banniere->setText(QStringLiteral("Modèle C : affichez le QR tournant ; l'abonné scanne avec son smartphone."));
    else _banniere->setText(QStringLiteral("Modèle B : affichez le QR de la salle ; l'abonné scanne avec son smartphone."));
    corps()->addWidget(_banniere);

    ConfigPresences config;
    config.table = salle::pointageAbonnes();
    config.nomParDefaut = QStringLiteral("Abonné");
    config.videJour = QStringLiteral("Aucune présence ce jour.");
    config.titreFeuille = QStringLiteral("Pointer un abonné");
    config.videFeuille = QStringLiteral("Aucun abonné.");
    // One of the codes libelleSource() puts into words: "qr_abonne" reads "Scan QR membre
    // (accueil)".
    config.sourceScan = QStringLiteral("qr_abonne");
    config.aucunQr = QStringLiteral("Aucun abonné ne correspond à ce QR.");
    config.sousTitre = [](const QVariantMap& a) { return champ(a, "telephone"); };
    // The panel gets a function, not a copy of the list: _abonnes is still empty here and is
    // filled later by _loadAbonnes().
    _panneau = new PanneauPresences(config, _c, [this] { return _abonnes; }, this);
    corps()->addWidget(_panneau, 1);
    _principal = new QPushButton(this);
    _principal->setObjectName(QStringLiteral("boutonPrincipal"));
    if (_modele == QLatin1String("A")) {
        _principal->setText(QStringLiteral("Scanner un membre"));
        poserIcone(_principal, QStringLiteral("qr_code_scanner"));
        connect(_principal, &QPushButton::clicked, this, &PresencesGymScreen::_scanMember);
    } else {
        _principal->setText(QStringLiteral("QR de la salle"));
        poserIcone(_principal, QStringLiteral("qr_code_2"));
        connect(_principal, &QPushButton::clicked, this, &PresencesGymScreen::_showSalleQr);
    }
    _principal->setAccessibleName(_principal->text());
    corps()->addWidget(_principal, 0, Qt::AlignRight);
    // The body's first item is the module's stretch: the list takes the room instead.
    if (corps()->count() > 0 && corps()->itemAt(0)->spacerItem()) delete corps()->takeAt(0);
    // Started last because _loadPresences() goes through _panneau, which must exist. Neither load
    // is awaited, so the constructor returns while they may still be running.
    _loadPresences();
    _loadAbonnes();
}

// Messages can come long after the tap that caused them, so the screen is tested before a bar is
// put on it.
void PresencesGymScreen::dire(const QString& m, const QColor& couleur)
{
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, m, couleur);
}

QCoro::Task<> PresencesGymScreen::_loadPresences() { return _panneau->charger(); }

QCoro::Task<> PresencesGymScreen::_loadAbonnes()
{
    // The screen can be destroyed while the list is loading; the QPointer then turns null and the
    // result is dropped instead of being written into a dead object.
    QPointer<PresencesGymScreen> moi(this);
    // Works on _enCours, the count that occupe() compares with zero.
    salle::TacheEnCours o(this, &_enCours);
    try {
        const QVariantList l = co_await salle::chargerAbonnes(_c);
        if (moi) _abonnes = l;
    } catch (const std::exception&) {
        // The previous list stays; the scanner and the manual list work on it.
    }
}

QCoro::Task<> PresencesGymScreen::_addPresence(QVariantMap abonne, QString source) { return _panneau->pointer(abonne, source); }

QCoro::Task<> PresencesGymScreen::_scanMember() { return _panneau->scanner(); }

QCoro::Task<> PresencesGymScreen::_pickDate() { return _panneau->choisirJour(); }

FeuilleBas* PresencesGymScreen::_manualCheckin() { return _panneau->pointageManuel(); }

QCoro::Task<> PresencesGymScreen::_showSalleQr()
{
    QPointer<PresencesGymScreen> moi(this);
    // A local copy, so the key that is asked for and the address signed with it belong to the same
    // branch across the wait.
    const salle::ContexteSalle c = _c;
    const std::optional<QByteArray> cle = co_await salle::pointage::cle(c);
    if (!moi) co_return;
    if (!cle) {
        dire(QStringLiteral("Clé de pointage indisponible : vérifiez la connexion."), BarreMessage::rouge());
        co_return;
    }
    // Tested after the wait on purpose: two quick taps can both be waiting for the key, and the
    // second then finds the first one's dialog. A test placed before the wait would let both
    // through.
    if (_dialogueQr) co_return;
    auto* d = new SalleQrDialog(c, _modele, *cle, [moi](QString adresse) {
        if (moi) moi->_shareSalleQrPdf(adresse);
    }, this);
    // Once the dialog is deleted this QPointer becomes null again, which lets the next tap open a
    // new one.
    _dialogueQr = d;
    d->setModal(true);
    d->open();
}

QCoro::Task<> PresencesGymScreen::_shareSalleQrPdf(QString adresse)
{
    salle::EnteteSalle e = salle::EnteteSalle::lire();
    // Must follow lire(), which fills an empty branch name with "Succursale " and the id; cleared
    // here, the poster's heading gets the business name without a branch. Only this local copy
    // changes.
    e.succursale.clear();
    const QByteArray pdf = salle::afficheQr(e, QStringLiteral("POINTAGE DE PRÉSENCE"), QStringLiteral("Scannez pour pointer votre présence"), adresse,
                                            QStringLiteral("Ouvrez l'appareil photo de votre smartphone, scannez ce QR, puis saisissez votre numéro "
                                                           "de téléphone pour enregistrer votre présence du jour."));
    const QString prefixe = QStringLiteral("qr_salle");
    co_await proposerRapportPdf(this, pdf, prefixe);
}
}
