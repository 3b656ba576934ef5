#pragma once
#include <QWidget>

namespace zolt {

// The company profile and settings page, at the size this release needs: its app bar (back to
// the main dashboard, the users screen for an administrator) and the settings cards that open
// the update section, the printers of this workstation and the receipt stamp.
class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProfileScreen(QWidget* parent = nullptr);

    // Exactly "Admin" counts as an administrator ("admin" does not).
    static bool estAdmin(const QString& role) { return role == QLatin1String("Admin"); }
    // The receipt stamp belongs to the exchange and mobile-money trades.
    static bool secteurAvecCachet(const QString& secteur);

private:
    void retour();
};
}
