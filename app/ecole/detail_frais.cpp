/*
 * Gathers a learner's fees for one school year and shows them in a dialog with a year selector.
 * _getFraisDetails merges the fee scale with the payments recorded per fee code, and
 * FeuilleDetailFrais turns the resulting lines into a table with totals by currency. Opening the
 * dialog or changing the year redraws the registration line at once, then starts an asynchronous
 * load that ends in remplirTableau. A generation counter ties a load's result to the latest
 * request, so a late answer cannot replace a newer one. Printing reuses the lines already loaded
 * instead of reading them again.
 */
#include "ecole/detail_frais.h"
#include "components/icone.h"
#include "ecole/apprenants_screen.h"
#include "ecole/ecole_data_service.h"
#include "ecole/inscription_ecole_service.h"
#include "ecole/rapport_ecole.h"
#include "ecole/terms.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zolt {

namespace {

// True for an empty or blank value and for "no" in any case, so " No " counts as no class at all.
bool videOuNo(const QString& v) { return v.trimmed().isEmpty() || v.trimmed().compare(QLatin1String("no"), Qt::CaseInsensitive) == 0; }

// Balance colours: red while something is still owed, green at zero or below, grey where no amount
// due is known.
const QColor rougeDetail{0xC6, 0x28, 0x28}, vertDetail{0x2E, 0x7D, 0x32}, grisDetail{0x75, 0x75, 0x75};
}

// Works in two passes sharing the set of codes already taken: scale lines first, then payments
// left without a line. The arguments are taken by value because the coroutine still needs them
// after it suspends.
QCoro::Task<QList<LigneDetailFrais>> _getFraisDetails(QString annee, QString matricule)
{
    EcoleDataService donnees;
    donnees.refresh();
    const QString devisePref = PreferencesService::instance().getString(QStringLiteral("devise")).value_or(QString());
    const auto apprenant = co_await donnees.getApprenantByMatricule(matricule);
    const Lignes types = co_await donnees.getFrais();
    const QHash<QString, double> payes = co_await donnees.getPayesParCategorie(matricule, annee);
    InscriptionEcoleService inscriptions;
    inscriptions.refresh();
    const double totFrais = apprenant ? EcoleDataService::_d(apprenant->value(QStringLiteral("tot_frais"))) : 0;
    const QVariantList bareme = co_await inscriptions.baremeAnnee(annee, types, matricule, totFrais);
    const auto ins = co_await inscriptions.getInscription(annee, matricule);
    QString classe = ins ? texteEcole(*ins, "classe").trimmed() : QString();
    // The class of the year's registration wins. The learner's own class is used only when that
    // one is blank or "no", and if both are, classe stays empty.
    if (videOuNo(classe)) classe = apprenant && !videOuNo(texteEcole(*apprenant, "classe")) ? texteEcole(*apprenant, "classe").trimmed() : QString();
    const bool nouveau = ins && texteEcole(*ins, "type_inscription") == QLatin1String("nouveau");
    const QSet<QString> noms = co_await inscriptions.aliasClasse(classe);
    const QVariantList gardees = InscriptionEcoleService::filtrerBaremeAffichage(bareme, noms, classe, types, nouveau, payes, true);
    const QString deviseApprenant = apprenant ? texteEcole(*apprenant, "devise") : QString();
    // Currency used when a scale line names none: the learner's own first, then the "devise"
    // preference, which may itself be empty.
    const QString deviseRepli = deviseApprenant.isEmpty() ? devisePref : deviseApprenant;
    QList<LigneDetailFrais> r;
    QSet<QString> pris;
    for (const QVariant& v : gardees) {
        const QVariantMap l = v.toMap();
        const QString code = texteEcole(l, "code");
        // A code is shown once and the first line wins. A second line with the same code would
        // count the same payment twice, since payes holds a single sum per code.
        if (code.isEmpty() || pris.contains(code)) continue;
        pris.insert(code);
        LigneDetailFrais d;
        d.libelle = texteEcole(l, "libelle").isEmpty() ? code : texteEcole(l, "libelle");
        if (const QString remise = InscriptionEcoleService::libelleRemise(l); !remise.isEmpty()) d.libelle += QStringLiteral("  (") + remise + QLatin1Char(')');
        d.totalAPayer = EcoleDataService::_d(l.value(QStringLiteral("montant")));
        // A code without payments gives 0, so the line stays listed with its full amount due.
        d.totalPaye = payes.value(code);
        d.devise = texteEcole(l, "devise").isEmpty() ? deviseRepli : texteEcole(l, "devise");
        r << d;
    }
    // Payments of fees no scale line accounts for.
    QStringList codesPayes = payes.keys();
    // QHash returns its keys in no fixed order; sorting keeps the lines in the same order from one
    // load to the next.
    std::sort(codesPayes.begin(), codesPayes.end());
    for (const QString& code : std::as_const(codesPayes)) {
        // Only positive sums whose code was not taken above get a line. With payments {A: 50, B:
        // 20, C: 0} and a scale holding A, just B is added here.
        if (code.isEmpty() || pris.contains(code) || payes.value(code) <= 0) continue;
        pris.insert(code);
        LigneDetailFrais d;
        // The label starts as the code, or a fixed text for FRSC, and a fee type with the same
        // code then replaces it with its name. totalAPayer is left unset, which the table shows as
        // a dash rather than as zero due.
        d.libelle = code == QLatin1String("FRSC") ? QStringLiteral("Frais scolaire") : code;
        for (const auto& t : types)
            if (texteEcole(t, "code") == code) {
                d.libelle = texteEcole(t, "nom");
                break;
            }
        d.totalPaye = payes.value(code);
        d.devise = deviseRepli;
        r << d;
    }
    co_return r;
}

