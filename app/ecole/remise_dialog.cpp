/*
 * Runs the discount form for one fee line as a coroutine: it builds the widgets in code, waits for
 * the dialog to finish, then hands the chosen kind, value and reason to the enrolment service and
 * returns its answer. The kind is held by the button group, whose ids index the two tables below.
 * One lambda redraws the preview from the widgets, so no separate copy of the form's state has to
 * be kept in step. The coroutine may resume after the dialog is gone, which is why it is held by a
 * guarded pointer and its fields are read out before the next wait.
 */
#include "ecole/remise_dialog.h"
#include "ecole/ecole_data_service.h"
#include "ecole/inscription_ecole_service.h"
#include "ecole/outils_ecrans_ecole.h"
#include "services/nombres.h"
#include "services/texte_valeur.h"
#include <QButtonGroup>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

namespace {
// An entry's position is also its button's id in the group, so both tables must keep the same
// order and length. The empty string stands for no discount and matches a line without
// `remise_type`.
const char* const typesRemise[] = {"", "pct", "montant", "gratuit"};
const char* const libellesRemise[] = {"Aucune (plein tarif)", "Pourcentage (%)", "Montant fixe déduit", "Gratuité totale"};

// The value typed for a kind: a percentage between 0 and 100, or an amount in the line's cents
// that may be negative (a deduction that raises the net). Empty reads 0.
nombres::Saisie lireValeur(const QString& t, const QString& type, const QString& devise)
{
    // Only "pct" is capped at 100. Other kinds go through the money reader, including the two that
    // show no field.
    if (type == QLatin1String("pct")) return nombres::lireSaisie(t, {.decimales = 2, .maximum = 100, .videVautZero = true});
    return nombres::lireSaisieMontant(t, devise, {.negatif = true, .videVautZero = true});
}

// What the preview and a kind without input take from the field: 0 when it does not read.
double valeurSaisie(const QString& t, const QString& type, const QString& devise)
{
    const nombres::Saisie s = lireValeur(t, type, devise);
    return s ? s.valeur : 0;
}
}

