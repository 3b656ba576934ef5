/*
 * Shows the pending lines of one purchase order with their total, then asks for the supplier and
 * turns the lines into a numbered order. The constructor reads the order's keys from the
 * preferences and loads the lines, and redessiner builds the cards from them. The Enregistrer
 * button opens a bottom sheet whose fields are mirrored in text members, which supplier search and
 * selection also use. Saving runs in one database transaction; only once it has gone through are
 * the preferences updated, the sync service notified and the print screen pushed.
 */
#include "proforma/appercu_bon.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "components/navigateur.h"
#include "components/theme_provider.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "proforma/imprimer_bon.h"
#include "proforma/ui_proforma.h"
#include "proforma/proforma_service.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "stock/bon_commandes.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zolt {

namespace pf = proforma;

namespace {
// A plain number: whole as an integer, else its shortest form.
QString brut(const QVariant& v) { return pf::quantiteCourte(pf::nombre(v)); }

// The purchase-order screens open these.
[[maybe_unused]] const bool branchement = [] {
    // Runs during this unit's static initialisation; the bool exists only to give the lambda
    // something to initialise. Each call of the factory returns a new widget without a parent, so
    // the caller has to give it an owner.
    BonEntreesScreen::definirApercu([] { return new AppercuBonVentes; });
    return true;
}();
}

