#pragma once
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zolt {
class PreferencesStore;

// A company setting can require the administrator password before sensitive changes to sales.
// Its state: the preference conditionner_suppression_commande and the administrator password
// mdpadmin, which lives in the credential store only.
class AdminGuard {
public:
    // Copies the account's requirement and administrator password; missing, empty or "null"
    // values leave the settings as they are.
    static QCoro::Task<> appliquerDepuisConnexion(PreferencesStore& prefs, QVariantMap compte);
    // True when the action may go on: at once when the guard is off, else the dialog's answer.
    static QCoro::Task<bool> autoriser(QWidget* ecran, QString raison);
    // Asks for the password whatever the switch says.
    static QCoro::Task<bool> verifier(QWidget* ecran, QString raison);
    // The administrator password, or an empty text when none is set ("", "null", "no").
    static QCoro::Task<QString> mdpDepuis(PreferencesStore& prefs);
    static QCoro::Task<bool> actif();
    static bool _correspond(const QString& saisi, const QString& mdpAdmin, const QString& mdpUtilisateur);
    // Stores both settings on this device, then tells the server; true when it accepted.
    static QCoro::Task<bool> enregistrer(bool exiger, QString mdp);

    static constexpr const char* cleExiger = "conditionner_suppression_commande";
};
}
