/*
 * Builds the profile's update card and the sheet that lists the published versions. The card is a
 * view over a few fields: a check sets them, then redessiner() rebuilds the state row and adjusts
 * the buttons, so a changed field shows only after that call. The check and the history are
 * coroutines that hold the card through a QPointer, because it can be destroyed while they wait
 * for the service. Downloading and installing are handed to AppUpdateService, the same singleton
 * that supplies the last result.
 */
#include "maj/section_mise_a_jour.h"
#include "components/icone.h"
#include "maj/maj_bandeau.h"
#include "maj/app_update_service.h"
#include "maj/update_dialogues.h"
#include <algorithm>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zolt {

namespace {
// With points at 0 the default size is kept, since setPointSize() needs a positive value. The
// label has no parent until a layout takes it in.
QLabel* etiquette(const QString& t, const QString& nom, int points = 0, QFont::Weight poids = QFont::Normal, bool secondaire = false)
{
    auto* l = new QLabel(t);
    l->setObjectName(nom);
    l->setWordWrap(true);
    QFont f = l->font();
    if (points > 0) f.setPointSize(points);
    f.setWeight(poids);
    l->setFont(f);
    if (secondaire) l->setStyleSheet(QStringLiteral("color: palette(dark);"));
    return l;
}

QLabel* symboleCarte(const QString& nom, const char* couleur = nullptr)
{
    auto* l = etiquetteIcone(nom, 20, couleur ? QColor(QLatin1String(couleur)) : QColor());
    l->setObjectName(QStringLiteral("symboleEtat"));
    l->setAlignment(Qt::AlignTop);
    return l;
}

QPushButton* boutonCarte(const QString& nom, const QString& libelle, const QString& icone)
{
    auto* b = new QPushButton(libelle);
    poserIcone(b, icone);
    b->setObjectName(nom);
    b->setAccessibleName(libelle);
    return b;
}
}

// The conversion comes before the formatting, so an instant held in UTC follows the user's clock:
// 23:30 UTC reads 00:30 of the next day at UTC+1.
QString MiseAJourSection::formater(const QDateTime& instant)
{
    return instant.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// The widgets are created first and redessiner() runs last, because it writes to the labels,
// buttons and state layout without testing them for null.
MiseAJourSection::MiseAJourSection(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("MiseAJourSection"));
    auto* externe = new QVBoxLayout(this);
    externe->setContentsMargins(20, 10, 20, 10);
    auto* carte = new QFrame;
    carte->setObjectName(QStringLiteral("carteMiseAJour"));
    carte->setAttribute(Qt::WA_StyledBackground);
    carte->setStyleSheet(QStringLiteral("#carteMiseAJour { border: 1px solid palette(midlight); border-radius: 12px;"
                                        " background: palette(alternate-base); }"));
    externe->addWidget(carte);
    auto* colonne = new QVBoxLayout(carte);
    colonne->setContentsMargins(14, 12, 14, 12);
    colonne->setSpacing(8);

    auto* entete = new QHBoxLayout;
    entete->addWidget(symboleCarte(QStringLiteral("settings")));
    entete->addWidget(etiquette(QStringLiteral("Mise à jour de l'application"), QStringLiteral("titreSection"), 16, QFont::DemiBold), 1);
    colonne->addLayout(entete);

    _versionInstallee = etiquette(QStringLiteral("Version installée : …"), QStringLiteral("versionInstallee"), 13, QFont::Normal, true);
    colonne->addWidget(_versionInstallee);

    _ligneEtat = new QWidget;
    _ligneEtat->setObjectName(QStringLiteral("ligneEtat"));
    _zoneEtat = new QVBoxLayout(_ligneEtat);
    _zoneEtat->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(_ligneEtat);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    _historique = boutonCarte(QStringLiteral("boutonHistorique"), QStringLiteral("Historique"), QStringLiteral("history"));
    _verifier = boutonCarte(QStringLiteral("boutonVerifier"), QStringLiteral("Vérifier"), QStringLiteral("refresh"));
    _mettreAJour = boutonCarte(QStringLiteral("boutonMettreAJour"), QStringLiteral("Mettre à jour"), QStringLiteral("download"));
    _mettreAJour->setStyleSheet(QStringLiteral("QPushButton { background: palette(highlight); color: palette(highlighted-text);"
                                               " border-radius: 6px; padding: 4px 10px; }"));
    boutons->addWidget(_historique);
    boutons->addWidget(_verifier);
    boutons->addWidget(_mettreAJour);
    colonne->addLayout(boutons);

    _pied = etiquette({}, QStringLiteral("piedVerification"), 11, QFont::Normal, true);
    colonne->addWidget(_pied);

    // The coroutines get a weak pointer instead of this, as they may resume after the card is
    // gone. The returned task is dropped: a QCoro task starts at once and runs on without it.
    QPointer<MiseAJourSection> moi(this);
    connect(_verifier, &QPushButton::clicked, this, [moi] { verifier(moi); });
    connect(_historique, &QPushButton::clicked, this, [moi] { voirHistorique(moi); });
    connect(_mettreAJour, &QPushButton::clicked, this, &MiseAJourSection::mettreAJour);

    auto& service = AppUpdateService::instance();
    // The card starts from what the service already holds. _etat stays empty, so even with a known
    // _version it shows the invitation to check and hides the update button.
    _info = service.infoLocale();
    _version = service.dernierResultat();
    redessiner();
}

