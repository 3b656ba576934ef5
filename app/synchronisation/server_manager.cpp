/*
 * Switches the local server on and off and mirrors its state in a button, a status line, a note
 * and a key label. A click goes through basculer, which reads _enMarche to choose between demarrer
 * and arreter, and both report back through afficher. The address is kept in the server_url
 * preference, so a panel built while the server is already listening can show it again through
 * chargerEtat. Waiting for the start or for the key happens in coroutines that hold the panel by
 * QPointer, since it may be closed meanwhile.
 */
#include "synchronisation/server_manager.h"
#include "components/barre_message.h"
#include "plateforme/canaux.h"
#include "plateforme/journal.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "synchronisation/server_api.h"
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt {

ServerManager::ServerManager(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ServerManager"));
    auto* l = new QVBoxLayout(this);
    _bouton = new QPushButton(this);
    _bouton->setObjectName(QStringLiteral("basculerServeur"));
    connect(_bouton, &QPushButton::clicked, this, &ServerManager::basculer);
    l->addWidget(_bouton);
    _statut = new QLabel(this);
    _statut->setObjectName(QStringLiteral("statutServeur"));
    _statut->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(_statut);
    _note = new QLabel(QStringLiteral("Le serveur reste actif dans toute l'application"), this);
    _note->setObjectName(QStringLiteral("noteServeur"));
    l->addWidget(_note);
    _cle = new QLabel(this);
    _cle->setObjectName(QStringLiteral("cleServeur"));
    _cle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _cle->setWordWrap(true);
    l->addWidget(_cle);
    l->addStretch();
    // The stopped state is drawn first because chargerEtat returns without drawing when nothing
    // listens. The widgets must all exist by then.
    afficher(false, QStringLiteral("Serveur non démarré"));
    chargerEtat();
}

void ServerManager::afficher(bool enMarche, const QString& statut)
{
    // The flag and the button text change together, so the text names what the next click will do.
    _enMarche = enMarche;
    _bouton->setText(enMarche ? QStringLiteral("Arrêter le serveur") : QStringLiteral("Démarrer le serveur"));
    _bouton->setStyleSheet(enMarche ? QStringLiteral("background:#c62828;color:white;padding:8px;border-radius:8px;")
                                    : QStringLiteral("background:#2e7d32;color:white;padding:8px;border-radius:8px;"));
    _statut->setText(statut);
    _statut->setStyleSheet(enMarche ? QStringLiteral("color:#2e7d32;font-weight:bold;") : QStringLiteral("color:grey;"));
    _note->setVisible(enMarche);
    _cle->setVisible(enMarche);
}

void ServerManager::chargerEtat()
{
    if (!ServeurLocal::instance().ecoute()) return;
    QString url;
    // A preference that cannot be read leaves the address empty; the panel still shows as running.
    try {
        url = prefs().texte(QStringLiteral("server_url"));
    } catch (...) {
    }
    afficher(true, url);
    // The panel is a parameter and not a capture: the coroutine frame copies its parameters, while
    // captures would die with the temporary lambda during the wait.
    [](QPointer<ServerManager> p) -> QCoro::Task<> {
        const QString cle = co_await ServeurLocal::cleReseau();
        if (p) p->_cle->setText(QStringLiteral("Clé du réseau local (à saisir sur les appareils clients) : ") + cle);
    }(this);
}

void ServerManager::basculer()
{
    if (_enMarche)
        arreter();
    else
        demarrer();
}

void ServerManager::demarrer()
{
    const auto r = Canaux::instance().appeler(QString::fromLatin1(canal::reseau), QStringLiteral("adresseWifi"));
    // A failed call and an empty address end the same way: a journal line, with panel and
    // preference unchanged.
    const QString ip = r.ok ? r.valeur.toString() : QString();
    if (ip.isEmpty()) {
        journal(QStringLiteral("Impossible de récupérer l'adresse IP"));
        return;
    }
    const QString url = QStringLiteral("http://") + ip + QLatin1Char(':') + QString::number(ServeurLocal::portConfigure());
    try {
        prefs().setString(QStringLiteral("server_url"), url);
    } catch (...) {
    }
    // Drawn before the start is awaited; the catch below returns the panel to the stopped state if
    // the start throws.
    afficher(true, url);
    journal(QStringLiteral("@ IP :http://") + ip);
    [](QPointer<ServerManager> p, QString ip, QString url) -> QCoro::Task<> {
        try {
            co_await ServeurLocal::instance().startServer(ip);
            const QString cle = co_await ServeurLocal::cleReseau();
            if (p) p->_cle->setText(QStringLiteral("Clé du réseau local (à saisir sur les appareils clients) : ") + cle);
        } catch (const std::exception& e) {
            // A server that does not listen is not shown as running, and its address is taken back.
            try {
                // Only the address written by this start is removed, and before the panel is
                // tested, so it happens even if the panel was closed.
                if (prefs().texte(QStringLiteral("server_url")) == url) prefs().remove(QStringLiteral("server_url"));
            } catch (...) {
            }
            if (!p) co_return;
            p->afficher(false, QStringLiteral("Serveur non démarré"));
            BarreMessage::afficher(p, QStringLiteral("Erreur: ") + texteEchec(e, QStringLiteral("Le serveur local n'a pas démarré.")), BarreMessage::rouge());
        }
    }(this, ip, url);
}

void ServerManager::arreter()
{
    try {
        // If either call throws, afficher is skipped and the panel keeps its running look beside
        // the error message.
        prefs().remove(QStringLiteral("server_url"));
        ServeurLocal::instance().stopServer();
        afficher(false, QStringLiteral("Serveur arrêté"));
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, QStringLiteral("Erreur: ") + texteEchec(e, QStringLiteral("Le serveur local n'a pas été arrêté.")), BarreMessage::rouge());
    }
}
}
