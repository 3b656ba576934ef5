#include "components/accessibilite.h"
#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

namespace zolt {

namespace {

class DefilementAccessible : public QAccessibleWidget {
public:
    explicit DefilementAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Client) {}

    int childCount() const override { return int(enfants().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QWidgetList e = enfants();
        return index >= 0 && index < e.size() ? QAccessible::queryAccessibleInterface(e.at(index)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* enfant) const override
    {
        if (!enfant || !enfant->object()) return -1;
        return int(enfants().indexOf(qobject_cast<QWidget*>(enfant->object())));
    }

private:
    QAbstractScrollArea* zone() const { return qobject_cast<QAbstractScrollArea*>(object()); }

    // What Qt lists for a scroll area: its viewport, the containers of the scroll bars shown and
    // the corner widget shown.
    QWidgetList enfants() const
    {
        QWidgetList r;
        QAbstractScrollArea* z = zone();
        if (!z) return r;
        if (QWidget* v = z->viewport()) r.append(v);
        for (QScrollBar* b : {z->horizontalScrollBar(), z->verticalScrollBar()})
            if (b && b->isVisible() && b->parentWidget()) r.append(b->parentWidget());
        if (QWidget* coin = z->cornerWidget(); coin && coin->isVisible()) r.append(coin);
        return r;
    }
};

// A combo box as a screen reader reads it: Qt's own interface (its children, actions and
// states), with the name it was given kept and its current item as its text. Orca speaks a combo
// box as "label or name, role, value", and takes the value from the combo's text (Qt 6.4's bridge
// has no selection interface for the popup list it would read otherwise).
class ListeDeroulanteAccessible : public QAccessibleInterface, public QAccessibleTextInterface {
public:
    ListeDeroulanteAccessible(QComboBox* liste, QAccessibleInterface* deQt) : _liste(liste), _deQt(QAccessible::uniqueId(deQt)) {}

    ~ListeDeroulanteAccessible() override
    {
        // Qt's interface lives in the cache beside ours, for the same object: it goes with ours.
        if (QAccessible::accessibleInterface(_deQt)) QAccessible::deleteAccessibleInterface(_deQt);
    }

    bool isValid() const override { return _liste && qt() && qt()->isValid(); }
    QObject* object() const override { return _liste; }
    QWindow* window() const override { return qt() ? qt()->window() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation r) const override
    {
        return qt() ? qt()->relations(r) : QList<QPair<QAccessibleInterface*, QAccessible::Relation>>();
    }
    QAccessibleInterface* focusChild() const override { return qt() ? qt()->focusChild() : nullptr; }
    QAccessibleInterface* childAt(int x, int y) const override { return qt() ? qt()->childAt(x, y) : nullptr; }
    QAccessibleInterface* parent() const override { return qt() ? qt()->parent() : nullptr; }
    QAccessibleInterface* child(int index) const override { return qt() ? qt()->child(index) : nullptr; }
    int childCount() const override { return qt() ? qt()->childCount() : 0; }
    int indexOfChild(const QAccessibleInterface* enfant) const override { return qt() ? qt()->indexOfChild(enfant) : -1; }

    QString text(QAccessible::Text t) const override
    {
        if (!_liste) return QString();
        if (t == QAccessible::Name) {
            if (!_liste->accessibleName().isEmpty()) return _liste->accessibleName();
            if (QString l = etiquette(); !l.isEmpty()) return l;
        }
        if (t == QAccessible::Value) return valeur();
        return qt() ? qt()->text(t) : QString();
    }
    void setText(QAccessible::Text t, const QString& texte) override
    {
        if (qt()) qt()->setText(t, texte);
    }
    QRect rect() const override { return qt() ? qt()->rect() : QRect(); }
    QAccessible::Role role() const override { return qt() ? qt()->role() : QAccessible::ComboBox; }
    QAccessible::State state() const override { return qt() ? qt()->state() : QAccessible::State(); }
    QColor foregroundColor() const override { return qt() ? qt()->foregroundColor() : QColor(); }
    QColor backgroundColor() const override { return qt() ? qt()->backgroundColor() : QColor(); }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return qt() ? qt()->interface_cast(t) : nullptr;
    }

    // Its text: the item it shows, read only.
    void selection(int, int* debut, int* fin) const override { *debut = *fin = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int debut, int fin) const override
    {
        const QString v = valeur();
        debut = qBound(0, debut, int(v.size()));
        fin = qBound(debut, fin, int(v.size()));
        return v.mid(debut, fin - debut);
    }
    int characterCount() const override { return int(valeur().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* debut, int* fin) const override
    {
        *debut = 0;
        *fin = characterCount();
        return QString();
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* debut, int* fin) const override
    {
        // The shared word and sentence search never ends when it starts on the text's end.
        const int n = characterCount();
        if (type != QAccessible::CharBoundary && n > 0) offset = qBound(0, offset, n - 1);
        return QAccessibleTextInterface::textAtOffset(offset, type, debut, fin);
    }

private:
    QAccessibleInterface* qt() const { return QAccessible::accessibleInterface(_deQt); }

    QString valeur() const
    {
        if (!_liste) return QString();
        if (_liste->isEditable() && _liste->lineEdit()) return _liste->lineEdit()->text();
        return _liste->currentText();
    }

    // The label it is the buddy of, as Qt names other fields by it.
    QString etiquette() const
    {
        for (QWidget* p = _liste->parentWidget(); p; p = p->parentWidget()) {
            for (QLabel* l : p->findChildren<QLabel*>())
                if (l->buddy() == _liste) return QString(l->text()).remove(QLatin1Char('&'));
            if (p->isWindow()) break;
        }
        return QString();
    }

    QPointer<QComboBox> _liste;
    QAccessible::Id _deQt;
};

// The objects whose interface is being made: while ours asks Qt's factory for its own, our
// factory stands aside.
QSet<QObject*>& enFabrication()
{
    static QSet<QObject*> s;
    return s;
}

// Asked for each class of an object from its own up to QObject: it answers only for the names
// whose interface Qt would give unchecked or short of what a reader needs; anything else keeps
// Qt's own.
QAccessibleInterface* fabriqueAccessible(const QString& classe, QObject* objet)
{
    if (classe == QLatin1String("QScrollArea") || classe == QLatin1String("QAbstractScrollArea")) {
        auto* zone = qobject_cast<QAbstractScrollArea*>(objet);
        return zone ? new DefilementAccessible(zone) : nullptr;
    }
    // A stack of pages (the navigator's screens, a screen's "loading" and "loaded" pages) shows
    // one page at a time: to its user, the page is all there is. Qt calls it a layered pane, a
    // role Orca says before every control it enters ("layered pane"); a plain container, it says
    // nothing of it and goes on to the page's name.
    if (classe == QLatin1String("QStackedWidget")) {
        auto* pile = qobject_cast<QWidget*>(objet);
        return pile ? new QAccessibleWidget(pile, QAccessible::Client) : nullptr;
    }
    if (classe == QLatin1String("QComboBox")) {
        auto* liste = qobject_cast<QComboBox*>(objet);
        if (!liste || enFabrication().contains(objet)) return nullptr;
        enFabrication().insert(objet);
        QAccessibleInterface* deQt = QAccessible::queryAccessibleInterface(objet);
        enFabrication().remove(objet);
        return deQt ? new ListeDeroulanteAccessible(liste, deQt) : nullptr;
    }
    return nullptr;
}

// ----- The gate before Qt's bridge on the accessibility bus -----

// One "(iisv)" of the text interface's bounded ranges.
struct PlageTexteBus {
    int debut = 0;
    int fin = 0;
    QString texte;
    QDBusVariant valeur;
};

QDBusArgument& operator<<(QDBusArgument& a, const PlageTexteBus& p)
{
    a.beginStructure();
    a << p.debut << p.fin << p.texte << p.valeur;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, PlageTexteBus& p)
{
    a.beginStructure();
    a >> p.debut >> p.fin >> p.texte >> p.valeur;
    a.endStructure();
    return a;
}

const QString& prefixeChemins()
{
    static const QString p = QStringLiteral("/org/a11y/atspi/accessible/");
    return p;
}

// The arguments Qt's bridge reads, without counting them, for each call that has any.
const QHash<QString, QString>& signaturesAttendues()
{
    static const QHash<QString, QString> s{
        {"Accessible.GetChildAtIndex", "i"},
        {"Action.GetDescription", "i"}, {"Action.GetName", "i"}, {"Action.GetKeyBinding", "i"}, {"Action.DoAction", "i"},
        {"Application.GetLocale", "u"},
        {"Component.Contains", "iiu"}, {"Component.GetAccessibleAtPoint", "iiu"}, {"Component.GetExtents", "u"},
        {"Component.GetPosition", "u"}, {"Component.SetExtents", "iiiiu"}, {"Component.SetPosition", "iiu"}, {"Component.SetSize", "ii"},
        {"EditableText.SetTextContents", "s"}, {"EditableText.InsertText", "isi"}, {"EditableText.CopyText", "ii"},
        {"EditableText.CutText", "ii"}, {"EditableText.DeleteText", "ii"}, {"EditableText.PasteText", "i"},
        {"Table.GetAccessibleAt", "ii"}, {"Table.GetIndexAt", "ii"}, {"Table.GetRowAtIndex", "i"}, {"Table.GetColumnAtIndex", "i"},
        {"Table.GetRowDescription", "i"}, {"Table.GetColumnDescription", "i"}, {"Table.GetRowExtentAt", "ii"},
        {"Table.GetColumnExtentAt", "ii"}, {"Table.GetRowHeader", "i"}, {"Table.GetColumnHeader", "i"}, {"Table.IsRowSelected", "i"},
        {"Table.IsColumnSelected", "i"}, {"Table.IsSelected", "ii"}, {"Table.AddRowSelection", "i"}, {"Table.AddColumnSelection", "i"},
        {"Table.RemoveRowSelection", "i"}, {"Table.RemoveColumnSelection", "i"}, {"Table.GetRowColumnExtentsAtIndex", "i"},
        {"Text.GetText", "ii"}, {"Text.SetCaretOffset", "i"}, {"Text.GetTextBeforeOffset", "iu"}, {"Text.GetTextAtOffset", "iu"},
        {"Text.GetTextAfterOffset", "iu"}, {"Text.GetCharacterAtOffset", "i"}, {"Text.GetAttributeValue", "is"},
        {"Text.GetAttributes", "i"}, {"Text.GetAttributeRun", "ib"}, {"Text.GetCharacterExtents", "iu"},
        {"Text.GetOffsetAtPoint", "iiu"}, {"Text.GetSelection", "i"}, {"Text.AddSelection", "ii"}, {"Text.RemoveSelection", "i"},
        {"Text.SetSelection", "iii"}, {"Text.GetRangeExtents", "iiu"}, {"Text.GetBoundedRanges", "iiiiuuu"},
        {"Value.SetCurrentValue", "ssv"},
    };
    return s;
}

// Qt's bridge behind a gate of ours: what it would read out of range, or loop over for ever,
// is answered here; the rest reaches it as it came, offsets brought within the text.
class PorteAccessible : public QDBusVirtualObject {
public:
    explicit PorteAccessible(QObject* parent) : QDBusVirtualObject(parent) {}

    void relayer(QDBusVirtualObject* qt) { _qt = qt; }

    QString introspect(const QString& chemin) const override { return _qt ? _qt->introspect(chemin) : QString(); }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override
    {
        if (!_qt) return false;
        QString iface = m.interface();
        QString fonction = m.member();
        if (iface == QLatin1String("org.freedesktop.DBus.Properties")) {
            // Qt's bridge reads an interface and a property name from every call here.
            if (m.signature() != QLatin1String("ss") && m.signature() != QLatin1String("ssv"))
                return erreur(c, m, QStringLiteral("org.freedesktop.DBus.Error.NotSupported"));
            iface = m.arguments().at(0).toString();
            fonction = m.member() + m.arguments().at(1).toString();
        }
        if (!iface.startsWith(QLatin1String("org.a11y.atspi."))) return _qt->handleMessage(m, c);
        const QString court = iface.mid(15);
        const QString attendue = signaturesAttendues().value(court + QLatin1Char('.') + fonction, QStringLiteral("-"));
        if (attendue != QLatin1String("-") && attendue != m.signature())
            return erreur(c, m, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        QAccessibleInterface* a = interfaceDuChemin(m.path());
        if (!a) return _qt->handleMessage(m, c);
        if (court == QLatin1String("Table")) return table(a, fonction, m, c);
        if (court == QLatin1String("Text") || court == QLatin1String("EditableText")) return texte(a, court, fonction, m, c);
        if (court == QLatin1String("Accessible") && fonction == QLatin1String("GetChildAtIndex")
            && m.arguments().at(0).toInt() >= a->childCount())
            return repondre(c, m, {referenceNulle(c)});
        return _qt->handleMessage(m, c);
    }

private:
    static QAccessibleInterface* interfaceDuChemin(const QString& chemin)
    {
        if (!chemin.startsWith(prefixeChemins())) return nullptr;
        const QStringView reste = QStringView(chemin).mid(prefixeChemins().size());
        if (reste == QLatin1String("root")) return nullptr; // the application: Qt's bridge answers
        bool ok = false;
        const uint id = reste.toUInt(&ok);
        QAccessibleInterface* a = ok ? QAccessible::accessibleInterface(id) : nullptr;
        return a && a->isValid() ? a : nullptr;
    }

    static bool repondre(const QDBusConnection& c, const QDBusMessage& m, const QList<QVariant>& valeurs)
    {
        c.send(m.createReply(valeurs));
        return true;
    }

    static bool erreur(const QDBusConnection& c, const QDBusMessage& m, const QString& nom)
    {
        c.send(m.createErrorReply(nom, QStringLiteral("Requête refusée : %1 %2").arg(m.member(), m.signature())));
        return true;
    }

    // "No object", as the bus says it: this connection and the null path.
    static QVariant referenceNulle(const QDBusConnection& c)
    {
        QDBusArgument a;
        a.beginStructure();
        a << c.baseService() << QDBusObjectPath(QStringLiteral("/org/a11y/atspi/null"));
        a.endStructure();
        return QVariant::fromValue(a);
    }

    bool relayerAvec(const QDBusMessage& m, const QDBusConnection& c, const QList<QVariant>& arguments)
    {
        QDBusMessage relaye = m;
        relaye.setArguments(arguments);
        return _qt->handleMessage(relaye, c);
    }

    bool table(QAccessibleInterface* a, const QString& f, const QDBusMessage& m, const QDBusConnection& c)
    {
        QAccessibleTableInterface* t = a->tableInterface();
        // A cell, or anything that is no table: Qt's bridge would read through a null table.
        if (!t) return erreur(c, m, QStringLiteral("org.freedesktop.DBus.Error.NotSupported"));
        const QList<QVariant> args = m.arguments();
        const int lignes = t->rowCount();
        const int colonnes = t->columnCount();
        const auto dans = [&](int l, int col) { return l >= 0 && col >= 0 && l < lignes && col < colonnes; };
        const auto cellule = [&](int l, int col) -> QAccessibleTableCellInterface* {
            if (!dans(l, col)) return nullptr;
            QAccessibleInterface* x = t->cellAt(l, col);
            return x ? x->tableCellInterface() : nullptr;
        };
        const int x = args.isEmpty() ? 0 : args.at(0).toInt();
        const int y = args.size() > 1 ? args.at(1).toInt() : 0;
        if (f == QLatin1String("GetRowExtentAt") || f == QLatin1String("GetColumnExtentAt"))
            return cellule(x, y) ? _qt->handleMessage(m, c) : repondre(c, m, {0});
        if (f == QLatin1String("IsSelected")) return cellule(x, y) ? _qt->handleMessage(m, c) : repondre(c, m, {false});
        if (f == QLatin1String("GetIndexAt")) return cellule(x, y) ? _qt->handleMessage(m, c) : repondre(c, m, {-1});
        if (f == QLatin1String("GetAccessibleAt")) return cellule(x, y) ? _qt->handleMessage(m, c) : repondre(c, m, {referenceNulle(c)});
        if (f == QLatin1String("GetRowColumnExtentsAtIndex")) {
            if (colonnes > 0 && x >= 0 && cellule(x / colonnes, x % colonnes)) return _qt->handleMessage(m, c);
            return repondre(c, m, {false, -1, -1, -1, -1, false});
        }
        if (f == QLatin1String("GetRowHeader")) return dans(x, 0) ? _qt->handleMessage(m, c) : repondre(c, m, {referenceNulle(c)});
        if (f == QLatin1String("GetColumnHeader")) return dans(0, x) ? _qt->handleMessage(m, c) : repondre(c, m, {referenceNulle(c)});
        if (f == QLatin1String("GetRowDescription")) return dans(x, 0) ? _qt->handleMessage(m, c) : repondre(c, m, {QString()});
        if (f == QLatin1String("GetColumnDescription")) return dans(0, x) ? _qt->handleMessage(m, c) : repondre(c, m, {QString()});
        if (f == QLatin1String("IsRowSelected") || f == QLatin1String("AddRowSelection") || f == QLatin1String("RemoveRowSelection"))
            return dans(x, 0) ? _qt->handleMessage(m, c) : repondre(c, m, {false});
        if (f == QLatin1String("IsColumnSelected") || f == QLatin1String("AddColumnSelection") || f == QLatin1String("RemoveColumnSelection"))
            return dans(0, x) ? _qt->handleMessage(m, c) : repondre(c, m, {false});
        // A row header's row is counted modulo the columns: none, and it divides by zero.
        if (f == QLatin1String("GetRowAtIndex") || f == QLatin1String("GetColumnAtIndex"))
            return colonnes > 0 && x < a->childCount() ? _qt->handleMessage(m, c) : repondre(c, m, {-1});
        return _qt->handleMessage(m, c);
    }

    bool texte(QAccessibleInterface* a, const QString& iface, const QString& f, const QDBusMessage& m, const QDBusConnection& c)
    {
        QAccessibleTextInterface* t = a->textInterface();
        if (!t) return _qt->handleMessage(m, c);
        if (f == QLatin1String("GetBoundedRanges")) return repondre(c, m, {QVariant::fromValue(QList<PlageTexteBus>())});
        QList<QVariant> args = m.arguments();
        const int n = t->characterCount();
        const auto borne = [&](int i) {
            const int v = args.at(i).toInt();
            args[i] = qBound(0, v, n);
        };
        // -1 says "to the end" where a range ends.
        const auto fin = [&](int i) {
            if (args.at(i).toInt() == -1) args[i] = n;
            borne(i);
        };
        if (iface == QLatin1String("EditableText")) {
            if (f == QLatin1String("InsertText") || f == QLatin1String("PasteText")) borne(0);
            else if (f == QLatin1String("CopyText") || f == QLatin1String("CutText") || f == QLatin1String("DeleteText")) {
                borne(0);
                fin(1);
            }
            return relayerAvec(m, c, args);
        }
        if (f == QLatin1String("GetText") || f == QLatin1String("GetRangeExtents") || f == QLatin1String("AddSelection")) {
            borne(0);
            fin(1);
            if (args.at(1).toInt() < args.at(0).toInt()) args[1] = args.at(0);
        } else if (f == QLatin1String("SetSelection")) {
            borne(1);
            fin(2);
        } else if (f == QLatin1String("GetTextAtOffset")) {
            // Qt's word and sentence search never ends when it starts on the text's end.
            const uint type = args.at(1).toUInt();
            args[0] = type == 0 || n == 0 ? qBound(0, args.at(0).toInt(), n) : qBound(0, args.at(0).toInt(), n - 1);
        } else if (f == QLatin1String("GetTextBeforeOffset") || f == QLatin1String("GetTextAfterOffset")
                   || f == QLatin1String("GetCharacterAtOffset") || f == QLatin1String("GetCharacterExtents")
                   || f == QLatin1String("SetCaretOffset")) {
            borne(0);
        } else if (f == QLatin1String("GetAttributes") || f == QLatin1String("GetAttributeRun") || f == QLatin1String("GetAttributeValue")) {
            args[0] = qBound(0, args.at(0).toInt(), qMax(0, n - 1));
        }
        return relayerAvec(m, c, args);
    }

    QPointer<QDBusVirtualObject> _qt;
};

QString cheminBridge()
{
    return QStringLiteral("/org/a11y/atspi/accessible");
}

// Puts the gate in front of Qt's bridge once the bridge has registered on the accessibility bus
// (Qt's connection to it is named "a11y"). Again after each activation: the bridge registers
// when the bus first answers, after the program started.
void poserPorte()
{
    static PorteAccessible* porte = nullptr;
    QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected()) return;
    QObject* o = bus.objectRegisteredAt(cheminBridge());
    auto* qt = qobject_cast<QDBusVirtualObject*>(o);
    if (!qt || (porte && o == porte)) return;
    if (!porte) {
        qDBusRegisterMetaType<PlageTexteBus>();
        qDBusRegisterMetaType<QList<PlageTexteBus>>();
        porte = new PorteAccessible(qApp);
    }
    porte->relayer(qt);
    bus.unregisterObject(cheminBridge());
    bus.registerVirtualObject(cheminBridge(), porte, QDBusConnection::SubPath);
}

class ObservateurActivation : public QAccessible::ActivationObserver {
public:
    // The bridge registers right after it says it is active: the gate goes in on the next turn.
    void accessibilityActiveChanged(bool actif) override
    {
        if (actif) QTimer::singleShot(0, qApp, &poserPorte);
    }
};
}

void installerAccessibilite()
{
    static bool fait = false;
    if (fait) return;
    fait = true;
    QAccessible::installFactory(fabriqueAccessible);
    static ObservateurActivation observateur;
    QAccessible::installActivationObserver(&observateur);
    if (QAccessible::isActive()) QTimer::singleShot(0, qApp, &poserPorte);
}
}
