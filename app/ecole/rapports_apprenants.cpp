// The register's learner reports: payment history, fee collection, learners list and new
// enrolments, each laid out as A4 pages and handed to the PDF options.
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "ecole/apprenants_screen.h"
#include "ecole/detail_frais.h"
#include "ecole/ecole_data_service.h"
#include "ecole/inscription_ecole_service.h"
#include "ecole/rapport_ecole.h"
#include "ecole/section_option_classe_selector.h"
#include "ecole/terms.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include "services/texte_valeur.h"
#include "services/nombres.h"
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// A preference that isn't set reads as empty text, so callers test with isEmpty(). The key is
// decoded as Latin-1, so it must be a plain literal such as "annee" or "devise".
QString prefRapport(const char* cle) { return PreferencesService::instance().getString(QString::fromLatin1(cle)).value_or(QString()); }


// Joins nom, postnom and prenom in that order. The trim removes the space left at either end when
// the first or last part is empty, and gives empty text when the three are empty.
QString nomCompletRapport(const QVariantMap& l)
{
    return (texteEcole(l, "nom") + QLatin1Char(' ') + texteEcole(l, "postnom") + QLatin1Char(' ') + texteEcole(l, "prenom")).trimmed();
}

// The `nom` of the first row of that code; the code itself when no row names it.
QString nomDuCode(const Lignes& lignes, const QString& code)
{
    for (const auto& l : lignes)
        if (texteEcole(l, "code") == code) return texteEcole(l, "nom").isEmpty() ? code : texteEcole(l, "nom");
    return code;
}

// The same, but the empty text when no row has the code.
QString nomTrouve(const Lignes& lignes, const QString& code)
{
    for (const auto& l : lignes)
        if (texteEcole(l, "code") == code) return texteEcole(l, "nom");
    return {};
}

// The block shared by the reports' headings, in a fixed order. Empty values are still appended, so
// the four labels appear even when the header has no address or phone. The caller passes the date
// so that it matches the moment the report was started.
PairesRapport pairesEntete(const EnteteRapportEcole& e, const QString& date)
{
    PairesRapport p;
    p.append(qMakePair(QStringLiteral("Adresse"), e.adresse));
    p.append(qMakePair(QStringLiteral("Tél"), e.telephone));
    p.append(qMakePair(QStringLiteral("Agent"), e.agent));
    p.append(qMakePair(QStringLiteral("Date"), date));
    return p;
}

// Builds the common frame of the report dialogs. The caller fills the layout returned through
// `corps`. Since a stretch follows it in the outer layout, whatever is added later to
// `d->layout()` lands at the bottom, which is where the search buttons go. The dialog deletes
// itself on closing, so its widgets must not be used after that.
QDialog* dialogueRapport(QWidget* parent, const QString& nom, const QString& titre, QVBoxLayout** corps)
{
    auto* d = new QDialog(parent);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(nom);
    d->setWindowTitle(titre);
    d->setAccessibleName(titre);
    d->setMinimumWidth(420);
    auto* l = new QVBoxLayout(d);
    l->addWidget(titreDialogueEcole(titre, d));
    *corps = new QVBoxLayout;
    l->addLayout(*corps);
    l->addStretch();
    return d;
}

// The compact selector of a report's dialog; the codes it reports, section, option and class.
std::shared_ptr<QStringList> choixGroupes(QDialog* d, QVBoxLayout* corps, const QString& nom)
{
    // Three empty texts from the start, so indexes 0, 1 and 2 are valid even if the user searches
    // before touching the selector. The list is shared between the selector's callback and the
    // button's handler, and lives as long as one of them holds it.
    auto etat = std::make_shared<QStringList>(QStringList{QString(), QString(), QString()});
    // Each report replaces the three codes together, in the order section, option, class. An unset
    // level becomes empty text, which the handlers read as "no choice". Callers index this list by
    // position, so changing the order here would swap the filters of the reports.
    auto* selecteur = new SectionOptionClasseSelector(
        [etat](auto s, auto o, auto c) { *etat = QStringList{s.value_or(QString()), o.value_or(QString()), c.value_or(QString())}; }, true, {}, {}, {}, d);
    selecteur->setObjectName(nom);
    corps->addWidget(selecteur);
    return etat;
}

QPushButton* boutonRapport(QWidget* d, const QString& texte, const QString& nom)
{
    auto* b = new QPushButton(texte, d);
    b->setObjectName(nom);
    b->setAccessibleName(texte);
    return b;
}

// A read-only field and the button beside it that opens its choices.
QLineEdit* champChoix(QWidget* d, QFormLayout* form, const QString& libelle, const QString& nom, QToolButton** bouton)
{
    // The field and its button share one layout placed as a single form row, so hiding that row by
    // its index hides both of them together.
    auto* ligne = new QHBoxLayout;
    auto* e = new QLineEdit(d);
    e->setObjectName(nom);
    e->setAccessibleName(libelle);
    // The text can only come from the list of choices, so a non-empty field always holds one of
    // the values offered and needs no further parsing.
    e->setReadOnly(true);
    *bouton = new QToolButton(d);
    (*bouton)->setObjectName(QStringLiteral("choisir_") + nom);
    (*bouton)->setText(QStringLiteral("…"));
    (*bouton)->setAccessibleName(QStringLiteral("Choisir : ") + libelle);
    ligne->addWidget(e, 1);
    ligne->addWidget(*bouton);
    form->addRow(libelle, ligne);
    return e;
}

// A list of choices over a dialog, "Annuler" under it; the choice is handed to `choisi`.
QDialog* feuilleChoix(QWidget* parent, const QString& nom, const QString& titre, const QList<QPair<QString, QString>>& entrees,
                      std::function<void(const QString&)> choisi)
{
    auto* f = new QDialog(parent);
    f->setAttribute(Qt::WA_DeleteOnClose);
    f->setObjectName(nom);
    f->setWindowTitle(titre);
    f->setAccessibleName(titre);
    // The list is at least 380 by 300 and otherwise follows its parent: the parent's width and 80
    // % of its window's height. For a window 1000 high this gives 800.
    if (parent) f->resize(std::max(380, parent->width()), std::max(300, int(parent->window()->height() * 0.8)));
    auto* l = new QVBoxLayout(f);
    l->addWidget(titreDialogueEcole(titre, f));
    auto* liste = new QListWidget(f);
    liste->setObjectName(nom + QStringLiteral("Liste"));
    liste->setAccessibleName(titre);
    for (const auto& [texte, valeur] : entrees) {
        auto* i = new QListWidgetItem(texte, liste);
        // The text shown and the value handed back are separate. A fee may read "code - nom -
        // Montant: ..." on screen while only its code reaches the caller.
        i->setData(Qt::UserRole, valeur);
    }
    l->addWidget(liste, 1);
    auto* annuler = boutonRapport(f, QStringLiteral("Annuler"), QStringLiteral("annulerChoix"));
    l->addWidget(annuler, 0, Qt::AlignRight);
    QObject::connect(annuler, &QPushButton::clicked, f, &QDialog::reject);
    QObject::connect(liste, &QListWidget::itemClicked, f, [f, choisi](QListWidgetItem* i) {
        // The value is copied out before accept(), because closing the sheet leads to its deletion
        // along with the list and its items. The sheet closes first so that whatever `choisi`
        // opens doesn't sit under it.
        const QString v = i->data(Qt::UserRole).toString();
        f->accept();
        choisi(v);
    });
    f->open();
    return f;
}
}

