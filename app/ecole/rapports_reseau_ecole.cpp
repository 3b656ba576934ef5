// The class reports of the local network's learners screens, from this device's own tables: the
// fee collection list (who paid all, part or nothing of a fee in a school year, or at least an
// amount) and the class list with its boys and girls, fees on request.
#include "components/barre_message.h"
#include "ecole/apprenants_reseau_screen.h"
#include "ecole/ecole_data_service.h"
#include "ecole/outils_ecrans_ecole.h"
#include "ecole/rapport_ecole.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "services/nombres.h"
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace zolt {

namespace {
// These three texts are at once the choices shown in the sheet, the values stored in the field and
// the keys gardeRecouvrement compares, and the chosen one is printed in the report. They must stay
// free of digits, because a digit makes gardeRecouvrement read the text as an amount.
const QString categoriePaye = QStringLiteral("Ceux qui ont payé la totalité");
const QString categoriePartiel = QStringLiteral("Ceux qui n ont pas payé la totalité");
const QString categorieRien = QStringLiteral("Ceux qui n ont rien payé");

// The table name is joined into the SQL because a placeholder can't stand for an identifier, so
// callers pass fixed literals only. The code itself is bound as a parameter.
QString nomDeCode(const char* table, const QString& code)
{
    return texteOuVide(bdd().db().scalaire(QStringLiteral("SELECT nom FROM ") + QString::fromLatin1(table) + QStringLiteral(" WHERE code = ? LIMIT 1"), {code}));
}

// Decides whether a learner who owes du and has paid verse belongs in the list, t being either one
// of the three categories or a typed minimum amount. With 100 due and 40 paid, the learner fails
// the full-payment and nothing-paid tests, while a typed "30" compares the 40 paid with 30 and
// leaves du aside.
bool gardeRecouvrement(double du, double verse, const QString& t)
{
    // Tested before the categories: one digit anywhere is enough to choose the amount branch.
    if (t.contains(QRegularExpression(QStringLiteral("[0-9]")))) {
        const nombres::Saisie m = nombres::lireSaisie(t);
        // The dialog refuses an unreadable amount before building the report, so the 0.0 threshold
        // only concerns a caller that passes such a text directly.
        return nombres::couvre(verse, m ? m.valeur : 0.0);
    }
    if (t == categoriePaye) return nombres::comparerMontants(verse, du) == 0;
    // The verse > 0 test keeps learners who paid nothing out of this list; they belong to
    // categorieRien.
    if (t == categoriePartiel) return verse > 0 && !nombres::couvre(verse, du);
    // A learner without any payment row arrives here with exactly 0, the default value of the hash
    // lookup in rapportRecouvrementReseau.
    if (t == categorieRien) return verse == 0;
    // An unknown text without digits keeps nobody, which leaves a report holding only its totals
    // row.
    return false;
}

// Adds a form row the user can't type in: its text comes from a choice sheet opened by a click.
// The dialog owns the field, so the returned pointer is good only while the dialog lives.
QLineEdit* champReseau(QWidget* d, QFormLayout* f, const QString& libelle, const QString& nom)
{
    auto* e = new QLineEdit(d);
    e->setObjectName(nom);
    e->setAccessibleName(libelle);
    e->setReadOnly(true);
    f->addRow(libelle, e);
    return e;
}

// Turns table rows into (label, value) pairs for a choice sheet: code "C1" with name "Alpha" gives
// the label "C1 - Alpha" and the value "C1". An empty garder keeps every row.
QList<QPair<QString, QString>> codesNoms(const Lignes& l, const std::function<bool(const QVariantMap&)>& garder = {})
{
    QList<QPair<QString, QString>> r;
    for (const auto& x : l)
        if (!garder || garder(x)) r.append(qMakePair(texteEcole(x, "code") + QStringLiteral(" - ") + texteEcole(x, "nom"), texteEcole(x, "code")));
    return r;
}

// The class pickers shared by both dialogs.
struct ChampsClasse {
    // Plain pointers to fields owned by the dialog. Copying the struct into a lambda copies the
    // pointers, not the fields.
    QLineEdit *classe, *section, *option;
};

// Adds the three rows and wires their sheets. The fields end up holding codes, not names, and
// those codes go unchanged into the report queries.
ChampsClasse champsClasse(QDialog* d, QFormLayout* f)
{
    // Braced initialisation runs left to right, so this order is also the order of the rows on
    // screen: class, section, option.
    ChampsClasse c{champReseau(d, f, QStringLiteral("Classe"), QStringLiteral("classe")), champReseau(d, f, QStringLiteral("Section"), QStringLiteral("section")),
                   champReseau(d, f, QStringLiteral("Option"), QStringLiteral("option"))};
    // Shared by the three pickers. Each click handler below keeps its own copy, since this local
    // is gone once champsClasse returns while the handlers live on with the dialog.
    const auto ouvrir = [d](const char* table, const QString& nom, const QString& titre, const QString& vide, QLineEdit* cible,
                            std::function<bool(const QVariantMap&)> garder, std::function<void()> apres) {
        // The rows are read at each click, so the sheet reflects the table as it is then. With
        // nothing to offer, a message replaces the sheet and the field keeps its text.
        const auto entrees = codesNoms(ApprenantsReseauScreen::lignesBranche(table), garder);
        if (entrees.isEmpty()) {
            BarreMessage::afficher(d, vide);
            return;
        }
        // cible and apres are captured by value so that the callback doesn't depend on this call's
        // stack frame.
        ApprenantsReseauScreen::feuilleChoix(d, nom, titre, entrees, [cible, apres](const QString& v) {
            cible->setText(v);
            if (apres) apres();
        });
    };
    ouvrirAuClicReseau(c.classe, [ouvrir, c] {
        ouvrir("classes", QStringLiteral("choixClasse"), QStringLiteral("Choisissez une classe"), QStringLiteral("Aucune classe disponible."), c.classe, {}, {});
    });
    // Picking a section clears the option, because the option list depends on the section and an
    // earlier choice could belong to another one. This happens even when the same section is
    // picked again.
    ouvrirAuClicReseau(c.section, [ouvrir, c] {
        ouvrir("sections", QStringLiteral("choixSection"), QStringLiteral("Choisissez une section"), QStringLiteral("Aucune section disponible."), c.section, {},
               [c] { c.option->clear(); });
    });
    ouvrirAuClicReseau(c.option, [ouvrir, c] {
        // The section is read at the time of the click. With "S1" chosen, only options whose
        // section column is "S1" are offered; with no section yet, all are.
        const QString s = c.section->text();
        ouvrir("optionsEcole", QStringLiteral("choixOption"), QStringLiteral("Choisissez une option"), QStringLiteral("Aucune option disponible."), c.option,
               [s](const QVariantMap& l) { return s.isEmpty() || texteEcole(l, "section") == s; }, {});
    });
    return c;
}

// Creates the dialog shell and hands back its form through f, which must not be null. The dialog
// deletes itself when closed, so neither it nor its fields may be used after that. The outer
// layout takes the title, then the form, then whatever boutonPied appends.
QDialog* dialogueReseau(QWidget* parent, const QString& nom, const QString& titre, QFormLayout** f)
{
    auto* d = new QDialog(parent);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(nom);
    d->setWindowTitle(titre);
    d->setAccessibleName(titre);
    d->setMinimumWidth(440);
    auto* l = new QVBoxLayout(d);
    l->addWidget(titreDialogueEcole(titre, d));
    *f = new QFormLayout;
    l->addLayout(*f);
    return d;
}

// Appends at the bottom of the dialog's outer layout, so buttons stack in the order of the calls.
// The layout must already exist, as dialogueReseau ensures.
QPushButton* boutonPied(QDialog* d, const QString& texte, const QString& nom)
{
    auto* b = boutonEcole(texte, nom, d);
    d->layout()->addWidget(b);
    return b;
}
}

// Works in three steps: find the amount due, sum the payments per learner, then keep the rows
// gardeRecouvrement accepts and lay them out in the PDF. The class, section, option and fee
// arguments are codes; annee is the text stored with the payments.
RapportClasseReseau rapportRecouvrementReseau(const QString& option, const QString& section, const QString& classe, const QString& critere,
                                              const QString& codeFrais, const QString& annee)
{
    auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm")), idsuc = p.texte(QStringLiteral("idsuc"));
    // The code serves as the title's label until a name is found, so an unknown fee still prints
    // something, with 0 as the amount due.
    QString libelle = codeFrais;
    double duFrais = 0;
    // For "FRSC" the amount due is each learner's own tot_frais, read in the loop below. Any other
    // fee has one amount in fraisAutres, the same for the whole class.
    if (codeFrais == QLatin1String("FRSC")) {
        libelle = QStringLiteral("Frais Scolaire");
    } else if (const Lignes f = bdd().rawQuery(QStringLiteral("SELECT montant, nom FROM fraisAutres WHERE code = ? LIMIT 1"), {codeFrais}); !f.isEmpty()) {
        duFrais = EcoleDataService::_d(f.first().value(QStringLiteral("montant")));
        libelle = texteEcole(f.first(), "nom");
    }
    // Section, class and option are equality tests, so an empty code is not a wildcard.
    const Lignes apprenants =
        bdd().rawQuery(QStringLiteral("SELECT code, nom, postnom, prenom, sexe, tel_tutaire, tot_frais FROM apprenants WHERE idm = ? AND id_suc = ? "
                                      "AND status = '0' AND section = ? AND classe = ? AND optiona = ? ORDER BY nom ASC"),
                       {idm, idsuc, section, classe, option});
    // What each learner paid for the fee in that school year, in one query for the class.
    QHash<QString, double> verses;
    // The school year is matched against the operation column and the learner's code against
    // barcode. Two payments of 30 and 20 for the same learner give one entry of 50; a learner
    // without payments has no entry.
    for (const auto& v : bdd().rawQuery(QStringLiteral("SELECT barcode, SUM(pv) AS s FROM ventes WHERE status = '0' AND id_categorie = ? "
                                                       "AND operation = ? GROUP BY barcode"),
                                        {codeFrais, annee}))
        verses.insert(texteEcole(v, "barcode"), EcoleDataService::_d(v.value(QStringLiteral("s"))));
    RapportClasseReseau r;
    double tDu = 0, tVerse = 0, tSolde = 0;
    int n = 0;
    for (const auto& a : apprenants) {
        const double du = codeFrais == QLatin1String("FRSC") ? EcoleDataService::_d(a.value(QStringLiteral("tot_frais"))) : duFrais;
        const double verse = verses.value(texteEcole(a, "code"));
        // Filtering comes before numbering and adding up, so the numbers run without gaps and the
        // totals cover the listed learners only.
        if (!gardeRecouvrement(du, verse, critere)) continue;
        r.rangs << QStringList{QString::number(++n), texteEcole(a, "code"),  texteEcole(a, "nom"), texteEcole(a, "postnom"), texteEcole(a, "prenom"),
                               texteEcole(a, "sexe"),  texteEcole(a, "tel_tutaire"), montantEcole(du), montantEcole(verse), montantEcole(du - verse)};
        // Two kept learners, one owing 100 with 40 paid and one owing 50 with 50 paid, give totals
        // of 150, 90 and 60.
        tDu += du;
        tVerse += verse;
        tSolde += du - verse;
    }
    // Added even when nobody was kept, so rangs always holds one row more than there are learners
    // listed. The empty cells bring the row to the ten columns of the table.
    r.rangs << QStringList{QStringLiteral("Totaux"), {}, {}, {}, {}, {}, {}, montantEcole(tDu), montantEcole(tVerse), montantEcole(tSolde)};
    const EnteteRapportEcole e = EnteteRapportEcole::lire();
    DocumentPdf doc = documentRapportEcole();
    _pdfTitleBar(doc, e.entreprise, e.succursale, QStringLiteral("Rapport de Recouvrement ") + libelle);
    PairesRapport infos;
    infos.append(qMakePair(QStringLiteral("Adresse"), e.adresse));
    infos.append(qMakePair(QStringLiteral("Téléphone"), e.telephone));
    infos.append(qMakePair(QStringLiteral("Agent"), e.agent));
    infos.append(qMakePair(QStringLiteral("Date"), heureRapportEcole()));
    infos.append(qMakePair(QStringLiteral("Année "), annee));
    // The codes are turned into names for the reader, and the criterion is printed as received, be
    // it a category or an amount.
    infos.append(qMakePair(QStringLiteral("Section"), nomDeCode("sections", section) + QStringLiteral(" / Option : ") + nomDeCode("optionsEcole", option)
                                                          + QStringLiteral(" / Classe : ") + nomDeCode("classes", classe) + QStringLiteral(" / Catégorie : ")
                                                          + critere));
    _pdfInfoBlock(doc, infos);
    QHash<int, Qt::Alignment> droite;
    // Columns count from 0, so 7, 8 and 9 are the due, paid and balance amounts.
    for (int i = 7; i < 10; ++i) droite.insert(i, Qt::AlignRight);
    // The ten headings, the ten figures of the last list and the ten cells of each row go
    // together; a column added to one must be added to the others, and the right-aligned indexes
    // checked.
    _pdfTable(doc, r.rangs,
              {QStringLiteral("#"), QStringLiteral("Matricule"), QStringLiteral("Nom"), QStringLiteral("Postnom"), QStringLiteral("Prénom"),
               QStringLiteral("Genre"), QStringLiteral("Contact"), QStringLiteral("Tot à payer"), QStringLiteral("Tot payé"), QStringLiteral("Solde")},
              9, droite, {2, 5, 5, 5, 5, 3, 5, 5, 5, 5});
    r.pdf = doc.construire(QStringLiteral("Rapport de Recouvrement"));
    return r;
}

// Lists every learner the query returns, without a payment filter, and counts boys and girls on
// the way. Both amounts come from the learner's own record, tot_frais and paye, not from ventes as
// in rapportRecouvrementReseau.
RapportClasseReseau rapportListeReseau(const QString& option, const QString& section, const QString& classe, const QString& frais)
{
    auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm")), idsuc = p.texte(QStringLiteral("idsuc"));
    // Only the exact text "OUI" adds the amounts; "NON" or an empty text gives the seven-column
    // list.
    const bool avecFrais = frais == QLatin1String("OUI");
    const Lignes apprenants = bdd().rawQuery(QStringLiteral("SELECT code, nom, postnom, prenom, sexe, tel_tutaire, tot_frais, paye FROM apprenants "
                                                            "WHERE idm = ? AND id_suc = ? AND status = '0' AND section = ? AND classe = ? AND optiona = ? "
                                                            "ORDER BY nom ASC"),
                                             {idm, idsuc, section, classe, option});
    RapportClasseReseau r;
    int garcons = 0, filles = 0, n = 0;
    double tDu = 0, tPaye = 0;
    for (const auto& a : apprenants) {
        const QString sexe = texteEcole(a, "sexe");
        // The comparison counts as 1 or 0. A value other than "M" or "F" adds to neither counter.
        garcons += sexe == QLatin1String("M");
        filles += sexe == QLatin1String("F");
        const double du = EcoleDataService::_d(a.value(QStringLiteral("tot_frais"))), verse = EcoleDataService::_d(a.value(QStringLiteral("paye")));
        QStringList rang{QString::number(++n), texteEcole(a, "code"), texteEcole(a, "nom"), texteEcole(a, "postnom"), texteEcole(a, "prenom"), sexe,
                         texteEcole(a, "tel_tutaire")};
        // avecFrais widens the rows from seven to ten cells here, and must do the same for the
        // totals row, the headings and the column figures further down.
        if (avecFrais) rang << montantEcole(du) << montantEcole(verse) << montantEcole(du - verse);
        r.rangs << rang;
        tDu += du;
        tPaye += verse;
    }
    QStringList total{QStringLiteral("Tot"), {}, {}, {}, {}, {}, {}};
    // The total balance is taken from the two sums, which equals adding up the balances of the
    // rows.
    if (avecFrais) total << montantEcole(tDu) << montantEcole(tPaye) << montantEcole(tDu - tPaye);
    r.rangs << total;
    r.garcons = garcons;
    r.filles = filles;
    const EnteteRapportEcole e = EnteteRapportEcole::lire();
    DocumentPdf doc = documentRapportEcole();
    _pdfTitleBar(doc, e.entreprise, e.succursale, QStringLiteral("Liste des Apprenants"));
    PairesRapport infos;
    infos.append(qMakePair(QStringLiteral("Adresse"), e.adresse));
    infos.append(qMakePair(QStringLiteral("Téléphone"), e.telephone));
    infos.append(qMakePair(QStringLiteral("Agent"), e.agent));
    infos.append(qMakePair(QStringLiteral("Date"), heureRapportEcole()));
    // This report receives no school year, so it prints the one kept in the preferences.
    infos.append(qMakePair(QStringLiteral("Année "), p.texte(QStringLiteral("annee"))));
    infos.append(qMakePair(QStringLiteral("Section"), section + QStringLiteral(" / Option : ") + option + QStringLiteral(" / Classe : ") + classe));
    infos.append(qMakePair(QStringLiteral("Garçons "), QString::number(garcons) + QStringLiteral(" **** Filles : ") + QString::number(filles)
                                                           + QStringLiteral(" **** Total Effectif : ") + QString::number(garcons + filles)));
    _pdfInfoBlock(doc, infos);
    QStringList entetes{QStringLiteral("#"),      QStringLiteral("Matricule"), QStringLiteral("Nom"),  QStringLiteral("Postnom"),
                        QStringLiteral("Prénom"), QStringLiteral("Genre"),     QStringLiteral("Contact")};
    // One figure per heading: seven here, ten once the fee columns are added.
    QList<double> poids{3, 7, 5, 5, 5, 3, 7};
    if (avecFrais) {
        entetes << QStringLiteral("Tot à payer") << QStringLiteral("Tot payé") << QStringLiteral("Solde");
        poids << 4 << 4 << 4;
    }
    _pdfTable(doc, r.rangs, entetes, 9, {}, poids);
    r.pdf = doc.construire(QStringLiteral("Liste des Apprenants"));
    return r;
}

// Builds the form, then leaves the work to the handlers: the sheets fill the fields, and the
// search button checks them, builds the report and offers the PDF.
void ApprenantsReseauScreen::showRecouvrerAutreDialog()
{
    QFormLayout* f = nullptr;
    QDialog* d = dialogueReseau(this, QStringLiteral("dialogueRecouvrement"), QStringLiteral("Imprimer la liste pour Recouvrer"), &f);
    auto* mode = new QComboBox(d);
    mode->setObjectName(QStringLiteral("typeRecouvrement"));
    mode->setAccessibleName(QStringLiteral("Type de recouvrement"));
    // The order of these two items matters: the code below treats index 0 as the category mode and
    // any other as the amount mode, without reading the item data.
    mode->addItem(QStringLiteral("Sur base de critères"), QStringLiteral("critere"));
    mode->addItem(QStringLiteral("Sur base de montant"), QStringLiteral("montant"));
    f->addRow(QStringLiteral("Type de recouvrement"), mode);
    const ChampsClasse c = champsClasse(d, f);
    QLineEdit* categorie = champReseau(d, f, QStringLiteral("Catégorie"), QStringLiteral("categorie"));
    auto* minimum = new QLineEdit(d);
    minimum->setObjectName(QStringLiteral("montantMinimum"));
    minimum->setAccessibleName(QStringLiteral("Montant minimum"));
    minimum->setPlaceholderText(QStringLiteral("Entrez le montant minimum"));
    f->addRow(QStringLiteral("Montant minimum"), minimum);
    QLineEdit* frais = champReseau(d, f, QStringLiteral("Frais"), QStringLiteral("frais"));
    QLineEdit* annee = champReseau(d, f, QStringLiteral("Année Scolaire"), QStringLiteral("anneeScolaire"));
    // Shows the row of the current mode and hides the other. Both fields are cleared, so switching
    // back and forth never brings back an earlier entry.
    const auto montrer = [f, categorie, minimum](bool critere) {
        f->setRowVisible(categorie, critere);
        f->setRowVisible(minimum, !critere);
        categorie->clear();
        minimum->clear();
    };
    // Called by hand because the combo box took index 0 when its first item was added, before the
    // signal was connected.
    montrer(true);
    connect(mode, &QComboBox::currentIndexChanged, d, [montrer](int i) { montrer(i == 0); });
    ouvrirAuClicReseau(categorie, [d, categorie] {
        // Label and value are the same text, so the field holds exactly what gardeRecouvrement
        // compares.
        feuilleChoix(d, QStringLiteral("choixCategorie"), QStringLiteral("Quelle liste voulez-vous imprimer ?"),
                     {qMakePair(categoriePaye, categoriePaye), qMakePair(categoriePartiel, categoriePartiel), qMakePair(categorieRien, categorieRien)}, [categorie](const QString& v) { categorie->setText(v); });
    });
    ouvrirAuClicReseau(frais, [d, frais] {
        const Lignes l = lignesBranche("fraisAutres");
        if (l.isEmpty()) {
            BarreMessage::afficher(d, QStringLiteral("Aucun frais disponible."));
            return;
        }
        const QString devise = prefs().texte(QStringLiteral("devise"), QStringLiteral("no"));
        // "FRSC" must match the code tested in rapportRecouvrementReseau. The line of dashes is a
        // separator with an empty value, which would leave the fee field empty and the search
        // refused.
        QList<QPair<QString, QString>> entrees{qMakePair(QStringLiteral("Frais Scolaire :"), QStringLiteral("FRSC")), qMakePair(QStringLiteral("────────"), QString())};
        // A fee "F1" named "Examen" with an amount of 50 reads "F1 - Examen - Montant: 50.0"
        // followed by the currency; only "F1" goes into the field.
        for (const auto& x : l)
            entrees.append(qMakePair(texteEcole(x, "code") + QStringLiteral(" - ") + texteEcole(x, "nom") + QStringLiteral(" - Montant: ")
                                         + QString::number(EcoleDataService::_d(x.value(QStringLiteral("montant"))), 'f', 1) + devise,
                                     texteEcole(x, "code")));
        feuilleChoix(d, QStringLiteral("choixFrais"), QStringLiteral("Choisissez le libellé de Frais à recouvrer"), entrees,
                     [frais](const QString& v) { frais->setText(v); });
    });
    ouvrirAuClicReseau(annee, [d, annee] {
        QList<QPair<QString, QString>> entrees;
        // The year's name is also its value, since the payment query compares that text with the
        // operation column.
        for (const auto& x : lignesBranche("anneescolaire")) entrees.append(qMakePair(texteEcole(x, "nom"), texteEcole(x, "nom")));
        if (entrees.isEmpty()) {
            BarreMessage::afficher(d, QStringLiteral("Aucune année d'entrée disponible."));
            return;
        }
        feuilleChoix(d, QStringLiteral("choixAnnee"), QStringLiteral("Choisissez une année scolaire"), entrees, [annee](const QString& v) { annee->setText(v); });
    });
    connect(boutonPied(d, QStringLiteral("ANNULER"), QStringLiteral("annulerRecouvrement")), &QPushButton::clicked, d, &QDialog::reject);
    connect(boutonPied(d, QStringLiteral("RECHERCHER"), QStringLiteral("rechercherRecouvrement")), &QPushButton::clicked, this,
            [this, d, mode, c, categorie, minimum, frais, annee] {
                const bool critere = mode->currentIndex() == 0;
                // Parsed in both modes, but the result only counts in amount mode; in category
                // mode the hidden field is empty and its failure is ignored.
                const nombres::Saisie lu = nombres::lireSaisie(minimum->text());
                const QString t = critere ? categorie->text() : minimum->text();
                const bool choisis = !c.option->text().isEmpty() && !c.section->text().isEmpty() && !c.classe->text().isEmpty() && !t.isEmpty()
                                     && !frais->text().isEmpty() && !annee->text().isEmpty();
                // Refuses when a field is empty or, in amount mode, when the amount can't be read.
                // The dialog stays open so the user can correct the entry.
                if (!choisis || (!critere && !lu)) {
                    // The parser's own message is added only when all fields are filled, because
                    // then the amount is the sole reason for the refusal. Typing "abc" as the
                    // minimum is such a case.
                    BarreMessage::afficher(d, QStringLiteral("Veuillez renseigner tous les critères correctement!")
                                                  + (choisis ? QLatin1Char(' ') + lu.erreur : QString()));
                    return;
                }
                // The report is built before accept() because it reads fields owned by the dialog,
                // which is deleted once closed. The PDF options take the screen as parent for the
                // same reason.
                const RapportClasseReseau r = rapportRecouvrementReseau(c.option->text(), c.section->text(), c.classe->text(), t, frais->text(), annee->text());
                d->accept();
                _dernierPdf = r.pdf;
                _showPdfOptions(this, r.pdf, QStringLiteral("recouvrement"));
            });
    // open() returns at once, so everything the handlers need is captured by value and the dialog
    // lives on until it is closed.
    d->open();
}

// Uses the same shell and class pickers as the collection dialog, with a yes or no choice for the
// fee columns in place of the payment criteria.
void ApprenantsReseauScreen::showListeDialog()
{
    QFormLayout* f = nullptr;
    QDialog* d = dialogueReseau(this, QStringLiteral("dialogueListe"), QStringLiteral("Imprimer la liste des Apprenants"), &f);
    const ChampsClasse c = champsClasse(d, f);
    QLineEdit* frais = champReseau(d, f, QStringLiteral("Afficher les frais?"), QStringLiteral("afficherFrais"));
    ouvrirAuClicReseau(frais, [d, frais] {
        // "OUI" is the text rapportListeReseau tests for, so label, value and test must change
        // together.
        feuilleChoix(d, QStringLiteral("choixAfficherFrais"), QStringLiteral("Afficher les frais ?"),
                     {qMakePair(QStringLiteral("OUI"), QStringLiteral("OUI")), qMakePair(QStringLiteral("NON"), QStringLiteral("NON"))},
                     [frais](const QString& v) { frais->setText(v); });
    });
    connect(boutonPied(d, QStringLiteral("RECHERCHER"), QStringLiteral("rechercherListe")), &QPushButton::clicked, this, [this, d, c, frais] {
        // As in the collection dialog, the fields are read before accept() closes their owner, and
        // the PDF is kept in _dernierPdf before its options are shown.
        const RapportClasseReseau r = rapportListeReseau(c.option->text(), c.section->text(), c.classe->text(), frais->text());
        d->accept();
        _dernierPdf = r.pdf;
        _showPdfOptions(this, r.pdf, QStringLiteral("liste_apprenants"));
    });
    d->open();
}
}
