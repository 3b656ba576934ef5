/*
 * Opens a bottom sheet in which the charges making up a cost price are edited, totalled and handed
 * back. ouvrirCoutRevient shows the sheet first, under a busy bar, then reads the lines, fills
 * ContenuCoutRevient with them and waits for the sheet to close. Each edit updates the line's
 * record and goes through majTotal, which also decides whether the lines may be reported.
 * Validation and the waiting coroutine share one optional result: the click handler fills it
 * before it closes the sheet, and the coroutine returns it afterwards.
 */
#include "components/cout_revient_sheet.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/sqlite_db.h"
#include "components/theme_provider.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace zolt {

// The whole-number branch prints through qint64, so a large round amount keeps all its digits:
// 2500000 gives "2500000", never an exponent.
QString nombreCoutRevient(double x)
{
    if (x == double(qint64(x))) return QString::number(qint64(x));
    return QString::number(x, 'g', QLocale::FloatingPointShortest);
}

namespace {

// The sheet's content: one label and one amount field per line, the running total and the
// validation button.
class ContenuCoutRevient : public QWidget {
public:
    ContenuCoutRevient(FeuilleBas* feuille, const QString& devise) : QWidget(feuille->panneau()), _feuille(feuille), _devise(devise)
    {
        setObjectName(QStringLiteral("contenuCoutRevient"));
        setAutoFillBackground(true);
        auto* l = new QVBoxLayout(this);
        auto* entete = new QHBoxLayout;
        auto* calc = new QLabel(this);
        calc->setPixmap(pixmapIcone(QStringLiteral("calculate"), 24, QColor(0x00, 0x20, 0x60)));
        entete->addWidget(calc);
        auto* titre = new QLabel(QStringLiteral("Composer le coût de revient"), this);
        titre->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
        entete->addWidget(titre, 1);
        auto* fermer = new QToolButton(this);
        fermer->setObjectName(QStringLiteral("fermerCoutRevient"));
        fermer->setAccessibleName(QStringLiteral("Fermer"));
        fermer->setIcon(icone(QStringLiteral("close")));
        connect(fermer, &QToolButton::clicked, feuille, &FeuilleBas::fermer);
        entete->addWidget(fermer);
        l->addLayout(entete);
        _chargement = new QProgressBar(this);
        // A range of 0 to 0 makes the bar a busy indicator; remplir hides it once the lines are
        // there.
        _chargement->setRange(0, 0);
        l->addWidget(_chargement);
        auto* defilement = new QScrollArea(this);
        defilement->setWidgetResizable(true);
        defilement->setFrameShape(QFrame::NoFrame);
        auto* cadre = new QWidget;
        _cadre = cadre;
        _lignes = new QVBoxLayout(cadre);
        _lignes->setSpacing(8);
        // This stretch stays the last item of the layout and keeps the rows packed at the top;
        // ajouterLigne relies on it for its insertion index.
        _lignes->addStretch();
        defilement->setWidget(cadre);
        l->addWidget(defilement, 1);
        auto* trait = new QFrame(this);
        trait->setFrameShape(QFrame::HLine);
        l->addWidget(trait);
        auto* bas = new QHBoxLayout;
        auto* ajouter = new QPushButton(QStringLiteral("Ajouter une charge"), this);
        ajouter->setObjectName(QStringLiteral("ajouterCharge"));
        connect(ajouter, &QPushButton::clicked, this, [this] { ajouterLigne(ChargeRevient()); });
        bas->addWidget(ajouter);
        bas->addStretch();
        _total = new QLabel(this);
        _total->setObjectName(QStringLiteral("totalCharges"));
        _total->setStyleSheet(QStringLiteral("font-weight:bold;"));
        bas->addWidget(_total);
        l->addLayout(bas);
        _valider = new QPushButton(icone(QStringLiteral("check")), QStringLiteral("Reporter dans la fiche"), this);
        _valider->setObjectName(QStringLiteral("reporterCharges"));
        _valider->setMinimumHeight(40);
        _valider->setStyleSheet(styleBoutonPrincipal());
        l->addWidget(_valider);
        majTotal();
    }

    // One row of the sheet. `charge.montant` follows the typing, whereas `charge.libelle` keeps
    // its initial text until charges() reads the field. The widgets belong to the Qt parent, so
    // dropping the record does not remove the row from the screen.
    struct Ligne {
        ChargeRevient charge;
        QWidget* rangee;
        QLineEdit *libelle, *montant;
        QString refus; // why the typed amount does not read, empty when it does
    };