// Last step of a successful report: closes the loader, keeps the PDF and its file prefix on the
// screen object, then offers the PDF options. It doesn't touch `_rapports`; the caller lowers the
// count after awaiting it, and must check that the screen still exists before doing so.
QCoro::Task<> ApprenantsScreen::livrerRapport(QPointer<QDialog> chargeur, QByteArray pdf, QString prefixe)
{
    QPointer<ApprenantsScreen> moi(this);
    fermerChargeur(chargeur);
    // Stored before the visibility test, so the last PDF is kept even when the screen is no longer
    // displayed and the options are not offered.
    _dernierPdf = pdf;
    _dernierPrefixe = prefixe;
    if (!ecranToujoursAffiche(this)) co_return;
    co_await _showPdfOptions(this, std::move(pdf), std::move(prefixe));
}

// Every report begins here, and each call must be matched by exactly one decrement of `_rapports`:
// through echecRapport() on failure, or by the caller itself once delivery ends or nothing is
// found. A report whose screen has been destroyed skips it, since the counter is gone too.
ApprenantsScreen::DebutRapport ApprenantsScreen::debutRapport()
{
    ++_rapports;
    // Members of a braced list are evaluated left to right, so the loader appears first, then the
    // header and the time are read. The date printed is therefore that of the request, not that of
    // the end of the queries.
    return DebutRapport{_showPdfLoader(this), EnteteRapportEcole::lire(), heureRapportEcole()};
}

// Failure exit of a report. It already lowers `_rapports`, so the caller must return straight
// after it without lowering the count again. It uses the screen, so callers test their QPointer
// first.
void ApprenantsScreen::echecRapport(QPointer<QDialog> chargeur, const QString& texte)
{
    --_rapports;
    fermerChargeur(chargeur);
    BarreMessage::afficher(this, texte, BarreMessage::rouge());
}

// Prints the payments it is given and queries nothing: one row per payment in the order received,
// then one total per currency. `paiements` and `apprenant` are taken by value so that the
// coroutine owns them while it waits in livrerRapport().
QCoro::Task<> ApprenantsScreen::_printHistoriquePaiement(Lignes paiements, QVariantMap apprenant)
{
    QPointer<ApprenantsScreen> moi(this);
    const DebutRapport debut = debutRapport();
    const QPointer<QDialog> chargeur = debut.chargeur;
    // These references point into `debut`, which lives in the coroutine's frame, so they stay
    // valid across the awaits below. Binding them to a temporary would not give that.
    const EnteteRapportEcole& e = debut.entete;
    const QString& date = debut.date;
    QList<QStringList> lignes;
    TotauxParDevise totaux;
    for (const auto& p : paiements) {
        const double v = EcoleDataService::_d(p.value(QStringLiteral("tot_pv")));
        lignes << QStringList{texteEcole(p, "date_operation"), texteEcole(p, "produit"), montantEcole(v), texteEcole(p, "devise")};
        // Amounts in different currencies can't be added up, so sums are kept by currency.
        // Payments of 10 and 5 in one currency and 2000 in another give two totals, 15 and 2000.
        totaux.ajouter(texteEcole(p, "devise"), {v});
    }
    DocumentPdf doc = documentRapportEcole();
    _pdfTitleBar(doc, e.entreprise, e.succursale, QStringLiteral("Historique de paiement"));
    PairesRapport infos;
    infos.append(qMakePair(Terms::etudiant(), nomCompletRapport(apprenant)));
    infos.append(qMakePair(QStringLiteral("Matricule"), texteEcole(apprenant, "code")));
    infos.append(qMakePair(Terms::classe(), texteEcole(apprenant, "classe")));
    infos.append(qMakePair(QStringLiteral("Section"), texteEcole(apprenant, "section")));
    infos += pairesEntete(e, date);
    _pdfInfoBlock(doc, infos);
    QHash<int, Qt::Alignment> alignements;
    alignements.insert(2, Qt::AlignRight);
    _pdfTable(doc, lignes, {QStringLiteral("Date"), QStringLiteral("Libellé"), QStringLiteral("Montant"), QStringLiteral("Devise")}, 9, alignements,
              {1.6, 2.2, 1.4, 1.0});
    PairesRapport paires;
    for (const QString& dev : std::as_const(totaux.devises))
        paires.append(qMakePair(dev.isEmpty() ? QStringLiteral("Total payé") : QStringLiteral("Total payé ") + dev, montantEcole(totaux.sommes[dev][0])));
    _pdfTotals(doc, paires);
    const QByteArray pdf = doc.construire(QStringLiteral("Historique de paiement"));
    co_await livrerRapport(chargeur, pdf, QStringLiteral("historique_paiement"));
    // The PDF options may stay open for a long time and the screen may be destroyed meanwhile. The
    // counter is a member, so it is touched only if the screen is still there.
    if (moi) --_rapports;
}

// ---------------------------------------------------------------- fee collection

