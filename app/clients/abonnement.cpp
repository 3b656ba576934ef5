/*
 * Sells and renews customer subscriptions from two bottom sheets. The subscription sheet copies a
 * chosen formula, price and start date onto the customer's row; the payment sheet starts from a
 * ClientAbonne read back from such a row and writes a sale line plus the new due date in one
 * transaction. Both validate their fields first, then set a busy flag, write, call the hooks lent
 * by the customers screen and touch themselves again only through a QPointer, since an awaited
 * step can outlive them. After a payment the print screen is pushed while the open sheets are
 * hidden, and a small event filter brings them back.
 */
#include "clients/abonnement.h"
#include "clients/outils_ecrans_clients.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/navigateur.h"
#include "components/son.h"
#include "factures/imprimer_screen.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/iu_util.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "stock/outils_stock.h"
#include <QAction>
#include <QIcon>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <stdexcept>

namespace zolt {

namespace {
// These two days bound the date pickers of both sheets.
const QDate premierJourCalendrier(2000, 1, 1);
const QDate dernierJourCalendrier(2101, 1, 1);

// A month count added on the calendar fields: the month carries into the year, a day past the
// end of the month into the next month.
QDate ajouterMoisAbo(const QDate& date, int mois)
{
    // Months are counted from year 0 so that the carry is plain division: 15 November 2025 plus 3
    // gives 2025 * 12 + 10 + 3 = 24313, hence year 2026, month 2, and 15 February 2026.
    const int total = date.year() * 12 + (date.month() - 1) + mois;
    // C++ division truncates toward zero, so a negative total is shifted by 11 to round down;
    // otherwise the month computed below could fall outside 1 to 12.
    const int annee = total >= 0 ? total / 12 : (total - 11) / 12;
    const int m = total - annee * 12 + 1;
    // Starting from the 1st keeps the intermediate date valid whatever the day is; adding day - 1
    // then lets the surplus of a short month spill over: 31 March plus 1 month is 1 April plus 30
    // days, 1 May.
    return QDate(annee, m, 1).addDays(date.day() - 1);
}

QLabel* titreFeuilleAbo(QVBoxLayout* l, QWidget* parent, const QString& titre, const QString& sousTitre)
{
    poigneeFeuille(l, parent);
    auto* t = new QLabel(titre, parent);
    t->setObjectName(QStringLiteral("titreFeuilleAbo"));
    t->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    l->addWidget(t);
    auto* s = new QLabel(sousTitre, parent);
    s->setObjectName(QStringLiteral("sousTitreFeuille"));
    // The subtitle holds customer data, so it is forced to plain text: a name containing markup
    // characters is shown as typed, and the line breaks of the payment sheet are kept.
    s->setTextFormat(Qt::PlainText);
    s->setWordWrap(true);
    s->setStyleSheet(QStringLiteral("color:grey;font-size:12px;"));
    l->addWidget(s);
    return s;
}

// The sheet's body scrolls, so that the fields stay reachable on a short window.
QVBoxLayout* corpsDefilantAbo(FeuilleBas* f)
{
    // Two layouts are involved: the outer one only holds the scroll area, and the returned one
    // belongs to the inner widget. Callers therefore take parentWidget() of the result as parent
    // for their fields, not the panel itself.
    auto* externe = new QVBoxLayout(f->panneau());
    auto* defilement = new QScrollArea(f->panneau());
    // Lets the inner widget follow the width of the sheet; the scroll area then scrolls what does
    // not fit in height.
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* w = new QWidget(defilement);
    defilement->setWidget(w);
    externe->addWidget(defilement);
    return new QVBoxLayout(w);
}

QString texteDeviseAbo(const QVariant& v)
{
    // An empty currency is shown and stored as FCFA. The payment takes another way: there a
    // missing currency falls back on the preference "devise".
    const QString d = texteOuVide(v);
    return d.isEmpty() ? QStringLiteral("FCFA") : d;
}

// A stored text that only holds the column's placeholder counts as empty.
QString sansInconnuAbo(const QString& t) { return t == QLatin1String("inconnu") ? QString() : t; }
}

namespace {
// Brings the sheets set aside back once their screen is shown again.
class RetourFeuilles : public QObject {
public:
    // The screen is the parent, so the filter dies with it if it is never shown again. The sheets
    // are held by QPointer because they may be destroyed while they are hidden.
    RetourFeuilles(QWidget* ecran, QList<QPointer<FeuilleBas>> feuilles) : QObject(ecran), _feuilles(std::move(feuilles))
    {
        ecran->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Other events pass untouched. On a Show the sheets return, those closed or destroyed
        // meanwhile being skipped, and false is returned so that the screen still handles its own
        // event.
        if (e->type() != QEvent::Show) return false;
        for (const auto& f : std::as_const(_feuilles))
            if (f && !f->estFermee()) {
                f->show();
                // Raising in list order leaves the last sheet of the list on top.
                f->raise();
            }
        // The filter serves for one return only. It is deleted later rather than at once because
        // Qt is still delivering an event through it.
        deleteLater();
        return false;
    }

private:
    QList<QPointer<FeuilleBas>> _feuilles;
};
}

// Takes charge of nouvelEcran in both outcomes: it is handed to the navigator, or deleted when the
// screen has none, so the caller must not use the pointer afterwards.
void pousserSousLesFeuilles(QWidget* ecran, QWidget* nouvelEcran)
{
    Navigateur* nav = navigateurDe(ecran);
    if (!nav) {
        delete nouvelEcran;
        return;
    }
    QList<QPointer<FeuilleBas>> cachees;
    // Sheets are looked up as direct children of the window, so those opened by another screen of
    // the same window step aside too. The ones already hidden are left out, otherwise the return
    // would reveal them.
    for (auto* f : ecran->window()->findChildren<FeuilleBas*>(QString(), Qt::FindDirectChildrenOnly))
        if (f->isVisible() && !f->estFermee()) {
            f->hide();
            cachees << f;
        }
    nav->push(nouvelEcran);
    // Installed after the push, so that a Show reaching the screen during the push does not bring
    // the sheets back too early.
    new RetourFeuilles(ecran, cachees);
}

// Each named period is reduced to weeks or months: "Trimestre" with n = 2 is 6 months, "annuel"
// with n = 2 is 24. The daily fallback also takes an empty frequency.
QDate calculateDateFin(const QDate& date, int n, const QString& frequence)
{
    const QString f = frequence.toLower();
    if (f == QLatin1String("semaine")) return date.addDays(7LL * n);
    if (f == QLatin1String("mois") || f == QLatin1String("mensuel")) return ajouterMoisAbo(date, n);
    if (f == QLatin1String("trimestre")) return ajouterMoisAbo(date, 3 * n);
    if (f == QLatin1String("semestre")) return ajouterMoisAbo(date, 6 * n);
    if (f == QLatin1String("annuel")) return ajouterMoisAbo(date, 12 * n);
    return date.addDays(n);
}

// Reads back the columns that the subscription sheet writes: the formula's key in iutable, its
// label in description_garantie, the price in prix_loyer and the currency in bien. A currency
// equal to "inconnu" is kept here and filtered at payment.
ClientAbonne ClientAbonne::depuisLigne(const QVariantMap& l)
{
    ClientAbonne c;
    c.client = texteOuVide(l.value(QStringLiteral("client")));
    c.tel = texteOuVide(l.value(QStringLiteral("tel")));
    c.iu = texteOuVide(l.value(QStringLiteral("iu")));
    c.formule = texteOuVide(l.value(QStringLiteral("description_garantie")));
    c.iutable = texteOuVide(l.value(QStringLiteral("iutable")));
    c.prix = nombres::lireNombreStrict(l.value(QStringLiteral("prix_loyer")));
    c.frequence = texteOuVide(l.value(QStringLiteral("frequence")));
    c.dateDebut = texteOuVide(l.value(QStringLiteral("date_debut")));
    c.devise = texteOuVide(l.value(QStringLiteral("bien")));
    return c;
}

// Shared by both sheets and by the payment itself, so they accept the same numbers. The ceiling of
// 1000 also keeps the later conversion to int in range.
nombres::Saisie lireNombrePeriodes(const QString& texte)
{
    return nombres::lireSaisie(texte, {.decimales = 0, .maximum = 1000, .zeroPermis = false, .montant = false});
}

PaiementAbonnement enregistrerPaiementAbonnement(const ClientAbonne& c, const QString& datePaiement, const QString& nombre)
{
    // A number of periods that does not read pays nothing: a negative one would pay back.
    const nombres::Saisie periodes = lireNombrePeriodes(nombre);
    if (!periodes) throw std::runtime_error(periodes.erreur.toStdString());
    auto& p = prefs();
    const QString nom = p.texte(QStringLiteral("nom")), idm = p.texte(QStringLiteral("idm")), idSuc = p.texte(QStringLiteral("idsuc")),
                  email = p.texte(QStringLiteral("email")), idUser = p.texte(QStringLiteral("id"));
    // When the preference is "oui", the new due date is counted from the stored due date,
    // otherwise from the day typed. With a due date of 2025-03-10, a payment on 2025-03-18 for 2
    // "mois" leads to 2025-05-10 when strict and to 2025-05-18 otherwise.
    const bool strict = p.texte(QStringLiteral("payer_abonnement_date_stricte"), QStringLiteral("no")) == QLatin1String("oui");
    // The clock is read once, so that the invoice number, the sale's key and its day, month and
    // year agree even when midnight passes during the call.
    const QDateTime maintenant = Horloge::maintenant();
    const int n = int(periodes.valeur);
    const QString texteBase = strict ? c.dateDebut : datePaiement;
    const QDate base = QDate::fromString(texteBase, QStringLiteral("yyyy-MM-dd"));
    // In strict mode the refused text is the one stored on the customer's row, for example an
    // empty date_debut, and not what was typed. Nothing has been written at this point.
    if (!base.isValid()) throw std::runtime_error(("Date invalide : " + texteBase).toStdString());
    PaiementAbonnement r;
    r.echeance = calculateDateFin(base, n, c.frequence);
    // The price is that of one period: 3 periods at 5000 make 15000.
    r.total = c.prix * n;
    const QString horodatage = maintenant.toString(QStringLiteral("yyyyMMddHHmmss"));
    r.iu = QStringLiteral("C") + idUser + horodatage + rand4();
    // The placeholder "inconnu" is dropped before the test, so that it gives way to the preference
    // as an empty currency does.
    QString devise = sansInconnuAbo(c.devise);
    if (devise.isEmpty()) devise = p.texte(QStringLiteral("devise"));

    // The free invoice number is looked up, the sale inserted and the customer updated inside the
    // same transaction, so an exception thrown on the way leaves neither row changed.
    bdd().transaction([&](Transaction& t) {
        // Two payments within one second get "-2", "-3"... rather than one invoice number.
        const QString racine = QStringLiteral("FS") + horodatage;
        r.facture = racine;
        // The search is limited to this merchant's sales, and the suffix is rebuilt from racine at
        // each turn: a second clash gives "-3", not "-2-3".
        for (int i = 2; !t.rawQuery(QStringLiteral("SELECT 1 FROM ventes WHERE facture = ? AND idm = ? LIMIT 1"), {r.facture, idm}).isEmpty(); ++i)
            r.facture = racine + QLatin1Char('-') + QString::number(i);
        QVariantMap v;
        v.insert(QStringLiteral("produit"), c.formule);
        // The product and category keys are the same for every subscription sale; the formula sold
        // is told by its label in produit and its key in barcode.
        v.insert(QStringLiteral("id_produit"), QStringLiteral("AB2025AFMMC"));
        v.insert(QStringLiteral("qte"), QString::number(n));
        // Purchase and sale price are both the period's price, as are the two totals below, so the
        // line shows no difference between cost and price.
        v.insert(QStringLiteral("pa"), c.prix);
        v.insert(QStringLiteral("pv"), c.prix);
        v.insert(QStringLiteral("mois"), maintenant.toString(QStringLiteral("MM")));
        v.insert(QStringLiteral("annee"), maintenant.toString(QStringLiteral("yyyy")));
        v.insert(QStringLiteral("id_categorie"), QStringLiteral("IAB2025AFMMC"));
        v.insert(QStringLiteral("facture"), r.facture);
        v.insert(QStringLiteral("client"), c.client);
        v.insert(QStringLiteral("date_operation"), maintenant.date().toString(QStringLiteral("yyyy-MM-dd")));
        v.insert(QStringLiteral("remise"), 0);
        v.insert(QStringLiteral("tva"), 0);
        v.insert(QStringLiteral("user"), nom);
        v.insert(QStringLiteral("status"), QStringLiteral("0"));
        v.insert(QStringLiteral("idm"), idm);
        v.insert(QStringLiteral("id_suc"), idSuc);
        v.insert(QStringLiteral("tot_pa"), r.total);
        v.insert(QStringLiteral("tot_pv"), r.total);
        v.insert(QStringLiteral("mode_paiement"), QStringLiteral("Cash"));
        v.insert(QStringLiteral("tel_client"), c.tel);
        v.insert(QStringLiteral("operation"), QStringLiteral("Sortie"));
        v.insert(QStringLiteral("id_user"), email);
        v.insert(QStringLiteral("iu"), r.iu);
        v.insert(QStringLiteral("barcode"), c.iutable);
        v.insert(QStringLiteral("nature"), QStringLiteral("Abonnement"));
        v.insert(QStringLiteral("devise"), devise);
        t.insert(QStringLiteral("ventes"), v, Conflit::Remplacer);
        QVariantMap client;
        // The column that held the due date just paid now holds the next one, which is the base of
        // the next strict payment.
        client.insert(QStringLiteral("date_debut"), r.echeance.toString(QStringLiteral("yyyy-MM-dd")));
        client.insert(QStringLiteral("etat"), QStringLiteral("no"));
        // No row matched means that the customer is gone; throwing from inside the transaction
        // also undoes the sale inserted above.
        if (t.update(QStringLiteral("clients"), client, QStringLiteral("iu = ?"), {c.iu}) == 0)
            throw std::runtime_error(("Client introuvable : " + c.client).toStdString());
    });
    // Reached only once the transaction has succeeded, since a failure leaves by exception. Both
    // tables changed, so both are announced.
    AutoSyncService::instance().notifyWrite(QStringLiteral("ventes"));
    AutoSyncService::instance().notifyWrite(QStringLiteral("clients"));
    return r;
}

FeuilleSouscription::FeuilleSouscription(QWidget* ecran, QString client, QString tel, QString iu, AppelsClients appels)
    : FeuilleBas(ecran, 0.85, QStringLiteral("feuilleSouscription")), _ecran(ecran), _client(std::move(client)), _tel(std::move(tel)),
      _iu(std::move(iu)), _appels(std::move(appels))
{
    QVBoxLayout* l = corpsDefilantAbo(this);
    QWidget* w = l->parentWidget();
    titreFeuilleAbo(l, w, QStringLiteral("Souscrire un client"), _client + QStringLiteral(" - ") + _tel);
    // The picker fills this field and the next four together. The amount is created with a
    // different flag from its neighbours, and its text is read again on saving.
    _formule = champFeuille(l, w, QStringLiteral("Formule"), QStringLiteral("champFormule"), true, iconeTexte(QStringLiteral("▾")), [this] { showFormules(); });
    _iuFormule = champFeuille(l, w, QStringLiteral("IU"), QStringLiteral("champIu"), true);
    _montant = champFeuille(l, w, QStringLiteral("Montant"), QStringLiteral("champMontant"), false);
    _devise = champFeuille(l, w, QStringLiteral("Devise"), QStringLiteral("champDevise"), true);
    _frequence = champFeuille(l, w, QStringLiteral("Fréquence"), QStringLiteral("champFrequence"), true);
    _date = champFeuille(l, w, QStringLiteral("Date premier paiement"), QStringLiteral("champDatePremierPaiement"), true,
                         iconeCalendrier(), [this] { selectDate(); });
    _nombre = champFeuille(l, w, QStringLiteral("Nombre de fois"), QStringLiteral("champNombreFois"), false);
    // Only a hint to on-screen keyboards: other characters can still arrive from a physical one,
    // hence the check on saving.
    _nombre->setInputMethodHints(Qt::ImhDigitsOnly);
    l->addSpacing(8);
    _bouton = boutonPlein(l, w, QStringLiteral("Enregistrer la souscription"), QStringLiteral("enregistrerSouscription"));
    connect(_bouton, &QPushButton::clicked, this, [this] { enregistrer(); });
    l->addStretch();
}

QCoro::Task<> FeuilleSouscription::showFormules()
{
    QPointer<FeuilleSouscription> self(this);
    auto& p = prefs();
    Lignes formules;
    try {
        RequeteOptions o;
        // Limits the choice to formulas of status "0" belonging to the current merchant and
        // branch.
        o.where = QStringLiteral("status = ? AND idm = ? AND id_suc = ?");
        o.whereArgs = valeurs(QStringLiteral("0"), p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc")));
        o.orderBy = QStringLiteral("iu DESC");
        formules = bdd().query(QStringLiteral("formules"), o);
    } catch (const std::exception& e) {
        BarreMessage::afficher(_ecran, messageEchecBase(e, QStringLiteral("Les formules n'ont pas pu être chargées.")), BarreMessage::rouge());
        co_return;
    }
    if (!_ecran || !ecranToujoursAffiche(_ecran)) co_return;
    auto* choix = new FeuilleBas(_ecran, 0.6, QStringLiteral("feuilleChoixFormule"));
    QListWidget* liste = choix->listeTitree(QStringLiteral("Choisir une formule"), QStringLiteral("listeFormules"));
    for (const auto& f : formules) {
        auto* item = new QListWidgetItem(texteOuVide(f.value(QStringLiteral("description"))) + QLatin1Char('\n')
                                             + nombres::tauxCourt(f.value(QStringLiteral("prix")).toDouble()) + QLatin1Char(' ')
                                             + texteDeviseAbo(f.value(QStringLiteral("devise"))) + QStringLiteral(" - ")
                                             + texteOuVide(f.value(QStringLiteral("frequence"))),
                                         liste);
        // The whole row travels with the item, so that a click fills the fields without another
        // query.
        item->setData(Qt::UserRole, f);
    }
    QPointer<FeuilleBas> garde(choix);
    connect(liste, &QListWidget::itemClicked, this, [this, garde](QListWidgetItem* item) {
        // The row is copied out before the picker closes, because closing may destroy the list and
        // this item with it.
        const QVariantMap f = item->data(Qt::UserRole).toMap();
        if (garde) garde->fermer();
        _formule->setText(texteOuVide(f.value(QStringLiteral("description"))));
        _iuFormule->setText(texteOuVide(f.value(QStringLiteral("iu"))));
        _montant->setText(nombres::tauxCourt(f.value(QStringLiteral("prix")).toDouble()));
        _devise->setText(texteDeviseAbo(f.value(QStringLiteral("devise"))));
        _frequence->setText(texteOuVide(f.value(QStringLiteral("frequence"))));
    });
    choix->ouvrir();
    co_return;
}

QCoro::Task<> FeuilleSouscription::selectDate()
{
    QPointer<FeuilleSouscription> self(this);
    // Arguments of an awaited call are named first: g++ 12 may destroy a temporary of a co_await
    // expression twice.
    const QDate aujourdhui = Horloge::maintenant().date();
    const QString titre = QStringLiteral("Date premier paiement");
    const auto d = co_await choisirDate(this, aujourdhui, premierJourCalendrier, dernierJourCalendrier, titre);
    // The sheet may have been closed while the calendar was open, and the calendar may return no
    // date; in both cases nothing is touched. The format is the one the payment parses later.
    if (self && d) _date->setText(d->toString(QStringLiteral("yyyy-MM-dd")));
}

QCoro::Task<> FeuilleSouscription::enregistrer()
{
    // The flag is raised only after the checks below, so a refused entry leaves the button usable.
    if (_enregistrement) co_return;
    if (_formule->text().isEmpty() || _date->text().isEmpty()) {
        BarreMessage::afficher(_ecran, QStringLiteral("Veuillez sélectionner une formule et une date."));
        co_return;
    }
    // The price of a period is money of the formula's currency, and the number of times a whole
    // number: a typing slip is refused here, the sheet and its texts kept.
    const nombres::Saisie prix = nombres::lireSaisieMontant(_montant->text(), _devise->text());
    if (!prix) {
        BarreMessage::afficher(_ecran, QStringLiteral("Montant : ") + prix.erreur, BarreMessage::rouge());
        co_return;
    }
    const nombres::Saisie fois = lireNombrePeriodes(_nombre->text());
    // A blank number is let through, as the subscription may leave it open; anything else must
    // read as 1 to 1000.
    if (!_nombre->text().trimmed().isEmpty() && !fois) {
        BarreMessage::afficher(_ecran, QStringLiteral("Nombre de fois : ") + fois.erreur, BarreMessage::rouge());
        co_return;
    }
    // What is needed after the awaited reload is copied into the coroutine, since members cannot
    // be read once the sheet is destroyed. Copying the hooks also keeps their captured state alive
    // while the reload runs.
    QPointer<FeuilleSouscription> self(this);
    QPointer<QWidget> ecran = _ecran;
    const AppelsClients appels = _appels;
    const QString iu = _iu;
    _enregistrement = true;
    _bouton->setEnabled(false);
    QString erreur;
    try {
        QVariantMap v;
        v.insert(QStringLiteral("nature_garantie"), QStringLiteral("souscrit"));
        v.insert(QStringLiteral("iutable"), _iuFormule->text());
        v.insert(QStringLiteral("description_garantie"), _formule->text());
        v.insert(QStringLiteral("prix_loyer"), prix.valeur);
        v.insert(QStringLiteral("bien"), _devise->text());
        v.insert(QStringLiteral("frequence"), _frequence->text());
        v.insert(QStringLiteral("date_debut"), _date->text());
        // The number is stored when it was read, the blank text as it stands otherwise.
        v.insert(QStringLiteral("garantie"), fois ? QVariant(fois.valeur) : QVariant(_nombre->text()));
        bdd().update(QStringLiteral("clients"), v, QStringLiteral("iu = ?"), valeurs(iu));
        if (appels.envoyerClient) appels.envoyerClient(iu);
        if (appels.recharger) co_await appels.recharger();
    } catch (const std::exception& e) {
        erreur = messageEchecBase(e, QStringLiteral("La souscription n'a pas été enregistrée."));
    }
    if (!ecran || !ecranToujoursAffiche(ecran)) co_return;
    // The sheet closes after a failed write as well as after a successful one, which is why the
    // message goes to the screen.
    if (self) {
        _enregistrement = false;
        fermer();
    }
    if (erreur.isEmpty())
        BarreMessage::afficher(ecran, QStringLiteral("Souscription enregistrée!"), BarreMessage::vert());
    else
        BarreMessage::afficher(ecran, erreur, BarreMessage::rouge());
}

FeuillePaiementAbonnement::FeuillePaiementAbonnement(QWidget* ecran, ClientAbonne c, AppelsClients appels)
    : FeuilleBas(ecran, 0.7, QStringLiteral("feuillePaiementAbonnement")), _ecran(ecran), _c(std::move(c)), _appels(std::move(appels))
{
    QVBoxLayout* l = corpsDefilantAbo(this);
    QWidget* w = l->parentWidget();
    // Fixed notation keeps large prices readable: the default format of QString::number would turn
    // 1500000 into 1.5e+06.
    titreFeuilleAbo(l, w, QStringLiteral("Paiement Abonnement"),
                 _c.client + QStringLiteral(" - ") + _c.tel + QLatin1Char('\n') + _c.formule + QStringLiteral(" - ")
                     + QString::number(_c.prix, 'f', 2) + _c.devise + QLatin1Char('\n') + _c.frequence);
    _date = champFeuille(l, w, QStringLiteral("Date de paiement"), QStringLiteral("champDatePaiement"), true,
                         iconeCalendrier(), [this] { choisirDatePaiement(); });
    _nombre = champFeuille(l, w, QStringLiteral("Nombre de ") + _c.frequence + QStringLiteral(" payé"), QStringLiteral("champNombrePeriodes"),
                           false);
    _nombre->setInputMethodHints(Qt::ImhDigitsOnly);
    l->addSpacing(8);
    _bouton = boutonPlein(l, w, QStringLiteral("Enregistrer la souscription"), QStringLiteral("enregistrerPaiement"));
    connect(_bouton, &QPushButton::clicked, this, [this] { enregistrer(); });
    l->addStretch();
}

QCoro::Task<> FeuillePaiementAbonnement::choisirDatePaiement()
{
    QPointer<FeuillePaiementAbonnement> self(this);
    const QDate aujourdhui = Horloge::maintenant().date();
    const QString titre = QStringLiteral("Date de paiement");
    const auto d = co_await choisirDate(this, aujourdhui, premierJourCalendrier, dernierJourCalendrier, titre);
    if (self && d) _date->setText(d->toString(QStringLiteral("yyyy-MM-dd")));
}

QCoro::Task<> FeuillePaiementAbonnement::enregistrer()
{
    // One payment per press: a second press while this one runs would pay twice.
    if (_enregistrement) co_return;
    // The date is required even in strict mode, where the due date is counted from the stored one.
    if (_nombre->text().isEmpty() || _date->text().isEmpty()) {
        BarreMessage::afficher(_ecran, QStringLiteral("Veuillez saisir le montant et une date."));
        co_return;
    }
    // Checked here although the payment checks again: a refusal at this point keeps the sheet
    // open, whereas an exception from the payment closes it.
    if (const nombres::Saisie n = lireNombrePeriodes(_nombre->text()); !n) {
        BarreMessage::afficher(_ecran, n.erreur, BarreMessage::rouge());
        co_return;
    }
    QPointer<FeuillePaiementAbonnement> self(this);
    QPointer<QWidget> ecran = _ecran;
    const AppelsClients appels = _appels;
    _enregistrement = true;
    _bouton->setEnabled(false);
    QString erreur;
    try {
        const PaiementAbonnement r = enregistrerPaiementAbonnement(_c, _date->text(), _nombre->text());
        journal(QStringLiteral("✅ Paiement d'abonnement ") + r.facture + QStringLiteral(" enregistré pour ") + _c.client);
        // The invoice number and the customer are left in the preferences before the print screen
        // is created, which receives no argument.
        prefs().setString(QStringLiteral("facture"), r.facture);
        prefs().setString(QStringLiteral("client"), _c.client);
        if (appels.envoyerClient) appels.envoyerClient(_c.iu);
        if (appels.envoyerVentes) appels.envoyerVentes();
        // The reload and then the sound are awaited, so the print screen opens after both. The
        // sale is already committed by then.
        if (appels.recharger) co_await appels.recharger();
        const QString son = QStringLiteral("audio/livechat.mp3");
        co_await jouerSon(ecran, son);
    } catch (const std::exception& e) {
        erreur = messageEchecBase(e, QStringLiteral("Le paiement de l'abonnement n'a pas été enregistré."));
    }
    // The button is released on success too: the sheet is only hidden under the print screen and
    // can take another payment when it returns.
    if (self) {
        _enregistrement = false;
        _bouton->setEnabled(true);
    }
    if (!ecran || !ecranToujoursAffiche(ecran)) co_return;
    if (!erreur.isEmpty()) {
        if (self) fermer();
        BarreMessage::afficher(ecran, erreur, BarreMessage::rouge());
        co_return;
    }
    pousserSousLesFeuilles(ecran, new ImprimerScreen);
}

// With the default empty hooks the sheet still saves: each hook is tested before its call, and
// only the immediate uploads and the reload are skipped.
FeuilleSouscription* _showSouscrireClientModal(QWidget* ecran, const QString& client, const QString& tel, const QString& iu,
                                               AppelsClients appels)
{
    auto* f = new FeuilleSouscription(ecran, client, tel, iu, std::move(appels));
    f->ouvrir();
    return f;
}

// The customer is copied into the sheet, so the payment uses the price, frequency and due date
// known at opening, even if the row changes meanwhile.
FeuillePaiementAbonnement* _showSouscrireClientModalPaiement(QWidget* ecran, const ClientAbonne& c, AppelsClients appels)
{
    auto* f = new FeuillePaiementAbonnement(ecran, c, std::move(appels));
    f->ouvrir();
    return f;
}
}
