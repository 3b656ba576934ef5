#pragma once
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QStackedWidget;
class QStandardItemModel;
class QTableView;

namespace zolt {

class DatabaseService;
class FeuilleBas;

// The sale sheet's figures for a service: price × quantity − discount, never below 0. An empty
// quantity counts as 1, an empty discount as 0; a quantity or a discount that does not read
// counts so too on the sheet, and its reason in erreur keeps the sale from being written.
struct ChiffresVenteSalon {
    double prix = 0;
    double quantite = 1;
    double remise = 0;
    double total = 0;
    QString erreur;
    static ChiffresVenteSalon depuis(const QVariantMap& service, const QString& quantite, const QString& remise);
};

// The salon's till: the branch's live services; one of them sold to a client, performed by a
// hairdresser, written as one receipt row (the client created when new, in the same
// transaction), then its receipt.
class VenteServiceSalonScreen : public QWidget {
    Q_OBJECT
public:
    explicit VenteServiceSalonScreen(QWidget* parent = nullptr);

    bool charge() const { return _charge; }
    const QList<QVariantMap>& affiches() const { return _affiches; }
    const QList<QVariantMap>& coiffeurs() const { return _coiffeurs; }
    FeuilleBas* feuille() const { return _feuille; }

    QCoro::Task<> _loadData();
    void _filterServices();
    void _openBottomSheet(const QVariantMap& service);
    QList<QPair<QString, QString>> _searchClients(const QString& texte);
    // The written row (as inserted) or nullopt after showing "Erreur: " and the error, or the
    // figures' own refusal (nothing is written then).
    std::optional<QVariantMap> _enregistrerVenteService(const QString& client, const QString& iuCoiffeur, const QString& nomCoiffeur,
                                                        const QString& mode, const QVariantMap& service, const ChiffresVenteSalon& chiffres,
                                                        const QString& telephone);

    // The quantity field's text kept to digits, an optional point and two decimals.
    static QString filtrerQuantite(const QString& texte);

private:
    void montrer();
    DatabaseService& _db;
    QList<QVariantMap> _tous;
    QList<QVariantMap> _affiches;
    QList<QVariantMap> _coiffeurs;
    QLineEdit* _recherche = nullptr;
    QStackedWidget* _pages = nullptr;
    QStandardItemModel* _modele = nullptr;
    QTableView* _vue = nullptr;
    FeuilleBas* _feuille = nullptr;
    bool _charge = false;
};
}
