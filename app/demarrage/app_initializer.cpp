#include "demarrage/app_initializer.h"
#include "components/annonce.h"
#include "components/logo.h"
#include "demarrage/home_screen.h"
#include "comptes/login_page.h"
#include "components/navigateur.h"
#include "plateforme/journal.h"
#include "services/echec_base.h"
#include "services/migration_service.h"
#include "services/preferences_service.h"
#include "services/service_locator.h"
#include "demarrage/splash_screen.h"
#include "components/theme_provider.h"
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>
#include <qcoro/qcorotimer.h>

namespace zolt {

namespace {
// A wrapped notice as high as its lines at the width it is given: a column sizes a wrapped
// label's height for another width than its own, which cut the notice's first and last lines.
class AvisAJuste : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QLabel::resizeEvent(e);
        const int hauteur = heightForWidth(width());
        if (hauteur > 0 && hauteur != minimumHeight()) setMinimumHeight(hauteur);
    }
};
}

AppInitializer::AppInitializer(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AppInitializer"));
    auto* racine = new QVBoxLayout(this);
    _vues = new QStackedWidget(this);
    racine->addWidget(_vues);

    // Loading view: logo, then the spinner with its message or the migration progress.
    auto* chargement = new QWidget(_vues);
    auto* lc = new QVBoxLayout(chargement);
    lc->addStretch();
    lc->addWidget(new Logo(120, chargement), 0, Qt::AlignHCenter);
    _blocAttente = new QWidget(chargement);
    auto* la = new QVBoxLayout(_blocAttente);
    auto* spinner = new QProgressBar(_blocAttente);
    spinner->setObjectName(QStringLiteral("spinner"));
    spinner->setRange(0, 0);
    spinner->setFixedSize(48, 6);
    spinner->setTextVisible(false);
    la->addWidget(spinner, 0, Qt::AlignHCenter);
    _statut = new QLabel(_blocAttente);
    _statut->setObjectName(QStringLiteral("statusMessage"));
    _statut->setAlignment(Qt::AlignCenter);
    la->addWidget(_statut);
    lc->addWidget(_blocAttente);

    _blocProgres = new QWidget(chargement);
    _blocProgres->setObjectName(QStringLiteral("blocProgres"));
    auto* lp = new QVBoxLayout(_blocProgres);
    _barre = new QProgressBar(_blocProgres);
    _barre->setObjectName(QStringLiteral("barreProgres"));
    _barre->setAccessibleName(QStringLiteral("Progression de la mise à jour des données"));
    _barre->setFixedSize(260, 8);
    _barre->setTextVisible(false);
    _barre->setStyleSheet(QStringLiteral("QProgressBar{border-radius:4px;background:#e0e0e0;}"
                                         "QProgressBar::chunk{border-radius:4px;background:#1565c0;}"));
    lp->addWidget(_barre, 0, Qt::AlignHCenter);
    _ligneEtapes = new QLabel(_blocProgres);
    _ligneEtapes->setObjectName(QStringLiteral("ligneEtapes"));
    _ligneEtapes->setAlignment(Qt::AlignCenter);
    lp->addWidget(_ligneEtapes);
    _libelle = new QLabel(_blocProgres);
    _libelle->setObjectName(QStringLiteral("libelleEtape"));
    _libelle->setAlignment(Qt::AlignCenter);
    _libelle->setWordWrap(true);
    _libelle->setMaximumHeight(_libelle->fontMetrics().lineSpacing() * 2 + 4);
    lp->addWidget(_libelle);
    // How far a long step is, so that a step of several minutes is seen moving. A status that
    // changes: no name of its own, so that a screen reader reads the text it shows.
    _avancementEtape = new QLabel(_blocProgres);
    _avancementEtape->setObjectName(QStringLiteral("avancementEtape"));
    _avancementEtape->setAlignment(Qt::AlignCenter);
    QSizePolicy place = _avancementEtape->sizePolicy();
    place.setRetainSizeWhenHidden(true);   // the notice under it stays put from one step to the next
    _avancementEtape->setSizePolicy(place);
    _avancementEtape->hide();
    lp->addWidget(_avancementEtape);
    auto* avis = new AvisAJuste(QStringLiteral("Ne fermez pas l'application.\nSur une grande base, cette étape peut durer plusieurs minutes. "
                                           "Si vous fermez maintenant, la mise à jour reprendra où elle s'est arrêtée."),
                            _blocProgres);
    avis->setObjectName(QStringLiteral("avisMigration"));
    avis->setWordWrap(true);
    avis->setAlignment(Qt::AlignCenter);
    avis->setStyleSheet(QStringLiteral("QLabel{border:1px solid #ef6c00;background:#fff3e0;color:#e65100;border-radius:6px;padding:8px;}"));
    // As wide as the screen allows up to 420 px, centred by the stretches around it.
    avis->setMaximumWidth(420);
    auto* ligneAvis = new QHBoxLayout;
    ligneAvis->addStretch(1);
    ligneAvis->addWidget(avis, 100);
    ligneAvis->addStretch(1);
    lp->addLayout(ligneAvis);
    lc->addWidget(_blocProgres);
    _blocProgres->hide();
    lc->addStretch();
    _vues->addWidget(chargement);

    // Error view.
    auto* erreur = new QWidget(_vues);
    erreur->setObjectName(QStringLiteral("vueErreur"));
    auto* le = new QVBoxLayout(erreur);
    le->addStretch();
    auto* icone = new QLabel(erreur);
    icone->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(64, 64));
    icone->setAlignment(Qt::AlignCenter);
    le->addWidget(icone);
    auto* titre = new QLabel(QStringLiteral("Erreur d'initialisation"), erreur);
    titre->setObjectName(QStringLiteral("titreErreur"));
    titre->setAlignment(Qt::AlignCenter);
    QFont ft = titre->font();
    ft.setBold(true);
    ft.setPointSizeF(ft.pointSizeF() * 1.4);
    titre->setFont(ft);
    le->addWidget(titre);
    _message = new QLabel(erreur);
    _message->setObjectName(QStringLiteral("messageErreur"));
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    // Said as the error page shows (the page also names the screen by its title): the reason,
    // before the keyboard reaches « Réessayer ».
    rendreAnnonce(_message);
    le->addWidget(_message);
    auto* reessayer = _reessayer = new QPushButton(QStringLiteral("Réessayer"), erreur);
    reessayer->setObjectName(QStringLiteral("boutonReessayer"));
    reessayer->setAccessibleName(QStringLiteral("Réessayer"));
    le->addWidget(reessayer, 0, Qt::AlignHCenter);
    auto* quitter = new QPushButton(QStringLiteral("Quitter l'application"), erreur);
    quitter->setObjectName(QStringLiteral("boutonQuitter"));
    quitter->setAccessibleName(QStringLiteral("Quitter l'application"));
    quitter->setFlat(true);
    le->addWidget(quitter, 0, Qt::AlignHCenter);
    le->addStretch();
    _vues->addWidget(erreur);

    // Splash look while the route is being replaced.
    auto* apres = new QWidget(_vues);
    auto* lap = new QVBoxLayout(apres);
    lap->addStretch();
    lap->addWidget(new Logo(120, apres), 0, Qt::AlignHCenter);
    lap->addStretch();
    _vues->addWidget(apres);

    connect(reessayer, &QPushButton::clicked, this, [this] { _retryInitialization(); });
    connect(quitter, &QPushButton::clicked, this, [this] { _quitter(); });
    connect(&ProgresMigration::instance(), &ProgresMigration::change, this, &AppInitializer::progresChange);

    actualiser();
    QTimer::singleShot(0, this, [this] { _initializeApp(); });
}