// The arguments after the parent are taken by value, so they stay in the coroutine's frame while
// the dialog is open, even if the caller's own are gone.
QCoro::Task<std::optional<QVariantList>> _dialogRemise(QWidget* parent, QString matricule, QString annee, QVariantMap ligne, QVariantList bareme,
                                                       std::shared_ptr<bool> applique)
{
    const QString code = texteOuVide(ligne.value(QStringLiteral("code")));
    if (code.isEmpty()) co_return std::nullopt;
    const QString devise = texteOuVide(ligne.value(QStringLiteral("devise")));
    // A line that already carries a discount keeps its full price in `plein`. Starting from it
    // makes a new discount replace the former one instead of being taken off the reduced
    // `montant`.
    const double plein = EcoleDataService::_d(ligne.contains(QStringLiteral("plein")) ? ligne.value(QStringLiteral("plein"))
                                                                                        : ligne.value(QStringLiteral("montant")));
    const QString typeInitial = texteOuVide(ligne.value(QStringLiteral("remise_type")));
    const QString libelle = texteOuVide(ligne.value(QStringLiteral("libelle")));

    // The parent owns the dialog and can delete it during the wait; the guarded pointer then turns
    // null.
    QPointer<QDialog> d = new QDialog(parent);
    d->setObjectName(QStringLiteral("dialogueRemise"));
    d->setWindowTitle(QStringLiteral("Bourse / réduction — ") + (libelle.isEmpty() ? code : libelle));
    d->setAccessibleName(d->windowTitle());
    auto* l = new QVBoxLayout(d.data());
    auto* titre = new QLabel(d->windowTitle(), d);
    QFont f = titre->font();
    f.setBold(true);
    titre->setFont(f);
    l->addWidget(titre);
    l->addWidget(new QLabel(QStringLiteral("Prix plein (payé par les autres) : ") + QString::number(plein, 'f', 2) + devise, d));
    auto* groupe = new QButtonGroup(d);
    // A stored value is shown only if the line also has a kind; otherwise the field starts empty.
    auto* valeur = new QLineEdit(!typeInitial.isEmpty() && ligne.contains(QStringLiteral("remise_val"))
                                     ? texteOuVide(ligne.value(QStringLiteral("remise_val")))
                                     : QString(),
                                 d);
    valeur->setObjectName(QStringLiteral("valeurRemise"));
    valeur->setAccessibleName(QStringLiteral("Valeur"));
    auto* suffixe = new QLabel(d);
    auto* moitie = boutonEcole(QStringLiteral("½ (50 %)"), QStringLiteral("remiseMoitie"), d);
    auto* saisie = new QWidget(d);
    auto* ls = new QHBoxLayout(saisie);
    ls->setContentsMargins(24, 0, 0, 0);
    ls->addWidget(valeur);
    ls->addWidget(suffixe);
    ls->addWidget(moitie);
    ls->addStretch();
    QList<QRadioButton*> choix;
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(QString::fromUtf8(libellesRemise[i]), d);
        r->setObjectName(QStringLiteral("remise_") + (i == 0 ? QStringLiteral("aucune") : QString::fromLatin1(typesRemise[i])));
        r->setChecked(typeInitial == QLatin1String(typesRemise[i]));
        groupe->addButton(r, i);
        l->addWidget(r);
        choix << r;
        // The input of a kind stands under its choice.
        if (i == 2) l->addWidget(saisie);
    }
    // A stored kind that is not in the table checks no button, and the form then falls back to
    // "Aucune".
    if (!groupe->checkedButton()) choix[0]->setChecked(true);
    auto* motif = new QLineEdit(texteOuVide(ligne.value(QStringLiteral("motif"))), d);
    motif->setObjectName(QStringLiteral("motifRemise"));
    motif->setAccessibleName(QStringLiteral("Motif"));
    l->addWidget(new QLabel(QStringLiteral("Motif (ex. Enfant du personnel, bourse…)"), d));
    l->addWidget(motif);
    auto* apercu = new QLabel(d);
    apercu->setObjectName(QStringLiteral("apercuRemise"));
    QFont g = apercu->font();
    g.setBold(true);
    apercu->setFont(g);
    l->addWidget(apercu);
    auto* erreur = new QLabel(d);
    erreur->setObjectName(QStringLiteral("erreurRemise"));
    erreur->setWordWrap(true);
    erreur->setStyleSheet(QStringLiteral("color:#c62828;"));
    erreur->hide();
    l->addWidget(erreur);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* annuler = boutonEcole(QStringLiteral("Annuler"), QStringLiteral("boutonAnnuler"), d);
    auto* appliquer = boutonEcole(QStringLiteral("Appliquer"), QStringLiteral("boutonAppliquer"), d);
    boutons->addWidget(annuler);
    boutons->addWidget(appliquer);
    l->addLayout(boutons);

    // checkedId() is -1 when no button is checked; raising it to 0 keeps the table index in range
    // and reads as no discount.
    auto type = [groupe] { return QString::fromLatin1(typesRemise[std::max(0, groupe->checkedId())]); };
    // The captures are copies of pointers and values, so the slots can keep using this lambda
    // while the coroutine is suspended.
    auto redessiner = [=] {
        const QString t = type();
        saisie->setVisible(t == QLatin1String("pct") || t == QLatin1String("montant"));
        suffixe->setText(t == QLatin1String("pct") ? QStringLiteral("%") : devise);
        moitie->setVisible(t == QLatin1String("pct"));
        apercu->setText(QStringLiteral("Net à payer : ")
                        + QString::number(InscriptionEcoleService::netApresRemise(t, plein, valeurSaisie(valeur->text(), t, devise)), 'f', 2)
                        + devise);
    };
    // idClicked comes from the user's clicks, not from the setChecked() calls above. Picking the
    // percentage with an empty field proposes 50, while a value already typed is kept: "20" stays
    // 20.
    QObject::connect(groupe, &QButtonGroup::idClicked, d, [=](int id) {
        if (QLatin1String(typesRemise[id]) == QLatin1String("pct") && valeur->text().isEmpty()) valeur->setText(QStringLiteral("50"));
        redessiner();
    });
    QObject::connect(valeur, &QLineEdit::textChanged, d, redessiner);
    QObject::connect(moitie, &QPushButton::clicked, d, [valeur] { valeur->setText(QStringLiteral("50")); });
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    // The value of a kind with an input must read; the dialog stays open with it otherwise.
    QObject::connect(appliquer, &QPushButton::clicked, d, [=] {
        const QString t = type();
        if (t == QLatin1String("pct") || t == QLatin1String("montant")) {
            const nombres::Saisie s = lireValeur(valeur->text(), t, devise);
            if (!s) {
                erreur->setText(s.erreur);
                erreur->show();
                return;
            }
        }
        d->accept();
    });
    // None of the signals above has fired yet, so this first call sets the field's visibility, the
    // suffix and the net for the stored discount.
    redessiner();
    // open() returns at once and keeps the event loop running; the coroutine resumes with the
    // result code when finished is emitted.
    d->open();
    const int resultat = co_await qCoro(d.data(), &QDialog::finished);
    // This test must come before type() and the field reads, whose pointers die with the dialog.
    if (!d) co_return std::nullopt;
    // Everything needed is copied out now: deleteLater() takes effect once the event loop runs,
    // which can happen during the service call below.
    const QString t = type();
    const double v = valeurSaisie(valeur->text(), t, devise);
    const QString raison = motif->text().trimmed();
    d->deleteLater();
    if (resultat != QDialog::Accepted) co_return std::nullopt;
    // Set before the write, so that an empty answer from the service can be told from a cancelled
    // dialog.
    if (applique) *applique = true;
    // No discount is passed as an absent kind, not as an empty string.
    std::optional<QString> genre;
    if (!t.isEmpty()) genre = t;
    InscriptionEcoleService service;
    co_return co_await service.appliquerRemiseLigne(annee, bareme, code, matricule, raison, v, genre);
}
}
