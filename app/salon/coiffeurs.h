#pragma once
#include "salon/cadre_salon.h"
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QDialog;

namespace zolt {

class DatabaseService;

// The salon's hairdressers of the branch: a searchable list, add, edit, (soft) delete, and the
// manual exchange with the server. Other screens know a hairdresser by its key `iu`.
class CoiffeursScreen : public QWidget {
    Q_OBJECT
public:
    explicit CoiffeursScreen(QWidget* parent = nullptr);

    bool occupe() const { return _occupe; }
    bool charge() const { return _charge; }
    const QList<QVariantMap>& affiches() const { return _affiches; }

    QCoro::Task<> _checkAndCreateTable();
    QCoro::Task<> _loadCoiffeurs();
    void _filterCoiffeurs();
    QCoro::Task<> _addCoiffeur(QString nom, QString telephone);
    QCoro::Task<> _updateCoiffeur(qint64 id, QString nom, QString telephone);
    QCoro::Task<> _deleteCoiffeur(qint64 id);
    QCoro::Task<> _exporterCoiffeurs();
    QCoro::Task<> _importerCoiffeurs();

    void ouvrirAjout();
    void ouvrirModification(int ligne);
    void confirmerSuppression(int ligne);

private:
    void _snack(const QString& texte, const QColor& fond);
    void montrer();
    QDialog* formulaire(const QString& titre, const QString& valider, const QVariantMap& ligne, std::function<void(QString, QString)> fin);

    DatabaseService& _db;
    salon::CadreSalon _cadre;
    QList<QVariantMap> _tous;
    QList<QVariantMap> _affiches;
    bool _occupe = false;
    bool _charge = false;
};
}
