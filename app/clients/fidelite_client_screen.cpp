/*
 * Shows a branch's loyalty point movements as painted cards, with a period choice, a text search
 * and a deletion. Rows go from the gestion_fidelite table into _charges, the full loaded set, and
 * from there into the model, which holds what the search lets through; the delegate paints each
 * row from the Carte the model derives. Loads are coroutines numbered by _generation, so that only
 * the latest one may change the screen. After the rows or the loading flag change, rafraichir has
 * to run, since it alone picks the visible page and enables the delete button.
 */
#include "clients/fidelite_client_screen.h"
#include "clients/fidelite_donnees.h"
#include "ecrans_secteur/pages_chargement.h"
#include "clients/rapport_clients_page.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/service_locator.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
const QColor vertFe{0x2E, 0x7D, 0x32}, orangeFe{0xEF, 0x6C, 0x00}, bleuFe{0x15, 0x65, 0xC0}, rougeFe{0xC6, 0x28, 0x28}, grisFe{0x75, 0x75, 0x75};
// An unset preference comes back as a null string, not as an error.
QString preferenceFe(const QString& cle)
{
    const auto v = PreferencesService::instance().getString(cle);
    return v ? *v : QString();
}

QString ouNonRenseigneFe(const QVariant& v)
{
    const QString t = fidelite::s(v);
    // Only a null or absent value is replaced; a text that is present but empty does not become
    // "Non renseigné".
    return v.isNull() || !v.isValid() ? QStringLiteral("Non renseigné") : t;
}
}

void ModeleMouvementsFidelite::definir(const Lignes& lignes)
{
    // A reset makes the attached view drop its current row, and the selection model emits no
    // signal for it. Callers in the screen therefore call rafraichir afterwards to bring the
    // delete button up to date.
    beginResetModel();
    _lignes = lignes;
    endResetModel();
}

// The list is flat: a valid parent has no children, as Qt expects of a list model.
int ModeleMouvementsFidelite::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_lignes.size()); }

// Derives all the texts of a card from a raw row. Both data() and the delegate use it, so the
// accessible text and the painted card cannot differ.
ModeleMouvementsFidelite::Carte ModeleMouvementsFidelite::carte(const QVariantMap& l)
{
    Carte c;
    c.nom = ouNonRenseigneFe(l.value(QStringLiteral("client")));
    const QVariant st = l.value(QStringLiteral("status"));
    // Comparing as text accepts the code stored either as a number or as a string. A missing
    // status counts as "0", hence unpaid.
    c.paye = (st.isNull() || !st.isValid() ? QStringLiteral("0") : st.toString()) == QLatin1String("5");
    c.statut = c.paye ? QStringLiteral("Payé") : QStringLiteral("Non payé");
    const QVariant ty = l.value(QStringLiteral("type"));
    c.type = ty.isNull() || !ty.isValid() ? QStringLiteral("N/A") : ty.toString();
    c.entree = c.type == QLatin1String("Entree");
    c.telephone = ouNonRenseigneFe(l.value(QStringLiteral("telephone")));
    c.date = FideliteClientScreen::_formatDate(l.value(QStringLiteral("date_operation")));
    c.facture = ouNonRenseigneFe(l.value(QStringLiteral("facture")));
    const QVariant pt = l.value(QStringLiteral("point"));
    const bool present = !(pt.isNull() || !pt.isValid());
    c.points = (present ? pt.toString() : QStringLiteral("0")) + QStringLiteral(" pts");
    // The badge follows the sign, and zero counts as credit. Without a recorded value the card
    // reads "0 pts" and the badge stays empty, which tells the painter to leave it out.
    if (present) c.badge = fidelite::d(pt) >= 0 ? QStringLiteral("Crédit") : QStringLiteral("Débit");
    c.utilisateur = ouNonRenseigneFe(l.value(QStringLiteral("user")));
    return c;
}

