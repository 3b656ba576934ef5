#include "arbre_accessible.h"
#include "defauts_disposition.h"
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QEvent>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

namespace zolt::test {

QStringList& horsBornes()
{
    static QStringList l;
    return l;
}

int parcourirArbre(QAccessibleInterface* iface, int profondeur)
{
    if (!iface || !iface->isValid() || profondeur > 80) return 0;
    int lus = 1;
    (void)iface->text(QAccessible::Name);
    (void)iface->text(QAccessible::Description);
    (void)iface->role();
    (void)iface->state();
    const int n = iface->childCount();
    // A reader that counted the children a moment ago asks for the last one after it went (a
    // scroll bar hidden by a layout, a row removed): the answer must be nothing, not whatever
    // lies past the end of the list.
    // An item view makes its cells from the model at each request: past the end it gives at
    // most the header of a row that is not there, and with no column at all Qt 6.4 divides by
    // zero, which no reader that counted its children asks for.
    const bool vue = qobject_cast<const QAbstractItemView*>(iface->object()) != nullptr;
    QAccessibleInterface* apres = n >= 0 && !vue ? iface->child(n) : nullptr;
    // A tool button answers its menu as child 0 whether it counts it or not: a live child.
    const auto* bouton = qobject_cast<const QToolButton*>(iface->object());
    if (apres && bouton && apres->object() == bouton->menu()) apres = nullptr;
    if (apres) {
        QObject* o = iface->object();
        const QString nom = o ? QStringLiteral("%1 « %2 »").arg(QString::fromLatin1(o->metaObject()->className()), o->objectName()) : QStringLiteral("?");
        if (!horsBornes().contains(nom)) horsBornes().append(nom);
    }
    // A long table is read a screenful at a time.
    for (int i = 0; i < qMin(n, 120); ++i) {
        QAccessibleInterface* enfant = iface->child(i);
        if (enfant) lus += parcourirArbre(enfant, profondeur + 1);
    }
    return lus;
}

namespace {
// A part Qt builds inside its own widgets (a combo box's line edit, a scroll bar's container);
// a scroll area's viewport holds the screen's own widgets.
bool interne(const QWidget* w, const QWidget* racine)
{
    for (; w && w != racine; w = w->parentWidget()) {
        if (w->objectName().startsWith(QLatin1String("qt_")) && w->objectName() != QLatin1String("qt_scrollarea_viewport")) return true;
        const QWidget* p = w->parentWidget();
        if (qobject_cast<const QLineEdit*>(p) || qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p)) return true;
    }
    return false;
}
}

SuiviSuppressions::SuiviSuppressions(QWidget* ecran) : _ecran(ecran) { qApp->installEventFilter(this); }

SuiviSuppressions::~SuiviSuppressions() { qApp->removeEventFilter(this); }

void SuiviSuppressions::suivre()
{
    if (!_ecran) return;
    for (QWidget* w : _ecran->findChildren<QWidget*>()) {
        if (!w->isVisible() || _suivis.contains(w) || interne(w, _ecran->window())) continue;
        _suivis.insert(w, disposition::nom(w));
        connect(w, &QObject::destroyed, this, [this](QObject* o) { detruit(o); });
    }
}

bool SuiviSuppressions::eventFilter(QObject* o, QEvent* e)
{
    // The object is deleted as soon as the filter returns: what goes with it went later.
    if (e->type() == QEvent::DeferredDelete) _differes.insert(o);
    return false;
}

void SuiviSuppressions::detruit(QObject* o)
{
    const QString nom = _suivis.take(o);
    if (_fin) return;
    // Its children go with it: a child of a widget deleted later went later too.
    for (QObject* p = o; p; p = p->parent())
        if (_differes.contains(p)) return;
    if (!_defauts.contains(nom)) _defauts << nom;
}