// A code whose name in the table is empty is treated like an unknown code: the code itself is
// returned.
QString FeuilleDetailFrais::libelle(const QHash<QString, QString>& table, const QString& valeur)
{
    if (valeur.isEmpty()) return QStringLiteral("-");
    return table.value(valeur).isEmpty() ? valeur : table.value(valeur);
}

// The year box is filled and positioned before its signal is connected, so building the dialog
// starts a single load, the one on the last line. The registration text is drawn first because it
// needs only the context passed in.
FeuilleDetailFrais::FeuilleDetailFrais(ApprenantsScreen* ecran, QVariantMap apprenant, Contexte contexte, QString annee)
    : QDialog(ecran), _ecran(ecran), _apprenant(std::move(apprenant)), _c(std::move(contexte)), _annee(std::move(annee))
{
    setObjectName(QStringLiteral("detailFrais"));
    const QString titre = (QStringLiteral("Détails des frais - ") + texteEcole(_apprenant, "nom") + QLatin1Char(' ') + texteEcole(_apprenant, "postnom")).trimmed();
    setWindowTitle(titre);
    setAccessibleName(titre);
    // Width follows the screen between 420 and 760: a 500-wide screen gives 500, a 1200-wide one
    // 760. Height is 70% of the window, at least 420.
    if (ecran) resize(std::min(760, std::max(420, ecran->width())), std::max(420, int(ecran->window()->height() * 0.7)));
    auto* l = new QVBoxLayout(this);
    l->addWidget(titreDialogueEcole(titre, this));
    auto* ligneAnnee = new QHBoxLayout;
    ligneAnnee->addWidget(etiquetteIcone(QStringLiteral("calendar_today"), 20, QColor(), this));
    ligneAnnee->addWidget(new QLabel(Terms::anneeScolaire(), this));
    _choixAnnee = new QComboBox(this);
    _choixAnnee->setObjectName(QStringLiteral("choixAnneeDetail"));
    _choixAnnee->setAccessibleName(Terms::anneeScolaire());
    _choixAnnee->addItems(_c.annees);
    _choixAnnee->setCurrentIndex(_c.annees.indexOf(_annee));
    ligneAnnee->addWidget(_choixAnnee, 1);
    l->addLayout(ligneAnnee);
    _inscription = new QLabel(this);
    _inscription->setObjectName(QStringLiteral("inscriptionDetail"));
    _inscription->setWordWrap(true);
    l->addWidget(_inscription);
    _progres = new QProgressBar(this);
    // An empty range makes the bar a busy indicator, as the load reports no progress.
    _progres->setRange(0, 0);
    _progres->setTextVisible(false);
    l->addWidget(_progres);
    _vide = new QLabel(this);
    _vide->setObjectName(QStringLiteral("aucunFrais"));
    l->addWidget(_vide);
    _tableau = new QTableWidget(0, 5, this);
    _tableau->setObjectName(QStringLiteral("tableauDetail"));
    _tableau->setAccessibleName(QStringLiteral("Détails des frais"));
    _tableau->setHorizontalHeaderLabels({QStringLiteral("Libellé"), QStringLiteral("À payer"), QStringLiteral("Payé"), QStringLiteral("Solde"), QStringLiteral("Devise")});
    _tableau->verticalHeader()->hide();
    _tableau->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int i = 0; i < 5; ++i) _tableau->horizontalHeader()->setSectionResizeMode(i, i == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    l->addWidget(_tableau, 1);
    _generer = new QPushButton(QStringLiteral("Générer"), this);
    _generer->setObjectName(QStringLiteral("genererDetail"));
    _generer->setAccessibleName(_generer->text());
    poserIcone(_generer, QStringLiteral("print"));
    l->addWidget(_generer);
    connect(_choixAnnee, &QComboBox::currentTextChanged, this, [this](const QString& a) { choisirAnnee(a); });
    connect(_generer, &QPushButton::clicked, this, [this] {
        // The screen is held by a QPointer, which turns null once the screen is destroyed.
        if (!_ecran) return;
        const auto ins = _c.inscriptions.constFind(_annee);
        // These stay unset when the year has no registration, which differs from a registration
        // with an empty field, where libelle gives "-".
        std::optional<QString> classe, option, section;
        if (ins != _c.inscriptions.cend()) {
            classe = libelle(_c.classes, texteEcole(*ins, "classe"));
            option = libelle(_c.options, texteEcole(*ins, "optiona"));
            section = libelle(_c.sections, texteEcole(*ins, "section"));
        }
        _ecran->_printFraisDetails(_lignes, _apprenant, _annee, classe, option, section);
    });
    redessinerInscription();
    charger(_annee);
}

