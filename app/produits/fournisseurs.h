#pragma once
#include <QList>
#include <QPointer>
#include <QPair>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;

namespace zolt {

class FeuilleBas;

// The merchant's suppliers: listed with a search, added, edited, deleted, called and written to
// on WhatsApp. Works on the local table, or on the server when the device is online-only.
class GestionFournisseurs : public QWidget {
    Q_OBJECT
public:
    explicit GestionFournisseurs(QWidget* parent = nullptr);

    QCoro::Task<> _initialize();
    void checkAndCreateTable();
    QCoro::Task<> _fetchClients();
    void _filterClients();
    void _showAddClientModal();
    QCoro::Task<> _addClient();
    bool _checkFournisseurExists(const QString& nom, const QString& tel, const QString& email, qint64 excludeId = -1);
    void _showEditClientModal(qint64 id, const QString& email, const QString& nom, const QString& tel, const QString& adresse);
    QCoro::Task<> _updateClient(qint64 id, QString email, QString tel, QString nom, QString adresse);
    QCoro::Task<> _deleteClient(qint64 id, QString nom);
    void _handlePopupMenu(const QString& entree, const QVariantMap& ligne);
    void _clearControllers();

    // The links of a supplier's telephone: only its digits travel, a leading "+" kept for the call.
    static QString lienAppel(const QString& tel);
    static QString lienWhatsApp(const QString& tel);

    // Tests.
    bool demarre() const { return _demarre; }
    bool enregistrement() const { return _enregistrement; }
    bool enLigne() const { return _mode == QLatin1String("oui"); }
    QList<QVariantMap> affiches() const { return _affiches; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void redessiner();
    void ouvrirFeuille(bool edition, qint64 id);
    QVariantMap ligneChoisie() const;
    void ouvrirLien(const QString& url, const QString& echec);

    QString _mode = QStringLiteral("non");
    QString _idm, _idSuc;
    QList<QVariantMap> _tous, _affiches;
    bool _chargement = false, _enregistrement = false, _demarre = false;
    QLineEdit* _recherche;
    // The four entry texts shared by the add and edit sheets.
    QString _nom, _tel, _email, _adresse;
    QStandardItemModel* _modele;
    QStackedWidget* _corps;
    QListView* _liste;
    QPointer<FeuilleBas> _feuille;
    QPushButton* _boutonFeuille = nullptr;
};
}
