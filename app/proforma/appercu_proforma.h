#pragma once
#include "proforma/proforma_service.h"
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace zolt {

class FeuilleBas;

// The last step of a pro-forma: its open lines with one total, then a sheet that names the
// customer, the number and the currency, and validates them into a numbered pro-forma.
class AppercuProformaVentes : public QWidget {
    Q_OBJECT
public:
    explicit AppercuProformaVentes(QWidget* parent = nullptr);

    QCoro::Task<> _initDatabaseAndData();
    double _calculateTotalGeneral() const;
    FeuilleBas* _showModal();
    QCoro::Task<> searchClients(QString texte);
    void selectClient(const QVariantMap& client);
    QCoro::Task<> _handleSave(QString client, QString tel, QString detail, QString facture, QString devise);

    const QList<QVariantMap>& lignes() const { return _lignes; }
    QList<QVariantMap> suggestions() const { return _suggestions; }
    bool enregistrementEnCours() const { return _enregistrement; }
    static QString montant(double v) { return QString::number(v, 'f', 2); }

private:
    void redessiner();
    void majSuggestions();

    proforma::Portee _p;
    QList<QVariantMap> _lignes;
    QList<QVariantMap> _suggestions;
    quint64 _recherche = 0;   // the latest search: an older answer is dropped
    bool _enregistrement = false;
    QVBoxLayout* _corps;
    QWidget* _contenu = nullptr;
    // The customer's fields outlive the sheet: their texts are kept by the screen.
    QString _nomTexte, _telTexte, _detailTexte;
    QPointer<QLineEdit> _nom;
    QPointer<FeuilleBas> _feuille;
    QPointer<QListWidget> _listeSuggestions;
    QPointer<QPushButton> _enregistrer;
};
}
