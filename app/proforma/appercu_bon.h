#pragma once
#include <QDateTime>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace zolt {

class FeuilleBas;

// The last step of a supplier's purchase order: its open lines with their cost, then a sheet
// that names the supplier and validates the order under a number.
class AppercuBonVentes : public QWidget {
    Q_OBJECT
public:
    explicit AppercuBonVentes(QWidget* parent = nullptr);

    void _initDatabaseAndData();
    double _calculateTotalGeneral() const;
    FeuilleBas* _showModal();
    void searchClients(const QString& texte);
    void selectClient(const QVariantMap& fournisseur);
    void _handleSave(const QString& nom, const QString& tel, const QString& email);

    const QList<QVariantMap>& lignes() const { return _lignes; }
    QList<QVariantMap> suggestions() const { return _suggestions; }
    // The order's number: the second of the save, moved on while the merchant already has it.
    static QString numeroLibre(const QString& idm, QDateTime instant);

private:
    void redessiner();
    void majSuggestions();

    QString _id, _idm, _idsuc;
    QList<QVariantMap> _lignes;
    QList<QVariantMap> _suggestions;
    bool _enregistrement = false;
    QVBoxLayout* _corps;
    QWidget* _contenu = nullptr;
    QString _nomTexte, _telTexte, _emailTexte;
    QPointer<FeuilleBas> _feuille;
    QPointer<QLineEdit> _nom, _tel, _email;
    QPointer<QListWidget> _listeSuggestions;
    QPointer<QPushButton> _enregistrer;
};
}
