/*
 * Builds a landing screen with two large tiles, one opening the learners' cards and the other the
 * attendance screen, plus two ways to log out. The constructor sets up the lasting frame and
 * labels, then _prepare fills them from the stored preferences and adds the tiles. A tile creates
 * its target screen when clicked and pushes it on the navigator. Both logout buttons go through
 * the same confirmation.
 */
#include "ecole/presence_cartes_screen.h"
#include "comptes/logout_service.h"
#include "components/bouton_outil.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "ecole/outils_ecrans_ecole.h"
#include "ecole/terms.h"
#include "services/preferences_service.h"
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
QString prefCartes(const char* cle) { return PreferencesService::instance().getString(QString::fromLatin1(cle)).value_or(QString()); }
}

PresenceCartesScreen::PresenceCartesScreen(QWidget* parent)
    : EcranModule(QStringLiteral("PresenceCartesScreen"), QStringLiteral("Présence & Cartes"), parent)
{
    // The back button is looked up by object name and hidden if found, leaving no way back from
    // this screen's header.
    if (auto* retour = findChild<QToolButton*>(QStringLiteral("retour"))) retour->hide();
    _entreprise = new QLabel(this);
    _entreprise->setObjectName(QStringLiteral("nomEntreprise"));
    _entreprise->setStyleSheet(QStringLiteral("color:white;"));
    _entreprise->setMaximumWidth(360);
    ajouterAction(_entreprise);
    auto* sortie = boutonOutil(nullptr, QStringLiteral("deconnexion"), QStringLiteral("Déconnexion"), QStringLiteral("logout"));
    connect(sortie, &QToolButton::clicked, this, [this] { _confirmLogout(); });
    ajouterAction(sortie);

    auto* defile = new QScrollArea(this);
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    auto* fond = new QWidget(defile);
    auto* centre = new QHBoxLayout(fond);
    _tuiles = new QWidget(fond);
    // The stretches on both sides keep the column of tiles centred once it reaches this maximum
    // width.
    _tuiles->setMaximumWidth(560);
    centre->addStretch();
    centre->addWidget(_tuiles, 1);
    centre->addStretch();
    defile->setWidget(fond);
    corps()->insertWidget(0, defile, 1);
    _utilisateur = new QLabel(_tuiles);
    _utilisateur->setObjectName(QStringLiteral("nomUtilisateur"));
    _utilisateur->setAlignment(Qt::AlignCenter);
    // Has to come last: _prepare writes to both labels and fills _tuiles, so all three must exist.
    _prepare();
}

// Written so that it can run again on the same widgets: what an earlier run added is cleared,
// while the two labels are kept and given new text.
void PresenceCartesScreen::_prepare()
{
    // The sector is set before the tiles are built because their wording is taken from Terms.
    Terms::setSecteur(prefCartes("secteur"));
    const QString entreprise = prefCartes("entreprise").trimmed(), nom = prefCartes("nom").trimmed();
    // Shortened to 340 pixels, a little under the label's maximum of 360, so a long name ends in
    // an ellipsis rather than being cut off.
    _entreprise->setText(fontMetrics().elidedText(entreprise, Qt::ElideRight, 340));
    _entreprise->setVisible(!entreprise.isEmpty());
    _utilisateur->setText(nom);
    _utilisateur->setVisible(!nom.isEmpty());
    // Qt does not install a second layout on a widget that still has one, so the old one goes
    // first. Deleting a layout leaves its widgets alive, which is why they are removed separately
    // below. On the first run there is no layout and the delete does nothing.
    delete _tuiles->layout();
    for (QWidget* w : _tuiles->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w != _utilisateur) w->deleteLater();
    auto* l = new QVBoxLayout(_tuiles);
    l->addWidget(_utilisateur);
    l->addWidget(_tile(QColor(0x0D, 0x47, 0xA1), QStringLiteral("badge"), QStringLiteral("Cartes des ") + Terms::etudiants().toLower(),
                       QStringLiteral("Générer / imprimer une carte ou toutes les cartes d'une classe."), QStringLiteral("tuileCartes"),
                       QStringLiteral("ApprenantsScreen")));
    l->addWidget(_tile(QColor(0x2e, 0x7d, 0x32), QStringLiteral("qr_code_2"), QStringLiteral("Présence (scan / manuel)"),
                       QStringLiteral("Scanner le QR des ") + Terms::etudiantsMin() + QStringLiteral(" ou enregistrer la présence à la main."),
                       QStringLiteral("tuilePresence"), QStringLiteral("PresenceEcoleScreen")));
    auto* deconnecter = boutonEcole(QStringLiteral("Se déconnecter"), QStringLiteral("seDeconnecter"), _tuiles);
    deconnecter->setStyleSheet(QStringLiteral("QPushButton{color:#c62828;border:1px solid #c62828;border-radius:6px;padding:8px;background:white;}"));
    connect(deconnecter, &QPushButton::clicked, this, [this] { _confirmLogout(); });
    l->addWidget(deconnecter);
    l->addStretch();
}