void ApprenantsScreen::showRecouvrerAutreDialog()
{
    QVBoxLayout* corps = nullptr;
    auto* d = dialogueRapport(this, QStringLiteral("dialogueRecouvrement"), QStringLiteral("Imprimer la liste pour Recouvrer"), &corps);
    auto* form = new QFormLayout;
    auto* type = new QComboBox(d);
    type->setObjectName(QStringLiteral("typeRecouvrement"));
    type->setAccessibleName(QStringLiteral("Type de recouvrement"));
    type->addItem(QStringLiteral("Sur base de critères"), QStringLiteral("critere"));
    type->addItem(QStringLiteral("Sur base de montant"), QStringLiteral("montant"));
    form->addRow(QStringLiteral("Type de recouvrement"), type);
    corps->addLayout(form);
    corps->addSpacing(16);
    // Section, option and class as the selector last reported them.
    const auto etat = choixGroupes(d, corps, QStringLiteral("selecteurRecouvrement"));
    auto* form2 = new QFormLayout;
    QToolButton *choisirCategorie = nullptr, *choisirFrais = nullptr, *choisirAnnee = nullptr;
    QLineEdit* categorie = champChoix(d, form2, QStringLiteral("Catégorie"), QStringLiteral("categorie"), &choisirCategorie);
    auto* minimum = new QLineEdit(d);
    minimum->setObjectName(QStringLiteral("montantMinimum"));
    minimum->setAccessibleName(QStringLiteral("Montant minimum"));
    minimum->setPlaceholderText(QStringLiteral("Entrez le montant minimum"));
    minimum->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    form2->addRow(QStringLiteral("Montant minimum"), minimum);
    QLineEdit* frais = champChoix(d, form2, QStringLiteral("Frais"), QStringLiteral("fraisRecouvrement"), &choisirFrais);
    QLineEdit* annee = champChoix(d, form2, Terms::anneeScolaire(), QStringLiteral("anneeRecouvrement"), &choisirAnnee);
    corps->addLayout(form2);
    // Rows are addressed by index: 0 is the category and 1 the minimum amount, in the order they
    // were added to `form2`. Inserting a row before them means changing these numbers. Both fields
    // are cleared so that a value from the other mode can't remain behind the hidden row.
    auto montrerMode = [form2, categorie, minimum, choisirCategorie](bool critere) {
        form2->setRowVisible(0, critere);
        form2->setRowVisible(1, !critere);
        categorie->clear();
        minimum->clear();
        choisirCategorie->setEnabled(critere);
    };
    // Sets the first state by hand, since the signal connected below reports only later changes of
    // the combo box.
    montrerMode(true);
    connect(type, &QComboBox::currentIndexChanged, d, [type, montrerMode] { montrerMode(type->currentData().toString() == QLatin1String("critere")); });

    connect(choisirCategorie, &QToolButton::clicked, d, [d, categorie] {
        QList<QPair<QString, QString>> e;
        // These texts are also the keys: lignesRecouvrement() compares the selection with them
        // letter by letter, including "n ont" without an apostrophe. Rewording one here without
        // changing it there would make that category give an empty report. They must stay free of
        // digits as well, because a digit marks a minimum amount.
        for (const QString& t : {QStringLiteral("Ceux qui ont payé la totalité"), QStringLiteral("Ceux qui n ont pas payé la totalité"),
                                 QStringLiteral("Ceux qui n ont rien payé")})
            e.append(qMakePair(t, t));
        feuilleChoix(d, QStringLiteral("choixCritere"), QStringLiteral("Quelle liste voulez-vous imprimer ?"), e,
                     [categorie](const QString& v) { categorie->setText(v); });
    });
    // The lambda captures nothing and takes its pointers as parameters on purpose. Parameters are
    // copied into the coroutine's frame, whereas captures live in the lambda object, which may be
    // gone when the coroutine resumes after the query. The QPointers turn null if the screen, the
    // dialog or the field is deleted in the meantime.
    auto ouvrirFrais = [](QPointer<ApprenantsScreen> moi, QPointer<QDialog> d, QPointer<QLineEdit> frais) -> QCoro::Task<> {
        const QString devise = PreferencesService::instance().getString(QStringLiteral("devise")).value_or(QStringLiteral("no"));
        Lignes types;
        try {
            EcoleDataService donnees;
            types = co_await donnees.getFrais();
        } catch (const std::exception&) {
            co_return;
        }
        // The user may have closed the dialog during the query; the list would then have no parent
        // to open over.
        if (!moi || !d) co_return;
        // The school fee is always on offer, with or without other fee types.
        QList<QPair<QString, QString>> e;
        // FRSC is the code the report treats apart: its amount due comes from the learner's own
        // record, while that of another fee comes from the fee type.
        e.append(qMakePair(QStringLiteral("Frais Scolaire :"), QStringLiteral("FRSC")));
        for (const auto& t : types)
            e.append(qMakePair(texteEcole(t, "code") + QStringLiteral(" - ") + texteEcole(t, "nom") + QStringLiteral(" - Montant: ")
                                   + texteEcole(t, "montant") + devise,
                               texteEcole(t, "code")));
        feuilleChoix(d, QStringLiteral("choixFraisRecouvrement"), QStringLiteral("Choisissez le libellé de Frais à recouvrer"), e,
                     [frais](const QString& v) {
                         if (frais) frais->setText(v);
                     });
    };
    // The returned task is dropped: a QCoro task starts at once and goes on without its handle.
    // That is why the coroutine must guard its own pointers after each wait.
    connect(choisirFrais, &QToolButton::clicked, d, [this, d, frais, ouvrirFrais] { ouvrirFrais(this, d, frais); });
    connect(choisirAnnee, &QToolButton::clicked, d, [this, d, annee] { choisirAnneeRapport(d, annee, QStringLiteral("choixAnneeRecouvrement")); });

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* annuler = boutonRapport(d, QStringLiteral("ANNULER"), QStringLiteral("annulerRecouvrement"));
    auto* rechercher = boutonRapport(d, QStringLiteral("RECHERCHER"), QStringLiteral("rechercherRecouvrement"));
    boutons->addWidget(annuler);
    boutons->addWidget(rechercher);
    // Added to the outer layout, below the stretch, so the buttons stay at the bottom of the
    // dialog whichever mode is shown.
    d->layout()->addItem(boutons);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    connect(rechercher, &QPushButton::clicked, d, [this, d, etat, type, categorie, minimum, frais, annee] {
        const bool critere = type->currentData().toString() == QLatin1String("critere");
        bool ok = !(*etat)[0].isEmpty() && !(*etat)[1].isEmpty() && !(*etat)[2].isEmpty() && !frais->text().isEmpty() && !annee->text().isEmpty();
        QString selection = critere ? categorie->text() : minimum->text();
        QString raison;
        if (critere)
            ok = ok && !selection.isEmpty();
        else if (const nombres::Saisie lu = nombres::lireSaisie(selection); !lu) {
            if (ok) raison = QLatin1Char(' ') + lu.erreur;
            ok = false;
        }
        if (!ok) {
            BarreMessage::afficher(this, QStringLiteral("Veuillez renseigner tous les critères correctement!") + raison, BarreMessage::orange(), 4000);
            // The dialog stays open with its entries, so the user only completes what is missing.
            return;
        }
        // The values are copied before accept(), since the dialog deletes itself once closed and
        // its fields go with it.
        const QStringList g = *etat;
        const QString codeFrais = frais->text(), an = annee->text();
        d->accept();
        // The list holds section, option, class, but the report takes option, section, class,
        // hence the order 1, 0, 2. The parameters are all QStrings, so the compiler would not
        // notice a swap.
        _openRecouvrementReport(g[1], g[0], g[2], selection, codeFrais, an);
    });
    d->open();
}

// Used by the collection dialog to fill its year field. The list shows and returns the year's
// name, not its code, and that name is what the report then passes to the payment and enrolment
// queries. A failed query leaves the field as it was, without a message.
QCoro::Task<> ApprenantsScreen::choisirAnneeRapport(QPointer<QDialog> d, QPointer<QLineEdit> champ, QString nom)
{
    QPointer<ApprenantsScreen> moi(this);
    Lignes annees;
    try {
        EcoleDataService donnees;
        annees = co_await donnees.getAnnees();
    } catch (const std::exception&) {
        co_return;
    }
    if (!moi || !d) co_return;
    if (annees.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Aucune année d'entrée disponible."), BarreMessage::neutre(), 4000);
        co_return;
    }
    QList<QPair<QString, QString>> e;
    for (const auto& a : annees) e.append(qMakePair(texteEcole(a, "nom"), texteEcole(a, "nom")));
    feuilleChoix(d, nom, QStringLiteral("Choisissez une ") + Terms::anneeScolaire().toLower(), e, [champ](const QString& v) {
        // The field is held by a QPointer because the choice arrives long after this coroutine has
        // ended.
        if (champ) champ->setText(v);
    });
}

