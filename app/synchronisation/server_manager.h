#pragma once
#include <QWidget>

class QLabel;
class QPushButton;

namespace zolt {

// The panel that starts and stops this device's local-network server and shows the address
// and the key the client devices need. It shows "running" only while this process's server
// listens.
class ServerManager : public QWidget {
    Q_OBJECT
public:
    explicit ServerManager(QWidget* parent = nullptr);

private:
    void chargerEtat();
    void basculer();
    void demarrer();
    void arreter();
    void afficher(bool enMarche, const QString& statut);

    bool _enMarche = false;
    QPushButton* _bouton;
    QLabel* _statut;
    QLabel* _note;
    QLabel* _cle;
};
}
