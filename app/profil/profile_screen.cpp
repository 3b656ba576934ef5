#include "profil/profile_screen.h"
#include "components/bouton_outil.h"
#include "components/logo.h"
#include "maj/section_mise_a_jour.h"
#include "synchronisation/server_manager.h"
#include "synchronisation/sync_stats_screen.h"
#include "tableau_de_bord/dashboard.h"
#include "utilisateurs/gestion_utilisateurs.h"
#include "impression/cachet_recu_screen.h"
#include "impression/printer_services_screen.h"
#include "components/navigateur.h"
#include "services/preferences_service.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {
namespace {
// A card of the settings list that opens a page when pressed, by mouse or keyboard.
class CarteEntree : public QPushButton {
public:
    CarteEntree(const QString& nom, const QString& titre, const QString& sousTitre, QWidget* parent) : QPushButton(parent)
    {
        setObjectName(nom);
        setAccessibleName(titre);
        setAccessibleDescription(sousTitre);
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QStringLiteral("QPushButton{text-align:left;border:1px solid #d0d0d0;border-radius:10px;padding:10px;}"));
        auto* l = new QHBoxLayout(this);
        auto* textes = new QVBoxLayout;
        auto* t = new QLabel(titre, this);
        t->setObjectName(QStringLiteral("titre"));
        t->setStyleSheet(QStringLiteral("font-weight:bold;border:none;"));
        auto* s = new QLabel(sousTitre, this);
        s->setObjectName(QStringLiteral("sousTitre"));
        s->setWordWrap(true);
        s->setStyleSheet(QStringLiteral("color:grey;border:none;"));
        textes->addWidget(t);
        textes->addWidget(s);
        l->addLayout(textes, 1);
        auto* chevron = new QLabel(QStringLiteral("›"), this);
        chevron->setStyleSheet(QStringLiteral("font-size:20px;border:none;"));
        l->addWidget(chevron);
        setMinimumHeight(l->sizeHint().height());
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
};
}

bool ProfileScreen::secteurAvecCachet(const QString& secteur)
{
    return secteur.contains(QLatin1String("CHANGE")) || secteur.contains(QLatin1String("MOBILE MONEY"));
}

ProfileScreen::ProfileScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProfileScreen"));
    QString role;
    QString secteur;
    bool reseauLocalServeur = false;
    try {
        auto& p = prefs();
        role = p.texte(QStringLiteral("role"));
        secteur = p.texte(QStringLiteral("secteur"));
        reseauLocalServeur = p.texte(QStringLiteral("reseau_local_serveur")) == QLatin1String("oui");
    } catch (...) {
        // A store that cannot be read shows the page as for a user without rights.
    }
    auto* racine = new QVBoxLayout(this);

    // App bar.
    auto* barre = new QHBoxLayout;
    auto* retourBtn = boutonOutil(this, QStringLiteral("retour"), QStringLiteral("Retour"), QStringLiteral("arrow_back"));
    connect(retourBtn, &QToolButton::clicked, this, [this] { retour(); });
    barre->addWidget(retourBtn);
    auto* titre = new QLabel(QStringLiteral("Profil"), this);
    titre->setObjectName(QStringLiteral("titre"));
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    barre->addWidget(titre, 1);
    barre->addWidget(new Logo(35, this));
    auto* menuBtn = boutonOutil(this, QStringLiteral("menuProfil"), QStringLiteral("Menu"), QStringLiteral("more_vert"));
    menuBtn->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(menuBtn);
    if (estAdmin(role)) {
        auto* utilisateurs = menu->addAction(QStringLiteral("Gestion des utilisateurs"));
        utilisateurs->setObjectName(QStringLiteral("utilisateurs"));
        connect(utilisateurs, &QAction::triggered, this, [this] {
            if (auto* nav = navigateurDe(this)) nav->push(new GestionUtilisateursScreen);
        });
    }
    menuBtn->setMenu(menu);
    menuBtn->setVisible(!menu->actions().isEmpty());
    barre->addWidget(menuBtn);
    racine->addLayout(barre);

    // Body: one scrolling column, centred and at most 760 pixels wide.
    auto* defilement = new QScrollArea(this);
    defilement->setObjectName(QStringLiteral("defilementProfil"));
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* centre = new QHBoxLayout(page);
    auto* colonne = new QWidget(page);
    colonne->setObjectName(QStringLiteral("sectionsProfil"));
    colonne->setMaximumWidth(760);
    centre->addWidget(colonne);
    auto* sections = new QVBoxLayout(colonne);

    if (estAdmin(role) && secteurAvecCachet(secteur)) {
        auto* cachet = new QPushButton(QStringLiteral("Cachet sur les reçus"), colonne);
        cachet->setObjectName(QStringLiteral("cachetRecus"));
        cachet->setAccessibleName(cachet->text());
        connect(cachet, &QPushButton::clicked, this, [this] {
            if (auto* nav = navigateurDe(this)) nav->push(new CachetRecuScreen);
        });
        sections->addWidget(cachet);
    }
    sections->addWidget(new MiseAJourSection(colonne));
    auto* imprimantes = new CarteEntree(QStringLiteral("imprimantes"), QStringLiteral("Imprimantes"),
                                        QStringLiteral("Tickets, factures A4, étiquettes : ajouter, tester et choisir l'imprimante de ce poste"),
                                        colonne);
    connect(imprimantes, &QPushButton::clicked, this, [this] {
        if (auto* nav = navigateurDe(this)) nav->push(new PrinterServicesScreen);
    });
    sections->addWidget(imprimantes);
    auto* donnees = new CarteEntree(QStringLiteral("donneesEnLigne"), QStringLiteral("Données en ligne"),
                                    QStringLiteral("Ce qui attend d'être envoyé au serveur, envoi forcé d'une période, import depuis le serveur"),
                                    colonne);
    connect(donnees, &QPushButton::clicked, this, [this] {
        if (auto* nav = navigateurDe(this)) nav->push(new SyncStatsScreen(0));
    });
    sections->addWidget(donnees);
    // The device designated the shop's local server starts and stops it here.
    if (reseauLocalServeur) sections->addWidget(new ServerManager(colonne));
    sections->addStretch();
    defilement->setWidget(page);
    racine->addWidget(defilement, 1);
}

void ProfileScreen::retour()
{
    // Back always lands on the main dashboard, which routes to the sector's home again. The
    // home that opened this page lies underneath: it goes too, or every round trip through the
    // profile would leave one more home behind.
    if (auto* nav = navigateurDe(this)) nav->pushAndRemoveAll(new Dashboard);
}
}
