/*
 * Builds the form for one cash movement and hands out its values without saving anything. The kind
 * given at construction decides which fields exist, so the branch button or the other party's list
 * can be a null pointer that later methods test. Presses on the branch and save buttons leave as
 * signals. The listener then reads the getters, passes a picked branch to choisirSuccursale(), and
 * brackets its save with occupe(true) and occupe(false).
 */
#include "change/feuille_mouvement_caisse.h"
#include "plateforme/horloge.h"
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt {

// Installs the layout on the panel itself, so it is called once per sheet: Qt refuses a second
// layout on the same widget. The returned column already holds the handle and the title, and the
// caller adds its content below.
QVBoxLayout* colonneFeuilleCaisse(FeuilleBas* feuille, const QString& titre)
{
    auto* v = new QVBoxLayout(feuille->panneau());
    auto* poignee = new QFrame(feuille->panneau());
    poignee->setFixedSize(42, 4);
    poignee->setStyleSheet(QStringLiteral("background:#D0D0D0;border-radius:2px;"));
    v->addWidget(poignee, 0, Qt::AlignHCenter);
    auto* t = new QLabel(titre, feuille->panneau());
    t->setObjectName(QStringLiteral("titreFeuille"));
    t->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    v->addWidget(t);
    return v;
}

QPushButton* boutonEnregistrerCaisse(QWidget* parent)
{
    auto* b = new QPushButton(QStringLiteral("ENREGISTRER"), parent);
    b->setObjectName(QStringLiteral("enregistrer"));
    b->setMinimumHeight(44);
    b->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;font-weight:bold;border-radius:8px;}"
                                    "QPushButton:disabled{background:#5A6E9A;}"));
    return b;
}

void occuperBoutonCaisse(QPushButton* bouton, bool oui)
{
    // A disabled button emits no clicked signal, so a second press during a save cannot send the
    // movement twice. The caller must pass false after a failure too, or the button stays
    // disabled.
    bouton->setEnabled(!oui);
    bouton->setText(oui ? QStringLiteral("Enregistrement…") : QStringLiteral("ENREGISTRER"));
}

