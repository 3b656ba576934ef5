/*
 * Reads a learner's fees, dues and payments, then lets the user pick the fee to pay from a dialog.
 * The dialog has two views of the same data, the dues of the year and all the fees of the school,
 * and one flag selects which is drawn. That flag also decides how a row number is turned back into
 * data, so drawing and picking must follow the same row order. A pick goes to the owner's callback
 * and closes the dialog, while a fee already paid is refused with a message. An administrator can
 * also open the discount form on a due line, whose result replaces the dues.
 */
#include "ecole/selecteur_frais.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "ecole/ecole_data_service.h"
#include "ecole/inscription_ecole_service.h"
#include "ecole/rapport_ecole.h"
#include "ecole/remise_dialog.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "services/nombres.h"
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
QString prefFrais(const char* cle) { return PreferencesService::instance().getString(QString::fromLatin1(cle)).value_or(QString()); }
QString texteFrais(const QVariantMap& l, const char* c) { return texteOuVide(l.value(QString::fromLatin1(c))); }

const QColor rougeDu{0xC6, 0x28, 0x28}, vertSolde{0x2E, 0x7D, 0x32}, grisSolde{0x9E, 0x9E, 0x9E};

// Marks a row as paid. It extends the accessible text already set on the item, or the visible text
// when there is none, so a row with its own announcement must receive it before this call.
void solde(QListWidgetItem* i)
{
    QFont f = i->font();
    f.setStrikeOut(true);
    i->setFont(f);
    i->setForeground(grisSolde);
    poserIcone(i, QStringLiteral("check_circle"), vertSolde);
    // The strike-through says it is paid: so does the row's announced text.
    const QString annonce = i->data(Qt::AccessibleTextRole).toString();
    i->setData(Qt::AccessibleTextRole, (annonce.isEmpty() ? i->text() : annonce) + QStringLiteral(" (soldé)"));
}
}

// Gathers what the dialog shows, field by field, so that a failure partway still leaves the fields
// read before it.
QCoro::Task<DonneesFrais> chargerDonneesFrais(QVariantMap apprenant, QString annee)
{
    DonneesFrais d;
    d.devise = prefFrais("devise");
    // An empty year means the one kept in the preferences.
    d.annee = annee.isEmpty() ? prefFrais("annee") : annee;
    d.matricule = texteFrais(apprenant, "code");
    d.totFrais = apprenant.value(QStringLiteral("tot_frais"));
    EcoleDataService donnees;
    // Read outside the try: a failure here goes to the caller, as there would be no fee to offer.
    d.types = co_await donnees.getFrais();
    try {
        InscriptionEcoleService inscriptions;
        inscriptions.refresh();
        const double totFrais = EcoleDataService::_d(d.totFrais);
        // If a later read throws, this scale stays as it is, without the filter applied at the
        // end.
        d.dus = co_await inscriptions.baremeAnnee(d.annee, d.types, d.matricule, totFrais);
        d.payes = co_await donnees.getPayesParCategorie(d.matricule, d.annee);
        const auto ins = co_await inscriptions.getInscription(d.annee, d.matricule);
        // The class of that year's enrolment comes first; the learner's own record serves only
        // when there is no enrolment or its class is blank.
        QString classe = ins ? texteFrais(*ins, "classe").trimmed() : QString();
        if (classe.isEmpty()) classe = texteFrais(apprenant, "classe").trimmed();
        // Without an enrolment the learner does not count as new.
        const bool nouveau = ins && texteFrais(*ins, "type_inscription") == QLatin1String("nouveau");
        const QSet<QString> noms = co_await inscriptions.aliasClasse(classe);
        // The filter comes last because it needs the class names, the enrolment kind and the
        // payments read above.
        d.dus = InscriptionEcoleService::filtrerBaremeAffichage(d.dus, noms, classe, d.types, nouveau, d.payes, true);
    } catch (const std::exception&) {
        // The picker opens with what was read.
    }
    co_return d;
}

