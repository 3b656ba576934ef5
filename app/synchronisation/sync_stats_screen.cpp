/*
 * Shows what is still to be sent online and lets the user send, resend a period, requeue refused
 * rows or import from the server. The constructor reads the preferences, builds two tabs and
 * connects the services' signals to actualiserExport, which throws away the export page and draws
 * a new one from the current service state. The import tab is built once and only its button
 * changes afterwards. User actions run as coroutines that hold the screen by QPointer and test it
 * again after a wait before touching its widgets. The counts themselves live in the services; the
 * screen keeps only the sector, the branch name, the online mode and the import lock.
 */
#include "synchronisation/sync_stats_screen.h"
#include "comptes/admin_guard.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "plateforme/horloge.h"
#include "services/auto_sync_service.h"
#include "services/preferences_service.h"
#include "services/stock_reconciliation_service.h"
#include "synchronisation/choix_date.h"
#include "synchronisation/cles_serveur_dialog.h"
#include "synchronisation/dialogue_envoi_sync.h"
#include "synchronisation/roue_attente.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

namespace {
// Holds the one factory shared by all instances of the screen. It is returned by reference so that
// the setter and the readers use the same object, and being a local static it exists from the
// first call; until one is set it is empty and converts to false.
std::function<QWidget*()>& fabriqueEcarts()
{
    static std::function<QWidget*()> f;
    return f;
}

// The border is tied to the object name through QFrame#nom. QLabel is itself a QFrame, so a plain
// QFrame rule would also put a border around the labels inside the card.
QFrame* carte(QWidget* parent, const QString& nom, const QString& couleur)
{
    auto* c = new QFrame(parent);
    c->setObjectName(nom);
    c->setStyleSheet(QStringLiteral("QFrame#%1{border:1px solid %2;border-radius:10px;background:palette(base);}").arg(nom, couleur));
    return c;
}

// Labels wrap, so long sentences follow the width of the window. Without a style the label keeps
// the inherited look.
QLabel* etiquette(QWidget* parent, const QString& t, const QString& nom, const QString& style = {})
{
    auto* l = new QLabel(t, parent);
    l->setObjectName(nom);
    l->setWordWrap(true);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

QLabel* marque(QWidget* parent, const QString& icone, const QColor& couleur)
{
    auto* l = etiquetteIcone(icone, 24, couleur, parent);
    l->setFixedSize(28, 28);
    return l;
}

const QColor vert(0x2e, 0x7d, 0x32);
const QColor orange(0xef, 0x6c, 0x00);
const QColor rouge(0xc6, 0x28, 0x28);
const QColor bleu(0x15, 0x65, 0xc0);

// A spinner at the left of a button that waits.
void roueDans(QPushButton* b)
{
    // A push button does not arrange child widgets by itself, so it gets a layout of its own; the
    // stretch after the wheel keeps it at the left edge.
    auto* l = new QHBoxLayout(b);
    l->setContentsMargins(10, 0, 10, 0);
    l->addWidget(new RoueAttente(16, b->palette().color(QPalette::ButtonText), b));
    l->addStretch();
}
}

// The export page reads the factory each time it is drawn. One that is set after the screen was
// built enables the stock button only at the next actualiserExport.
void SyncStatsScreen::setFabriqueEcartsStock(std::function<QWidget*()> f) { fabriqueEcarts() = std::move(f); }

// French takes the plural from two upwards: 1 gives "1 enregistrement non envoyé", 2 gives "2
// enregistrements non envoyés", and 0 stays singular.
QString SyncStatsScreen::texteEnAttente(int n)
{
    const QString s = n >= 2 ? QStringLiteral("s") : QString();
    return QString::number(n) + QStringLiteral(" enregistrement") + s + QStringLiteral(" non envoyé") + s;
}

QString SyncStatsScreen::texteQuarantaine(int n)
{
    const QString s = n >= 2 ? QStringLiteral("s") : QString();
    return QString::number(n) + QStringLiteral(" ligne") + s + QStringLiteral(" refusée") + s + QStringLiteral(" par le serveur");
}

// Zero or a negative count gives the neutral title with no number; 1 gives "1 écart de stock à
// décider" and 3 gives "3 écarts de stock à décider".
QString SyncStatsScreen::texteEcarts(int n)
{
    if (n <= 0) return QStringLiteral("Réconciliation du stock");
    return QString::number(n) + QStringLiteral(" écart") + (n >= 2 ? QStringLiteral("s") : QString()) + QStringLiteral(" de stock à décider");
}

// Both a missing value and 0 mean that no send has succeeded yet, so the epoch is never shown as a
// date. Other values are milliseconds since the epoch, shown in local time.
QString SyncStatsScreen::formatDate(std::optional<qint64> ms)
{
    if (!ms || *ms == 0) return QStringLiteral("Jamais");
    return QDateTime::fromMSecsSinceEpoch(*ms).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

SyncStatsScreen::SyncStatsScreen(int onglet, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SyncStatsScreen"));
    // The sector has to be known before the tabs are built, because both table lists are filtered
    // by it. If one read throws, the values read before it are kept, the later ones stay as they
    // were, and the screen still opens.
    try {
        auto& p = prefs();
        _secteur = p.texte(QStringLiteral("secteur"));
        _succursale = p.texte(QStringLiteral("nomsuccursale"));
        _enLigne = p.texte(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui");
    } catch (...) {
    }
    auto* racine = new QVBoxLayout(this);
    auto* barre = new QHBoxLayout;
    auto* retour = boutonOutil(this, QStringLiteral("retour"), QStringLiteral("Retour"), QStringLiteral("arrow_back"));
    connect(retour, &QToolButton::clicked, this, [this] {
        if (auto* n = navigateurDe(this)) n->pop();
    });
    barre->addWidget(retour);
    auto* titres = new QVBoxLayout;
    titres->addWidget(etiquette(this, QStringLiteral("Données en ligne"), QStringLiteral("titre"), QStringLiteral("font-size:18px;font-weight:bold;")));
    if (!_succursale.isEmpty())
        titres->addWidget(etiquette(this, QStringLiteral("Succursale : ") + _succursale, QStringLiteral("succursale"), QStringLiteral("color:grey;")));
    barre->addLayout(titres, 1);
    auto* cles = boutonOutil(this, QStringLiteral("clesServeur"), QStringLiteral("Clés du serveur"), QStringLiteral("vpn_key"));
    connect(cles, &QToolButton::clicked, this, [this] {
        // A lambda without captures, given the screen as an argument: the coroutine frame owns
        // that copy, so it remains valid after this click handler has returned. The other
        // coroutines of this class follow the same pattern.
        [](QPointer<SyncStatsScreen> ecran) -> QCoro::Task<> {
            // Changing the keys is an administrator's matter when the company asks for it.
            const bool autorise = co_await AdminGuard::autoriser(ecran, QStringLiteral("changer les clés du serveur"));
            // The screen may have been closed while the authorisation was awaited, so a positive
            // answer alone is not enough to open the dialog.
            if (autorise && ecran) ouvrirClesServeur(ecran);
        }(this);
    });
    barre->addWidget(cles);
    auto* actualiser = boutonOutil(this, QStringLiteral("actualiser"), QStringLiteral("Actualiser"), QStringLiteral("refresh"));
    connect(actualiser, &QToolButton::clicked, this, [] { AutoSyncService::instance().refreshCounts(); });
    barre->addWidget(actualiser);
    racine->addLayout(barre);

    _onglets = new QTabWidget(this);
    _onglets->setObjectName(QStringLiteral("onglets"));
    racine->addWidget(_onglets, 1);
    // The order of these two calls fixes the tab numbers: 0 is export and 1 is import, which is
    // what the onglet argument refers to.
    construireExport();
    construireImport();
    // Done after both tabs exist, since an index without a tab would be ignored. Out-of-range
    // requests go to the nearest tab: -1 opens 0 and 5 opens 1.
    _onglets->setCurrentIndex(std::clamp(onglet, 0, 1));

    auto& sync = AutoSyncService::instance();
    // Passing the screen as context removes these connections when it is destroyed, which matters
    // because the services are reached through instance() and do not belong to it.
    connect(&sync, &AutoSyncService::statusChange, this, [this] { actualiserExport(); });
    connect(&sync, &AutoSyncService::quarantaineChange, this, [this] { actualiserExport(); });
    connect(&StockReconciliationService::instance(), &StockReconciliationService::ecartsChange, this, [this] { actualiserExport(); });
    // Draws at once from what the services already know, so the tab is not empty while the fresh
    // counts requested below are on their way.
    actualiserExport();
    QPointer<SyncStatsScreen> garde(this);
    // The zero delay moves the requests to the event loop, after the constructor has finished.
    // Changes the services then signal reach actualiserExport through the connections above.
    QTimer::singleShot(0, this, [garde] {
        if (!garde) return;
        AutoSyncService::instance().refreshCounts();
        AutoSyncService::instance().rafraichirQuarantaine();
    });
}

// Creates only the scroll area, which stays for the life of the screen; its content comes from
// actualiserExport, so this must run before the first call to it.
void SyncStatsScreen::construireExport()
{
    _defilExport = new QScrollArea(_onglets);
    _defilExport->setObjectName(QStringLiteral("ongletExporter"));
    _defilExport->setWidgetResizable(true);
    _defilExport->setFrameShape(QFrame::NoFrame);
    _onglets->addTab(_defilExport, icone(QStringLiteral("file_upload")), QStringLiteral("Exporter"));
}

void SyncStatsScreen::construireImport()
{
    auto* page = new QWidget(_onglets);
    auto* l = new QVBoxLayout(page);
    auto* c = carte(page, QStringLiteral("carteImport"), QStringLiteral("#1565c0"));
    auto* cl = new QHBoxLayout(c);
    cl->addWidget(marque(c, QStringLiteral("cloud_download"), bleu));
    cl->addWidget(etiquette(c,
                        QStringLiteral("Récupérez sur cet appareil ce qui a été ajouté ou modifié en ligne (ex. un produit ajouté par l'Admin "
                                       "depuis son interface en ligne, un autre appareil de l'entreprise...)."),
                        QStringLiteral("texteImport")),
                 1);
    l->addWidget(c);
    _boutonImport = new QPushButton(QStringLiteral("Importer les données du serveur"), page);
    poserIcone(_boutonImport, QStringLiteral("file_download"));
    // The wheel is a bare child of the button with no layout, so its position is set by hand. The
    // button has no final height yet, which is why lancerImport places it again before showing it.
    _roueImport = new RoueAttente(16, _boutonImport->palette().color(QPalette::ButtonText), _boutonImport);
    _roueImport->move(10, 0);
    _roueImport->hide();
    _boutonImport->setObjectName(QStringLiteral("importerServeur"));
    connect(_boutonImport, &QPushButton::clicked, this, [this] { lancerImport(); });
    l->addWidget(_boutonImport);
    l->addWidget(etiquette(page, QStringLiteral("Tables concernées pour votre secteur"), QStringLiteral("titreTablesImport"), QStringLiteral("font-weight:bold;")));
    auto* liste = new QTableWidget(page);
    liste->setObjectName(QStringLiteral("tablesImport"));
    liste->setAccessibleName(QStringLiteral("Tables concernées pour votre secteur"));
    liste->setColumnCount(1);
    liste->horizontalHeader()->hide();
    liste->verticalHeader()->hide();
    liste->horizontalHeader()->setStretchLastSection(true);
    liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list is filled once from the sector read in the constructor; it does not follow a later
    // change of that preference while the screen is open.
    const auto specs = SyncRegistry::pourSecteur(_secteur);
    liste->setRowCount(int(specs.size()));
    for (int i = 0; i < specs.size(); ++i)
        liste->setItem(i, 0, new QTableWidgetItem(icone(QStringLiteral("table_chart")), specs[i].label));
    l->addWidget(liste, 1);
    _onglets->addTab(page, icone(QStringLiteral("file_download")), QStringLiteral("Importer"));
}

int SyncStatsScreen::compterEcarts() const
{
    // The stock reconciliation owns the count; this screen never recounts it.
    return StockReconciliationService::instance().ecarts();
}

// Redraws the whole export tab rather than updating single widgets, so conditional parts such as
// the wheel and the quarantine card need no hiding logic. It runs for each connected signal, so
// nothing the user must keep may live only in this page; the scroll position is carried over at
// the end.
void SyncStatsScreen::actualiserExport()
{
    const SyncStatus& s = AutoSyncService::instance().status();
    const int quarantaine = AutoSyncService::instance().quarantaine();
    // A new page each time: the scroll area sizes it and deletes the previous one.
    _exportContenu = new QWidget;
    _exportCartes = new QVBoxLayout(_exportContenu);
    if (_enLigne)
        _exportCartes->addWidget(etiquette(_exportContenu,
                                       QStringLiteral("Mode 100% internet actif : vos opérations sont déjà enregistrées directement en ligne. "
                                                      "Cet écran sert surtout à pousser d'anciennes données locales ou à en importer."),
                                       QStringLiteral("noticeEnLigne"), QStringLiteral("background:#e3f2fd;padding:8px;border-radius:8px;")));

    // The same test on the total picks border, icon and text, so the card is either green with
    // everything sent or orange with the number waiting.
    auto* total = carte(_exportContenu, QStringLiteral("carteTotal"), s.pendingTotal == 0 ? QStringLiteral("#2e7d32") : QStringLiteral("#ef6c00"));
    auto* tl = new QHBoxLayout(total);
    tl->addWidget(s.pendingTotal == 0 ? marque(total, QStringLiteral("check_circle"), vert) : marque(total, QStringLiteral("cloud_upload"), orange));
    auto* tv = new QVBoxLayout;
    tv->addWidget(etiquette(total, s.pendingTotal == 0 ? QStringLiteral("Tout est envoyé en ligne") : texteEnAttente(s.pendingTotal),
                        QStringLiteral("totalEnAttente"), QStringLiteral("font-weight:bold;font-size:15px;")));
    tv->addWidget(etiquette(total, QStringLiteral("Dernier envoi réussi : ") + formatDate(s.lastOkMs), QStringLiteral("dernierEnvoi"),
                        QStringLiteral("color:grey;")));
    if (s.running) {
        auto* enCours = new QHBoxLayout;
        enCours->addWidget(new RoueAttente(14, bleu, total));
        enCours->addWidget(etiquette(total, QStringLiteral("Envoi en cours…"), QStringLiteral("envoiEnCours")), 1);
        tv->addLayout(enCours);
    }
    tl->addLayout(tv, 1);
    _exportCartes->addWidget(total);

    // Both send buttons are disabled while a send is running. They become usable again when a
    // later status signal makes this method draw a new page.
    auto* envoyer = new QPushButton(s.running ? QStringLiteral("Veuillez patienter…") : QStringLiteral("Tout envoyer maintenant"), _exportContenu);
    if (s.running)
        roueDans(envoyer);
    else
        poserIcone(envoyer, QStringLiteral("file_upload"));
    envoyer->setObjectName(QStringLiteral("toutEnvoyer"));
    // The accessible name stays the same while the visible text switches to the waiting message,
    // so assistive tools still announce what the button is for.
    envoyer->setAccessibleName(QStringLiteral("Tout envoyer maintenant"));
    envoyer->setEnabled(!s.running);
    connect(envoyer, &QPushButton::clicked, this, [this] { envoyerMaintenant(); });
    _exportCartes->addWidget(envoyer);
    auto* force = new QPushButton(QStringLiteral("Envoi forcé (période)"), _exportContenu);
    force->setObjectName(QStringLiteral("envoiForce"));
    force->setEnabled(!s.running);
    connect(force, &QPushButton::clicked, this, [this] { lancerEnvoiForce(); });
    _exportCartes->addWidget(force);

    // This card exists only when at least one row was refused, unlike the stock card below, which
    // is always present and only changes its colour, icon and button text.
    if (quarantaine >= 1) {
        auto* q = carte(_exportContenu, QStringLiteral("carteQuarantaine"), QStringLiteral("#c62828"));
        auto* ql = new QHBoxLayout(q);
        ql->addWidget(marque(q, QStringLiteral("error"), rouge));
        auto* qv = new QVBoxLayout;
        qv->addWidget(etiquette(q, texteQuarantaine(quarantaine), QStringLiteral("texteQuarantaine"), QStringLiteral("color:#c62828;font-weight:bold;")));
        qv->addWidget(etiquette(q, QStringLiteral("Comptées dans le stock local mais absentes en ligne. Relancer après correction (voir le journal de synchronisation)."),
                            QStringLiteral("aideQuarantaine")));
        ql->addLayout(qv, 1);
        auto* relancer = new QPushButton(QStringLiteral("Relancer"), q);
        relancer->setObjectName(QStringLiteral("relancerQuarantaine"));
        connect(relancer, &QPushButton::clicked, this, [this] { relancerQuarantaine(); });
        ql->addWidget(relancer);
        _exportCartes->addWidget(q);
    }

    const int ecarts = compterEcarts();
    auto* e = carte(_exportContenu, QStringLiteral("carteEcartsStock"), ecarts >= 1 ? QStringLiteral("#ef6c00") : QStringLiteral("#bdbdbd"));
    auto* el = new QHBoxLayout(e);
    el->addWidget(ecarts >= 1 ? marque(e, QStringLiteral("warning"), orange) : marque(e, QStringLiteral("fact_check"), QColor(0x75, 0x75, 0x75)));
    auto* ev = new QVBoxLayout;
    ev->addWidget(etiquette(e, texteEcarts(ecarts), QStringLiteral("texteEcarts"), QStringLiteral("font-weight:bold;")));
    ev->addWidget(etiquette(e, QStringLiteral("Complète le journal local avec ce qui manque du serveur, recalcule, puis ne propose que les écarts restants."),
                        QStringLiteral("aideEcarts")));
    el->addLayout(ev, 1);
    auto* voir = new QPushButton(ecarts >= 1 ? QStringLiteral("Voir") : QStringLiteral("Ouvrir"), e);
    voir->setObjectName(QStringLiteral("ouvrirEcarts"));
    // Without a factory there is no screen to open, so the button is shown but disabled.
    voir->setEnabled(bool(fabriqueEcarts()));
    connect(voir, &QPushButton::clicked, this, [this] {
        // The factory is tested again at the click, since it can be replaced after the page was
        // drawn. Each click builds a new widget and hands it to the navigator.
        if (auto* n = navigateurDe(this); n && fabriqueEcarts()) n->push(fabriqueEcarts()());
    });
    el->addWidget(voir);
    _exportCartes->addWidget(e);

    _exportCartes->addWidget(etiquette(_exportContenu, QStringLiteral("Détail par table"), QStringLiteral("titreDetail"), QStringLiteral("font-weight:bold;")));
    auto* detail = new QTableWidget(_exportContenu);
    detail->setObjectName(QStringLiteral("detailParTable"));
    detail->setAccessibleName(QStringLiteral("Détail par table"));
    detail->setColumnCount(2);
    detail->horizontalHeader()->hide();
    detail->verticalHeader()->hide();
    detail->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    detail->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    detail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    detail->setSelectionMode(QAbstractItemView::NoSelection);
    detail->setWordWrap(false);
    detail->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    detail->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const SyncSpec& spec : SyncRegistry::pourSecteur(_secteur)) {
        const QString table = QString::fromLatin1(spec.table);
        // A table of the sector that the status does not mention gets no row. One that is
        // mentioned with a count of 0 does get a row, so absent and up to date are told apart.
        if (!s.pendingParTable.contains(table)) continue;
        const int n = s.pendingParTable.value(table);
        const bool erreur = s.erreursParTable.contains(table);
        // An error outweighs an empty queue. With 0 waiting and no error the row is green with "À
        // jour"; with 3 waiting and no error it has the orange clock and "3"; with 0 waiting and
        // an error it has the red icon and an orange "0".
        const bool aJour = n == 0 && !erreur;
        const int r = detail->rowCount();
        detail->insertRow(r);
        auto* nom = new QTableWidgetItem(aJour    ? icone(QStringLiteral("check_circle"), vert)
                                         : erreur ? icone(QStringLiteral("error"), rouge)
                                                  : icone(QStringLiteral("schedule"), orange),
                                         spec.label + (erreur ? QStringLiteral("\nDernier envoi en erreur") : QString()));
        if (erreur) nom->setForeground(QColor("#c62828"));
        auto* badge = new QTableWidgetItem(aJour ? QStringLiteral("À jour") : QString::number(n));
        badge->setForeground(aJour ? QColor("#2e7d32") : QColor("#ef6c00"));
        badge->setTextAlignment(Qt::AlignCenter);
        detail->setItem(r, 0, nom);
        detail->setItem(r, 1, badge);
    }
    // The table's own vertical scroll bar is off, so it must be tall enough for its rows and leave
    // scrolling to the page. Three rows with a hint of 30 give 4 + 90 = 94 pixels; the row with an
    // error is taller because of its second line.
    int hauteur = 4;
    for (int r = 0; r < detail->rowCount(); ++r) hauteur += detail->verticalHeader()->sectionSizeHint(r);
    detail->setMinimumHeight(hauteur);
    _exportCartes->addWidget(detail);
    _exportCartes->addStretch();
    // Read before the swap, because setWidget deletes the old page and sends the bar back to the
    // top. Restoring it keeps the reader's place during a redraw; a value beyond the new page's
    // end is limited to the bar's range.
    const int defilement = _defilExport->verticalScrollBar()->value();
    _defilExport->setWidget(_exportContenu);
    _defilExport->verticalScrollBar()->setValue(defilement);
}

// The counts are requested again once the dialog's task is over, whatever its outcome. That step
// uses only the service, so it needs no test of the screen.
void SyncStatsScreen::envoyerMaintenant()
{
    [](QPointer<SyncStatsScreen> ecran) -> QCoro::Task<> {
        co_await montrerDialogueEnvoiSync(ecran);
        co_await AutoSyncService::instance().refreshCounts();
    }(this);
}

void SyncStatsScreen::lancerEnvoiForce()
{
    [](QPointer<SyncStatsScreen> ecran) -> QCoro::Task<> {
        // Today is read once, so both proposals rest on the same day even if midnight passes while
        // the user is choosing.
        const QDate jour = Horloge::maintenant().date();
        // The proposed start is the first day of the current month: on the 17th, the 1st is
        // offered.
        const auto debut = co_await choisirDate(ecran, QStringLiteral("Date de DÉBUT (obligatoire)"), QDate(jour.year(), jour.month(), 1),
                                                QDate(2000, 1, 1), QDate(2100, 1, 1));
        // An empty result means no date was chosen and ends the action before anything is sent.
        if (!debut || !ecran) co_return;
        // The chosen start is also the lower limit for the end, so the period cannot be reversed.
        // The proposal is today, unless the start lies in the future: on the 17th with a start on
        // the 20th, the 20th is proposed.
        const auto fin = co_await choisirDate(ecran, QStringLiteral("Date de FIN (obligatoire)"), jour < *debut ? *debut : jour, *debut, QDate(2100, 1, 1));
        if (!fin || !ecran) co_return;
        auto* d = new QDialog(ecran);
        d->setObjectName(QStringLiteral("confirmationEnvoiForce"));
        d->setWindowTitle(QStringLiteral("Envoi forcé"));
        auto* l = new QVBoxLayout(d);
        l->addWidget(etiquette(d, QStringLiteral("Envoi forcé"), QStringLiteral("titreConfirmation"), QStringLiteral("font-weight:bold;font-size:15px;")));
        l->addWidget(etiquette(d,
                           QStringLiteral("Renvoyer au serveur TOUTES les données du secteur pour la période du ") + debut->toString(QStringLiteral("dd/MM/yyyy")) +
                               QStringLiteral(" au ") + fin->toString(QStringLiteral("dd/MM/yyyy")) +
                               QStringLiteral(" (référentiel inclus), sans tenir compte de l'état de synchronisation ?\n\nAucune donnée n'est supprimée : le "
                                              "serveur met simplement à jour (idempotent). Utile pour réconcilier un solde/paiement qui n'apparaît pas en ligne."),
                           QStringLiteral("texteConfirmation")));
        auto* b = new QDialogButtonBox(d);
        b->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("annulerForce"));
        b->addButton(QStringLiteral("Envoyer"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("envoyerForce"));
        QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
        QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
        l->addWidget(b);
        d->open();
        // open() returns immediately, so the coroutine waits for the finished signal and receives
        // the result code from it, without a nested event loop.
        const int r = co_await qCoro(d, &QDialog::finished);
        // The coroutine may be resumed from inside the dialog's own signal, so deletion is left to
        // the event loop instead of destroying the sender while it is emitting.
        d->deleteLater();
        if (r != QDialog::Accepted || !ecran) co_return;
        const QDate de = *debut, a = *fin;
        // This lambda may capture the dates because it is not a coroutine itself: it returns the
        // task made by exportForce, and the captures are read before that call returns.
        co_await montrerDialogueEnvoiSync(ecran, [de, a]() -> QCoro::Task<> { return AutoSyncService::instance().exportForce(de, a); });
        co_await AutoSyncService::instance().refreshCounts();
    }(this);
}

void SyncStatsScreen::relancerQuarantaine()
{
    [](QPointer<SyncStatsScreen> ecran) -> QCoro::Task<> {
        // The requeue goes on if the screen is closed; only the message with the number of rows
        // depends on the screen still being there.
        const int n = co_await AutoSyncService::instance().relancerQuarantaine();
        if (ecran) BarreMessage::afficher(ecran, QString::number(n) + QStringLiteral(" ligne(s) remise(s) en file d'envoi."));
    }(this);
}

void SyncStatsScreen::lancerImport()
{
    // Stops a click while the button is locked. The lock is set only after a period has been
    // chosen, so the flag is tested again after that wait, in case another request took it
    // meanwhile.
    if (_importEnLancement) return;
    [](QPointer<SyncStatsScreen> ecran) -> QCoro::Task<> {
        const auto periode = co_await choisirPeriodeImport(ecran);
        if (!periode || !ecran || ecran->_importEnLancement) co_return;
        // The import is started and not awaited: its end and its outcome are not followed here,
        // and the wheel on the button reflects only the launch.
        AutoSyncService::instance().importerManuel(periode->first, periode->second);
        ecran->_importEnLancement = true;
        ecran->_boutonImport->setEnabled(false);
        ecran->_boutonImport->setText(QStringLiteral("Veuillez patienter…"));
        // The icon is taken away because the wheel is shown at the left of the button, where the
        // two would overlap.
        ecran->_boutonImport->setIcon(QIcon());
        // Centres the wheel vertically with the button's real height: a button of 32 and a wheel
        // of 16 give a y of 8.
        ecran->_roueImport->move(10, (ecran->_boutonImport->height() - ecran->_roueImport->height()) / 2);
        ecran->_roueImport->show();
        // The button is released after three seconds, whether or not the import has ended, so the
        // lock only guards against repeated clicks. With the screen as context the timer does
        // nothing once the screen is gone.
        QTimer::singleShot(3000, ecran, [ecran] {
            if (!ecran) return;
            ecran->_importEnLancement = false;
            ecran->_boutonImport->setEnabled(true);
            ecran->_boutonImport->setText(QStringLiteral("Importer les données du serveur"));
            poserIcone(ecran->_boutonImport, QStringLiteral("file_download"));
            ecran->_roueImport->hide();
        });
        BarreMessage::afficher(ecran, QStringLiteral("Import lancé en arrière-plan — suivez le bandeau. Vous pouvez continuer à travailler."),
                               BarreMessage::neutre(), 4000);
    }(this);
}
}
