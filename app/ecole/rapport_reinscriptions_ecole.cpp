/*
 * Lists the enrolments that carry one chosen fee in one school year, with the amount due, paid and
 * left, and prints that list as a PDF. The constructor builds the widgets, then _init loads the
 * years and fees in the background and preselects one of each. _rechercher joins enrolments with
 * payments into _resultats, which both redessiner and documentPdf read. Handlers change fields and
 * then call redessiner, which copies state into the widgets. The coroutines can outlive the
 * screen, so they test a QPointer after a wait before touching a member.
 */
#include "ecole/rapport_reinscriptions_ecole.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "ecole/ecole_data_service.h"
#include "ecole/inscription_ecole_service.h"
#include "ecole/outils_ecrans_ecole.h"
#include "ecole/rapport_ecole.h"
#include "ecole/section_option_classe_selector.h"
#include "ecole/terms.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include "services/texte_valeur.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <algorithm>

namespace zolt {

// Builds the widgets from top to bottom, draws them once in their empty state, then starts
// loading. Nothing here waits for data, so the combo boxes stay empty until _init has finished.
RapportReinscriptionsScreen::RapportReinscriptionsScreen(QWidget* parent)
    : EcranModule(QStringLiteral("RapportReinscriptionsScreen"), QStringLiteral("Frais non payés"), parent),
      _donnees(std::make_shared<EcoleDataService>()), _inscriptions(std::make_unique<InscriptionEcoleService>())
{
    Terms::ensure();
    auto* carte = new QFrame(this);
    carte->setObjectName(QStringLiteral("criteres"));
    carte->setStyleSheet(QStringLiteral("QFrame#criteres{background:white;border:1px solid #e0e0e0;border-radius:8px;}"));
    auto* lc = new QVBoxLayout(carte);
    auto* formulaire = new QFormLayout;
    _choixAnnee = new QComboBox(carte);
    _choixAnnee->setObjectName(QStringLiteral("choixAnnee"));
    _choixAnnee->setAccessibleName(Terms::anneeScolaire());
    // QComboBox::activated fires on a user's choice only, so filling the box in _init or setting
    // its index in redessiner does not come back through choisirAnnee.
    connect(_choixAnnee, &QComboBox::activated, this, [this](int i) { choisirAnnee(_choixAnnee->itemText(i)); });
    formulaire->addRow(Terms::anneeScolaire(), _choixAnnee);
    _choixFrais = new QComboBox(carte);
    _choixFrais->setObjectName(QStringLiteral("choixFrais"));
    _choixFrais->setAccessibleName(QStringLiteral("Frais concerné"));
    connect(_choixFrais, &QComboBox::activated, this, [this](int i) { choisirFrais(_choixFrais->itemData(i).toString()); });
    formulaire->addRow(QStringLiteral("Frais concerné"), _choixFrais);
    lc->addLayout(formulaire);
    // Only the class is used: a section or an option alone does not filter.
    _selecteur = new SectionOptionClasseSelector(
        [this](SectionOptionClasseSelector::Choix, SectionOptionClasseSelector::Choix, SectionOptionClasseSelector::Choix classe) {
            // No class chosen becomes an empty string, which the PDF prints as "Toutes".
            choisirClasse(classe.value_or(QString()));
        },
        true, {}, {}, {}, carte);
    lc->addWidget(_selecteur);
    _soldes = new QCheckBox(QStringLiteral("Uniquement les soldes restants"), carte);
    _soldes->setObjectName(QStringLiteral("soldesRestants"));
    _soldes->setAccessibleName(_soldes->text());
    // Ticked before the signal is connected: redessiner would otherwise run here and use widgets
    // that do not exist yet, such as _sousTitreSoldes just below.
    _soldes->setChecked(true);
    connect(_soldes, &QCheckBox::toggled, this, [this] { redessiner(); });
    _sousTitreSoldes = new QLabel(carte);
    _sousTitreSoldes->setObjectName(QStringLiteral("sousTitreSoldes"));
    _sousTitreSoldes->setStyleSheet(QStringLiteral("color:#757575;"));
    lc->addWidget(_soldes);
    lc->addWidget(_sousTitreSoldes);
    _rechercherBouton = boutonEcole(QStringLiteral("Rechercher"), QStringLiteral("rechercher"), carte);
    _rechercherBouton->setIcon(icone(QStringLiteral("search"), QColor(0x0D, 0x47, 0xA1)));
    connect(_rechercherBouton, &QPushButton::clicked, this, [this] { _rechercher(); });
    lc->addWidget(_rechercherBouton);
    corps()->insertWidget(0, carte);

    _progres = barreAttenteEcole(QStringLiteral("rechercheEnCours"), this, 6);
    corps()->insertWidget(1, _progres);
    _compte = new QLabel(this);
    _compte->setObjectName(QStringLiteral("compteResultats"));
    QFont gras = _compte->font();
    gras.setBold(true);
    _compte->setFont(gras);
    corps()->insertWidget(2, _compte);
    _modele = new QStandardItemModel(this);
    _liste = vueCartesEcole(_modele, QStringLiteral("resultats"), QStringLiteral("Frais non payés"), this);
    // The stretch of 1 gives the list the spare height. The indexes 0 to 5 fix the order in the
    // body: criteria, progress bar, count, list, empty notice, PDF button.
    corps()->insertWidget(3, _liste, 1);
    _aucun = new QLabel(QStringLiteral("Aucun résultat."), this);
    _aucun->setObjectName(QStringLiteral("aucunResultat"));
    _aucun->setAlignment(Qt::AlignCenter);
    corps()->insertWidget(4, _aucun);
    _pdfBouton = boutonEcole(QStringLiteral("Générer le PDF"), QStringLiteral("genererPdf"), this);
    _pdfBouton->setIcon(icone(QStringLiteral("print"), QColor(0x0D, 0x47, 0xA1)));
    connect(_pdfBouton, &QPushButton::clicked, this, [this] { _exporter(); });
    corps()->insertWidget(5, _pdfBouton);

    redessiner();
    // Comes last because the task starts running at once and redraws before its first wait, so
    // every widget must already exist.
    _init();
}

// Defined here, where the service headers are included, since a unique_ptr needs the complete type
// to delete what it owns.
RapportReinscriptionsScreen::~RapportReinscriptionsScreen() = default;

// Loads the years, then the fees, and sets the default criteria. A failure on the years is
// reported but does not stop the fees from loading; a failure on the fees just leaves that list
// empty.
QCoro::Task<> RapportReinscriptionsScreen::_init()
{
    QPointer<RapportReinscriptionsScreen> self(this);
    // This copy keeps the service alive while the coroutine is suspended, even if the screen and
    // its own pointer are gone by then.
    const std::shared_ptr<EcoleDataService> tenu = _donnees;
    EcoleDataService& donnees = *tenu;
    _inscriptions->refresh();
    donnees.refresh();
    _chargement = true;
    redessiner();
    QStringList annees;
    Lignes frais;
    try {
        const Lignes lignes = co_await donnees.getAnnees();
        if (!self) co_return;
        annees = nomsAnneesDecroissants(lignes);
    } catch (const SqliteErreur& e) {
        if (!self) co_return;
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Les années scolaires n'ont pas pu être chargées.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (!self) co_return;
        BarreMessage::afficher(this, QStringLiteral("Erreur : ") + texteErreurEcole(e), BarreMessage::rouge());
    }
    try {
        frais = co_await donnees.getFrais();
    } catch (const std::exception&) {
        frais.clear();
    }
    // Also covers the wait on the fees, whether it succeeded or threw. Until this test the results
    // stay in locals, so a destroyed screen is never written to.
    if (!self) co_return;
    _annees = annees;
    _typesFrais = frais;
    const QString courante = _inscriptions->anneeCourante();
    // No conditional expressions over temporaries in a coroutine: g++ 12 destroys them twice.
    _annee = _annees.value(0);
    // The current year wins only if it is in the loaded list; otherwise the first entry stays, or
    // an empty string when there are no years.
    if (_annees.contains(courante)) _annee = courante;
    _frais.clear();
    // Preselects the first fee whose name contains "inscription" in any case, so "Réinscription"
    // matches too. Without a match _frais stays empty and _rechercher asks for a choice.
    for (const auto& f : std::as_const(_typesFrais))
        if (texteEcole(f, "nom").toLower().contains(QStringLiteral("inscription"))) {
            _frais = texteOuVide(f.value(QStringLiteral("code")));
            break;
        }
    _choixAnnee->clear();
    _choixAnnee->addItems(_annees);
    _choixFrais->clear();
    for (const auto& f : std::as_const(_typesFrais))
        _choixFrais->addItem(texteOuVide(f.value(QStringLiteral("code"))) + QStringLiteral(" - ") + texteOuVide(f.value(QStringLiteral("nom"))),
                             texteOuVide(f.value(QStringLiteral("code"))));
    _chargement = false;
    redessiner();
}

// Changes the criterion only; no query runs until _rechercher is called.
void RapportReinscriptionsScreen::choisirAnnee(const QString& annee)
{
    _annee = annee;
    redessiner();
}

void RapportReinscriptionsScreen::choisirFrais(const QString& code)
{
    _frais = code;
    redessiner();
}

// No redraw is needed, as redessiner shows nothing that depends on the class.
void RapportReinscriptionsScreen::choisirClasse(const QString& classe) { _classe = classe; }

// Matches each enrolment's own fee scale with the payments recorded for the fee. Missing criteria
// end it before any state changes; past that point, each path on a live screen resets _recherche
// and redraws, or the search button would stay disabled.
QCoro::Task<> RapportReinscriptionsScreen::_rechercher()
{
    QPointer<RapportReinscriptionsScreen> self(this);
    InscriptionEcoleService& inscriptions = *_inscriptions;
    const std::shared_ptr<EcoleDataService> tenu = _donnees;
    EcoleDataService& donnees = *tenu;
    if (_annee.isEmpty() || _frais.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Choisissez l'") + Terms::anneeScolaire().toLower() + QStringLiteral(" et le frais."),
                               BarreMessage::orange());
        co_return;
    }
    // Copied before the first wait: the criteria stay editable while the queries run, and all rows
    // must be judged by the same values.
    const QString annee = _annee, frais = _frais, classe = _classe;
    const bool soldes = _soldes->isChecked();
    // _recherche marks a search in progress, while _cherche stays true afterwards so that an empty
    // list can be told from a screen not searched yet.
    _recherche = _cherche = true;
    _resultats.clear();
    redessiner();
    try {
        const Lignes ins = co_await inscriptions.getInscriptions(annee, QString(), classe);
        if (!self) co_return;
        const QHash<QString, double> payes = co_await donnees.getPayeResume(frais, annee);
        if (!self) co_return;
        Lignes lignes;
        for (const auto& i : ins) {
            const QVariantList bareme = InscriptionEcoleService::decoderBareme(texteOuVide(i.value(QStringLiteral("frais_detail"))));
            const QVariantMap* ligne = nullptr;
            for (const QVariant& v : bareme)
                if (texteOuVide(v.toMap().value(QStringLiteral("code"))) == frais) {
                    // Points into the element held by bareme, not into the temporary map made by
                    // toMap(), which is gone after the test. It stays valid because bareme is
                    // const and lives to the end of this pass, and it requires the element to
                    // really hold a QVariantMap.
                    ligne = static_cast<const QVariantMap*>(v.constData());
                    break;
                }
            // An enrolment whose scale lacks this fee is left out, whatever the state of the
            // checkbox.
            if (!ligne) continue;
            const QString matricule = texteOuVide(i.value(QStringLiteral("matricule")));
            const double du = EcoleDataService::_d(ligne->value(QStringLiteral("montant")));
            const double paye = payes.value(matricule, 0);
            // With 100 due and 60 paid, the row is kept with a balance of 40. With 100 or 120 paid
            // it is dropped, unless the box is unticked: it then stays with a balance of 0 or -20.
            if (soldes && du - paye <= 0) continue;
            lignes << QVariantMap{{QStringLiteral("matricule"), matricule},
                                  {QStringLiteral("nom_complet"), texteOuVide(i.value(QStringLiteral("nom_complet")))},
                                  {QStringLiteral("classe"), texteOuVide(i.value(QStringLiteral("classe")))},
                                  {QStringLiteral("du"), du},
                                  {QStringLiteral("paye"), paye},
                                  {QStringLiteral("solde"), du - paye},
                                  {QStringLiteral("devise"), texteOuVide(ligne->value(QStringLiteral("devise")))}};
        }
        // Sorts by name without regard to case; equal names keep the order the service gave. The
        // comparison goes by character code, not by locale, so "Élodie" comes after "Zoé".
        std::stable_sort(lignes.begin(), lignes.end(), [](const QVariantMap& a, const QVariantMap& b) {
            return a.value(QStringLiteral("nom_complet")).toString().toLower() < b.value(QStringLiteral("nom_complet")).toString().toLower();
        });
        _resultats = lignes;
        // Must be reset before the redraw, which hides the list, the count and the PDF button
        // while a search is running.
        _recherche = false;
        redessiner();
        if (_resultats.isEmpty()) {
            QString message = QStringLiteral("Aucune inscription concernée par ce frais.");
            if (soldes) message = QStringLiteral("Aucun impayé pour ce frais.");
            BarreMessage::afficher(this, message, BarreMessage::vert());
        }
    } catch (const SqliteErreur& e) {
        if (!self) co_return;
        _recherche = false;
        redessiner();
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le rapport n'a pas pu être établi.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (!self) co_return;
        _recherche = false;
        redessiner();
        BarreMessage::afficher(this, QStringLiteral("Erreur : ") + texteErreurEcole(e), BarreMessage::rouge());
    }
}