// _annee is set before the box is moved. For a year in the list, moving the box emits
// currentTextChanged, which calls back here and stops at the equality test, so the year is loaded
// once.
void FeuilleDetailFrais::choisirAnnee(const QString& annee)
{
    if (annee == _annee) return;
    _annee = annee;
    if (_choixAnnee->currentText() != annee) _choixAnnee->setCurrentIndex(_c.annees.indexOf(annee));
    redessinerInscription();
    charger(annee);
}

void FeuilleDetailFrais::redessinerInscription()
{
    const auto ins = _c.inscriptions.constFind(_annee);
    if (ins == _c.inscriptions.cend()) {
        _inscription->setText(QStringLiteral("Aucune inscription enregistrée pour cette ") + Terms::anneeScolaire().toLower());
        _inscription->setStyleSheet(QStringLiteral("color:#E65100;"));
        return;
    }
    _inscription->setStyleSheet(QString());
    _inscription->setText(Terms::classe() + QStringLiteral(" : ") + libelle(_c.classes, texteEcole(*ins, "classe")) + QStringLiteral("   •   Section : ")
                          + libelle(_c.sections, texteEcole(*ins, "section")) + QStringLiteral("   •   Option : ")
                          + libelle(_c.options, texteEcole(*ins, "optiona")));
}