// Derives the display from the fields, in this order of priority: a running check, no check yet,
// up to date, unreachable, and otherwise a new version.
void MiseAJourSection::redessiner()
{
    auto& service = AppUpdateService::instance();
    _versionInstallee->setText(_info ? QStringLiteral("Version installée : ") + _info->version + QStringLiteral(" (build ") + _info->build + ')'
                                     : QStringLiteral("Version installée : …"));

    // takeAt() hands over the layout item but not its widget, which remains a child of _ligneEtat
    // and must be disposed of separately. deleteLater() waits for the event loop, so hide() comes
    // first; otherwise the old row would stay visible beside the new one for a moment.
    while (QLayoutItem* e = _zoneEtat->takeAt(0)) {
        if (e->widget()) {
            e->widget()->hide();
            e->widget()->deleteLater();
        }
        // The state row is a nested layout, so its widgets are one level down, while the notes
        // label sits directly in _zoneEtat. Layouts nested deeper would not be emptied here.
        if (e->layout()) {
            while (QLayoutItem* f = e->layout()->takeAt(0)) {
                if (f->widget()) {
                    f->widget()->hide();
                    f->widget()->deleteLater();
                }
                delete f;
            }
        }
        delete e;
    }
    auto* rangee = new QHBoxLayout;
    _zoneEtat->addLayout(rangee);
    if (_verification) {
        rangee->addWidget(new AnneauProgression(std::nullopt));
        rangee->addWidget(etiquette(QStringLiteral("Interrogation du serveur…"), QStringLiteral("ligneEtatTexte")), 1);
    } else if (!_etat) {
        rangee->addWidget(etiquette(QStringLiteral("Appuyez sur « Vérifier » pour interroger le serveur."), QStringLiteral("ligneEtatTexte"),
                                    13, QFont::Normal, true),
                          1);
    } else if (*_etat == EtatMaj::aJour) {
        rangee->addWidget(symboleCarte(QStringLiteral("check_circle"), maj::vert));
        rangee->addWidget(etiquette(QStringLiteral("Votre application est à jour."), QStringLiteral("ligneEtatTexte"), 0, QFont::DemiBold), 1);
    } else if (*_etat == EtatMaj::injoignable) {
        rangee->addWidget(symboleCarte(QStringLiteral("cloud_off"), maj::rouge));
        rangee->addWidget(etiquette(QStringLiteral("Serveur injoignable. Vérifiez la connexion internet et réessayez."),
                                    QStringLiteral("ligneEtatTexte")),
                          1);
    } else {
        QString ligne = QStringLiteral("Nouvelle version ") + (_version ? _version->version : QString()) + QStringLiteral(" (build ") +
                        (_version ? QString::number(_version->build) : QString()) + ')';
        if (_version && !_version->tailleLisible().isEmpty()) ligne += QStringLiteral(" · ") + _version->tailleLisible();
        if (_version && !_version->date.isEmpty()) ligne += QStringLiteral(" · ") + _version->date;
        rangee->addWidget(symboleCarte(QStringLiteral("new_releases")));
        rangee->addWidget(etiquette(ligne, QStringLiteral("ligneEtatTexte"), 0, QFont::DemiBold), 1);
        const QString notes = _version ? _version->notes.trimmed() : QString();
        if (!notes.isEmpty()) _zoneEtat->addWidget(etiquette(notes, QStringLiteral("ligneEtatNotes"), 13, QFont::Normal, true));
    }

    _verifier->setEnabled(!_verification);
    // An empty optional compares unequal to a value, so this is false before the first check
    // without a separate test.
    const bool disponible = _etat == EtatMaj::disponible;
    _mettreAJour->setVisible(disponible);
    _mettreAJour->setEnabled(!_verification);
    // The accessible name is set along with the text, since boutonCarte() fixed it to the first
    // label.
    const QString libelle = _pret ? QStringLiteral("Installer (déjà téléchargée)") : QStringLiteral("Mettre à jour");
    _mettreAJour->setText(libelle);
    _mettreAJour->setAccessibleName(libelle);

    QString pied;
    if (const auto quand = service.derniereVerification())
        pied = QStringLiteral("Dernière vérification : ") + formater(*quand) + QStringLiteral(" · ");
    _pied->setText(pied + QStringLiteral("contrôle automatique en arrière-plan toutes les 6 h avec internet."));
}

