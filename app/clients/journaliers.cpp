#include "clients/journaliers.h"
#include "ecrans_secteur/pages_chargement.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "services/credit_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/envoi_par_lots.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace zolt {

namespace journal_tranches {
const QString formatJour = QStringLiteral("yyyy-MM-dd");
constexpr int roleTicket = Qt::UserRole + 1;

JournaliersPage::QuestionPeriode& questionPeriode()
{
    static JournaliersPage::QuestionPeriode q;
    return q;
}

QString deuxDecimales(double v) { return QString::number(v, 'f', 2); }

// The four lines a ticket is known by, in the list and at the head of its details.
QString resumeTicket(const QVariantMap& t)
{
    return QStringLiteral("Client: ") + texteOuVide(t.value(QStringLiteral("client"))) + QStringLiteral("\nFacture: ") +
           texteOuVide(t.value(QStringLiteral("facture"))) + QStringLiteral("\nMontant: ") + texteOuVide(t.value(QStringLiteral("montant"))) +
           QStringLiteral("\nDate: ") + texteOuVide(t.value(QStringLiteral("date_operation")));
}

QCoro::Task<std::optional<std::pair<QDate, QDate>>> demanderPeriode(QWidget* parent, QDate debut, QDate fin)
{
    if (const auto& q = questionPeriode()) co_return q(debut, fin);
    auto* d = new QDialog(parent);
    d->setObjectName(QStringLiteral("dialoguePeriode"));
    d->setWindowTitle(QStringLiteral("Choisir une période"));
    auto* f = new QFormLayout(d);
    const QDate aujourdhui = Horloge::maintenant().date();
    auto* e1 = new QDateEdit(debut, d);
    auto* e2 = new QDateEdit(fin, d);
    for (auto* e : {e1, e2}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        e->setDateRange(QDate(2000, 1, 1), aujourdhui);
    }
    e1->setObjectName(QStringLiteral("dateDebut"));
    e2->setObjectName(QStringLiteral("dateFin"));
    f->addRow(QStringLiteral("Du"), e1);
    f->addRow(QStringLiteral("Au"), e2);
    auto* b = new QDialogButtonBox(d);
    b->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    b->addButton(QStringLiteral("Valider"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("validerPeriode"));
    QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    f->addRow(b);
    QPointer<QDialog> garde(d);
    const int r = co_await executerDialogue(d);
    std::optional<std::pair<QDate, QDate>> res;
    if (r == QDialog::Accepted && garde) res = std::make_pair(std::min(e1->date(), e2->date()), std::max(e1->date(), e2->date()));
    if (garde) garde->deleteLater();
    co_return res;
}

// The server knows a line by the id it gave it, not by this device's: the line is found among
// the server's lines of its invoice by the key both stores share.
QCoro::Task<QString> idLigneServeur(CreditService& credit, QVariant idLocal, QString facture)
{
    const QString iu =
        texteOuVide(bdd().rawQuery(QStringLiteral("SELECT iu FROM ventes WHERE id = ?"), {idLocal}).value(0).value(QStringLiteral("iu")));
    if (!iu.isEmpty()) {
        const QList<QVariantMap> distantes = co_await credit.articlesFacture(facture);
        for (const QVariantMap& l : distantes)
            if (texteOuVide(l.value(QStringLiteral("iu"))) == iu && !texteOuVide(l.value(QStringLiteral("id"))).isEmpty())
                co_return texteOuVide(l.value(QStringLiteral("id")));
    }
    throw std::runtime_error("Exception: Cette ligne n'est pas encore connue du serveur.");
}

QCoro::Task<bool> confirmer(QWidget* parent, QString produit)
{
    const pages_chargement::Confirmation c{QStringLiteral("dialogueConfirmation"), QStringLiteral("Confirmation"), QStringLiteral("texteConfirmation"),
                                        QStringLiteral("Voulez-vous vraiment supprimer ") + produit + QStringLiteral(" de cette commande ?"),
                                        QStringLiteral("annuler"), QStringLiteral("Supprimer"), QStringLiteral("supprimer")};
    const bool oui = co_await pages_chargement::confirmerSuppression(parent, c);
    co_return oui;
}
}
using namespace journal_tranches;

void JournaliersPage::remplacerQuestionPeriode(QuestionPeriode q) { questionPeriode() = std::move(q); }

QString JournaliersPage::texteAucunTicket() { return QStringLiteral("Aucun paiement enregistré pour cette période"); }

double JournaliersPage::ligneTotal(const QVariantMap& l)
{
    using nombres::lireNombreStrict;
    return lireNombreStrict(l.value(QStringLiteral("tot_pv"))) + lireNombreStrict(l.value(QStringLiteral("tva"))) -
           lireNombreStrict(l.value(QStringLiteral("remise")));
}

JournaliersPage::JournaliersPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("JournaliersPage"));
    _debut = _fin = Horloge::maintenant().date();
    BarreEcran* barre = nullptr;
    QVBoxLayout* racine = pages_chargement::colonneAvecBarre(this, QStringLiteral("Paiement en tranches"), &barre);
    auto* calendrier = boutonIcone(QStringLiteral("date_range"), QStringLiteral("Choisir une période"), barre, QStringLiteral("boutonPeriode"));
    calendrier->setAutoRaise(true);
    connect(calendrier, &QToolButton::clicked, this, [this] { _selectDates(); });
    barre->ajouterAction(calendrier);

    _pages = new QStackedWidget(this);
    racine->addWidget(_pages, 1);
    auto* contenu = new QWidget(_pages);
    auto* lc = new QVBoxLayout(contenu);
    lc->setContentsMargins(14, 12, 14, 12);
    _liste = new QListWidget(contenu);
    _liste->setObjectName(QStringLiteral("listeTickets"));
    _liste->setAccessibleName(QStringLiteral("Paiements en tranches"));
    _liste->setSpacing(3);
    _liste->setContextMenuPolicy(Qt::CustomContextMenu);
    // A day or a period without any ticket says so rather than showing a blank list.
    _listeOuVide = new QStackedWidget(contenu);
    _listeOuVide->addWidget(_liste);
    _listeOuVide->addWidget(pageVide(QStringLiteral("receipt_long"), texteAucunTicket(), QStringLiteral("texteVide"), _listeOuVide));
    _listeOuVide->setCurrentIndex(1);
    lc->addWidget(_listeOuVide, 1);
    auto* actions = new QHBoxLayout;
    _voirCommande = bouton(QStringLiteral("Détails de la commande"), contenu, QStringLiteral("boutonCommande"));
    poserIcone(_voirCommande, QStringLiteral("list"));
    _voirDetails = bouton(QStringLiteral("Détails de l'enregistrement"), contenu, QStringLiteral("boutonDetails"));
    poserIcone(_voirDetails, QStringLiteral("info"));
    actions->addStretch(1);
    actions->addWidget(_voirCommande);
    actions->addWidget(_voirDetails);
    lc->addLayout(actions);
    _pages->addWidget(contenu);
    _pages->addWidget(pages_chargement::creerPageAttente(_pages));

    const auto majBoutons = [this] {
        const bool choisi = _liste->currentItem() != nullptr;
        _voirCommande->setEnabled(choisi);
        _voirDetails->setEnabled(choisi);
    };
    connect(_liste, &QListWidget::currentItemChanged, this, majBoutons);
    connect(_voirCommande, &QPushButton::clicked, this, [this] {
        if (_liste->currentItem()) _showOrderDetails(ticketChoisi());
    });
    connect(_voirDetails, &QPushButton::clicked, this, [this] {
        if (_liste->currentItem()) _showDetailsDialog(ticketChoisi());
    });
    connect(_liste, &QListWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QListWidgetItem* item = _liste->itemAt(pos);
        if (!item) return;
        _liste->setCurrentItem(item);
        QMenu menu(this);
        menu.addAction(_voirCommande->text(), this, [this] { _showOrderDetails(ticketChoisi()); });
        menu.addAction(_voirDetails->text(), this, [this] { _showDetailsDialog(ticketChoisi()); });
        menu.exec(_liste->viewport()->mapToGlobal(pos));
    });
    majBoutons();
    _initializeDatabase();
}

