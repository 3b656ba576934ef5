/*
 * Asks the platform's audio channel to play the asset and turns a failed reply into a message,
 * unless the channel answers that it is not implemented.
 */
#include "components/son.h"
#include "components/barre_message.h"
#include "plateforme/canaux.h"
#include "services/push_service.h"
#include "components/navigateur.h"
#include <QCborMap>

namespace zolt {
QCoro::Task<> jouerSon(QPointer<QWidget> ecran, QString asset)
{
    const ReponseCanal r = Canaux::instance().appeler(QString::fromLatin1(canal::audio), QStringLiteral("jouer"),
                                                      QCborMap{{QStringLiteral("asset"), asset}});
    if (r.ok || r.code == QLatin1String("non_implemente")) co_return;
    // If the screen is gone, the message goes to the root navigator; the cast gives both branches
    // one type.
    QWidget* ou = ecran ? ecran.data() : static_cast<QWidget*>(Navigateur::racine());
    BarreMessage::afficher(ou, QStringLiteral("Erreur son : ") + (r.message.isEmpty() ? r.code : r.message), BarreMessage::rouge(), 2000);
}
}