QString sansMarques(const QString& texte)
{
    QString r;
    for (int i = 0; i < texte.size(); ++i) {
        if (texte.at(i) == QLatin1Char('&')) {
            if (i + 1 < texte.size() && texte.at(i + 1) == QLatin1Char('&')) {
                r += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        r += texte.at(i);
    }
    return r;
}

namespace {

// A "&" that Qt takes as a shortcut mark and does not show.
bool marqueSeule(const QString& texte)
{
    for (int i = 0; i < texte.size(); ++i) {
        if (texte.at(i) != QLatin1Char('&')) continue;
        if (i + 1 < texte.size() && texte.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

// Words a listener recognises: a letter or a digit (icon glyphs and "+" alone are not).
bool dit(const QString& t)
{
    for (const QChar c : t)
        if (c.isLetterOrNumber() && c.category() != QChar::Other_PrivateUse) return true;
    return false;
}

QString plat(QString t)
{
    t.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0xA0), QLatin1Char(' '));
    return t.simplified();
}

// The words a listener hears: case, punctuation, symbols and icon glyphs make no word.
QString mots(const QString& t)
{
    QString r;
    for (const QChar c : plat(t)) r += (c.isPunct() || c.isSymbol() || c.category() == QChar::Other_PrivateUse) ? QLatin1Char(' ') : c.toLower();
    return r.simplified();
}

QString texteAffiche(const QLabel* l)
{
    const QString t = l->text();
    return plat(Qt::mightBeRichText(t) ? QTextDocumentFragment::fromHtml(t).toPlainText() : t);
}

QString nomAccessible(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (iface && iface->isValid()) return iface->text(QAccessible::Name);
    // Qt 6.4's cache keeps an interface made for a widget after it announced its destruction (an
    // event late in its destructor), and hands that empty interface to a new widget born at the
    // same address; the bridge checks validity before reading, and so does this walk. The name is
    // then the one Qt gives such a widget: its accessible name, else a button's text.
    if (!w->accessibleName().isEmpty()) return w->accessibleName();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return sansMarques(b->text());
    return QString();
}

// The texts a delegate paints, caught by a paint engine that keeps them.
class TextesPeints : public QPaintEngine {
public:
    TextesPeints() : QPaintEngine(QPaintEngine::AllFeatures) {}
    QStringList textes;
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF&, const QTextItem& t) override { textes << t.text(); }
    Type type() const override { return QPaintEngine::User; }
};

class SurfaceTextes : public QPaintDevice {
public:
    explicit SurfaceTextes(QSize taille) : _taille(taille) {}
    TextesPeints moteur;
    QPaintEngine* paintEngine() const override { return const_cast<TextesPeints*>(&moteur); }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return _taille.width();
        case PdmHeight: return _taille.height();
        case PdmWidthMM: return _taille.width() / 4;
        case PdmHeightMM: return _taille.height() / 4;
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize _taille;
};

QStringList textesDeLaCellule(QAbstractItemView* v, const QModelIndex& i)
{
    const QRect r = v->visualRect(i);
    SurfaceTextes s(r.size().expandedTo(QSize(1, 1)));
    QPainter p(&s);
    QStyleOptionViewItem o;
    o.initFrom(v->viewport());
    o.rect = QRect(QPoint(0, 0), r.size());
    o.widget = v;
    o.font = v->font();
    o.state |= QStyle::State_Enabled;
    o.decorationSize = v->iconSize().isValid() ? v->iconSize() : QSize(16, 16);
    o.showDecorationSelected = true;
    v->itemDelegateForIndex(i)->paint(&p, o, i);
    p.end();
    // A painted line may come in runs (one per font): each run is looked for on its own.
    return s.moteur.textes;
}

// Whether the announced text of a row carries a text it paints (a text shortened with "…" by
// its prefix).
bool annonce(const QString& annonceRangee, QString peint)
{
    peint = plat(peint);
    if (peint.endsWith(QChar(0x2026))) peint.chop(1);
    return mots(peint).isEmpty() || mots(annonceRangee).contains(mots(peint));
}

// What the row's cell announces, as Qt's cell interface reads it. (Read from the model: offscreen
// the accessibility layer is not told of model resets, so a cell interface cached by an earlier
// walk would still point at the rows before the reset.)
QString texteCellule(const QModelIndex& i)
{
    const QVariant a = i.data(Qt::AccessibleTextRole);
    return a.isValid() ? a.toString() : i.data(Qt::DisplayRole).toString();
}

bool estChamp(QWidget* w)
{
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QTextEdit*>(w) ||
           qobject_cast<QPlainTextEdit*>(w);
}

// An object's name in code ("ajouterTarif"), not words.
bool nomInterne(const QString& n)
{
    static const QRegularExpression code(QStringLiteral("^[a-z]+[A-Z_][A-Za-z0-9_]*$"));
    return code.match(n).hasMatch();
}

bool interactif(QWidget* w)
{
    return qobject_cast<QAbstractButton*>(w) || estChamp(w);
}

// Actions that act on one chosen row of a list.
bool actionDeRangee(const QString& t)
{
    static const QSet<QString> actions{QStringLiteral("Modifier"), QStringLiteral("Supprimer"), QStringLiteral("Payer"), QStringLiteral("Détail"),
                                       QStringLiteral("Détails")};
    return actions.contains(t);
}

bool aUnMenuDeRangee(QAbstractItemView* v)
{
    return v->contextMenuPolicy() == Qt::CustomContextMenu || (v->contextMenuPolicy() == Qt::ActionsContextMenu && !v->actions().isEmpty());
}
}

QStringList textesMontres(const QWidget* racine)
{
    QStringList r;
    if (dit(racine->windowTitle())) r << plat(racine->windowTitle());
    for (const QLabel* l : racine->findChildren<QLabel*>())
        if (l->isVisibleTo(racine))
            if (const QString t = texteAffiche(l); dit(t)) r << t;
    return r;
}

QString nomHorsDeCeQuIlMontre(QWidget* racine)
{
    const QString nom = nomAccessible(racine);
    if (!dit(nom)) return {};
    const QString entendus = mots(nom);
    const QStringList montres = textesMontres(racine);
    for (const QString& t : montres) {
        const QString vus = mots(t);
        // Said as shown, or as a part of a line it shows (« Abonnés » of « Abonnés (80) »).
        if (vus == entendus || (QLatin1Char(' ') + vus + QLatin1Char(' ')).contains(QLatin1Char(' ') + entendus + QLatin1Char(' '))) return {};
    }
    return QStringLiteral("nommé « %1 », qu'il ne montre pas (il montre : %2)").arg(nom, montres.mid(0, 8).join(QStringLiteral(" | ")));
}

QStringList defautsAccessibles(QWidget* fenetre)
{
    QStringList d;
    const auto defaut = [&](const QWidget* w, const QString& m) { d << disposition::nom(w) + QStringLiteral(" : ") + m; };
    QSet<QLabel*> libellesLies;
    for (QLabel* l : fenetre->findChildren<QLabel*>())
        if (l->buddy()) libellesLies << l;
    QSet<QMenu*> menus;
    QList<QAbstractItemView*> vues;

    for (QWidget* w : fenetre->findChildren<QWidget*>()) {
        if (!w->isVisible() || interne(w, fenetre)) continue;
        if (auto* v = qobject_cast<QAbstractItemView*>(w)) vues << v;
        if (auto* m = qobject_cast<QMenu*>(w)) menus << m;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (auto* tb = qobject_cast<QToolButton*>(b); tb && tb->menu()) menus << tb->menu();
            if (auto* pb = qobject_cast<QPushButton*>(b); pb && pb->menu()) menus << pb->menu();
            // Inside a tab bar, the tabs' own buttons are checked with their tab.
            if (qobject_cast<QTabBar*>(b->parentWidget())) continue;
            const QString t = b->text();
            const QString n = nomAccessible(b);
            // Qt's own buttons take a single "&" as a shortcut mark; a button that paints itself
            // shows its text as it is.
            const bool marques = qobject_cast<QPushButton*>(b) || qobject_cast<QToolButton*>(b) || qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b);
            const QString montre = marques ? sansMarques(t) : t;
            if (marques && marqueSeule(t)) defaut(b, QStringLiteral("montre « %1 » sans son « & » (pris pour un raccourci)").arg(t));
            if (dit(t)) {
                // A row's button may add the row it acts on after its visible words
                // (« Modifier Journée bus »), never say something else.
                const QString vus = mots(montre), entendus = mots(n);
                if (entendus != vus && !entendus.startsWith(vus + QLatin1Char(' ')))
                    defaut(b, QStringLiteral("annonce « %1 » et montre « %2 »").arg(n, montre));
            } else if (!dit(n) || nomInterne(n)) {
                defaut(b, QStringLiteral("n'annonce aucun libellé (« %1 »)").arg(n));
            }
            continue;
        }
        if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (marqueSeule(tabs->tabText(i)) || !dit(tabs->tabText(i)) && !dit(tabs->accessibleTabName(i)))
                    defaut(tabs, QStringLiteral("onglet %1 « %2 » mal annoncé").arg(i).arg(tabs->tabText(i)));
            continue;
        }
        if (auto* l = qobject_cast<QLabel*>(w)) {
            const QString montre = texteAffiche(l);
            if (!l->accessibleName().isEmpty() && dit(montre) && !mots(l->accessibleName()).contains(mots(montre)))
                defaut(l, QStringLiteral("annonce « %1 » et montre « %2 »").arg(l->accessibleName(), montre));
            continue;
        }
        if (estChamp(w)) {
            // A spin box's or a combo box's own line edit is announced with its owner.
            if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget())) continue;
            bool lie = dit(w->accessibleName());
            for (QLabel* l : std::as_const(libellesLies)) lie = lie || (l->buddy() == w && dit(texteAffiche(l)));
            if (!lie) defaut(w, QStringLiteral("champ sans libellé lié"));
        }
    }

    // A field's icons (a search glass, a calendar, a clear button) are push buttons to a reader:
    // each says what it is, whether it shows now or once the field holds text.
    for (QLineEdit* e : fenetre->findChildren<QLineEdit*>()) {
        if (!e->isVisible() || qobject_cast<QAbstractSpinBox*>(e->parentWidget()) || qobject_cast<QComboBox*>(e->parentWidget())) continue;
        for (QToolButton* b : e->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
            const QAction* a = b->defaultAction();
            if (a && !a->isVisible()) continue;
            if (!dit(nomAccessible(b))) defaut(e, QStringLiteral("une icône du champ « %1 » n'annonce aucun nom").arg(nomAccessible(e)));
        }
    }

    for (QMenu* m : std::as_const(menus)) {
        for (QAction* a : m->actions()) {
            if (a->isSeparator()) continue;
            if (marqueSeule(a->text())) d << QStringLiteral("menu « %1 » : l'entrée « %2 » perd son « & »").arg(m->title(), a->text());
            if (!dit(a->text())) d << QStringLiteral("menu « %1 » : une entrée sans libellé").arg(m->title());
        }
    }

    for (QAbstractItemView* v : std::as_const(vues)) {
        bool actionsDansCellules = false;
        for (QWidget* c : v->viewport()->findChildren<QWidget*>())
            actionsDansCellules = actionsDansCellules || (c->isVisible() && interactif(c) && !qobject_cast<QLineEdit*>(c->focusProxy()));
        if (actionsDansCellules && !aUnMenuDeRangee(v)) defaut(v, QStringLiteral("des actions dans ses cellules, hors d'atteinte (aucun menu de rangée)"));

        QAbstractItemModel* m = v->model();
        if (!m) continue;
        int lues = 0;
        for (int r = 0; r < m->rowCount(v->rootIndex()) && lues < 30; ++r) {
            for (int c = 0; c < m->columnCount(v->rootIndex()); ++c) {
                const QModelIndex i = m->index(r, c, v->rootIndex());
                const QRect rect = v->visualRect(i);
                if (rect.isEmpty() || !rect.intersects(v->viewport()->rect())) continue;
                ++lues;
                const QString a = texteCellule(i);
                for (const QString& peint : textesDeLaCellule(v, i))
                    if (dit(peint) && !annonce(a, peint)) {
                        defaut(v, QStringLiteral("la rangée %1 annonce « %2 » et montre « %3 »").arg(r).arg(a, plat(peint)));
                        break;
                    }
            }
        }
    }

    // A row action that can act on nothing: the screen's lists show rows, none chosen.
    bool rangeeChoisie = false, rangeesAChoisir = false;
    for (QAbstractItemView* v : std::as_const(vues)) {
        if (v->selectionMode() == QAbstractItemView::NoSelection || !v->model() || v->model()->rowCount(v->rootIndex()) == 0) continue;
        rangeesAChoisir = true;
        rangeeChoisie = rangeeChoisie || (v->selectionModel() && v->selectionModel()->hasSelection());
    }
    if (rangeesAChoisir && !rangeeChoisie) {
        for (QAbstractButton* b : fenetre->findChildren<QAbstractButton*>()) {
            if (!b->isVisible() || !b->isEnabled() || !actionDeRangee(sansMarques(b->text()))) continue;
            // A button inside a row card acts on its own row.
            bool dansUneVue = false;
            for (QAbstractItemView* v : std::as_const(vues)) dansUneVue = dansUneVue || v->isAncestorOf(b);
            if (!dansUneVue) defaut(b, QStringLiteral("actif alors qu'aucune rangée n'est choisie"));
        }
    }
    return d;
}
}

