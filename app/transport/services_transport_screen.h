#pragma once
#include "components/ecran_module.h"
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class QDialog;
class QPushButton;
class QStackedWidget;

namespace zolt {

class ListeAdaptative;

// The branch's catalogue of extra services sold with a seat: listed as cards on a narrow
// window and as a table from 820 pixels, added, edited and withdrawn, locally or online.
class ServicesTransportScreen : public EcranModule {
    Q_OBJECT
public:
    explicit ServicesTransportScreen(QWidget* parent = nullptr);

    QCoro::Task<> _charger();
    void _dire(const QString& message, bool erreur = false);
    // The add (no row) or edit dialog; it closes itself once saved.
    QDialog* _formulaire(const QVariantMap& service = {});
    QCoro::Task<bool> _enregistrer(QString libelle, QString montant, QString devise, QString description, QVariantMap service);
    QCoro::Task<> _supprimer(QVariantMap service);
    // Withdraws without asking (the confirmation's "Retirer").
    QCoro::Task<> retirer(QVariantMap service);

    const QList<QVariantMap>& services() const { return _services; }
    bool chargement() const { return _chargement; }
    ListeAdaptative* liste() const { return _liste; }
    static QString texteMontant(double v);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void afficher();
    void placerAjouter();
    QList<QVariantMap> _services;
    bool _chargement = true;
    QStackedWidget* _pile;
    ListeAdaptative* _liste;
    QPushButton* _ajouter;
};
}
