/*
 * Shows the archived cards in one sheet and the operations of a chosen card in a second. In the
 * first, the search text and the optional period feed `charger`, which asks the service for the
 * cards and keeps them in `_cartes`; `afficher` then redraws the title, the period button and the
 * list from that state. A row's position in the list is its index in `_cartes`, which is how
 * opening a card and printing it find their data. The second sheet loads once from its
 * constructor, and adds up its totals while it fills its list. Both hold the screen through a
 * QPointer, as it may go before they do.
 */
#include "epargne_carte/archives_epargne_carte.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "epargne_carte/epargne_carte_service.h"
#include "epargne_carte/membres_epargne_carte_screen.h"
#include "services/echec_base.h"
#include "services/sqlite_db.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using namespace epargne_carte;

ArchivesEpargneCarteSheet::ArchivesEpargneCarteSheet(MembresEpargneCarteScreen* ecran)
    : FeuilleBas(ecran, 0.85, QStringLiteral("ArchivesEpargneCarteSheet")), _ecran(ecran)
{
    auto* l = enteteFeuille(panneau(), QString());
    // The header is made with an empty title and its label is found again by object name, so that
    // `afficher` can write the number of cards into it. The name must match the one the header
    // gives its label.
    _titre = panneau()->findChild<QLabel*>(QStringLiteral("titreFeuille"));
    auto* ligne = new QHBoxLayout;
    _recherche = new QLineEdit(panneau());
    _recherche->setObjectName(QStringLiteral("rechercheArchives"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher un membre ou un n° de carte"));
    _recherche->setAccessibleName(_recherche->placeholderText());
    actionChamp(_recherche, icone(QStringLiteral("search"), bleu), BordChamp::Debut, QStringLiteral("Rechercher"));
    // The search starts on Return or on the arrow button, not at each keystroke, so typing does
    // not launch a series of queries.
    connect(_recherche, &QLineEdit::returnPressed, this, [this] { charger(); });
    ligne->addWidget(_recherche, 1);
    auto* fleche = new QToolButton(panneau());
    fleche->setObjectName(QStringLiteral("lancerRechercheArchives"));
    fleche->setAccessibleName(QStringLiteral("Rechercher"));
    fleche->setToolTip(QStringLiteral("Rechercher"));
    poserIcone(fleche, QStringLiteral("arrow_forward"), bleu);
    connect(fleche, &QToolButton::clicked, this, [this] { charger(); });
    ligne->addWidget(fleche);
    l->addLayout(ligne);
    auto* periode = new QHBoxLayout;
    _boutonPeriode = new QPushButton(panneau());
    _boutonPeriode->setObjectName(QStringLiteral("periodeRetrait"));
    poserIcone(_boutonPeriode, QStringLiteral("date_range"), bleu);
    connect(_boutonPeriode, &QPushButton::clicked, this, [this] { choisirPeriode(); });
    periode->addWidget(_boutonPeriode, 1);
    _effacer = new QPushButton(QStringLiteral("Effacer"), panneau());
    _effacer->setObjectName(QStringLiteral("effacerPeriode"));
    _effacer->setAccessibleName(QStringLiteral("Effacer la période"));
    _effacer->setToolTip(QStringLiteral("Effacer la période"));
    poserIcone(_effacer, QStringLiteral("clear"), QColor(0xC6, 0x28, 0x28));
    // No period means no limit on the withdrawal date; the list is read again at once.
    connect(_effacer, &QPushButton::clicked, this, [this] { setPeriode(std::nullopt); });
    periode->addWidget(_effacer);
    l->addLayout(periode);
    _liste = new QListWidget(panneau());
    _liste->setObjectName(QStringLiteral("listeArchives"));
    _liste->setAccessibleName(QStringLiteral("Cartes archivées"));
    connect(_liste, &QListWidget::itemActivated, this, [this](QListWidgetItem* i) {
        const int r = _liste->row(i);
        // The index is checked against `_cartes`, and the screen against null, before the card is
        // opened. The card is passed by value, so a later reload of this list does not change the
        // sheet opened.
        if (r >= 0 && r < _cartes.size() && _ecran) (new OperationsCarteArchiveeSheet(_ecran, _cartes[r]))->ouvrir();
    });
    l->addWidget(_liste, 1);
    // The selected card's PDF, outside the list so that every user reaches it.
    auto* pdf = new QPushButton(QStringLiteral("Générer le PDF"), panneau());
    pdf->setObjectName(QStringLiteral("pdfArchive"));
    pdf->setAccessibleName(QStringLiteral("Générer le PDF"));
    poserIcone(pdf, QStringLiteral("picture_as_pdf"), bleu);
    connect(pdf, &QPushButton::clicked, this, [this] {
        // `currentRow` is -1 when nothing is selected, which the lower bound turns into no action.
        const int i = _liste->currentRow();
        if (i >= 0 && i < _cartes.size() && _ecran) _ecran->_genCarnetArchive(_cartes[i]);
    });
    l->addWidget(pdf, 0, Qt::AlignRight);
    // Gives the title and the period button their first texts; it uses every widget created above,
    // hence its place after them.
    afficher();
    // The first load waits for the event loop, so it begins after the constructor has returned and
    // the caller has finished its current step.
    QTimer::singleShot(0, this, [moi = QPointer<ArchivesEpargneCarteSheet>(this)] {
        if (moi) moi->charger();
    });
}

void ArchivesEpargneCarteSheet::setPeriode(std::optional<QPair<QDate, QDate>> periode)
{
    // Stored before the load, which reads the period to build its two dates.
    _periode = periode;
    charger();
}

QCoro::Task<> ArchivesEpargneCarteSheet::choisirPeriode()
{
    QPointer<ArchivesEpargneCarteSheet> moi(this);
    QPointer<MembresEpargneCarteScreen> ecran = _ecran;
    if (!ecran) co_return;
    const auto p = co_await ecran->_pickPeriode();
    // A choice given up comes back empty and leaves the current period and list as they were. The
    // sheet is tested first, as it may have been closed while the dates were being picked.
    if (!moi || !p) co_return;
    setPeriode(p);
}

QCoro::Task<> ArchivesEpargneCarteSheet::charger()
{
    QPointer<ArchivesEpargneCarteSheet> moi(this);
    // A local copy of the pointer stays readable in the error handlers even when the sheet, and
    // its member with it, is gone.
    QPointer<MembresEpargneCarteScreen> ecran = _ecran;
    // A counter rather than a flag, because a new search can start before the last one ends. With
    // two loads overlapping it goes 1, 2, 1, 0, and `chargement` stays true until the second one
    // to finish.
    ++_chargement;
    ++_enCours;
    afficher();
    // Dates travel as year-month-day text, for example "2024-03-05"; both are empty when no period
    // is set.
    const QString du = _periode ? _periode->first.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    const QString au = _periode ? _periode->second.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    auto& service = EpargneCarteService::instance();
    try {
        const Lignes l = co_await service.getCartesArchivees(du, au, _recherche->text().trimmed());
        // Reached only when the query succeeded, so a failed load leaves the earlier cards in
        // place.
        if (moi) _cartes = l;
    } catch (const SqliteErreur& e) {
        message(ecran, messageEchecBase(e, QStringLiteral("Les cartes archivées n'ont pas pu être chargées.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        message(ecran, QStringLiteral("Erreur : ") + texteErreurEpargneCarte(e), BarreMessage::rouge());
    }
    // Lowered before the test on the sheet: this counter is static and outlives it, so a sheet
    // closed during a load must still give its share back. `_chargement` belongs to the sheet and
    // can only be touched after the test.
    --_enCours;
    if (!moi) co_return;
    --_chargement;
    // Set after a failure too: it says that a first load has ended, not that it brought cards.
    _demarre = true;
    afficher();
}

void ArchivesEpargneCarteSheet::afficher()
{
    // The count is left out while a load runs, since `_cartes` still holds the previous result
    // then.
    _titre->setText(chargement() ? QStringLiteral("Cartes archivées") : QStringLiteral("Cartes archivées (%1)").arg(_cartes.size()));
    _boutonPeriode->setText(_periode ? QStringLiteral("Période du retrait : ") + _periode->first.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" → ") +
                                           _periode->second.toString(QStringLiteral("yyyy-MM-dd"))
                                     : QStringLiteral("Période du retrait : toutes"));
    _boutonPeriode->setAccessibleName(_boutonPeriode->text());
    _effacer->setVisible(_periode.has_value());
    _liste->clear();
    // One item per card, in order and with none skipped; the row handlers rely on this to index
    // `_cartes`.
    for (const auto& c : _cartes) {
        const QString membre = s(c.value("membre")).isEmpty() ? QStringLiteral("Membre inconnu") : s(c.value("membre"));
        QString texte = membre + QStringLiteral("  [Archivée]\nCarte n° ") + s(c.value("numero")) + QStringLiteral(" · Mise ") + money(d(c.value("mise"))) +
                        QLatin1Char(' ') + s(c.value("devise")) + QLatin1Char('\n') + s(c.value("mois")) + QLatin1Char(' ') + s(c.value("annee"));
        if (!s(c.value("date_retrait")).isEmpty()) texte += QStringLiteral(" · Retirée le ") + s(c.value("date_retrait"));
        auto* item = new QListWidgetItem(texte);
        item->setIcon(icone(QStringLiteral("inventory_2"), bleu));
        _liste->addItem(item);
    }
    // Selecting the first card gives the PDF button a target without a click. A refresh therefore
    // moves the selection back to the top.
    if (!_cartes.isEmpty()) _liste->setCurrentRow(0);
}

// ---------------------------------------------------------------------------------------------

OperationsCarteArchiveeSheet::OperationsCarteArchiveeSheet(MembresEpargneCarteScreen* ecran, QVariantMap carte)
    : FeuilleBas(ecran, 0.8, QStringLiteral("OperationsCarteArchiveeSheet")), _ecran(ecran), _carte(std::move(carte))
{
    const QString membre = s(_carte.value("membre")).isEmpty() ? QStringLiteral("Membre inconnu") : s(_carte.value("membre"));
    auto* l = enteteFeuille(panneau(), membre + QStringLiteral("  [Carte archivée]"));
    QString infos = QStringLiteral("Carte n° ") + s(_carte.value("numero")) + QStringLiteral(" · Mise ") + money(d(_carte.value("mise"))) + QLatin1Char(' ') +
                    s(_carte.value("devise")) + QStringLiteral(" · ") + s(_carte.value("mois")) + QLatin1Char(' ') + s(_carte.value("annee"));
    if (!s(_carte.value("date_retrait")).isEmpty()) infos += QStringLiteral("\nRetirée le ") + s(_carte.value("date_retrait"));
    auto* lib = new QLabel(infos, panneau());
    lib->setObjectName(QStringLiteral("infosCarte"));
    lib->setStyleSheet(QStringLiteral("color:grey;font-size:12px;"));
    l->addWidget(lib);
    auto* pdf = new QPushButton(QStringLiteral("Générer le PDF de cette carte"), panneau());
    pdf->setObjectName(QStringLiteral("pdfCarteArchivee"));
    pdf->setAccessibleName(pdf->text());
    pdf->setMinimumHeight(44);
    pdf->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;font-weight:bold;}"));
    poserIcone(pdf, QStringLiteral("picture_as_pdf"), Qt::white);
    connect(pdf, &QPushButton::clicked, this, [this] {
        if (_ecran) _ecran->_genCarnetArchive(_carte);
    });
    l->addWidget(pdf);
    _totaux = new QWidget(panneau());
    // A layout built with a widget as parent installs itself on it; `charger` later reaches it
    // through `layout()` to add the totals.
    new QHBoxLayout(_totaux);
    l->addWidget(_totaux);
    _vide = new QLabel(QStringLiteral("Aucune opération."), panneau());
    _vide->setObjectName(QStringLiteral("aucuneOperationArchivee"));
    _vide->setStyleSheet(QStringLiteral("color:grey;"));
    l->addWidget(_vide);
    _liste = new QListWidget(panneau());
    _liste->setObjectName(QStringLiteral("listeOperationsArchivee"));
    _liste->setAccessibleName(QStringLiteral("Opérations"));
    l->addWidget(_liste, 1);
    // Kept last because the task starts running at once, up to its first wait, and then fills the
    // widgets created above.
    charger();
}

QCoro::Task<> OperationsCarteArchiveeSheet::charger()
{
    QPointer<OperationsCarteArchiveeSheet> moi(this);
    auto& service = EpargneCarteService::instance();
    // Held in the coroutine until the sheet is known to be alive, and still empty if the read
    // fails.
    Lignes ops;
    try {
        ops = co_await service.getOperationsCarte(s(_carte.value("iu")));
    } catch (const std::exception&) {
        // A card whose operations cannot be read shows as a card without operations.
    }
    if (!moi) co_return;
    _operations = ops;
    const QString devise = s(_carte.value("devise"));
    // Each amount goes to exactly one total, by the operation's word. Amounts of 500 "depot", 200
    // "retrait" and 10 "frais" give 500, 200 and 10; a word other than the first two also lands in
    // the third.
    double depots = 0, retraits = 0, autres = 0;
    for (const auto& o : ops) {
        const QString op = s(o.value("operation"));
        (op == QLatin1String("depot") ? depots : op == QLatin1String("retrait") ? retraits : autres) += d(o.value("montant"));
        QString sous = s(o.value("date_operation"));
        if (!s(o.value("nom_user")).isEmpty()) sous += QStringLiteral(" · ") + s(o.value("nom_user"));
        // The number of squares is added only when above zero, so operations without one do not
        // read "0 case(s)".
        if (d(o.value("nombre_case")) > 0) sous += QStringLiteral(" · %1 case(s)").arg(int(d(o.value("nombre_case"))));
        auto* item = new QListWidgetItem(money(d(o.value("montant"))) + QLatin1Char(' ') + devise + QStringLiteral(" · ") + op + QLatin1Char('\n') + sous);
        // Only a deposit gets the green downward arrow; withdrawals and fees share the red upward
        // one.
        item->setIcon(icone(op == QLatin1String("depot") ? QStringLiteral("south") : QStringLiteral("north"),
                            op == QLatin1String("depot") ? QColor(0x2E, 0x7D, 0x32) : QColor(0xC6, 0x28, 0x28)));
        _liste->addItem(item);
    }
    // Makes one total's label; the text colour is split into its red, green and blue parts to tint
    // the background with the same hue. The shared object name is what `totaux` searches for.
    const auto puce = [this, &devise](const QString& libelle, const QColor& couleur, double montant) {
        auto* p = new QLabel(libelle + QStringLiteral(" : ") + money(montant) + QLatin1Char(' ') + devise, _totaux);
        p->setObjectName(QStringLiteral("totalArchive"));
        p->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;font-size:12px;background:rgba(%2,%3,%4,20);border-radius:8px;padding:4px 8px;")
                             .arg(couleur.name()).arg(couleur.red()).arg(couleur.green()).arg(couleur.blue()));
        _totaux->layout()->addWidget(p);
        // The sheet may already be on screen when the data arrives, and Qt does not show a child
        // added late without being told to.
        p->show();
    };
    puce(QStringLiteral("Dépôts"), QColor(0x2E, 0x7D, 0x32), depots);
    puce(QStringLiteral("Retraits"), QColor(0xC6, 0x28, 0x28), retraits);
    // Deposits and withdrawals are shown even at zero, fees only when there are some, so there are
    // two or three totals.
    if (autres > 0) puce(QStringLiteral("Frais"), QColor(0xEF, 0x6C, 0x00), autres);
    _vide->setVisible(ops.isEmpty());
    _liste->setVisible(!ops.isEmpty());
    // Set once the list and the totals are complete, so a reader who sees it true finds them
    // filled.
    _demarre = true;
}

QStringList OperationsCarteArchiveeSheet::totaux() const
{
    QStringList t;
    // Reads the labels themselves, so the result is what the user sees; it is empty until the load
    // has ended.
    for (auto* p : _totaux->findChildren<QLabel*>(QStringLiteral("totalArchive"))) t << p->text();
    return t;
}
}
