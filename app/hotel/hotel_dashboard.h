#pragma once
#include "tableau_de_bord/accueil_secteur.h"

namespace zolt {

// The hotel home at its least. Opening it makes sure the default payment modes exist, since the
// hotel's payment dialogs read them from the local table.
class HotelDashboard : public AccueilSecteur {
    Q_OBJECT
public:
    explicit HotelDashboard(QWidget* parent = nullptr);
};
}