// The flag is set before the first suspension, so a second call during a check returns at the
// guard. Between the wait and the next test of section the body touches the service alone, not the
// card.
QCoro::Task<> MiseAJourSection::verifier(QPointer<MiseAJourSection> section)
{
    if (!section || section->_verification) co_return;
    section->_verification = true;
    section->redessiner();
    auto& service = AppUpdateService::instance();
    const EtatMaj etat = co_await service.verifierManuel();
    const auto version = service.dernierResultat();
    // version is tested first because paquetPret() needs the value inside it. Just the presence of
    // a package is kept; it picks the button's label and the path taken in mettreAJour().
    const bool pret = version && service.paquetPret(*version).has_value();
    if (!section) co_return;   // the profile closed meanwhile: the answer is dropped
    // The flag is cleared before redessiner(), which would otherwise draw the waiting row again
    // and leave the buttons disabled.
    section->_verification = false;
    section->_etat = etat;
    section->_version = version;
    section->_pret = pret;
    section->redessiner();
}

// _pret dates from the last check and decides between installing the package already downloaded
// and downloading it first. Without a _version the click has no effect.
void MiseAJourSection::mettreAJour()
{
    if (!_version) return;
    auto& service = AppUpdateService::instance();
    if (_pret)
        service.installerPaquetPret(*_version, QPointer<QWidget>(this));
    else
        service.telechargerEtInstaller(*_version, QPointer<QWidget>(this));
}

QCoro::Task<> MiseAJourSection::voirHistorique(QPointer<MiseAJourSection> section)
{
    if (!section) co_return;
    const auto versions = co_await AppUpdateService::instance().historique();
    // The card is tested again after the wait because its _info and its window are read next.
    if (!section) co_return;
    // Without _info the build is 0, so the sheet lists positive builds as newer.
    const qint64 installe = section->_info ? maj::buildDe(*section->_info) : 0;
    auto* feuille = new FeuilleHistoriqueVersions(section->window(), versions, installe);
    feuille->ouvrir();
}

// ---------------------------------------------------------------------------------------------