JournaliersPage::~JournaliersPage()
{
    if (_commande) _commande->deleteLater();
}

DialogueCommande* JournaliersPage::dialogueCommande() const { return _commande; }

QVariantMap JournaliersPage::ticketChoisi() const
{
    return _liste->currentItem() ? _liste->currentItem()->data(roleTicket).toMap() : QVariantMap();
}

QCoro::Task<> JournaliersPage::_initializeDatabase()
{
    auto& p = prefs();
    co_await _loadJournaliers(p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc")), Horloge::maintenant().date().toString(formatJour));
}

QCoro::Task<> JournaliersPage::_loadJournaliers(QString idm, QString idsuc, QString jour)
{
    return chargerTickets(QStringLiteral("SELECT * FROM journaliers WHERE idm = ? AND id_suc = ? AND status = '0' AND date_operation = ?"),
                          {idm, idsuc, jour});
}

QCoro::Task<> JournaliersPage::_loadJournaliersBetweenDates(QString idm, QString idsuc, QDate debut, QDate fin)
{
    return chargerTickets(QStringLiteral("SELECT * FROM journaliers WHERE idm = ? AND id_suc = ? AND status = '0' "
                                         "AND date_operation BETWEEN ? AND ?"),
                          {idm, idsuc, debut.toString(formatJour), fin.toString(formatJour)});
}

QCoro::Task<> JournaliersPage::chargerTickets(QString sql, QVariantList args)
{
    QPointer<JournaliersPage> moi(this);
    try {
        co_await bdd().init();
        if (!moi) co_return;
        _tickets = bdd().rawQuery(sql, args);
        afficherTickets();
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Journaliers] lecture : ") + QString::fromUtf8(e.what()));
    }
    if (moi) emit ticketsCharges();
}

