/*
 * Shows the open lines of a pro-forma with their total, then collects the customer, number and
 * currency in a bottom sheet and records the pro-forma. The constructor draws the empty screen and
 * starts the load, which fills _lignes and redraws; the button at the foot opens the sheet, and
 * its save button ends in _handleSave. The scope read into _p at load time decides whether
 * loading, searching and saving go to the web service or to the local database. Typed texts are
 * held by the screen and not by the sheet, whose widgets are reached through guarded pointers.
 * Code that resumes after a wait checks that the screen still exists before touching it.
 */
#include "proforma/appercu_proforma.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/theme_provider.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "proforma/imprimer_proforma.h"
#include "proforma/ui_proforma.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/texte_valeur.h"
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace pf = proforma;

namespace {
// The first text is the code handed to _handleSave, the second the label shown in the list. The
// combo box selects the first item it receives, so the order here also sets the default currency.
const QList<QPair<QString, QString>> devises = {{QStringLiteral("FC"), QStringLiteral("Francs Congolais (FC)")},
                                                {QStringLiteral("USD"), QStringLiteral("Dollars américains (USD)")},
                                                {QStringLiteral("EURO"), QStringLiteral("Euros (EURO)")},
                                                {QStringLiteral("FCFA"), QStringLiteral("Francs CFA (FCFA)")}};

// The number is the current time down to the second: a call at 14:05:09 ends in 140509. Two calls
// within the same second give the same number, so a number can already be taken when it is saved.
QString numeroParDefaut() { return Horloge::maintenant().toString(QStringLiteral("yyMMddHHmmss")); }

// A plain number as a row holds it: a real keeps its decimal part (2.0).
QString nombreBrut(const QVariant& v)
{
    // Text is shown exactly as the row holds it and whole numbers keep no decimals, so an integer
    // 2 gives "2". Only the remaining types go through the real-number format.
    if (v.typeId() == QMetaType::QString) return v.toString();
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) return v.toString();
    return pf::reelCourt(pf::nombre(v));
}

// open() shows the box and returns at once, so the calling coroutine runs on to its end without a
// nested event loop. Nobody keeps the pointer: the box deletes itself when closed.
void dialogue(QWidget* parent, const QString& titre, const QString& texte, const QString& nom)
{
    auto* b = new QMessageBox(QMessageBox::Warning, titre, texte, QMessageBox::NoButton, parent);
    b->setObjectName(nom);
    b->setAttribute(Qt::WA_DeleteOnClose);
    b->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole)->setObjectName(QStringLiteral("ok"));
    b->open();
}
}