QVariant ModeleMouvementsFidelite::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _lignes.size()) return {};
    const QVariantMap& l = _lignes[index.row()];
    // The whole row travels under this role; the delegate paints from it and the deletion reads
    // its id and client there.
    if (role == LigneRole) return l;
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const Carte c = carte(l);
        QStringList t{c.nom, c.statut, c.type, QStringLiteral("Téléphone: ") + c.telephone, QStringLiteral("Date: ") + c.date,
                      QStringLiteral("Facture: ") + c.facture, QStringLiteral("POINTS ") + c.points};
        if (!c.badge.isEmpty()) t << c.badge;
        t << QStringLiteral("Utilisateur: ") + c.utilisateur;
        return t.join(QStringLiteral(" · "));
    }
    return {};
}

QSize DelegueCarteFidelite::sizeHint(const QStyleOptionViewItem& o, const QModelIndex&) const
{
    const int h = QFontMetrics(o.font).height();
    // Must stay in step with paint, which moves down by 10 line heights plus 24 pixels and has 18
    // more in margins and top padding. With a line height of 16 that is 202 pixels, against 220
    // reserved here. A further row in the card needs a larger factor.
    return QSize(320, 11 * h + 44);
}

// Paints from top to bottom with y as a cursor that both lambdas below capture by reference: puce
// draws at the current y without moving it, while info moves it down two line heights. The order
// of the calls is thus the layout of the card.
void DelegueCarteFidelite::paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const
{
    const auto c = ModeleMouvementsFidelite::carte(i.data(ModeleMouvementsFidelite::LigneRole).toMap());
    const QColor teinte = c.paye ? vertFe : orangeFe;
    const QRectF r = QRectF(o.rect).adjusted(8, 5, -8, -5);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QColor fond = teinte;
    // Selection shows in a denser tint and a thicker blue border, so the green or orange of the
    // payment status remains visible underneath.
    fond.setAlpha(o.state & QStyle::State_Selected ? 60 : 25);
    QPainterPath chemin;
    chemin.addRoundedRect(r, 10, 10);
    p->fillPath(chemin, fond);
    p->setPen(QPen(o.state & QStyle::State_Selected ? bleuFe : teinte.lighter(150), o.state & QStyle::State_Selected ? 2 : 1));
    p->drawPath(chemin);
    const QFontMetrics fm(o.font);
    const int h = fm.height();
    const double x = r.left() + 12, largeur = r.width() - 24;
    double y = r.top() + 8;
    QFont gras = o.font;
    gras.setBold(true);
    gras.setPointSizeF(o.font.pointSizeF() * 1.1);
    // First line: the name and the status chip, then the type chip at the right.
    const QString puceType = c.type;
    const QString puceStatut = (c.paye ? QStringLiteral("✓ ") : QStringLiteral("⏳ ")) + c.statut;
    const int lType = fm.horizontalAdvance(puceType) + 16, lStatut = fm.horizontalAdvance(puceStatut) + 16;
    // Leaves its own font, pen and brush on the painter, so any text drawn after a chip has to set
    // them again.
    auto puce = [&](double px, int l, const QString& t, const QColor& couleur) {
        QRectF pr(px, y, l, h + 4);
        QColor f = couleur;
        f.setAlpha(40);
        p->setPen(Qt::NoPen);
        p->setBrush(f);
        p->drawRoundedRect(pr, (h + 4) / 2.0, (h + 4) / 2.0);
        p->setPen(couleur.darker(120));
        p->setFont(o.font);
        p->drawText(pr, Qt::AlignCenter, t);
    };
    // The type chip is anchored to the right edge, independently of the name's length.
    puce(r.right() - 12 - lType, lType, puceType, c.entree ? vertFe : bleuFe);
    // Room for the name is what the two chips and 16 pixels of gaps leave over. With 280 available
    // and chips of 60 and 90, the name gets 114 and is elided beyond that; it never gets less than
    // 40, even on a very narrow card.
    const double lNom = qMax(40.0, largeur - lType - lStatut - 16);
    p->setFont(gras);
    p->setPen(o.palette.color(QPalette::Text));
    const QString nom = QFontMetrics(gras).elidedText(c.nom, Qt::ElideRight, int(lNom));
    p->drawText(QRectF(x, y, lNom, h + 4), Qt::AlignLeft | Qt::AlignVCenter, nom);
    // Placed after the name as drawn, so it sits close to a short one. At the longest elided name
    // it still ends 8 pixels before the type chip, unless the minimum of 40 applied.
    puce(x + QFontMetrics(gras).horizontalAdvance(nom) + 8, lStatut, puceStatut, teinte);
    y += h + 10;
    p->setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1));
    p->drawLine(QPointF(x, y), QPointF(x + largeur, y));
    y += 6;
    // One labelled line: a tinted square with its icon, a small grey label, and the value below
    // it, elided to the width right of the icon.
    auto info = [&](const QString& icon, const QString& label, const QString& valeur, const QColor& couleur) {
        p->setPen(Qt::NoPen);
        QColor f = couleur;
        f.setAlpha(40);
        p->setBrush(f);
        const QRectF carre(x, y + 2, h * 1.6, h * 1.6);
        p->drawRoundedRect(carre, 4, 4);
        const int cote = int(h * 1.1);
        p->drawPixmap(QPointF(carre.center().x() - cote / 2.0, carre.center().y() - cote / 2.0), pixmapIcone(icon, cote, couleur));
        QFont petit = o.font;
        petit.setPointSizeF(o.font.pointSizeF() * 0.85);
        p->setFont(petit);
        p->setPen(grisFe);
        p->drawText(QRectF(x + h * 2, y, largeur, h), Qt::AlignLeft | Qt::AlignVCenter, label);
        p->setFont(o.font);
        p->setPen(o.palette.color(QPalette::Text));
        p->drawText(QRectF(x + h * 2, y + h * 0.9, largeur - h * 2, h),
                    Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(valeur, Qt::ElideRight, int(largeur - h * 2)));
        y += h * 2;
    };
    info(QStringLiteral("phone"), QStringLiteral("Téléphone"), c.telephone, bleuFe);
    info(QStringLiteral("event"), QStringLiteral("Date"), c.date, orangeFe);
    info(QStringLiteral("receipt"), QStringLiteral("Facture"), c.facture, vertFe);
    // The points box with its credit or debit badge, and the user beside it.
    p->setFont(gras);
    p->setPen(QColor(0xF9, 0xA8, 0x25));
    const QString pts = QStringLiteral("★ POINTS  ") + c.points;
    p->drawText(QRectF(x, y, largeur / 2, h + 4), Qt::AlignLeft | Qt::AlignVCenter, pts);
    // An empty badge means that no points value was recorded, so no chip is drawn.
    if (!c.badge.isEmpty()) {
        const double bx = x + QFontMetrics(gras).horizontalAdvance(pts) + 10;
        puce(bx, fm.horizontalAdvance(c.badge) + 16, c.badge, c.badge == QStringLiteral("Crédit") ? vertFe : rougeFe);
    }
    y += h + 8;
    info(QStringLiteral("person"), QStringLiteral("Utilisateur"), c.utilisateur, grisFe);
    p->restore();
}