QCoro::Task<> JournaliersPage::_selectDates()
{
    QPointer<JournaliersPage> moi(this);
    const auto periode = co_await demanderPeriode(this, _debut, _fin);
    if (!moi || !periode) co_return;
    _debut = periode->first;
    _fin = periode->second;
    auto& p = prefs();
    co_await _loadJournaliersBetweenDates(p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc")), _debut, _fin);
}

void JournaliersPage::afficherTickets()
{
    _liste->clear();
    for (const QVariantMap& t : _tickets) {
        auto* item = new QListWidgetItem(_liste);
        item->setText(resumeTicket(t));
        poserIcone(item, QStringLiteral("receipt"));
        item->setData(roleTicket, t);
    }
    _listeOuVide->setCurrentIndex(_tickets.isEmpty() ? 1 : 0);
}

void JournaliersPage::_showDetailsDialog(const QVariantMap& t)
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("dialogueDetailsEnregistrement"));
    d->setWindowTitle(QStringLiteral("Détails de l'enregistrement"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* l = new QVBoxLayout(d);
    auto* defile = new QScrollArea(d);
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    auto* corps = new QLabel(defile);
    corps->setObjectName(QStringLiteral("texteDetails"));
    corps->setTextInteractionFlags(Qt::TextSelectableByMouse);
    corps->setText(resumeTicket(t) + QStringLiteral("\nÉtat: ") + texteOuVide(t.value(QStringLiteral("etat"))) + QStringLiteral("\nID Enligne: ") +
                   texteOuVide(t.value(QStringLiteral("id_enligne"))) + QStringLiteral("\nIU: ") + texteOuVide(t.value(QStringLiteral("iu"))));
    defile->setWidget(corps);
    l->addWidget(defile);
    auto* fermer = bouton(QStringLiteral("Fermer"), d, QStringLiteral("fermer"));
    connect(fermer, &QPushButton::clicked, d, &QDialog::accept);
    l->addWidget(fermer, 0, Qt::AlignRight);
    d->resize(420, 300);
    d->open();
}

QCoro::Task<> JournaliersPage::_showOrderDetails(QVariantMap ticket)
{
    auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm")), idsuc = p.texte(QStringLiteral("idsuc"));
    const QString facture = texteOuVide(ticket.value(QStringLiteral("facture")));
    QList<QVariantMap> lignes;
    try {
        lignes = DialogueCommande::fetchVentesData(facture, idm, idsuc);
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Journaliers] lignes : ") + QString::fromUtf8(e.what()));
    }
    if (lignes.isEmpty()) BarreMessage::afficher(this, QStringLiteral("Aucune vente trouvée pour la facture ") + facture);
    if (_commande) _commande->fermer();
    auto* d = new DialogueCommande(facture, idm, idsuc, this);
    _commande = d;
    d->remplir(lignes);
    connect(d, &DialogueCommande::supprimer, this, [this, facture](QVariantMap ligne) { _confirmDeleteVente(ligne, facture); });
    d->open();
    co_return;
}