FeuilleHistoriqueVersions::FeuilleHistoriqueVersions(QWidget* fenetre, const QList<VersionDistante>& versions, qint64 buildInstalle)
    : FeuilleBas(fenetre, 0.8, QStringLiteral("FeuilleHistoriqueVersions"))
{
    setAccessibleName(QStringLiteral("Historique des versions"));
    auto* colonne = new QVBoxLayout(panneau());
    colonne->setContentsMargins(20, 8, 20, 16);

    auto* poignee = new QFrame;
    poignee->setObjectName(QStringLiteral("poignee"));
    poignee->setFixedSize(36, 4);
    poignee->setStyleSheet(QStringLiteral("background: palette(mid); border-radius: 2px;"));
    colonne->addWidget(poignee, 0, Qt::AlignHCenter);

    auto* titre = new QLabel(QStringLiteral("Historique des versions"));
    titre->setObjectName(QStringLiteral("titreHistorique"));
    QFont f = titre->font();
    f.setPointSize(18);
    f.setBold(true);
    titre->setFont(f);
    colonne->addWidget(titre);

    // An empty list does not tell why it is empty, hence a message that names both causes.
    if (versions.isEmpty()) {
        auto* vide = new QLabel(QStringLiteral("Aucune version publiée (ou serveur injoignable)."));
        vide->setObjectName(QStringLiteral("historiqueVide"));
        vide->setWordWrap(true);
        colonne->addWidget(vide);
    } else {
        auto* liste = new QListWidget;
        liste->setObjectName(QStringLiteral("listeHistorique"));
        liste->setAccessibleName(QStringLiteral("Historique des versions"));
        liste->setWordWrap(true);
        liste->setStyleSheet(QStringLiteral("QListWidget::item { border-bottom: 1px solid palette(midlight); padding: 6px 0; }"));
        // Rows keep the order of the list received. The build number alone decides the kind,
        // whatever the version text says: with 57 installed, 58 is "nouvelle", 57 "installee" and
        // 56 "ancienne".
        for (const VersionDistante& v : versions) {
            QString sorte, signe;
            if (v.build == buildInstalle) {
                sorte = QStringLiteral("installee");
                signe = QStringLiteral("check_circle");
            } else if (v.build > buildInstalle) {
                sorte = QStringLiteral("nouvelle");
                signe = QStringLiteral("new_releases");
            } else {
                sorte = QStringLiteral("ancienne");
                signe = QStringLiteral("history");
            }
            QString titreLigne = v.version + QStringLiteral(" (build ") + QString::number(v.build) + ')';
            if (v.canal == QLatin1String("beta")) titreLigne += QStringLiteral(" · beta");
            if (v.build == buildInstalle) titreLigne += QStringLiteral(" · installée");
            QStringList morceaux;
            // Empty parts are dropped before the join, so a missing size leaves no doubled
            // separator between date and notes.
            for (const QString& m : {v.date, v.tailleLisible(), v.notes.trimmed()})
                if (!m.isEmpty()) morceaux << m;
            const QString sousTitre = morceaux.join(QStringLiteral(" · "));
            auto* item = new QListWidgetItem(icone(signe, v.build == buildInstalle ? QColor(QLatin1String(maj::vert)) : QColor()), titreLigne + (sousTitre.isEmpty() ? QString() : '\n' + sousTitre));
            if (v.build == buildInstalle) item->setForeground(QColor(QLatin1String(maj::vert)));
            item->setData(Qt::UserRole, titreLigne);
            item->setData(Qt::UserRole + 1, sousTitre);
            item->setData(Qt::UserRole + 2, sorte);
            liste->addItem(item);
        }
        colonne->addWidget(liste);
    }
}

// The panel takes its size hint up to a cap of four fifths of the window, and that cap is at least
// 160. In a window 1000 high, a hint of 500 gives 500 and one of 1200 gives 800; in one 180 high
// the cap is 160 rather than 144. Multiplying before dividing matters in integers, where 4 / 5 is
// 0.
void FeuilleHistoriqueVersions::placerPanneau(const QSize& fenetre)
{
    const int h = std::min(panneau()->sizeHint().height(), std::max(160, fenetre.height() * 4 / 5));
    panneau()->setGeometry(0, fenetre.height() - h, fenetre.width(), h);
}
}