// Builds the widgets first and starts the load last. rafraichir uses the pages, the model, the
// list and the delete button, so all of them must exist before its first call.
FideliteClientScreen::FideliteClientScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FideliteClientScreen"));
    BarreEcran* barre = nullptr;
    QVBoxLayout* racine = pages_chargement::colonneAvecBarre(this, QStringLiteral("Gestion des points Clients"), &barre);
    auto* calendrier = boutonIcone(QStringLiteral("date_range"), QStringLiteral("Choisir période"), barre, QStringLiteral("boutonPeriode"));
    calendrier->setAutoRaise(true);
    barre->ajouterAction(calendrier);
    connect(calendrier, &QToolButton::clicked, this, [this] { _showDateRangePicker(); });

    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(12, 10, 12, 10);
    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("champRecherche"));
    _recherche->setAccessibleName(QStringLiteral("Rechercher"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher par nom, téléphone, facture, date..."));
    actionChamp(_recherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    effacementNomme(_recherche, QStringLiteral("Effacer la recherche"));
    connect(_recherche, &QLineEdit::textChanged, this, &FideliteClientScreen::_filterClients);
    corps->addWidget(_recherche);

    _pages = new QStackedWidget(this);
    auto* attente = new QWidget(_pages);
    auto* la = new QVBoxLayout(attente);
    la->addStretch(1);
    auto* barreAttente = new QProgressBar(attente);
    // An empty range turns the bar into a busy indicator without a percentage.
    barreAttente->setRange(0, 0);
    barreAttente->setTextVisible(false);
    barreAttente->setMaximumWidth(240);
    la->addWidget(barreAttente, 0, Qt::AlignHCenter);
    la->addWidget(etiquette(QStringLiteral("Chargement des clients..."), attente, QStringLiteral("texteChargement")), 0, Qt::AlignHCenter);
    la->addStretch(1);
    // The three pages are chosen by index in rafraichir, so the order in which they are added
    // counts: waiting is 0, empty is 1, list is 2.
    _pages->addWidget(attente);

    auto* vide = new QWidget(_pages);
    auto* lv = new QVBoxLayout(vide);
    lv->addStretch(1);
    lv->addWidget(etiquetteIcone(QStringLiteral("people"), 64, grisFe, vide), 0, Qt::AlignHCenter);
    auto* t1 = etiquette(QStringLiteral("Aucun client trouvé"), vide, QStringLiteral("texteVide"));
    t1->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold;"));
    lv->addWidget(t1, 0, Qt::AlignHCenter);
    // A wrapped hint takes the page's width and centres its lines: held to its own size hint by a
    // centring layout, it was given one line's height for two and cut.
    auto* t2 = etiquette(QStringLiteral("Modifiez vos critères de recherche"), vide, {}, true);
    t2->setAlignment(Qt::AlignHCenter);
    lv->addWidget(t2);
    auto* recharger = bouton(QStringLiteral("Recharger"), vide, QStringLiteral("boutonRecharger"));
    poserIcone(recharger, QStringLiteral("refresh"));
    connect(recharger, &QPushButton::clicked, this, [this] { _loadClients(); });
    lv->addWidget(recharger, 0, Qt::AlignHCenter);
    lv->addStretch(1);
    _pages->addWidget(vide);

    auto* pageListe = new QWidget(_pages);
    auto* ll = new QVBoxLayout(pageListe);
    ll->setContentsMargins(0, 0, 0, 0);
    _modele = new ModeleMouvementsFidelite(this);
    _liste = new QListView(pageListe);
    _liste->setObjectName(QStringLiteral("listeMouvements"));
    _liste->setAccessibleName(QStringLiteral("Mouvements de points"));
    _liste->setModel(_modele);
    _liste->setItemDelegate(new DelegueCarteFidelite(_liste));
    _liste->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _liste->setFrameShape(QFrame::NoFrame);
    _liste->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_liste, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex i = _liste->indexAt(pos);
        if (!i.isValid()) return;
        // supprimerSelection acts on the current row, so the row under the pointer has to become
        // current before the menu opens. A click on blank space has no row and opens nothing.
        _liste->setCurrentIndex(i);
        QMenu m(this);
        m.addAction(icone(QStringLiteral("delete"), rougeFe), QStringLiteral("Supprimer"), this, [this] { supprimerSelection(); });
        m.exec(_liste->viewport()->mapToGlobal(pos));
    });
    ll->addWidget(_liste, 1);
    _pages->addWidget(pageListe);
    corps->addWidget(_pages, 1);

    auto* bas = new QHBoxLayout;
    bas->addStretch(1);
    // A row's action sits outside the list, so that keyboards and screen readers reach it.
    _supprimer = bouton(QStringLiteral("Supprimer"), this, QStringLiteral("boutonSupprimer"));
    _supprimer->setToolTip(QStringLiteral("Supprimer"));
    poserIcone(_supprimer, QStringLiteral("delete"), rougeFe);
    connect(_supprimer, &QPushButton::clicked, this, &FideliteClientScreen::supprimerSelection);
    bas->addWidget(_supprimer);
    auto* actualiser = bouton(QStringLiteral("Actualiser"), this, QStringLiteral("boutonActualiser"));
    poserIcone(actualiser, QStringLiteral("refresh"), Qt::white);
    actualiser->setStyleSheet(QStringLiteral("QPushButton{background:#1565C0;color:white;border-radius:18px;padding:8px 18px;font-weight:bold;}"));
    connect(actualiser, &QPushButton::clicked, this, [this] { _loadClients(); });
    bas->addWidget(actualiser);
    bas->addStretch(1);
    corps->addLayout(bas);
    racine->addLayout(corps, 1);
    // The view has this selection model only since setModel, so the connection must come after it.
    // Moving to another row then updates the delete button.
    connect(_liste->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { rafraichir(); });

    rafraichir();
    fidelite::assurerTable();
    // Both identifiers are bound into the query by charger, so they must be read before the first
    // load. They are not read again while the screen lives.
    _idm = preferenceFe(QStringLiteral("idm"));
    _idSuc = preferenceFe(QStringLiteral("idsuc"));
    // A QCoro task starts at once and goes on after its returned object is dropped, so the
    // constructor does not wait for a load that suspends.
    _loadClients();
}