QCoro::Task<> JournaliersPage::_confirmDeleteVente(QVariantMap ligne, QString facture)
{
    QPointer<JournaliersPage> moi(this);
    QWidget* parent = _commande ? static_cast<QWidget*>(_commande.data()) : this;
    const bool oui = co_await confirmer(parent, texteOuVide(ligne.value(QStringLiteral("produit"))));
    if (!moi || !oui) co_return;
    co_await _deleteVente(ligne, facture);
}

QCoro::Task<> JournaliersPage::_deleteVente(QVariantMap ligne, QString facture)
{
    QPointer<JournaliersPage> moi(this);
    auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm")), idsuc = p.texte(QStringLiteral("idsuc"));
    const bool enLigne = p.texte(QStringLiteral("internet_only")) == QLatin1String("oui");
    const QString produit = texteOuVide(ligne.value(QStringLiteral("produit")));
    const QString client = texteOuVide(ligne.value(QStringLiteral("client")));
    qint64 restants = 0;
    QString erreur;
    try {
        auto& db = bdd();
        co_await db.init();
        if (!moi) co_return;
        // The credit engine takes the chosen line out (by its id), gives its quantity back to
        // stock and lowers what the customer owes. A service has no stock to give back.
        QVariantMap copie = ligne;
        copie.insert(QStringLiteral("facture"), facture);
        copie.insert(QStringLiteral("client"), client);
        if (texteOuVide(ligne.value(QStringLiteral("nature"))) == QLatin1String("Service")) copie.insert(QStringLiteral("barcode"), QString());
        CreditService credit;
        if (enLigne) {
            // The server's copy is the one that counts: it is removed there first, under the id
            // the server gave it; the local copy then follows below.
            QVariantMap distante = copie;
            distante.insert(QStringLiteral("id"), co_await idLigneServeur(credit, ligne.value(QStringLiteral("id")), facture));
            co_await credit.retirerArticle(distante);
        }
        // The line's removal and the tickets' cancellation are one change: a failure in either
        // leaves the line, the stock, the tickets and the customer's amounts as they were.
        CreditService::Retrait retrait;
        db.transaction([&](Transaction& t) {
            retrait = credit.retirerArticle(t, copie);
            // The tickets go only when nothing of the invoice is left, paid or owed: they then
            // count no longer as paid by the customer.
            const qint64 vivantes = t.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM ventes WHERE facture = ? AND idm = ? AND id_suc = ? "
                                                              "AND CAST(status AS TEXT) IN ('0', '5')"),
                                               {facture, idm, idsuc})
                                        .value(0)
                                        .value(QStringLiteral("n"))
                                        .toLongLong();
            if (vivantes > 0) return;
            const double paye = t.rawQuery(QStringLiteral("SELECT COALESCE(SUM(montant), 0) AS s FROM journaliers WHERE facture = ? AND idm = ? "
                                                          "AND id_suc = ? AND (status IS NULL OR CAST(status AS TEXT) <> '1')"),
                                           {facture, idm, idsuc})
                                    .value(0)
                                    .value(QStringLiteral("s"))
                                    .toDouble();
            t.execute(QStringLiteral("UPDATE journaliers SET status = '1', etat = 'no' WHERE facture = ? AND idm = ? AND id_suc = ? "
                                     "AND (status IS NULL OR CAST(status AS TEXT) <> '1')"),
                      {facture, idm, idsuc});
            if (!client.isEmpty() && paye > 0)
                t.execute(QStringLiteral("UPDATE clients SET montant_paye = MAX(0, COALESCE(montant_paye, 0) - ?), etat = 'no' "
                                         "WHERE client = ? AND idm = ?"),
                          {paye, client, idm});
        });
        CreditService::notifierRetrait(retrait);
        AutoSyncService::instance().notifyWrite(QStringLiteral("journaliers"));
        restants = db.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM journaliers WHERE facture = ? AND idm = ? AND id_suc = ? "
                                              "AND (status IS NULL OR CAST(status AS TEXT) <> '1')"),
                               {facture, idm, idsuc})
                       .value(0)
                       .value(QStringLiteral("n"))
                       .toLongLong();
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("L'article n'a pas été supprimé."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur lors de la suppression: ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        BarreMessage::afficher(this, erreur, BarreMessage::rouge());
        if (_commande) _commande->refreshData();
        emit suppressionTerminee();
        co_return;
    }
    if (restants > 0) {
        if (_commande) _commande->refreshData();
        BarreMessage::afficher(this, produit + QStringLiteral(" supprimé avec succès"), BarreMessage::vert());
        emit suppressionTerminee();
        co_return;
    }
    BarreMessage::afficher(this, produit + QStringLiteral(" supprimé et commande annulée"), BarreMessage::vert());
    if (_commande) _commande->fermer();
    _initializeDatabase();
    co_await envoiJournaliers();
    if (moi) emit suppressionTerminee();
}

