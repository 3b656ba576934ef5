#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace zolt {

// The working screens that receipts and histories go back to ("VentesScreen", "CaisseScreen",
// "RestaurantManagementScreen", "BiensLocationScreen", "ApprenantsScreen", "PatientsScreen").
// Each domain registers its own screen by name, so that a screen leading back to it needs no
// header of that domain.
class CiblesRetour {
public:
    using Fabrique = std::function<QWidget*()>;
    static void enregistrer(const QString& nom, Fabrique fabrique);
    static void retirer(const QString& nom);
    static bool existe(const QString& nom);
    // A new screen of that name, or nullptr when no domain registered it.
    static QWidget* creer(const QString& nom);
};
}