void FideliteClientScreen::rafraichir()
{
    // Loading wins over the row count, so old rows are hidden while new ones are fetched. The
    // empty page serves both a period without movements and a search without a match.
    _pages->setCurrentIndex(_chargement ? 0 : _modele->rowCount() == 0 ? 1 : 2);
    _supprimer->setEnabled(!_chargement && _liste->currentIndex().isValid());
}

QCoro::Task<> FideliteClientScreen::_loadClients()
{
    const QDate j = Horloge::maintenant().date();
    // daysInMonth gives the true last day, 28 or 29 in February for instance.
    co_await charger(QDate(j.year(), j.month(), 1), QDate(j.year(), j.month(), j.daysInMonth()));
}

QCoro::Task<> FideliteClientScreen::_loadClientsByDateRange(QDate debut, QDate fin) { co_await charger(debut, fin); }

// Common path of the month load and the period load. A failed load is only written to the log: the
// previous rows stay in place and are shown again once the waiting page goes.
QCoro::Task<> FideliteClientScreen::charger(QDate debut, QDate fin)
{
    QPointer<FideliteClientScreen> moi = this;
    // Each load takes the next number and compares it after its wait. If load 1 is still suspended
    // when load 2 starts, _generation is 2; load 1 then sees that 1 differs from 2 and returns
    // without touching the rows or the loading flag.
    const quint64 generation = ++_generation;
    _chargement = true;
    rafraichir();
    Lignes lignes;
    bool ok = true;
    try {
        DatabaseService& db = ServiceLocator().databaseService();
        co_await db.init();
        RequeteOptions o;
        // Only status 0 and 5 are read. A deleted movement has status 1 and so stays out of later
        // loads.
        o.where = QStringLiteral("(status = '0' OR status = '5') AND idm = ? AND id_suc = ? AND date_operation BETWEEN ? AND ?");
        o.whereArgs = {_idm, _idSuc, debut.toString(QStringLiteral("yyyy-MM-dd")), fin.toString(QStringLiteral("yyyy-MM-dd"))};
        lignes = db.query(QStringLiteral("gestion_fidelite"), o);
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement clients: ") + QString::fromUtf8(e.what()));
        ok = false;
    }
    // A later load owns the screen: an earlier one that ends after it leaves nothing behind.
    if (!moi || generation != _generation) co_return;
    if (ok) {
        // _charges keeps the full result, so that a search can be widened again without another
        // query.
        _charges = lignes;
        _modele->definir(lignes);
    }
    _chargement = false;
    rafraichir();
}