// Builds the report from _resultats without querying again: a heading block, one numbered line per
// result, then totals per currency.
QByteArray RapportReinscriptionsScreen::documentPdf() const
{
    const EnteteRapportEcole e = EnteteRapportEcole::lire();
    // The bare code serves as label if the fee is not in the loaded list.
    QString libelleFrais = _frais;
    for (const auto& f : _typesFrais)
        if (texteOuVide(f.value(QStringLiteral("code"))) == _frais)
            libelleFrais = texteOuVide(f.value(QStringLiteral("code"))) + QStringLiteral(" - ") + texteOuVide(f.value(QStringLiteral("nom")));
    QList<QStringList> lignes;
    TotauxParDevise totaux;
    int n = 0;
    for (const auto& r : _resultats) {
        const double du = r.value(QStringLiteral("du")).toDouble(), paye = r.value(QStringLiteral("paye")).toDouble(),
                     solde = r.value(QStringLiteral("solde")).toDouble();
        const QString devise = r.value(QStringLiteral("devise")).toString();
        lignes << QStringList{QString::number(++n),      r.value(QStringLiteral("matricule")).toString(), r.value(QStringLiteral("nom_complet")).toString(),
                              r.value(QStringLiteral("classe")).toString(), montantEcole(du), montantEcole(paye), montantEcole(solde), devise};
        // Amounts in different currencies are never added together. Two USD rows of 100/60/40 and
        // 50/0/50 give 150/60/90, and a row in another currency gets its own total. The order due,
        // paid, balance is the one read back below as s[0] to s[2].
        totaux.ajouter(devise, {du, paye, solde});
    }
    DocumentPdf doc = documentRapportEcole();
    _pdfTitleBar(doc, e.entreprise, e.succursale, _soldes->isChecked() ? QStringLiteral("Frais non payes") : QStringLiteral("Situation d'un frais"));
    _pdfInfoBlock(doc, {{QStringLiteral("Adresse"), e.adresse},
                        {QStringLiteral("Tél"), e.telephone},
                        {QStringLiteral("Agent"), e.agent},
                        {QStringLiteral("Date"), heureRapportEcole()},
                        {Terms::annee(), _annee},
                        {QStringLiteral("Frais"), libelleFrais},
                        {Terms::classe(), _classe.isEmpty() ? QStringLiteral("Toutes") : _classe},
                        {QStringLiteral("Effectif"), QString::number(_resultats.size())}});
    QHash<int, Qt::Alignment> droite;
    // Columns count from 0, so these are the three amounts. Adding or moving a column means
    // changing the row cells, the headings, the eight widths and these indexes together.
    for (int c : {4, 5, 6}) droite.insert(c, Qt::AlignRight);
    _pdfTable(doc, lignes,
              {QStringLiteral("#"), QStringLiteral("Matricule"), QStringLiteral("Nom complet"), QStringLiteral("Classe"), QStringLiteral("À payer"),
               QStringLiteral("Payé"), QStringLiteral("Solde"), QStringLiteral("Devise")},
              9, droite, {0.5, 1.3, 2.6, 1.0, 1.1, 1.1, 1.1, 0.8});
    doc.espace(8);
    QList<QStringList> lignesTotaux;
    for (const QString& dev : std::as_const(totaux.devises)) {
        const QList<double>& s = totaux.sommes[dev];
        lignesTotaux << QStringList{dev.isEmpty() ? QStringLiteral("-") : dev, montantEcole(s[0]), montantEcole(s[1]), montantEcole(s[2])};
    }
    QHash<int, Qt::Alignment> droiteTotaux;
    for (int c : {1, 2, 3}) droiteTotaux.insert(c, Qt::AlignRight);
    _pdfTable(doc, lignesTotaux, {QStringLiteral("Devise"), QStringLiteral("À payer"), QStringLiteral("Payé"), QStringLiteral("Solde")}, 9, droiteTotaux);
    return doc.construire(QStringLiteral("Frais non payés"));
}

