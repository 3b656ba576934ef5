#include "hotel/hotel_dashboard.h"
#include "services/mode_paiement_service.h"

namespace zolt {

HotelDashboard::HotelDashboard(QWidget* parent) : AccueilSecteur(QStringLiteral("HotelDashboard"), QStringLiteral("Hôtel"), parent)
{
    PaymentModeService::instance().seedDefaults();
}
}
