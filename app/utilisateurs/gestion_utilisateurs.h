#pragma once
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace zolt {
class GestionUtilisateursScreenState;
class UserForm;

// The merchant's users as cards: search, and for an administrator the addition, change,
// deletion, import and export of users; everyone may locate a user on a map.
class GestionUtilisateursScreen : public QWidget {
    Q_OBJECT
public:
    explicit GestionUtilisateursScreen(QWidget* parent = nullptr);
    GestionUtilisateursScreenState& etat() { return *_etat; }

    void _toast(const QString& message, bool erreur = false);
    void _showAddModal();
    void _showEditModal(const QVariantMap& user);
    UserForm* _showUserForm(std::optional<QVariantMap> user);
    // Role checks and confirmation, then the deletion.
    QCoro::Task<> _deleteUser(QVariantMap user);
    void _localiser(const QVariantMap& user);
    // The form open now, if any.
    UserForm* formulaire() const;
    int colonnes() const { return _colonnes; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void redessiner();
    QWidget* _userCard(const QVariantMap& u);
    static int colonnesPour(int largeur);

    GestionUtilisateursScreenState* _etat;
    QLineEdit* _recherche;
    QToolButton* _effacer;
    QLabel* _compte;
    QLabel* _mode;
    QLabel* _modeIcone;
    QStackedWidget* _corps;
    QWidget* _grille;
    QGridLayout* _grilleLayout;
    QPushButton* _ajouter = nullptr;
    QPointer<UserForm> _formulaire;
    int _colonnes = 1;
};
}