// Gathers learners, payments, enrolment scales and names in turn, then filters and prints. Each
// learner's map is completed with "tot_frais" and "paye", the two keys lignesRecouvrement() works
// from, so they must be set before it is called. The screen is checked after each group of
// queries, before its members are used.
QCoro::Task<> ApprenantsScreen::_openRecouvrementReport(QString option, QString section, QString classe, QString selection, QString codeFrais,
                                                        QString annee)
{
    QPointer<ApprenantsScreen> moi(this);
    const DebutRapport debut = debutRapport();
    const QPointer<QDialog> chargeur = debut.chargeur;
    const EnteteRapportEcole& e = debut.entete;
    const QString deviseUtilisateur = prefRapport("devise");
    const QString& date = debut.date;
    EcoleDataService donnees;
    donnees.refresh();
    Lignes apprenants, classes, sections, options;
    QString libelleFrais = QStringLiteral("Frais Scolaire"), deviseFrais;
    double montantFrais = 0;
    QHash<QString, double> payes;
    QString erreur;
    try {
        // For a fee other than the school fee, the type gives the amount, label and currency. If
        // no type has this code, the code serves as the label and the amount stays 0; a learner is
        // then due 0 unless his enrolment scale says otherwise.
        if (codeFrais != QLatin1String("FRSC")) {
            const Lignes types = co_await donnees.getFrais();
            libelleFrais = codeFrais;
            for (const auto& t : types)
                if (texteEcole(t, "code") == codeFrais) {
                    montantFrais = EcoleDataService::_d(t.value(QStringLiteral("montant")));
                    libelleFrais = texteEcole(t, "nom");
                    deviseFrais = texteEcole(t, "devise");
                    break;
                }
        }
        // The service takes class, option, section, an order different from this method's own
        // parameters.
        apprenants = co_await donnees.getApprenants(classe, option, section);
        // Every fee, the school fee too, counts what was paid in the chosen year.
        payes = co_await donnees.getPayeResume(codeFrais, annee);
    } catch (const SqliteErreur& ex) {
        // The handlers only prepare a text in a local variable. The screen may have been destroyed
        // while the query ran, so the message is shown further down, once `moi` has been checked.
        erreur = messageEchecBase(ex, QStringLiteral("Le rapport de recouvrement n'a pas pu être établi."));
    } catch (const std::exception& ex) {
        erreur = QStringLiteral("Erreur : ") + texteErreurEcole(ex);
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        echecRapport(chargeur, erreur);
        co_return;
    }
    for (auto& a : apprenants) {
        // Gives every learner a default due as a number: his own total for the school fee, the
        // type's single amount for another fee. The scale below replaces it where it can.
        a.insert(QStringLiteral("tot_frais"), codeFrais == QLatin1String("FRSC") ? EcoleDataService::_d(a.value(QStringLiteral("tot_frais"))) : montantFrais);
        // A learner absent from the payment summary gets 0, which is what places him among those
        // who have paid nothing.
        a.insert(QStringLiteral("paye"), payes.value(texteEcole(a, "code")));
    }
    // The learner's scale of the year gives his own due, discounts included.
    try {
        InscriptionEcoleService inscriptions;
        const Lignes ins = co_await inscriptions.getInscriptions(annee, QString(), classe, section, option);
        QHash<QString, QVariantList> baremes;
        // Enrolments are indexed by matricule, and those without one are left out because they
        // can't be matched to a learner. If two enrolments carry the same matricule, the later one
        // in the list replaces the earlier.
        for (const auto& i : ins)
            if (!texteEcole(i, "matricule").isEmpty())
                baremes.insert(texteEcole(i, "matricule"), InscriptionEcoleService::decoderBareme(texteEcole(i, "frais_detail")));
        // Replaces the default due only when the learner has a scale and that scale gives a net
        // for this fee. With a fee of 100 and a net of 80, "tot_frais" becomes 80, so a payment of
        // 80 counts as paid in full and the balance is 0.
        for (auto& a : apprenants)
            if (baremes.contains(texteEcole(a, "code")))
                if (const auto net = InscriptionEcoleService::netDansBareme(baremes.value(texteEcole(a, "code")), codeFrais))
                    a.insert(QStringLiteral("tot_frais"), *net);
    } catch (const std::exception&) {
    }
    if (!moi) co_return;
    try {
        classes = co_await donnees.getClasses();
        sections = co_await donnees.getSections();
        options = co_await donnees.getOptions();
    } catch (const SqliteErreur& ex) {
        erreur = messageEchecBase(ex, QStringLiteral("Le rapport de recouvrement n'a pas pu être établi."));
    } catch (const std::exception& ex) {
        erreur = QStringLiteral("Erreur : ") + texteErreurEcole(ex);
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        echecRapport(chargeur, erreur);
        co_return;
    }
    const QList<QStringList> lignes = lignesRecouvrement(apprenants, selection, codeFrais, deviseFrais, deviseUtilisateur);
    TotauxParDevise totaux;
    for (const QStringList& l : lignes) totaux.ajouter(l[10], {l[7].toDouble(), l[8].toDouble(), l[9].toDouble()});

    DocumentPdf doc = documentRapportEcole();
    _pdfTitleBar(doc, e.entreprise, e.succursale, QStringLiteral("Recouvrement - ") + libelleFrais);
    PairesRapport infos = pairesEntete(e, date);
    infos.append(qMakePair(Terms::annee(), annee));
    infos.append(qMakePair(QStringLiteral("Section"), nomTrouve(sections, section)));
    infos.append(qMakePair(QStringLiteral("Option"), nomTrouve(options, option)));
    infos.append(qMakePair(Terms::classe(), nomTrouve(classes, classe)));
    // In amount mode this line shows the typed minimum, since the same text carries either
    // criterion.
    infos.append(qMakePair(QStringLiteral("Catégorie"), selection));
    infos.append(qMakePair(Terms::etudiants(), QString::number(lignes.size())));
    _pdfInfoBlock(doc, infos);
    QHash<int, Qt::Alignment> droite;
    // The three amount columns, due, paid and balance. They move with the headings below and with
    // the cells of lignesRecouvrement().
    for (int c : {7, 8, 9}) droite.insert(c, Qt::AlignRight);
    _pdfTable(doc, lignes,
              {QStringLiteral("#"), QStringLiteral("Matricule"), QStringLiteral("Nom"), QStringLiteral("Postnom"), QStringLiteral("Prénom"),
               QStringLiteral("Genre"), QStringLiteral("Contact"), QStringLiteral("Tot à payer"), QStringLiteral("Tot payé"), QStringLiteral("Solde"),
               QStringLiteral("Devise")},
              8, droite, {0.6, 1.4, 1.5, 1.5, 1.5, 0.8, 1.4, 1.2, 1.2, 1.2, 0.9});
    titreTotauxParDevise(doc);
    QList<QStringList> lignesTotaux;
    for (const QString& dev : std::as_const(totaux.devises)) {
        const QList<double>& s = totaux.sommes[dev];
        lignesTotaux << QStringList{dev.isEmpty() ? QStringLiteral("-") : dev, montantEcole(s[0]), montantEcole(s[1]), montantEcole(s[2])};
    }
    QHash<int, Qt::Alignment> droiteTotaux;
    for (int c : {1, 2, 3}) droiteTotaux.insert(c, Qt::AlignRight);
    _pdfTable(doc, lignesTotaux, {QStringLiteral("Devise"), QStringLiteral("Tot à payer"), QStringLiteral("Tot payé"), QStringLiteral("Solde")}, 9,
              droiteTotaux);
    const QByteArray pdf = doc.construire(QStringLiteral("Recouvrement"));
    co_await livrerRapport(chargeur, pdf, QStringLiteral("recouvrement"));
    if (moi) --_rapports;
}

