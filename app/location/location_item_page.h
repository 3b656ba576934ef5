#pragma once
#include "components/ecran_module.h"
#include "location/location_items.h"
#include <QVariantList>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace zolt {

class FeuilleBas;

// The register of the items the branch lets under contracts: search, add, edit, details,
// deletion and the manual exchange with the server.
class LocationItemPage : public EcranModule {
    Q_OBJECT
public:
    explicit LocationItemPage(QWidget* parent = nullptr);

    bool chargementEnCours() const { return _occupe > 0; }
    // Completes when no load, save, deletion or exchange of the screen runs.
    bool auRepos() const { return _occupe == 0 && _echange == 0; }
    const QVariantList& lignes() const { return _lignes; }
    const QVariantList& lignesAffichees() const { return _affichees; }

    void ouvrirFormulaire(const QVariantMap& item = {});
    void afficherDetails(const QVariantMap& item);
    QCoro::Task<> supprimer(QVariantMap item);
    QCoro::Task<> exporter();
    QCoro::Task<> importer();

private:
    QCoro::Task<> charger();
    // The manual export or import, its message shown at the end.
    QCoro::Task<> echanger(QCoro::Task<location_items::Resultat> (*echange)());
    QCoro::Task<> enregistrer(location_items::SaisieItem saisie, std::optional<qint64> id);
    void filtrer();
    void afficher();
    void occuper(int delta);
    QWidget* carte(const QVariantMap& item);
    void message(const QString& texte, const QColor& fond);

    QLineEdit* _recherche;
    QStackedWidget* _zone;
    QListWidget* _liste;
    QLabel* _vide;
    QPushButton* _effacer;
    QPushButton* _boutonSauver = nullptr;
    QVariantList _lignes;
    QVariantList _affichees;
    int _occupe = 0;
    int _echange = 0;
    // The form's values survive a refused entry.
    location_items::SaisieItem _saisie;
    std::optional<qint64> _idEdite;
};
}
