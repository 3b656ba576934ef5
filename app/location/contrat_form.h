#pragma once
#include "location/location_contrats.h"
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zolt {

class FeuilleBas;

// The sheet through which an item is let under a contract ("Nouvelle location") or its active
// contract is extended, paid and closed ("Gestion du contrat").
class ContratForm : public QWidget {
    Q_OBJECT
public:
    ContratForm(QVariantMap item, std::optional<QVariantMap> contrat, std::function<void()> fin, QString idm, QString suc,
                QWidget* parent = nullptr);

    // Opens the form in a sheet over the screen's window; the sheet closes with "Annuler".
    static FeuilleBas* ouvrir(QWidget* ecran, QVariantMap item, std::optional<QVariantMap> contrat, std::function<void()> fin, QString idm,
                              QString suc);

    bool gestion() const { return _contrat.has_value(); }
    bool occupe() const { return _occupe; }
    const location_contrats::Montants& montants() const { return _montants; }
    QDateTime debut() const { return _debut; }
    QDateTime finPrevue() const { return _fin; }
    void setDebut(const QDateTime& d);

    QCoro::Task<> _saveContrat();
    QCoro::Task<> _cloturerContrat();

private:
    void _loadContratData();
    void _updateDateFin();
    void _calculateTotal();
    void choisirType(const QString& type);
    location_contrats::SaisieContrat saisie() const;
    QCoro::Task<> choisirDebut();
    void occuper(bool oui);
    void fermerFeuille();

    const QVariantMap _item;
    const std::optional<QVariantMap> _contrat;
    const std::function<void()> _achevement;
    const QString _idm, _suc;
    QString _type = QStringLiteral("individu");
    QDateTime _debut, _fin;
    double _dejaPaye = 0;
    location_contrats::Montants _montants;
    bool _occupe = false;

    QPushButton *_individu, *_societe, *_enregistrer, *_cloturer = nullptr;
    QComboBox *_civilite, *_piece;
    QLabel *_libelleCivilite, *_dateDebut, *_dateFin, *_totalPrevu, *_reste, *_totalApres = nullptr;
    QLabel *_erreurNom, *_erreurQuantite;
    QLineEdit *_nom, *_tel, *_adresse, *_numeroPiece, *_quantite, *_caution, *_paye, *_dejaPayeChamp = nullptr;
};
}