// Keeps the learners who match the selection and turns them into table rows of eleven cells. It
// reads only its arguments, and expects "tot_frais" and "paye" to be set in each map; a missing
// one counts as 0. No match gives an empty list, and the report is still printed with its
// headings.
QList<QStringList> ApprenantsScreen::lignesRecouvrement(const Lignes& apprenants, const QString& selection, const QString& codeFrais,
                                                       const QString& deviseFrais, const QString& deviseUtilisateur)
{
    // The mode isn't passed separately: a digit in the text means a minimum amount, since the
    // category labels contain none.
    const bool parMontant = selection.contains(QRegularExpression(QStringLiteral("[0-9]")));
    // The minimum was read by the one reader of typed amounts when it was chosen.
    const nombres::Saisie lu = nombres::lireSaisie(selection);
    const double minimum = lu ? lu.valeur : 0;
    QList<QStringList> r;
    for (const auto& a : apprenants) {
        const double du = a.value(QStringLiteral("tot_frais")).toDouble(), paye = a.value(QStringLiteral("paye")).toDouble();
        // With a due of 100, a payment of 100 falls in the first category, 40 in the second and 0
        // in the third, so the second doesn't include those who paid nothing. A learner with a due
        // of 0 is in neither the first nor the third. In amount mode the due plays no part: a
        // minimum of 50 keeps a learner who paid 60.
        bool garde = false;
        if (parMontant)
            garde = nombres::couvre(paye, minimum);
        else if (selection == QStringLiteral("Ceux qui ont payé la totalité"))
            garde = du > 0 && nombres::couvre(paye, du);
        else if (selection == QStringLiteral("Ceux qui n ont pas payé la totalité"))
            garde = paye > 0 && !nombres::couvre(paye, du);
        else if (selection == QStringLiteral("Ceux qui n ont rien payé"))
            garde = paye == 0 && du > 0;
        if (!garde) continue;
        // The school fee takes the currency of the learner's record, another fee that of its type.
        // Either falls back on the user's preferred currency when empty. This cell decides which
        // total the row is added to.
        QString devise;
        if (codeFrais == QLatin1String("FRSC"))
            devise = texteEcole(a, "devise").isEmpty() ? deviseUtilisateur : texteEcole(a, "devise");
        else
            devise = deviseFrais.isEmpty() ? deviseUtilisateur : deviseFrais;
        // The number is taken from the rows already kept, so the list runs 1, 2, 3 without gaps
        // even when learners were skipped.
        r << QStringList{QString::number(r.size() + 1), texteEcole(a, "code"),        texteEcole(a, "nom"), texteEcole(a, "postnom"),
                         texteEcole(a, "prenom"),      texteEcole(a, "sexe"),        texteEcole(a, "tel_tutaire"), montantEcole(du),
                         montantEcole(paye),             montantEcole(du - paye),        devise};
    }
    return r;
}

// ---------------------------------------------------------------- learners list

void ApprenantsScreen::showListeDialog()
{
    QVBoxLayout* corps = nullptr;
    auto* d = dialogueRapport(this, QStringLiteral("dialogueListe"), QStringLiteral("Imprimer la liste des ") + Terms::etudiants(), &corps);
    // Section, option and class as the selector last reported them.
    const auto etat = choixGroupes(d, corps, QStringLiteral("selecteurListe"));
    auto* rechercher = boutonRapport(d, QStringLiteral("RECHERCHER"), QStringLiteral("rechercherListe"));
    d->layout()->addWidget(rechercher);
    connect(rechercher, &QPushButton::clicked, d, [this, d, etat] {
        const QStringList g = *etat;
        d->accept();
        // The selector's order, section, option, class, is rearranged into the option, section,
        // class that the report expects.
        if (ecranToujoursAffiche(this)) _openListeReport(g[1], g[0], g[2]);
    });
    d->open();
}

// Lists the learners for the chosen group, straight from their records. The year of the
// preferences appears in the heading only: it isn't passed to the learners query and so doesn't
// filter the rows.
QCoro::Task<> ApprenantsScreen::_openListeReport(QString option, QString section, QString classe)
{
    QPointer<ApprenantsScreen> moi(this);
    const DebutRapport debut = debutRapport();
    const QPointer<QDialog> chargeur = debut.chargeur;
    const EnteteRapportEcole& e = debut.entete;
    const QString anneeCourante = prefRapport("annee");
    const QString& date = debut.date;
    EcoleDataService donnees;
    donnees.refresh();
    Lignes classes, options, sections, apprenants;
    QString erreur;
    try {
        classes = co_await donnees.getClasses();
        options = co_await donnees.getOptions();
        sections = co_await donnees.getSections();
        apprenants = co_await donnees.getApprenants(classe, option, section);
    } catch (const SqliteErreur& ex) {
        erreur = messageEchecBase(ex, QStringLiteral("La liste n'a pas pu être établie."));
    } catch (const std::exception& ex) {
        erreur = QStringLiteral("Erreur : ") + texteErreurEcole(ex);
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        echecRapport(chargeur, erreur);
        co_return;
    }
    int garcons = 0, filles = 0;
    QList<QStringList> lignes;
    for (const auto& a : std::as_const(apprenants)) {
        // The comparisons add 1 or 0. A learner whose "sexe" is neither exactly "M" nor "F" is
        // listed but counted in neither group.
        garcons += texteEcole(a, "sexe") == QLatin1String("M");
        filles += texteEcole(a, "sexe") == QLatin1String("F");
        lignes << QStringList{QString::number(lignes.size() + 1), texteEcole(a, "code"),   texteEcole(a, "nom"),        texteEcole(a, "postnom"),
                              texteEcole(a, "prenom"),         texteEcole(a, "sexe"), texteEcole(a, "tel_tutaire")};
    }
    DocumentPdf doc = documentRapportEcole();
    _pdfTitleBar(doc, e.entreprise, e.succursale, QStringLiteral("Liste des ") + Terms::etudiants());
    PairesRapport infos = pairesEntete(e, date);
    infos.append(qMakePair(Terms::annee(), anneeCourante));
    // The heading falls back on the code when no name is found, so a chosen filter is never
    // printed as blank.
    infos.append(qMakePair(QStringLiteral("Section"), nomDuCode(sections, section)));
    infos.append(qMakePair(QStringLiteral("Option"), nomDuCode(options, option)));
    infos.append(qMakePair(Terms::classe(), nomDuCode(classes, classe)));
    infos.append(qMakePair(QStringLiteral("Garçons"), QString::number(garcons)));
    infos.append(qMakePair(QStringLiteral("Filles"), QString::number(filles)));
    infos.append(qMakePair(QStringLiteral("Effectif"), QString::number(garcons + filles)));
    _pdfInfoBlock(doc, infos);
    _pdfTable(doc, lignes,
              {QStringLiteral("#"), QStringLiteral("Matricule"), QStringLiteral("Nom"), QStringLiteral("Postnom"), QStringLiteral("Prénom"),
               QStringLiteral("Genre"), QStringLiteral("Contact Tuteur")},
              7, {}, {0.5, 1.2, 1.5, 1.5, 1.5, 0.8, 1.5});
    const QByteArray pdf = doc.construire(QStringLiteral("Liste des ") + Terms::etudiants());
    co_await livrerRapport(chargeur, pdf, QStringLiteral("liste_apprenants"));
    if (moi) --_rapports;
}

