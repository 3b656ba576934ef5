/*
 * Builds the modal entry form of the hospital screens and the small dialogs that go with it, each
 * awaited as a coroutine. A caller adds rows to the form, waits in `attendreConfirmation`, then
 * reads the fields with `montant` or `entier`; a refused field leaves the form open, so the caller
 * can wait again on the same form. The other functions each ask one question and return its
 * answer.
 */
#include "hopital/dialogues_hopital.h"
#include "ecrans_secteur/dialogues_secteur.h"
#include "components/feuille_bas.h"
#include "components/barre_message.h"
#include "hopital/hopital_commun.h"
#include <QCalendarWidget>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <qcoro/qcorosignal.h>

namespace zolt::hopital {

// Only "Annuler" is wired here, to `reject`. The confirming button has no effect of its own until
// `attendreConfirmation` listens to it.
FormulaireHopital::FormulaireHopital(QWidget* ecran, const QString& titre, const QString& nom, const QString& confirmer)
    : QDialog(ecran)
{
    setObjectName(nom);
    setWindowTitle(titre);
    setAccessibleName(titre);
    auto* l = new QVBoxLayout(this);
    auto* t = new QLabel(titre, this);
    t->setObjectName(QStringLiteral("titreFormulaire"));
    t->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(t);
    _champs = new QFormLayout;
    l->addLayout(_champs);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    _annuler = new QPushButton(QStringLiteral("Annuler"), this);
    _annuler->setObjectName(QStringLiteral("annuler"));
    _confirmer = new QPushButton(confirmer, this);
    _confirmer->setObjectName(QStringLiteral("enregistrer"));
    // Enter in a field presses this button, so it counts as a confirmation.
    _confirmer->setDefault(true);
    boutons->addWidget(_annuler);
    boutons->addWidget(_confirmer);
    l->addLayout(boutons);
    connect(_annuler, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(420);
}

namespace {
// The message takes its label from the accessible name that `ligne` and `champChoisi` set: a field
// labelled "Jours" gives "Jours : " followed by the reason.
void refuserSaisie(FormulaireHopital* f, const QLineEdit* champ, const QString& erreur)
{
    BarreMessage::afficher(f, champ->accessibleName().trimmed() + QStringLiteral(" : ") + erreur, BarreMessage::rouge());
}
}

// Test the optional itself, not its number: an accepted 0 is a value, only nullopt means refused.
std::optional<double> FormulaireHopital::montant(const QLineEdit* champ, const nombres::ReglesSaisie& regles)
{
    const nombres::Saisie s = montantSaisi(champ->text(), regles);
    if (!s) {
        refuserSaisie(this, champ, s.erreur);
        return std::nullopt;
    }
    return s.valeur;
}

std::optional<int> FormulaireHopital::entier(const QLineEdit* champ, double maximum)
{
    const nombres::Saisie s = entierSaisi(champ->text(), maximum);
    if (!s) {
        refuserSaisie(this, champ, s.erreur);
        return std::nullopt;
    }
    // The conversion drops any fraction and has no check of its own, so `maximum` must fit in an
    // int.
    return int(s.valeur);
}

QLineEdit* FormulaireHopital::ligne(const QString& libelle, const QString& nom, const QString& texte)
{
    auto* e = new QLineEdit(texte, this);
    e->setObjectName(nom);
    e->setAccessibleName(libelle);
    auto* lab = new QLabel(libelle, this);
    lab->setBuddy(e);
    _champs->addRow(lab, e);
    return e;
}

QComboBox* FormulaireHopital::choix(const QString& libelle, const QString& nom, const QStringList& valeurs, const QString& courant)
{
    auto* c = new QComboBox(this);
    c->setObjectName(nom);
    c->setAccessibleName(libelle);
    c->addItems(valeurs);
    // The list is not editable, so a `courant` absent from `valeurs` selects nothing new and the
    // first entry stays current.
    if (!courant.isEmpty()) c->setCurrentText(courant);
    auto* lab = new QLabel(libelle, this);
    lab->setBuddy(c);
    _champs->addRow(lab, c);
    return c;
}

// `bouton` is written without a test and must not be null. The caller connects it, since the
// read-only field can only be filled by code. Its object name derives from the field's: "medecin"
// gives "choisir_medecin".
QLineEdit* FormulaireHopital::champChoisi(const QString& libelle, const QString& nom, QPushButton** bouton)
{
    auto* rangee = new QWidget(this);
    auto* h = new QHBoxLayout(rangee);
    h->setContentsMargins(0, 0, 0, 0);
    auto* e = new QLineEdit(rangee);
    e->setObjectName(nom);
    e->setAccessibleName(libelle);
    e->setReadOnly(true);
    auto* b = new QPushButton(QStringLiteral("Choisir"), rangee);
    b->setObjectName(QStringLiteral("choisir_") + nom);
    b->setAccessibleName(QStringLiteral("Choisir : ") + libelle);
    h->addWidget(e, 1);
    h->addWidget(b);
    auto* lab = new QLabel(libelle, this);
    lab->setBuddy(e);
    _champs->addRow(lab, rangee);
    *bouton = b;
    return e;
}

// Pair each call with true with one with false, on failure too, or neither button answers again.
void FormulaireHopital::occupe(bool oui)
{
    _confirmer->setEnabled(!oui);
    _annuler->setEnabled(!oui);
}

namespace {
// Turns the three possible ends of the wait, whose signals have different signatures, into one
// signal that a coroutine can await. Its Q_OBJECT in a source file is why the .moc is included at
// the end.
class RelaisFormulaire : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void fini(bool confirme);
};
}

QCoro::Task<bool> attendreConfirmation(FormulaireHopital* f)
{
    QPointer<FormulaireHopital> garde(f);
    // A form still open from an earlier confirmation is not opened again, which lets a caller loop
    // after a refused entry.
    if (!f->isVisible()) {
        f->setWindowModality(Qt::WindowModal);
        f->open();
    }
    auto* relais = new RelaisFormulaire;
    QPointer<RelaisFormulaire> gardeRelais(relais);
    // Only the first end answers. The form may answer from its destruction, past its own
    // destructor: the answer calls nothing of it, its button is taken now.
    QObject* formulaire = f;
    const QPointer<QPushButton> bouton = f->confirmer();
    const auto repondre = [relais, formulaire, bouton](bool oui) {
        // Disconnecting comes before the emit: a confirmation followed by the form closing would
        // otherwise answer twice.
        QObject::disconnect(formulaire, nullptr, relais, nullptr);
        if (bouton) QObject::disconnect(bouton, nullptr, relais, nullptr);
        emit relais->fini(oui);
    };
    QObject::connect(bouton.data(), &QPushButton::clicked, relais, [repondre] { repondre(true); });
    QObject::connect(f, &QDialog::finished, relais, [repondre] { repondre(false); });
    QObject::connect(f, &QObject::destroyed, relais, [repondre] { repondre(false); });
    const bool oui = co_await qCoro(relais, &RelaisFormulaire::fini);
    // Deferred, because the coroutine may be resumed from inside this object's own signal.
    if (gardeRelais) gardeRelais->deleteLater();
    // A confirmation counts only if the form still exists, so true means the caller may read its
    // fields.
    co_return oui && garde;
}

QCoro::Task<std::optional<QDate>> choisirDate(QWidget* ecran, QDate min, QDate max, QDate depart)
{
    // The order changes here: `depart` comes first for the calendar. All three are QDate, so the
    // compiler would not notice a swap.
    co_return co_await choisirDateCalendrier(ecran, depart, min, max);
}

QCoro::Task<bool> confirmer(QWidget* ecran, QString titre, QString texte, QString action, QString nom)
{
    // The button names are the same for every question; only `nom` tells one dialog from another.
    Question q{.nom = nom,
               .titre = titre,
               .titreEnTete = true,
               .nomTexte = QStringLiteral("texteConfirmation"),
               .texte = texte,
               .non = QStringLiteral("Annuler"),
               .nomNon = QStringLiteral("refuser"),
               .oui = action,
               .nomOui = QStringLiteral("accepter"),
               .ouiRouge = false};
    const bool oui = co_await poserQuestion(ecran, std::move(q));
    co_return oui;
}

QCoro::Task<int> choisirDansListe(QWidget* ecran, QString titre, QStringList entrees, QString nom)
{
    auto* f = new FeuilleBas(ecran, 0.5, nom);
    QListWidget* liste = f->listeTitree(titre, QStringLiteral("liste_") + nom);
    liste->addItems(entrees);
    // The sheet stays a turn after this returns: the choice is shared with it, not a local of ours.
    const auto choisi = std::make_shared<int>(-1);
    // The row is stored before the sheet closes, because closing ends the wait that reads it.
    // Clicking the third entry gives 2; equal texts stay distinct, as the index is returned and
    // not the text.
    QObject::connect(liste, &QListWidget::itemClicked, f, [choisi, liste, f](QListWidgetItem* it) {
        *choisi = liste->row(it);
        f->fermer();
    });
    f->ouvrir();
    co_await FeuilleBas::attendreFermeture(f);
    co_return *choisi;
}
}

#include "dialogues_hopital.moc"
