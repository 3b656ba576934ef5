#pragma once
#include "components/ecran_module.h"
#include "inventaire/carte_inventaire.h"
#include "inventaire/inventaire_service.h"
#include <QDateTime>
#include <QHash>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QPushButton;
class QStandardItemModel;

namespace zolt {

// The home of physical inventories: the merchant's sessions with a filter, a new session for a
// chosen branch and date (then its count), the count of a session in progress, and the PDF
// report of a validated one. A session under validation is shown so, and opened for neither
// until its validation ends.
class InventaireScreen : public EcranModule {
    Q_OBJECT
public:
    explicit InventaireScreen(QWidget* parent = nullptr);

    QCoro::Task<> _charger();
    // The sessions that match the search text.
    Lignes _sessionsAffichees() const;
    QCoro::Task<> _nouvelInventaire();
    QCoro::Task<> _exporterPdf(QVariantMap session);
    // Opens the count of a session in progress, or builds the report of a validated one; says
    // why a session under validation is neither.
    void ouvrir(const QVariantMap& session);

    // 12 -> "12", 12.5 -> "12.50".
    static QString _fmt(double v);
    static double _toD(const QVariant& v) { return InventaireService::nombre(v); }
    // The report of one session: its lines in name order, the company and the current branch.
    static QByteArray rapportPdf(const QVariantMap& session, const Lignes& lignes, const QString& entreprise,
                                 const QString& succursale, const QDateTime& quand);

    QString nomSuccursale(const QVariantMap& session) const;
    bool chargement() const { return _chargement; }
    bool occupe() const { return _occupe; }
    const Lignes& sessions() const { return _sessions; }
    QStandardItemModel* modele() const { return _modele; }
    // The dialog's fields, for the screen's own checks (set while it is open).
    QWidget* dialogueOuvert() const { return _dialogue; }
    // The count screen opened last (tests).
    QWidget* dernierComptage() const { return _comptage; }

private:
    void afficher();
    void setOccupe(bool b);

    InventaireService _service;
    QStandardItemModel* _modele;
    carte::Pages _pages;
    QLineEdit* _recherche;
    QPushButton* _nouveau;
    QPushButton* _rapport;
    Lignes _sessions;
    QHash<QString, QString> _succursales;
    bool _chargement = true;
    bool _occupe = false;
    QWidget* _dialogue = nullptr;
    QWidget* _comptage = nullptr;
};
}