// ---------------------------------------------------------------- learner's fee details

QCoro::Task<> ApprenantsScreen::_showDetailBottomSheet(QVariantMap apprenant)
{
    QPointer<ApprenantsScreen> moi(this);
    const QString courante = prefRapport("annee");
    const QString matricule = texteEcole(apprenant, "code");
    FeuilleDetailFrais::Contexte c;
    try {
        EcoleDataService donnees;
        donnees.refresh();
        const Lignes annees = co_await donnees.getAnnees();
        for (const auto& a : annees)
            if (const QString n = texteEcole(a, "nom"); !n.isEmpty() && !c.annees.contains(n)) c.annees << n;
        // The current year is put first if the table doesn't have it, so the sheet can always open
        // on it.
        if (!courante.isEmpty() && !c.annees.contains(courante)) c.annees.prepend(courante);
        InscriptionEcoleService inscriptions;
        inscriptions.refresh();
        const Lignes ins = co_await inscriptions.getInscriptions(QString(), matricule);
        // One enrolment is kept for each school year; if the query returns two for the same year,
        // the later row replaces the earlier.
        for (const auto& i : ins) c.inscriptions.insert(texteEcole(i, "annee_scolaire"), i);
        const Lignes classes = co_await donnees.getClasses();
        const Lignes sections = co_await donnees.getSections();
        const Lignes options = co_await donnees.getOptions();
        for (const auto& l : classes) c.classes.insert(texteEcole(l, "code"), texteEcole(l, "nom"));
        for (const auto& l : sections) c.sections.insert(texteEcole(l, "code"), texteEcole(l, "nom"));
        for (const auto& l : options) c.options.insert(texteEcole(l, "code"), texteEcole(l, "nom"));
    } catch (const std::exception&) {
        co_return;
    }
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    // Without a preferred year the first known one is used. value(0) gives empty text when there
    // are no years, where annees[0] would be out of range.
    const QString annee = !courante.isEmpty() ? courante : c.annees.value(0);
    auto* f = new FeuilleDetailFrais(this, apprenant, c, annee);
    f->setAttribute(Qt::WA_DeleteOnClose);
    f->open();
}

// Prints the lines handed to it, without a query. The optional class, option and section take the
// place of those in the learner's record, so a past year can show the group he was in then. Only
// an unset value falls back on the record: an empty text that was given is printed as empty.
QCoro::Task<> ApprenantsScreen::_printFraisDetails(QList<LigneDetailFrais> lignesDetail, QVariantMap apprenant, QString annee,
                                                   std::optional<QString> classe, std::optional<QString> option, std::optional<QString> section)
{
    QPointer<ApprenantsScreen> moi(this);
    const DebutRapport debut = debutRapport();
    const QPointer<QDialog> chargeur = debut.chargeur;
    const EnteteRapportEcole& e = debut.entete;
    if (annee.isEmpty()) annee = prefRapport("annee");
    const QString& date = debut.date;
    TotauxParDevise totaux;
    QList<QStringList> lignes;
    // A due of 100 with 40 paid gives a balance of 60. A line with no known due shows a dash for
    // both due and balance rather than a misleading 0, and adds 0 to the total due of its
    // currency.
    for (const LigneDetailFrais& l : std::as_const(lignesDetail)) {
        lignes << QStringList{l.libelle, l.totalAPayer ? montantEcole(*l.totalAPayer) : QStringLiteral("-"), montantEcole(l.totalPaye),
                              l.totalAPayer ? montantEcole(*l.totalAPayer - l.totalPaye) : QStringLiteral("-"), l.devise};
        totaux.ajouter(l.devise, {l.totalAPayer.value_or(0), l.totalPaye});
    }
    DocumentPdf doc = documentRapportEcole();
    _pdfTitleBar(doc, e.entreprise, e.succursale, QStringLiteral("Détail des frais"));
    PairesRapport infos;
    infos.append(qMakePair(Terms::etudiant(), nomCompletRapport(apprenant)));
    infos.append(qMakePair(QStringLiteral("Matricule"), texteEcole(apprenant, "code")));
    infos.append(qMakePair(Terms::classe(), classe.value_or(texteEcole(apprenant, "classe"))));
    infos.append(qMakePair(QStringLiteral("Section"), section.value_or(texteEcole(apprenant, "section"))));
    infos.append(qMakePair(QStringLiteral("Option"), option.value_or(texteEcole(apprenant, "optiona"))));
    infos.append(qMakePair(Terms::annee(), annee));
    infos += pairesEntete(e, date);
    _pdfInfoBlock(doc, infos);
    // One set of alignments serves both tables, because due, paid and balance sit in columns 1 to
    // 3 in each. Adding a column before them in one table would call for separate sets.
    QHash<int, Qt::Alignment> droite;
    for (int c : {1, 2, 3}) droite.insert(c, Qt::AlignRight);
    _pdfTable(doc, lignes, {QStringLiteral("Libellé"), QStringLiteral("À payer"), QStringLiteral("Payé"), QStringLiteral("Solde"), QStringLiteral("Devise")},
              9, droite);
    titreTotauxParDevise(doc);
    QList<QStringList> lignesTotaux;
    for (const QString& dev : std::as_const(totaux.devises)) {
        const QList<double>& s = totaux.sommes[dev];
        lignesTotaux << QStringList{dev.isEmpty() ? QStringLiteral("-") : dev, montantEcole(s[0]), montantEcole(s[1]), montantEcole(s[0] - s[1])};
    }
    _pdfTable(doc, lignesTotaux, {QStringLiteral("Devise"), QStringLiteral("À payer"), QStringLiteral("Payé"), QStringLiteral("Solde")}, 9, droite);
    const QByteArray pdf = doc.construire(QStringLiteral("Détail des frais"));
    co_await livrerRapport(chargeur, pdf, QStringLiteral("detail_frais"));
    if (moi) --_rapports;
}

// ---------------------------------------------------------------- new enrolments

