#pragma once
#include "transport/transport_service.h"
#include <QDate>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace zolt {

class ModelePassagers;

// The branch's passengers over a period: searched, added, corrected and deleted, locally or
// online, and exchanged with the server by hand.
class PassagersPage : public QWidget {
    Q_OBJECT
public:
    explicit PassagersPage(QWidget* parent = nullptr);

    QCoro::Task<> _loadPassagers();
    void _filterPassagers();
    void _showForm(const QVariantMap& passager = {});
    void _resetForm();
    QCoro::Task<> _savePassager();
    QCoro::Task<> _deletePassager(QVariantMap passager);
    // Deletes without asking (the confirmation's "Supprimer").
    QCoro::Task<> supprimer(QVariantMap passager);
    QCoro::Task<> _envoyerPassagersAvecDates(QDate debut, QDate fin);
    QCoro::Task<> _recevoirPassagersAvecDates(QDate debut, QDate fin);
    void setPeriode(const QDate& debut, const QDate& fin);

    // The rows the list shows, in its order, as rows of the table.
    QList<QVariantMap> affiches() const;
    bool chargement() const { return _chargement; }
    QLineEdit* champ(const QString& nom) const;
    QComboBox* mode() const { return _mode; }
    QPushButton* boutonEnregistrer() const { return _enregistrer; }
    static QString texteMontant(const QVariant& v);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void afficher();
    void placerAjouter();
    QCoro::Task<> choisirPeriodeEchange(bool envoi);
    bool _enLigne = false, _chargement = true;
    QDate _debut, _fin;
    QList<transport::Passager> _lignes, _affiches;
    QVariant _idEdite;
    QVariantMap _ligneEditee;
    QLineEdit* _recherche;
    QLabel* _periode;
    QFrame* _formulaire;
    QLabel* _titreForm;
    QComboBox* _mode;
    QPushButton *_enregistrer, *_ajouter;
    QStackedWidget* _pile;
    QListView* _liste;
    ModelePassagers* _modele;
    QLabel* _aucun;
    QPushButton* _effacer;
};
}