namespace zolt::test::pont {

namespace {
QString dossier() { return qEnvironmentVariable("ZOLT_PONT"); }
QByteArray lireFichier(const QString& nom)
{
    QFile f(dossier() + QLatin1Char('/') + nom);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
QList<QStringList> lignes(const QString& nom)
{
    QList<QStringList> r;
    for (const QByteArray& l : lireFichier(nom).split('\n'))
        if (!l.isEmpty()) r.append(QString::fromUtf8(l).split(QLatin1Char('\t')));
    return r;
}
void fermerDialogues()
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
        else modal->close();
    }
}
QString mots(const QString& t)
{
    QString r;
    for (const QChar c : t)
        if (c.isLetterOrNumber()) r += c.toLower();
    return r;
}
QString simplifie(QString t) { return t.replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' ')).simplified(); }
}

bool actif() { return !dossier().isEmpty(); }

void surEcran(const QString& nom)
{
    if (!actif()) return;
    QFile f(dossier() + QStringLiteral("/ecran"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(nom.toUtf8());
}

int tours() { return lireFichier(QStringLiteral("tours")).trimmed().toInt(); }

bool laisserLire(int n, int maxMs)
{
    QElapsedTimer t;
    t.start();
    const int depart = tours();
    while (t.elapsed() < maxMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        fermerDialogues();
        if (actif() && tours() >= depart + n) return true;
    }
    return !actif();
}

QList<QStringList> arbre() { return lignes(QStringLiteral("arbre")); }

QList<QStringList> annonces() { return lignes(QStringLiteral("annonces")); }

bool attendreEcoute(QWidget* fenetre, int maxMs)
{
    if (!actif()) return true;
    auto* essai = new QLabel(fenetre);
    essai->setObjectName(QStringLiteral("essaiEcoute"));
    essai->move(0, 0);
    essai->show();
    QElapsedTimer t;
    t.start();
    bool entendu = false;
    for (int n = 1; !entendu && t.elapsed() < maxMs; ++n) {
        const QString texte = QStringLiteral("Écoute %1").arg(n);
        essai->setText(texte);
        QElapsedTimer pas;
        pas.start();
        while (!entendu && pas.elapsed() < 300) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            for (const QStringList& a : annonces())
                if (a.size() >= 3 && a.at(2) == texte) entendu = true;
        }
    }
    delete essai;
    return entendu;
}

QStringList labelsMuets(QWidget* fenetre)
{
    QStringList r;
    for (QLabel* l : fenetre->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().isEmpty() || interne(l, fenetre)) continue;
        const QString peint = simplifie(sansMarques(Qt::mightBeRichText(l->text()) ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : l->text()));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(l);
        const QString nom = iface ? simplifie(iface->text(QAccessible::Name)) : QString();
        // Punctuation and line breaks are read the way the reader's voice reads them.
        if (peint.isEmpty() || mots(nom) == mots(peint)) continue;
        r.append(QStringLiteral("%1 : montre « %2 » mais un lecteur d'écran entend « %3 »").arg(disposition::nom(l), peint, nom));
    }
    return r;
}

