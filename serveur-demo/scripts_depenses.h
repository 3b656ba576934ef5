#pragma once
#include "serveur_demo.h"

// The expenses scripts over the generic row store (tables "depenses", "categories_depenses",
// "travailleurs", "caisse_change", "succursal").
namespace demo::depenses {
// Stores the merchant's workers as the staff screens would have sent them.
void stockerTravailleurs(ServeurDemo& s, const QString& idm, const QList<QJsonObject>& travailleurs);
}
