#pragma once
#include "serveur_demo.h"
#include <QVariantMap>

namespace demo::notifications {
// Tests: an item put in the inbox of an account (idm, tel or id_user), with titre, message,
// route, lien and sys; its number.
qint64 ajouterNotification(ServeurDemo& s, const QVariantMap& item);
// Tests: a sponsored announcement (entreprise, link, titre, description, objectif, action);
// the picture /qirma/mob/img/annonce.png answers, any other picture address is missing.
void ajouterPublicite(ServeurDemo& s, const QVariantMap& annonce);
}