    // Appends to the rows already present rather than replacing them.
    void remplir(const QList<ChargeRevient>& charges)
    {
        for (const auto& c : charges) ajouterLigne(c);
        _chargement->hide();
        majTotal();
    }

    // Adds a row and its record, for a loaded line as well as for a blank one. The field gets its
    // text before textChanged is connected, so a loaded amount is kept as given and not read back
    // from its displayed form.
    void ajouterLigne(const ChargeRevient& c)
    {
        auto* rangee = new QWidget(_cadre);
        auto* h = new QHBoxLayout(rangee);
        h->setContentsMargins(0, 0, 0, 0);
        auto* libelle = new QLineEdit(c.libelle, rangee);
        libelle->setObjectName(QStringLiteral("libelleCharge"));
        libelle->setAccessibleName(QStringLiteral("Charge"));
        libelle->setPlaceholderText(QStringLiteral("Transport, douane…"));
        // A zero amount leaves the field empty, so that the placeholder shows instead of a 0 to
        // erase.
        auto* montant = new QLineEdit(c.montant == 0 ? QString() : nombreCoutRevient(c.montant), rangee);
        montant->setObjectName(QStringLiteral("montantCharge"));
        montant->setAccessibleName(QStringLiteral("Montant"));
        montant->setPlaceholderText(QStringLiteral("Montant"));
        // The validator only filters characters: "1.2.3" passes it, so the real reading is left to
        // lireSaisieMontant.
        montant->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), montant));
        montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        auto* devise = new QLabel(_devise, rangee);
        auto* retirer = new QToolButton(rangee);
        retirer->setObjectName(QStringLiteral("retirerCharge"));
        retirer->setAccessibleName(QStringLiteral("Retirer"));
        retirer->setToolTip(QStringLiteral("Retirer"));
        retirer->setIcon(icone(QStringLiteral("remove_circle"), QColor(0xd3, 0x2f, 0x2f)));
        h->addWidget(libelle, 3);
        h->addWidget(montant, 2);
        h->addWidget(devise);
        h->addWidget(retirer);
        // Inserts just before the final stretch: with two rows the layout counts 3 items and the
        // new row goes to index 2.
        _lignes->insertWidget(_lignes->count() - 1, rangee);
        rangee->show();
        _donnees.append(std::make_shared<Ligne>(Ligne{c, rangee, libelle, montant}));
        // The handlers hold the record weakly, so `_donnees` alone keeps it alive. Once the line
        // is removed, lock() fails and a late signal from its widgets does nothing.
        std::weak_ptr<Ligne> faible = _donnees.last();
        connect(montant, &QLineEdit::textChanged, this, [this, faible](const QString& t) {
            if (auto l = faible.lock()) {
                const nombres::Saisie lu = nombres::lireSaisieMontant(t, _devise, {.videVautZero = true});
                // An amount that does not read counts as 0 and leaves its reason in `refus`, which
                // blocks validation until the text is corrected.
                l->charge.montant = lu ? lu.valeur : 0;
                l->refus = lu ? QString() : lu.erreur;
                majTotal();
            }
        });
        connect(retirer, &QToolButton::clicked, this, [this, faible] {
            if (auto l = faible.lock()) retirerLigne(l);
        });
        majTotal();
    }

    // The caller's own shared_ptr keeps the record alive after it leaves the list, so `l->rangee`
    // can still be used. The row is deleted later because this runs inside the click of a button
    // that the row owns.
    void retirerLigne(const std::shared_ptr<Ligne>& l)
    {
        _donnees.removeOne(l);
        l->rangee->deleteLater();
        // The sheet always shows at least one line.
        if (_donnees.isEmpty()) ajouterLigne(ChargeRevient());
        majTotal();
    }

    // Returns the lines in display order, blank ones included; dropping those is left to the code
    // that stores them.
    QList<ChargeRevient> charges() const
    {
        QList<ChargeRevient> r;
        for (const auto& l : _donnees) {
            ChargeRevient c = l->charge;
            c.libelle = l->libelle->text();
            r << c;
        }
        return r;
    }

    // A charge whose amount does not read holds the report back and says why, beside the total.
    void majTotal()
    {
        // When several lines are refused, the message shows the last one's reason, since each
        // overwrites the one before.
        QString refus;
        for (const auto& l : _donnees)
            if (!l->refus.isEmpty()) refus = QStringLiteral("Montant invalide : ") + l->refus;
        _total->setText(refus.isEmpty() ? QStringLiteral("Total : ") + nombreCoutRevient(CoutRevientService::total(charges())) + QLatin1Char(' ') + _devise
                                        : refus);
        _total->setStyleSheet(refus.isEmpty() ? QString() : QStringLiteral("color:#C62828;"));
        if (_valider) _valider->setEnabled(refus.isEmpty());
    }

    QPushButton* valider() const { return _valider; }

