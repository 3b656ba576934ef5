#pragma once
#include "components/ecran_module.h"
#include "location/biens_location.h"
#include <QHash>
#include <QVariantList>
#include <qcoro/qcorotask.h>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace zolt {

// The register of the goods a branch rents by the hour, day, month or year: a grid of tiles
// coloured by rental state, a search, adding, editing, deleting and the upload of the list.
class BiensLocationScreen : public EcranModule {
    Q_OBJECT
public:
    explicit BiensLocationScreen(QWidget* parent = nullptr);

    const QVariantList& biens() const { return _biens; }
    const QVariantList& affiches() const { return _affiches; }
    int compte() const { return _compte; }
    int colonnes() const { return _colonnes; }
    bool auRepos() const { return !_envoi && !_envoiDemande; }
    // Where the last tap led (the rental dialogs open from there).
    biens_location::Dialogue dernierDialogue() const { return _dernier; }

    QCoro::Task<> ouvrirAjout();
    QCoro::Task<> ouvrirModification(QVariantMap bien);
    QCoro::Task<> confirmerSuppression(QVariantMap bien);
    void toucher(const QVariantMap& bien);
    // The upload of the list, one at a time; a request made meanwhile runs once after it.
    QCoro::Task<> envoiBiens();

    // The rental dialogs a tap opens.
    QCoro::Task<> _showDetailDialog(QVariantMap bien);
    QCoro::Task<> _showDetailPaieDialog(QVariantMap bien);
    QCoro::Task<> _showDetailsDialog(QVariantMap bien);
    QCoro::Task<> _showExpiredDialog(QVariantMap bien, qint64 retard, double montant);
    const biens_location::Fin& finCourante() const { return _finCourante; }
    QString moisChoisi() const { return _mois; }
    QString anneeChoisie() const { return _annee; }

signals:
    void dialogueDemande(biens_location::Dialogue d, const QVariantMap& bien, qint64 retard);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void ouvrirDialogue(biens_location::Dialogue d, const QVariantMap& bien, qint64 retard);
    biens_location::Contexte contexte() const;
    void ouvrirImpression();
    QWidget* lignesPeriode(const QVariantMap& bien, QWidget* parent) const;
    void _fetchTables();
    void _getSalesCount();
    void _filterTables();
    void apresChangement();
    void afficher();
    void placerTuiles();
    QPushButton* tuile(const QVariantMap& bien);
    QCoro::Task<> information(QString message);

    QString _idm, _suc, _nom, _email;
    QStringList _categories;
    QVariantList _biens, _affiches;
    QHash<QString, QVariantMap> _locations;
    int _compte = 0;
    int _colonnes = 3;
    bool _envoi = false;
    bool _envoiDemande = false;
    biens_location::Dialogue _dernier = biens_location::Dialogue::aucun;
    biens_location::Fin _finCourante{QStringLiteral("2023-06-19"), QStringLiteral("13:00"), false};
    QString _mois, _annee;
    QLabel* _sousTitre;
    QLabel* _attente;
    QLineEdit* _recherche;
    QScrollArea* _defilement;
    QWidget* _grille;
    QGridLayout* _grilleLayout;
};
}
