#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace zolt {

// The data reset screen: an administrator purges part of the merchant's data on the server,
// then the same part on this device, only once the server has said it is done. Each action's
// local steps are one transaction over the tables it names; uploads wait from the check of
// unsent rows to the end.
class RestaurerPage : public QWidget {
    Q_OBJECT
public:
    enum class Action { Stock, Produits, Entrees, Clients, Ventes, Tout };

    struct Definition {
        Action action;
        QString bouton;        // object name of its button
        QString libelle;
        QString titre;
        QString texte;
        QString script;
        QStringList aVerifier;  // tables whose unsent rows forbid the purge
        QString succes;
        QString refus;
    };
    static const QList<Definition>& definitions();
    // The tables the full reset empties of the merchant's rows.
    static const QStringList& tablesCompletes();

    explicit RestaurerPage(QWidget* parent = nullptr);
    bool occupe() const { return _occupe; }

private:
    void ouvrirConfirmation(Action a);
    QCoro::Task<> executer(Action a, QWidget* dialogue);
    QCoro::Task<bool> _verifierNonEnvoyes(QString idm, QStringList tables);
    void appliquerLocal(Action a, const QString& idm);
    void occuper(bool oui);

    bool _occupe = false;
    QString _motDePasse;
    QList<QPushButton*> _boutons;
    QProgressBar* _indicateur;
};
}