QCoro::Task<> ApprenantsScreen::showNouveauxInscritsDialog()
{
    QPointer<ApprenantsScreen> moi(this);
    const QString courante = prefRapport("annee");
    Lignes annees;
    try {
        EcoleDataService donnees;
        donnees.refresh();
        annees = co_await donnees.getAnnees();
    } catch (const std::exception&) {
        co_return;
    }
    if (!moi) co_return;
    if (annees.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Aucune ") + Terms::anneeScolaire().toLower() + QStringLiteral(" enregistrée."), BarreMessage::neutre(), 4000);
        co_return;
    }
    // The first year is preselected unless one bears the name held in the preferences. The
    // preference is compared with the name, while the code is what gets kept, because the combo
    // box stores codes.
    QString choisie = texteEcole(annees.first(), "code");
    for (const auto& a : annees)
        if (texteEcole(a, "nom") == courante) {
            choisie = texteEcole(a, "code");
            break;
        }
    if (!ecranToujoursAffiche(this)) co_return;
    QVBoxLayout* corps = nullptr;
    auto* d = dialogueRapport(this, QStringLiteral("dialogueNouveauxInscrits"), QStringLiteral("Liste des nouveaux inscrits"), &corps);
    auto* form = new QFormLayout;
    auto* annee = new QComboBox(d);
    annee->setObjectName(QStringLiteral("anneeNouveauxInscrits"));
    annee->setAccessibleName(Terms::anneeScolaire());
    for (const auto& a : annees)
        annee->addItem(texteEcole(a, "nom").isEmpty() ? texteEcole(a, "code") : texteEcole(a, "nom"), texteEcole(a, "code"));
    // findData() gives -1 when the code isn't found; the floor at 0 then selects the first year
    // instead of nothing.
    annee->setCurrentIndex(std::max(0, annee->findData(choisie)));
    form->addRow(Terms::anneeScolaire(), annee);
    corps->addLayout(form);
    // Section, option and class as the selector last reported them.
    const auto etat = choixGroupes(d, corps, QStringLiteral("selecteurNouveauxInscrits"));
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* annuler = boutonRapport(d, QStringLiteral("ANNULER"), QStringLiteral("annulerNouveauxInscrits"));
    auto* rechercher = boutonRapport(d, QStringLiteral("RECHERCHER"), QStringLiteral("rechercherNouveauxInscrits"));
    boutons->addWidget(annuler);
    boutons->addWidget(rechercher);
    d->layout()->addItem(boutons);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    connect(rechercher, &QPushButton::clicked, d, [this, d, annee, annees, etat] {
        // Both code and name are passed on: enrolments are queried by the year's name, whereas a
        // learner's entry year may hold either one. When the year has no name, nomDuCode() gives
        // the code for both.
        const QString code = annee->currentData().toString();
        const QString nom = nomDuCode(annees, code);
        const QStringList g = *etat;
        d->accept();
        // The call takes class, option, section, the reverse of the selector's list, hence 2, 1,
        // 0.
        if (ecranToujoursAffiche(this)) _openNouveauxInscritsReport(code, nom, g[2], g[1], g[0]);
    });
    d->open();
}

// Works from one of two sources. If enrolments of type "nouveau" exist for the year and filters,
// they make the list, completed from the learners' records. Otherwise the list comes from the
// learners whose entry year is the chosen one. The two are never mixed.
QCoro::Task<> ApprenantsScreen::_openNouveauxInscritsReport(QString codeAnnee, QString nomAnnee, QString classe, QString option, QString section)
{
    QPointer<ApprenantsScreen> moi(this);
    const DebutRapport debut = debutRapport();
    const QPointer<QDialog> chargeur = debut.chargeur;
    const EnteteRapportEcole& e = debut.entete;
    const QString& date = debut.date;
    EcoleDataService donnees;
    donnees.refresh();
    InscriptionEcoleService inscriptions;
    inscriptions.refresh();
    Lignes classes, options, sections, apprenants, nouveaux;
    QString erreur;
    try {
        // Classes are always loaded because each row prints a class name. Options and sections
        // serve only the heading, which says "Toutes" without a filter, so they are read only when
        // one was chosen.
        classes = co_await donnees.getClasses();
        if (!option.isEmpty()) options = co_await donnees.getOptions();
        if (!section.isEmpty()) sections = co_await donnees.getSections();
        const Lignes ins = co_await inscriptions.getInscriptions(nomAnnee, QString(), classe, section, option);
        for (const auto& i : ins)
            if (texteEcole(i, "type_inscription") == QLatin1String("nouveau")) nouveaux << i;
        // With enrolments in hand, the learners are loaded without a filter. The enrolments are
        // already filtered, and a learner's record may carry a different class from that of the
        // enrolment; filtering here too could lose his name and contact. Without them, the filter
        // has to be applied to the learners themselves.
        if (nouveaux.isEmpty())
            apprenants = co_await donnees.getApprenants(classe, option, section);
        else
            apprenants = co_await donnees.getApprenants(QString(), QString(), QString());
    } catch (const SqliteErreur& ex) {
        erreur = messageEchecBase(ex, QStringLiteral("Le rapport des nouveaux inscrits n'a pas pu être établi."));
    } catch (const std::exception& ex) {
        erreur = QStringLiteral("Erreur : ") + texteErreurEcole(ex);
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        echecRapport(chargeur, erreur);
        co_return;
    }
    QHash<QString, QVariantMap> parCode;
    for (const auto& a : std::as_const(apprenants)) parCode.insert(texteEcole(a, "code"), a);
    Lignes lignes;
    if (!nouveaux.isEmpty()) {
        for (const auto& i : std::as_const(nouveaux)) {
            const QString matricule = texteEcole(i, "matricule");
            // A matricule with no learner's record gives an empty map, not an error: the row is
            // then filled from the enrolment alone.
            QVariantMap r = parCode.value(matricule);
            const QString sexeApprenant = texteEcole(r, "sexe");
            r.insert(QStringLiteral("code"), matricule);
            // The class, section and option of the enrolment replace those of the record, so the
            // list shows the group of the chosen year. "nom_complet" comes along as the fallback
            // for the name.
            for (const char* c : {"classe", "section", "optiona", "nom_complet"}) r.insert(QString::fromLatin1(c), i.value(QString::fromLatin1(c)));
            // The sex in the enrolment comes first, and the record's is used only if that one is
            // empty. It was read before the row was modified.
            r.insert(QStringLiteral("sexe"), texteEcole(i, "sexe").isEmpty() ? sexeApprenant : texteEcole(i, "sexe"));
            lignes << r;
        }
    } else {
        for (const auto& a : std::as_const(apprenants)) {
            const QString entree = texteEcole(a, "annee_entree").trimmed();
            // A learner with no entry year is left out. The test for empty text comes first so
            // that he can't match an empty code or name.
            if (!entree.isEmpty() && (entree == codeAnnee || entree == nomAnnee)) lignes << a;
        }
    }
    // Sorts by last name without regard to case, or by full name when the last name is missing, as
    // for a row without a learner's record. The sort is stable, so learners with the same key keep
    // the order in which they were read.
    auto cle = [](const QVariantMap& r) { return (texteEcole(r, "nom").isEmpty() ? texteEcole(r, "nom_complet") : texteEcole(r, "nom")).toLower(); };
    std::stable_sort(lignes.begin(), lignes.end(), [&](const QVariantMap& a, const QVariantMap& b) { return cle(a) < cle(b); });
    // An empty list isn't a failure: no PDF is made and the message is neutral. As this exit goes
    // through neither echecRapport() nor the end of the method, it closes the loader and lowers
    // `_rapports` itself.
    if (lignes.isEmpty()) {
        fermerChargeur(chargeur);
        if (ecranToujoursAffiche(this))
            BarreMessage::afficher(this, QStringLiteral("Aucun nouvel inscrit pour ") + nomAnnee + QStringLiteral(" avec ce filtre."), BarreMessage::neutre(), 4000);
        --_rapports;
        co_return;
    }
    int garcons = 0, filles = 0;
    QList<QStringList> table;
    for (const auto& r : std::as_const(lignes)) {
        garcons += texteEcole(r, "sexe") == QLatin1String("M");
        filles += texteEcole(r, "sexe") == QLatin1String("F");
        // The same fallback as in the sort key, so that the order on the page matches the names
        // printed. A full name then stands in the "Nom" column.
        const QString nom = texteEcole(r, "nom").isEmpty() ? texteEcole(r, "nom_complet") : texteEcole(r, "nom");
        table << QStringList{QString::number(table.size() + 1), texteEcole(r, "code"),         nom,
                             texteEcole(r, "postnom"),        texteEcole(r, "prenom"),       texteEcole(r, "sexe"),
                             texteEcole(r, "date_naissance"), texteEcole(r, "date_entree"), nomDuCode(classes, texteEcole(r, "classe")),
                             texteEcole(r, "tel_tutaire")};
    }
    DocumentPdf doc = documentRapportEcole(true);
    _pdfTitleBar(doc, e.entreprise, e.succursale, QStringLiteral("Liste des nouveaux inscrits - ") + nomAnnee);
    PairesRapport infos = pairesEntete(e, date);
    infos.append(qMakePair(Terms::annee(), nomAnnee));
    infos.append(qMakePair(QStringLiteral("Section"), section.isEmpty() ? QStringLiteral("Toutes") : nomDuCode(sections, section)));
    infos.append(qMakePair(QStringLiteral("Option"), option.isEmpty() ? QStringLiteral("Toutes") : nomDuCode(options, option)));
    infos.append(qMakePair(Terms::classe(), classe.isEmpty() ? QStringLiteral("Toutes") : nomDuCode(classes, classe)));
    infos.append(qMakePair(QStringLiteral("Garçons"), QString::number(garcons)));
    infos.append(qMakePair(QStringLiteral("Filles"), QString::number(filles)));
    infos.append(qMakePair(QStringLiteral("Effectif"), QString::number(lignes.size())));
    _pdfInfoBlock(doc, infos);
    _pdfTable(doc, table,
              {QStringLiteral("#"), QStringLiteral("Matricule"), QStringLiteral("Nom"), QStringLiteral("Postnom"), QStringLiteral("Prénom"),
               QStringLiteral("Genre"), QStringLiteral("Naissance"), QStringLiteral("Date entrée"), QStringLiteral("Classe"), QStringLiteral("Contact Tuteur")},
              7);
    const QByteArray pdf = doc.construire(QStringLiteral("Liste des nouveaux inscrits"));
    co_await livrerRapport(chargeur, pdf, QStringLiteral("nouveaux_inscrits"));
    if (moi) --_rapports;
}

