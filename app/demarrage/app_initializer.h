#pragma once
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace zolt {

// First screen of a run: opens the services (preferences, then the database and its schema
// run) with their progress, or shows why they could not be opened.
class AppInitializer : public QWidget {
    Q_OBJECT
public:
    explicit AppInitializer(QWidget* parent = nullptr);

    bool isLoading() const { return _isLoading; }
    QString statusMessage() const { return _statusMessage; }
    QString errorMessage() const { return _errorMessage; }

    static constexpr int attenteApresServicesMs = 500;

private:
    QCoro::Task<> _initializeApp();
    void _retryInitialization();
    QCoro::Task<> _quitter();
    void actualiser();
    void progresChange(bool enCours, int etape, int total, const QString& libelle, int partiesFaites, int parties);

    bool _isLoading = true;
    QString _statusMessage = QStringLiteral("Initialisation...");
    QString _errorMessage;

    QStackedWidget* _vues = nullptr;
    QWidget* _blocAttente = nullptr;
    QWidget* _blocProgres = nullptr;
    QLabel* _statut = nullptr;
    QProgressBar* _barre = nullptr;
    QLabel* _ligneEtapes = nullptr;
    QLabel* _libelle = nullptr;
    QLabel* _avancementEtape = nullptr;
    QLabel* _message = nullptr;
    QPushButton* _reessayer = nullptr;
};
}