// Builds the PDF behind a waiting dialog, then offers the output options. _exports is a count
// rather than a flag because the PDF button stays enabled, so a second export can start while the
// first waits; each exit on a live screen must take one off.
QCoro::Task<> RapportReinscriptionsScreen::_exporter()
{
    QPointer<RapportReinscriptionsScreen> self(this);
    const QPointer<QDialog> chargeur = _showPdfLoader(this);
    ++_exports;
    QByteArray pdf;
    try {
        pdf = documentPdf();
    } catch (const std::exception& e) {
        fermerChargeur(chargeur);
        --_exports;
        BarreMessage::afficher(this, QStringLiteral("Erreur : ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        co_return;
    }
    fermerChargeur(chargeur);
    co_await _showPdfOptions(this, std::move(pdf), QStringLiteral("frais_non_payes"));
    // The screen may have been closed while the options were open, and the counter went with it.
    if (self) --_exports;
}

// Brings all widgets in line with the fields and can be called at any time after construction,
// even before the data arrives. It rebuilds the whole list on each call.
void RapportReinscriptionsScreen::redessiner()
{
    // Gives -1 for a year not in the list, which clears the selection. The index fits the combo
    // box because _init fills it from _annees in the same order.
    const int ia = _annees.indexOf(_annee);
    _choixAnnee->setCurrentIndex(ia);
    _choixFrais->setCurrentIndex(_choixFrais->findData(_frais));
    _sousTitreSoldes->setText(_soldes->isChecked() ? QStringLiteral("Seuls ceux qui doivent encore quelque chose.")
                                                   : QStringLiteral("Tous les ") + Terms::etudiantsMin() + QStringLiteral(" concernés par ce frais."));
    _rechercherBouton->setEnabled(!_recherche);
    _rechercherBouton->setText(_recherche ? QStringLiteral("Recherche...") : QStringLiteral("Rechercher"));
    _progres->setVisible(_recherche || _chargement);
    const bool avec = !_recherche && !_resultats.isEmpty();
    _compte->setVisible(avec);
    _compte->setText(QString::number(_resultats.size()) + QLatin1Char(' ') + Terms::etudiantsMin());
    _liste->setVisible(avec);
    _pdfBouton->setVisible(avec);
    // Shown only once a search has ended with no rows, not on a freshly opened screen.
    _aucun->setVisible(!_recherche && _resultats.isEmpty() && _cherche);
    _modele->clear();
    for (const auto& r : std::as_const(_resultats)) {
        const double solde = r.value(QStringLiteral("solde")).toDouble();
        auto* item = new QStandardItem(r.value(QStringLiteral("nom_complet")).toString() + QStringLiteral("\nMat. ")
                                       + r.value(QStringLiteral("matricule")).toString() + QStringLiteral("   •   ") + Terms::classe()
                                       + QStringLiteral(" : ") + r.value(QStringLiteral("classe")).toString() + QStringLiteral("\n")
                                       + montantEcole(solde) + QLatin1Char(' ') + r.value(QStringLiteral("devise")).toString()
                                       + QStringLiteral("   payé ") + montantEcole(r.value(QStringLiteral("paye")).toDouble()));
        // Red while something is owed; green for a balance of zero or below, so an overpayment of
        // 20 shows as -20 in green.
        item->setForeground(solde > 0 ? QColor(0xc6, 0x28, 0x28) : QColor(0x2e, 0x7d, 0x32));
        // Screen readers get the name alone instead of the three lines of text.
        item->setData(r.value(QStringLiteral("nom_complet")), Qt::AccessibleTextRole);
        // The model takes ownership of the item, and its clear() above deletes those of the
        // previous draw.
        _modele->appendRow(item);
    }
}
}