// ---------------------------------------------------------------- photos

QCoro::Task<> ApprenantsScreen::_syncImagesApprenants(bool exporter)
{
    QPointer<ApprenantsScreen> moi(this);
    ++_rapports;
    auto* d = new QDialog(this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("synchronisationImages"));
    d->setWindowTitle(exporter ? QStringLiteral("Exportation des images") : QStringLiteral("Importation des images"));
    d->setAccessibleName(d->windowTitle());
    auto* l = new QVBoxLayout(d);
    auto* barre = new QProgressBar(d);
    // A range of 0 to 0 makes the bar an endless busy indicator; the count is given by the text
    // below it.
    barre->setRange(0, 0);
    barre->setTextVisible(false);
    auto* texte = new QLabel(QStringLiteral("Préparation..."), d);
    texte->setObjectName(QStringLiteral("progresImages"));
    l->addWidget(barre);
    l->addWidget(texte);
    d->open();
    // The user can close the dialog during the transfer, and it then deletes itself with its
    // label. The QPointers become null in that case, where plain pointers would dangle.
    QPointer<QDialog> dialogue(d);
    QPointer<QLabel> progres(texte);
    // Shared with the progress callback, which may hold it longer than this method runs. Once set,
    // a late progress call no longer changes the text.
    auto fini = std::make_shared<bool>(false);
    auto onProg = [progres, fini](int fait, int total) {
        if (*fini || !progres) return;
        progres->setText(total == 0 ? QStringLiteral("Aucune image à traiter...")
                                    : QString::number(fait) + QStringLiteral(" / ") + QString::number(total) + QStringLiteral(" image(s)..."));
    };
    EcoleDataService donnees;
    donnees.refresh();
    EcoleDataService::Transfert t;
    QString erreur;
    try {
        if (exporter)
            t = co_await donnees.exportImagesApprenants(onProg);
        else
            t = co_await donnees.importImagesApprenants(onProg);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("La synchronisation des images n'a pas abouti."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Échec de la synchronisation des images : ") + texteErreurEcole(e);
    }
    *fini = true;
    if (!moi) co_return;
    // Lowered before the test on the display, so the count is right even when the screen is hidden
    // and nothing more is shown.
    --_rapports;
    if (!ecranToujoursAffiche(this)) co_return;
    if (dialogue) dialogue->close();
    if (!erreur.isEmpty()) {
        BarreMessage::afficher(this, erreur, BarreMessage::rouge());
        co_return;
    }
    // A total of 0 means there was nothing to transfer. It is told apart from a transfer where
    // every image failed, which has a total above 0 and is reported below with its failures.
    if (t.total == 0) {
        BarreMessage::afficher(this, exporter ? QStringLiteral("Aucune image locale à exporter.") : QStringLiteral("Aucune image serveur à importer."),
                               BarreMessage::vert());
        co_return;
    }
    // An export with 12 successes and 3 failures reads "12 image(s) exportée(s), 3 échec(s)." in
    // orange; with no failure the second part is dropped and the bar is green.
    QString m = QString::number(t.ok) + (exporter ? QStringLiteral(" image(s) exportée(s)") : QStringLiteral(" image(s) importée(s)"));
    if (t.fail > 0) m += QStringLiteral(", ") + QString::number(t.fail) + QStringLiteral(" échec(s)");
    BarreMessage::afficher(this, m + QLatin1Char('.'), t.fail == 0 ? BarreMessage::vert() : BarreMessage::orange());
    // Only an import that brought in at least one image gives the screen something new to show, so
    // the other cases skip the reload.
    if (!exporter && t.ok > 0) refreshData();
}
}