private:
    FeuilleBas* _feuille;
    QString _devise;
    QProgressBar* _chargement;
    QWidget* _cadre;
    QVBoxLayout* _lignes;
    QLabel* _total;
    QPushButton* _valider = nullptr;
    // Owns the records, in the order of the rows on screen.
    QList<std::shared_ptr<Ligne>> _donnees;
};
}

namespace {
// The line a product without stored lines starts with: what it was bought for.
ChargeRevient ligneAchat(double prixAchat)
{
    ChargeRevient c;
    c.libelle = QStringLiteral("Prix d'achat");
    c.montant = prixAchat;
    return c;
}
}

// The strings are taken by value because the coroutine outlives the call. `charges` is only a
// pointer: the list must stay alive until the task completes.
QCoro::Task<std::optional<ResultatCoutRevient>> ouvrirCoutRevient(QWidget* ecran, QString barcode, QString devise, double prixAchat,
                                                                  QList<ChargeRevient>* charges)
{
    auto* feuille = new FeuilleBas(ecran, 0.88, QStringLiteral("feuilleCoutRevient"));
    QPointer<FeuilleBas> garde(feuille);
    auto* contenu = new ContenuCoutRevient(feuille, devise);
    auto* l = new QVBoxLayout(feuille->panneau());
    l->addWidget(contenu);
    feuille->ouvrir();

    // Starts empty, which is what the caller receives when the sheet closes without validation.
    auto resultat = std::make_shared<std::optional<ResultatCoutRevient>>();
    auto validation = std::make_shared<bool>(false);
    QObject::connect(contenu->valider(), &QPushButton::clicked, contenu, [contenu, validation, resultat, barcode, charges, garde] {
        if (*validation) return;
        *validation = true;
        contenu->valider()->setEnabled(false);
        contenu->valider()->setText(QStringLiteral("Enregistrement…"));
        // The state is passed as parameters, which are copied into the coroutine's frame. Captures
        // would live in the temporary lambda, gone before the save resumes.
        [](QPointer<FeuilleBas> garde, ContenuCoutRevient* contenu, std::shared_ptr<std::optional<ResultatCoutRevient>> resultat,
           QString barcode, QList<ChargeRevient>* charges) -> QCoro::Task<> {
            // The lines are copied out of the widgets before the first suspension, and `contenu`
            // is not touched after it, as the sheet may close during the save.
            const QList<ChargeRevient> lignes = contenu->charges();
            ResultatCoutRevient r;
            r.total = CoutRevientService::total(lignes);
            if (!barcode.isEmpty()) {
                try {
                    co_await CoutRevientService::instance().enregistrer(barcode, lignes);
                } catch (const SqliteErreur& e) {
                    // A failed save does not cancel the report: the total is still returned, with
                    // the reason in `erreur`.
                    r.erreur = messageEchecBase(e, QStringLiteral("Les charges du produit n'ont pas été enregistrées."));
                } catch (const std::exception& e) {
                    r.erreur = QString::fromUtf8(e.what());
                }
            } else if (charges) {
                // Without a barcode the caller's list is rewritten. A line with a blank label and
                // amount 0 is dropped; one with no label but 500 is kept.
                charges->clear();
                for (const auto& c : lignes)
                    if (!c.libelle.trimmed().isEmpty() || c.montant != 0) charges->append(c);
            }
            *resultat = r;
            // The result is set before closing, because the closing is what lets the waiting
            // coroutine read it.
            if (garde) garde->fermer();
        }(garde, contenu, resultat, barcode, charges);
    });

    QList<ChargeRevient> lignes;
    if (!barcode.isEmpty())
        lignes = co_await CoutRevientService::instance().lire(barcode);
    else if (charges)
        lignes = *charges;
    // The sheet may have been closed during the read; its content went with it, so nothing may be
    // filled in.
    if (!garde) co_return std::nullopt;
    // With nothing stored and a purchase price of 1500, the sheet opens on one "Prix d'achat" line
    // of 1500; with a price of 0, on one blank line.
    if (lignes.isEmpty() && prixAchat != 0) lignes << ligneAchat(prixAchat);
    if (lignes.isEmpty()) lignes << ChargeRevient();
    contenu->remplir(lignes);
    co_await FeuilleBas::attendreFermeture(feuille);
    co_return *resultat;
}
}
