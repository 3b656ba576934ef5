#pragma once
#include "ecrans_secteur/dialogues_secteur.h"
#include "components/feuille_bas.h"
#include <QDate>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStringListModel;
class QDialog;
class QVBoxLayout;

namespace zolt {

// A dialog listing texts; the index of the one tapped, nothing when dismissed.
QCoro::Task<std::optional<int>> choisirDansListe(QWidget* parent, QString titre, QString nom, QStringList textes);

// A question with "Annuler" and a confirming button; true only when confirmed.
QCoro::Task<bool> confirmerDepense(QWidget* parent, QString nom, QString titre, QString texte, QString oui = QStringLiteral("Confirmer"),
                                   QString non = QStringLiteral("Annuler"));
// A message with one "OK" button.
QCoro::Task<> informerDepense(QWidget* parent, QString nom, QString titre, QString texte);
// One line under each category of a categories list, so that a long list, where a row may hold
// a category's type on a second line, reads one category at a time.
void separerCategories(QListWidget* liste);

// The one form of the two expense screens, as a sheet: an expense (category, worker for staff
// expenses, payment mode, expense type) or an office withdrawal (network only). It holds the
// entries; the screen that opened it checks and records them when "Enregistrer et Imprimer" is
// pressed (signal enregistrer).
class FormulaireDepense : public FeuilleBas {
    Q_OBJECT
public:
    enum class Genre { Depense, Retrait };

    struct Options {
        Genre genre = Genre::Depense;
        QString categorie;                      // the screen's last choice
        QStringList modesPaiement{QStringLiteral("Cash")};
        // Earlier motifs ("motif") or beneficiaries ("beneficiaire") containing a text.
        std::function<QStringList(const QString& colonne, const QString& texte)> suggestions;
        // The category dialog and the worker dialog (expenses only): the chosen label, or the
        // chosen worker {nom, iu}; nothing when dismissed.
        std::function<QCoro::Task<std::optional<QString>>(QWidget* parent)> choisirCategorie;
        std::function<QCoro::Task<std::optional<QVariantMap>>(QWidget* parent)> choisirTravailleur;
    };

    FormulaireDepense(QWidget* ecran, Options options);

    static const QStringList& devises();
    static const QStringList& reseaux();

    // The entries as typed or chosen.
    QString date() const;
    QString numero() const;
    QString motif() const;
    QString categorie() const;   // the network for a withdrawal
    QString cleTravailleur() const { return _cleTravailleur; }
    QString montant() const;
    QString devise() const;
    QString modePaiement() const;
    QString typeDepense() const;
    QString beneficiaire() const;
    bool personnel() const { return _personnel; }

    // The amount when the entries may be recorded; otherwise nothing, the refusal shown in red:
    // a missing motif, category, beneficiary or voucher number, an amount or a date that does
    // not read.
    std::optional<double> saisieVerifiee();

    // The same, then, when asked, the voucher number looked up over the whole table: one already
    // used is refused in the dialog "Numéro de bon existant" (its text framing the number).
    QCoro::Task<std::optional<double>> verifierPourEnregistrer(bool chercherNumero, QString avantNumero, QString apresNumero);

    void setCategorie(const QString& libelle);
    void setTravailleur(const QString& nom, const QString& iu);
    // While a save runs the button is disabled and says "Veuillez patienter...".
    void setEnregistrement(bool enCours);

signals:
    void enregistrer();
    void categorieChoisie(const QString& libelle);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    // A form of at most 760 px, centred at the bottom: a wide window keeps the screen around it.
    void placerPanneau(const QSize& fenetre) override;

private:
    QLineEdit* champ(const QString& nom, const QString& libelle, const QString& indice = {});
    void lierSuggestions(QLineEdit* e, const QString& colonne);
    QCoro::Task<> ouvrirChoix(QObject* champ);

    Options _options;
    QFormLayout* _form = nullptr;
    QLineEdit* _date = nullptr;
    QLineEdit* _numero = nullptr;
    QLineEdit* _motif = nullptr;
    QLineEdit* _categorie = nullptr;
    QLineEdit* _travailleur = nullptr;
    QLineEdit* _montant = nullptr;
    QComboBox* _devise = nullptr;
    QComboBox* _mode = nullptr;
    QComboBox* _type = nullptr;
    QLineEdit* _beneficiaire = nullptr;
    QPushButton* _enregistrer = nullptr;
    QString _cleTravailleur;
    bool _personnel = false;
    bool _choixOuvert = false;
};
}