AppercuBonVentes::AppercuBonVentes(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AppercuBonVentes"));
    setAccessibleName(QStringLiteral("Bon des Commandes"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    auto* barre = new BarreEcran(QStringLiteral("Bon des Commandes"), this);
    barre->ajouterRetour(this);
    racine->addWidget(barre);
    _corps = new QVBoxLayout;
    _corps->setContentsMargins(12, 8, 12, 12);
    racine->addLayout(_corps, 1);
    // Comes last because it ends in redessiner, which needs _corps to be in place already.
    _initDatabaseAndData();
}

// The preference "id" holds the current num of the order's lines, not a row id. When it is empty
// the query is skipped; when the query throws, the error is only logged. Both cases leave _lignes
// empty, so the page shows "Aucun bon trouvé." rather than an error.
void AppercuBonVentes::_initDatabaseAndData()
{
    auto& p = PreferencesService::instance().init();
    _id = p.texte(QStringLiteral("id"));
    _idm = p.texte(QStringLiteral("idm"));
    _idsuc = p.texte(QStringLiteral("idsuc"));
    if (!_id.isEmpty()) {
        try {
            _lignes = bdd().rawQuery(QStringLiteral("SELECT * FROM bons_commandes WHERE num = ? AND status = '0' AND idm = ? AND id_suc = ? ORDER BY id"),
                                     {_id, _idm, _idsuc});
        } catch (const std::exception& e) {
            journal(QStringLiteral("Erreur _fetchVentes: ") + QString::fromUtf8(e.what()));
        }
    }
    redessiner();
}

// Sums pa × qte over the loaded lines, without a new query, so it matches the cards on screen.
// Lines of 2.5 × 3 and 4 × 1 give 11.5, displayed as "11.50".
double AppercuBonVentes::_calculateTotalGeneral() const
{
    double t = 0;
    for (const auto& l : _lignes) t += pf::nombre(l.value(QStringLiteral("pa"))) * pf::nombre(l.value(QStringLiteral("qte")));
    return t;
}

void AppercuBonVentes::redessiner()
{
    // The empty flag and its message go in here. Without a returned layout there is nothing to
    // fill, so neither the total nor the button that leads to saving is built.
    QVBoxLayout* v = nouveauCorps(_corps, _contenu, this, _lignes.isEmpty(), QStringLiteral("Aucun bon trouvé."), QStringLiteral("aucunBon"));
    if (!v) return;
    QVBoxLayout* lv = nullptr;
    auto* defile = listeDeCartes(_contenu, &lv);
    QWidget* liste = defile->widget();
    for (const auto& l : _lignes) {
        auto* carte = carteLigne(liste);
        auto* g = new QVBoxLayout(carte);
        auto* haut = new QHBoxLayout;
        auto* nom = new QLabel(texteOuVide(l.value(QStringLiteral("produit"))), carte);
        nom->setStyleSheet(QStringLiteral("font-weight:bold;"));
        // Ignored makes the layout disregard the label's own width, so a long product name is cut
        // short instead of widening the card and pushing the quantity out.
        nom->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        haut->addWidget(nom, 1);
        haut->addWidget(new QLabel(QStringLiteral("Qté : ") + brut(l.value(QStringLiteral("qte"))), carte));
        g->addLayout(haut);
        auto* bas = new QHBoxLayout;
        bas->addWidget(new QLabel(QStringLiteral("Prix : ") + brut(l.value(QStringLiteral("pa"))), carte));
        bas->addStretch();
        bas->addWidget(new QLabel(QStringLiteral("Total : ") +
                                      pf::quantiteCourte(pf::nombre(l.value(QStringLiteral("pa"))) * pf::nombre(l.value(QStringLiteral("qte")))),
                                  carte));
        g->addLayout(bas);
        lv->addWidget(carte);
    }
    lv->addStretch();
    v->addWidget(defile, 1);
    auto* total = new QLabel(QStringLiteral("Total général: ") + QString::number(_calculateTotalGeneral(), 'f', 2), _contenu);
    total->setObjectName(QStringLiteral("totalGeneral"));
    total->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    v->addWidget(total);
    auto* b = bouton(QStringLiteral("Enregistrer"), _contenu, QStringLiteral("ouvrirValidation"));
    b->setMinimumHeight(44);
    b->setStyleSheet(styleBoutonPrincipal());
    connect(b, &QPushButton::clicked, this, [this] { _showModal(); });
    v->addWidget(b);
}

// Builds the supplier sheet and opens it. The widgets belong to the sheet, while the typed texts
// live in this screen's members, so a sheet opened again starts with what was entered before.
FeuilleBas* AppercuBonVentes::_showModal()
{
    auto* f = new FeuilleBas(this, 0.75, QStringLiteral("feuilleFournisseur"));
    _feuille = f;
    lierFeuille(this, f);
    auto* contenu = new QWidget(f->panneau());
    auto* v = new QVBoxLayout(contenu);
    v->setContentsMargins(20, 16, 20, 16);
    // Adds a label and its field to the end of the layout, so the order of the calls is the order
    // on screen. That is why the suggestion list is created between the name and the telephone.
    const auto champ = [&](const QString& libelle, const QString& nom, const QString& texte) {
        auto* e = new QLineEdit(texte, contenu);
        e->setObjectName(nom);
        e->setAccessibleName(libelle);
        auto* l = new QLabel(libelle, contenu);
        l->setBuddy(e);
        v->addWidget(l);
        v->addWidget(e);
        return e;
    };
    _nom = champ(QStringLiteral("Nom du Fournisseur"), QStringLiteral("champFournisseur"), _nomTexte);
    auto* suggestions = new QListWidget(contenu);
    suggestions->setObjectName(QStringLiteral("suggestions"));
    suggestions->setAccessibleName(QStringLiteral("Fournisseurs"));
    suggestions->setFixedHeight(200);
    // Stays hidden until majSuggestions has at least one supplier to show.
    suggestions->hide();
    _listeSuggestions = suggestions;
    v->addWidget(suggestions);
    _tel = champ(QStringLiteral("Téléphone"), QStringLiteral("champTelephone"), _telTexte);
    _tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _email = champ(QStringLiteral("Email"), QStringLiteral("champEmail"), _emailTexte);
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    auto* enregistrer = bouton(QStringLiteral("Enregistrer"), contenu, QStringLiteral("enregistrer"));
    enregistrer->setMinimumHeight(44);
    enregistrer->setStyleSheet(styleBoutonPrincipal());
    _enregistrer = enregistrer;
    v->addSpacing(8);
    v->addWidget(enregistrer);
    v->addStretch();
    auto* defile = new QScrollArea(f->panneau());
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    defile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defile->setWidget(contenu);
    (new QVBoxLayout(f->panneau()))->addWidget(defile);
    // The name is kept from every change (typed, chosen, or set by an assistive tool); only typing
    // searches the suppliers.
    connect(_nom, &QLineEdit::textChanged, this, [this](const QString& t) { _nomTexte = t; });
    connect(_nom, &QLineEdit::textEdited, this, [this](const QString& t) { searchClients(t); });
    connect(_tel, &QLineEdit::textChanged, this, [this](const QString& t) { _telTexte = t; });
    connect(_email, &QLineEdit::textChanged, this, [this](const QString& t) { _emailTexte = t; });
    connect(suggestions, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { selectClient(it->data(Qt::UserRole).toMap()); });
    // Reads the mirrored texts rather than the fields, and trims them only here, so spaces typed
    // along the way stay visible in the form.
    connect(enregistrer, &QPushButton::clicked, this, [this] { _handleSave(_nomTexte.trimmed(), _telTexte.trimmed(), _emailTexte.trimmed()); });
    f->ouvrir();
    _nom->setFocus();
    return f;
}

void AppercuBonVentes::majSuggestions()
{
    if (!_listeSuggestions) return;
    _listeSuggestions->clear();
    for (const auto& c : _suggestions) {
        auto* it = new QListWidgetItem(texteOuVide(c.value(QStringLiteral("nom"))) + QLatin1Char('\n') + texteOuVide(c.value(QStringLiteral("tel"))),
                                       _listeSuggestions);
        // The whole supplier row travels with the item, so a click can fill the three fields
        // without another query.
        it->setData(Qt::UserRole, c);
    }
    _listeSuggestions->setVisible(!_suggestions.isEmpty());
}

// Finds the suppliers whose name contains the text, within the current idm and id_suc. An emptied
// field gives the pattern "%%", which lists every named supplier of that scope. If the query
// fails, the previous suggestions stay as they are.
void AppercuBonVentes::searchClients(const QString& texte)
{
    QString motif = texte;
    // Makes typed wildcards literal: "5%_a" becomes "5\%\_a". The backslash must be doubled first,
    // otherwise the ones added before % and _ would be doubled too and stop escaping them.
    motif.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('%'), QStringLiteral("\\%")).replace(QLatin1Char('_'), QStringLiteral("\\_"));
    try {
        _suggestions = bdd().rawQuery(QStringLiteral("SELECT * FROM fournisseurs WHERE nom LIKE ? ESCAPE '\\' AND idm = ? AND id_suc = ? ORDER BY id"),
                                      {QLatin1Char('%') + motif + QLatin1Char('%'), _idm, _idsuc});
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur searchClients: ") + QString::fromUtf8(e.what()));
        return;
    }
    majSuggestions();
}

void AppercuBonVentes::selectClient(const QVariantMap& f)
{
    _nomTexte = texteOuVide(f.value(QStringLiteral("nom")));
    _telTexte = texteOuVide(f.value(QStringLiteral("tel")));
    _emailTexte = texteOuVide(f.value(QStringLiteral("email")));
    // setText emits textChanged but not textEdited, so filling the fields refreshes the mirrored
    // texts without starting a new search that would reopen the list.
    if (_nom) _nom->setText(_nomTexte);
    if (_tel) _tel->setText(_telTexte);
    if (_email) _email->setText(_emailTexte);
    _suggestions.clear();
    majSuggestions();
}

// Builds an order number from the date and time, moving one second ahead until no line of this idm
// uses it. If 20240131235959 is taken, the next try is 20240201000000, because the step is made on
// the date and not on the digits.
QString AppercuBonVentes::numeroLibre(const QString& idm, QDateTime instant)
{
    for (;;) {
        const QString n = instant.toString(QStringLiteral("yyyyMMddHHmmss"));
        if (bdd().rawQuery(QStringLiteral("SELECT 1 FROM bons_commandes WHERE num = ? AND idm = ? LIMIT 1"), {n, idm}).isEmpty()) return n;
        instant = instant.addSecs(1);
    }
}

void AppercuBonVentes::_handleSave(const QString& nom, const QString& tel, const QString& email)
{
    // Ignores a second request while a save is running; the disabled button shows the same state
    // to the user.
    if (_enregistrement) return;
    _enregistrement = true;
    if (_enregistrer) _enregistrer->setEnabled(false);
    auto& prefs = PreferencesService::instance().init();
    const bool aId = prefs.contient(QStringLiteral("id")) && !prefs.texte(QStringLiteral("id")).isEmpty();
    const QString id = prefs.texte(QStringLiteral("id"));
    const QString idm = prefs.texte(QStringLiteral("idm")), idsuc = prefs.texte(QStringLiteral("idsuc"));
    // Declared outside the transaction because the lambda fills them and the steps after it use
    // them.
    QString avis, numero;
    bool ok = false, fournisseurAjoute = false;
    try {
        bdd().transaction([&](Transaction& t) {
            numero = numeroLibre(idm, Horloge::maintenant());
            // An empty telephone matches no supplier.
            const bool telConnu = !tel.isEmpty() &&
                                  t.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM fournisseurs WHERE tel = ?"), {tel}).value(0).value(QStringLiteral("n")).toInt() > 0;
            const bool nomConnu = t.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM fournisseurs WHERE nom = ?"), {nom}).value(0).value(QStringLiteral("n")).toInt() > 0;
            // The telephone is tested first, so when both are known only its message is kept. A
            // known supplier is not inserted again, but this does not stop the save: the order
            // still receives the typed name, and the notice appears afterwards.
            if (telConnu) {
                avis = QStringLiteral("Ce numéro de téléphone est déjà enregistré.");
            } else if (nomConnu) {
                avis = QStringLiteral("Ce nom de fournisseur est déjà enregistré.");
            } else {
                t.insert(QStringLiteral("fournisseurs"), {{"nom", nom}, {"tel", tel}, {"email", email}, {"adresse", QString()}, {"idm", idm},
                                                          {"id_suc", idsuc}, {"iu", pf::nouvelleCle()}, {"etat", QStringLiteral("no")}},
                         Conflit::Remplacer);
                fournisseurAjoute = true;
            }
            if (!aId) {
                journal(QStringLiteral("⚠️ Identifiant utilisateur invalide ou absent des préférences"));
                return;
            }
            // Only the lines the preview shows become the order.
            t.execute(QStringLiteral("UPDATE bons_commandes SET fournisseur = ?, num = ?, etat = 'no' WHERE num = ? AND status = '0' AND idm = ? AND id_suc = ?"),
                      {nom, numero, id, idm, idsuc});
        });
        ok = true;
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le bon de commande n'a pas été enregistré.")), BarreMessage::rouge());
    }
    // Released before the result is examined, so the user can try again after a failure with the
    // sheet and its texts still there.
    _enregistrement = false;
    if (_enregistrer) _enregistrer->setEnabled(true);
    if (!ok) return;
    prefs.setString(QStringLiteral("facture"), numero);
    prefs.setString(QStringLiteral("fournisseur"), nom);
    // Notified only after the transaction has returned without throwing, and for the suppliers
    // only when a row was really inserted.
    if (fournisseurAjoute) AutoSyncService::instance().notifyWrite(QStringLiteral("fournisseurs"));
    AutoSyncService::instance().notifyWrite(std::nullopt);
    if (!avis.isEmpty()) BarreMessage::afficher(this, avis, BarreMessage::orange(), 4000);
    pousserSurFeuille(this, _feuille, new ImprimerBonScreen);
}
}