AppercuProformaVentes::AppercuProformaVentes(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AppercuProformaVentes"));
    setAccessibleName(QStringLiteral("Facture"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    auto* barre = new BarreEcran(QStringLiteral("Facture"), this);
    barre->ajouterRetour(this);
    racine->addWidget(barre);
    _corps = new QVBoxLayout;
    _corps->setContentsMargins(12, 8, 12, 12);
    racine->addLayout(_corps, 1);
    // Drawn once before loading, so the screen shows its empty message while the lines are on
    // their way. It stays that way if there is no current pro-forma or if the load fails.
    redessiner();
    // The returned task is dropped on purpose of the flow: the coroutine starts at once and
    // carries on by itself after the constructor has returned.
    _initDatabaseAndData();
}

QCoro::Task<> AppercuProformaVentes::_initDatabaseAndData()
{
    // Taken before the first wait, since the screen can be destroyed while the answer is pending.
    // After that, moi is the only way to tell whether this may still be used.
    QPointer<AppercuProformaVentes> moi(this);
    // The search and the save reuse this copy, so they act on the same scope as the lines on
    // screen.
    _p = pf::Portee::courante();
    if (_p.id.isEmpty()) co_return;
    QList<QVariantMap> lignes;
    try {
        if (_p.enLigne) {
            const QString action = QStringLiteral("get_proforma_list");
            const ChampsFormulaire champs = champsDe("idm", _p.idm, "id_suc", _p.idsuc, "facture", _p.id);
            const QJsonObject o = co_await pf::appelerApi(action, champs);
            // An answer whose "data" is absent or not an array yields an empty array, so the list
            // stays empty and no error is raised.
            for (const auto& v : o.value(QStringLiteral("data")).toArray()) lignes << v.toObject().toVariantMap();
        } else {
            co_await bdd().init();
            lignes = pf::local::lignesOuvertes(_p);
        }
    } catch (const std::exception& e) {
        // A failed load is only logged. _lignes keeps its former content and nothing is redrawn.
        journal(QStringLiteral("Erreur _fetchVentes: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    // moi must be tested first: the second check uses this, which is valid only if the screen
    // still exists.
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    _lignes = lignes;
    redessiner();
}

// Discount and tax are amounts for the whole line, not per unit and not percentages. A price of
// 10, a quantity of 3, a discount of 5 and a tax of 4 add 10 * 3 - 5 + 4 = 29. An empty list gives
// 0.
double AppercuProformaVentes::_calculateTotalGeneral() const
{
    double t = 0;
    for (const auto& l : _lignes)
        t += pf::nombre(l.value(QStringLiteral("pv"))) * pf::nombre(l.value(QStringLiteral("qte"))) - pf::nombre(l.value(QStringLiteral("remise"))) +
             pf::nombre(l.value(QStringLiteral("tva")));
    return t;
}

// Rebuilds the whole body from _lignes, so it must be called after each change to that list. When
// nouveauCorps returns null the method stops there: no cards, no total, and no button to open the
// sheet.
void AppercuProformaVentes::redessiner()
{
    QVBoxLayout* v = nouveauCorps(_corps, _contenu, this, _lignes.isEmpty(), QStringLiteral("Aucune vente trouvée."), QStringLiteral("aucuneVente"));
    if (!v) return;
    QVBoxLayout* lv = nullptr;
    auto* defile = listeDeCartes(_contenu, &lv);
    defile->setObjectName(QStringLiteral("lignes"));
    QWidget* liste = defile->widget();
    for (const auto& l : _lignes) {
        auto* carte = carteLigne(liste);
        auto* g = new QVBoxLayout(carte);
        const QString nom = texteOuVide(l.value(QStringLiteral("produit")));
        const double pv = pf::nombre(l.value(QStringLiteral("pv"))), q = pf::nombre(l.value(QStringLiteral("qte")));
        const double remise = pf::nombre(l.value(QStringLiteral("remise"))), tva = pf::nombre(l.value(QStringLiteral("tva")));
        auto* haut = new QHBoxLayout;
        auto* n = new QLabel(nom.isEmpty() ? QStringLiteral("Sans nom") : nom, carte);
        n->setStyleSheet(QStringLiteral("font-weight:bold;"));
        n->setMinimumWidth(40);
        // With the Ignored policy a long product name does not widen the card; it takes the room
        // the quantity leaves, and the minimum width keeps a part of it visible.
        n->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        haut->addWidget(n, 1);
        haut->addWidget(new QLabel(QStringLiteral("Quantité: ") + nombreBrut(l.value(QStringLiteral("qte"))), carte));
        g->addLayout(haut);
        auto* milieu = new QHBoxLayout;
        milieu->addWidget(new QLabel(QStringLiteral("Prix: ") + montant(pv), carte));
        milieu->addStretch();
        milieu->addWidget(new QLabel(QStringLiteral("Remise: ") + montant(remise), carte));
        g->addLayout(milieu);
        auto* bas = new QHBoxLayout;
        bas->addWidget(new QLabel(QStringLiteral("TVA: ") + montant(tva), carte));
        bas->addStretch();
        // Same formula as one term of _calculateTotalGeneral. Change both together, or the cards
        // will no longer add up to the total below them.
        auto* total = new QLabel(QStringLiteral("Total: ") + montant(pv * q + tva - remise), carte);
        total->setStyleSheet(QStringLiteral("font-weight:bold;"));
        bas->addWidget(total);
        g->addLayout(bas);
        carte->setAccessibleName(n->text());
        lv->addWidget(carte);
    }
    // Takes up the spare height, so that a few cards stay at the top instead of spreading out.
    lv->addStretch();
    v->addWidget(defile, 1);
    auto* pied = new QHBoxLayout;
    pied->addWidget(new QLabel(QStringLiteral("Total Général:"), _contenu));
    pied->addStretch();
    // Amounts are rounded only for display. Three lines of 0.334 show 0.33 each, while the total
    // shows 1.00 because it adds the unrounded values.
    auto* total = new QLabel(montant(_calculateTotalGeneral()), _contenu);
    total->setObjectName(QStringLiteral("totalGeneral"));
    total->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    pied->addWidget(total);
    v->addLayout(pied);
    auto* terminer = bouton(QStringLiteral("Terminer"), _contenu, QStringLiteral("terminer"));
    terminer->setMinimumHeight(44);
    terminer->setStyleSheet(styleBoutonPrincipal());
    connect(terminer, &QPushButton::clicked, this, [this] { _showModal(); });
    v->addWidget(terminer);
}

// Builds a new sheet at each call and points the guarded members at its widgets. Name, phone and
// detail start from the texts kept by the screen, so they survive closing and reopening; the
// number and the currency start afresh.
FeuilleBas* AppercuProformaVentes::_showModal()
{
    auto* f = new FeuilleBas(this, 0.85, QStringLiteral("feuilleValidation"));
    _feuille = f;
    lierFeuille(this, f);
    auto* defile = new QScrollArea(f->panneau());
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    defile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* contenu = new QWidget(defile);
    auto* v = new QVBoxLayout(contenu);
    v->setContentsMargins(20, 16, 20, 16);
    // Adds label and field to the layout in that order, so the order of the calls is the order on
    // the sheet. The label's text also becomes the field's accessible name.
    const auto libelle = [&](const QString& t, QWidget* champ) {
        auto* l = new QLabel(t, contenu);
        l->setBuddy(champ);
        champ->setAccessibleName(t);
        v->addWidget(l);
        v->addWidget(champ);
    };
    auto* nom = new QLineEdit(_nomTexte, contenu);
    nom->setObjectName(QStringLiteral("champClient"));
    _nom = nom;
    libelle(QStringLiteral("Nom du client"), nom);
    auto* suggestions = new QListWidget(contenu);
    suggestions->setObjectName(QStringLiteral("suggestions"));
    suggestions->setAccessibleName(QStringLiteral("Clients"));
    suggestions->setFixedHeight(200);
    suggestions->hide();
    _listeSuggestions = suggestions;
    v->addWidget(suggestions);
    auto* tel = new QLineEdit(_telTexte, contenu);
    tel->setObjectName(QStringLiteral("champTelephone"));
    tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    libelle(QStringLiteral("Téléphone"), tel);
    auto* detail = new QPlainTextEdit(_detailTexte, contenu);
    detail->setObjectName(QStringLiteral("champDetail"));
    // Three text lines in the field's own font plus 12 pixels, so the height follows the font
    // size.
    detail->setFixedHeight(QFontMetrics(detail->font()).lineSpacing() * 3 + 12);
    libelle(QStringLiteral("Détail Supplémentaire"), detail);
    auto* ligneNumero = new QHBoxLayout;
    auto* numero = new QLineEdit(numeroParDefaut(), contenu);
    numero->setObjectName(QStringLiteral("champNumero"));
    numero->setAccessibleName(QStringLiteral("Numéro de facture"));
    // Labelled by hand because libelle would put the field straight into the column, while this
    // one shares its row with the refresh button.
    auto* lNumero = new QLabel(QStringLiteral("Numéro de facture"), contenu);
    lNumero->setBuddy(numero);
    v->addWidget(lNumero);
    ligneNumero->addWidget(numero, 1);
    auto* refaire = new QToolButton(contenu);
    refaire->setObjectName(QStringLiteral("nouveauNumero"));
    refaire->setAccessibleName(QStringLiteral("Nouveau numéro"));
    refaire->setToolTip(QStringLiteral("Nouveau numéro"));
    poserIcone(refaire, QStringLiteral("refresh"));
    ligneNumero->addWidget(refaire);
    v->addLayout(ligneNumero);
    auto* devise = new QComboBox(contenu);
    devise->setObjectName(QStringLiteral("champDevise"));
    for (const auto& d : devises) devise->addItem(d.second, d.first);
    libelle(QStringLiteral("Devise"), devise);
    auto* enregistrer = bouton(QStringLiteral("Enregistrer"), contenu, QStringLiteral("enregistrer"));
    enregistrer->setMinimumHeight(44);
    enregistrer->setStyleSheet(styleBoutonPrincipal());
    _enregistrer = enregistrer;
    v->addSpacing(8);
    v->addWidget(enregistrer);
    v->addStretch();
    defile->setWidget(contenu);
    (new QVBoxLayout(f->panneau()))->addWidget(defile);

    // The name is kept from every change (typed, chosen, or set by an assistive tool); only typing
    // searches the customers.
    connect(nom, &QLineEdit::textChanged, this, [this](const QString& t) { _nomTexte = t; });
    // setText emits textChanged but not textEdited. The name written by selectClient is therefore
    // kept without starting a search that would bring the list back.
    connect(nom, &QLineEdit::textEdited, this, [this](const QString& t) { searchClients(t); });
    connect(tel, &QLineEdit::textChanged, this, [this](const QString& t) { _telTexte = t; });
    // This signal carries no text, so it is read from the field.
    connect(detail, &QPlainTextEdit::textChanged, this, [this, detail] { _detailTexte = detail->toPlainText(); });
    // The field is the context object, so the connection ends with it.
    connect(refaire, &QToolButton::clicked, numero, [numero] { numero->setText(numeroParDefaut()); });
    connect(suggestions, &QListWidget::itemClicked, this, [this, tel, detail](QListWidgetItem* it) {
        // toMap() gives a separate map, which matters because selectClient clears the list and so
        // deletes this item. Do not use it after this call.
        selectClient(it->data(Qt::UserRole).toMap());
        // selectClient writes only the name into its field, as the screen keeps no pointer to
        // these two. They are refreshed here from the texts it has just set.
        tel->setText(_telTexte);
        detail->setPlainText(_detailTexte);
    });
    // The texts are trimmed here, and the currency is passed as its code, not as the label shown.
    connect(enregistrer, &QPushButton::clicked, this, [this, numero, devise] {
        _handleSave(_nomTexte.trimmed(), _telTexte.trimmed(), _detailTexte.trimmed(), numero->text().trimmed(), devise->currentData().toString());
    });
    f->ouvrir();
    nom->setFocus();
    return f;
}

void AppercuProformaVentes::majSuggestions()
{
    // The pointer is null once the sheet is deleted, so a late answer only updates _suggestions.
    if (!_listeSuggestions) return;
    _listeSuggestions->clear();
    for (const auto& c : _suggestions) {
        // Giving the list as parent appends the item and lets the list own it. The text is two
        // lines, name then phone.
        auto* it = new QListWidgetItem(texteOuVide(c.value(QStringLiteral("client"))) + QLatin1Char('\n') + texteOuVide(c.value(QStringLiteral("tel"))),
                                       _listeSuggestions);
        // The whole row travels with the item, so a click needs no lookup by position.
        it->setData(Qt::UserRole, c);
    }
    _listeSuggestions->setVisible(!_suggestions.isEmpty());
}

// The text is taken by value because the coroutine can outlive the caller's string.
QCoro::Task<> AppercuProformaVentes::searchClients(QString texte)
{
    QPointer<AppercuProformaVentes> moi(this);
    // Typing "a" then "ab" gives ranks 1 and 2. If the answer to "a" comes last, its rank 1 no
    // longer equals _recherche and it is ignored.
    const quint64 rang = ++_recherche;
    try {
        QList<QVariantMap> r;
        if (_p.enLigne) {
            const QString action = QStringLiteral("search_clients");
            const ChampsFormulaire champs = champsDe("idm", _p.idm, "id_suc", _p.idsuc, "query", texte);
            const QJsonObject o = co_await pf::appelerApi(action, champs);
            for (const auto& v : o.value(QStringLiteral("data")).toArray()) r << v.toObject().toVariantMap();
        } else {
            // Nothing is awaited on this path, so the list is updated before the call returns.
            r = pf::local::rechercherClients(_p, texte);
        }
        // A search overtaken by a later keystroke is dropped.
        if (!moi || rang != _recherche) co_return;
        _suggestions = r;
        majSuggestions();
    } catch (const std::exception& e) {
        // The suggestions already on screen stay after a failed search.
        journal(QStringLiteral("Erreur searchClients: ") + QString::fromUtf8(e.what()));
    }
}

void AppercuProformaVentes::selectClient(const QVariantMap& c)
{
    // Counts as a newer search, so an answer still on its way cannot reopen the list after the
    // choice.
    ++_recherche;
    _nomTexte = texteOuVide(c.value(QStringLiteral("client")));
    _telTexte = texteOuVide(c.value(QStringLiteral("tel")));
    // The customer's address fills the detail field and replaces what was typed there, even when
    // the address is empty.
    _detailTexte = texteOuVide(c.value(QStringLiteral("adresse")));
    if (_nom) _nom->setText(_nomTexte);
    _suggestions.clear();
    majSuggestions();
}

// Each attempt ends in one outcome: recorded, number taken, database failure or other error. It is
// kept in local variables, and messages are shown only after the screen has been checked and
// unlocked.
QCoro::Task<> AppercuProformaVentes::_handleSave(QString client, QString tel, QString detail, QString facture, QString devise)
{
    // Drops a second call made while the first still waits for the service, so one order is not
    // sent twice.
    if (_enregistrement) co_return;
    QPointer<AppercuProformaVentes> moi(this);
    _enregistrement = true;
    if (_enregistrer) _enregistrer->setEnabled(false);
    bool fait = false;
    QString erreur, echecBase;
    bool pris = false;
    try {
        if (_p.enLigne) {
            const QString action = QStringLiteral("validate_proforma");
            const ChampsFormulaire champs =
                champsDe("idm", _p.idm, "id_suc", _p.idsuc, "client", client, "tel", tel, "detail", detail, "facture", facture, "devise", devise);
            co_await pf::appelerApi(action, champs);
            fait = true;
        } else if (pf::local::numeroPris(_p, facture)) {
            // Nothing has been written at this point and the sheet stays open, so the user can ask
            // for another number and save again.
            pris = true;
        } else {
            pf::local::valider(_p, client, tel, detail, facture, devise);
            fait = true;
        }
    } catch (const SqliteErreur& e) {
        echecBase = messageEchecBase(e, QStringLiteral("La proforma n'a pas été enregistrée."));
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
        journal(QStringLiteral("Erreur _handleSave: ") + erreur);
    }
    // The hand-over to the print screen is written only once the pro-forma is recorded.
    if (fait) pf::ecrireRemise(facture, client, tel, detail, devise);
    // The hand-over above uses only locals, so it is written even if the screen closed during the
    // wait. Everything below needs the screen.
    if (!moi) co_return;
    _enregistrement = false;
    // Tested again because the sheet may have been closed while the call was pending.
    if (_enregistrer) _enregistrer->setEnabled(true);
    // The lock is released before this exit; otherwise a screen hidden at this moment could not
    // save when shown again.
    if (!ecranToujoursAffiche(this)) co_return;
    const QString existe = QStringLiteral("Ce numéro de facture existe déjà. Veuillez en générer un nouveau.");
    if (pris) {
        dialogue(this, QStringLiteral("Numéro existant"), existe, QStringLiteral("dialogueNumeroExistant"));
    } else if (!echecBase.isEmpty()) {
        dialogue(this, QStringLiteral("Enregistrement impossible"), echecBase, QStringLiteral("dialogueEnregistrement"));
    } else if (!erreur.isEmpty()) {
        // A service error containing "existe déjà" is replaced by the text used for a number taken
        // locally, so both modes tell the user the same thing.
        dialogue(this, QStringLiteral("Enregistrement impossible"),
                 erreur.contains(QStringLiteral("existe déjà")) ? existe : QStringLiteral("Erreur : ") + erreur, QStringLiteral("dialogueEnregistrement"));
    } else if (fait) {
        // The print screen is created only here, after the hand-over has been written.
        pousserSurFeuille(this, _feuille, new ImprimerProformaScreen);
    }
}
}