QCoro::Task<> JournaliersPage::envoiJournaliers()
{
    QPointer<JournaliersPage> moi(this);
    auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm")), idsuc = p.texte(QStringLiteral("idsuc"));
    _chargement = true;
    _pages->setCurrentIndex(1);
    try {
        const QDateTime maintenant = Horloge::maintenant();
        const QString depuis = maintenant.addSecs(-259200).date().toString(formatJour);
        const QString jusqua = maintenant.date().toString(formatJour);
        co_await bdd().init();
        // The rows waiting to go up, marked sent once the server took them: the background pass
        // then finds nothing of them to send again.
        EnvoiEnAttente envoi;
        envoi.table = QStringLiteral("journaliers");
        envoi.condition = QStringLiteral("idm = ? AND id_suc = ? AND date_operation BETWEEN ? AND ?");
        envoi.arguments = {idm, idsuc, depuis, jusqua};
        const ResultatEnAttente r = co_await envoyerEnAttente(envoi, [idm, idsuc](const Lignes& lignes) -> QCoro::Task<QString> {
            const ReponseApi rep = co_await ApiHttp::postUnique(
                QStringLiteral("/zolt/mob/sync_journaliers.php"),
                champsDe(QStringLiteral("journaliers"), jsonDesLignes(lignes), QStringLiteral("idm"), idm, QStringLiteral("idsuc"), idsuc),
                std::chrono::seconds(10));
            if (!rep.ok) throw std::runtime_error(rep.erreur.toStdString());
            if (rep.statutHttp != 200) co_return QStringLiteral("Erreur serveur : ") + QString::number(rep.statutHttp);
            if (!rep.jsonValide) co_return rep.erreurJson;
            if (rep.status() != QLatin1String("success")) co_return rep.message().isEmpty() ? QStringLiteral("Échec de la synchronisation") : rep.message();
            co_return QString();
        });
        if (r.lignes == 0) throw std::runtime_error("Aucune donnée à synchroniser pour les avances!");
        if (!r.refus.isEmpty()) throw std::runtime_error(r.refus.toStdString());
        if (moi) BarreMessage::afficher(this, QStringLiteral("Données journalières synchronisés en ligne avec succès !"), BarreMessage::vert(), 4000);
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Journaliers] envoi : ") + QString::fromUtf8(e.what()));
    }
    if (!moi) co_return;
    _chargement = false;
    _pages->setCurrentIndex(0);
    emit envoiTermine();
}

