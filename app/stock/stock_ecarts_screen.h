#pragma once
#include "components/ecran_module.h"
#include <QSet>
#include <QStringList>
#include <qcoro/qcorotask.h>

class QBoxLayout;
class QLabel;
class QSpacerItem;
class QListView;
class QPushButton;
class QStandardItemModel;
class QToolButton;

namespace zolt {

// The stock gaps that the last comparison with the server recorded for the branch, and the
// administrator's decisions on them: keep this device's quantity, take the server's, or put
// them aside; a new comparison from the bar. Checked products are the decisions' targets;
// without a check, every listed product is.
class StockEcartsScreen : public EcranModule {
    Q_OBJECT
public:
    enum Role { RoleBarcode = Qt::UserRole + 1, RoleDetail, RoleOrange };

    explicit StockEcartsScreen(QWidget* parent = nullptr);

    // A quantity without decimals when whole, otherwise with two.
    static QString _n(double x);
    // "Code … · Local … · Serveur … · Écart …" of a gap, and whether it is shown in orange.
    static QString detail(const QVariantMap& ecart);
    static bool enOrange(const QVariantMap& ecart);

    QCoro::Task<> _charger();
    QCoro::Task<> _garder();
    QCoro::Task<> _prendreServeur();
    QCoro::Task<> _plusTard();
    QCoro::Task<> _recalculer();

    QStringList cibles() const;
    const QSet<QString>& selection() const { return _selection; }
    bool chargement() const { return _chargement; }
    bool occupe() const { return _occupe; }
    QStandardItemModel* modele() const { return _modele; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void afficher(const QList<QVariantMap>& lignes);
    void setOccupe(bool b);
    void majBoutons();

    QStandardItemModel* _modele;
    QWidget* _indicateur;
    QLabel* _texte;
    QWidget* _fond;
    QListView* _liste;
    QWidget* _barreBas;
    QBoxLayout* _dispositionBas;
    QSpacerItem* _espaceBas;
    QPushButton* _plusTardBtn;
    QPushButton* _serveurBtn;
    QPushButton* _garderBtn;
    QToolButton* _recalculerBtn;
    QStringList _barcodes;
    QSet<QString> _selection;
    bool _chargement = true;
    bool _occupe = false;
    bool _remplissage = false;
};

// Run when a home screen starts: once per run, an administrator in local mode with recorded
// gaps is offered the gaps screen. Errors are swallowed.
QCoro::Task<> proposerEcartsStock(QWidget* accueil);
// Lets the offer come again (a new run, in tests).
void reinitialiserPropositionEcartsStock();
}
