/*
 * Shows the inventory sessions as cards, filters them as the user types, and leads each one to its
 * next step: counting while it is open, a PDF report once it is validated. _charger() fills the
 * session list and the branch names, then afficher() rebuilds the cards from that memory, which is
 * also what a change in the search field does. A card, the bottom button and a session just
 * created all go through ouvrir(), which picks the step from the session's state. Creating a
 * session and exporting a report share one busy flag, set through setOccupe(), so neither starts
 * while the other runs. The database calls are coroutines that may outlive the screen, so each one
 * checks a QPointer to the screen after waiting, before it touches any member.
 */
#include "inventaire/inventaire_screen.h"
#include "components/barre_message.h"
#include "components/registre_ecrans.h"
#include "components/bouton_outil.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/theme_provider.h"
#include "impression/options_rapport.h"
#include "impression/ui_impression.h"
#include "inventaire/inventaire_comptage_screen.h"
#include "inventaire/stock_lots_screen.h"
#include "plateforme/horloge.h"
#include "services/echec_base.h"
#include "services/pdf/rapport_a4.h"
#include "services/preferences_service.h"
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

namespace {
// Text of a database value, empty for NULL. A key absent from the row gives the same result, since
// QVariantMap::value() then returns an invalid QVariant, which counts as null.
QString texteSession(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

using Etat = InventaireService::EtatSession;

Etat etatDe(const QVariantMap& s) { return InventaireService::etatDe(s); }

const QColor orangeSession(0xef, 0x6c, 0x00);
const QColor bleuSession(0x15, 0x65, 0xc0);
const QColor vertSession(0x2e, 0x7d, 0x32);

// The screen pointer is passed on unchecked, so callers test their QPointer before calling.
void afficherEchec(QWidget* ecran, const QString& prefixe, const std::exception& e)
{
    BarreMessage::afficher(ecran, messageEchecBase(e, prefixe), BarreMessage::rouge());
}
}

InventaireScreen::InventaireScreen(QWidget* parent)
    : EcranModule(QStringLiteral("InventaireScreen"), QStringLiteral("Inventaires"), parent), _modele(new QStandardItemModel(this))
{
    auto* actualiser = boutonOutil(this, QStringLiteral("actualiser"), QStringLiteral("Actualiser"), QStringLiteral("refresh"));
    poserIcone(actualiser, QStringLiteral("refresh"), Qt::white);
    connect(actualiser, &QToolButton::clicked, this, [this] { _charger(); });
    ajouterAction(actualiser);
    ajouterAction(new Logo(28));

    QVBoxLayout* c = corps();
    // Takes the first item out of the body layout so that the search field becomes the first row.
    // takeAt() hands over ownership of the item, hence the delete; a widget held by that item
    // would not be deleted with it.
    delete c->takeAt(0);
    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("recherche"));
    _recherche->setAccessibleName(QStringLiteral("Rechercher"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher (date, succursale, note, agent...)"));
    effacementNomme(_recherche, QStringLiteral("Effacer la recherche"));
    actionChamp(_recherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    // Filtering works on the sessions already loaded, so each keystroke rebuilds the cards without
    // querying the database.
    connect(_recherche, &QLineEdit::textChanged, this, [this] { afficher(); });
    c->addWidget(_recherche);
    c->addSpacing(8);

    _pages = carte::pages(_modele, QStringLiteral("listeSessions"), QStringLiteral("Inventaires"), QStringLiteral("inventory"),
                          QString(), this);
    c->addWidget(_pages.pile, 1);
    // The session row is stored in the card's item under carte::Donnees, so no lookup by code or
    // row number is needed, and a filtered list still opens the right session.
    connect(_pages.liste, &QListView::activated, this,
            [this](const QModelIndex& i) { ouvrir(i.data(carte::Donnees).toMap()); });

    auto* bas = new QHBoxLayout;
    _rapport = bouton(QStringLiteral("Rapport PDF"), this, QStringLiteral("rapportPdf"));
    poserIcone(_rapport, QStringLiteral("picture_as_pdf"));
    _rapport->setEnabled(false);
    // Same path as activating the card: ouvrir() decides between counting and reporting, whatever
    // the button's label says at that moment.
    connect(_rapport, &QPushButton::clicked, this, [this] {
        const QModelIndex i = _pages.liste->currentIndex();
        if (i.isValid()) ouvrir(i.data(carte::Donnees).toMap());
    });
    // The button follows the current card: "Compter" for an open session, "Rapport PDF" otherwise.
    // With no current card the state falls back to Validee, which only serves to choose the label,
    // since the button is then disabled.
    connect(_pages.liste->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        const Etat e = i.isValid() ? etatDe(i.data(carte::Donnees).toMap()) : Etat::Validee;
        _rapport->setText(e == Etat::EnCours ? QStringLiteral("Compter") : QStringLiteral("Rapport PDF"));
        _rapport->setAccessibleName(_rapport->text());
        // A session under validation is neither counted nor reported until it ends.
        _rapport->setEnabled(i.isValid() && !_occupe && e != Etat::EnValidation);
    });
    bas->addWidget(_rapport);
    bas->addStretch();
    _nouveau = bouton(QStringLiteral("Nouvel inventaire"), this, QStringLiteral("nouvelInventaire"));
    poserIcone(_nouveau, QStringLiteral("add"), Qt::white);
    _nouveau->setStyleSheet(styleBoutonPrincipal() + QStringLiteral("QPushButton{padding:10px 18px;border-radius:20px;}"));
    connect(_nouveau, &QPushButton::clicked, this, [this] { _nouvelInventaire(); });
    bas->addWidget(_nouveau);
    c->addSpacing(8);
    c->addLayout(bas);

    // The loading page is shown at once, while the load itself waits for the event loop and so
    // runs after the constructor has returned.
    _pages.montrerChargement();
    // A validation that starts or ends changes what its session's card offers.
    connect(&SuiviValidations::instance(), &SuiviValidations::change, this, [this] { _charger(); });
    QTimer::singleShot(0, this, [this] { _charger(); });
}

// Whole numbers are written without decimals, others with two: 12 gives "12", 12.5 gives "12.50".
QString InventaireScreen::_fmt(double v)
{
    return v == std::floor(v) ? QString::number(v, 'f', 0) : QString::number(v, 'f', 2);
}

// Name of the session's branch, or its id when the name is unknown, which covers the time before
// the branches are loaded and a failed load of them.
QString InventaireScreen::nomSuccursale(const QVariantMap& s) const
{
    const QString id = texteSession(s.value("id_suc"));
    return _succursales.value(id, id);
}

// Marks a long operation as started or ended. The report button is worked out again from the
// current card instead of simply being switched back on, because the selection may have changed
// meanwhile. The condition has to agree with the one in the currentChanged handler of the
// constructor.
void InventaireScreen::setOccupe(bool b)
{
    _occupe = b;
    _nouveau->setEnabled(!b);
    const QModelIndex i = _pages.liste->currentIndex();
    _rapport->setEnabled(!b && i.isValid() && etatDe(i.data(carte::Donnees).toMap()) != Etat::EnValidation);
}

// Loads the sessions, then the branch names, and redraws. The two reads fail separately: without
// the branches the sessions are still shown, and without the sessions the error is displayed and
// the list held from the previous load is drawn again.
QCoro::Task<> InventaireScreen::_charger()
{
    QPointer<InventaireScreen> moi(this);
    // The screen may close while a call waits: the call keeps a service of its own.
    InventaireService service = _service;
    // While this is set, afficher() does nothing, so typing in the search field cannot replace the
    // loading page with old cards.
    _chargement = true;
    _pages.montrerChargement();
    try {
        Lignes s = co_await service.sessions();
        if (!moi) co_return;
        _sessions = s;
        try {
            const Lignes succ = co_await service.succursales();
            if (!moi) co_return;
            // The names are gathered in a local table and replace the member in one go, so a
            // failed read leaves the previous names in place.
            QHash<QString, QString> noms;
            for (const auto& b : succ) {
                const QString id = texteSession(b.value("id_suc"));
                const QString nom = texteSession(b.value("nom_succursal"));
                noms.insert(id, nom.isEmpty() ? id : nom);
            }
            _succursales = noms;
        } catch (const std::exception&) {
            // The cards show the branch id instead of its name.
        }
    } catch (const std::exception& e) {
        if (moi && ecranToujoursAffiche(moi)) afficherEchec(moi, QStringLiteral("Erreur:"), e);
    }
    // Checked again here because the failure path also arrives at this point, possibly with the
    // screen closed during the wait.
    if (!moi || !ecranToujoursAffiche(moi)) co_return;
    // Must be cleared before afficher(), which returns at once while it is set.
    _chargement = false;
    afficher();
}

namespace {
// The state word the filter knows.
QString motEtat(Etat e)
{
    switch (e) {
    case Etat::EnCours: return QStringLiteral("en cours");
    case Etat::EnValidation: return QStringLiteral("validation en cours");
    case Etat::Validee: break;
    }
    return QStringLiteral("valide terminé");
}
}

// Sessions that match the search, in the order they were loaded; all of them when the field is
// blank. The match ignores case and looks for the text anywhere in the date, note, code, agent,
// branch name or state word. Typing "en cours" therefore finds both open sessions and those under
// validation, and "valid" finds those under validation and the validated ones. Accents count:
// "termine" does not match "terminé".
Lignes InventaireScreen::_sessionsAffichees() const
{
    const QString q = _recherche->text().trimmed().toLower();
    if (q.isEmpty()) return _sessions;
    Lignes r;
    for (const auto& s : _sessions) {
        const QStringList champs = {texteSession(s.value("date_operation")), texteSession(s.value("note")), texteSession(s.value("code")),
                                    texteSession(s.value("user")), nomSuccursale(s), motEtat(etatDe(s))};
        for (const auto& c : champs)
            if (c.toLower().contains(q)) {
                r << s;
                // One matching field is enough; going on would add the same session again for each
                // further match.
                break;
            }
    }
    return r;
}

// Rebuilds every card from the loaded sessions and the current search text. A call made during a
// load is dropped without loss, since the load ends by calling this again and the search text is
// read at that time.
void InventaireScreen::afficher()
{
    if (_chargement) return;
    const Lignes vues = _sessionsAffichees();
    _modele->clear();
    for (const auto& s : vues) {
        const Etat etat = etatDe(s);
        const QString note = texteSession(s.value("note"));
        carte::Contenu c;
        c.titre = texteSession(s.value("date_operation")) + QStringLiteral(" — ") + nomSuccursale(s);
        switch (etat) {
        case Etat::EnCours:
            c.lignes = {QStringLiteral("En cours — ") + note};
            c.droite = {QStringLiteral("›")};
            c.icone = QStringLiteral("timelapse");
            c.couleurIcone = orangeSession;
            break;
        case Etat::EnValidation:
            // Neither counted nor reported until its validation ends: the card says why.
            c.lignes = {QStringLiteral("Validation en cours — ") + note};
            c.droite = {QStringLiteral("Patientez…")};
            c.couleurDroite = bleuSession;
            c.icone = QStringLiteral("hourglass_top");
            c.couleurIcone = bleuSession;
            break;
        case Etat::Validee:
            // Only a validated session shows its product and gap counts; the note follows when
            // there is one, for example "40 produit(s), 3 écart(s) — Mensuel".
            c.lignes = {QString::number(_toD(s.value("nb_produits")), 'f', 0) + QStringLiteral(" produit(s), ") +
                        QString::number(_toD(s.value("nb_ecarts")), 'f', 0) + QStringLiteral(" écart(s)") +
                        (note.isEmpty() ? QString() : QStringLiteral(" — ") + note)};
            c.droite = {QStringLiteral("Rapport PDF")};
            c.couleurDroite = QColor(0x00, 0x20, 0x60);
            c.icone = QStringLiteral("check");
            c.couleurIcone = vertSession;
            break;
        }
        _modele->appendRow(carte::item(c, s));
    }
    // Tells an empty database list apart from a search without result, so the invitation to start
    // a first count does not appear merely because of the filter.
    _pages.texteVide->setText(_sessions.isEmpty()
                                  ? QStringLiteral("Aucun inventaire pour le moment.\nLancez votre premier comptage physique !")
                                  : QStringLiteral("Aucun inventaire ne correspond à la recherche."));
    _pages.montrer(vues.isEmpty());
    // Clearing the model resets the selection without emitting currentChanged, so the handler that
    // normally updates this button does not run and it has to be disabled here.
    _rapport->setEnabled(false);
}

// Single entry to a session. Of the row, this method itself reads only the state, the code and the
// branch id, which is why _nouvelInventaire() can pass a small map built by hand.
void InventaireScreen::ouvrir(const QVariantMap& session)
{
    switch (etatDe(session)) {
    case Etat::Validee: _exporterPdf(session); return;
    case Etat::EnValidation:
        BarreMessage::afficher(this, QStringLiteral("Cet inventaire est en cours de validation : son rapport sera disponible à sa fin."),
                               BarreMessage::orange());
        return;
    case Etat::EnCours: break;
    }
    auto* nav = navigateurDe(this);
    if (!nav) return;
    auto* ecran = new InventaireComptageScreen(texteSession(session.value("code")), texteSession(session.value("id_suc")));
    _comptage = ecran;
    nav->push(ecran);
    QPointer<InventaireScreen> moi(this);
    // The coroutine receives its pointers as parameters, not as captures: parameters are copied
    // into the coroutine's frame, whereas captures would die with this temporary lambda at the
    // first suspension. It waits for the count screen to be destroyed, then reloads, since the
    // session may have been validated there.
    [](QPointer<InventaireScreen> moi, QPointer<QWidget> ecran) -> QCoro::Task<> {
        co_await attendreDestruction(ecran);
        if (moi && ecranToujoursAffiche(moi)) moi->_charger();
    }(moi, ecran);
}

// Asks for a branch, a date and a note, creates the session and opens its count straight away. The
// branch list is read before the dialog is built; if that read fails, the dialog still opens, with
// an empty list.
QCoro::Task<> InventaireScreen::_nouvelInventaire()
{
    if (_occupe) co_return;
    QPointer<InventaireScreen> moi(this);
    // The screen may close while a call waits: the call keeps a service of its own.
    InventaireService service = _service;
    QString choisie = prefs().getString(QStringLiteral("idsuc")).value_or(QString());
    Lignes succ;
    try {
        succ = co_await service.succursales();
    } catch (const std::exception&) {
    }
    if (!moi || !ecranToujoursAffiche(moi)) co_return;

    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("DialogueNouvelInventaire"));
    d->setWindowTitle(QStringLiteral("Nouvel inventaire"));
    d->setMinimumWidth(360);
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Nouvel inventaire"), d);
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    titre->setFont(f);
    l->addWidget(titre);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setHorizontalSpacing(14);
    auto* choix = new QComboBox(d);
    choix->setObjectName(QStringLiteral("succursale"));
    choix->setAccessibleName(QStringLiteral("Succursale"));
    choix->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    choix->setMinimumContentsLength(16);
    for (const auto& b : succ) {
        const QString id = texteSession(b.value("id_suc"));
        const QString nom = texteSession(b.value("nom_succursal"));
        choix->addItem(nom.isEmpty() ? id : nom, id);
    }
    // Preselects the branch saved in the preferences. findData() returns -1 when that id is not in
    // the list, which leaves no entry selected.
    choix->setCurrentIndex(choix->findData(choisie));
    auto* libelleSucc = new QLabel(QStringLiteral("Succursale"), d);
    libelleSucc->setBuddy(choix);
    form->addRow(libelleSucc, choix);
    auto* date = new QDateEdit(Horloge::maintenant().date(), d);
    date->setObjectName(QStringLiteral("dateInventaire"));
    date->setAccessibleName(QStringLiteral("Date de l'inventaire"));
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->setCalendarPopup(true);
    // An inventory cannot be dated in the future: the latest date accepted is the current day.
    date->setDateRange(QDate(2020, 1, 1), Horloge::maintenant().date());
    auto* libelleDate = new QLabel(QStringLiteral("Date de l'inventaire"), d);
    libelleDate->setBuddy(date);
    form->addRow(libelleDate, date);
    auto* note = new QLineEdit(d);
    note->setObjectName(QStringLiteral("note"));
    note->setAccessibleName(QStringLiteral("Note interne (facultatif)"));
    note->setPlaceholderText(QStringLiteral("Ex. Inventaire mensuel boutique"));
    auto* libelleNote = new QLabel(QStringLiteral("Note interne (facultatif)"), d);
    libelleNote->setBuddy(note);
    form->addRow(libelleNote, note);
    l->addLayout(form);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* annuler = bouton(QStringLiteral("Annuler"), d, QStringLiteral("annuler"));
    auto* commencer = bouton(QStringLiteral("Commencer"), d, QStringLiteral("commencer"));
    commencer->setStyleSheet(styleBoutonPrincipal() + QStringLiteral("QPushButton{padding:6px 14px;}"));
    // Set by hand because activated, connected below, fires only on a choice made by the user and
    // not on the setCurrentIndex() above.
    commencer->setEnabled(!choisie.isEmpty());
    boutons->addWidget(annuler);
    boutons->addWidget(commencer);
    l->addLayout(boutons);
    // The chosen id is captured by reference: the variable lives in this coroutine's frame, which
    // stays suspended while the dialog runs.
    connect(choix, &QComboBox::activated, d, [&choisie, choix, commencer](int i) {
        choisie = choix->itemData(i).toString();
        commencer->setEnabled(!choisie.isEmpty());
    });
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    connect(commencer, &QPushButton::clicked, d, &QDialog::accept);
    _dialogue = d;
    const int r = co_await executerDialogue(d);
    // The dialog is a child of the screen and is destroyed with it, so its fields must not be read
    // once the screen is gone.
    if (!moi) co_return;
    _dialogue = nullptr;
    // The fields are read before the dialog is scheduled for deletion.
    const QString jour = date->date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString texteNote = note->text().trimmed();
    d->deleteLater();
    // The busy flag is tested a second time because the test at the top dates from before the two
    // waits, during which an export may have started.
    if (r != QDialog::Accepted || _occupe) co_return;

    setOccupe(true);
    try {
        const QString code = co_await service.creer(jour, choisie, texteNote);
        // The state is given as "en_cours" so that ouvrir() leads to the count without reloading
        // the list first.
        if (moi && ecranToujoursAffiche(moi)) moi->ouvrir({{"code", code}, {"id_suc", choisie}, {"statut", "en_cours"}});
    } catch (const std::exception& e) {
        if (moi) afficherEchec(moi, QStringLiteral("Erreur:"), e);
    }
    if (moi && ecranToujoursAffiche(moi)) moi->setOccupe(false);
}

// Lays out the report from its arguments alone: title band, session details, one table row per
// counted product, then a framed summary. The date printed is the one passed in, so the same input
// gives the same text.
QByteArray InventaireScreen::rapportPdf(const QVariantMap& session, const Lignes& lignes, const QString& entreprise,
                                        const QString& succursale, const QDateTime& quand)
{
    DocumentPdf doc(FormatPdf::a4().avecMarges(24));
    rapport_a4::bandeauTitre(doc, entreprise, succursale, QStringLiteral("RAPPORT D'INVENTAIRE PHYSIQUE"));
    rapport_a4::blocInfos(doc, {{QStringLiteral("Code"), texteSession(session.value("code"))},
                                {QStringLiteral("Date"), texteSession(session.value("date_operation"))},
                                {QStringLiteral("Agent"), texteSession(session.value("user"))},
                                {QStringLiteral("Note"), texteSession(session.value("note"))},
                                {QStringLiteral("Genere le"), quand.toString(QStringLiteral("dd/MM/yyyy HH:mm"))}});
    QList<QStringList> rangs;
    int nbEcarts = 0;
    double valeur = 0;
    for (const auto& l : lignes) {
        const double e = InventaireService::ecart(l);
        // The value of a gap keeps its sign: a gap of -3 on a product with a "pa" of 2.5 gives
        // -7.50.
        const double v = e * _toD(l.value("pa"));
        // Gaps within the threshold are still printed in their row but enter neither the count nor
        // the total. The total adds signed values, so losses and surpluses offset each other:
        // -7.50 and +10 give 2.50.
        if (std::abs(e) > InventaireService::seuilEcart) {
            ++nbEcarts;
            valeur += v;
        }
        // Only a positive gap needs a sign added, as _fmt() already writes the minus of a negative
        // one.
        rangs << QStringList{texteSession(l.value("produit")), _fmt(_toD(l.value("stock_theorique"))), _fmt(_toD(l.value("stock_compte"))),
                             (e > 0 ? QStringLiteral("+") : QString()) + _fmt(e), _fmt(v)};
    }
    TableauPdf t = rapport_a4::tableau({{QStringLiteral("Produit"), 3},
                                        {QStringLiteral("Theorique"), 1, Qt::AlignRight},
                                        {QStringLiteral("Compte"), 1, Qt::AlignRight},
                                        {QStringLiteral("Ecart"), 1, Qt::AlignRight},
                                        {QStringLiteral("Valeur ecart"), 1.3, Qt::AlignRight}},
                                       rangs);
    t.corps.taille = 8.5;
    doc.tableau(t);
    doc.espace(12);
    ColonnePdf resume;
    StyleTexte gras;
    gras.taille = 10;
    gras.gras = true;
    StyleTexte valeurStyle = gras;
    valeurStyle.taille = 11;
    valeurStyle.couleur = rapport_a4::bleuFonce;
    valeurStyle.alignement = Qt::AlignRight;
    PartieColonnes a, b, c;
    a.contenu.texte(QStringLiteral("Produits comptes: ") + QString::number(lignes.size()), gras);
    StyleTexte centre = gras;
    centre.alignement = Qt::AlignHCenter;
    b.contenu.texte(QStringLiteral("Ecarts: ") + QString::number(nbEcarts), centre);
    c.contenu.texte(QStringLiteral("Valorisation ecarts: ") + _fmt(valeur), valeurStyle);
    c.poids = 1.4;
    resume.colonnes({a, b, c}, 8);
    StyleCadre cadre;
    cadre.trait = rapport_a4::bleuFonce;
    cadre.epaisseur = 0.8;
    cadre.rayon = 6;
    cadre.marge = 10;
    doc.cadre(resume, cadre);
    return doc.construire(QStringLiteral("Inventaire ") + texteSession(session.value("code")));
}

// Reads the counted lines of a validated session, builds the PDF in memory and offers it to the
// user. A call made while another operation is running returns without a message.
QCoro::Task<> InventaireScreen::_exporterPdf(QVariantMap session)
{
    if (_occupe) co_return;
    QPointer<InventaireScreen> moi(this);
    // The screen may close while a call waits: the call keeps a service of its own.
    InventaireService service = _service;
    setOccupe(true);
    try {
        const Lignes lignes = co_await service.detail(texteSession(session.value("code")), texteSession(session.value("id_suc")));
        // Thrown so that an empty session takes the same way out as a failed read: the message is
        // shown by the catch below and the busy flag is released at the end.
        if (lignes.isEmpty()) throw ErreurInventaire(QStringLiteral("Aucune ligne comptée pour cette session"));
        const QByteArray pdf = rapportPdf(session, lignes, prefs().getString(QStringLiteral("entreprise")).value_or(QString()),
                                          prefs().getString(QStringLiteral("nomsuccursale")).value_or(QString()), Horloge::maintenant());
        if (moi && ecranToujoursAffiche(moi)) {
            // Released before the report is offered, so the list is usable while that step waits.
            // The co_return after it skips the release at the end, which could otherwise clear the
            // flag of an operation started in the meantime.
            moi->setOccupe(false);
            co_await proposerRapportPdf(moi, pdf, QStringLiteral("inventaire"));
            co_return;
        }
    } catch (const std::exception& e) {
        if (moi) afficherEchec(moi, QStringLiteral("Erreur PDF:"), e);
    }
    if (moi && ecranToujoursAffiche(moi)) moi->setOccupe(false);
}
}
