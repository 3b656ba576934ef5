#pragma once
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QListView;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;

namespace zolt {

class FeuilleBas;

// The storage locations of the current branch: short codes listed in two columns, added (each
// local addition sends the branch's list to the server), removed, sent and fetched on request.
class EmplacementPage : public QWidget {
    Q_OBJECT
public:
    explicit EmplacementPage(QWidget* parent = nullptr);

    QCoro::Task<> _initialize();
    void checkAndCreateTable();
    QCoro::Task<> _refreshEmplacements();
    void _showAddEmplacementBottomSheet();
    QCoro::Task<> _addEmplacement(QString code);
    QCoro::Task<> _deleteEmplacement(qint64 id, QString code);
    QCoro::Task<> envoiEmplacements();
    QCoro::Task<> recevoirEmplacements();

    // Tests.
    bool demarre() const { return _demarre; }
    bool occupe() const { return _occupe; }
    bool chargement() const { return _chargement; }
    QList<QVariantMap> lignes() const { return _lignes; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void redessiner();
    QVariantMap ligneChoisie() const;

    QString _mode = QStringLiteral("non");
    QString _idm, _idSuc;
    QList<QVariantMap> _lignes;
    bool _chargement = true, _occupe = false, _demarre = false;
    QStandardItemModel* _modele;
    QStackedWidget* _corps;
    QListView* _grille;
    QPointer<FeuilleBas> _feuille;
};
}