FeuilleMouvementCaisse::FeuilleMouvementCaisse(QWidget* ecran, Genre genre, const QStringList& devises, const QList<CaissierChange>& autres,
                                               const QString& idSuc, const QString& nomSuccursale)
    : FeuilleBas(ecran, 0.7, QStringLiteral("FeuilleMouvementCaisse")), _genre(genre), _autres(autres), _idSuc(idSuc)
{
    QVBoxLayout* v = colonneFeuilleCaisse(this, titre());
    // Five fields at most: they fit the sheet at any window height the program allows.
    auto* contenu = new QWidget(panneau());
    contenu->setObjectName(QStringLiteral("champsFeuille"));
    auto* colonne = new QVBoxLayout(contenu);
    auto* form = new QFormLayout;
    colonne->addLayout(form);
    if (genre != Genre::Restitution) {
        _succursale = new QPushButton(nomSuccursale.isEmpty() ? QStringLiteral("Ma succursale") : nomSuccursale, contenu);
        _succursale->setObjectName(QStringLiteral("champSuccursale"));
        _succursale->setAccessibleName(QStringLiteral("Succursale"));
        connect(_succursale, &QPushButton::clicked, this, &FeuilleMouvementCaisse::succursaleDemandee);
        form->addRow(QStringLiteral("Succursale"), _succursale);
    }
    if (genre != Genre::Initial) {
        _autre = new QComboBox(contenu);
        _autre->setObjectName(QStringLiteral("champAutre"));
        _autre->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        _autre->setMinimumContentsLength(12);
        // The rows follow the order of autres with no extra entry in front, which lets autre() use
        // the row number as an index into _autres. Sorting or filtering here would return the
        // wrong person.
        for (const auto& c : autres)
            _autre->addItem(genre == Genre::Dotation ? c.nom + QStringLiteral(" (") + c.role + QLatin1Char(')') : c.nom);
        const QString libelle = genre == Genre::Dotation ? QStringLiteral("Caissier bénéficiaire") : QStringLiteral("Administrateur");
        _autre->setAccessibleName(libelle);
        form->addRow(libelle, _autre);
    }
    _devise = new QComboBox(contenu);
    _devise->setObjectName(QStringLiteral("champDevise"));
    _devise->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _devise->setMinimumContentsLength(6);
    _devise->setAccessibleName(QStringLiteral("Devise"));
    _devise->addItems(devises);
    form->addRow(QStringLiteral("Devise"), _devise);
    _date = new QDateEdit(contenu);
    _date->setObjectName(QStringLiteral("champDate"));
    _date->setAccessibleName(QStringLiteral("Date"));
    _date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    _date->setCalendarPopup(true);
    const QDate aujourdhui = Horloge::maintenant().date();
    // The upper limit is the day read when the sheet is built; it does not move if the sheet stays
    // open past midnight.
    _date->setDateRange(QDate(2020, 1, 1), aujourdhui);
    _date->setDate(aujourdhui);
    form->addRow(QStringLiteral("Date"), _date);
    auto* ligneMontant = new QHBoxLayout;
    _montant = new QLineEdit(contenu);
    _montant->setObjectName(QStringLiteral("champMontant"));
    _montant->setAccessibleName(QStringLiteral("Montant"));
    _montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    ligneMontant->addWidget(_montant, 1);
    // The label takes its first currency here because the list was filled before the connection
    // below exists, so that first selection would not reach it.
    _suffixe = new QLabel(devise(), contenu);
    _suffixe->setObjectName(QStringLiteral("suffixeMontant"));
    ligneMontant->addWidget(_suffixe);
    form->addRow(QStringLiteral("Montant"), ligneMontant);
    connect(_devise, &QComboBox::currentTextChanged, _suffixe, &QLabel::setText);
    // The button follows the fields, above the messages that stack at the window's foot.
    _enregistrer = boutonEnregistrerCaisse(contenu);
    connect(_enregistrer, &QPushButton::clicked, this, &FeuilleMouvementCaisse::enregistrer);
    colonne->addSpacing(12);
    colonne->addWidget(_enregistrer);
    colonne->addStretch(1);
    v->addWidget(contenu, 1);
}

namespace {
// The title and the success text of each kind of sheet, in the order of Genre.
struct TextesFeuilleCaisse {
    const char* titre;
    const char* succes;
};
constexpr TextesFeuilleCaisse textesFeuilleCaisse[] = {
        {"Solde initial", "Solde initial enregistré"},
        {"Dotation à un caissier", "Dotation effectuée"},
        {"Restitution à l'administrateur", "Restitution effectuée"},
};
}

// The enum value is the row number: Dotation is 1 and gives "Dotation à un caissier". A new kind
// needs its row at the same position, or the index runs past the table.
QString FeuilleMouvementCaisse::titre() const { return QString::fromUtf8(textesFeuilleCaisse[int(_genre)].titre); }
QString FeuilleMouvementCaisse::texteSucces() const { return QString::fromUtf8(textesFeuilleCaisse[int(_genre)].succes); }

QString FeuilleMouvementCaisse::devise() const { return _devise->currentText(); }
QDate FeuilleMouvementCaisse::date() const { return _date->date(); }
QString FeuilleMouvementCaisse::montantTexte() const { return _montant->text(); }

CaissierChange FeuilleMouvementCaisse::autre() const
{
    // A missing list (opening balance) and an empty one (row -1) both end in a default-constructed
    // value, so the caller has to test the result before using it.
    if (!_autre || _autre->currentIndex() < 0 || _autre->currentIndex() >= _autres.size()) return {};
    return _autres.at(_autre->currentIndex());
}

void FeuilleMouvementCaisse::choisirSuccursale(const QString& id, const QString& nom)
{
    if (id.isEmpty() || !_succursale) return;   // "all branches" leaves the form's branch unchanged
    _idSuc = id;
    _succursale->setText(nom);
}

void FeuilleMouvementCaisse::occupe(bool oui) { occuperBoutonCaisse(_enregistrer, oui); }
}