void AppInitializer::progresChange(bool enCours, int etape, int total, const QString& libelle, int partiesFaites, int parties)
{
    _blocAttente->setVisible(!enCours);
    _blocProgres->setVisible(enCours);
    if (!enCours) return;
    const MigrationProgres p{etape, total, libelle, partiesFaites, parties};
    if (total >= 1) {
        // Per mille of the whole run, the running step counted by its parts done: the bar moves
        // within a long step, not only between steps.
        constexpr int echelle = 1000;
        _barre->setRange(0, echelle);
        _barre->setValue(int(std::lround(p.ratio() * echelle)));
    } else {
        _barre->setRange(0, 0);
    }
    _ligneEtapes->setText(QStringLiteral("Mise à jour des données  ·  %1 / %2").arg(etape).arg(total));
    _libelle->setText(_libelle->fontMetrics().elidedText(libelle, Qt::ElideRight, 2 * 380));
    if (parties >= 1) {
        // Floored: 100 % only once the step's last part is done.
        const int pourcent = int(qint64(partiesFaites) * 100 / parties);
        _avancementEtape->setText(QStringLiteral("Étape en cours : %1\u00a0%").arg(pourcent));
        _avancementEtape->show();
    } else {
        _avancementEtape->hide();
        _avancementEtape->clear();
    }
}

