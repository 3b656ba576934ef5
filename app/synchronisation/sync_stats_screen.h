#pragma once
#include <QWidget>
#include <functional>

class QLabel;
class QScrollArea;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QVBoxLayout;

namespace zolt {

struct SyncStatus;

// "Données en ligne": what waits to be uploaded (total, per table, quarantine, stock gaps),
// the send and forced-send actions, and the manual import of a period. The argument is the tab
// shown first: 0 export, 1 import.
class SyncStatsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SyncStatsScreen(int onglet = 0, QWidget* parent = nullptr);

    // The stock-gaps screen, provided by the stock area; without it the card's button is off.
    static void setFabriqueEcartsStock(std::function<QWidget*()> f);
    static QString texteEnAttente(int n);
    static QString texteQuarantaine(int n);
    static QString texteEcarts(int n);
    static QString formatDate(std::optional<qint64> ms);

private:
    void construireExport();
    void construireImport();
    void actualiserExport();
    void envoyerMaintenant();
    void lancerEnvoiForce();
    void relancerQuarantaine();
    void lancerImport();
    int compterEcarts() const;

    QString _secteur;
    QString _succursale;
    bool _enLigne = false;
    bool _importEnLancement = false;
    QTabWidget* _onglets = nullptr;
    QScrollArea* _defilExport = nullptr;
    QVBoxLayout* _exportCartes = nullptr;
    QWidget* _exportContenu = nullptr;
    QPushButton* _boutonImport = nullptr;
    QWidget* _roueImport = nullptr;
};
}