QStringList labelsNonEntendus(QWidget* fenetre)
{
    QSet<QString> entendus;
    for (const QStringList& l : arbre()) {
        // A status line or a message that a reader speaks as it comes is a notification.
        if (l.size() < 4 || (l.at(0) != QLatin1String("label") && l.at(0) != QLatin1String("notification"))) continue;
        entendus.insert(mots(l.at(1)));
        entendus.insert(mots(l.at(3)));
    }
    QStringList r;
    for (QLabel* l : fenetre->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().isEmpty() || interne(l, fenetre)) continue;
        const QString peint = simplifie(sansMarques(Qt::mightBeRichText(l->text()) ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : l->text()));
        if (mots(peint).isEmpty() || entendus.contains(mots(peint))) continue;
        r.append(QStringLiteral("%1 : « %2 »").arg(disposition::nom(l), peint));
    }
    return r;
}

bool rendreActive(QWidget* fenetre, int maxMs)
{
    QElapsedTimer temps;
    temps.start();
    if (!fenetre->isVisible()) fenetre->show();
    if (!QTest::qWaitForWindowExposed(fenetre, maxMs)) return false;
    while (!fenetre->isActiveWindow() && temps.elapsed() < maxMs) {
        fenetre->raise();
        fenetre->activateWindow();
        QTest::qWaitForWindowActive(fenetre, int(std::min<qint64>(5000, std::max<qint64>(1, maxMs - temps.elapsed()))));
    }
    return fenetre->isActiveWindow();
}
}