// The data is moved in, and the dialog works on its own copy from then on, including after a
// discount.
SelecteurFrais::SelecteurFrais(QWidget* parent, DonneesFrais donnees, std::function<void(const ChoixFrais&)> choisi)
    : QDialog(parent), _d(std::move(donnees)), _choisi(std::move(choisi))
{
    setObjectName(QStringLiteral("selecteurFrais"));
    setWindowTitle(QStringLiteral("Choisissez le libellé de Frais"));
    setAccessibleName(windowTitle());
    _admin = prefFrais("role") == QLatin1String("Admin");
    // With no dues to show, the dialog opens on the full list instead of an empty one.
    _tous = _d.dus.isEmpty();
    // The height is 70% of the parent's window but at least 360: a window 1000 high gives 700, one
    // 400 high would give 280 and so gets 360.
    if (parent) resize(std::max(420, parent->width()), std::max(360, int(parent->window()->height() * 0.7)));
    auto* l = new QVBoxLayout(this);
    l->addWidget(titreDialogueEcole(windowTitle(), this));
    _sousTitre = new QLabel(this);
    _sousTitre->setObjectName(QStringLiteral("sousTitreFrais"));
    l->addWidget(_sousTitre);
    _bascule = new QPushButton(this);
    _bascule->setObjectName(QStringLiteral("basculeFrais"));
    l->addWidget(_bascule);
    _liste = new QListWidget(this);
    _liste->setObjectName(QStringLiteral("listeFrais"));
    _liste->setAccessibleName(windowTitle());
    _liste->setWordWrap(true);
    _liste->setSpacing(3);
    _liste->setContextMenuPolicy(Qt::CustomContextMenu);
    l->addWidget(_liste, 1);
    _boutonRemise = new QPushButton(QStringLiteral("Bourse / réduction"), this);
    _boutonRemise->setObjectName(QStringLiteral("remiseLigne"));
    _boutonRemise->setAccessibleName(_boutonRemise->text());
    poserIcone(_boutonRemise, QStringLiteral("card_giftcard"));
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), this);
    annuler->setObjectName(QStringLiteral("annulerFrais"));
    auto* pied = new QHBoxLayout;
    pied->addWidget(_boutonRemise);
    pied->addStretch();
    pied->addWidget(annuler);
    l->addLayout(pied);
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(_bascule, &QPushButton::clicked, this, &SelecteurFrais::basculer);
    connect(_liste, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { toucher(_liste->row(i)); });
    connect(_boutonRemise, &QPushButton::clicked, this, [this] {
        // currentRow() is -1 when no row is current, and the button then does nothing.
        if (_liste->currentRow() >= 0) remise(_liste->currentRow());
    });
    connect(_liste, &QListWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        QListWidgetItem* i = _liste->itemAt(p);
        // The menu belongs to the dues view alone, where a row number is an index into `_d.dus`.
        if (!i || _tous || !_admin) return;
        // The row number is kept instead of the item, since a redraw deletes the items.
        const int rang = _liste->row(i);
        QMenu m(this);
        connect(m.addAction(QStringLiteral("Bourse / réduction")), &QAction::triggered, this, [this, rang] { remise(rang); });
        m.exec(_liste->viewport()->mapToGlobal(p));
    });
    redessiner();
}

void SelecteurFrais::basculer()
{
    _tous = !_tous;
    redessiner();
}

// Rebuilds the list from the data. toucher() relies on the order used here: in the full view row 0
// is the fixed school fee and row n is type n - 1, while in the dues view row n is due n.
void SelecteurFrais::redessiner()
{
    _sousTitre->setText(_tous ? QStringLiteral("Tous les frais de l'établissement") : QStringLiteral("Frais dus pour ") + _d.annee);
    _bascule->setText(_tous ? QStringLiteral("Afficher uniquement les frais dus") : QStringLiteral("Afficher tous les frais"));
    _bascule->setAccessibleName(_bascule->text());
    _boutonRemise->setVisible(_admin && !_tous);
    _liste->clear();
    if (_tous) {
        // This row shows the learner's own total, not an amount from the fee types.
        auto* frsc = new QListWidgetItem(QStringLiteral("Frais Scolaire : ") + texteOuVide(_d.totFrais) + _d.devise, _liste);
        frsc->setData(Qt::AccessibleTextRole, frsc->text());
        for (const auto& t : std::as_const(_d.types)) {
            const QString code = texteFrais(t, "code");
            const QString devise = texteFrais(t, "devise").isEmpty() ? _d.devise : texteFrais(t, "devise");
            auto* i = new QListWidgetItem(code + QStringLiteral(" - ") + texteFrais(t, "nom") + QStringLiteral(" - Montant: ") + texteFrais(t, "montant")
                                              + devise,
                                          _liste);
            const double montant = EcoleDataService::_d(t.value(QStringLiteral("montant")));
            // A fee with no amount has nothing to cover, so it is not struck out, and neither is
            // FRSC. toucher() makes the same test, so the two must change together.
            if (code != QLatin1String("FRSC") && montant > 0 && nombres::couvre(_d.payes.value(code), montant)) solde(i);
        }
        return;
    }
    for (const QVariant& v : std::as_const(_d.dus)) {
        const QVariantMap ligne = v.toMap();
        const QString code = texteFrais(ligne, "code");
        // What remains may be negative. With 300 due, 120 paid leaves 180 and a red row; 350 paid
        // leaves -50, and the row is marked as paid.
        const double du = EcoleDataService::_d(ligne.value(QStringLiteral("montant"))), paye = _d.payes.value(code), reste = du - paye;
        const QString devise = texteFrais(ligne, "devise").isEmpty() ? _d.devise : texteFrais(ligne, "devise");
        const QString libelle = texteFrais(ligne, "libelle").isEmpty() ? code : texteFrais(ligne, "libelle");
        QStringList lignes{code + QStringLiteral(" - ") + libelle};
        // The line with the full price appears only when the discount has a label; the reason is
        // added in brackets if there is one.
        if (const QString r = InscriptionEcoleService::libelleRemise(ligne); !r.isEmpty()) {
            const double plein = ligne.contains(QStringLiteral("plein")) ? EcoleDataService::_d(ligne.value(QStringLiteral("plein"))) : du;
            QString t = QStringLiteral("Plein ") + montantEcole(plein) + devise + QStringLiteral("  •  ") + r;
            if (!texteFrais(ligne, "motif").isEmpty()) t += QStringLiteral(" (") + texteFrais(ligne, "motif") + QLatin1Char(')');
            lignes << t;
        }
        lignes << QStringLiteral("Dû ") + montantEcole(du) + devise + QStringLiteral("   •   Payé ") + montantEcole(paye) + QStringLiteral("   •   Reste ")
                      + montantEcole(reste);
        auto* i = new QListWidgetItem(lignes.join(QLatin1Char('\n')), _liste);
        // Announced whole: the amounts are what the row is chosen for.
        i->setData(Qt::AccessibleTextRole, lignes.join(QStringLiteral(". ")));
        if (reste > 0)
            i->setForeground(rougeDu);
        else
            solde(i);
        if (_admin) i->setToolTip(QStringLiteral("Bourse / réduction"));
    }
}