QCoro::Task<> FideliteClientScreen::_showDateRangePicker()
{
    QPointer<FideliteClientScreen> moi = this;
    const auto p = co_await fidelite::choisirPeriode(this, QDate(2020, 1, 1), QDate(2030, 1, 1));
    // The screen may have gone during the choice, and an empty result means no period was chosen;
    // in both cases nothing is reloaded.
    if (!moi || !p) co_return;
    co_await _loadClientsByDateRange(p->first, p->second);
}

// Filters _charges and not the rows on display, so removing a letter brings rows back. Both sides
// are lowercased, and one matching field is enough.
void FideliteClientScreen::_filterClients()
{
    const QString q = _recherche->text().toLower();
    if (q.isEmpty()) {
        _modele->definir(_charges);
    } else {
        Lignes r;
        for (const auto& l : _charges) {
            // The stored values are compared, not the wording of the card: a status is matched by
            // its code and not by "Payé".
            for (const char* c : {"client", "telephone", "facture", "date_operation", "status", "type"}) {
                if (fidelite::s(l.value(QLatin1String(c))).toLower().contains(q)) {
                    r << l;
                    // Stops at the first matching field, otherwise a row matching in two of them
                    // would be listed twice.
                    break;
                }
            }
        }
        _modele->definir(r);
    }
    rafraichir();
}

