#pragma once
#include "ecrans_secteur/registre_guichet.h"
#include "components/feuille_bas.h"
#include "services/nombres.h"
#include <QDate>
#include <QPointer>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItem;

namespace zolt {

// The mobile-money networks the agent works with (label and withdrawal fee in percent), and the
// agent's deposits and withdrawals on one of them: the rows, the fee row of a withdrawal and the
// cash-ledger movements. Local tables, or the server scripts in online-only mode.
class ReseauxPage : public RegistreGuichet {
    Q_OBJECT
public:
    explicit ReseauxPage(QWidget* parent = nullptr);

    // A network from the server, read like a local one: a text id as a number, the percentage
    // from `pourcentage_retrait` or else `pourcentage`, a text percentage read as a number.
    static QVariantMap normaliserReseau(const QVariantMap& brut);
    // The withdrawal fee: amount × percentage / 100, unrounded.
    static double fraisRetrait(double montant, double pourcentage);

    const QList<QVariantMap>& reseaux() const { return lignes(); }
    const QList<QVariantMap>& affiches() const { return filtrees(); }
    FeuilleBas* feuilleOperation() const { return _feuilleOperation; }
    double frais() const { return _frais; }
    double total() const { return _total; }

    QCoro::Task<> ensureMobileMoneyTableColumns();
    QCoro::Task<> _loadReseaux();
    QCoro::Task<> _saveReseau();
    QCoro::Task<> _deleteReseau(int id);
    void _openOperationForm(const QVariantMap& reseau);
    void _recalculerFrais();
    // The operation's amount (above 0, in the chosen currency's cents) and withdrawal percentage
    // as typed, each read by the one reader of typed amounts; the message refusing either.
    nombres::Saisie montantOperation() const;
    nombres::Saisie pourcentageOperation() const;
    std::optional<QString> refusOperation() const;
    QCoro::Task<> _enregistrerOperation(QVariantMap reseau);

    static QCoro::Task<QJsonObject> _postResaux(ChampsFormulaire champs, int secondes = 15, bool unique = false);
    static QCoro::Task<QJsonObject> _postOperations(ChampsFormulaire champs, int secondes = 15, bool unique = false);

    // ---- The operations recorded: history, deletion, exchange with the server, report ----

    // The branches whose operations the agent sees: empty (all) for an administrator, else the
    // branch of the preference `idsuc` (all when it is absent).
    QString _scopedIdSuc() const;
    // A server row read like a local one: a text id as a whole number, text amounts and
    // percentages as reals (0 when unreadable).
    static QVariantMap _coerceOp(const QVariantMap& brut);
    // An ISO date or date-time as "dd/MM/yyyy HH:mm"; the text itself when unreadable.
    static QString _formatDate(const QVariant& valeur);
    // The live operations of the period (the current month's first or last day for a missing
    // end), newest first locally, in the server's order online. Never fails: an error is logged
    // and gives an empty list.
    QCoro::Task<QList<QVariantMap>> _loadOperationsMM(std::optional<QDate> debut, std::optional<QDate> fin);
    // Deletes an operation, and with it the fee row of a withdrawal and the cash-ledger movements
    // of both, all together or not at all. Throws on a server or database failure.
    QCoro::Task<> _deleteOperationMM(int id);
    void _showHistoryBottomSheet();
    FeuilleBas* feuilleHistorique() const { return _feuilleHistorique; }

    // The period asked, then its import or export below.
    QCoro::Task<> _importerOperations();
    QCoro::Task<> _exporterOperations();
    // The server's operations of the period, each found by its key and written as sent with the
    // server's columns, unless the local row of that key waits to go up here.
    QCoro::Task<> importerPeriode(QDate debut, QDate fin);
    // The period's operations waiting to go up, in batches of 400, each batch marked sent once
    // the server took it.
    QCoro::Task<> exporterPeriode(QDate debut, QDate fin);
    // The period dialog of the import and export: both days, in either order, or nothing.
    QCoro::Task<std::optional<QPair<QDate, QDate>>> _pickPeriod(QString titre);

    QCoro::Task<> _showRapportDialog();
    QCoro::Task<> _genererRapportPDF(QDate debut, QDate fin, QString reseau);
    // The statement of the operations given (already in date order), one entry, exit and balance
    // group per currency; throws when a row lacks its currency, amount or kind.
    static QByteArray rapportOperationsPdf(const QList<QVariantMap>& operations, QDate debut, QDate fin, const QString& generation);
    // The report's operations read from the local table: live rows of the merchant, of one branch
    // when one is given, between both days included, of one network unless "tous"; in date order.
    static QList<QVariantMap> operationsRapportLocal(const QString& idm, const QString& portee, const QString& de, const QString& a,
                                                     const QString& reseau);
    // Where the report's saved copies go: the folder "Norvanta" of the documents folder.
    static QString dossierRapports();

signals:
    // An operation was recorded; the receipt record of the deposit or withdrawal.
    void operationEnregistree(const QVariantMap& recu);

protected:
    QList<QStandardItem*> cellules(const QVariantMap& reseau) const override;
    void viderChamps() override;
    void remplirChamps(const std::optional<QVariantMap>& reseau) override;
    QVariantMap lue(const QVariantMap& brute, bool) const override { return normaliserReseau(brute); }
    QCoro::Task<> sauver() override { return _saveReseau(); }
    QCoro::Task<> retirer(int id) override { return _deleteReseau(id); }

private:
    // A day field of a period form: a button that opens a calendar and then shows the day in the
    // format given; the day is kept in its property "jour".
    QPushButton* champJour(QWidget* parent, const QString& nom, const QString& libelle, const QString& format);
    QCoro::Task<> choisirJourChamp(QPointer<QPushButton> champ);
    QCoro::Task<> _ouvrir();

    QString _role;
    QLineEdit* _champLibelle = nullptr;
    QLineEdit* _champPourcentage = nullptr;

    // The operation form's values, reset at each opening.
    QString _type = QStringLiteral("DEPOT");
    QString _devise = QStringLiteral("FC");
    double _frais = 0;
    double _total = 0;
    QPointer<FeuilleBas> _feuilleOperation;
    QPointer<FeuilleBas> _feuilleHistorique;
    QPointer<QComboBox> _choixType;
    QPointer<QComboBox> _choixDevise;
    QPointer<QLineEdit> _oMontant, _oReference, _oClient, _oTelephone, _oPourcentage;
    QPointer<QWidget> _boiteFrais;
    QPointer<QLabel> _texteFrais, _texteTotal;
};
}