// The tile is one push button with labels laid out inside it, so the whole surface reacts to hover
// and click.
QWidget* PresenceCartesScreen::_tile(const QColor& couleur, const QString& symbole, const QString& titre, const QString& texte, const QString& nom,
                                     const QString& ecran)
{
    auto* tuile = new QPushButton(_tuiles);
    tuile->setObjectName(nom);
    // The button has no text of its own, so a screen reader needs the title given here.
    tuile->setAccessibleName(titre);
    tuile->setMinimumHeight(96);
    tuile->setStyleSheet(QStringLiteral("QPushButton{background:white;border:1px solid #e0e0e0;border-radius:10px;text-align:left;}"
                                        "QPushButton:hover{background:#f5f5f5;}"));
    auto* h = new QHBoxLayout(tuile);
    auto* marque = new QLabel(tuile);
    marque->setFixedSize(64, 64);
    marque->setAlignment(Qt::AlignCenter);
    marque->setPixmap(icone(symbole, couleur).pixmap(36, 36));
    // The badge uses the tile's colour at an alpha of 31 out of 255, about 12 percent: 0x0D, 0x47,
    // 0xA1 becomes rgba(13,71,161,31).
    marque->setStyleSheet(QStringLiteral("background:rgba(%1,%2,%3,31);border-radius:12px;").arg(couleur.red()).arg(couleur.green()).arg(couleur.blue()));
    h->addWidget(marque);
    // The label shows rich text, so title and description are escaped; a "<" or "&" in them
    // appears as written instead of being read as markup.
    auto* textes = new QLabel(QStringLiteral("<b>") + titre.toHtmlEscaped() + QStringLiteral("</b><br><span style='color:#757575'>")
                                  + texte.toHtmlEscaped() + QStringLiteral("</span>"),
                              tuile);
    textes->setWordWrap(true);
    // Lets clicks on the text go through to the button beneath.
    textes->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(textes, 1);
    auto* fleche = new QLabel(tuile);
    fleche->setPixmap(icone(QStringLiteral("chevron_right"), QColor(0x75, 0x75, 0x75)).pixmap(24, 24));
    h->addWidget(fleche);
    // The screen name is captured by value because the click comes long after this call has
    // returned. Without a navigator the click does nothing.
    connect(tuile, &QPushButton::clicked, this, [this, ecran] {
        if (auto* nav = navigateurDe(this)) nav->push(creerEcran(ecran));
    });
    return tuile;
}

QWidget* PresenceCartesScreen::_confirmLogout()
{
    QDialog* d = dialogueQuestionEcole(this, QStringLiteral("confirmationDeconnexion"), QStringLiteral("Déconnexion"),
                                       QStringLiteral("Voulez-vous vraiment vous déconnecter ?"), QStringLiteral("Annuler"), QStringLiteral("Se déconnecter"),
                                       true);
    // The pointer turns null if the screen is destroyed while the dialog is still around, and it
    // is tested before logging out. Only acceptance is connected, so cancelling leaves the session
    // alone.
    QPointer<PresenceCartesScreen> moi(this);
    connect(d, &QDialog::accepted, this, [moi] {
        if (moi) LogoutService::logout(moi);
    });
    return d;
}
}
