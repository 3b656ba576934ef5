#pragma once
#include "salle_sport/accueil_salle_sport.h"
#include <QDate>
#include <QFrame>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QGridLayout;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace zolt {

// A counter tile of the gym home: icon on a tinted square, the value in bold, the title under it.
class _CountCard : public QFrame {
    Q_OBJECT
public:
    _CountCard(const QString& titre, const QString& icone, const QColor& accent, QWidget* parent = nullptr);
    void setValeur(int n);
    QString titre() const;
    QString valeur() const;

private:
    QLabel *_valeur, *_titre;
};

// The home of a gym: five counters, four panels over a period, quick buttons and the menu of the
// gym's and the shared screens. It only reads: the local tables, or the gym's script online.
class DashboardSalleSportScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardSalleSportScreen(QWidget* parent = nullptr);

    QCoro::Task<> _loadAll();
    QCoro::Task<> _pickSuccursale();
    QCoro::Task<> checkAndDownloadLogo();
    void _onMenu(const QString& cle);
    void _go(const QString& ecran, const QVariantMap& args = {});
    void setPeriode(const QDate& debut, const QDate& fin);

    // For readers and tests: "title=value" per tile, the menu's labels, and a panel's rows.
    QStringList compteurs() const;
    QStringList entreesMenu();
    QStringList lignesPanneau(const QString& panneau) const;
    QString titre() const;
    QString badgeDormants() const;
    bool chargement() const { return _enCours > 0; }
    int colonnesCompteurs() const { return _colonnesTuiles; }
    int colonnesPanneaux() const { return _colonnesPanneaux; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void afficher();
    void placer();
    void reconstruireMenu();
    QFrame* panneau(const QString& nom, const QString& titre, QVBoxLayout** contenu, QLabel** badge = nullptr);
    bool _isAdmin() const { return _role.toLower() == QLatin1String("admin"); }

    QString _idm, _idSucStocke, _internetOnly, _role, _nom, _nomSuccursale;
    QString _filtreSuc, _nomAffiche;
    QDate _debut, _fin;
    int _enCours = 0;
    salle::ChiffresAccueil _chiffres;

    QLabel *_titre, *_utilisateur, *_badgeDormants = nullptr, *_attente;
    QPushButton *_du, *_au;
    QMenu* _menu;
    QWidget* _tuiles;
    QGridLayout* _grilleTuiles;
    QList<_CountCard*> _cartes;
    QWidget* _zonePanneaux;
    QGridLayout* _grillePanneaux;
    QFrame *_pHeures, *_pAssidus, *_pDormants, *_pRevenus;
    QVBoxLayout *_lHeures, *_lAssidus, *_lDormants, *_lRevenus;
    QPushButton* _flottant;
    int _colonnesTuiles = 0, _colonnesPanneaux = 0;
};
}
