#pragma once
#include "banque_cooperative/coopec_donnees.h"
#include <QDate>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QMenu;
class QStackedWidget;
class QVBoxLayout;

namespace zolt {

class FeuilleBas;

// The cooperative bank's home: the branch's members (men and women apart), the day's deposits
// and withdrawals per currency, the status of the last upload, and the menu that leads to the
// products, the history of deposits, the treasury report and the shared screens.
class DashboardCoopecScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardCoopecScreen(QWidget* parent = nullptr);

    QCoro::Task<> _loadEntreprise();
    // Starts a new figures load; the body shows the last one started.
    void _chargerChiffres();
    QCoro::Task<> _refresh();
    QCoro::Task<> checkAndDownloadLogo();

    QCoro::Task<> _showHistoriqueModal();
    QCoro::Task<> _afficherListeOperations(QDate debut, QDate fin);
    void _reimprimerOperation(const QVariantMap& operation);
    QCoro::Task<> _confirmerSuppression(QVariantMap operation);
    QCoro::Task<> _supprimerOperation(QVariantMap operation);

    QCoro::Task<> _showRapportTresorerieModal();
    QCoro::Task<> _genererRapportTresorerie(QDate debut, QDate fin);

    // For readers and tests.
    QString jour() const { return _jour; }
    QString entreprise() const { return _entreprise; }
    QString statut() const { return _statut; }
    bool chargement() const { return _chargement; }
    bool enErreur() const { return _erreur.has_value(); }
    QStringList entreesMenu();
    void _onMenu(const QString& valeur);
    // Ends when the uploads and reloads started by the home have all ended.
    bool travailEnCours() const { return _travaux > 0; }

protected:
    void keyPressEvent(class QKeyEvent* e) override;

private:
    void afficher();
    void reconstruireMenu();
    void ouvrir(const QString& ecran, const QVariantMap& args = {});
    QCoro::Task<std::optional<std::pair<QDate, QDate>>> choisirPeriode(QString titre, QString action, bool feuille);
    void setStatut(const QString& t);

    QString _jour, _entreprise = QStringLiteral("LUMBank"), _role, _statut;
    bool _chargement = true;
    int _generation = 0;
    int _travaux = 0;
    std::optional<QString> _erreur;
    coopec::Chiffres _chiffres;

    QLabel *_titre, *_texteErreur, *_texteStatut, *_membres, *_hommes, *_femmes, *_titreJour;
    QVBoxLayout* _lignesJour;
    QStackedWidget* _pile;
    QMenu* _menu;
    QPointer<FeuilleBas> _liste;
};
}
