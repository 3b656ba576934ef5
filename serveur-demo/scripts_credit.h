#pragma once
#include "serveur_demo.h"

namespace demo::credit {
// The credit script's answer to one request (every action), so that a test can wrap it with a
// cut or a held answer after the request was applied.
Reponse repondre(const Requete& r, ServeurDemo& s);
}
