#pragma once
#include "ecrans_secteur/outils_guichet.h"
#include "components/ecran_module.h"
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace zolt {

// The merchant's currency codes: add, rename, soft-delete, search and, on this device, copy to
// and from the server. Local table `devises`, or the server script in online-only mode.
class DevisesPage : public EcranModule {
    Q_OBJECT
public:
    explicit DevisesPage(QWidget* parent = nullptr);

    // The stored form of a code: letters and digits only, upper case, five at most.
    static QString _sanitizeDevise(const QString& texte);

    const QList<QVariantMap>& devises() const { return _devises; }
    const QList<QVariantMap>& affichees() const { return _filtrees; }
    bool chargement() const { return _chargement; }
    bool formulaireVisible() const;

    QCoro::Task<> _loadDevises();
    QCoro::Task<> _saveDevise();
    QCoro::Task<> _deleteDevise(int id);
    QCoro::Task<> _exporterDevises();
    QCoro::Task<> _importerDevises();
    void _showForm(const std::optional<QVariantMap>& devise = std::nullopt);
    void _showDetails(const QVariantMap& ligne);

private:
    void _init();
    void _filterDevises();
    void _resetForm();
    void montrer();
    void setChargement(bool oui);
    QCoro::Task<bool> _deviseExists(QString code, std::optional<int> idEdite);
    std::optional<QVariantMap> choisie() const;

    bool _enLigne = false;
    bool _chargement = true;
    bool _occupe = false;
    QList<QVariantMap> _devises;
    QList<QVariantMap> _filtrees;
    QString _recherche;
    std::optional<int> _idEdite;

    QLineEdit* _champRecherche = nullptr;
    QFrame* _formulaire = nullptr;
    QLabel* _titreFormulaire = nullptr;
    QLineEdit* _champDevise = nullptr;
    QPushButton* _enregistrer = nullptr;
    QPushButton* _ajouter = nullptr;
    QPushButton* _modifier = nullptr;
    QPushButton* _supprimer = nullptr;
    QPushButton* _details = nullptr;
    guichet::ZoneListe _liste;
    QTableView* _vue = nullptr;
};
}
