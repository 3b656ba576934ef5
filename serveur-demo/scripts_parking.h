#pragma once
#include "serveur_demo.h"

namespace demo::parking {
// The parking script's own answer to a request, for a test that puts a fault in front of one
// action and then lets the requests through again.
Reponse repondre(const Requete& r, ServeurDemo& s);
}
