#pragma once
#include "salon/cadre_salon.h"
#include "services/nombres.h"
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QComboBox;
class QDialog;
class QLineEdit;

namespace zolt {

class DatabaseService;

// The services the salon sells in the branch: name, category, price in one currency, and the
// split of the price between the hairdresser and the owner (two percentages the form keeps
// complementary). Listed, searched, added, edited, (soft) deleted, exchanged with the server.
class ServicesSalonScreen : public QWidget {
    Q_OBJECT
public:
    explicit ServicesSalonScreen(QWidget* parent = nullptr);

    bool occupe() const { return _occupe; }
    bool charge() const { return _charge; }
    const QList<QVariantMap>& affiches() const { return _affiches; }
    const QStringList& categories() const { return _categories; }

    // The other share for a typed one: "" for an empty text, nothing for a text that is not a
    // number, else 100 − v bounded to 0..100, whole without decimals, else its shortest exact text.
    static std::optional<QString> complement(const QString& saisi);
    // A typed share: a number from 0 to 100, an empty field 0; refused with its reason otherwise.
    static nombres::Saisie lirePart(const QString& texte);
    // The stored price as the list shows it: shortest decimal text, a whole one with ".0".
    static QString prixAffiche(const QVariant& prix);

    QCoro::Task<> _initializeDatabase();
    QCoro::Task<> _checkAndCreateTable();
    QCoro::Task<> _checkAndCreateCategoriesTable();
    QCoro::Task<> _loadCategories();
    QCoro::Task<> _loadServices();
    void _filterServices();
    void _updateComplementaryPercentage(QLineEdit* saisi, QLineEdit* autre, const QString& texte);
    QCoro::Task<> _addService(QString categorie, QString devise, QString nom, double coiffeur, double proprietaire, double prix);
    QCoro::Task<> _updateService(QString categorie, QString devise, qint64 id, QString nom, double coiffeur, double proprietaire, double prix);
    QCoro::Task<> _deleteService(qint64 id);
    QCoro::Task<> _exporterServices();
    QCoro::Task<> _importerServices();

    void ouvrirAjout();
    void ouvrirModification(int ligne);
    void confirmerSuppression(int ligne);

private:
    void _snack(const QString& texte, const QColor& fond);
    void montrer();
    // Adds (id -1) or changes a service.
    QCoro::Task<> _ecrireService(qint64 id, QString categorie, QString devise, QString nom, double coiffeur, double proprietaire, double prix);
    std::optional<QString> refus(const QString& nom, double prix) const;
    void formulaire(const QString& titre, const QString& valider, const QVariantMap& ligne, std::function<void(QVariantMap)> fin);

    DatabaseService& _db;
    salon::CadreSalon _cadre;
    QList<QVariantMap> _tous;
    QList<QVariantMap> _affiches;
    QStringList _categories;
    QString _categorieChoisie;
    bool _occupe = false;
    bool _charge = false;
};
}