void AppInitializer::actualiser()
{
    _statut->setText(_statusMessage);
    _message->setText(_errorMessage);
    // The screen is named by the title of the page it shows (the navigator follows the stack):
    // while the start goes well, by nothing, never by the error page's title.
    if (_isLoading)
        _vues->setCurrentIndex(0);
    else if (!_errorMessage.isEmpty()) {
        _vues->setCurrentIndex(1);
        // The keyboard on what can be done about it; a reader says the button after the reason.
        if (isVisible()) _reessayer->setFocus(Qt::OtherFocusReason);
    } else
        _vues->setCurrentIndex(2);
}

QCoro::Task<> AppInitializer::_initializeApp()
{
    QPointer<AppInitializer> moi(this);
    try {
        _statusMessage = QStringLiteral("Initialisation des services...");
        actualiser();
        co_await ServiceLocator().init();
        if (!moi) co_return;
        _statusMessage = QStringLiteral("Services initialisés, démarrage...");
        actualiser();
        QTimer attente;
        attente.setSingleShot(true);
        attente.start(attenteApresServicesMs);
        co_await attente;
        if (!moi) co_return;
        _isLoading = false;
        actualiser();
        QTimer::singleShot(0, this, [this] {
            if (auto* n = navigateurDe(this)) n->replace(new SplashScreen);
        });
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Erreur initialisation application: ") + QString::fromUtf8(e.what()));
        journal(QStringLiteral("Stack trace: (non disponible)"));
        if (!moi) co_return;
        _errorMessage = QStringLiteral("Erreur: ") + messageEchecBase(e, QStringLiteral("Le programme n'a pas pu démarrer."));
        _isLoading = false;
        actualiser();
    }
}

void AppInitializer::_retryInitialization()
{
    _isLoading = true;
    _errorMessage.clear();
    _statusMessage = QStringLiteral("Nouvelle tentative...");
    actualiser();
    _initializeApp();
}

QCoro::Task<> AppInitializer::_quitter()
{
    // Start over from an empty store whatever went wrong, even an unreadable preference file.
    auto& service = PreferencesService::instance();
    bool efface = false;
    try {
        efface = service.init().clear();
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Effacement des préférences impossible : ") + QString::fromUtf8(e.what()));
    }
    if (!efface) {
        // The store is left first: a worker's write in progress ends before the file goes, and
        // none made after it brings the file back.
        service.reinitialiser();
        QFile::remove(PreferencesService::cheminParDefaut());
    }
    ThemeProvider::instance().reinitialiser();
    ThemeProvider::instance().appliquer();
    if (auto* n = navigateurDe(this)) n->replace(creerPageConnexion(fenetrePortrait(this)));
    co_return;
}
}