DialogueCommande::DialogueCommande(QString facture, QString idm, QString idsuc, QWidget* parent)
    : QDialog(parent), _facture(std::move(facture)), _idm(std::move(idm)), _idsuc(std::move(idsuc))
{
    setObjectName(QStringLiteral("dialogueCommande"));
    setWindowTitle(QStringLiteral("Détails de la commande - Facture: ") + _facture);
    auto* l = new QVBoxLayout(this);
    auto* titre = new QLabel(windowTitle(), this);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;"));
    titre->setWordWrap(true);
    l->addWidget(titre);
    _table = new QTableWidget(0, 5, this);
    _table->setObjectName(QStringLiteral("tableLignes"));
    _table->setAccessibleName(QStringLiteral("Lignes de la commande"));
    _table->setHorizontalHeaderLabels({QStringLiteral("Produit"), QStringLiteral("Qte"), QStringLiteral("Prix"), QStringLiteral("Total"),
                                       QStringLiteral("Action")});
    _table->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section{background:#37474F;color:white;font-weight:bold;border:none;padding:4px;}"));
    _table->verticalHeader()->hide();
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setSelectionMode(QAbstractItemView::SingleSelection);
    _table->setContextMenuPolicy(Qt::CustomContextMenu);
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _table->horizontalHeader()->setMinimumSectionSize(24);
    l->addWidget(_table, 1);
    auto* totaux = new QHBoxLayout;
    auto* lib = new QLabel(QStringLiteral("TOTAUX:"), this);
    lib->setStyleSheet(QStringLiteral("font-weight:bold;"));
    _totalQte = new QLabel(this);
    _totalQte->setObjectName(QStringLiteral("totalQte"));
    _totalMontant = new QLabel(this);
    _totalMontant->setObjectName(QStringLiteral("totalMontant"));
    for (QLabel* x : {_totalQte, _totalMontant}) x->setStyleSheet(QStringLiteral("font-weight:bold;"));
    totaux->setSpacing(0);
    totaux->addWidget(lib, 3);
    totaux->addWidget(_totalQte, 1);
    totaux->addStretch(2);
    totaux->addWidget(_totalMontant, 2);
    totaux->addStretch(1);
    l->addLayout(totaux);
    auto* bas = new QHBoxLayout;
    _supprimerChoisie = bouton(QStringLiteral("Supprimer la ligne"), this, QStringLiteral("supprimerLigne"));
    poserIcone(_supprimerChoisie, QStringLiteral("delete"), QColor(0xC6, 0x28, 0x28));
    auto* fermerBouton = bouton(QStringLiteral("Fermer"), this, QStringLiteral("fermer"));
    bas->addWidget(_supprimerChoisie);
    bas->addStretch(1);
    bas->addWidget(fermerBouton);
    l->addLayout(bas);
    connect(fermerBouton, &QPushButton::clicked, this, &DialogueCommande::fermer);
    const auto ligneChoisie = [this]() -> std::optional<QVariantMap> {
        const int r = _table->currentRow();
        if (r < 0 || r >= _lignes.size()) return std::nullopt;
        return _lignes[r];
    };
    const auto peutSupprimer = [](const QVariantMap& l) { return texteOuVide(l.value(QStringLiteral("status"))) == QLatin1String("5"); };
    connect(_table, &QTableWidget::currentCellChanged, this, [this, ligneChoisie, peutSupprimer] {
        const auto l = ligneChoisie();
        _supprimerChoisie->setEnabled(l && peutSupprimer(*l));
    });
    connect(_supprimerChoisie, &QPushButton::clicked, this, [this, ligneChoisie, peutSupprimer] {
        if (const auto l = ligneChoisie(); l && peutSupprimer(*l)) emit supprimer(*l);
    });
    connect(_table, &QTableWidget::customContextMenuRequested, this, [this, ligneChoisie, peutSupprimer](const QPoint& pos) {
        const int r = _table->rowAt(pos.y());
        if (r < 0) return;
        _table->selectRow(r);
        const auto l = ligneChoisie();
        if (!l) return;
        QMenu menu(this);
        QAction* a = menu.addAction(QStringLiteral("Supprimer"), this, [this, l] { emit supprimer(*l); });
        a->setEnabled(peutSupprimer(*l));
        menu.exec(_table->viewport()->mapToGlobal(pos));
    });
    _supprimerChoisie->setEnabled(false);
    setWindowModality(Qt::WindowModal);
    // As wide as a dialog may be over its window.
    if (parent) resize(std::max(360, parent->window()->width() - 40), 420);
}

QList<QVariantMap> DialogueCommande::fetchVentesData(const QString& facture, const QString& idm, const QString& idsuc)
{
    return bdd().rawQuery(QStringLiteral("SELECT id, barcode, produit, pv, qte, facture, nature, client, tot_pv, tva, remise, devise, status, id_suc "
                                         "FROM ventes WHERE facture = ? AND CAST(status AS TEXT) IN ('5', '0') AND idm = ? AND id_suc = ?"),
                          {facture, idm, idsuc});
}

void DialogueCommande::remplir(const QList<QVariantMap>& lignes)
{
    _lignes = lignes;
    _table->setRowCount(0);
    _table->setRowCount(int(lignes.size()));
    double qte = 0, total = 0;
    for (int i = 0; i < lignes.size(); ++i) {
        const QVariantMap& l = lignes[i];
        const double q = nombres::lireNombreStrict(l.value(QStringLiteral("qte")));
        const double t = JournaliersPage::ligneTotal(l);
        qte += q;
        total += t;
        const QStringList cellules{texteOuVide(l.value(QStringLiteral("produit"))), deuxDecimales(q),
                                   deuxDecimales(nombres::lireNombreStrict(l.value(QStringLiteral("pv")))), deuxDecimales(t)};
        for (int c = 0; c < cellules.size(); ++c) _table->setItem(i, c, new QTableWidgetItem(cellules[c]));
        auto* poubelle = new QToolButton(_table);
        poubelle->setObjectName(QStringLiteral("poubelle_%1").arg(i));
        poubelle->setToolTip(QStringLiteral("Supprimer"));
        poubelle->setAccessibleName(QStringLiteral("Supprimer"));
        poubelle->setAutoRaise(true);
        poserIcone(poubelle, QStringLiteral("delete"), QColor(0xC6, 0x28, 0x28));
        poubelle->setEnabled(texteOuVide(l.value(QStringLiteral("status"))) == QLatin1String("5"));
        const QVariantMap copie = l;
        connect(poubelle, &QToolButton::clicked, this, [this, copie] { emit supprimer(copie); });
        _table->setCellWidget(i, 4, poubelle);
    }
    _totalQte->setText(deuxDecimales(qte));
    _totalMontant->setText(deuxDecimales(total));
    ajusterColonnes();
    _supprimerChoisie->setEnabled(false);
}

void DialogueCommande::ajusterColonnes()
{
    const int w = _table->viewport()->width();
    const int poids[] = {3, 1, 2, 2, 1};
    int reste = w;
    for (int c = 0; c < 4; ++c) {
        _table->setColumnWidth(c, w * poids[c] / 9);
        reste -= w * poids[c] / 9;
    }
    _table->setColumnWidth(4, std::max(24, reste));
}

void DialogueCommande::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    ajusterColonnes();
}

void DialogueCommande::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    ajusterColonnes();
}

QString DialogueCommande::totalQuantites() const { return _totalQte->text(); }
QString DialogueCommande::totalMontants() const { return _totalMontant->text(); }

void DialogueCommande::refreshData()
{
    if (_ferme) return;
    QList<QVariantMap> lignes;
    try {
        lignes = fetchVentesData(_facture, _idm, _idsuc);
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Journaliers] lignes : ") + QString::fromUtf8(e.what()));
        return;
    }
    if (_ferme) return;
    if (!lignes.isEmpty()) {
        remplir(lignes);
        return;
    }
    QWidget* ecran = parentWidget();
    fermer();
    if (ecran)
        BarreMessage::afficher(ecran, QStringLiteral("Toutes les ventes de la facture ") + _facture + QStringLiteral(" ont été supprimées"));
}

void DialogueCommande::fermer()
{
    if (_ferme) return;
    _ferme = true;
    hide();
    deleteLater();
}
}
