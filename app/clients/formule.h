#pragma once
#include "services/nombres.h"
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QDialog;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zolt {

class FeuilleBas;

// A quantity typed by hand: a finite number above 0, at most three decimals, a comma or a point
// before them and blanks between the thousands; a refusal carries its French reason.
nombres::Saisie lireQuantiteSaisie(const QString& texte);

// A key made of the time in milliseconds, for the rows of a table that keys them so (formulas,
// service lines): the first millisecond from now that neither this process gave out nor the
// table already holds for the merchant, so that two rows made within one millisecond, or under
// a clock set back, never share a key.
QString cleMillisecondeLibre(const QString& table, const QString& idm);

// The catalogue of subscription formulas of the branch: listed as cards, added from a bottom
// sheet, edited in a dialog, deleted by status, and exchanged with the server from the menu
// (and sent again after every change). Always on the local table.
class FormuleScreen : public QWidget {
    Q_OBJECT
public:
    explicit FormuleScreen(QWidget* parent = nullptr);

    static const QStringList& frequences();
    static const QStringList& devises();

    void checkAndCreateProduitsTableCat();
    QCoro::Task<> _loadUserData();
    QCoro::Task<> _getProductCount();
    QCoro::Task<> _refreshFormules();
    void _showAddFormuleBottomSheet();
    void _showEditFormuleDialog(const QVariantMap& ligne);
    QCoro::Task<> _addFormule();
    QCoro::Task<> _updateFormule();
    QCoro::Task<> _confirmDeleteFormule(qint64 id);
    QCoro::Task<> _softDeleteFormule(qint64 id);
    void _clearForm();
    void _showSnackBar(const QString& message);
    QCoro::Task<> envoiFormules();
    QCoro::Task<> synchroniserFormules();

    // Read by tests and by the cards.
    const QList<QVariantMap>& formules() const { return _formules; }
    int compte() const { return _compte; }
    bool charge() const { return _charge; }
    bool occupe() const { return _occupations > 0; }
    int envoisEnCours() const { return _envois; }
    QString description() const { return _description; }
    QString prix() const { return _prix; }
    QString frequence() const { return _frequence; }
    QString devise() const { return _devise; }
    std::optional<qint64> idEdite() const { return _idEdite; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // The typed fields as a row's columns; nothing (and the message shown) when one is empty.
    std::optional<QVariantMap> champsSaisis();

    void redessiner();
    QWidget* _buildFormuleCard(const QVariantMap& ligne, QWidget* parent);
    QWidget* _buildFormuleForm(bool edition, QWidget* parent, std::function<void()> fermer);
    void setOccupe(bool oui);

    QString _idm = QStringLiteral("0"), _idSuc = QStringLiteral("0");
    QString _description, _prix;
    QString _frequence = QStringLiteral("Mois"), _devise = QStringLiteral("USD");
    std::optional<qint64> _idEdite;
    int _compte = 0;
    int _occupations = 0;
    int _envois = 0;
    bool _charge = false;
    QList<QVariantMap> _formules;

    QLabel* _sousTitre = nullptr;
    QStackedWidget* _corps;
    QVBoxLayout* _cartes;
    QWidget* _voile;
    QPointer<FeuilleBas> _feuille;
    QPointer<QDialog> _dialogue;
};
}