// The message goes on the parent's window when there is one, otherwise on the dialog itself.
void SelecteurFrais::message(const QString& texte)
{
    BarreMessage::afficher(parentWidget() ? parentWidget()->window() : this, texte, BarreMessage::orange(), 4000);
}

// Turns a row back into a fee according to the current view. The callback runs before accept(), so
// the owner has the choice by the time the dialog reports its result.
void SelecteurFrais::toucher(int rang)
{
    if (rang < 0) return;
    if (_tous) {
        if (rang == 0) {
            // The school fee is passed without an amount, unlike the other choices.
            _choisi(ChoixFrais{QStringLiteral("FRSC"), QStringLiteral("Frais Scolaire"), _d.devise, std::nullopt});
            accept();
            return;
        }
        // Row 0 is taken by the fixed entry, so with three types rows 1 to 3 are valid and row 4
        // is ignored.
        if (rang - 1 >= _d.types.size()) return;
        const QVariantMap t = _d.types[rang - 1];
        const QString code = texteFrais(t, "code");
        const double montant = EcoleDataService::_d(t.value(QStringLiteral("montant")));
        if (code != QLatin1String("FRSC") && montant > 0 && nombres::couvre(_d.payes.value(code), montant)) {
            message(QStringLiteral("« ") + texteFrais(t, "nom") + QStringLiteral(" » est déjà soldé. Aucun paiement à effectuer."));
            return;
        }
        const QString devise = texteFrais(t, "devise").isEmpty() ? _d.devise : texteFrais(t, "devise");
        // The full view passes the fee's whole amount, whereas the dues view passes what remains:
        // for 300 with 120 already paid, 300 here and 180 there.
        _choisi(ChoixFrais{code, texteFrais(t, "nom"), devise, montant});
        accept();
        return;
    }
    if (rang >= _d.dus.size()) return;
    const QVariantMap ligne = _d.dus[rang].toMap();
    const QString code = texteFrais(ligne, "code");
    const double reste = EcoleDataService::_d(ligne.value(QStringLiteral("montant"))) - _d.payes.value(code);
    const QString devise = texteFrais(ligne, "devise").isEmpty() ? _d.devise : texteFrais(ligne, "devise");
    const QString libelle = texteFrais(ligne, "libelle").isEmpty() ? code : texteFrais(ligne, "libelle");
    // Zero or less means nothing is left to pay; the dialog stays open for another choice.
    if (reste <= 0) {
        message(QStringLiteral("« ") + libelle + QStringLiteral(" » est déjà soldé (reste ") + montantEcole(reste) + devise
                + QStringLiteral("). Aucun paiement à effectuer."));
        return;
    }
    _choisi(ChoixFrais{code, libelle, devise, reste});
    accept();
}

// Opens the discount form on a due line and takes over the scale it returns. The conditions are
// checked here as well as in the menu, because the button leads here too.
QCoro::Task<> SelecteurFrais::remise(int rang)
{
    QPointer<SelecteurFrais> moi(this);
    if (!_admin || _tous || rang < 0 || rang >= _d.dus.size()) co_return;
    const QVariantMap ligne = _d.dus[rang].toMap();
    const QString matricule = _d.matricule, annee = _d.annee;
    const QVariantList dus = _d.dus;
    // The flag separates the two empty results: still false, the user cancelled or the line had no
    // code, and nothing is said; true, the discount was asked for but not stored.
    auto applique = std::make_shared<bool>(false);
    const auto nouveau = co_await _dialogRemise(this, matricule, annee, ligne, dus, applique);
    // The picker may have been closed during the wait, so no member is read before this test.
    if (!moi) co_return;
    if (nouveau) {
        // The service returns the whole scale, so it replaces the old one and the list is rebuilt
        // with the new amounts.
        _d.dus = *nouveau;
        redessiner();
    } else if (*applique) {
        message(QStringLiteral("Réduction impossible : élève non inscrit pour cette année."));
    }
}
}