// Tries several layouts in turn and takes the first that parses. A value holding only a day is
// shown with the time 00:00, and a text that fits none of them is returned as it is, so the card
// still shows what was stored.
QString FideliteClientScreen::_formatDate(const QVariant& valeur)
{
    if (valeur.isNull() || !valeur.isValid()) return QStringLiteral("Date inconnue");
    const QString t = valeur.toString();
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid()) dt = QDateTime::fromString(t, Qt::ISODate);
    if (!dt.isValid()) dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid()) dt = QDateTime(d, QTime(0, 0));
    }
    return dt.isValid() ? dt.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : t;
}

// Shared by the button and the context menu. It takes the id out of the row before the dialog
// opens, because the row numbers may change while the user is deciding.
void FideliteClientScreen::supprimerSelection()
{
    const QModelIndex i = _liste->currentIndex();
    if (!i.isValid()) return;
    const QVariantMap l = i.data(ModeleMouvementsFidelite::LigneRole).toMap();
    const QVariant c = l.value(QStringLiteral("client"));
    _confirmDelete(l.value(QStringLiteral("id")).toLongLong(), c.isNull() || !c.isValid() ? QStringLiteral("ce client") : c.toString());
}

QCoro::Task<> FideliteClientScreen::_confirmDelete(qint64 id, QString client)
{
    QPointer<FideliteClientScreen> moi = this;
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("confirmationSuppression"));
    d->setWindowTitle(QStringLiteral("Confirmation"));
    auto* l = new QVBoxLayout(d);
    auto* titre = etiquette(QStringLiteral("Confirmation"), d);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre);
    auto* texte = etiquette(QStringLiteral("Voulez-vous vraiment supprimer le client ") + client + QStringLiteral(" ?"), d,
                            QStringLiteral("texteConfirmation"));
    texte->setWordWrap(true);
    l->addWidget(texte);
    auto* boutons = rapport_clients::boutonsDialogue(d, QStringLiteral("Annuler"), QStringLiteral("annulerSuppression"), QStringLiteral("Supprimer"),
                                                     QStringLiteral("confirmerSuppression"));
    // The lookup depends on the object name passed just above; with a different name findChild
    // would return null and this call would crash.
    boutons->findChild<QPushButton*>(QStringLiteral("confirmerSuppression"))->setStyleSheet(QStringLiteral("QPushButton{color:#C62828;font-weight:bold;}"));
    l->addWidget(boutons);
    const int r = co_await executerDialogue(d);
    // Anything but an explicit acceptance leaves the movement alone, and a screen destroyed during
    // the dialog ends the coroutine here.
    if (!moi || r != QDialog::Accepted) co_return;
    _deleteClient(id);
}

// The row is not erased from the table: its status becomes 1, which the load query leaves out. If
// the update throws, the function returns before either list is touched, so the card stays.
void FideliteClientScreen::_deleteClient(qint64 id)
{
    try {
        ServiceLocator().databaseService().update(QStringLiteral("gestion_fidelite"), {{QStringLiteral("status"), QStringLiteral("1")}},
                                                  QStringLiteral("id = ?"), {id});
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le client n'a pas été supprimé.")), BarreMessage::rouge());
        return;
    }
    // Works on a copy of the list it receives and returns it without the rows bearing this id.
    auto sans = [id](Lignes l) {
        l.erase(std::remove_if(l.begin(), l.end(), [id](const QVariantMap& r) { return r.value(QStringLiteral("id")).toLongLong() == id; }), l.end());
        return l;
    };
    // Both lists lose the row: _charges so that a later search cannot bring it back, the model so
    // that the current search result stays in place. With 10 loaded and 3 shown, 9 and 2 remain.
    _charges = sans(_charges);
    _modele->definir(sans(_modele->lignes()));
    rafraichir();
    BarreMessage::afficher(this, QStringLiteral("Client supprimé avec succès"), BarreMessage::vert());
}

void ouvrirFideliteClientScreen(QWidget* depuis)
{
    // Does nothing when the given widget has no navigator.
    if (auto* nav = navigateurDe(depuis)) nav->push(new FideliteClientScreen);
}
}
