#pragma once
#include "clients/fiche_collecte.h"
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QStackedWidget;
class QVBoxLayout;

namespace zolt {

class FeuilleBas;

// The services rendered to a subscribed customer: the articles handed in, recorded as service
// lines grouped by day and recording user, the lines of a day per category with their
// deactivation and collection sheet, and the exchange of the branch's lines with the server.
// Always on the local table.
class PaiementAbonneScreen : public QWidget {
    Q_OBJECT
public:
    // The customer's name, its row key and the description of its formula.
    PaiementAbonneScreen(QString client, QString iuClient, QString formule, QWidget* parent = nullptr);

    QCoro::Task<> _initializeData();
    void loadLogo();
    QCoro::Task<> _loadDatesOperations();
    void _showAddPrestationModal();
    QCoro::Task<> _showCategoriesModal();
    QCoro::Task<bool> _addPrestation(QString dateRetrait, QString description, double qte);
    void _showDetailsBottomSheet(const QString& jour, const QString& utilisateur, int nombre);
    QList<QVariantMap> _getDetailsForDate(const QString& jour);
    // True when the line was deactivated.
    bool _deletePrestation(qint64 id);
    QCoro::Task<> _generatePdf(QString jour, QString utilisateur, int nombre, LignesJour details);
    QCoro::Task<> envoiPrestationsAbonnes();
    QCoro::Task<> synchroniserPrestationsAbonnes();

    // Read by tests.
    bool chargement() const { return _chargement; }
    const QList<QVariantMap>& jours() const { return _jours; }
    QString categorie() const { return _categorie; }
    QByteArray logo() const { return _logo; }
    QString mention() const { return _mention; }
    QPointer<FeuilleBas> feuilleDetails() const { return _details; }
    QString dernierePdf() const { return _dernierePdf; }
    int echangesEnCours() const { return _echanges; }

    static QString numeroTicket(const QDateTime& instant, const QString& idm);

private:
    void redessiner();
    void setChargement(bool oui);

    QString _client, _iuClient, _formule;
    QString _idm, _idSuc;
    QString _mention;
    QByteArray _logo;
    bool _chargement = true;
    int _echanges = 0;
    QList<QVariantMap> _jours;
    QString _categorie;
    QString _dernierePdf;
    QStackedWidget* _corps;
    QVBoxLayout* _cartes;
    QPointer<FeuilleBas> _formulaire;
    QPointer<FeuilleBas> _details;
};
}