// Runs at once up to its first suspension; callers do not wait for it. The controls are hidden or
// disabled before the wait, so lines of the previous year cannot be printed under the new one.
// _chargements counts the loads started and is not lowered when they end.
QCoro::Task<> FeuilleDetailFrais::charger(QString annee)
{
    // The dialog can be destroyed while the query is pending; this pointer is how the resumed
    // coroutine finds out.
    QPointer<FeuilleDetailFrais> moi(this);
    const quint64 generation = ++_generation;
    ++_chargements;
    _chargement = true;
    _choixAnnee->setEnabled(false);
    _progres->show();
    _vide->hide();
    _tableau->hide();
    _generer->hide();
    const QString matricule = texteEcole(_apprenant, "code");
    QList<LigneDetailFrais> lignes;
    bool echec = false;
    try {
        lignes = co_await _getFraisDetails(annee, matricule);
    } catch (const std::exception&) {
        echec = true;
    }
    // moi is tested first because _generation is a member and cannot be read once the dialog is
    // gone. If load 1 is pending when load 2 starts, _generation is 2, so load 1 leaves here
    // without touching the widgets and load 2 re-enables them.
    if (!moi || generation != _generation) co_return;
    _chargement = false;
    _echec = echec;
    // After a failure the local list is still empty, so the lines of the previous year are dropped
    // too.
    _lignes = lignes;
    _choixAnnee->setEnabled(true);
    _progres->hide();
    remplirTableau();
}

void FeuilleDetailFrais::remplirTableau()
{
    // A failed load and a year without fees show the same message. The table and the print button
    // stay hidden, as charger left them.
    if (_echec || _lignes.isEmpty()) {
        _vide->setText(QStringLiteral("Aucun frais trouvé pour cette ") + Terms::anneeScolaire().toLower());
        _vide->show();
        return;
    }
    TotauxParDevise totaux;
    _tableau->setRowCount(0);
    // An invalid colour leaves the default text colour; gras also applies the tinted background of
    // the total rows.
    auto cellule = [this](int r, int c, const QString& texte, const QColor& couleur = QColor(), bool gras = false) {
        auto* i = new QTableWidgetItem(texte);
        i->setTextAlignment(Qt::AlignCenter);
        if (couleur.isValid()) i->setForeground(couleur);
        if (gras) {
            QFont f = i->font();
            f.setBold(true);
            i->setFont(f);
            i->setBackground(QColor(0xEA, 0xF0, 0xF2));
        }
        _tableau->setItem(r, c, i);
    };
    for (const LigneDetailFrais& l : std::as_const(_lignes)) {
        const int r = _tableau->rowCount();
        _tableau->insertRow(r);
        cellule(r, 0, l.libelle);
        cellule(r, 1, l.totalAPayer ? montantEcole(*l.totalAPayer) : QStringLiteral("—"));
        cellule(r, 2, montantEcole(l.totalPaye));
        if (l.totalAPayer) {
            // Due 100 and paid 40 leaves 60, in red; an overpaid line gives a negative balance, in
            // green.
            const double solde = *l.totalAPayer - l.totalPaye;
            cellule(r, 3, montantEcole(solde), solde > 0 ? rougeDetail : vertDetail);
        } else {
            cellule(r, 3, QStringLiteral("—"), grisDetail);
        }
        cellule(r, 4, l.devise);
        // A line without an amount due adds 0 to the due side and its payment to the paid side, so
        // it lowers the balance of its currency. Lines of 100 due with 40 paid, and no due with 20
        // paid, total 100, 60 and 40.
        totaux.ajouter(l.devise, {l.totalAPayer.value_or(0), l.totalPaye});
    }
    // Currencies are totalled apart and not converted. In each list of sums, index 0 is the due
    // and index 1 the paid, in the order given to ajouter above.
    for (const QString& dev : std::as_const(totaux.devises)) {
        const int r = _tableau->rowCount();
        _tableau->insertRow(r);
        const QList<double>& s = totaux.sommes[dev];
        cellule(r, 0, dev.isEmpty() ? QStringLiteral("TOTAL") : QStringLiteral("TOTAL ") + dev, QColor(), true);
        cellule(r, 1, montantEcole(s[0]), QColor(), true);
        cellule(r, 2, montantEcole(s[1]), QColor(), true);
        cellule(r, 3, montantEcole(s[0] - s[1]), s[0] - s[1] > 0 ? rougeDetail : vertDetail, true);
        cellule(r, 4, dev, QColor(), true);
    }
    _tableau->show();
    _generer->show();
}
}
