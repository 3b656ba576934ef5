#pragma once
#include "components/ecran_module.h"

class QLabel;

namespace zolt {

// The whole application of a school user of the cards-and-attendance role: the learners' cards,
// the roll call and the sign-out. It replaced the main dashboard, so it has no back arrow.
class PresenceCartesScreen : public EcranModule {
    Q_OBJECT
public:
    explicit PresenceCartesScreen(QWidget* parent = nullptr);

    void _prepare();
    // "Voulez-vous vraiment vous déconnecter ?"; only "Se déconnecter" signs out.
    QWidget* _confirmLogout();

private:
    QWidget* _tile(const QColor& couleur, const QString& symbole, const QString& titre, const QString& texte, const QString& nom,
                   const QString& ecran);

    QLabel* _entreprise;
    QLabel* _utilisateur;
    QWidget* _tuiles;
};
}
